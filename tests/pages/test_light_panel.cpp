// The lighting panel and the colour picker: which groups each device kind
// and mode enables or shows, the colour edits' limits, the picker's swatches
// in the colour store across a restart, and every control of the panel and
// of the performance settings in the main window down to what the simulated
// mouse's, keyboard's and mouse pad's memory holds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <sys/stat.h>

#include "tests/support/ShellTestSetup.h"
#include "tests/support/DeviceWritesWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "controls/DeviceKeyButton.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/MouseLighting.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/NadrelMousePadDevice.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "link/DeviceLink.h"
#include "panels/ColorEditValue.h"
#include "panels/ColorSelectWnd.h"
#include "panels/LightControlUI.h"
#include "panels/PanelHost.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/ColorPaletteUI.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

using panels::CColorSelectWnd;
using panels::CLightControlUI;
using sim::SimArea;
using sim::SimDevice;
using sim::SimLink;

using test::WaitFor;

// Runs the shared window-test preparation at most once per process. All three fixtures call it
// from SetUpTestSuite, and the static flag turns every call after the first into a no-op. The flag
// is set before the preparation runs, so a preparation that fails is not retried by a later suite.
void PrepareOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    test::PrepareWindowTests();
    // Screenshots for docs/ show the English texts: the windows start in English.
    if (!qgetenv("NXRB31_SCREENSHOT_DIR").isEmpty()) static_cast<void>(language::SaveLanguageId(update::SettingsFilePath(), 1033));
}

// A control's own enabled flag (not its parents').
bool OwnEnabled(const QWidget* w) { return w && !w->testAttribute(Qt::WA_ForceDisabled); }

// --- Colour edit values -----------------------------------------------------------------

TEST(ColorEditValue, LeadingDigitsWithinAByte) {
    // Each row holds the typed text, the byte value read from it and the text the edit is
    // rewritten to. Reading keeps the leading digits and clamps them to 0..255. "300" reads 255
    // and is rewritten "255", while "12abc" reads 12 and its text is left alone. An empty text and
    // "-5" both read 0 and are rewritten "0", but "abc" reads 0 with no rewrite.
    const struct {
        const char* text;
        int value;
        const char* corrected;  // null: the text stays
    } cases[] = {
        {"0", 0, nullptr},       {"128", 128, nullptr}, {"255", 255, nullptr}, {"256", 255, "255"},
        {"300", 255, "255"},     {"99999999999", 255, "255"}, {"", 0, "0"},   {"abc", 0, nullptr},
        {"12abc", 12, nullptr},  {" 7", 7, nullptr},    {"-5", 0, "0"},      {"+9", 9, nullptr},
    };
    for (const auto& c : cases) {
        const panels::ColorEditValue v = panels::ReadColorEditValue(c.text);
        EXPECT_EQ(v.value, c.value) << c.text;
        // Whether a correction exists is checked apart from its content, so a missing or
        // unexpected rewrite fails with the case's text.
        EXPECT_EQ(v.correctedText.has_value(), c.corrected != nullptr) << c.text;
        // Both sides are tested before the dereference, so when the presence check above has
        // already failed, the empty optional is never read.
        if (c.corrected && v.correctedText) EXPECT_EQ(*v.correctedText, c.corrected) << c.text;
    }
}

// --- Enabling per kind and mode ---------------------------------------------------------------

class LightPanelRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrepareOnce(); }
    // Looks a control up by name in the panel; the first test guards against a null result before
    // any flag is read.
    QWidget* C(const char* name) { return panel.Control(name); }
    // gtest builds a new fixture object for each test, so every test starts with a freshly built
    // panel.
    CLightControlUI panel;
};

