// The lighting panel's audio controls in the main window with the simulated
// keyboard: each action's effect on the keyboard's audio lighting record (in
// the profile, in its saved file, on the keyboard's frames), and the capture
// program being commanded as a keyboard enters or leaves its audio mode. A
// stand-in capture program owns the capture program's bus name on a private
// session bus (run under dbus-run-session) and records the commands it gets.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/MainWnd.h"
#include "audio/AudioBlocks.h"
#include "devices/NadrelKeyboardDevice.h"
#include "link/DeviceLink.h"
#include "panels/LightControlUI.h"
#include "platform/qt/MessageBus.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/ColorPaletteUI.h"
#include "ui/Controls.h"

namespace nx {
namespace {

using sim::SimDevice;
using sim::SimLink;

constexpr int kAudioLightMode = 29;

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The nine bytes in the record's order: mode, background, foreground, seven-colour, colour type.
std::vector<int> Bytes(const AudioLightSetting& a) {
    return {a.audioMode, a.bkRed, a.bkGreen, a.bkBlue, a.fgRed, a.fgGreen, a.fgBlue, a.sevenColor, a.colorType};
}

// Every "AudioLightInfo" object of a saved profile file, as records.
void CollectSaved(const Json::Value& v, std::vector<std::vector<int>>& out) {
    if (v.isObject()) {
        for (const std::string& name : v.getMemberNames()) {
            const Json::Value& m = v[name];
            if (name == "AudioLightInfo" && m.isObject()) {
                std::vector<int> r;
                for (const char* key : {"AudioMode", "BkColorR", "BkColorG", "BkColorB", "FgColorR", "FgColorG",
                                        "FgColorB", "7ColorFlags", "ColorTypeFlags"})
                    r.push_back(m[key].asInt());
                out.push_back(r);
            } else {
                CollectSaved(m, out);
            }
        }
    } else if (v.isArray()) {
        for (const Json::Value& m : v) CollectSaved(m, out);
    }
}

class AudioPanelInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        static QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        // No real capture program is started: the stand-in answers for it.
        qputenv("NXRB31_AUDIO_PROGRAM", "/nonexistent/nx-rb31-audio");
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        test::PrepareShellResources();
    }

