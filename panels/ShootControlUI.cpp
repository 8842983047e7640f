/*
 * Builds the recoil page once and keeps each gun's pattern as a file in the user folder, copied
 * from the default folder whenever it parses to null. After building, controls are found by object
 * name: the gun and bullet options set gun_ and bullet_, ShowBullet reads that bullet from the
 * gun's file into the direction buttons and edits, and leaving any of the three edits writes them
 * back through SaveBullet, which rereads and rewrites the whole file. Import, export and reset
 * copy whole files and then refresh the shown bullet; the save button only emits writeRequested.
 */
#include "panels/ShootControlUI.h"

#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "panels/PanelMetrics.h"
#include "profiles/DataFolders.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

// These are plain checkable buttons with nothing enforcing one choice; SelectGun and SelectBullet
// keep exactly one checked by setting every one of them.
QPushButton* Option(QWidget* parent, const QString& name, const QString& text, const char* group) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("group", QLatin1String(group));
    b->setProperty("role", QStringLiteral("segment"));
    return b;
}

// Signals are blocked so a state set from code never runs the toggled handlers, which would call
// SelectGun or SelectBullet again.
void Check(QAbstractButton* b, bool on) {
    QSignalBlocker block(b);
    b->setChecked(on);
}

}  // namespace

CShootControlUI::CShootControlUI(QWidget* parent) : QFrame(parent) { setObjectName(QStringLiteral("ShootControl")); }

// A key with no text shows the key itself.
QString CShootControlUI::Text(const char* id) const {
    const QString text = ui::CResourceManager::GetInstance().GetText(QLatin1String(id));
    return text.isEmpty() ? QLatin1String(id) : text;
}

QWidget* CShootControlUI::Control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }
QWidget* CShootControlUI::Control(const QString& name) const { return findChild<QWidget*>(name); }

std::string CShootControlUI::GunFilePath(int gun) const { return JoinPath(userFolder_, RecoilFileName(gun)); }

