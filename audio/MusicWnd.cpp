/*
 * Runs the audio lighting window on its own copy of the style set. On windowinit it looks up the
 * controls and fills the tabs, sliders and name edits from the copy. After that, a tab selection
 * changes the current group and redraws its sliders, a slider move writes to the selected group,
 * and leaving a name edit stores its text. The showing_ flag keeps the window's own slider updates
 * from being written back. OK ends the window with 1, while the close button and closing from the
 * desktop end it with 0.
 */
#include "audio/MusicWnd.h"

#include <algorithm>

#include "platform/Diagnostics.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"

namespace nx::audio {

using namespace ui;

// UTF-8 text, converted with fromUtf8 where an emptied name is refilled.
const std::array<const char*, 4> MusicWnd::kDefaultNames = {"第一组", "第二组", "第三组", "第四组"};

namespace {
constexpr const char* kTabNames[4] = {"audio_select_tab1", "audio_select_tab2", "audio_select_tab3",
                                      "audio_select_tab4"};
constexpr const char* kEditNames[4] = {"audio_edit_name1", "audio_edit_name2", "audio_edit_name3",
                                       "audio_edit_name4"};
constexpr const char* kSliderNames[3] = {"audio_r_slider", "audio_g_slider", "audio_b_slider"};
template <size_t N>
int IndexOf(const char* const (&names)[N], const QString& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i])) return int(i);
    return -1;
}
}  // namespace

void MusicWnd::SetDisplayScale(int dpi) {
    switch (dpi) {
        // Any other value, 100 for example, logs a debug line and falls back to 96; Scale runs in
        // both cases.
        case 48: case 72: case 96: case 120: case 144: case 168: case 192:
            scale_ = dpi;
            break;
        default:
            DebugLine("SET_WND DPI SET ERROR");
            scale_ = 96;
    }
    Scale(scale_);
}

bool MusicWnd::FindControls() {
    // Only a full success is cached, so a failed look-up is tried again on the next call.
    if (found_) return true;
    closeBtn_ = pm_.FindControl(QStringLiteral("closebtn"));
    for (size_t i = 0; i < 4; ++i) tabs_[i] = pm_.FindControl(QString::fromLatin1(kTabNames[i]));
    for (size_t i = 0; i < 3; ++i) sliders_[i] = pm_.FindControl(QString::fromLatin1(kSliderNames[i]));
    // All four tabs and all three sliders must exist; closeBtn_ may be null.
    for (QWidget* w : tabs_)
        if (!w) return false;
    for (QWidget* w : sliders_)
        if (!w) return false;
    found_ = true;
    return true;
}

int MusicWnd::SelectedTab() const {
    for (size_t i = 0; i < 4; ++i)
        if (tabs_[i] && IsSelected(tabs_[i])) return int(i);
    return -1;
}

void MusicWnd::ShowGroupLevels(size_t group) {
    // The caller must pass a group in 0..3, with the controls already found.
    showing_ = true;
    for (size_t c = 0; c < 3; ++c) SetValue(sliders_[c], set_.levels[group][c]);
    showing_ = false;
}

void MusicWnd::Notify(TNotifyUI& msg) {
    const QString& type = msg.sType;
    const QString& name = msg.senderName;
    if (type == QLatin1String("windowinit")) {
        CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
        if (!FindControls()) {
            DebugLine("GetAudioLightInfo control is NULL");
            return;
        }
        for (QWidget* s : sliders_) SetRange(s, 0, 9);
        // A stored index above 3 selects no tab; the sliders show group 0.
        if (set_.current < 4) Selected(tabs_[set_.current], true, false);
        ShowGroupLevels(set_.current < 4 ? set_.current : 0);
        for (size_t g = 0; g < 4; ++g)
            SetText(pm_.FindControl(QString::fromLatin1(kEditNames[g])), QString::fromStdString(set_.names[g]));
    } else if (type == QLatin1String("selectchanged")) {
        const int tab = IndexOf(kTabNames, name);
        // A zero wParam is a tab being deselected; only the newly selected tab changes the current
        // group.
        if (tab < 0 || !msg.wParam) return;
        if (!FindControls()) return DebugLine("GetAudioLightInfo control is NULL");
        set_.current = uint8_t(tab);
        ShowGroupLevels(size_t(tab));
    } else if (type == QLatin1String("valuechanged")) {
        const int component = IndexOf(kSliderNames, name);
        // Drops the notifications raised by ShowGroupLevels itself, so redrawing a group does not
        // write its values back.
        if (component < 0 || showing_) return;
        if (!FindControls()) return DebugLine("GetAudioLightInfo control is NULL");
        const int tab = SelectedTab();
        // With no tab selected, for example after a stored index above 3, the edit goes to group
        // 0, which the sliders show; the value is clamped to 0..9.
        set_.levels[size_t(tab < 0 ? 0 : tab)][size_t(component)] = uint8_t(std::clamp(int(msg.wParam), 0, 9));
    } else if (type == QLatin1String("killfocus")) {
        const int group = IndexOf(kEditNames, name);
        if (group < 0) return;
        QString text = GetText(msg.pSender);
        // An emptied name is refilled with the group's default name in both the edit and the set.
        if (text.isEmpty()) {
            text = QString::fromUtf8(kDefaultNames[size_t(group)]);
            SetText(msg.pSender, text);
        }
        set_.names[size_t(group)] = text.toStdString();
    } else if (type == QLatin1String("click")) {
        if (name == QLatin1String("closebtn")) Close(0);
        else if (name == QLatin1String("okbtn")) Close(1);
    }
}

LRESULT MusicWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Closing from the desktop is a cancel: it ends this window, not the program.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        Close(0);
        bHandled = true;
        return 0;
    }
    return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

LRESULT MusicWnd::OnCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    // Other custom messages are left unhandled for the base window.
    if (uMsg == 3089 /* UM_LANGUAGE_APPLIED */) {
        CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
        bHandled = true;
    }
    return 0;
}

}  // namespace nx::audio