TEST_F(LightPanelRules, GroupsFollowTheKindAndTheMode) {
    // Every later lookup is dereferenced or checked for its flags, so a panel whose layout was
    // never built stops the test here rather than failing row by row.
    ASSERT_NE(C("light_combo_modeSelect"), nullptr) << "the panel's layout was not built";
    // 7-colour, colour, palette, direction, brightness, speed, colour group,
    // speed shown, ZZCC shown, custom shown, audio shown, colour page.
    const struct {
        int kind, mode;
        bool seven, colour, palette, direction, brightness, speed, colourGroup, speedShown, zzcc, custom, audio;
        int page;
    } cases[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},  {1, 4, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0},
        {1, 6, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0},  {1, 12, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
        {1, 17, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0}, {1, 18, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 20, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0}, {1, 28, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
        {1, 29, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 1}, {1, 30, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},  {1, 19, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
        {1, 31, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, {2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
        {2, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},  {2, 3, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0},
        {2, 7, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},  {2, 9, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
        {2, 10, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, {3, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
        {3, 3, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0},  {3, 5, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
        {7, 2, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0},  {4, 8, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Start from the opposite of what is expected, so each state is set by the rules.
        panel.ApplyEnableRules(c.kind == 1 ? 2 : 1, c.kind == 1 ? 9 : 29);
        panel.ApplyEnableRules(c.kind, c.mode);
        const std::string at = "kind " + std::to_string(c.kind) + " mode " + std::to_string(c.mode);
        // The outer effect group stays enabled in every row; only the groups inside it change.
        EXPECT_TRUE(OwnEnabled(C("lighteffect_layout"))) << at;
        EXPECT_EQ(OwnEnabled(C("deng_7color_check")), c.seven) << at;
        EXPECT_EQ(OwnEnabled(C("deng_color_layout")), c.colour) << at;
        EXPECT_EQ(OwnEnabled(C("colorpallet_layout")), c.palette) << at;
        EXPECT_EQ(OwnEnabled(C("deng_fx_layout")), c.direction) << at;
        EXPECT_EQ(OwnEnabled(C("deng_light_layout")), c.brightness) << at;
        EXPECT_EQ(OwnEnabled(C("deng_speed_layout")), c.speed) << at;
        EXPECT_EQ(OwnEnabled(C("light_color_layout")), c.colourGroup) << at;
        // Shown and enabled are separate. Kind 1 mode 17 keeps the speed group enabled yet hidden,
        // and shows the ZZCC select instead.
        EXPECT_EQ(ui::IsVisible(C("deng_speed_layout")), c.speedShown) << at;
        EXPECT_EQ(ui::IsVisible(C("light_combo_ZZCCmodeSelectLayout")), c.zzcc) << at;
        EXPECT_EQ(ui::IsVisible(C("lightcustom_layout")), c.custom) << at;
        EXPECT_EQ(ui::IsVisible(C("light_combo_AudiomodeSelectLayout")), c.audio) << at;
        // Only kind 1 mode 29 turns to the second colour page; every other row expects the first.
        EXPECT_EQ(ui::GetCurSel(C("light_color_tablayout")), c.page) << at;
    }
    // A kind without rules leaves the panel as it is.
    panel.ApplyEnableRules(2, 9);
    // Kind 2 mode 9 disables the brightness group, as its table row says, and kind 5 then leaves
    // it disabled, which shows that no rule ran for it.
    panel.ApplyEnableRules(5, 1);
    EXPECT_FALSE(OwnEnabled(C("deng_light_layout")));
}

TEST_F(LightPanelRules, SameModeButtonOnlyWhereTheCommandMapsTheModeAndOthersAreShown) {
    // For each kind, the modes for which the same-mode button may appear. Kinds 3 and 7 share one
    // set, and kinds not listed are not checked.
    const std::map<int, std::set<int>> offered = {
        {1, {4, 5, 6, 23, 28}}, {2, {1, 2, 3, 4, 6, 9}}, {3, {1, 2, 3, 4, 8}}, {7, {1, 2, 3, 4, 8}}};
    for (const auto& [kind, modes] : offered) {
        panel.SetDeviceKind(kind);
        // With availability 0 the button must be hidden for every mode; with 1 it shows only for
        // the listed modes.
        for (int available : {0, 1}) {
            panel.SetSameModeAvailable(available);
            // Modes 0 to 32 cover every mode the other tables use, so any mode outside a kind's
            // set is checked to stay hidden.
            for (int mode = 0; mode <= 32; ++mode) {
                panel.ApplyEnableRules(kind, mode);
                EXPECT_EQ(ui::IsVisible(C("deng_same_mode")), available && modes.count(mode))
                    << "kind " << kind << " mode " << mode << " available " << available;
            }
        }
    }
}

// The direction checks are relabelled through their "textid" property, which names a text in the
// language files. The pairs differ per mode: kind 1 mode 21 puts up-to-down on the left, where
// mode 12 puts it on the right.
TEST_F(LightPanelRules, DirectionOptionsAreNamedPerKindAndMode) {
    const struct {
        int kind, mode;
        const char *left, *right;
    } cases[] = {
        {1, 1, "light_set_right_to_left_text", "light_set_left_to_right_text"},
        {1, 3, "light_set_clockwise_text", "light_set_anticlockwise_text"},
        {1, 12, "light_set_down_to_up_text", "light_set_up_to_down_text"},
        {1, 18, "light_set_outside_to_inside_text", "light_set_inside_to_outside_text"},
        {1, 21, "light_set_up_to_down_text", "light_set_down_to_up_text"},
        {2, 0, "light_set_back_to_front_text", "light_set_front_to_back_text"},
    };
    for (const auto& c : cases) {
        panel.ApplyEnableRules(c.kind, c.mode);
        EXPECT_EQ(C("deng_FXL_check")->property("textid").toString(), QLatin1String(c.left)) << c.mode;
        EXPECT_EQ(C("deng_FXR_check")->property("textid").toString(), QLatin1String(c.right)) << c.mode;
        // The id must also resolve to a text, so a label id missing from the loaded language would
        // leave the check blank and fail here.
        EXPECT_FALSE(ui::GetText(C("deng_FXL_check")).isEmpty());
    }
}

TEST_F(LightPanelRules, HiddenModeKeepsTheIndexesOfTheOthersAndLightInfoShowsEveryByte) {
    panel.SetDeviceKind(1);
    // The hidden entry stays in the combo box, so its three entries keep their indexes, and
    // "Third" is still found at index 2 through its item data, the mode's name.
    panel.SetModeList({"Wave", "Hidden", "Third"}, {true, false, true}, 4, 4);
    auto* combo = qobject_cast<QComboBox*>(C("light_combo_modeSelect"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemData(2).toString(), QStringLiteral("Third"));
    // Bytes: mode 2, brightness 3, speed 1, direction 1 | 7-colour 0, R 10, G 20, B 30 | .., ZZCC 5.
    panel.SetLightInfo(0x01010302u, 0x1E140A00u, 0x05000000u);
    EXPECT_EQ(panel.GetSelectedMode(), 2);
    EXPECT_EQ(panel.GetBrightness(), 3);
    EXPECT_EQ(panel.GetSpeed(), 1);
    EXPECT_EQ(panel.GetDirection(), 1);
    // Direction 1 selects the left-hand check and clears the right-hand one.
    EXPECT_TRUE(ui::IsSelected(C("deng_FXL_check")));
    EXPECT_FALSE(ui::IsSelected(C("deng_FXR_check")));
    EXPECT_EQ(panel.GetRedText(), QStringLiteral("10"));
    EXPECT_EQ(panel.GetGreenText(), QStringLiteral("20"));
    EXPECT_EQ(panel.GetBlueText(), QStringLiteral("30"));
    // The palette and the swatch take the colour as opaque ARGB: 0xFF, then red 0x0A, green 0x14
    // and blue 0x1E. This is the reverse of the byte order they had in the word.
    EXPECT_EQ(panel.GetPaletteColor(), 0xFF0A141Eu);
    EXPECT_EQ(ui::GetBkColor(C("deng_colordp_btn")), 0xFF0A141Eu);
    EXPECT_EQ(panel.GetSelectedZzccMode(), 5);
    EXPECT_EQ(panel.IsSevenColor(), 0);
}

TEST_F(LightPanelRules, AudioColoursShowTheEditedOneAndTheColourTypeFlipsWithBothOptionsChosen) {
    // Mode 1, background 10 20 30 | foreground 40 50 60, seven-colour.
    ASSERT_TRUE(panel.SetAudioLightInfo(0x1E140A01u, 0x013C3228u, 1));
    // With the last argument 1 the edits show the foreground colour, so red reads 40 from 0x28 in
    // the second word rather than 10 from the background.
    EXPECT_EQ(ui::GetText(C("deng_audioedit_R")), QStringLiteral("40"));
    EXPECT_TRUE(ui::IsSelected(C("deng_7audiocolor_check")));
    EXPECT_TRUE(OwnEnabled(C("deng_7audiocolor_check")));
    // The swatch shows the same foreground colour as opaque ARGB: 0x28, 0x32, 0x3C.
    EXPECT_EQ(ui::GetBkColor(C("deng_audiocolordp_btn")), 0xFF28323Cu);
    // Mode 3 with the last argument 0 makes the edits show the background, so blue now reads 30
    // from 0x1E in the first word.
    ASSERT_TRUE(panel.SetAudioLightInfo(0x1E140A03u, 0x013C3228u, 0));
    EXPECT_EQ(ui::GetText(C("deng_audioedit_B")), QStringLiteral("30"));
    EXPECT_FALSE(OwnEnabled(C("deng_7audiocolor_check")));
    EXPECT_FALSE(OwnEnabled(C("light_audiocolor_layout")));  // audio mode 3 has no colours
    // Reading back reports the loaded mode 3, a colour type of 0 and the background red 10.
    auto read = panel.GetAudioLightInfo(1);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->audioMode, 3);
    EXPECT_EQ(read->colorType, 0);
    EXPECT_EQ(read->bkRed, 10);
}

// --- Colour picker -------------------------------------------------------------------------------

class ColorPicker : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrepareOnce(); }
    // Each test gets a new temporary folder for the user's swatch store, while the installed
    // defaults are read from the source tree's DefaultData folder. The user store therefore starts
    // absent, and the picker falls back to the installed file.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        user_ = (folder_.path() + QStringLiteral("/color_option_info.config")).toStdString();
        installed_ = std::string(NXRB31_SOURCE_DIR) + "/DefaultData/color_option_info.config";
    }
    // Builds, colours and shows a picker on the two stores, then waits until it reports itself
    // initialised, since the swatches are checked straight after. The picker is destroyed when the
    // returned pointer goes. The restart test relies on this to close one picker and have the next
    // one read the stores again.
    std::unique_ptr<CColorSelectWnd> Open(uint32_t colour = 0xFF336699u) {
        auto picker = std::make_unique<CColorSelectWnd>(user_, installed_);
        EXPECT_TRUE(picker->Create(nullptr, QStringLiteral("PalletDialog"), 0, 0, 800, 572, true));
        picker->SetColor(colour);
        picker->show();
        EXPECT_TRUE(WaitFor([&] { return picker->IsInitialised(); }));
        return picker;
    }
    // Delivers a notification the way the window framework would, with the named control as
    // sender. The assertion leaves only this helper, so a missing control is reported and Notify
    // is skipped.
    static void Send(CColorSelectWnd& w, const char* type, const QString& name) {
        ui::TNotifyUI msg;
        msg.sType = QString::fromLatin1(type);
        msg.pSender = w.Control(name);
        msg.senderName = name;
        ASSERT_NE(msg.pSender, nullptr) << name.toStdString();
        w.Notify(msg);
    }
    // The picker reads an edit when it loses focus, so setting the text alone changes nothing. The
    // "killfocus" notification makes it take the value.
    static void Type(CColorSelectWnd& w, const char* edit, const char* text) {
        ui::SetText(w.Control(QString::fromLatin1(edit)), QString::fromLatin1(text));
        Send(w, "killfocus", QString::fromLatin1(edit));
    }
    QTemporaryDir folder_;
    std::string user_, installed_;
};

TEST_F(ColorPicker, EditsAreLimitedToAByteAndEmptyReadsZero) {
    auto picker = Open();
    // 300 clamps to 255, while an empty edit and -7 both become 0, so the colour is opaque red
    // 0xFFFF0000.
    Type(*picker, "color_edit_r", "300");
    Type(*picker, "color_edit_g", "");
    Type(*picker, "color_edit_b", "-7");
    EXPECT_EQ(ui::GetText(picker->Control(QStringLiteral("color_edit_r"))), QStringLiteral("255"));
    EXPECT_EQ(ui::GetText(picker->Control(QStringLiteral("color_edit_g"))), QStringLiteral("0"));
    EXPECT_EQ(ui::GetText(picker->Control(QStringLiteral("color_edit_b"))), QStringLiteral("0"));
    EXPECT_EQ(picker->GetColor(), 0xFFFF0000u);
    // "12abc" reads 12, or 0x0C, as blue. The palette's selected colour follows the edits as well
    // as the picker's colour does.
    Type(*picker, "color_edit_b", "12abc");
    EXPECT_EQ(picker->GetColor(), 0xFFFF000Cu);
    EXPECT_EQ(qobject_cast<ui::CColorPaletteUI*>(picker->Control(QStringLiteral("Pallet")))->GetSelectColor(),
              0xFFFF000Cu);
}

TEST_F(ColorPicker, CollectedSwatchesSurviveARestartAndDeletingTheStoreRestoresTheInstalledOnes) {
    {
        auto picker = Open();
        // Collected swatch 3 chosen: every colour change is copied into it.
        ui::Selected(picker->Control(QStringLiteral("collect_color_option_3")), true, false);
        Send(*picker, "selectchanged", QStringLiteral("collect_color_option_3"));
        EXPECT_EQ(picker->SelectedCollected(), 3);
        // 18, 52 and 86 are 0x12, 0x34 and 0x56; each typed value is copied into collected swatch
        // 3.
        Type(*picker, "color_edit_r", "18");
        Type(*picker, "color_edit_g", "52");
        Type(*picker, "color_edit_b", "86");
        // A preset: the preview and the collected swatch take it.
        ui::Selected(picker->Control(QStringLiteral("color_option_8")), true, false);
        Send(*picker, "selectchanged", QStringLiteral("color_option_8"));
        EXPECT_EQ(picker->GetColor(), 0xFF0000FFu);
        // The preset gave 0xFF0000FF, and changing red to 18 makes 0xFF1200FF. That is the last
        // colour copied into swatch 3 before the picker closes.
        Type(*picker, "color_edit_r", "18");
    }
    {
        auto picker = Open();
        QWidget* swatch = picker->Control(QStringLiteral("collect_color_option_3"));
        // The reopened picker reads the user store written by the first one. Swatch 3 holds
        // 0xFF1200FF and carries user data "1", while a fresh store leaves it with none.
        EXPECT_EQ(ui::GetBkColor(swatch), 0xFF1200FFu);
        EXPECT_EQ(ui::GetUserData(swatch), QStringLiteral("1"));
        EXPECT_TRUE(ui::IsSelected(swatch));
        EXPECT_EQ(picker->SelectedCollected(), 3);
        // The chosen preset and the chosen collected swatch are restored along with the colours.
        EXPECT_EQ(picker->SelectedPreset(), 8);
        EXPECT_TRUE(ui::IsSelected(picker->Control(QStringLiteral("color_option_8"))));
        // An empty collected swatch only becomes the chosen one.
        ui::Selected(picker->Control(QStringLiteral("collect_color_option_5")), true, false);
        Send(*picker, "selectchanged", QStringLiteral("collect_color_option_5"));
        EXPECT_EQ(picker->SelectedCollected(), 5);
        // The picker was opened with 0xFF336699, and choosing the empty swatch 5 leaves that
        // colour unchanged.
        EXPECT_EQ(picker->GetColor(), 0xFF336699u);
        // A filled one shows its colour; confirming returns the preview's colour.
        ui::Selected(swatch, true, false);
        Send(*picker, "selectchanged", QStringLiteral("collect_color_option_3"));
        EXPECT_EQ(picker->GetColor(), 0xFF336699u);  // the current colour itself stays
        Send(*picker, "click", QStringLiteral("okbtn"));
        // After OK, GetColor returns the colour that selecting swatch 3 put in the preview,
        // 0xFF1200FF, and no longer the colour the picker was opened with.
        EXPECT_EQ(picker->GetColor(), 0xFF1200FFu);
    }
    // Deleting the user store makes the next picker start from the installed file again.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(user_)));
    {
        auto picker = Open();
        // Swatch 3 is back to white with no user data, preset 1 has the installed file's colour,
        // and the user store is written anew on opening.
        EXPECT_EQ(ui::GetBkColor(picker->Control(QStringLiteral("collect_color_option_3"))), 0xFFFFFFFFu);
        EXPECT_EQ(ui::GetUserData(picker->Control(QStringLiteral("collect_color_option_3"))), QString());
        EXPECT_EQ(ui::GetBkColor(picker->Control(QStringLiteral("color_option_1"))), 0xFFFF8000u);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(user_)));
    }
}

TEST_F(ColorPicker, SevenColourOnlyWhereTheCallerOffersIt) {
    auto picker = Open();
    QWidget* seven = picker->Control(QStringLiteral("7color"));
    picker->SetSevenColor(1);
    EXPECT_TRUE(ui::IsSelected(seven));
    // Taking the option away unchecks, disables and hides it, so GetSevenColor reads 0 even though
    // 1 was set just before.
    picker->SetSevenColorAvailable(0);
    EXPECT_FALSE(ui::IsSelected(seven));
    EXPECT_FALSE(seven->isEnabled());
    EXPECT_FALSE(ui::IsVisible(picker->Control(QStringLiteral("7color_layout"))));
    EXPECT_EQ(picker->GetSevenColor(), 0);
    picker->SetDisplayScale(100);  // not a display scale: taken as 96
    EXPECT_EQ(picker->DisplayScale(), 96);
    // Runs only when a screenshot folder is given. Both language files are loaded, English last,
    // the picker's texts are reloaded, and the option is brought back before the picture is taken.
    const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
        resources.ResetLanguage();
        resources.LoadLanguage(QStringLiteral("lan_cn.xml"));
        resources.LoadLanguage(QStringLiteral("lan_en.xml"));
        resources.ReloadText(picker.get());
        picker->SetSevenColorAvailable(1);
        picker->SetColor(0xFF2A8CFFu);
        // The predicate is never true, so this waits the full 300 ms before the grab.
        WaitFor([] { return false; }, 300);
        picker->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/color-picker.png"));
    }
}

// --- In the main window, against the simulated devices --------------------------------------------

class LightPanelInWindow : public ::testing::Test {
public:
    static void SetUpTestSuite() { PrepareOnce(); }

    void Start(SimDevice device) {
        g_systemAwake = true;
        device_ = device;
        // Each test gets a fresh simulator. PlugOnly with an empty set leaves no simulated device
        // plugged, and only the device under test is then attached by cable.
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {});
        simulator_->SetPlugged(device, SimLink::kCable, true);
        window_ = std::make_unique<CMainWnd>(nullptr);
        // The window's quit callback is replaced with one that does nothing.
        window_->SetQuitFunction([] {});
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1100, 720));
        window_->show();
        // The page is looked up only after the device has answered. The mouse and keyboard count
        // as connected once their device info reports key slots, and the pad once more than three
        // light frames have reached its firmware. Any other device type never counts, so the wait
        // times out.
        ASSERT_TRUE(WaitFor([this] {
            auto* d = CurrentDevice(*window_);
            if (auto* m = dynamic_cast<devices::CNadrelMouseDevice*>(d)) return m->GetDeviceInfo().keySlots != 0;
            if (auto* k = dynamic_cast<devices::CNadrelKeyboardDevice*>(d)) return k->GetDeviceInfo().keySlots != 0;
            // The pad streams its frames once it is connected.
            if (dynamic_cast<devices::CNadrelMousePadDevice*>(d))
                return simulator_->Firmware(SimDevice::kPad)->LightFrameCount() > 3;
            return false;
        })) << "the device never connected";
        page_ = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(*window_, CurrentDevice(*window_)));
        ASSERT_NE(page_, nullptr);
        panel_ = page_->findChild<CLightControlUI*>();
        ASSERT_NE(panel_, nullptr);
        // Turns to the lighting tab. Controls on other tabs are reached by selecting their own tab
        // first, as the performance tests do.
        ui::Selected(page_->FindControl(QStringLiteral("deng_Op_tab")), true);
    }
    void TearDown() override {
        // The window and the devices it holds go before the simulator they were plugged into. The
        // default HID backend is then cleared so the next test installs a new one.
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    devices::CNadrelUSBDevice* Device() { return CurrentDevice(*window_); }
    // Picks the profile by the device's type; anything that is neither a mouse nor a pad is taken
    // to be the keyboard.
    LightSetting ProfileLight() {
        if (auto* m = dynamic_cast<devices::CNadrelMouseDevice*>(Device())) return m->Profile().GetLightInfo();
        if (auto* p = dynamic_cast<devices::CNadrelMousePadDevice*>(Device())) return p->Profile().GetLightInfo();
        return dynamic_cast<devices::CNadrelKeyboardDevice*>(Device())->Profile().GetLightInfo();
    }
    // Waits for the queued writes first, so the byte read is what the last step wrote. A failed
    // wait or read is recorded, and the byte then reads 0.
    uint8_t Memory(size_t offset) {
        uint8_t b = 0;
        EXPECT_TRUE(test::WaitForDeviceWrites(*window_));
        EXPECT_TRUE(simulator_->Firmware(device_)->ReadArea(SimArea::kSettings, offset, &b, 1));
        return b;
    }
    // Records a non-fatal failure for an unknown name and returns null, which Do checks before
    // using the control.
    QWidget* Control(const QString& name) {
        QWidget* w = page_->FindControl(name);
        if (!w) ADD_FAILURE() << "no control " << name.toStdString();
        return w;
    }
    // Sends a notification through the main window rather than the panel, with the control's
    // object name as the sender name.
    void Notify(const char* type, QWidget* sender) {
        ui::TNotifyUI msg;
        msg.sType = QString::fromLatin1(type);
        msg.pSender = sender;
        msg.senderName = sender->objectName();
        window_->Notify(msg);
    }

    // What a user does to a control.
    enum class Act { kSelect, kSlide, kClick, kCheck, kType, kPalette };
    // One user action: the control's name, a value for selects, sliders, checks and palette
    // colours, and the text for typed edits.
    struct Step {
        Act act;
        const char* control;
        int value = 0;
        const char* text = nullptr;
    };
    // wait: until the device's writes the step queued went out.
    void Do(const Step& s, bool wait = true) {
        QWidget* w = Control(QString::fromLatin1(s.control));
        if (!w) return;
        // Each action drives the Qt control itself, so the panel reacts through the same signals a
        // user's input raises.
        switch (s.act) {
            case Act::kSelect: qobject_cast<QComboBox*>(w)->setCurrentIndex(s.value); break;
            case Act::kSlide: qobject_cast<QSlider*>(w)->setValue(s.value); break;
            case Act::kClick: qobject_cast<QAbstractButton*>(w)->click(); break;
            case Act::kCheck: qobject_cast<QAbstractButton*>(w)->setChecked(s.value != 0); break;
            // The edit commits its text when focus leaves it, so a focus-out event is sent after
            // the text is set.
            case Act::kType: {
                ui::SetText(w, QString::fromLatin1(s.text));
                QFocusEvent left(QEvent::FocusOut);
                QCoreApplication::sendEvent(w, &left);
                break;
            }
            // The palette's selection is set and its colorChanged signal emitted; the signal
            // carries the picked colour to the panel.
            case Act::kPalette: {
                auto* palette = qobject_cast<ui::CColorPaletteUI*>(w);
                palette->SelectColor(uint32_t(s.value));
                emit palette->colorChanged(uint32_t(s.value));
                break;
            }
        }
        // The device's writes are queued: the step ends once they went out.
        if (wait) EXPECT_TRUE(test::WaitForDeviceWrites(*window_)) << s.control;
    }

    // Takes a picture of the whole window only when the screenshot folder is set, and only after
    // 600 ms for the window to settle.
    void Screenshot(const char* name) {
        const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        WaitFor([] { return false; }, 600);
        window_->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }

    // Start overwrites this; Memory and the fault injections use it to reach the device under
    // test.
    SimDevice device_ = SimDevice::kMouse;
    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CDevicePageUI* page_ = nullptr;
    CLightControlUI* panel_ = nullptr;
};

