// The key panel and the macro editor in the mouse page on the simulated
// mouse: each function chosen in the panel ends up as the key table bytes in
// the mouse's memory; macros that do not fit leave the device as it was;
// recording through the window's grab with synthesized Qt events.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>

#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "panels/DeviceHook.h"
#include "panels/KeyAssignmentWrite.h"
#include "panels/KeyPanels.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "panels/ShootControlUI.h"
#include "devices/MouseMacroArea.h"
#include "profiles/MacroLibrary.h"
#include "profiles/SequenceArea.h"
#include <QLabel>
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/FakeEvdev.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

using sim::SimArea;
using sim::SimDevice;

// Builds the custom controls named in the page XML: the select panel, the key buttons, and any
// class starting with "Nadrel" as a device page under the same name with a leading 'C', so
// "NadrelX" is looked up as "CNadrelX". Any other name gets nullptr from here.
class PageCallback : public ui::IDialogBuilderCallback {
public:
    QWidget* CreateControl(const QString& className) override {
        if (className == QLatin1String("SelectPanel")) return new controls::CSelectPanelUI;
        if (className == QLatin1String("DeviceKeyButton")) return new controls::CDeviceKeyButtonUI;
        if (className.startsWith(QLatin1String("Nadrel"))) return pages::CreateDevicePage(QLatin1Char('C') + className);
        return nullptr;
    }
};

// Each test gets a mouse page built from the skin XML, a temporary data folder, and a command link
// to the simulated mouse. The key and macro panels are attached to that page, and the mouse is
// reported connected last, after the panels exist.
class PanelsOnSimulatedMouse : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal. It returns nullptr when no folder could be made.
        char pattern[] = "/tmp/nx-keys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Skin resources and program data are read from the source tree.
        ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SOURCE_DIR "/skin/"));
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        PageCallback callback;
        QWidget* built = ui::CDialogBuilder().Create(QStringLiteral("XML/DeviceXml/mousedevice.xml"), &callback);
        // qobject_cast gives nullptr if the built widget is not a mouse page, and the ASSERT below
        // then stops the test.
        page.reset(qobject_cast<pages::CMouseDevicePageUI*>(built));
        ASSERT_TRUE(page);
        mouse = page->Mouse();
        // The mouse is described here, before BuildDevicePage and before any link exists. Its 11
        // keys also fix the key table at 33 bytes, three per key.
        mouse->SetDataRoot(root);
        mouse->SetDeviceName("XML/DeviceXml/mousedevice.xml");
        mouse->SetKeyCount(11);
        mouse->SetLedCount(15);
        mouse->SetDeviceRow(0);
        mouse->SetProfileName("profile1");
        mouse->SetFolderName("mouse");
        mouse->SetDeviceRecord(2, 0);
        mouse->SetDefaultLightIndex(1);
        mouse->SetConfigName("zorat_light");
        page->BuildDevicePage();
        link = std::make_unique<link::DeviceLink>(2, *mouse, nullptr, &simulator);
        mouse->SetDeviceLink(link.get());
        // The link talks to the simulator's command path for the mouse. Without it, no write
        // reaches the simulated firmware.
        ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kMouse), false));
        // The panels are looked up only after AttachKeyPanels; before it, KeyPanelOf and
        // MacroPanelOf have nothing to return.
        AttachKeyPanels(*page, page.get());
        keys = KeyPanelOf(page.get());
        macros = MacroPanelOf(page.get());
        ASSERT_TRUE(keys && macros);
        mouse->OnDeviceConnected();
        page->resize(1000, 700);
        page->show();
    }
    // The mouse, reached through the page, holds link.get(), so the page is destroyed before the
    // link. The data override is then cleared, so a later test does not inherit this source
    // folder, and the temporary root is deleted.
    void TearDown() override {
        page.reset();
        link.reset();
        SetProgramDataDirOverride("");
        std::filesystem::remove_all(root);
    }
    sim::SimFirmware& Firmware() { return *simulator.Firmware(SimDevice::kMouse); }
    // Maps a key index to its slot with at(), which throws for an unknown key. It then reads the
    // slot's three bytes from the simulated key table, so slot 4 reads bytes 12 to 14.
    devices::KeyCode SlotOf(int key) {
        const int slot = mouse->GetKeyIndexMap().at(key);
        uint8_t code[3] = {};
        EXPECT_TRUE(Firmware().ReadArea(SimArea::kKeyTable, size_t(3 * slot), code, 3));
        return {code[0], code[1], code[2]};
    }
    // Clicks key button `key` of the picture the way the main window does.
    void OpenKey(int key) {
        mouse->SelectKey(key);
        keys->ShowKeyAssignment(mouse->GetKeyList()[size_t(key)]);
    }
    // Takes what the panel's controls now say and stores it on the mouse for that key. The outcome
    // tells whether the key table was written and how the macro write went.
    KeyWriteOutcome Apply(int key) { return StoreKeyAssignment(*mouse, key, keys->ReadAssignment()); }
    template <typename T = QWidget>
    T* Find(const char* name) {
        return page->findChild<T*>(QLatin1String(name));
    }
    // A macro of `events` key rows, saved.
    void MakeMacro(size_t events) {
        // Adds a library macro whose rows alternate true and false, starting with true; four
        // events give two such pairs. Saving it and refreshing the key panel makes the macro
        // selectable in the macro combo.
        macros->AddMacro();
        for (size_t i = 0; i < events; ++i) macros->Model().InsertEvent(10, i % 2 == 0, 4);
        ASSERT_TRUE(macros->Save());
        RefreshKeyPanelMacros(page.get());
    }

    std::string root;
    sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kMouse}, false}};
    std::unique_ptr<link::DeviceLink> link;
    std::unique_ptr<pages::CMouseDevicePageUI> page;
    devices::CNadrelMouseDevice* mouse = nullptr;
    CKeySetControlUI* keys = nullptr;
    CMacroControlUI* macros = nullptr;
};

