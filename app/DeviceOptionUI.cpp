#include "app/DeviceOptionUI.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QThread>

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

constexpr char kTraceOnlineAgain[] = "2.4gcesvdfherhue  12312423 123342341";
constexpr char kTraceOffline[] = "2.4gcesvdfherhue";
constexpr char kTraceOnCable[] = "2.4gcesvdfherhue  12312423";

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
    // window's children); only the link is touched here.
    if (link_) {
        link_->SetHost(nullptr);
        link_->StopThreads();
    }
}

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
    ApplyImages();
    return true;
}

void CDeviceOptionUI::SetDeviceKind(int kind, int subKind) {
    const KindImages* found = nullptr;
    for (const KindImages& k : kKindImages) {
        if (k.kind != kind) continue;
        if (k.subKind >= 0 && k.subKind != subKind) continue;
        found = &k;
        break;
    }
    // A mouse pad of an unknown sub-kind keeps what it has.
    if (!found && kind == 3) return;
    kind_ = kind;
    subKind_ = subKind;
    const QString family = QString::fromLatin1(found ? found->family : "unknow_device");
    nameTextId_ = QString::fromLatin1(found ? found->textId : "unknow_device_name_text");
    const QString base = QStringLiteral("common/device_ico/") + family;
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
    const bool synchro = IsSynchroSelected();
    const QString normal = synchro ? synchroNormalImage_ : normalImage_;
    const QString selected = synchro ? synchroSelectedImage_ : selectedImage_;
    QIcon icon;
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
    select_->setChecked(false);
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

void CDeviceOptionUI::SetDevice(devices::CNadrelUSBDevice* device, link::DeviceLink* link) {
    device_ = device;
    link_ = link;
    if (device_) {
        device_->SetLinkHost(this);
        device_->SetDeviceLink(link);
    }
    if (link_) link_->SetHost(this);
}

void CDeviceOptionUI::SetVisible(bool visible) {
    visible_ = visible;
    setVisible(visible);
}

void CDeviceOptionUI::Activate() {
    if (manager_) manager_->SendNotify(select_, QStringLiteral("selectchanged"), IsSelected() ? 1 : 0);
}

// --- timers -------------------------------------------------------------------

void CDeviceOptionUI::SetEntryTimer(UINT id, int elapseMs) {
    if (id == firing_) firingRestarted_ = true;
    if (manager_) manager_->SetTimer(this, id, elapseMs);
}

void CDeviceOptionUI::KillEntryTimer(UINT id) {
    if (manager_) manager_->KillTimer(this, id);
}

bool CDeviceOptionUI::HasEntryTimer(UINT id) const { return manager_ && manager_->HasTimer(const_cast<CDeviceOptionUI*>(this), id); }

void CDeviceOptionUI::StartEntryTimer(int timerId, uint32_t intervalMs) {
    const int ms = int(std::min<uint32_t>(intervalMs, 0x7FFFFFFF));
    if (QThread::currentThread() == thread()) {
        SetEntryTimer(UINT(timerId), ms);
        return;
    }
    // A reader thread: hand the request over and return at once.
    QMetaObject::invokeMethod(
        this, [this, timerId, ms] { SetEntryTimer(UINT(timerId), ms); }, Qt::QueuedConnection);
}

void CDeviceOptionUI::SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (mainWindow_) mainWindow_->SendMessage(message, wParam, lParam);
}

void CDeviceOptionUI::ReportEntryState(int online) {
    if (!device_) return;
    SendMainWindowMessage(link::kDeviceEntryStateMessage, uintptr_t(device_->GetDeviceRow()), online);
}

bool CDeviceOptionUI::ChannelOpen() const { return link_ && link_->CommandLinkOpen(); }

bool CDeviceOptionUI::OnReceiver() const { return link_ && link_->OnReceiverLink(); }

void CDeviceOptionUI::DoTimer(UINT id) {
    // Every entry timer fires once. One that its handler starts again keeps
    // its timer object (the light frame timer does so 200 times a second);
    // the others are killed once the handler is done.
    struct Firing {
        CDeviceOptionUI& entry;
        UINT id;
        UINT outer;
        bool outerRestarted;
        Firing(CDeviceOptionUI& e, UINT i)
            : entry(e), id(i), outer(e.firing_), outerRestarted(e.firingRestarted_) {
            entry.firing_ = id;
            entry.firingRestarted_ = false;
        }
        ~Firing() {
            if (!entry.firingRestarted_) entry.KillEntryTimer(id);
            entry.firing_ = outer;
            entry.firingRestarted_ = outerRestarted;
        }
    } firing(*this, id);
    if (!device_) return;
    switch (id) {
        case kTimerConnect: OnConnectTimer(); break;
        // A failed re-read keeps the page as it is; the device asks again.
        case kTimerReread: static_cast<void>(device_->ReadDeviceSettings()); break;
        case kTimerPowerStatus: OnPowerTimer(); break;
        case kTimerOnlineCheck: OnOnlineCheckTimer(); break;
        default: break;  // 1003 and 1004: no device kind uses them
    }
}

void CDeviceOptionUI::OnConnectTimer() {
    if (OnReceiver() && ChannelOpen()) {
        if (!device_->IsWirelessOnline()) {
            // Reported before it is hidden, so that the window can still see
            // it selected and select another entry.
            if (visible_) {
                ReportEntryState(0);
                SetVisible(false);
            }
            SetEntryTimer(kTimerConnect, kOfflineRetryMs);
            return;
        }
        ReportEntryState(1);
    }
    device_->OnDeviceConnected();
    connectCounter_ = 0;
    if (device_->GetPowerSupported() && ChannelOpen()) SetEntryTimer(kTimerPowerStatus, kFirstPowerQueryMs);
    if (OnReceiver() && ChannelOpen()) SetEntryTimer(kTimerOnlineCheck, int(link::kOnlineCheckDelayMs));
}

void CDeviceOptionUI::OnPowerTimer() {
    device_->QueryPowerStatus();
    if (device_->GetPowerSupported()) SetEntryTimer(kTimerPowerStatus, kPowerQueryMs);
}

void CDeviceOptionUI::OnOnlineCheckTimer() {
    if (!ChannelOpen()) return;
    if (!OnReceiver()) {
        DebugLine(kTraceOnCable);
        return;
    }
    const bool online = device_->IsWirelessOnline() != 0;
    if (online && !visible_) {
        DebugLine(kTraceOnlineAgain);
        ReportEntryState(1);
        if (device_->GetPowerSupported()) device_->QueryPowerStatus();
    } else if (!online && visible_) {
        DebugLine(kTraceOffline);
        ReportEntryState(0);
    }
    if (ChannelOpen()) SetEntryTimer(kTimerOnlineCheck, kOnlineCheckMs);
}

}  // namespace nx
