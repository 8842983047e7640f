// The audio lighting window: the four colour groups of the audio style set,
// a tab, a name and three level sliders (0..9) each. It edits a copy of the
// set; the caller takes the copy when the window ends with OK (result 1).
#pragma once

#include <QString>
#include <array>

#include "audio/AudioStyleSet.h"
#include "ui/WindowImplBase.h"

namespace nx::audio {

class MusicWnd : public ui::WindowImplBase {
    Q_OBJECT
public:
    QString WindowClassName() const override { return QStringLiteral("MusicWnd"); }
    QString SkinFile() override { return QStringLiteral("XML/music.xml"); }
    void Notify(ui::TNotifyUI& msg) override;
    ui::LRESULT OnSysCommand(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam, bool& bHandled) override;
    ui::LRESULT OnCustomMessage(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam, bool& bHandled) override;

    void SetStyles(const AudioStyleSet& set) { set_ = set; }
    const AudioStyleSet& Styles() const { return set_; }
    // One of 48, 72, ..., 192; any other value gives a debug line and 96.
    void SetDisplayScale(int dpi);
    int DisplayScale() const { return scale_; }

    // The default names of the groups, for an emptied name.
    static const std::array<const char*, 4> kDefaultNames;

private:
    bool FindControls();
    void ShowGroupLevels(size_t group);
    int SelectedTab() const;

    AudioStyleSet set_;
    int scale_ = 96;
    bool found_ = false;
    QWidget* closeBtn_ = nullptr;
    std::array<QWidget*, 4> tabs_{};
    std::array<QWidget*, 3> sliders_{};
    bool showing_ = false;  // sliders set by the window, not by the user
};

}  // namespace nx::audio
