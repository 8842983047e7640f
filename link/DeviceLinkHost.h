// What a device link asks of the user interface and of the device model that
// owns it. The link layer knows nothing of widgets: timers of the device's
// list entry and messages to the main window are requested through
// DeviceLinkHost, which the UI implements; the device model answers through
// DeviceLinkOwner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nx::link {

// The two links of a device: its own cable interfaces, or its 2.4 GHz
// receiver's.
enum class LinkSide : uint8_t { kCable = 0, kReceiver = 1 };

// Timers of the device's list entry.
inline constexpr int kEntryTimerConnect = 1001;      // connect sequence
inline constexpr int kEntryTimerReread = 1002;       // ReadDeviceSettings
inline constexpr int kEntryTimerOnlineCheck = 1007;  // is the wireless device answering

inline constexpr uint32_t kConnectDelayMs = 500;
inline constexpr uint32_t kOnlineCheckDelayMs = 2000;
// A re-read asked for by a keyboard or a mouse, and by a mouse pad or headset.
inline constexpr uint32_t kInputRereadDelayMs = 50;
inline constexpr uint32_t kRereadDelayMs = 500;

// The main window's message that a device entry went offline (0) or online (1);
// wParam is the device's entry table row.
inline constexpr uint32_t kDeviceEntryStateMessage = 0x0D03;

class DeviceLinkHost {
  public:
    virtual ~DeviceLinkHost() = default;

    // (Re)starts timer timerId of the device's list entry: it fires once,
    // intervalMs from now, on the UI thread. Called from the UI thread and
    // from the device's I/O thread; it must only hand the request over and
    // never wait for the UI thread (the UI thread may be waiting for the I/O
    // thread).
    virtual void StartEntryTimer(int timerId, uint32_t intervalMs) = 0;

    // A message to the main window. A host that owns a device thread takes
    // it from any thread and hands it to the UI thread; otherwise it is
    // called on the UI thread only.
    virtual void SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

    // Runs work that talks to the device (a link switch's queries) on the
    // device's own thread and returns at once. Without one, here and now.
    virtual void RunOnDeviceThread(std::function<void()> work) { work(); }

    // Reads the device's power status and shows it, or false when the host
    // leaves that to the owner (DeviceLinkOwner::QueryPowerStatus).
    virtual bool QueryPowerStatus() { return false; }
};

// The device model's side. Every call has a neutral default, so that a model
// overrides only what it has.
class DeviceLinkOwner {
  public:
    virtual ~DeviceLinkOwner() = default;

    // UI thread.
    // The model reports a power status (its power-status flag).
    virtual bool PowerStatusSupported() const { return false; }
    // Reads the power status and shows it.
    virtual void QueryPowerStatus() {}
    // The command interface at path is now the device's command link.
    virtual void TakeInterfaceRecord(const std::string& path, LinkSide link) {}
    // The device's row in the device entry table (-1 before it has one).
    virtual int DeviceRow() const { return -1; }

    // The I/O thread, reading notifications. Must not touch widgets nor send
    // commands: panel work is posted to the UI thread, never waited for (the
    // UI thread may be waiting for the I/O thread to stop).
    // A state change reported by a keyboard or a mouse (0x10nn, 0x11nn, ...).
    virtual void HandleNotification(uint16_t code, LinkSide link) {}
    // The mouse's reactive lighting trigger (0x0403 on the cable link).
    virtual void TriggerReactiveLighting() {}

    // The I/O thread, streaming: brings the lighting up to nowMs (milliseconds of a
    // steady clock, wrapping), sends the frame that is due and returns how
    // long until the next one, or kStreamIdle when none is due until the
    // link is kicked (DeviceLink::KickStream).
    static constexpr uint32_t kStreamIdle = UINT32_MAX;
    virtual uint32_t StreamFrame(uint32_t nowMs) { return kStreamIdle; }
    // The I/O thread, before the frame a kick asked for (a link attached or
    // switched, host lighting given back, new settings): the device may not
    // show what it was sent last, so that frame goes out whatever it holds.
    virtual void StreamKicked() {}
};

}  // namespace nx::link
