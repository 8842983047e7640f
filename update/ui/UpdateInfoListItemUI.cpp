/*
 * Shows one row of the update list, built from a layout file and styled from a table of looks per
 * status. Build loads the layout, finds the named sub-controls, and hides the progress, done mark
 * and new version. Callers then set the texts and call SetUpdateStatus, which looks up kRowStates
 * and applies its text, check enabling, colours and visibility. The row tracks hover itself and
 * paints a frame in kHotColor while IsHot holds, repainting whenever hover, the check's state or
 * its enabling changes.
 */
#include "update/ui/UpdateInfoListItemUI.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "platform/Diagnostics.h"
#include "ui/Controls.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::update {

namespace {

// What a row shows for each status code.
struct RowState {
    int code;
    const char* textKey;
    // Whether the user may tick the row's check.
    bool checkEnabled;
    // Shows both the progress widget and its percentage label.
    bool progressShown;
    bool doneShown;
    uint32_t textColor;      // text and selected text
    uint32_t disabledColor;  // disabled text
};

// Colours are written as 0xAARRGGBB, all opaque here.
constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFF666666, kBlue = 0xFF0099FF, kDarkBlue = 0xFF0078C8;
// Readable on the list's dark rows, but not as bright as a known status.
constexpr uint32_t kMuted = 0xFF9AA3B2;

// Entries are looked up by code, not by index; codes 1 and 2 look the same.
constexpr RowState kRowStates[] = {
    {0, "LessUpdateText", false, false, false, kWhite, kGrey},
    {1, "NeedUpdateText", true, false, false, kBlue, kDarkBlue},
    {2, "NeedUpdateText", true, false, false, kBlue, kDarkBlue},
    {3, "DownloadWaitText", false, false, false, kBlue, kDarkBlue},
    {4, "DownloadIngText", false, true, false, kBlue, kDarkBlue},
    {5, "DownloadOkText", false, false, true, kBlue, kDarkBlue},
    {6, "UpdateIngText", false, true, false, kBlue, kDarkBlue},
    {7, "UpdateOkText", false, false, false, kWhite, kGrey},
    {8, "UpdateFailText", true, false, false, kBlue, kDarkBlue},
    {9, "UpdateUnknownText", false, false, false, kMuted, kMuted},
};

// The list's hot colour: the frame of a row under the mouse.
constexpr uint32_t kHotColor = 0xFF0099FF;

// kBlue 0xFF0099FF gives "rgba(0,153,255,255)".
QString Rgba(uint32_t argb) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF)
        .arg(argb >> 24);
}

// A key with no text in the current language shows the key itself.
QString Translate(const char* key) {
    const QString id = QString::fromLatin1(key);
    const QString text = ui::CResourceManager::GetInstance().GetText(id);
    return text.isEmpty() ? id : text;
}

}  // namespace

CUpdateInfoListItemUI::CUpdateInfoListItemUI() {
    setObjectName(QStringLiteral("update_list_item"));
    setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Zero margins and spacing let the content added in Build fill the row.
    layout->setSpacing(0);
}

bool CUpdateInfoListItemUI::Build(ui::CPaintManagerUI* manager, const QString& layoutFile) {
    manager_ = manager;
    ui::CDialogBuilder builder;
    QWidget* content = builder.Create(layoutFile, nullptr, nullptr, this);
    if (!content) {
        DebugLine("UpdateInfoListItem: " + builder.ErrorString().toStdString());
        return false;
    }
    check_ = content->findChild<QAbstractButton*>(QStringLiteral("check_name_select"));
    if (!check_) {
        // Without the check the content is deleted and content_ stays null, so SubControl returns
        // null.
        delete content;
        return false;
    }
    content_ = content;
    // These lookups by object name may give null when the layout lacks a control.
    oldRev_ = content->findChild<QLabel*>(QStringLiteral("OldRev"));
    updateRev_ = content->findChild<QLabel*>(QStringLiteral("updateRev"));
    statusText_ = content->findChild<QLabel*>(QStringLiteral("update_status_text"));
    statusIng_ = content->findChild<QWidget*>(QStringLiteral("update_status_ing"));
    progressValue_ = content->findChild<QLabel*>(QStringLiteral("update_progress_value"));
    statusOk_ = content->findChild<QWidget*>(QStringLiteral("update_status_ok"));
    check_->setCheckable(true);
    layout()->addWidget(content);
    if (manager_) manager_->AttachSubTree(content);
    ui::SetVisible(statusIng_, false);
    ui::SetVisible(progressValue_, false);
    ui::SetVisible(statusOk_, false);
    ui::SetVisible(updateRev_, false);
    // Ticking the check removes the hot frame, so the row repaints on every toggle.
    connect(check_, &QAbstractButton::toggled, this, [this] { update(); });
    return true;
}