// The function chosen in the panel's controls and the bytes the mouse's key
// table then holds for key 4 (the back button).
TEST_F(PanelsOnSimulatedMouse, EachFunctionChosenIsTheKeyTableCode) {
    // Two macros, so the macro combo has entries to choose from.
    MakeMacro(4);
    MakeMacro(2);
    struct Case {
        const char* what;
        std::function<void()> choose;
        devices::KeyCode code;
    };
    auto combo = [this](const char* name, int index) { Find<QComboBox>(name)->setCurrentIndex(index); };
    auto edit = [this](const char* name, const char* text) { Find<QLineEdit>(name)->setText(QLatin1String(text)); };
    // Worked codes. Swing count 3 and delay 5 pack as 0x35, and direction entry 1 with speed 10
    // gives 0x8A, which is 0x80 plus 10. Wheel count 1 and delay 2 give 0x12, and 0xF6 is the byte
    // −10. Captured right Shift (0x20) folds to modifier choice 2 and is written as 0x02. Fire
    // writes its interval and count as plain bytes.
    const Case cases[] = {
        {"middle button", [&] { keys->SelectFunction(kFunctionMouseButton); combo("keyset_mousekey_combo", 1); }, {0x10, 0x04, 0}},
        {"swing", [&] { keys->SelectFunction(kFunctionSwing); combo("keyset_mouseswing_combo", 1);
                        edit("keyset_mouseswing_num_edit", "3"); edit("keyset_mouseswing_delay_edit", "5");
                        edit("keyset_mouseswing_speed_edit", "10"); }, {0x11, 0x35, 0x8A}},
        {"wheel", [&] { keys->SelectFunction(kFunctionWheel); combo("keyset_mousewheel_combo", 1);
                        edit("keyset_mousewheel_num_edit", "1"); edit("keyset_mousewheel_delay_edit", "2");
                        edit("keyset_mousewheel_speed_edit", "10"); }, {0x12, 0x12, 0xF6}},
        {"DPI down", [&] { keys->SelectFunction(kFunctionDpi); combo("keyset_mousedpi_combo", 1); }, {0x13, 0x02, 0}},
        {"fire", [&] { keys->SelectFunction(kFunctionFire); edit("keyset_mousefire_interval_edit", "80");
                       edit("keyset_mousefire_num_edit", "3"); }, {0x14, 80, 3}},
        {"Ctrl + captured A", [&] { keys->SelectFunction(kFunctionKeyboardKey); keys->SetCapturedKey({0, 0x20, 0, 0x04, 0});
                                    keys->SetModifierChoice(1); }, {0x20, 0x01, 0x04}},
        {"captured Shift alone", [&] { keys->SelectFunction(kFunctionKeyboardKey); keys->SetCapturedKey({0, 0x20, 0x20, 0, 0}); },
         {0x20, 0x02, 0x00}},
        {"mute", [&] { keys->SelectFunction(kFunctionMedia); combo("keyset_media_combo", 7); }, {0x30, 0xE2, 0x00}},
        {"sleep", [&] { keys->SelectFunction(kFunctionSystem); combo("keyset_system_combo", 1); }, {0x40, 0x02, 0}},
        // Macro 1 of the library is the device's first macro.
        {"macro, mode 2", [&] { keys->SelectFunction(kFunctionMacro); combo("keyset_macro_combo", 1);
                                combo("keyset_macro_over_combo", 2); }, {0x70, 0, 2}},
        {"macro, 7 times", [&] { keys->SelectFunction(kFunctionMacro); combo("keyset_macro_combo", 1);
                                 combo("keyset_macro_over_combo", 4); edit("keyset_macro_cycle_edit", "7"); }, {0x71, 0, 7}},
        {"gun 2", [&] { keys->SelectFunction(kFunctionGunKey); combo("keyset_gunkey_combo", 1); }, {0x72, 1, 0}},
        {"copy", [&] { keys->SelectFunction(kFunctionShortcut); combo("keyset_combokey_combo", 4); }, {0x20, 0x01, 0x06}},
        {"default", [&] { keys->SelectFunction(kFunctionDefault); }, {0x10, 0x08, 0}},
    };
    // Every case opens key 4 again, so its controls start from what the previous case wrote, not
    // from a fresh panel.
    for (const Case& c : cases) {
        OpenKey(4);
        c.choose();
        const KeyWriteOutcome outcome = Apply(4);
        // ASSERT so that a failed write stops the test before the table bytes are compared.
        ASSERT_TRUE(outcome.Written()) << c.what;
        EXPECT_EQ(SlotOf(4), c.code) << c.what;
        // Shown again, the panel reads back the same code.
        OpenKey(4);
        const KeyAction again = keys->ReadAssignment();
        // The panel's reading of the key, shown again, must equal the code the mouse now keeps for
        // key 4.
        EXPECT_EQ((devices::KeyCode{again.type, again.param1, again.param2}),
                  (devices::KeyCode{mouse->GetKeyList()[4].current.type, mouse->GetKeyList()[4].current.param1,
                                    mouse->GetKeyList()[4].current.param2}))
            << c.what;
    }
    // After every write, the simulated firmware must have left its configuration state.
    EXPECT_FALSE(Firmware().InConfig());
}