void CShootControlUI::InitShootPanel() {
    // Widgets are built only on the first call; later calls only check the gun files again.
    if (!built_) {
        built_ = true;
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        auto* guns = new QHBoxLayout;
        guns->setSpacing(4);
        for (int g = 0; g < kRecoilGuns; ++g) {
            const std::string id = "gun_" + std::to_string(g + 1) + "_txt";
            auto* option = Option(this, QStringLiteral("shoot_gun_op_") + QString::number(g), Text(id.c_str()), "shoot_gun");
            option->setProperty("textid", QString::fromStdString(id));
            option->setFixedHeight(kPanelRowHeight);
            option->setMinimumWidth(130);
            guns->addWidget(option);
        }
        guns->addStretch(1);
        box->addLayout(guns);
        pictures_ = new QStackedWidget(this);
        pictures_->setObjectName(QStringLiteral("shoot_image_display_switch"));
        // One empty page per gun and no height: only its current index follows the chosen gun.
        pictures_->setFixedHeight(0);
        for (int g = 0; g < kRecoilGuns; ++g) pictures_->addWidget(new QWidget(pictures_));
        box->addWidget(pictures_);

        auto* bullets = new QGridLayout;
        bullets->setSpacing(3);
        for (int b = 0; b < kRecoilBullets; ++b) {
            auto* option = Option(this, QStringLiteral("bullet_op_") + QString::number(b), QString::number(b + 1), "shoot_bullet");
            option->setFixedSize(34, 26);
            // Fifteen options to a row: bullet index 16, shown as 17, sits in row 1, column 1.
            bullets->addWidget(option, b / 15, b % 15);
        }
        // The stretch after column 14 keeps the options packed to the left.
        bullets->setColumnStretch(15, 1);
        box->addLayout(bullets);

        auto* edit = new QWidget(this);
        edit->setObjectName(QStringLiteral("bullet_edit_layout"));
        auto* grid = new QGridLayout(edit);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        auto* prev = new QPushButton(QStringLiteral("\u2039"), edit);
        prev->setObjectName(QStringLiteral("bullet_selected_prev"));
        prev->setFixedSize(30, kPanelRowHeight);
        index_ = new QLabel(edit);
        index_->setObjectName(QStringLiteral("bullet_select_index"));
        index_->setAlignment(Qt::AlignCenter);
        index_->setFixedWidth(40);
        auto* next = new QPushButton(QStringLiteral("\u203A"), edit);
        next->setObjectName(QStringLiteral("bullet_selected_next"));
        next->setFixedSize(30, kPanelRowHeight);
        grid->addWidget(prev, 0, 0);
        grid->addWidget(index_, 0, 1);
        grid->addWidget(next, 0, 2);
        auto number = [&](const char* name, int highest) {
            auto* e = new QLineEdit(edit);
            e->setObjectName(QLatin1String(name));
            // Intermediate text such as an empty field is still accepted while typing, and
            // SaveBullet reads that as 0.
            e->setValidator(new QIntValidator(0, highest, e));
            e->setFixedSize(70, kPanelRowHeight);
            return e;
        };
        // No text yet: UpdateDirectionText labels both from their checked state.
        xCheck_ = Option(edit, QStringLiteral("bullet_x_check"), QString(), "");
        yCheck_ = Option(edit, QStringLiteral("bullet_y_check"), QString(), "");
        for (QAbstractButton* b : {xCheck_, yCheck_}) {
            b->setFixedHeight(kPanelRowHeight);
            b->setMinimumWidth(130);
        }
        xEdit_ = number("bullet_x_eidt", 255);
        yEdit_ = number("bullet_y_eidt", 255);
        delayEdit_ = number("bullet_delay_eidt", 65535);
        // The bullet's moves under the bullet choice, its delay on a row of
        // its own: the three in one row did not fit the page's width, and the
        // fields lay over the move buttons.
        auto* values = new QHBoxLayout;
        values->setSpacing(8);
        values->addWidget(xCheck_);
        values->addWidget(xEdit_);
        values->addSpacing(12);
        values->addWidget(yCheck_);
        values->addWidget(yEdit_);
        values->addStretch(1);
        auto* delay = new QHBoxLayout;
        delay->setSpacing(8);
        auto* delayLabel = new QLabel(Text("shoot_delay_text"), edit);
        delayLabel->setProperty("textid", QStringLiteral("shoot_delay_text"));
        delay->addWidget(delayLabel);
        delay->addWidget(delayEdit_);
        delay->addStretch(1);
        grid->addLayout(values, 1, 0, 1, 10);
        grid->addLayout(delay, 2, 0, 1, 10);
        grid->setColumnStretch(9, 1);
        box->addWidget(edit);

        auto* buttons = new QHBoxLayout;
        for (const auto& [name, id] : {std::pair{"shootdate_import_btn", "shoot_import_btn_text"},
                                        std::pair{"shootdate_export_btn", "shoot_export_btn_text"},
                                        std::pair{"shootdate_reset_btn", "shoot_reset_btn_text"},
                                        std::pair{"shootdate_save_btn", "shoot_save_btn_text"}}) {
            auto* b = new QPushButton(Text(id), this);
            b->setObjectName(QLatin1String(name));
            b->setProperty("textid", QLatin1String(id));
            b->setProperty("role", QLatin1String(std::string(name) == "shootdate_save_btn" ? "primary" : "secondary"));
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedHeight(kPanelRowHeight + 2);
            b->setMinimumWidth(100);
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        box->addLayout(buttons);
        box->addStretch(1);
        // Runs once, after every control exists, since it finds them by name; the built_ guard
        // keeps connections from doubling.
        ConnectControls();
    }
    // A gun whose file parses to null is reset from the default folder.
    for (int g = 0; g < kRecoilGuns; ++g)
        if (store_.ParseJsonFile(GunFilePath(g)).isNull()) ResetGun(g);
}

void CShootControlUI::SelectGun(int gun) {
    // Out-of-range numbers are clamped: 7 picks gun 3, -1 gun 0.
    gun_ = std::clamp(gun, 0, kRecoilGuns - 1);
    for (int g = 0; g < kRecoilGuns; ++g)
        if (auto* b = qobject_cast<QAbstractButton*>(Control(QStringLiteral("shoot_gun_op_") + QString::number(g))))
            Check(b, g == gun_);
    // pictures_ is null until the page is built.
    if (pictures_) pictures_->setCurrentIndex(gun_);
}

void CShootControlUI::SelectBullet(int bullet) {
    // Clamping keeps prev on the first bullet and next on the last inside the range:
    // SelectBullet(-1) stays at 0, SelectBullet(30) at 29.
    bullet_ = std::clamp(bullet, 0, kRecoilBullets - 1);
    for (int b = 0; b < kRecoilBullets; ++b)
        if (auto* o = qobject_cast<QAbstractButton*>(Control(QStringLiteral("bullet_op_") + QString::number(b))))
            Check(o, b == bullet_);
    if (index_) index_->setText(QString::number(bullet_ + 1));
    // The values come from the file on every selection, not from a cache.
    ShowBullet();
}

void CShootControlUI::ShowBullet() {
    // Nothing is shown before the page is built or while no bullet is chosen.
    if (!xCheck_ || bullet_ < 0) return;
    const Bullet b = ReadBullet(store_.ParseJsonFile(GunFilePath(gun_)), bullet_);
    Check(xCheck_, b.left);
    Check(yCheck_, b.up);
    UpdateDirectionText(true);
    UpdateDirectionText(false);
    for (auto [edit, value] : {std::pair{xEdit_, b.x}, std::pair{yEdit_, b.y}, std::pair{delayEdit_, b.delay}}) {
        // Blocked like the option buttons, so filling the edits emits no text signals.
        QSignalBlocker block(edit);
        edit->setText(QString::number(value));
    }
}

void CShootControlUI::UpdateDirectionText(bool horizontal) {
    QAbstractButton* check = horizontal ? xCheck_ : yCheck_;
    if (!check) return;
    // A checked button means left or up, the same sense as Bullet's left and up.
    const char* id = horizontal ? (check->isChecked() ? "mouse_move_to_left_text" : "mouse_move_to_right_text")
                                : (check->isChecked() ? "mouse_move_to_up_text" : "mouse_move_to_down_text");
    check->setText(Text(id));
    check->setProperty("textid", QLatin1String(id));
}

void CShootControlUI::SaveBullet() {
    if (!xCheck_ || bullet_ < 0) return;
    const std::string path = GunFilePath(gun_);
    // The whole document is read and written back, so the other bullets and members survive; each
    // call rewrites the file.
    Json::Value doc = store_.ParseJsonFile(path);
    Bullet b;
    b.left = xCheck_->isChecked();
    b.up = yCheck_->isChecked();
    // An empty or non-numeric edit is stored as 0.
    b.x = EditNumber(xEdit_->text().toStdString());
    b.y = EditNumber(yEdit_->text().toStdString());
    b.delay = EditNumber(delayEdit_->text().toStdString());
    WriteBullet(doc, bullet_, b);
    store_.WriteJsonFile(path, doc);
}

void CShootControlUI::CopyText(const std::string& from, const std::string& to) const {
    // A source that cannot be read gives an empty file (CopyFileBytes).
    static_cast<void>(CopyFileBytes(from, to));
}

void CShootControlUI::ResetGun(int gun) {
    // The shown bullet is reread even when gun is not gun_, so the edits always match the file of
    // gun_.
    CopyText(JoinPath(defaultFolder_, RecoilFileName(gun)), GunFilePath(gun));
    if (bullet_ >= 0) SelectBullet(bullet_);
}

void CShootControlUI::ConnectControls() {
    // A name that finds no button is skipped and gets no connection.
    auto clicked = [this](const char* name, auto action) {
        if (auto* b = qobject_cast<QAbstractButton*>(Control(name))) connect(b, &QAbstractButton::clicked, this, action);
    };
    clicked("bullet_selected_prev", [this] { SelectBullet(bullet_ - 1); });
    clicked("bullet_selected_next", [this] { SelectBullet(bullet_ + 1); });
    clicked("shootdate_reset_btn", [this] { ResetGun(gun_); });
    clicked("shootdate_import_btn", [this] { ImportGunFile(ChooseFile(false)); });
    clicked("shootdate_export_btn", [this] { ExportGunFile(ChooseFile(true)); });
    // Nothing is written here; the request leaves the page through the signal.
    clicked("shootdate_save_btn", [this] { emit writeRequested(); });
    // An option that was left reports too; the one chosen acts.
    for (int g = 0; g < kRecoilGuns; ++g)
        if (auto* b = qobject_cast<QAbstractButton*>(Control(QStringLiteral("shoot_gun_op_") + QString::number(g))))
            connect(b, &QAbstractButton::toggled, this, [this, g](bool on) {
                // toggled also fires when the chosen gun is clicked again and unchecked; that call
                // does nothing.
                if (!on) return;
                SelectGun(g);
                // SelectGun alone leaves the edits on the old gun's values; ShowBullet reloads the
                // current bullet from the new gun's file.
                ShowBullet();
            });
    for (int b = 0; b < kRecoilBullets; ++b)
        if (auto* o = qobject_cast<QAbstractButton*>(Control(QStringLiteral("bullet_op_") + QString::number(b))))
            connect(o, &QAbstractButton::toggled, this, [this, b](bool on) {
                // Clicking the chosen bullet again unchecks it without changing bullet_.
                if (on) SelectBullet(b);
            });
    // Only the label follows the toggle; the direction reaches the file when SaveBullet runs.
    connect(xCheck_, &QAbstractButton::toggled, this, [this] { UpdateDirectionText(true); });
    connect(yCheck_, &QAbstractButton::toggled, this, [this] { UpdateDirectionText(false); });
    for (QLineEdit* e : {xEdit_, yEdit_, delayEdit_}) e->installEventFilter(this);
}

bool CShootControlUI::eventFilter(QObject* watched, QEvent* event) {
    // Losing focus in any of the three edits saves the bullet; the event then goes on to the base
    // filter unchanged.
    if (event->type() == QEvent::FocusOut && (watched == xEdit_ || watched == yEdit_ || watched == delayEdit_))
        SaveBullet();
    return QFrame::eventFilter(watched, event);
}

QString CShootControlUI::ChooseFile(bool save) {
    const QString filter = QStringLiteral("Shoot Files(*.shoot)");
    return save ? QFileDialog::getSaveFileName(window(), QString(), QString(), filter)
                : QFileDialog::getOpenFileName(window(), QString(), QString(), filter);
}

void CShootControlUI::ImportGunFile(const QString& path) {
    // An empty path is a cancelled dialog and copies nothing.
    if (path.isEmpty()) return;
    CopyText(path.toStdString(), GunFilePath(gun_));
    // The shown bullet is reloaded from the imported file.
    SelectBullet(bullet_);
}

void CShootControlUI::ExportGunFile(const QString& path) const {
    // Copies the current gun's file as it stands on disk.
    if (!path.isEmpty()) CopyText(GunFilePath(gun_), path.toStdString());
}

}  // namespace nx::panels