// A step, the profile's light setting after it, and bytes of the settings
// record on the device (offset, value).
struct LightCase {
    LightPanelInWindow::Step step;
    // The field of the profile's light setting that the case checks, read through one of the
    // functions below.
    std::function<int(const LightSetting&)> field;
    int expected;
    // Each pair is checked after the step's writes have gone out; an empty list checks the profile
    // only.
    std::vector<std::pair<size_t, uint8_t>> memory;
    const char* editText = nullptr;  // what the typed edit shows afterwards
};

int Effect(const LightSetting& l) { return l.effect; }
int Brightness(const LightSetting& l) { return l.brightness; }
int Speed(const LightSetting& l) { return l.speed; }
int Direction(const LightSetting& l) { return l.direction; }
int Multi(const LightSetting& l) { return l.multiColor; }
// Packs the colour as 0xRRGGBB, so red 0x10, green 0x20 and blue 0x30 give 0x102030.
int Rgb(const LightSetting& l) { return l.red << 16 | l.green << 8 | l.blue; }
int Zzcc(const LightSetting& l) { return l.zzccMode; }

using A = LightPanelInWindow::Act;

// Every kind's settings record opens with the same head: 1 mode, 2 brightness,
// 3 speed stored as 4 - speed, 4 direction, 5 multicolour, 6..8 colour. The
// pad keeps the direction byte as it read it: its effects take the direction
// from the profile.
std::vector<LightCase> CommonCases(int modeWithDirection, int modeWithColour, bool directionWritten = true) {
    // The cases run in order, and each builds on the state left by the ones before. The speed
    // slider at 1 is stored as 4 - 1 = 3. A palette pick after the seven-colour check clears byte
    // 5 back to 0, and so does typing into an edit after the check is set again. "300" in green
    // clamps to 255, and an empty red and "-4" in blue read 0, each writing its one byte. The
    // preset sets the colour bytes to 255, 255, 0.
    std::vector<LightCase> cases = {
        {{A::kSelect, "light_combo_modeSelect", modeWithDirection}, Effect, modeWithDirection,
         {{1, uint8_t(modeWithDirection)}}},
        {{A::kSlide, "deng_light_slider", 2}, Brightness, 2, {{2, 2}}},
        {{A::kSlide, "deng_speed_slider", 1}, Speed, 1, {{3, 3}}},
        {{A::kClick, "deng_FXR_check"}, Direction, 0, {{4, 0}}},
        {{A::kClick, "deng_FXL_check"}, Direction, 1, {{4, 1}}},
        {{A::kClick, "deng_FXL_check"}, Direction, 1, {{4, 1}}},  // a click on the chosen one keeps it
        {{A::kSelect, "light_combo_modeSelect", modeWithColour}, Effect, modeWithColour, {{1, uint8_t(modeWithColour)}}},
        {{A::kCheck, "deng_7color_check", 1}, Multi, 1, {{5, 1}}},
        {{A::kPalette, "deng_Color_Pallet", int(0xFF102030)}, Rgb, 0x102030, {{5, 0}, {6, 0x10}, {7, 0x20}, {8, 0x30}}},
        {{A::kCheck, "deng_7color_check", 1}, Multi, 1, {{5, 1}}},
        {{A::kType, "deng_edit_G", 0, "300"}, Rgb, 0x10FF30, {{5, 0}, {7, 255}}, "255"},
        {{A::kType, "deng_edit_R", 0, ""}, Rgb, 0x00FF30, {{6, 0}}, "0"},
        {{A::kType, "deng_edit_B", 0, "-4"}, Rgb, 0x00FF00, {{8, 0}}, "0"},
        {{A::kClick, "color_option_2"}, Rgb, 0xFFFF00, {{5, 0}, {6, 255}, {7, 255}, {8, 0}}},
    };
    // For the pad the direction steps keep their profile checks but expect no bytes. The names are
    // compared as strings, since comparing the const char pointers would compare addresses.
    if (!directionWritten)
        for (LightCase& c : cases)
            if (c.step.control == std::string("deng_FXR_check") || c.step.control == std::string("deng_FXL_check"))
                c.memory.clear();
    return cases;
}