// On a keyboard the list has no DPI and no gun key; a code of either hides
// the panel.
TEST(KeyPanelOnKeyboard, HasNoDpiAndNoGunKey) {
    CKeySetControlUI panel;
    panel.InitKeyControls();
    // With kind 1, the function list drops DPI and gun key; FindFunctionItem gives −1 for a
    // function that has no entry.
    panel.SetDeviceKind(1);
    EXPECT_EQ(panel.FindFunctionItem(kFunctionDpi), -1);
    EXPECT_EQ(panel.FindFunctionItem(kFunctionGunKey), -1);
    EXPECT_GE(panel.FindFunctionItem(kFunctionMacro), 0);
    // A DPI code (type 0x13) has no function here, so the layout is hidden. The media code after
    // it shows the panel again.
    panel.ShowKeyAssignment({{0, 0x13, 1, 0, 0}, {0, 0x20, 0, 4, 0}});
    EXPECT_FALSE(panel.Control("keyset_layout")->isVisibleTo(&panel));
    panel.ShowKeyAssignment({{0, 0x30, 0xE2, 0, 0}, {0, 0x20, 0, 4, 0}});
    EXPECT_TRUE(panel.Control("keyset_layout")->isVisibleTo(&panel));
    EXPECT_EQ(panel.SelectedFunction(), kFunctionMedia);
    // Packed is type, param1 and param2 as bytes from high to low: 0x30, 0xE2, 0x00 give 0x30E200.
    EXPECT_EQ(panel.ReadAssignment().Packed(), 0x30E200u);
}

