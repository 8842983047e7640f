/*
 * Builds and keeps the window's list of device entries: for each model row that matches a
 * connected cable interface it makes a power indicator, a selectable entry, a link and a session,
 * and wraps a CDevicePageUI page in a PowerPage that also feeds the indicator and reports low
 * battery on the status line. DeviceList is made lazily per window by Of and deleted when the
 * window is destroyed, after its sessions and link threads are stopped. A session's online state
 * reaches OnDeviceEntryState through SessionView as a window message, and that function either
 * shows the entry or runs EntryWentOffline. ShowDeviceEntry does the showing, hiding and
 * selecting, then recounts visible entries to reset the stacks, the no-device notice and
 * synchronisation. The parts routes at the end forward the window's notifications to these
 * functions.
 */
#include "app/DeviceList.h"

#include <QAbstractButton>
#include <QLayout>
#include <QSize>
#include <QStackedWidget>
#include <algorithm>
#include <functional>
#include <span>

#include "app/AudioLighting.h"
#include "app/DevicePages.h"
#include "app/PanelControllers.h"
#include "app/DeviceWrites.h"
#include "app/KeyMacroControllers.h"
#include "app/MainWnd.h"
#include "app/WindowParts.h"
#include "app/WindowMessages.h"
#include "app/DeviceOptionUI.h"
#include "app/MpDevicePowerUI.h"
#include "devices/DevicePage.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/DeviceSession.h"
#include "devices/NadrelUSBDevice.h"
#include "link/DeviceLink.h"
#include "platform/Diagnostics.h"
#include "protocol/PowerStatusLayout.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"