// Runs the cases in order without resetting between them; each failure message carries the case's
// index and control name.
void RunCases(LightPanelInWindow& t, const std::vector<LightCase>& cases) {
    int n = 0;
    for (const LightCase& c : cases) {
        t.Do(c.step);
        const std::string at = std::to_string(n++) + ": " + c.step.control;
        EXPECT_EQ(c.field(t.ProfileLight()), c.expected) << at;
        // Memory waits for the device's writes before each byte, so every listed byte is read
        // after the step's writes have gone out.
        for (const auto& [offset, value] : c.memory) EXPECT_EQ(int(t.Memory(offset)), int(value)) << at << " byte " << offset;
        // Only typed cases give an edit text: the value the edit was corrected to, such as "255"
        // after "300".
        if (c.editText) EXPECT_EQ(ui::GetText(t.Control(QString::fromLatin1(c.step.control))), QLatin1String(c.editText)) << at;
    }
}

TEST_F(LightPanelInWindow, MousePanelControlsReachProfileAndMemory) {
    Start(SimDevice::kMouse);
    // Mode 0 is the mouse's mode with a direction, and mode 2 its mode with a colour.
    RunCases(*this, CommonCases(0, 2));
    // Once the writes are done, the firmware must be out of configuration mode.
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kMouse)->InConfig());
    Screenshot("mouse-lighting-panel.png");
}