// Key 3 gets library macro 0 in play mode 0. Then the whole 2048-byte macro area and the 33-byte
// key table are copied, to compare after the failed write.
TEST_F(PanelsOnSimulatedMouse, MacrosThatDoNotFitLeaveKeysAndMacrosAsTheyWere) {
    MakeMacro(2);
    OpenKey(3);
    keys->SelectFunction(kFunctionMacro);
    Find<QComboBox>("keyset_macro_combo")->setCurrentIndex(0);
    Find<QComboBox>("keyset_macro_over_combo")->setCurrentIndex(0);
    ASSERT_TRUE(Apply(3).Written());
    std::vector<uint8_t> area(2048), table(33);
    ASSERT_TRUE(Firmware().ReadArea(SimArea::kMacros, 0, area.data(), area.size()));
    ASSERT_TRUE(Firmware().ReadArea(SimArea::kKeyTable, 0, table.data(), table.size()));

    // 600 events do not fit the mouse's 2048 bytes.
    for (int i = 0; i < 600; ++i) macros->Model().InsertEvent(10, i % 2 == 0, 5);
    // The same macro, now grown by 600 events, is saved. Assigning it to key 5 must fail as
    // kDoesNotFit with tooMany above zero.
    ASSERT_TRUE(macros->Save());
    OpenKey(5);
    keys->SelectFunction(kFunctionMacro);
    Find<QComboBox>("keyset_macro_combo")->setCurrentIndex(0);
    const KeyWriteOutcome outcome = Apply(5);
    EXPECT_FALSE(outcome.Written());
    EXPECT_EQ(outcome.macros, devices::DeviceResult::kDoesNotFit);
    EXPECT_GT(outcome.tooMany, 0);
    std::vector<uint8_t> areaAfter(2048), tableAfter(33);
    ASSERT_TRUE(Firmware().ReadArea(SimArea::kMacros, 0, areaAfter.data(), areaAfter.size()));
    ASSERT_TRUE(Firmware().ReadArea(SimArea::kKeyTable, 0, tableAfter.data(), tableAfter.size()));
    // Byte-for-byte equal: neither the macro area nor key 3's earlier assignment changed, and key
    // 5 was not written.
    EXPECT_EQ(areaAfter, area);
    EXPECT_EQ(tableAfter, table);
    EXPECT_FALSE(Firmware().InConfig());
}