namespace nx {

using namespace ui;

namespace {

// Layout file of the power indicator and names of controls looked up in the paint manager each
// time they are needed.
constexpr char kPowerLayout[] = "XML/CustomControlXML/MpDevicePower.xml";
constexpr char kEntryList[] = "device_select_layout";
constexpr char kDeviceSwitch[] = "device_switch";
constexpr char kPowerSwitch[] = "device_power_switch";
constexpr char kNoDevice[] = "No_device_Link";
// Written to the debug output each time an entry goes offline.
constexpr char kTraceOffline[] = "2.4gcesvdfherhue 1";

// Layout names of the tables use the system's backslash.
QString LayoutPath(const char* path) { return QString::fromLatin1(path).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// The status line's word of the moment: a language change leaves it as it is.
void SayOnStatusLine(CMainWnd& window, const QString& text) {
    // A layout without the status control makes every status message a no-op.
    QWidget* status = window.PaintManager().FindControl(QStringLiteral("status_text"));
    if (!status) return;
    status->setProperty("textid", QString());
    ui::SetText(status, text);
}

// "Mouse battery low: 10%".
void SayBatteryLow(CMainWnd& window, const QString& nameTextId, int percent) {
    const ui::CResourceManager& texts = ui::CResourceManager::GetInstance();
    QString text = texts.GetText(QStringLiteral("status_battery_low_text"));
    // Each %s becomes the device's name text and each %d the percent, so a percent of 10 gives the
    // form shown above.
    text.replace(QStringLiteral("%s"), texts.GetText(nameTextId)).replace(QStringLiteral("%d"), QString::number(percent));
    SayOnStatusLine(window, text);
}

}  // namespace

// The device's page as the model sees it, with the entry's power indicator
// told every power status as well.
class DeviceList::PowerPage : public devices::DevicePage {
public:
    // lowRaised: the device's low-battery flag went up (with the percent).
    PowerPage(devices::DevicePage* page, CMpDevicePowerUI* power, std::function<void(int)> lowRaised)
        : page_(page), power_(power), lowRaised_(std::move(lowRaised)) {}
    // Every override forwards to the wrapped page only when it exists, so a PowerPage made with a
    // null page does nothing but the indicator and low-battery work.
    void ShowLed(size_t index, devices::LedWord word) override {
        if (page_) page_->ShowLed(index, word);
    }
    void PostFrameShown() override {
        if (page_) page_->PostFrameShown();
    }
    void RefreshPanels() override {
        if (page_) page_->RefreshPanels();
    }
    void PostRefreshPanels() override {
        if (page_) page_->PostRefreshPanels();
    }
    void SetDpiRanges(int highestStep, int highestDpi) override {
        if (page_) page_->SetDpiRanges(highestStep, highestDpi);
    }
    // The page and the indicator both get the block, even a null one, before the low flag is
    // worked out.
    void ShowPowerStatus(const uint8_t* status, size_t length) override {
        if (page_) page_->ShowPowerStatus(status, length);
        if (power_) power_->UpdatePowerStatus(status, length);
        using P = protocol::PowerStatusLayout;
        // A null block leaves low_ as it was, so a later non-null low block is not reported again
        // if low_ was already set.
        if (!status) return;
        const std::span<const uint8_t> block(status, length);
        // Low needs a block long enough to hold the low-battery byte, that byte nonzero, and a
        // charge state other than charging. For example, a raised flag while charging counts as
        // not low, so unplugging with the flag still up reports it again.
        const bool low = length > P::LowBattery::kOffset && P::LowBattery::Get(block) != 0 &&
                         P::Charge::Get(block) != uint8_t(protocol::ChargeState::kCharging);
        // Said once each time the flag goes up, not with every poll.
        if (low && !low_ && lowRaised_) lowRaised_(P::Battery::Get(block));
        // Remembering the last state means a run of low polls reports once, and any poll that is
        // not low re-arms the report.
        low_ = low;
    }

private:
    devices::DevicePage* page_;
    // Guarded pointer: if the indicator widget is destroyed, updates to it are skipped.
    QPointer<CMpDevicePowerUI> power_;
    std::function<void(int)> lowRaised_;
    bool low_ = false;
};

// The link's view of a device class that does not answer for itself.
class DeviceList::LinkOwner : public link::DeviceLinkOwner {
public:
    // The device is not owned; owners_ is cleared in the list's destructor after the sessions and
    // links that use it.
    explicit LinkOwner(devices::CNadrelUSBDevice* device) : device_(device) {}
    bool PowerStatusSupported() const override { return device_->GetPowerSupported() != 0; }
    void QueryPowerStatus() override { device_->QueryPowerStatus(); }
    // The row the link uses to name this device.
    int DeviceRow() const override { return device_->GetDeviceRow(); }

private:
    devices::CNadrelUSBDevice* device_;
};

// What the window hears of a device's session, on the UI thread.
class DeviceList::SessionView : public devices::DeviceSession::Observer {
public:
    // Window and entry are guarded pointers, so session callbacks that arrive after either is
    // destroyed do nothing to it; the device pointer is not guarded.
    SessionView(CMainWnd& window, CDeviceOptionUI* entry, devices::CNadrelUSBDevice* device)
        : window_(&window), entry_(entry), device_(device) {}
    void EntryStateChanged(bool online) override {
        if (!window_) return;
        // Reported before it is hidden, so that the window still sees it
        // selected and selects another entry.
        window_->SendMessage(link::kDeviceEntryStateMessage, uintptr_t(device_->GetDeviceRow()), online ? 1 : 0);
        if (!online && entry_) entry_->SetVisible(false);
    }
    void MainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (window_) window_->SendMessage(message, wParam, lParam);
    }
    void SessionStateChanged(devices::DeviceSession::State state) override {
        // Only traces the state change, by folder name.
        DebugLine(device_->GetFolderName() + ": " + devices::SessionStateName(state));
    }

private:
    QPointer<CMainWnd> window_;
    QPointer<CDeviceOptionUI> entry_;
    devices::CNadrelUSBDevice* device_;
};

// One list per window: the first call makes it, later calls return the same object.
DeviceList& DeviceList::Of(CMainWnd& window) {
    if (window.deviceList_) return *window.deviceList_;
    auto* list = new DeviceList(window);
    window.deviceList_ = list;
    // QObject::destroyed comes after the window's controls and device pages
    // are gone, so the links outlive every device that runs on them.
    QObject::connect(&window, &QObject::destroyed, [list] { delete list; });
    return *list;
}

DeviceList::DeviceList(CMainWnd& window) : window_(window) {}

// Does nothing when no list was ever made. Saves are flushed first, then sessions shut down, then
// each device's job queue stops; entries without a device are skipped.
void StopDeviceWriters(CMainWnd& window) {
    DeviceList* list = window.DeviceListIfMade();
    if (!list) return;
    FlushPanelSaves(window);
    list->ShutdownSessions();
    for (const DeviceEntry& d : list->Entries())
        if (d.device) d.device->Jobs().Stop();
}

void DeviceList::ShutdownSessions() {
    // Shutdown is called on every session but none is destroyed here.
    for (auto& session : sessions_) session->Shutdown();
}

// Sessions hold a reference to their link and a pointer to their view, so they are shut down and
// cleared before the views, links, pages and owners they use; link threads are stopped before any
// of it is freed.
DeviceList::~DeviceList() {
    ShutdownSessions();
    for (auto& l : links_) l->StopThreads();
    sessions_.clear();
    views_.clear();
    links_.clear();
    powerPages_.clear();
    owners_.clear();
}

DeviceEntry* DeviceList::Entry(int index) {
    // Out-of-range indices, including -1 from "nothing selected", give null.
    if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
    return &entries_[size_t(index)];
}

int DeviceList::FindByRecord(const DeviceSlot& record) const {
    // First entry whose slot record matches; -1 when none does.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (RecordsEqual(entries_[i].record, record)) return int(i);
    return -1;
}

std::vector<int> DeviceList::Family(uint16_t kind) const {
    std::vector<int> family;
    // The asked kind is normalised the same way entries store theirs, so a receiver-side kind
    // finds its cable family.
    const uint16_t wanted = ModelKindOf(kind);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind == wanted) family.push_back(int(i));
    return family;
}

