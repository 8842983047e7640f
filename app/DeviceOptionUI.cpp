/*
 * Builds and drives one device list entry widget. Build loads the entry layout, finds the select
 * and synchro buttons and the name label, and wires the select button to switch the bound page.
 * SetDeviceKind picks icons and name text from a kind table, and ApplyImages sets the icon pair
 * that fits the synchro state. Selection goes through the select button. Visibility and timers go
 * through the session given by SetDevice, which hears every change of the shown flag.
 */
#include "app/DeviceOptionUI.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include "devices/DeviceSession.h"
#include "devices/NadrelUSBDevice.h"
#include "link/DeviceLink.h"
#include "platform/Diagnostics.h"
#include "ui/Controls.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/WindowImplBase.h"

namespace nx {

using namespace ui;

namespace {

// One row of the kind table: the first row matching the kind wins, and a sub-kind of -1 matches
// any sub-kind.
struct KindImages {
    int kind;
    int subKind;  // -1: any
    const char* family;
    const char* textId;
};

// Image family and name text per kind (and mouse pad sub-kind).
constexpr KindImages kKindImages[] = {
    {1, -1, "kb_device", "kb_device_name_text"},
    {2, -1, "ms_device", "ms_device_name_text"},
    {3, 0, "hard_mp_device", "hard_mp_device_name_text"},
    {3, 1, "soft_mp_device", "soft_mp_device_name_text"},
    {4, -1, "hd_device", "hd_device_name_text"},
    {7, -1, "hd_device", "hd_device_name_text"},
    {5, -1, "hub_device", "hub_device_name_text"},
};

QString IconFile(const QString& image) { return CPaintManagerUI::GetResourcePath() + ImageFile(image); }

}  // namespace

CDeviceOptionUI::CDeviceOptionUI() {
    setObjectName(QStringLiteral("device_option_entry"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

CDeviceOptionUI::~CDeviceOptionUI() {
    // The window's paint manager may be gone already (it dies before the
    // window's children); only the link is touched here. Its I/O thread asks
    // the session for re-reads: it ends first.
    if (link_) link_->StopThreads();
}

// Until Build has run, select_ and manager_ are null, so the calls that touch controls do nothing.
bool CDeviceOptionUI::Build(CPaintManagerUI& manager, const QString& layoutFile) {
    manager_ = &manager;
    CDialogBuilder builder;
    QWidget* content = builder.Create(layoutFile, nullptr, nullptr, this);
    if (!content) {
        DebugLine("DeviceOption: " + builder.ErrorString().toStdString());
        return false;
    }
    select_ = content->findChild<QAbstractButton*>(QStringLiteral("device_select"));
    synchro_ = content->findChild<QAbstractButton*>(QStringLiteral("synchro_device_select"));
    name_ = content->findChild<QLabel*>(QStringLiteral("device_select_name"));
    // Without the select option the entry is unusable, so the built content is deleted and Build
    // fails. The synchro toggle and the name label are optional and are checked before each use.
    if (!select_) {
        delete content;
        return false;
    }
    content_ = content;
    layout()->addWidget(content);
    select_->setCheckable(true);
    if (synchro_) synchro_->setCheckable(true);
    // The page switch first; the window hears "selectchanged" afterwards and
    // finds the page in place.
    connect(select_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on && manager_ && !pageName_.isEmpty()) SelectItem(manager_->FindControl(pageName_), pageIndex_);
    });
    manager.AttachSubTree(content);
    // This call is needed here because SetDeviceKind may have run before Build, while select_ was
    // still null and its ApplyImages returned early.
    ApplyImages();
    return true;
}

void CDeviceOptionUI::SetDeviceKind(int kind, int subKind) {
    const KindImages* found = nullptr;
    for (const KindImages& k : kKindImages) {
        if (k.kind != kind) continue;
        // For example, kind 3 with sub-kind 1 skips the hard pad row and takes soft_mp_device.
        if (k.subKind >= 0 && k.subKind != subKind) continue;
        found = &k;
        break;
    }
    // A mouse pad of an unknown sub-kind keeps what it has.
    if (!found && kind == 3) return;
    kind_ = kind;
    subKind_ = subKind;
    // Any other kind not in the table, such as 6, takes the unknow_device family and name text.
    const QString family = QString::fromLatin1(found ? found->family : "unknow_device");
    nameTextId_ = QString::fromLatin1(found ? found->textId : "unknow_device_name_text");
    const QString base = QStringLiteral("common/device_ico/") + family;
    // One family gives four names; for example, kind 2 gives
    // common/device_ico/ms_device_normal.png through ms_device_synchro_selected.png.
    normalImage_ = base + QStringLiteral("_normal.png");
    selectedImage_ = base + QStringLiteral("_selected.png");
    synchroNormalImage_ = base + QStringLiteral("_synchro_normal.png");
    synchroSelectedImage_ = base + QStringLiteral("_synchro_selected.png");
    if (name_) name_->setProperty("textid", nameTextId_);
    if (select_) {
        // The tool tip follows a change of language as the name does.
        select_->setProperty("tooltipid", nameTextId_);
        select_->setToolTip(CResourceManager::GetInstance().GetText(nameTextId_));
    }
    ApplyImages();
}

void CDeviceOptionUI::ApplyImages() {
    if (!select_) return;
    // The synchro state chooses the image pair, so every change to synchro visibility or selection
    // applies the icons again.
    const bool synchro = IsSynchroSelected();
    const QString normal = synchro ? synchroNormalImage_ : normalImage_;
    const QString selected = synchro ? synchroSelectedImage_ : selectedImage_;
    QIcon icon;
    // Off is the unchecked look and On the checked one, so the button's checked state alone picks
    // the normal or the selected image.
    icon.addFile(IconFile(normal), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(IconFile(selected), QSize(), QIcon::Normal, QIcon::On);
    select_->setIcon(icon);
    select_->setProperty("normalimage", normal);
    select_->setProperty("selectedimage", selected);
}

void CDeviceOptionUI::SetSynchroVisible(bool visible) {
    ui::SetVisible(synchro_, visible);
    ApplyImages();
}

void CDeviceOptionUI::SetSynchroSelected(bool selected) {
    Selected(synchro_, selected, true);
    ApplyImages();
}

bool CDeviceOptionUI::IsSynchroSelected() const { return ui::IsSelected(synchro_); }

void CDeviceOptionUI::Select(bool selected) {
    if (!select_) return;
    if (selected) {
        Selected(select_, true, true);
        return;
    }
    // An exclusive group keeps its checked option checked; let it go for
    // this one change.
    QButtonGroup* group = select_->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive) group->setExclusive(false);
    // This emits toggled(false), which the page-switch handler ignores because it acts only when
    // on is true.
    select_->setChecked(false);
    // Exclusivity is restored at once, so later clicks again leave exactly one option of the group
    // checked.
    if (exclusive) group->setExclusive(true);
}

bool CDeviceOptionUI::IsSelected() const { return ui::IsSelected(select_); }

void CDeviceOptionUI::BindPage(const QString& tabLayoutName, int index) {
    pageName_ = tabLayoutName;
    pageIndex_ = index;
}

void CDeviceOptionUI::SetPageSwitch(const QString& name, int index) {
    switchName_ = name;
    if (index >= 0) switchIndex_ = index;
}

void CDeviceOptionUI::SetGroup(const QString& group) {
    if (manager_) manager_->SetOptionGroup(select_, group);
}

void CDeviceOptionUI::SetName(const QString& text) {
    // The model name ("HD", "MousePad") stands in only while the language has
    // no name for the kind: the label would otherwise show it until the next
    // change of language.
    const QString named = nameTextId_.isEmpty() ? QString() : CResourceManager::GetInstance().GetText(nameTextId_);
    SetText(name_, named.isEmpty() ? text : named);
}

QString CDeviceOptionUI::Name() const { return GetText(name_); }

void CDeviceOptionUI::SetDevice(devices::CNadrelUSBDevice* device, link::DeviceLink* link,
                                devices::DeviceSession* session) {
    device_ = device;
    link_ = link;
    session_ = session;
    // The session learns the current flag at once, so a SetVisible made before the device was
    // attached is not lost.
    if (session_) session_->SetEntryShown(visible_);
}

void CDeviceOptionUI::SetVisible(bool visible) {
    // The flag is kept apart from the widget's own visibility so that it can be handed to a
    // session attached later.
    visible_ = visible;
    setVisible(visible);
    if (session_) session_->SetEntryShown(visible);
}

void CDeviceOptionUI::Activate() {
    if (manager_) manager_->SendNotify(select_, QStringLiteral("selectchanged"), IsSelected() ? 1 : 0);
}

// --- timers -------------------------------------------------------------------

void CDeviceOptionUI::SetEntryTimer(UINT id, int elapseMs) {
    // A negative interval is clamped to 0. Without a session the call does nothing, and
    // HasEntryTimer reports false.
    if (session_) session_->StartEntryTimer(int(id), uint32_t(std::max(elapseMs, 0)));
}

void CDeviceOptionUI::KillEntryTimer(UINT id) {
    if (session_) session_->KillEntryTimer(int(id));
}

bool CDeviceOptionUI::HasEntryTimer(UINT id) const { return session_ && session_->HasEntryTimer(int(id)); }

}  // namespace nx