    void SetUp() override {
        g_systemAwake = true;
        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kKeyboard, sim::SimLink::kCable}});
        bus_ = std::make_unique<MessageBus>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "main"));
        capture_ = std::make_unique<MessageBus>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "capture"));
        ASSERT_TRUE(capture_->Open(QString::fromLatin1(audio::kAudioRecordTitle)));
        QObject::connect(capture_.get(), &MessageBus::PostArrivedFrom,
                         [this](const QString&, const QString&, quint64 command, qint64) {
                             commands_.push_back(int(command));
                         });
        window_ = std::make_unique<CMainWnd>(bus_.get());
        window_->SetQuitFunction([] {});
        ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1000, 640));
        ASSERT_TRUE(bus_->Open(QStringLiteral("NX-RB31")));
        window_->show();
        ASSERT_TRUE(WaitFor([this] { return Keyboard() && Keyboard()->GetDeviceInfo().keySlots != 0; }))
            << "the keyboard never connected";
        page_ = FindDevicePage(*window_, Keyboard());
        ASSERT_NE(page_, nullptr);
        panel_ = page_->findChild<panels::CLightControlUI*>();
        ASSERT_NE(panel_, nullptr);
    }

    void TearDown() override {
        window_.reset();
        bus_.reset();
        capture_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
    }

    devices::CNadrelKeyboardDevice* Keyboard() {
        return dynamic_cast<devices::CNadrelKeyboardDevice*>(CurrentDevice(*window_));
    }
    QWidget* Control(const char* name) {
        QWidget* w = panel_->Control(name);
        if (!w) ADD_FAILURE() << "no control " << name;
        return w;
    }
    void LightMode(int mode) { qobject_cast<QComboBox*>(Control("light_combo_modeSelect"))->setCurrentIndex(mode); }
    // Commands the stand-in capture program got since the last look.
    std::vector<int> TakeCommands(std::vector<int> expected) {
        WaitFor([&] { return commands_.size() >= expected.size(); });
        WaitFor([] { return false; }, 150);  // nothing more comes
        std::vector<int> got;
        got.swap(commands_);
        return got;
    }
    // Whether most keys of the keyboard's last frame show exactly this colour.
    bool MostKeysShow(uint8_t r, uint8_t g, uint8_t b) {
        const std::vector<uint8_t> frame = simulator_->Firmware(SimDevice::kKeyboard)->LastLightFrame();
        size_t same = 0;
        for (size_t i = 0; i + 2 < frame.size(); i += 3)
            if (frame[i] == r && frame[i + 1] == g && frame[i + 2] == b) ++same;
        return !frame.empty() && same > frame.size() / 3 / 2;
    }

    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<MessageBus> bus_, capture_;
    std::unique_ptr<CMainWnd> window_;
    QWidget* page_ = nullptr;
    panels::CLightControlUI* panel_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(AudioPanelInWindow, AudioControlsReachTheRecordTheSavedProfileAndTheFrames) {
    LightMode(kAudioLightMode);
    ASSERT_TRUE(ui::IsVisible(Control("light_combo_AudiomodeSelectLayout")));
    ASSERT_TRUE(WaitFor([&] { return simulator_->Firmware(SimDevice::kKeyboard)->LightFrameCount() > 0; }));
    // Brightness at its top: a colour reaches the frame as c x 255 / 256.
    qobject_cast<QSlider*>(Control("deng_light_slider"))->setValue(4);
    enum class Act { kMode, kClick, kCheck, kType, kPalette };
    const struct {
        Act act;
        const char* control;
        int value;
        const char* text;
        std::vector<int> record;  // mode, bk R G B, fg R G B, seven-colour, colour type; -1 unchanged
        const char* shownEdit;    // the edit's text afterwards
    } cases[] = {
        {Act::kMode, "light_combo_audiomodeSelect", 2, nullptr, {2, -1, -1, -1, -1, -1, -1, -1, -1}, nullptr},
        {Act::kMode, "light_combo_audiomodeSelect", 0, nullptr, {0, -1, -1, -1, -1, -1, -1, -1, -1}, nullptr},
        {Act::kClick, "audio_BkColor_check", 0, nullptr, {0, -1, -1, -1, -1, -1, -1, -1, 0}, nullptr},
        // The background is edited: a swatch, then edits.
        {Act::kClick, "audiocolor_option_0", 0, nullptr, {0, 255, 0, 0, -1, -1, -1, -1, 0}, nullptr},
        {Act::kType, "deng_audioedit_B", 0, "300", {0, 255, 0, 255, -1, -1, -1, -1, 0}, "255"},
        {Act::kType, "deng_audioedit_R", 0, "", {0, 0, 0, 255, -1, -1, -1, -1, 0}, "0"},
        // To the foreground: the edits show it.
        {Act::kClick, "audio_FgColor_check", 0, nullptr, {0, 0, 0, 255, -1, -1, -1, -1, 1}, nullptr},
        {Act::kCheck, "deng_7audiocolor_check", 1, nullptr, {0, 0, 0, 255, -1, -1, -1, 1, 1}, nullptr},
        // A swatch or a typed value ends the seven colours; the palette keeps them.
        {Act::kClick, "audiocolor_option_0", 0, nullptr, {0, 0, 0, 255, 255, 0, 0, 0, 1}, nullptr},
        {Act::kCheck, "deng_7audiocolor_check", 1, nullptr, {0, 0, 0, 255, 255, 0, 0, 1, 1}, nullptr},
        {Act::kPalette, "deng_audioColor_Pallet", int(0xFF102030), nullptr, {0, 0, 0, 255, 16, 32, 48, 1, 1}, nullptr},
        {Act::kType, "deng_audioedit_G", 0, "300", {0, 0, 0, 255, 16, 255, 48, 0, 1}, "255"},
        {Act::kType, "deng_audioedit_B", 0, "12abc", {0, 0, 0, 255, 16, 255, 12, 0, 1}, "12"},
        // Back to the background: the palette, the button that turns it black, an edit.
        {Act::kClick, "audio_BkColor_check", 0, nullptr, {0, 0, 0, 255, 16, 255, 12, 0, 0}, nullptr},
        {Act::kPalette, "deng_audioColor_Pallet", int(0xFF0A0B0C), nullptr, {0, 10, 11, 12, 16, 255, 12, 0, 0}, nullptr},
        {Act::kClick, "Close_bkColor_btn", 0, nullptr, {0, 0, 0, 0, 16, 255, 12, 0, 0}, nullptr},
        {Act::kType, "deng_audioedit_G", 0, "64", {0, 0, 64, 0, 16, 255, 12, 0, 0}, "64"},
    };
    std::vector<int> before = Bytes(Keyboard()->Profile().GetAudioLightInfo());
    int n = 0;
    for (const auto& c : cases) {
        const std::string at = std::to_string(n++) + ": " + c.control;
        QWidget* w = Control(c.control);
        ASSERT_NE(w, nullptr) << at;
        switch (c.act) {
            case Act::kMode: qobject_cast<QComboBox*>(w)->setCurrentIndex(c.value); break;
            case Act::kClick: qobject_cast<QAbstractButton*>(w)->click(); break;
            case Act::kCheck: qobject_cast<QAbstractButton*>(w)->setChecked(c.value != 0); break;
            case Act::kType: {
                ui::SetText(w, QString::fromLatin1(c.text));
                QFocusEvent left(QEvent::FocusOut);
                QApplication::sendEvent(w, &left);
                break;
            }
            case Act::kPalette: {
                auto* palette = qobject_cast<ui::CColorPaletteUI*>(w);
                palette->SelectColor(uint32_t(c.value));
                emit palette->colorChanged(uint32_t(c.value));
                break;
            }
        }
        const std::vector<int> record = Bytes(Keyboard()->Profile().GetAudioLightInfo());
        for (size_t i = 0; i < record.size(); ++i) {
            const int want = c.record[i] < 0 ? before[i] : c.record[i];
            EXPECT_EQ(record[i], want) << at << ", record byte " << i;
        }
        // The keyboard renders with what its profile holds.
        EXPECT_EQ(Bytes(Keyboard()->GetAudioLightInfo()), record) << at;
        if (c.shownEdit) {
            EXPECT_EQ(ui::GetText(w), QLatin1String(c.shownEdit)) << at;
        }
        before = record;
    }
    // The last record is in the saved profile file.
    std::string text;
    ASSERT_TRUE(ReadWholeFile(Keyboard()->Profile().GetProfilePath(), text));
    std::vector<std::vector<int>> saved;
    CollectSaved(ParseJsonText(text), saved);
    EXPECT_NE(std::find(saved.begin(), saved.end(), before), saved.end()) << "not saved";
    // The background shown on the edits is the record's.
    EXPECT_EQ(ui::GetText(Control("deng_audioedit_G")), QStringLiteral("64"));
    EXPECT_EQ(ui::GetBkColor(Control("deng_audiocolordp_btn")), 0xFF004000u);

    // In silence no key rises above the background: the keyboard's frames
    // show the background colour, and a black background darkens them.
    EXPECT_TRUE(WaitFor([&] { return MostKeysShow(0, 63, 0); })) << "the background never reached the keyboard";
    qobject_cast<QPushButton*>(Control("audiocolor_option_0"))->click();  // red
    EXPECT_TRUE(WaitFor([&] { return MostKeysShow(254, 0, 0); }));
    qobject_cast<QPushButton*>(Control("Close_bkColor_btn"))->click();
    EXPECT_TRUE(WaitFor([&] { return MostKeysShow(0, 0, 0); }));
    EXPECT_FALSE(simulator_->Firmware(SimDevice::kKeyboard)->InConfig());

    const QByteArray folder = qgetenv("NXRB31_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        ui::Selected(page_->findChild<QWidget*>(QStringLiteral("deng_Op_tab")), true);
        qobject_cast<QAbstractButton*>(Control("audio_FgColor_check"))->click();
        WaitFor([] { return false; }, 600);
        window_->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/keyboard-audio-lighting-panel.png"));
    }
}

