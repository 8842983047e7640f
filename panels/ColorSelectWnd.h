// The colour picker: a modal window with a palette, red/green/blue edits, 20
// preset swatches and 20 collected swatches kept in the colour store
// (color_option_info.config in the product folder), and the seven-colour
// choice where the caller offers it. It returns one ARGB colour: the modal
// run ends with 1 when the user confirmed, 0 when the window was closed
// otherwise (2: confirmed in a layout without a palette).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "profiles/SmallStores.h"
#include "ui/WindowImplBase.h"

namespace nx::panels {

class CColorSelectWnd : public ui::WindowImplBase {
    Q_OBJECT
public:
    // The store's files; empty: the product folder's and the installed copy.
    explicit CColorSelectWnd(std::string userStorePath = {}, std::string defaultStorePath = {});
    ~CColorSelectWnd() override;

    QString WindowClassName() const override { return QStringLiteral("ColorSelectWnd"); }
    QString SkinFile() override { return QStringLiteral("XML/PalletDialog.xml"); }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;

    // 48, 72, 96, 120, 144, 168 or 192; anything else is taken as 96.
    void SetDisplayScale(int scale);
    int DisplayScale() const { return displayScale_; }
    void SetColor(uint32_t argb);
    uint32_t GetColor() const { return current_; }
    void SetSevenColor(int flag);
    int GetSevenColor() const { return sevenColor_; }
    void SetSevenColorAvailable(int flag);

    // Whether "windowinit" ran (the store is open).
    bool IsInitialised() const { return store_ != nullptr; }
    int SelectedPreset() const { return selectedPreset_; }
    int SelectedCollected() const { return selectedCollected_; }

    // The window's controls, for its owner's tests.
    QWidget* Control(const QString& name) { return pm_.FindControl(name); }

private:
    void CollectColor();
    void ShowColorTexts(uint32_t argb);
    void SelectPaletteColor(uint32_t argb);
    void SetPreviewColor(uint32_t argb);
    void ReadEdits();
    void LoadSwatches();
    void SaveSwatches(bool collected);

    std::string userPath_;
    std::string defaultPath_;
    std::unique_ptr<ColourStore> store_;
    int displayScale_ = 96;
    uint32_t current_ = 0xFFFFFFFFu;
    int selectedPreset_ = 4;
    int selectedCollected_ = 0;
    int sevenColor_ = 0;
};

}  // namespace nx::panels