// The first file is five blocks of 1 << 20 spaces, 5,242,880 bytes, which is refused as kTooLarge
// without adding anything to the library. A path with no file gives kUnreadable.
TEST_F(PanelsOnSimulatedMouse, ImportRefusesLargeFilesAndKeepsNamesInsideTheFolder) {
    const std::string big = root + "/big.mac";
    {
        std::FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_TRUE(f);
        std::string block(1 << 20, ' ');
        for (int i = 0; i < 5; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(macros->ImportMacro(QString::fromStdString(big)), MacroImportResult::kTooLarge);
    EXPECT_EQ(macros->Library().Count(), 0u);
    EXPECT_EQ(macros->ImportMacro(QString::fromStdString(root + "/missing.mac")), MacroImportResult::kUnreadable);

    // A file naming another Guid is copied under the library's own name.
    const std::string small = root + "/evil.mac";
    {
        std::FILE* f = std::fopen(small.c_str(), "wb");
        // The Guid holds a relative path. The import must store the macro as "macro_1" and ignore
        // it.
        const char text[] = R"({"Guid":"../../escape","MacroName":"x","Events":[{"Type":10,"Action":"down","Button":4,"Delay":"5"}],"Version":64})";
        std::fwrite(text, 1, sizeof text - 1, f);
        std::fclose(f);
    }
    std::string name;
    ASSERT_EQ(macros->ImportMacro(QString::fromStdString(small), &name), MacroImportResult::kImported);
    EXPECT_EQ(name, "macro_1");
    EXPECT_EQ(macros->RowCount(), 1);
    const std::string path = macros->Library().MacroFilePath(0);
    // rfind with position 0 tests that the path starts with the mouse's user data folder. The
    // check after it confirms that no file was written next to root.
    EXPECT_EQ(path.rfind(mouse->UserDataDir(), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(root + "/escape.mac"));
}

// Recording through the hook: synthesized key and mouse events delivered to
// the grabbing window, with a controlled clock.
class Recording : public PanelsOnSimulatedMouse {
protected:
    // Every recording test starts with one empty macro being edited. The sink turns each hook
    // message into a call on the macro panel.
    void SetUp() override {
        PanelsOnSimulatedMouse::SetUp();
        macros->AddMacro();
        hook.SetEvdevOps({});  // the window grab alone, whatever this machine lets us read
        hook.SetSink([this](const std::string& message, uintptr_t wParam, intptr_t lParam) {
            // The mode is chosen by substring, tested in order: "PREVIOUS", then "LATER", then
            // anything with "SINGLE", otherwise append. A name holding two of these takes the
            // first that matches.
            const int mode = message.find("PREVIOUS") != std::string::npos ? kHookBefore
                             : message.find("LATER") != std::string::npos  ? kHookAfter
                             : message.find("SINGLE_") != std::string::npos || message.find("SINGLE") != std::string::npos
                                 ? kHookReplace
                                 : kHookAppend;
            // Messages naming "MSMACRO" carry a mouse record in lParam, and all others a keyboard
            // record. The cast relies on the hook passing the matching record type, and `now`
            // stamps the event with the test's clock.
            if (message.find("MSMACRO") != std::string::npos)
                macros->OnHookMouse(mode, wParam, *reinterpret_cast<const HookMouseRecord*>(lParam), now);
            else
                macros->OnHookKey(mode, wParam, *reinterpret_cast<const HookKeyboardRecord*>(lParam), now);
        });
    }
    // Recording times start from the current test clock. Install must return 1, with the page as
    // the grabbing window.
    void Start(int timeMode, int hookMode) {
        macros->StartRecording(timeMode, now);
        ASSERT_EQ(hook.Install(0, hookMode, page.get(), true, true), 1);
    }
    // Sets the clock before sending, so the sink stamps the event at `at`. The native scan code is
    // the evdev code plus 8, the offset of X keycodes, so A (30) is sent as 38.
    void Key(bool down, uint16_t evdev, uint32_t at, bool repeat = false) {
        now = at;
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, 0, Qt::NoModifier, evdev + 8, 0, 0, QString(), repeat);
        QApplication::sendEvent(page.get(), &e);
    }
    // Presses at the widget's centre, but the event goes to the page as the grabbing window, in
    // page coordinates. A release carries no held buttons.
    void Click(QWidget* on, bool down, uint32_t at) {
        now = at;
        const QPointF local(on->width() / 2.0, on->height() / 2.0);
        const QPointF global = on->mapToGlobal(local);
        QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, page->mapFromGlobal(global),
                      global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page.get(), &e);
    }
    QStringList Delays() {
        QStringList out;
        for (int i = 0; i < macros->RowCount(); ++i) out << macros->RowDelayText(i);
        return out;
    }
    CDeviceHook hook;
    // Clock in milliseconds; recording starts at 1000 unless a test moves it.
    uint32_t now = 1000;
};

// Each row's delay is the time to the next event, and the last row has 0. A down 1500 to up 1620
// gives 120, then 280 to B down, 60, and 40 to Caps Lock at 2000. The repeat at 1530 adds no row.
TEST_F(Recording, KeysThroughTheGrabBecomeRowsWithTheirDelays) {
    Start(kTimeRecord, kHookAppend);
    Key(true, 30, 1500);            // A
    Key(true, 30, 1530, true);      // repeat
    Key(false, 30, 1620);
    Key(true, 48, 1900);            // B
    Key(false, 48, 1960);
    Key(true, 58, 2000);            // Caps Lock goes on to the window
    hook.Uninstall();
    macros->StopRecording();
    EXPECT_EQ(Delays(), (QStringList{"120", "280", "60", "40", "0"}));
    // Rows 0 and 1 are the press and release of the same key, so they show one name.
    EXPECT_EQ(macros->RowNameText(0), macros->RowNameText(1));
    // Stopping saved the macro.
    const std::vector<Json::Value> saved = macros->Library().LoadMacro(0);
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0]["Delay"].asString(), "120");
}

