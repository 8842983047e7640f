// What a device model asks of its page (the picture, the panels, the list
// entry). The UI layer implements it; the device models know no widgets.
// Every call has a neutral default, so a page implements only what it shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/LightFrame.h"

namespace nx::devices {

class DevicePage : public LightPicture {
  public:
    // UI thread: the LED buttons of the picture show the word (LightPicture).
    void ShowLed(size_t index, LedWord word) override {}

    // Any thread (the streaming thread): a new frame was stored for the
    // picture (CNadrelUSBDevice::CopyShownFrame). Must only note it and
    // return; the page reads the words on the UI thread when it repaints.
    virtual void PostFrameShown() {}

    // UI thread: the panels show the model's state again.
    virtual void RefreshPanels() {}
    // Any thread: RefreshPanels is to run on the UI thread. Must only queue
    // the request and return; never waits for the UI thread.
    virtual void PostRefreshPanels() {}

    // UI thread: the range of the five DPI sliders (0..highest step) and of
    // their edits (0..highest DPI).
    virtual void SetDpiRanges(int highestStep, int highestDpi) {}
    // UI thread: the 6-byte power status for the power indicator.
    virtual void ShowPowerStatus(const uint8_t* status, size_t length) {}
};

}  // namespace nx::devices