TEST_F(AudioPanelInWindow, CaptureFollowsTheKeyboardInAndOutOfItsAudioMode) {
    LightMode(5);
    EXPECT_EQ(TakeCommands({}), std::vector<int>{}) << "captured without an audio mode";
    // The audio mode: connect (receiver, forget the old sound, start).
    LightMode(kAudioLightMode);
    EXPECT_EQ(TakeCommands({0, 3, 1}), (std::vector<int>{0, 3, 1}));
    // Another audio visualisation keeps the capture as it is.
    qobject_cast<QComboBox*>(Control("light_combo_audiomodeSelect"))->setCurrentIndex(1);
    EXPECT_EQ(TakeCommands({}), std::vector<int>{});
    // Another light mode: disconnect (stop, forget the receiver, end).
    LightMode(6);
    EXPECT_EQ(TakeCommands({2, 4, 5}), (std::vector<int>{2, 4, 5}));
    // Unplugging a keyboard in its audio mode stops the capture too.
    LightMode(kAudioLightMode);
    EXPECT_EQ(TakeCommands({0, 3, 1}), (std::vector<int>{0, 3, 1}));
    simulator_->SetPlugged(SimDevice::kKeyboard, SimLink::kCable, false);
    EXPECT_EQ(TakeCommands({2, 4, 5}), (std::vector<int>{2, 4, 5}));
    // Plugged in again, still in its audio mode: capture again.
    simulator_->SetPlugged(SimDevice::kKeyboard, SimLink::kCable, true);
    EXPECT_EQ(TakeCommands({0, 3, 1}), (std::vector<int>{0, 3, 1}));
}

}  // namespace
}  // namespace nx