QWidget* CUpdateInfoListItemUI::SubControl(const char* name) const {
    return content_ ? content_->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

void CUpdateInfoListItemUI::SetName(const QString& name) { ui::SetText(check_, name); }
QString CUpdateInfoListItemUI::Name() const { return ui::GetText(check_); }
void CUpdateInfoListItemUI::SetInstalledText(const QString& text) { ui::SetText(oldRev_, text); }
QString CUpdateInfoListItemUI::InstalledText() const { return ui::GetText(oldRev_); }

void CUpdateInfoListItemUI::SetNewVersionText(const QString& text) {
    ui::SetText(updateRev_, text);
    ui::SetVisible(updateRev_, !text.isEmpty());
}

QString CUpdateInfoListItemUI::NewVersionText() const { return ui::GetText(updateRev_); }

void CUpdateInfoListItemUI::SetUpdateStatus(int code) {
    // status_ starts at -1, so the first call always applies. An unknown code is still stored, so
    // repeating it also returns early.
    if (code == status_) return;
    status_ = code;
    const RowState* state = nullptr;
    for (const RowState& s : kRowStates)
        if (s.code == code) state = &s;
    if (!state) return;
    ui::SetText(statusText_, Translate(state->textKey));
    SetCheckEnabled(state->checkEnabled);
    if (check_)
        check_->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; } QAbstractButton:checked { color: %1; } "
                                             "QAbstractButton:disabled { color: %2; }")
                                  .arg(Rgba(state->textColor), Rgba(state->disabledColor)));
    if (statusText_) statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(Rgba(state->textColor)));
    ui::SetVisible(statusIng_, state->progressShown);
    ui::SetVisible(progressValue_, state->progressShown);
    ui::SetVisible(statusOk_, state->doneShown);
    SetProgress(0);
}

void CUpdateInfoListItemUI::RetranslateStatus() {
    for (const RowState& s : kRowStates)
        if (s.code == status_) ui::SetText(statusText_, Translate(s.textKey));
}

void CUpdateInfoListItemUI::SetProgress(int value) {
    progress_ = value;
    // The bar is set only when the progress widget is a QProgressBar. The label shows the number
    // with a percent sign, so 42 shows "42%".
    if (auto* bar = qobject_cast<QProgressBar*>(statusIng_)) bar->setValue(value);
    ui::SetText(progressValue_, QString::asprintf("%d%s", value, "%"));
}

void CUpdateInfoListItemUI::SetCheckEnabled(bool enabled) {
    ui::SetEnabled(check_, enabled);
    // Enabling changes IsHot, so the row repaints.
    update();
}

bool CUpdateInfoListItemUI::IsChecked() const { return ui::IsSelected(check_); }

void CUpdateInfoListItemUI::SetChecked(bool checked, bool notify) { ui::Selected(check_, checked, notify); }

bool CUpdateInfoListItemUI::IsHot() const {
    // With no check the row is never hot.
    return hovered_ && isEnabled() && check_ && check_->isEnabled() && !check_->isChecked();
}

void CUpdateInfoListItemUI::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QFrame::enterEvent(event);
}

void CUpdateInfoListItemUI::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QFrame::leaveEvent(event);
}

void CUpdateInfoListItemUI::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!IsHot()) return;
    QPainter painter(this);
    painter.setPen(QColor::fromRgba(kHotColor));
    // The rectangle shrinks by one pixel so its right and bottom edges stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CUpdateInfoListItemUI::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click sends "itemactivate" to the manager, then the base class handles it.
    if (manager_) manager_->SendNotify(this, QStringLiteral("itemactivate"));
    QFrame::mouseDoubleClickEvent(event);
}

}  // namespace nx::update