// With time ignored, the two clicks on the macro list become two rows. The press and release on
// the stop button are not recorded, yet still emit clicked once.
TEST_F(Recording, TheStopButtonsClickIsLeftOutAndStopsTheRecording) {
    page->ShowFunctionSwitch(3);  // the macro tab
    Start(kTimeIgnore, kHookAppend);
    auto* stop = Find<QPushButton>("macro_btn_stopredio");
    ASSERT_TRUE(stop->isVisible());
    int stops = 0;
    QObject::connect(stop, &QPushButton::clicked, [&] { ++stops; });
    Click(Find<QWidget>("macro_name_list"), true, 1100);
    Click(Find<QWidget>("macro_name_list"), false, 1150);
    Click(stop, true, 1200);
    Click(stop, false, 1250);
    // Lets the queued click reach the stop button before counting rows.
    QApplication::processEvents();
    EXPECT_EQ(macros->RowCount(), 2);
    EXPECT_EQ(stops, 1);
    hook.Uninstall();
}

// Input read from /dev/input (fake nodes) arrives on the UI thread as the
// same messages; Qt's copies of what evdev already reported are left out;
// the keyboard's grab ends with the recording.
TEST_F(Recording, InputFromDevInputBecomesTheSameRows) {
    // The keyboard node is grabbed for the recording and the pointer node is only read.
    test::FakeEvdev fake;
    const std::string keyboard = "/dev/input/event3", mouseNode = "/dev/input/event4";
    fake.Add(keyboard, platform::kEvdevKeyboard);
    fake.Add(mouseNode, platform::kEvdevPointer);
    hook.SetEvdevOps(fake.Ops());
    page->ShowFunctionSwitch(3);
    Start(kTimeIgnore, kHookAppend);
    ASSERT_TRUE(hook.Evdev());
    EXPECT_TRUE(fake.Grabbed(keyboard));
    EXPECT_FALSE(fake.Grabbed(mouseNode));

    // Evdev values are 1 press, 2 repeat and 0 release. The repeat adds no row, so seven events
    // give six rows.
    fake.Key(keyboard, KEY_A, 1, 100);
    fake.Key(keyboard, KEY_A, 2, 110);  // repeat: no second row
    fake.Key(keyboard, KEY_A, 0, 120);
    fake.Key(mouseNode, BTN_SIDE, 1, 130);
    fake.Key(mouseNode, BTN_SIDE, 0, 140);
    fake.Key(keyboard, KEY_CAPSLOCK, 1, 150);
    fake.Key(keyboard, KEY_CAPSLOCK, 0, 160);
    // Rows arrive through the event loop, so the loop polls for up to 500 rounds of 5 ms, about
    // 2.5 s.
    for (int i = 0; i < 500 && macros->RowCount() < 6; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(macros->RowCount(), 6);
    // The re-sent Caps Lock coming back to the window, and a click the mouse
    // node already reported, add nothing; a key of a keyboard not read does.
    Key(true, 58, 1200);
    Click(Find<QWidget>("macro_name_list"), true, 1210);
    Click(Find<QWidget>("macro_name_list"), false, 1220);
    Key(true, 48, 1300);
    Key(false, 48, 1350);
    EXPECT_EQ(macros->RowCount(), 8);

    // Uninstalling releases the grab and closes every fake node, leaving zero open descriptors.
    hook.Uninstall();
    EXPECT_FALSE(hook.Evdev());
    EXPECT_FALSE(fake.Grabbed(keyboard));
    EXPECT_EQ(fake.OpenFds(), 0);
    macros->StopRecording();
    const std::vector<Json::Value> saved = macros->Library().LoadMacro(0);
    struct Want {
        int type;
        int button;
        const char* action;
    };
    // In order: A's pair, the side button as type 1 with button 0x08, Caps Lock, and B from the
    // window, each pressed then released.
    const Want want[] = {{10, 0x04, "down"}, {10, 0x04, "up"}, {1, 0x08, "down"}, {1, 0x08, "up"},
                         {10, 0x39, "down"}, {10, 0x39, "up"}, {10, 0x05, "down"}, {10, 0x05, "up"}};
    ASSERT_EQ(saved.size(), std::size(want));
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saved[i]["Type"].asInt(), want[i].type);
        EXPECT_EQ(saved[i]["Button"].asInt(), want[i].button);
        EXPECT_EQ(saved[i]["Action"].asString(), want[i].action);
    }
}

