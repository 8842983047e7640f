// What a device page tells its lighting panel ("LightControlItem"): the
// device kind, the mode list and the light settings to show. The panel
// itself lives above the pages; a page reaches it through this view.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace nx::pages {

class LightPanelView {
public:
    virtual ~LightPanelView() = default;
    virtual void SetDeviceKind(int kind) = 0;
    // Item i of the mode list stays at index i when it is hidden.
    virtual void SetModeList(const std::vector<QString>& names, const std::vector<bool>& visible,
                             int maxBrightness, int maxSpeed) = 0;
    // Bytes 0..3, 4..7 and 8..11 of a light setting, least significant first.
    virtual void SetLightInfo(uint32_t word0, uint32_t word1, uint32_t word2) = 0;
    virtual void SelectCustomGroup(int group) = 0;
    // The keyboard's audio light record: word0 = audio mode, background R,
    // G, B; word1 = foreground R, G, B, seven-colour flag.
    virtual bool SetAudioLightInfo(uint32_t word0, uint32_t word1, int colourType) = 0;
    // The list items again in the current language (they keep their keys).
    virtual void ReloadTexts() = 0;
};

// The lighting panel of a page, or null.
inline LightPanelView* FindLightPanel(const QWidget* page) {
    if (!page) return nullptr;
    for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("LightControlItem")))
        if (auto* view = dynamic_cast<LightPanelView*>(w)) return view;
    return nullptr;
}

}  // namespace nx::pages
