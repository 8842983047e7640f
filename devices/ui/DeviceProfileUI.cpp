/*
 * The profile control of a device page: it takes its combo, name edit and operations menu from the
 * page's layout or, failing that, from its own layout file, and passes each profile operation to
 * store_. Widgets are looked up on first use and cached (combo_, nameEdit_, menu_, tabs_). Combo()
 * also builds the content, so each operation calls it first and fails when no combo exists.
 * Operations that change the list reshow it from the store afterwards. Initialise also shows or
 * hides the tabs for the device's kind.
 */
#include "devices/ui/DeviceProfileUI.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSize>

#include "kinds/DeviceKinds.h"
#include "ui/Controls.h"
#include "ui/DialogBuilder.h"

namespace nx::pages {

namespace {

constexpr char kContentLayout[] = "XML/CustomControlXML/DeviceProfile.xml";
// Height in pixels given to each combo item as its size hint.
constexpr int kItemHeight = 30;

// The store works in UTF-8 std::string; the explicit size keeps the whole string, embedded zeros
// included.
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// The object name is the one a page's layout uses for its profile control.
CDeviceProfileUI::CDeviceProfileUI() { setObjectName(QStringLiteral("DeviceProfileItem")); }

void CDeviceProfileUI::SetPaths(const QString& deviceFolder, const QString& defaultProfilePath) {
    store_.SetPaths(Utf8(deviceFolder), Utf8(defaultProfilePath));
}

void CDeviceProfileUI::BuildContent() {
    // A layout may give the control its children; otherwise it takes its own.
    if (findChild<QComboBox*>(QStringLiteral("device_profile_combo"))) return;
    // A null result leaves the control empty; Combo() then stays null and retries the build on
    // each call.
    QWidget* content = ui::CDialogBuilder().Create(QString::fromLatin1(kContentLayout), nullptr, nullptr, this);
    if (!content) return;
    // An existing box layout is reused; otherwise a zero-margin horizontal one is made.
    auto* box = qobject_cast<QBoxLayout*>(layout());
    if (!box) {
        box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
    }
    box->addWidget(content);
    // The operations open below the fold button over the page, so that the
    // page keeps its size.
    if (auto* menu = content->findChild<QWidget*>(QStringLiteral("profile_menu_layout"))) {
        // Taken out of its parent's layout first, so the parent no longer places it once it
        // becomes a popup window.
        if (QLayout* holder = menu->parentWidget() ? menu->parentWidget()->layout() : nullptr)
            holder->removeWidget(menu);
        menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        menu->setAttribute(Qt::WA_StyledBackground, true);
        menu->hide();
        // A chosen operation closes the menu first, as a menu does: left
        // open under the question an operation may ask, it kept the
        // pointer, and the first click on the question only closed it.
        for (QAbstractButton* b : menu->findChildren<QAbstractButton*>())
            connect(b, &QAbstractButton::clicked, menu, &QWidget::hide);
    }
}

QWidget* CDeviceProfileUI::Child(const QString& name) { return findChild<QWidget*>(name); }

QComboBox* CDeviceProfileUI::Combo() {
    if (!combo_) {
        BuildContent();
        combo_ = findChild<QComboBox*>(QStringLiteral("device_profile_combo"));
    }
    return combo_;
}

QWidget* CDeviceProfileUI::Tab(int n) {
    // The lookup runs once, in tabScope_ or else the top-level ancestor, so whatever that scope
    // holds at the first call is cached for good.
    if (!tabsLooked_) {
        QWidget* scope = tabScope_;
        if (!scope) {
            scope = this;
            while (scope->parentWidget()) scope = scope->parentWidget();
        }
        for (size_t i = 0; i < kTabNames.size(); ++i)
            tabs_[i] = scope->findChild<QWidget*>(QString::fromLatin1(kTabNames[i]));
        tabsLooked_ = true;
    }
    // Tab numbers are 1-based: Tab(1) is tabs_[0]; 0 or beyond the count gives null.
    return n >= 1 && n <= int(tabs_.size()) ? tabs_[size_t(n - 1)] : nullptr;
}

void CDeviceProfileUI::ShowList() {
    QComboBox* combo = Combo();
    if (!combo) return;
    // Blocks the combo's signals, so clearing and refilling it reports no index changes to
    // listeners.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const std::string& name : store_.Names()) {
        const QString text = FromUtf8(name);
        combo->addItem(text, text);
        combo->setItemData(combo->count() - 1, QSize(0, kItemHeight), Qt::SizeHintRole);
    }
    // The selection and the name edit are taken from the store, not kept from before the refill.
    combo->setCurrentIndex(store_.GetCurrentIndex());
    SetNameEditText(FromUtf8(store_.GetNameEditText()));
}

void CDeviceProfileUI::Initialise() {
    if (!Combo()) return;
    store_.Initialise();
    ShowList();
    // Keyboards hide tab 5; mouse pads hide 2 to 5; headsets also show 6 and 7 and hide 8; other
    // kinds keep the layout's tabs.
    auto show = [this](int n, bool visible) { ui::SetVisible(Tab(n), visible); };
    switch (store_.DeviceKind()) {
        case kKindKeyboard: show(5, false); break;
        case kKindMousePad:
            for (int n : {5, 3, 4, 2}) show(n, false);
            break;
        case kKindHeadset:
            for (int n : {5, 3, 4, 2}) show(n, false);
            for (int n : {6, 7}) show(n, true);
            // The surround tab's page has nothing that acts: not offered.
            show(8, false);
            break;
        default: break;
    }
}

void CDeviceProfileUI::SelectProfile(int index) {
    if (!Combo()) return;
    store_.SelectProfile(index);
    ShowList();
}

int CDeviceProfileUI::GetCurrentIndex() {
    QComboBox* combo = Combo();
    // -1 when the control has no combo.
    return combo ? combo->currentIndex() : -1;
}

QString CDeviceProfileUI::GetCurrentProfileId() const { return FromUtf8(store_.GetCurrentProfileId()); }

int CDeviceProfileUI::GetProfileCount() { return store_.GetProfileCount(); }

QString CDeviceProfileUI::GetProfileFilePath(int index) const { return FromUtf8(store_.GetProfileFilePath(index)); }

bool CDeviceProfileUI::AddProfile() {
    if (!Combo() || !store_.AddProfile()) return false;
    ShowList();
    return true;
}

bool CDeviceProfileUI::DeleteProfile() {
    if (!Combo() || !store_.DeleteProfile()) return false;
    ShowList();
    return true;
}

bool CDeviceProfileUI::CopyProfile() {
    if (!Combo() || !store_.CopyProfile()) return false;
    ShowList();
    return true;
}

ImportCheck CDeviceProfileUI::CheckImportFile(const QString& path) const {
    return store_.CheckImportFile(Utf8(path));
}

bool CDeviceProfileUI::ImportProfile(const QString& sourcePath) {
    // Anything but kOk from the check refuses the import before the store is touched.
    if (!Combo() || CheckImportFile(sourcePath) != ImportCheck::kOk) return false;
    if (!store_.ImportProfile(Utf8(sourcePath))) return false;
    ShowList();
    return true;
}

bool CDeviceProfileUI::ExportProfile(const QString& targetPath) {
    // An empty target is refused; export changes no list, so nothing is reshown.
    if (!Combo() || targetPath.isEmpty()) return false;
    return store_.ExportProfile(Utf8(targetPath));
}

bool CDeviceProfileUI::ResetProfile() { return Combo() && store_.ResetProfile(); }

int CDeviceProfileUI::RenameProfile(const QString& newName) {
    // No combo is reported as kRenameTaken; the list is reshown only on kRenameDone, and other
    // results pass through as they are.
    if (!Combo()) return kRenameTaken;
    const int result = store_.RenameProfile(Utf8(newName));
    if (result == kRenameDone) ShowList();
    return result;
}

QString CDeviceProfileUI::GetNameEditText() {
    if (!nameEdit_) nameEdit_ = Child(QStringLiteral("device_profile_name_edit"));
    return ui::GetText(nameEdit_);
}

void CDeviceProfileUI::SetNameEditText(const QString& text) {
    if (!nameEdit_) nameEdit_ = Child(QStringLiteral("device_profile_name_edit"));
    // The store keeps the edit's text too, so its view matches what the edit shows.
    store_.SetNameEditText(Utf8(text));
    ui::SetText(nameEdit_, text);
}

void CDeviceProfileUI::ToggleProfileMenu() {
    if (!menu_) menu_ = Child(QStringLiteral("profile_menu_layout"));
    if (!menu_) return;
    if (ui::IsVisible(menu_)) {
        menu_->hide();
        return;
    }
    // Placed only when the fold button exists and the menu is its own window (made a popup by
    // BuildContent); otherwise it is just shown.
    if (QWidget* fold = Child(QStringLiteral("profile_fun_spread_btn")); fold && menu_->isWindow()) {
        menu_->adjustSize();
        // Below the button, its right edge at the button's; when that would
        // leave the screen, its left edge at the button's; on the screen
        // whatever the window's place.
        const QPoint below = fold->mapToGlobal(QPoint(fold->width(), fold->height() + 4));
        const QRect area = ui::ScreenAreaAt(below);
        // E.g. button at global x 500, 40 wide, menu 200 wide: below.x is 540, so at.x is 340.
        // With the screen's left edge at 400, at.x becomes 500.
        QPoint at(below.x() - menu_->width(), below.y());
        if (!area.isEmpty() && at.x() < area.left()) at.setX(below.x() - fold->width());
        menu_->move(ui::KeepInside(at, menu_->size(), area));
    }
    menu_->show();
}

void CDeviceProfileUI::SelectTab(int n) {
    // A valid number selects that tab and clears the rest; any other number clears tabs 1 to 7.
    if (n >= 1 && n <= int(kTabNames.size())) {
        for (int i = 1; i <= int(kTabNames.size()); ++i) ui::Selected(Tab(i), i == n, false);
        return;
    }
    // Any other number leaves "Virtual7.1_Op_tab" as it is.
    for (int i = 1; i <= 7; ++i) ui::Selected(Tab(i), false, false);
}

}  // namespace nx::pages