// A colour dragged across the palette reaches the device at each step, while
// the profile file is written at once and then at most every 250 ms, and a
// last time with the colour the drag ended on.
TEST_F(LightPanelInWindow, PaletteDragWritesTheDeviceAndSavesTheProfileSparingly) {
    Start(SimDevice::kMouse);
    auto* mouse = dynamic_cast<devices::CNadrelMouseDevice*>(Device());
    const std::string path = mouse->Profile().GetProfilePath();
    ASSERT_FALSE(path.empty());
    // A save shows as a new inode or a new modification time in nanoseconds. A file that cannot be
    // read gives the pair (0, 0).
    auto fileId = [&path] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? std::pair{st.st_ino, st.st_mtim.tv_nsec} : std::pair{ino_t(0), 0L};
    };
    auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control(QStringLiteral("deng_Color_Pallet")));
    ASSERT_NE(palette, nullptr);
    // Forty steps of at least 10 ms each. Red rises by 6 per step and reaches 240 at the last,
    // while blue stays at 0x40.
    constexpr int kSteps = 40;
    int saves = 0;
    auto last = fileId();
    QElapsedTimer drag;
    drag.start();
    for (int i = 1; i <= kSteps; ++i) {
        const uint32_t colour = 0xFF000000u | uint32_t(i * 6) << 16 | 0x40u;
        palette->SelectColor(colour);
        emit palette->colorChanged(colour);
        WaitFor([] { return false; }, 10);
        // Saves are counted by comparing after each step, so two saves within one step count once.
        // The count can therefore only be at or under the real number.
        if (fileId() != last) {
            ++saves;
            last = fileId();
        }
    }
    const qint64 draggedMs = drag.elapsed();
    // The last change's save follows the drag within the interval.
    WaitFor([] { return false; }, 2 * panels::ProfileSaveThrottle::kSaveIntervalMs);
    if (fileId() != last) ++saves;
    EXPECT_GE(saves, 1);
    // The bound allows one save at once, at most one per interval during the drag, and one last.
    // For a 450 ms drag and a 250 ms interval that is 2 + 1 = 3.
    EXPECT_LE(saves, 2 + draggedMs / panels::ProfileSaveThrottle::kSaveIntervalMs) << "over " << draggedMs << " ms";
    ASSERT_TRUE(test::WaitForDeviceWrites(*window_));
    // The device took every step, so red ends at 40 * 6 = 240.
    EXPECT_EQ(int(Memory(6)), kSteps * 6);
    EXPECT_EQ(int(Memory(8)), 0x40);
    // What the file holds is the drag's last colour.
    CMouseProfiledata reread = mouse->Profile();  // the same device section
    reread.LoadDeviceSection(path);
    const LightSetting saved = reread.GetLightInfo();
    EXPECT_EQ(int(saved.red), kSteps * 6);
    EXPECT_EQ(int(saved.blue), 0x40);
}