// --- creation -------------------------------------------------------------------

bool CreateDeviceEntry(CMainWnd& window, size_t s, uint16_t subKind) {
    auto& deviceSlots = window.DeviceSlots();
    // An out-of-range slot fails before the list is even made.
    if (s >= deviceSlots.size()) return false;
    DeviceList& list = DeviceList::Of(window);
    CPaintManagerUI& pm = window.PaintManager();

    // A device behind its receiver is the device of its cable product.
    const uint16_t kind = ModelKindOf(deviceSlots[s].row.kind);
    // The model row is looked up by the cable interface's vendor and product, the normalised kind
    // and the sub-kind; the first matching row wins.
    const DeviceInterfaceRow& cable = deviceSlots[DeviceRowOf(s)].row;
    std::optional<size_t> r;
    for (size_t i = 0; i < Kinds().models.size(); ++i) {
        const DeviceModelRow& row = Kinds().models[i];
        if (row.cableProduct == UsbId{cable.vendorId, cable.productId} && row.kind == kind &&
            row.subKind == subKind) {
            r = i;
            break;
        }
    }
    // No matching model row: nothing is created and the caller only logs it.
    if (!r) return false;
    const DeviceModelRow& row = Kinds().models[*r];

    auto* powerSwitch = pm.FindControl<QStackedWidget>(QString::fromLatin1(kPowerSwitch));
    auto* deviceSwitch = pm.FindControl<QStackedWidget>(QString::fromLatin1(kDeviceSwitch));
    QWidget* entryList = pm.FindControl(QString::fromLatin1(kEntryList));
    // Without the two stacks and the entry list there is nowhere to put the new widgets.
    if (!powerSwitch || !deviceSwitch || !entryList) return false;

    auto power = std::make_unique<CMpDevicePowerUI>();
    auto entry = std::make_unique<CDeviceOptionUI>();
    // Both widgets are built before anything is attached, so a failed build frees them through
    // their unique_ptrs.
    if (!power->Build(pm, QString::fromLatin1(kPowerLayout)) || !entry->Build(pm, LayoutPath(row.entry.layout)))
        return false;
    // Existing objects of this row are reused, so a failure above leaves
    // nothing behind.
    const DeviceObject object = GetDeviceObject(window, *r);
    if (!object.device || !object.page) return false;

    // Power indicator.
    powerSwitch->addWidget(power.get());
    power->SetKind(kind, subKind);
    power->SetPowerDisplay(row.power.supported != 0);

    // Device object: the page shows the power status on the indicator too,
    // and the device gets its links.
    devices::CNadrelUSBDevice* device = object.device;
    // A device that gives its own link owner uses it; otherwise an adaptor is kept in owners_ for
    // the list's lifetime.
    link::DeviceLinkOwner* owner = device->LinkOwner();
    if (!owner) {
        list.owners_.push_back(std::make_unique<DeviceList::LinkOwner>(device));
        owner = list.owners_.back().get();
    }
    // Only a CDevicePageUI page is wrapped; any other page is left as the device's page and the
    // indicator is then not fed through a PowerPage.
    if (auto* page = qobject_cast<pages::CDevicePageUI*>(object.page)) {
        QPointer<CMainWnd> target(&window);
        QPointer<CDeviceOptionUI> named(entry.get());
        // Guarded captures: a low battery reported after the window or the entry is gone says
        // nothing.
        auto lowRaised = [target, named](int percent) {
            if (target && named) SayBatteryLow(*target, named->NameTextId(), percent);
        };
        list.powerPages_.push_back(std::make_unique<DeviceList::PowerPage>(page, power.get(), std::move(lowRaised)));
        device->SetPage(list.powerPages_.back().get());
    }
    // One link per entry, holding a reference to the owner chosen above, which outlives it in
    // owners_ or the device.
    list.links_.push_back(std::make_unique<link::DeviceLink>(kind, *owner));
    link::DeviceLink* deviceLink = list.links_.back().get();

    // Entry.
    CDeviceOptionUI* e = entry.release();
    CMpDevicePowerUI* p = power.release();
    // With a layout the entry joins it; without one it is only parented to the list.
    if (QLayout* items = entryList->layout())
        items->addWidget(e);
    else
        e->setParent(entryList);
    // Made after the window's language was applied: its texts and tips in
    // that language, not the layouts' defaults.
    ui::CResourceManager::GetInstance().ReloadText(e);
    ui::CResourceManager::GetInstance().ReloadText(p);
    e->SetSynchroVisible(false);
    e->SetGroup(QString::fromLatin1(row.entry.group));
    // indexOf gives -1 when the page is not in the device stack.
    const int pageIndex = deviceSwitch->indexOf(object.page);
    e->BindPage(QString::fromLatin1(kDeviceSwitch), pageIndex);
    // The indicator's index in the power stack; SwitchPage hides that stack when the index is
    // negative.
    e->SetPageSwitch(QString::fromLatin1(row.entry.powerSwitch), powerSwitch->indexOf(p));
    e->SetDeviceKind(row.kind, row.subKind);
    // Entries start hidden; an online report from the session shows them through
    // OnDeviceEntryState.
    e->SetVisible(false);
    e->SetName(QString::fromLatin1(row.modelName));
    list.sessions_.push_back(
        std::make_unique<devices::DeviceSession>(*device, *deviceLink, writes::WindowPoster(window)));
    devices::DeviceSession* session = list.sessions_.back().get();
    // Each side is clamped to 0..65535 to fit 16 bits, so a width of 70000 is sent as 65535.
    const QSize screen = window.ScreenSize();
    session->SetScreenSize(uint16_t(std::clamp(screen.width(), 0, 0xFFFF)),
                           uint16_t(std::clamp(screen.height(), 0, 0xFFFF)));
    list.views_.push_back(std::make_unique<DeviceList::SessionView>(window, e, device));
    session->SetObserver(list.views_.back().get());
    e->SetDevice(device, deviceLink, session);
    e->SetPage(object.page);
    // The first of the two picture controls found in the page is used, the mouse one tried first.
    for (const char* picture : {"mouse_device_key_light", "device_key_light"}) {
        if (QWidget* w = object.page->findChild<QWidget*>(QString::fromLatin1(picture))) {
            e->SetPicture(w);
            break;
        }
    }

    DeviceEntry record;
    record.entryRow = *r;
    record.model = &row;
    record.kind = kind;
    record.subKind = subKind;
    record.entry = e;
    record.power = p;
    record.device = device;
    record.page = object.page;
    record.link = deviceLink;
    record.session = session;
    // The slot record is kept so FindByRecord can match the entry to a later slot record.
    record.record = deviceSlots[s];
    // Entries are addressed everywhere by their position in entries_.
    list.entries_.push_back(record);
    // A keyboard made after the audio side looked for keyboards is watched too.
    if (devices::AudioLitDevice* keyboard = device->AudioLighting())
        if (CAudioLighting* audio = CAudioLighting::Find(window)) audio->WatchKeyboard(*keyboard);
    return true;
}