// Single-key capture stays with the window: no node is opened.
TEST_F(Recording, KeyCaptureLeavesDevInputAlone) {
    test::FakeEvdev fake;
    fake.Add("/dev/input/event3", platform::kEvdevKeyboard);
    hook.SetEvdevOps(fake.Ops());
    // kHookSingleKey opens no node and grabs nothing, yet the nodes remain readable.
    ASSERT_EQ(hook.Install(0, kHookSingleKey, page.get(), true, true), 1);
    EXPECT_FALSE(hook.Evdev());
    EXPECT_EQ(fake.Grabs("/dev/input/event3"), 0);
    EXPECT_TRUE(hook.EvdevReadable());
    hook.Uninstall();
}

// 1000 key events through the grab become 1000 rows in order, each delay
// the time to the next event. (The UI thread's delay while recording is
// measured by bench/panels/bench_macro_recording.)
TEST_F(Recording, ThousandKeyEventsBecomeThousandRows) {
    // 500 rounds of press and release give 1000 events. Presses fall at 2000 + 20i and releases 10
    // ms later, so every gap is 10 ms. Keys cycle through evdev 30 to 39, so rows 0 and 1 share a
    // name and row 2 does not.
    Start(kTimeRecord, kHookAppend);
    for (int i = 0; i < 500; ++i) {
        for (bool down : {true, false}) {
            Key(down, uint16_t(30 + i % 10), 2000 + uint32_t(i) * 20 + (down ? 0 : 10));
            QApplication::processEvents();
        }
    }
    hook.Uninstall();
    ASSERT_EQ(macros->RowCount(), 1000);
    const QStringList delays = Delays();
    for (int i = 0; i < 999; ++i) ASSERT_EQ(delays[i], QStringLiteral("10")) << i;
    EXPECT_EQ(delays[999], QStringLiteral("0"));
    EXPECT_EQ(macros->RowNameText(0), macros->RowNameText(1));
    EXPECT_NE(macros->RowNameText(1), macros->RowNameText(2));
}

}  // namespace
}  // namespace nx::panels