TEST_F(LightPanelInWindow, KeyboardPanelControlsReachProfileAndMemory) {
    Start(SimDevice::kKeyboard);
    // The keyboard's mode with a direction is 1, and its mode with a colour is 5.
    std::vector<LightCase> cases = CommonCases(1, 5);
    cases.push_back({{A::kSelect, "light_combo_modeSelect", 17}, Effect, 17, {{1, 17}}});
    // The ZZCC select writes its mode to byte 18 of the record.
    cases.push_back({{A::kSelect, "light_combo_ZZCCmodeSelect", 3}, Zzcc, 3, {{18, 3}}});
    RunCases(*this, cases);
    // After mode 17 the ZZCC select is shown and the speed group is hidden.
    EXPECT_TRUE(ui::IsVisible(Control(QStringLiteral("light_combo_ZZCCmodeSelectLayout"))));
    EXPECT_FALSE(ui::IsVisible(Control(QStringLiteral("deng_speed_layout"))));
    // The custom colour groups go through the keyboard, not the light record.
    Do({A::kSelect, "light_combo_modeSelect", 20});
    EXPECT_TRUE(ui::IsVisible(Control(QStringLiteral("lightcustom_layout"))));
    Do({A::kSelect, "light_combo_custommodeSelect", 2});
    auto* keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(Device());
    // The chosen custom group lands in the keyboard's profile.
    EXPECT_EQ(keyboard->Profile().GetGroupIndex(), 2);
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kKeyboard)->InConfig());
    // Returns to mode 5 before the picture.
    Do({A::kSelect, "light_combo_modeSelect", 5});
    Screenshot("keyboard-lighting-panel.png");
}

TEST_F(LightPanelInWindow, MousePadPanelControlsReachProfileMemoryAndPicture) {
    Start(SimDevice::kPad);
    // The pad's own list: nine modes, "Custom effect" (5) hidden but kept at its index.
    auto* modes = qobject_cast<QComboBox*>(Control(QStringLiteral("light_combo_modeSelect")));
    ASSERT_NE(modes, nullptr);
    // Nine entries even though one is hidden, since the hidden one is kept at its index.
    EXPECT_EQ(modes->count(), 9);
    EXPECT_EQ(panel_->DeviceKind(), kKindMousePad);
    // Read before the cases, because the pad's direction steps must leave this byte as it was.
    const uint8_t directionBefore = Memory(4);
    std::vector<LightCase> cases = CommonCases(0, 2, false);
    cases.push_back({{A::kSelect, "light_combo_modeSelect", 8}, Effect, 8, {{1, 8}}});  // off
    RunCases(*this, cases);
    EXPECT_EQ(Memory(4), directionBefore);
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kPad)->InConfig());
    // One device shown: no same-mode button.
    EXPECT_FALSE(ui::IsVisible(Control(QStringLiteral("deng_same_mode"))));

    // Static green at full brightness: the picture's LEDs and the frames the pad takes.
    Do({A::kSelect, "light_combo_modeSelect", 3});
    // Full brightness with static green; bytes 1 and 7 then hold mode 3 and green 255.
    Do({A::kSlide, "deng_light_slider", 4});
    Do({A::kPalette, "deng_Color_Pallet", int(0xFF00FF00)});
    EXPECT_EQ(Memory(1), 3);
    EXPECT_EQ(Memory(7), 255);
    controls::CDeviceKeyButtonUI* led = nullptr;
    // The last visible light button in the page's list is the one checked.
    for (auto* b : page_->LightButtons())
        if (b && b->isVisible()) led = b;
    ASSERT_NE(led, nullptr);
    // The picture updates on its own timing, so it is polled. Green at 250 or over is accepted,
    // while red and blue must be 0.
    EXPECT_TRUE(WaitFor([&] {
        const QColor c = led->ShownColor();
        return c.red() == 0 && c.green() >= 250 && c.blue() == 0;
    })) << std::hex << led->ShownColor().rgb();
    // The first three bytes of the last frame sent to the pad must be the same green.
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> f = simulator_->Firmware(SimDevice::kPad)->LastLightFrame();
        return f.size() >= 3 && f[0] == 0 && f[1] >= 250 && f[2] == 0;
    }));
    Screenshot("mousepad-lighting-page.png");
}

TEST_F(LightPanelInWindow, PresetKeepsFollowingTheSameModeCommandThePaletteEndsIt) {
    Start(SimDevice::kMouse);
    Do({A::kSelect, "light_combo_modeSelect", 3});
    // The same-mode command is switched on at the device itself; the panel's controls then decide
    // whether it stays on.
    Device()->SetLightSync(1);
    Do({A::kClick, "color_option_4"});
    // A preset keeps the device following the command, whereas a palette pick switches it off.
    EXPECT_EQ(Device()->GetLightSync(), 1);
    Do({A::kPalette, "deng_Color_Pallet", int(0xFF445566)});
    EXPECT_EQ(Device()->GetLightSync(), 0);
}

TEST_F(LightPanelInWindow, KeyboardPerformanceSettingsReachProfileAndMemory) {
    Start(SimDevice::kKeyboard);
    auto* keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(Device());
    ui::Selected(Control(QStringLiteral("system_Op_tab")), true);
    // sys reads the values decoded from the device's system words, and saved reads the profile's
    // copy; each case checks both.
    auto sys = [&] { return KeyboardSystemSettings::FromWords(keyboard->GetSystemWords()); };
    auto saved = [&] { return keyboard->Profile().GetSystemSettings(); };
    // Record bytes: 19 W flag, 20 six-key flag, 21 Windows-key lock, 22 polling rate.
    const struct {
        Step step;
        std::function<int(const KeyboardSystemSettings&)> field;
        int expected;
        int offset;  // -1: not part of the record
        int byte;
    } cases[] = {
        {{A::kClick, "polling_rate_option_2"}, [](auto& s) { return s.pollingRate; }, 2, 22, 2},
        {{A::kClick, "polling_rate_option_0"}, [](auto& s) { return s.pollingRate; }, 0, 22, 0},
        {{A::kCheck, "winlockflag_option", 1}, [](auto& s) { return s.winFlag; }, 1, 21, 1},
        {{A::kCheck, "wflag_option", 1}, [](auto& s) { return s.wFlag; }, 1, 19, 1},
        {{A::kCheck, "6flag_option", 1}, [](auto& s) { return s.key6Flag; }, 1, 20, 1},
        {{A::kCheck, "winlockflag_option", 0}, [](auto& s) { return s.winFlag; }, 0, 21, 0},
        {{A::kClick, "repeat_delay_check_3"}, [](auto& s) { return s.repeatDelay; }, 3, -1, 0},
        {{A::kSlide, "repeat_rate_slider", 20}, [](auto& s) { return s.repeat; }, 20, -1, 0},
    };
    for (const auto& c : cases) {
        // The whole settings area is copied before each step, so a step with no byte in the record
        // is checked to leave every byte as it was.
        const std::vector<uint8_t> before = simulator_->Firmware(SimDevice::kKeyboard)->Area(SimArea::kSettings);
        Do(c.step);
        EXPECT_EQ(c.field(sys()), c.expected) << c.step.control;
        EXPECT_EQ(c.field(saved()), c.expected) << c.step.control;
        if (c.offset >= 0)
            EXPECT_EQ(int(Memory(size_t(c.offset))), c.byte) << c.step.control;
        else
            EXPECT_EQ(simulator_->Firmware(SimDevice::kKeyboard)->Area(SimArea::kSettings), before) << c.step.control;
    }
    // Only the clicked repeat-delay option is checked; clicking it unchecked option 0.
    auto* selected = qobject_cast<QAbstractButton*>(Control(QStringLiteral("repeat_delay_check_3")));
    EXPECT_TRUE(selected->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(Control(QStringLiteral("repeat_delay_check_0")))->isChecked());
    // The reset button clears text typed into the repeat test field.
    ui::SetText(Control(QStringLiteral("repeat_input_richedit")), QStringLiteral("aaaa"));
    Do({A::kClick, "reset_repeat_btn"});
    EXPECT_EQ(ui::GetText(Control(QStringLiteral("repeat_input_richedit"))), QString());
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kKeyboard)->InConfig());
}