// For each model that can also come through a receiver, only the first slot whose cable product
// matches and whose interface is the command one gets an entry; a failure is logged and not
// retried.
void CreateInitialDeviceEntries(CMainWnd& window) {
    auto& deviceSlots = window.DeviceSlots();
    // The devices that may also come through a receiver.
    for (const DeviceModelRow& row : Kinds().models) {
        if (!HasReceiver(row.kind)) continue;
        for (size_t s = 0; s < deviceSlots.size(); ++s) {
            const DeviceInterfaceRow& i = deviceSlots[s].row;
            if (row.cableProduct == UsbId{i.vendorId, i.productId} && i.secondary == kSecondaryCommand) {
                if (!CreateDeviceEntry(window, s, row.subKind))
                    DebugLine("CreateDeviceEntry failed for " + std::string(row.modelName));
                // One attempt per model row, whether it succeeded or not.
                break;
            }
        }
    }
}

// --- showing and hiding ------------------------------------------------------------

namespace {

void SwitchPage(CPaintManagerUI& pm, const QString& name, int index) {
    QWidget* control = pm.FindControl(name);
    // A negative index hides the named control instead of selecting in it.
    if (index < 0) {
        ui::SetVisible(control, false);
        return;
    }
    ui::SetVisible(control, true);
    SelectItem(control, index);
}

}  // namespace

