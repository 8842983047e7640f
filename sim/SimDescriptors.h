// The HID report descriptors of the simulated products' interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/CommandReport.h"

namespace nx::sim {

// Report IDs of the vendor interface (interface 1 of the 0x320F products).
inline constexpr uint8_t kKeyboardReportId = 1;
inline constexpr uint8_t kMouseReportId = 2;
inline constexpr uint8_t kNotificationReportId = 3;
// Top-level collections of that interface, counted from 1.
inline constexpr uint16_t kNotificationCollection = 3;
inline constexpr uint16_t kCommandCollection = 4;
inline constexpr size_t kNotificationReportSize = 3;  // ID + one 16-bit usage

// Interface 1 of the mouse, keyboard, pad and receivers: keyboard, mouse,
// consumer notification and vendor command collections, in that order.
const std::vector<uint8_t>& VendorInterfaceDescriptor();
// Interface 0 of the mouse and its receiver (boot mouse) and of the keyboard
// and its receiver (boot keyboard): one collection, no report IDs.
const std::vector<uint8_t>& BootMouseDescriptor();
const std::vector<uint8_t>& BootKeyboardDescriptor();
// The headset's HID interface: one consumer collection that carries the
// notifications (report 3), the command reports (report 4) and the 17-byte
// lighting output reports (report 0xFF).
const std::vector<uint8_t>& HeadsetInterfaceDescriptor();

}  // namespace nx::sim