TEST_F(LightPanelInWindow, FreeDpiPairIsLimited) {
    Start(SimDevice::kMouse);
    ui::Selected(Control(QStringLiteral("system_Op_tab")), true);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"50", "200"}, {"9000", "6500"}, {"abc", "200"}, {"1234", "1234"}};
    for (const auto& c : cases) {
        // Typing below the range gives 200, typing above gives 6500, and text without digits gives
        // 200. The slider follows the corrected value.
        Do({A::kType, "zorat_DPI_edit_0", 0, c.typed});
        EXPECT_EQ(ui::GetText(Control(QStringLiteral("zorat_DPI_edit_0"))), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(ui::GetValue(Control(QStringLiteral("zorat_DPI_slider_0"))), QString::fromLatin1(c.shown).toInt());
    }
}

// --- The device's writer ------------------------------------------------------------

// A panel change is handed to the device's writer: the handler returns while
// the write still waits for the device's (late) reply, and the write runs on
// the writer's thread, never on the UI thread.
TEST_F(LightPanelInWindow, TheHandlerDoesNotWaitForTheDeviceTheWriterSends) {
    Start(SimDevice::kMouse);
    // The run count is taken before the fault, so the check below counts only the palette write.
    devices::DeviceJobs& jobs = Device()->Jobs();
    const uint64_t runs = jobs.GetCounts().run;
    // Only the next settings write gets a late reply.
    simulator_->InjectFault(device_, SimLink::kCable, {sim::SimFaultKind::kLateReply, link::CMD_WRITE_SETTINGS, 0, 1, 400});
    // There is no wait here, because the check below must see the job still pending when the
    // handler returns.
    Do({A::kPalette, "deng_Color_Pallet", int(0xFF123456)}, false);
    EXPECT_FALSE(jobs.Idle()) << "the UI thread waited for the write";
    ASSERT_TRUE(test::WaitForDeviceWrites(Device()));
    // The delayed write ran once, on a thread of its own that is not the test's thread.
    EXPECT_EQ(jobs.GetCounts().run, runs + 1);
    EXPECT_NE(jobs.WriterThread(), std::thread::id());
    EXPECT_NE(jobs.WriterThread(), std::this_thread::get_id());
    EXPECT_EQ(Memory(6), 0x12);
    EXPECT_EQ(Memory(8), 0x56);
    EXPECT_FALSE(simulator_->Firmware(device_)->InConfig());
}

// A write the device refuses or never answers is said on the status line,
// and the device leaves configuration mode; a later write that goes through
// changes nothing on the line.
TEST_F(LightPanelInWindow, AFailedQueuedWriteIsShownAndEndsConfigurationMode) {
    Start(SimDevice::kMouse);
    // The status line is found through the window's paint manager.
    QWidget* status = window_->PaintManager().FindControl(QStringLiteral("status_text"));
    ASSERT_NE(status, nullptr);
    const struct {
        sim::SimFaultKind fault;
        const char* textId;
    } cases[] = {
        {sim::SimFaultKind::kStatusFF, "device_result_refused_text"},
        {sim::SimFaultKind::kStatusFE, "device_result_refused_text"},
        {sim::SimFaultKind::kNoReply, "device_result_no_answer_text"},
        {sim::SimFaultKind::kLostWrite, "device_result_no_answer_text"},
    };
    uint32_t colour = 0xFF010203;
    for (const auto& c : cases) {
        // The status is cleared before each case, so the text id seen is the one this write set.
        ui::SetText(status, QString());
        status->setProperty("textid", QString());
        simulator_->InjectFault(device_, SimLink::kCable, {c.fault, link::CMD_WRITE_SETTINGS, 0, 1, 0});
        // Do waits for the writes, so the failure has been reported by the time the status is
        // read.
        Do({A::kPalette, "deng_Color_Pallet", int(colour)});
        EXPECT_EQ(status->property("textid").toString(), QLatin1String(c.textId)) << sim::FaultKindName(c.fault);
        EXPECT_FALSE(simulator_->Firmware(device_)->InConfig()) << sim::FaultKindName(c.fault);
        // The profile keeps the change for the next write.
        EXPECT_EQ(Rgb(ProfileLight()), int(colour & 0xFFFFFF));
        // Each pick is a new colour. After four cases the colour is 0xFF050607, and the last write
        // must store its red byte, 5.
        colour += 0x010101;
    }
    ui::SetText(status, QString());
    status->setProperty("textid", QString());
    Do({A::kPalette, "deng_Color_Pallet", int(colour)});
    // A write that goes through leaves the cleared status as it is.
    EXPECT_EQ(status->property("textid").toString(), QString());
    EXPECT_EQ(Memory(6), uint8_t(colour >> 16));
}

// Changes that come while a write waits for the device replace the block
// still waiting: the device gets fewer writes, and the last change.
TEST_F(LightPanelInWindow, ChangesWhileAWriteIsUnderWayAreSentAsOneBlock) {
    Start(SimDevice::kMouse);
    // The begin-configuration count is taken before the picks, so only the sessions they opened
    // are counted.
    sim::SimFirmware& firmware = *simulator_->Firmware(device_);
    devices::DeviceJobs& jobs = Device()->Jobs();
    const uint32_t begun = firmware.CommandCount(link::CMD_BEGIN_CONFIG);
    const uint64_t runs = jobs.GetCounts().run;
    simulator_->InjectFault(device_, SimLink::kCable, {sim::SimFaultKind::kLateReply, link::CMD_WRITE_SETTINGS, 0, 1, 300});
    // Ten blue values, 1 to 10, are queued without waiting while the first write is delayed.
    for (int i = 1; i <= 10; ++i) Do({A::kPalette, "deng_Color_Pallet", int(0xFF000000u | uint32_t(i))}, false);
    ASSERT_TRUE(test::WaitForDeviceWrites(Device()));
    // The first block, under way when the others came, and the last one.
    EXPECT_EQ(jobs.GetCounts().run - runs, 2u);
    EXPECT_EQ(firmware.CommandCount(link::CMD_BEGIN_CONFIG) - begun, 2u);
    EXPECT_EQ(Memory(8), 10);
    EXPECT_FALSE(firmware.InConfig());
}