void ShowDeviceEntry(CMainWnd& window, int e, bool visible, bool select) {
    DeviceList& list = DeviceList::Of(window);
    DeviceEntry* target = list.Entry(e);
    if (!target) return;
    CPaintManagerUI& pm = window.PaintManager();
    CDeviceOptionUI* entry = target->entry;

    // Visibility is set first so the count below already includes this change.
    entry->SetVisible(visible);
    if (select) {
        // Selecting brings up the entry's bound page in the device stack and its indicator in the
        // power switch.
        SelectItem(pm.FindControl(entry->BoundPageName()), entry->BoundPageIndex());
        SwitchPage(pm, entry->PageSwitchName(), entry->PageSwitchIndex());
    }
    entry->Select(select);

    int shown = 0;
    int synchronised = 0;
    for (const DeviceEntry& d : list.Entries()) {
        if (!d.entry->IsVisibleFlag()) continue;
        ++shown;
        if (d.entry->IsSynchroSelected()) ++synchronised;
    }
    // With nothing shown, both stacks go back to their first page.
    if (shown == 0) {
        SelectItem(pm.FindControl(QString::fromLatin1(kPowerSwitch)), 0);
        SelectItem(pm.FindControl(QString::fromLatin1(kDeviceSwitch)), 0);
    }
    // The notice and the status line.
    window.RefreshNoDeviceNotice();
    ui::SetVisible(pm.FindControl(QString::fromLatin1(kNoDevice)), shown == 0);

    // Fewer than two visible synchro-selected entries clears the mark on every entry, hidden ones
    // too; for example two marked entries with one hidden count as one, so both lose the mark.
    if (synchronised < 2)
        for (const DeviceEntry& d : list.Entries())
            if (d.entry->IsSynchroSelected()) d.entry->SetSynchroSelected(false);
    // A synchronisation needs two devices: the panels offer it only then,
    // and with one left, it ends.
    SetSameModeAvailableOnPages(window, shown > 1);
    // One or no visible device ends any device's synchronisation.
    if (shown <= 1)
        for (const DeviceEntry& d : list.Entries())
            if (d.device && d.device->IsSynchronised()) d.device->SetSynchronised(false);
    // A keyboard that went in its audio mode no longer wants the sound.
    if (CAudioLighting* audio = CAudioLighting::Find(window)) audio->UpdateCaptureWanted();
}