namespace nx::panels {
namespace {

// Pictures of the key panel and of the macro editor during a recording, for
// docs/screenshots (only when NXRB31_SCREENSHOT_DIR names a folder).
TEST_F(Recording, Screenshots) {
    // Runs only when the environment variable names a folder. English texts are loaded and
    // reapplied to the page and its panels before each picture is taken.
    const QString dir = qEnvironmentVariable("NXRB31_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "NXRB31_SCREENSHOT_DIR not set";
    ui::CResourceManager::GetInstance().LoadLanguage(QStringLiteral(NXRB31_SOURCE_DIR "/skin/lan_en.xml"));
    ui::CResourceManager::GetInstance().ReloadText(page.get());
    keys->RetranslateItems();
    macros->RetranslateRows();
    mouse->RefreshPanels();
    page->ApplyStyle(96);
    page->resize(1000, 760);
    page->ShowFunctionSwitch(2);
    RefreshKeyPanelMacros(page.get());
    OpenKey(3);
    keys->SetKeyName(KeyNameOf(*page, 3));
    keys->SelectFunction(kFunctionKeyboardKey);
    keys->SetCapturedKey({0, 0x20, 0, 0x04, 0});
    keys->SetModifierChoice(1);
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/key-panel.png")));

    page->ShowFunctionSwitch(3);
    Start(kTimeRecord, kHookAppend);
    // Evdev 29 is held around A's press and release, so the editor shows a four-row recording.
    Key(true, 29, 1200);
    Key(true, 30, 1340);
    Key(false, 30, 1410);
    Key(false, 29, 1500);
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/macro-editor-recording.png")));
    hook.Uninstall();

    page->ShowFunctionSwitch(10);
    if (auto* tab = Find<QPushButton>("shoot_Op_tab")) tab->setChecked(true);
    if (auto* tab = Find<QPushButton>("deng_Op_tab")) tab->setChecked(false);
    CShootControlUI* shoot = ShootPanelOf(page.get());
    ASSERT_TRUE(shoot);
    shoot->SelectGun(1);
    shoot->SelectBullet(4);
    ui::CResourceManager::GetInstance().ReloadText(page.get());
    shoot->ShowBullet();
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/recoil-panel.png")));
}

}  // namespace
}  // namespace nx::panels

namespace nx::panels {
namespace {

// The recoil panel on the mouse page: one bullet's edits in its file, the
// ends of the bullet list, a deleted file restored, and the four patterns
// as the recoil area of the simulated mouse.
TEST_F(PanelsOnSimulatedMouse, RecoilBulletsReachTheirFileAndTheMouse) {
    // Every gun's pattern file must parse before the bullets are edited.
    CShootControlUI* shoot = ShootPanelOf(page.get());
    ASSERT_TRUE(shoot);
    JsonFileStore store;
    for (int g = 0; g < kRecoilGuns; ++g) ASSERT_FALSE(store.ParseJsonFile(shoot->GunFilePath(g)).isNull()) << g;

    shoot->SelectGun(1);
    shoot->SelectBullet(2);
    qobject_cast<QAbstractButton*>(shoot->Control("bullet_x_check"))->setChecked(true);
    qobject_cast<QLineEdit*>(shoot->Control("bullet_x_eidt"))->setText(QStringLiteral("12"));
    qobject_cast<QLineEdit*>(shoot->Control("bullet_delay_eidt"))->setText(QStringLiteral("abc"));
    // Bullet 2 of gun 1 is saved with its x move of 12 and an unreadable delay text. The file then
    // holds a down event of type 4 with button 12 and delay 5, and still 180 events.
    shoot->SaveBullet();
    const Json::Value doc = store.ParseJsonFile(shoot->GunFilePath(1));
    const Json::Value& e = doc["Events"];
    EXPECT_EQ(e[14]["Type"].asInt(), 4);
    EXPECT_EQ(e[14]["Action"].asString(), "down");
    EXPECT_EQ(e[14]["Button"].asInt(), 12);
    EXPECT_EQ(e[14]["Delay"].asInt(), 5);
    EXPECT_EQ(e[16]["Button"].asInt(), 0);
    EXPECT_EQ(e[16]["Action"].asString(), "down");
    EXPECT_EQ(e[15]["Delay"].asInt(), 0);
    EXPECT_EQ(e.size(), 180u);

    // Selection is clamped to the list: −5 gives bullet 0 and 41 gives 29, the last one. The label
    // counts from 1, so it shows "30".
    shoot->SelectBullet(-5);
    EXPECT_EQ(shoot->CurrentBullet(), 0);
    shoot->SelectBullet(shoot->CurrentBullet() + 1 + 40);
    EXPECT_EQ(shoot->CurrentBullet(), 29);
    EXPECT_EQ(qobject_cast<QLabel*>(shoot->Control("bullet_select_index"))->text(), QStringLiteral("30"));

    // A deleted pattern comes back from the default folder.
    std::filesystem::remove(shoot->GunFilePath(3));
    shoot->InitShootPanel();
    EXPECT_EQ(store.ParseJsonFile(shoot->GunFilePath(3)), store.ParseJsonFile(DefaultDataDir() + RecoilFileName(3)));

    // The simulated mouse's recoil area must equal BuildRecoilArea over all gun files packed
    // again. The parsed area then shows bullet 2 of gun 1 as event 14 of sequence 1.
    ASSERT_EQ(mouse->WriteRecoilPatterns(), devices::DeviceResult::kOk);
    std::array<devices::EventSequence, devices::kRecoilPatternCount> patterns;
    for (int g = 0; g < kRecoilGuns; ++g) patterns[size_t(g)] = PackEventsOfFile(shoot->GunFilePath(g));
    const std::vector<uint8_t> expected = devices::BuildRecoilArea(patterns);
    ASSERT_FALSE(expected.empty());
    std::vector<uint8_t> area(expected.size());
    ASSERT_TRUE(Firmware().ReadArea(SimArea::kRecoil, 0, area.data(), area.size()));
    EXPECT_EQ(area, expected);
    // Bullet 2 of gun 1 as the mouse holds it: a move left of 12 after 5 ms.
    const auto sequences = ParseSequenceArea(area.data(), area.size());
    ASSERT_TRUE(sequences);
    const PackedMacroEvent move = (*sequences)[1][14];
    EXPECT_EQ(move.Delay(), 5);
    EXPECT_EQ(move.typeAndAction, 0x84);
    EXPECT_EQ(move.button, 12);
    EXPECT_FALSE(Firmware().InConfig());
}

}  // namespace
}  // namespace nx::panels