// The device goes while writes wait for it, then the window closes while
// others wait: nothing is reported for the device that went, and nothing
// crashes.
TEST_F(LightPanelInWindow, UnplugAndCloseWithWritesQueued) {
    Start(SimDevice::kMouse);
    QWidget* status = window_->PaintManager().FindControl(QStringLiteral("status_text"));
    ASSERT_NE(status, nullptr);
    ui::SetText(status, QString());
    status->setProperty("textid", QString());
    simulator_->InjectFault(device_, SimLink::kCable, {sim::SimFaultKind::kLateReply, link::CMD_WRITE_SETTINGS, 0, 1, 300});
    // The pointer is kept across the unplug, and after plugging back in the current device is
    // compared with it.
    devices::CNadrelUSBDevice* device = Device();
    for (int i = 1; i <= 3; ++i) Do({A::kPalette, "deng_Color_Pallet", int(0xFF000000u | uint32_t(i))}, false);
    simulator_->SetPlugged(device_, SimLink::kCable, false);
    // Unplugging switches the window's current device away; the queued writes are then awaited on
    // the device that went.
    ASSERT_TRUE(WaitFor([&] { return CurrentDevice(*window_) != device; }));
    ASSERT_TRUE(test::WaitForDeviceWrites(device));
    EXPECT_FALSE(status->property("textid").toString().startsWith(QLatin1String("device_result_")))
        << status->property("textid").toString().toStdString();
    // The queued blocks were dropped or replaced rather than reported.
    EXPECT_GE(device->Jobs().GetCounts().dropped + device->Jobs().GetCounts().replaced, 1u);

    // Back again, and the window goes with writes waiting.
    simulator_->SetPlugged(device_, SimLink::kCable, true);
    ASSERT_TRUE(WaitFor([&] { return CurrentDevice(*window_) == device; }));
    // Selects the lighting tab again before the second round of picks.
    ui::Selected(page_->FindControl(QStringLiteral("deng_Op_tab")), true);
    simulator_->InjectFault(device_, SimLink::kCable, {sim::SimFaultKind::kLateReply, link::CMD_WRITE_SETTINGS, 0, 1, 200});
    // Blue 1 to 3 with green 1. The wait is skipped so the window closes while writes are still
    // queued.
    for (int i = 1; i <= 3; ++i) Do({A::kPalette, "deng_Color_Pallet", int(0xFF000100u | uint32_t(i))}, false);
    window_.reset();
    // The last block still went out before the device's model went.
    uint8_t b = 0;
    // Read straight from the simulated memory, since the window that waits for writes is gone;
    // blue 3 is the last pick.
    ASSERT_TRUE(simulator_->Firmware(device_)->ReadArea(SimArea::kSettings, 8, &b, 1));
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(simulator_->Firmware(device_)->InConfig());
    // Whatever was posted for the window is gone with it.
    QApplication::processEvents();
}

// How long a change takes to show on the picture and to reach the device's
// memory, and how long its handler holds the UI thread: measured and printed,
// not a pass mark. The mouse renders its effect every kMouseFrameIntervals
// [speed] ticks of 2 ms (its frame period).
TEST_F(LightPanelInWindow, ProbeChangeToPictureAndMemory) {
    Start(SimDevice::kMouse);
    Do({A::kSelect, "light_combo_modeSelect", 3});  // static: the picture shows the colour itself
    // Full brightness, so the picture's colour can match the pick exactly.
    Do({A::kSlide, "deng_light_slider", 4});
    controls::CDeviceKeyButtonUI* led = nullptr;
    for (auto* b : page_->LightButtons())
        if (b && b->isVisible()) led = b;
    ASSERT_NE(led, nullptr);
    // Reads the three colour bytes at offset 6 without waiting, so the time measured is when
    // memory first holds the colour.
    auto memoryHolds = [&](uint32_t c) {
        uint8_t rgb[3] = {};
        // Straight from the simulated memory: no wait for the writer.
        return simulator_->Firmware(device_)->ReadArea(SimArea::kSettings, 6, rgb, 3) &&
               rgb[0] == uint8_t(c >> 16) && rgb[1] == uint8_t(c >> 8) && rgb[2] == uint8_t(c);
    };
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Two speeds, each with four rounds of the five colours: twenty changes per speed.
    for (int speed : {4, 0}) {
        Do({A::kSlide, "deng_speed_slider", speed});
        double worstMemory = 0, worstPicture = 0, worstHandler = 0, sumPicture = 0, sumMemory = 0, sumHandler = 0;
        int n = 0;
        for (int round = 0; round < 4; ++round) {
            for (uint32_t c : colours) {
                const QColor want((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
                const auto t0 = Clock::now();
                // The handler time covers only Do without its wait, which is the part the UI
                // thread spends on the change.
                Do({A::kPalette, "deng_Color_Pallet", int(c)}, false);
                const double handlerMs = ms(Clock::now() - t0);
                double memoryMs = -1, pictureMs = -1;
                // Polls for up to 20 s, letting the event loop run for at most 1 ms between polls
                // so the picture can update.
                while ((memoryMs < 0 || pictureMs < 0) && ms(Clock::now() - t0) < 20000) {
                    if (memoryMs < 0 && memoryHolds(c)) memoryMs = ms(Clock::now() - t0);
                    if (pictureMs < 0 && led->ShownColor().rgb() == want.rgb()) pictureMs = ms(Clock::now() - t0);
                    if (memoryMs < 0 || pictureMs < 0) QApplication::processEvents(QEventLoop::AllEvents, 1);
                }
                ASSERT_GE(memoryMs, 0) << std::hex << c;
                ASSERT_GE(pictureMs, 0) << std::hex << c;
                // The writes are drained before the next change, so each change starts with
                // nothing queued.
                ASSERT_TRUE(test::WaitForDeviceWrites(*window_));
                worstMemory = std::max(worstMemory, memoryMs);
                worstPicture = std::max(worstPicture, pictureMs);
                worstHandler = std::max(worstHandler, handlerMs);
                sumPicture += pictureMs;
                sumMemory += memoryMs;
                sumHandler += handlerMs;
                ++n;
            }
        }
        // The printed frame period is two milliseconds times the mouse's interval count for that
        // speed.
        std::printf("[ probe    ] speed %d (effect frame period %d ms): change -> device memory mean %.1f ms, worst "
                    "%.1f ms; -> picture mean %.1f ms, worst %.1f ms; handler on the UI thread mean %.2f ms, "
                    "worst %.2f ms; %d changes\n",
                    speed, 2 * devices::kMouseFrameIntervals[size_t(speed)], sumMemory / n, worstMemory,
                    sumPicture / n, worstPicture, sumHandler / n, worstHandler, n);
    }
}

}  // namespace
}  // namespace nx