namespace {

// The status line names the device that went away, until it says something
// else (a device that comes, a write that fails).
void SayDeviceGone(CMainWnd& window, const DeviceEntry& d) {
    const ui::CResourceManager& texts = ui::CResourceManager::GetInstance();
    QString text = texts.GetText(QStringLiteral("status_device_disconnected_text"));
    text.replace(QStringLiteral("%s"), texts.GetText(d.entry->NameTextId()));
    SayOnStatusLine(window, text);
}

}  // namespace

void EntryWentOffline(CMainWnd& window, int e) {
    DeviceList& list = DeviceList::Of(window);
    DeviceEntry* target = list.Entry(e);
    if (!target) return;
    // Read before hiding, so the "disconnected" status appears only for an entry that was shown.
    const bool shown = target->entry->IsVisibleFlag();
    int other = -1;
    // Only a visible, selected entry closes the auxiliary windows and gets a replacement: the
    // first other visible entry in list order.
    if (target->entry->IsVisibleFlag() && target->entry->IsSelected()) {
        window.CloseAuxiliaryWindows();
        // End of a recording: only while nothing holds the list, where the
        // unlock changes nothing.
        if (list.Unlocked()) {
            // The hook switch message is sent before recording is stopped and the list unlocked.
            window.SendMessage(UM_HOOK_SWITCH, 0, 0);
            keymacro::StopRecording(window);
            list.SetUnlocked(true);
        }
        for (size_t i = 0; i < list.Entries().size(); ++i) {
            if (int(i) != e && list.Entries()[i].entry->IsVisibleFlag()) {
                other = int(i);
                break;
            }
        }
    }
    // Its writes still waiting have nowhere to go.
    if (target->device) writes::DeviceGone(*target->device);
    // Hidden without selecting first, so the next call counts it as gone; with no other entry the
    // count is zero and both stacks reset.
    ShowDeviceEntry(window, e, false, false);
    if (other >= 0) ShowDeviceEntry(window, other, true, true);
    if (shown) SayDeviceGone(window, *target);
}

// Rows not found among the entries are ignored. 0 runs the offline path; 1 shows a hidden entry
// and selects it only when no entry is visible yet, so the first device to come is selected and
// later ones are not; other values do nothing.
void OnDeviceEntryState(CMainWnd& window, WPARAM row, LPARAM online) {
    DeviceList& list = DeviceList::Of(window);
    int e = -1;
    for (size_t i = 0; i < list.Entries().size(); ++i)
        if (list.Entries()[i].entryRow == row) {
            e = int(i);
            break;
        }
    if (e < 0) return;
    if (online == 0) {
        EntryWentOffline(window, e);
        DebugLine(kTraceOffline);
    } else if (online == 1 && !list.Entries()[size_t(e)].entry->IsVisibleFlag()) {
        ShowDeviceEntry(window, e, true, CountVisibleEntries(window) == 0);
    }
}

// --- selection and paging ---------------------------------------------------------

