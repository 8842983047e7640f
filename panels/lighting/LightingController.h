// The lighting panel's controller, made with its device page: it hears the
// panel's signals and changes the device's light settings through the
// device's session (the model and its profile at once, the settings block
// on the device's writer), and shows on the panel what the device now holds.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "panels/PanelHost.h"
#include "profiles/ProfileRecords.h"

namespace nx::pages {
class CDevicePageUI;
}

namespace nx::panels {

class CLightControlUI;

class LightingController : public QObject {
    Q_OBJECT
  public:
    // The colour picker: shows colour (and the seven-colour choice when
    // offered), true with the new choice in colour and sevenColour when the
    // user took one.
    using ColourPicker = std::function<bool(uint32_t& colour, bool offerSevenColour, int& sevenColour)>;

    LightingController(CLightControlUI& panel, pages::CDevicePageUI& page, PanelHost host, ColourPicker picker);

    // Writes the profile if a change still owes it.
    void FlushProfileSave() { saves_.Flush(); }

  private:
    enum class Sync { kEnds, kKept };

    // The device's light settings with change made: the model and profile
    // take them, the page shows the next frames at once, the panel shows
    // panelUpdates, and the settings block goes to the device.
    void Commit(const std::function<void(LightSetting&)>& change, const std::function<void()>& panelUpdates,
                Sync sync);
    LightSetting Current() const;

    void ModeChosen(int mode);
    void ZzccModeChosen(int mode);
    void CustomGroupChosen(int group);
    void DirectionToggled(int direction, bool on);
    void ColourPicked(uint32_t argb);
    void ComponentEdited(int component);
    void PresetClicked(int n);
    void PickColour();
    void CustomColoursStored(bool on);

    CLightControlUI& panel_;
    QPointer<pages::CDevicePageUI> page_;
    PanelHost host_;
    ColourPicker picker_;
    ProfileSaveThrottle saves_;
};

}  // namespace nx::panels
