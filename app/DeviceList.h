// The device list of the main window: one entry per device model, created
// hidden and shown while its device is attached; the device objects behind
// the entries, their links and power indicators; which entry is selected;
// paging through the visible entries; the no-device notice.
//
// Everything here runs on the UI thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <vector>

#include "kinds/DeviceKinds.h"
#include "ui/UiTypes.h"

namespace nx {

class CMainWnd;
class CDeviceOptionUI;
class CMpDevicePowerUI;
namespace devices {
class CNadrelUSBDevice;
class DevicePage;
class DeviceSession;
}  // namespace devices
namespace link {
class DeviceLink;
class DeviceLinkOwner;
}  // namespace link
namespace writes {
struct KeyWriteRun;
}

// One entry of the list and what hangs on it.
struct DeviceEntry {
    size_t entryRow = 0;  // row of the device model table
    const DeviceModelRow* model = nullptr;
    uint16_t kind = 0;    // 1, 2, 3 or 7
    uint16_t subKind = 0;
    CDeviceOptionUI* entry = nullptr;
    CMpDevicePowerUI* power = nullptr;
    devices::CNadrelUSBDevice* device = nullptr;
    QWidget* page = nullptr;
    link::DeviceLink* link = nullptr;
    // The device's life on its own thread; everything that talks to the
    // device goes through it.
    devices::DeviceSession* session = nullptr;
    // The device record: the slot the device was created from, then the
    // command interface slot it is attached through.
    DeviceSlot record;
    // The key-table writes on their way to the device (app/DeviceWrites.cpp).
    std::shared_ptr<writes::KeyWriteRun> keyWrites;
};

class DeviceList {
public:
    // The list of a window, made on first use. It outlives the window's
    // controls and device objects (the links their threads run on) and goes
    // with the window.
    static DeviceList& Of(CMainWnd& window);
    ~DeviceList();

    std::vector<DeviceEntry>& Entries() { return entries_; }
    DeviceEntry* Entry(int index);
    // The entry whose device record equals the record, or -1.
    int FindByRecord(const DeviceSlot& record) const;
    // The entries of a kind family in arrival order (mouse pads, mice,
    // keyboards, headsets); kinds 6 and 9 count as 2 and 1.
    std::vector<int> Family(uint16_t kind) const;

    // No timer, read or report of a session runs from now on (the window
    // closes).
    void ShutdownSessions();

    // The selection.
    int SelectedIndex() const { return selected_; }
    int SelectedKind() const { return selectedKind_; }
    int SelectedSubKind() const { return selectedSubKind_; }
    // Cleared while a macro recording or a key capture holds the list.
    bool Unlocked() const { return unlocked_; }
    void SetUnlocked(bool unlocked) { unlocked_ = unlocked; }

private:
    friend bool CreateDeviceEntry(CMainWnd&, size_t, uint16_t);
    friend void DeviceSelectionChanged(CMainWnd&);
    class PowerPage;
    class LinkOwner;
    class SessionView;

    explicit DeviceList(CMainWnd& window);

    CMainWnd& window_;
    std::vector<DeviceEntry> entries_;
    std::vector<std::unique_ptr<link::DeviceLinkOwner>> owners_;
    std::vector<std::unique_ptr<PowerPage>> powerPages_;
    std::vector<std::unique_ptr<link::DeviceLink>> links_;
    std::vector<std::unique_ptr<SessionView>> views_;
    // After the links: a session goes before the link it hosts.
    std::vector<std::unique_ptr<devices::DeviceSession>> sessions_;
    int selected_ = -1;
    int selectedKind_ = 0;
    int selectedSubKind_ = 0;
    bool unlocked_ = true;
};

// Creates the entry, power indicator and device object of the device whose
// command interface is slot s; false (nothing created) when the entry table
// has no row for it or a layout cannot be built.
bool CreateDeviceEntry(CMainWnd& window, size_t slot, uint16_t subKind);
// The window goes: every device's session ends its timers and reads, and its
// writer sends what it holds (the links are all still open) and ends.
void StopDeviceWriters(CMainWnd& window);
// The mouse and keyboard entries, made before anything is plugged in.
void CreateInitialDeviceEntries(CMainWnd& window);

// Shows or hides entry e; with select, brings its pages to the front and
// selects it (without, deselects it). Then the no-device notice and the
// lighting synchronisation marks follow the visible entries.
void ShowDeviceEntry(CMainWnd& window, int e, bool visible, bool select);
// Entry e's device is gone: hidden, and a selected entry hands the selection
// to the first other visible one.
void EntryWentOffline(CMainWnd& window, int e);
// UM_DEVICE_ENTRY_STATE: wParam the device's entry table row, lParam 0
// offline or 1 online.
void OnDeviceEntryState(CMainWnd& window, ui::WPARAM row, ui::LPARAM online);
// "selectchanged" of "device_select" or "synchro_device_select".
void DeviceSelectionChanged(CMainWnd& window);
void SelectPreviousEntry(CMainWnd& window);
void SelectNextEntry(CMainWnd& window);
int CountVisibleEntries(CMainWnd& window);
// The device of the selected entry, or null.
devices::CNadrelUSBDevice* CurrentDevice(CMainWnd& window);

// What every device is given.
void GiveHostLighting(CMainWnd& window, int flag);        // mice, mouse pads, keyboards
void SuspendPowerQueries(CMainWnd& window, int suspended);  // mice and keyboards

}  // namespace nx