void DeviceSelectionChanged(CMainWnd& window) {
    DeviceList& list = DeviceList::Of(window);
    // Reset to -1 first, so no selected entry leaves -1 while the last kind and sub-kind stay as
    // they were.
    list.selected_ = -1;
    for (size_t i = 0; i < list.entries_.size(); ++i) {
        const DeviceEntry& d = list.entries_[i];
        if (!d.entry->IsSelected()) continue;
        list.selected_ = int(i);
        list.selectedKind_ = d.entry->Kind();
        list.selectedSubKind_ = d.entry->SubKind();
        SwitchPage(window.PaintManager(), d.entry->PageSwitchName(), d.entry->PageSwitchIndex());
        // The page switch knows which page shows the light frames.
        ShowDevicePage(window, d.entryRow);
        break;
    }
}

// Moves to the nearest visible entry before the current one, without wrapping; with nothing
// selected it does nothing.
void SelectPreviousEntry(CMainWnd& window) {
    DeviceList& list = DeviceList::Of(window);
    const int current = list.SelectedIndex();
    if (current < 0) return;
    for (int i = current - 1; i >= 0; --i) {
        if (list.Entries()[size_t(i)].entry->IsVisibleFlag()) {
            ShowDeviceEntry(window, i, true, true);
            return;
        }
    }
}

// Same as the previous-entry case, searching forward to the list's end.
void SelectNextEntry(CMainWnd& window) {
    DeviceList& list = DeviceList::Of(window);
    const int current = list.SelectedIndex();
    if (current < 0) return;
    for (size_t i = size_t(current) + 1; i < list.Entries().size(); ++i) {
        if (list.Entries()[i].entry->IsVisibleFlag()) {
            ShowDeviceEntry(window, int(i), true, true);
            return;
        }
    }
}

int CountVisibleEntries(CMainWnd& window) {
    int shown = 0;
    for (const DeviceEntry& d : DeviceList::Of(window).Entries())
        if (d.entry->IsVisibleFlag()) ++shown;
    return shown;
}

devices::CNadrelUSBDevice* CurrentDevice(CMainWnd& window) {
    DeviceList& list = DeviceList::Of(window);
    // Nothing selected gives -1, which Entry turns into null.
    const DeviceEntry* d = list.Entry(list.SelectedIndex());
    return d ? d->device : nullptr;
}

void GiveHostLighting(CMainWnd& window, int flag) {
    // Only models whose row marks a flag when taken are told; any nonzero flag means true.
    for (const DeviceEntry& d : DeviceList::Of(window).Entries())
        if (d.model->hostLighting.flagWhenTaken) d.session->SetHostLighting(flag != 0);
}

// Only models whose power queries can be suspended are told, with the value passed on as it is.
void SuspendPowerQueries(CMainWnd& window, int suspended) {
    for (const DeviceEntry& d : DeviceList::Of(window).Entries())
        if (d.model->power.queriesSuspendable) d.device->SetPowerQuerySuspended(suspended);
}

}  // namespace nx

// --- routes of the main window ------------------------------------------------------

namespace nx::parts {

// The routes ignore the notification and the extra integer and forward to the functions above.
void DeviceSelectPrevious(CMainWnd& window, TNotifyUI&, int) { SelectPreviousEntry(window); }
void DeviceSelectNext(CMainWnd& window, TNotifyUI&, int) { SelectNextEntry(window); }
void DeviceSelectionChanged(CMainWnd& window, TNotifyUI&, int) { nx::DeviceSelectionChanged(window); }
void DeviceEntryState(CMainWnd& window, WPARAM wParam, LPARAM lParam) { OnDeviceEntryState(window, wParam, lParam); }
void CreateInitialDeviceEntries(CMainWnd& window) { nx::CreateInitialDeviceEntries(window); }
int CountConnectedEntries(CMainWnd& window) { return CountVisibleEntries(window); }
void GiveLightControl(CMainWnd& window, int flag) { GiveHostLighting(window, flag); }
void SetPowerQuerySuspended(CMainWnd& window, int suspended) { SuspendPowerQueries(window, suspended); }

}  // namespace nx::parts
