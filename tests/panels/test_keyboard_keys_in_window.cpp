// The key panel and the macro editor in the main window with the simulated
// keyboard behind it: functions chosen for keyboard keys, macros recorded
// through the window's grab with real Qt key events, edited, assigned and
// deleted; the keyboard's key table and macro area are read back from the
// simulator's memory. Refused and lost writes are shown and leave the
// keyboard out of configuration mode.
#include <gtest/gtest.h>

#include "tests/support/ShellTestSetup.h"
#include "tests/support/DeviceWritesWait.h"

#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/DeviceList.h"
#include "app/DevicePages.h"
#include "app/KeyMacroControllers.h"
#include "app/MainWnd.h"
#include "app/MainWndRoutes.h"
#include "app/MsgWnd.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/KeyboardPicture.h"
#include "link/CommandReport.h"
#include "link/DeviceLink.h"
#include "panels/HookKeys.h"
#include "panels/KeyPanels.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "platform/qt/MessageRegistry.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"

namespace nx {
namespace {

using sim::SimArea;
using sim::SimDevice;
using sim::SimFaultKind;
using sim::SimLink;
using Code = std::array<uint8_t, 3>;

using test::WaitFor;

// The message boxes the window raises, answered yes.
struct Boxes {
    static inline std::vector<QString> texts;
    static int Respond(const QString&, const QString& text, int) {
        texts.push_back(text);
        return 1;
    }
};

// Logical keys of the keyboard used here, each with a code of its own.
enum Key : int { kEsc = 0, kQ = 43, kW = 44, kE = 45, kR = 46, kT = 47, kA = 64, kS = 65, kD = 66, kF = 67, kG = 68, kH = 69, kJ = 70 };

// evdev key codes of the keys recorded.
enum Evdev : uint16_t { kEvA = 30, kEvB = 48, kEvC = 46, kEvD = 32, kEvE = 18, kEvLCtrl = 29, kEvLShift = 42 };

// One sequence of the macro area: its events as packed on the device.
using Sequence = std::vector<std::array<uint8_t, 4>>;

class KeyboardKeysInWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::PrepareWindowTests();
    }
    void SetUp() override {
        // Each test starts from an empty macro library and default profiles.
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", home_->path().toLocal8Bit());
        g_systemAwake = true;
        Boxes::texts.clear();
        SetMessageBoxResponder(Boxes::Respond);
        simulator_ = sim::InstallSimulator({{}, false});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kKeyboard, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitFor([this] { return Keyboard() && Keyboard()->GetDeviceInfo().keySlots != 0; }));
        page_ = qobject_cast<pages::CKeyboardDevicePageUI*>(FindDevicePage(*window_, Keyboard()));
        ASSERT_NE(page_, nullptr);
        keys_ = panels::KeyPanelOf(page_);
        macros_ = panels::MacroPanelOf(page_);
        ASSERT_TRUE(keys_ && macros_);
        keymacro::SetRecordingClock([this] { return now_; });
        initialTable_ = Table();
    }
    void TearDown() override {
        keymacro::SetRecordingClock(nullptr);
        window_.reset();
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
        SetMessageBoxResponder(nullptr);
    }

    devices::CNadrelKeyboardDevice* Keyboard() {
        return dynamic_cast<devices::CNadrelKeyboardDevice*>(CurrentDevice(*window_));
    }
    sim::SimFirmware& Firmware() { return *simulator_->Firmware(SimDevice::kKeyboard); }
    template <typename T = QWidget>
    T* Control(const char* name) {
        T* found = page_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Notify(const char* type, QWidget* sender, ui::WPARAM wParam = 0) {
        ASSERT_NE(sender, nullptr);
        ui::TNotifyUI msg;
        msg.sType = QString::fromLatin1(type);
        msg.pSender = sender;
        msg.senderName = sender->objectName();
        msg.wParam = wParam;
        window_->Notify(msg);
    }
    // A field takes or loses the focus.
    static void Focus(QWidget* field, bool in) {
        ASSERT_NE(field, nullptr);
        QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut);
        QApplication::sendEvent(field, &e);
    }
    // The click, and the device writes it queued sent.
    void Click(const char* name) {
        auto* button = qobject_cast<QAbstractButton*>(Control(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
        EXPECT_TRUE(test::WaitForDeviceWrites(Keyboard()));
    }
    // A click on the key's button in the keyboard picture.
    void OpenKey(int key) {
        auto* button = qobject_cast<QAbstractButton*>(page_->KeyButton(key));
        ASSERT_NE(button, nullptr) << key;
        button->click();
        ASSERT_EQ(Keyboard()->GetSelectedKey(), key);
    }
    // The whole key table in the keyboard's memory.
    std::vector<uint8_t> Table() {
        EXPECT_TRUE(test::WaitForDeviceWrites(Keyboard()));
        std::vector<uint8_t> table(3 * size_t(Keyboard()->GetDeviceInfo().keySlots));
        EXPECT_TRUE(Firmware().ReadArea(SimArea::kKeyTable, 0, table.data(), table.size()));
        return table;
    }
    size_t SlotOf(int key) {
        const uint8_t slot = Keyboard()->GetKeyIndexMap()[size_t(key)];
        EXPECT_NE(slot, devices::kKeyboardNone) << key;
        return slot;
    }
    Code SlotCode(int key) {
        const std::vector<uint8_t> table = Table();
        const size_t s = SlotOf(key);
        return {table[3 * s], table[3 * s + 1], table[3 * s + 2]};
    }
    // The macro area's sequences; empty when the area holds no valid header.
    std::vector<Sequence> MacroArea() {
        EXPECT_TRUE(test::WaitForDeviceWrites(Keyboard()));
        const std::vector<uint8_t> area = Firmware().Area(SimArea::kMacros);
        std::vector<Sequence> out;
        if (area.size() < 16 || area[0] != 0xAA || area[1] != 0x55) return out;
        const size_t total = area[2] | size_t(area[3]) << 8;
        const size_t n = area[4] | size_t(area[5]) << 8;
        EXPECT_LE(total, area.size());
        for (size_t j = 0; j < n; ++j) {
            const size_t at = area[16 + 2 * j] | size_t(area[17 + 2 * j]) << 8;
            const size_t count = area[at] | size_t(area[at + 1]) << 8;
            Sequence seq;
            for (size_t e = 0; e < count; ++e) {
                const size_t p = at + 4 + 4 * e;
                seq.push_back({area[p], area[p + 1], area[p + 2], area[p + 3]});
            }
            out.push_back(seq);
        }
        return out;
    }
    // A key pressed or released on the machine while the window holds the
    // grab: the Qt event with the native scan code X11 and Wayland give.
    void Key(bool down, uint16_t evdev, uint32_t at) {
        now_ = at;
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, 0, Qt::NoModifier, evdev + 8u, 0, 0);
        QApplication::sendEvent(window_.get(), &e);
    }
    void Tap(uint16_t evdev, uint32_t at, uint32_t held = 40) {
        Key(true, evdev, at);
        Key(false, evdev, at + held);
    }
    void SelectMacro(int i) { macros_->NameList()->setCurrentRow(i); }
    // Assigns macro `macro` with play mode `mode` (4: repeat `repeat` times)
    // to the open key through the panel's lists.
    void ChooseMacro(int macro, int mode, int repeat = 0) {
        keys_->SelectFunction(panels::kFunctionMacro);
        if (mode == panels::kPlayModeRepeat) Control<QLineEdit>("keyset_macro_cycle_edit")->setText(QString::number(repeat));
        Control<QComboBox>("keyset_macro_over_combo")->setCurrentIndex(mode);
        Control<QComboBox>("keyset_macro_combo")->setCurrentIndex(macro);
        Click("key_butt_keysave");
    }
    uint32_t Delay(const std::array<uint8_t, 4>& e) { return e[0] | uint32_t(e[1]) << 8; }
    // Sets the panel's controls without the lists applying on their own, so
    // that "key_butt_keysave" makes the one write.
    void PrepareQuietly(int function, const char* combo, int index) {
        keys_->SelectFunction(function);
        QComboBox* list = Control<QComboBox>(combo);
        const QSignalBlocker block(list);
        list->setCurrentIndex(index);
    }

    std::unique_ptr<QTemporaryDir> home_;
    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    pages::CKeyboardDevicePageUI* page_ = nullptr;
    panels::CKeySetControlUI* keys_ = nullptr;
    panels::CMacroControlUI* macros_ = nullptr;
    std::vector<uint8_t> initialTable_;
    uint32_t now_ = 1000;
};

// Every function group the keyboard offers, chosen in the panel for a key of
// its own; afterwards exactly those slots differ from the keyboard's table.
TEST_F(KeyboardKeysInWindow, EachFunctionGroupLandsInItsKeysSlotAndNowhereElse) {
    struct Case {
        const char* what;
        int key;
        std::function<void()> choose;
        Code code;
    };
    auto combo = [this](int function, const char* name, int index) {
        return [=, this] {
            keys_->SelectFunction(function);
            Control<QComboBox>(name)->setCurrentIndex(index);
            Click("key_butt_keysave");
        };
    };
    auto edits = [this](int function, std::vector<std::pair<const char*, const char*>> texts, const char* combo = nullptr,
                        int index = 0) {
        return [=, this] {
            keys_->SelectFunction(function);
            if (combo) Control<QComboBox>(combo)->setCurrentIndex(index);
            for (const auto& [name, text] : texts) Control<QLineEdit>(name)->setText(QLatin1String(text));
            Click("key_butt_keysave");
        };
    };
    // A key captured in "keyset_keyboard_text_edit" with a modifier choice.
    auto captured = [this](uint16_t evdev, int modifier) {
        return [=, this] {
            keys_->SelectFunction(panels::kFunctionKeyboardKey);
            Focus(Control("keyset_keyboard_text_edit"), true);
            Key(true, evdev, now_ + 10);
            Key(false, evdev, now_ + 10);
            Focus(Control("keyset_keyboard_text_edit"), false);
            if (modifier >= 0) {
                keys_->SetModifierChoice(modifier);
                Click("key_butt_keysave");
            }
        };
    };
    const Case cases[] = {
        {"mouse button (right)", kA, combo(panels::kFunctionMouseButton, "keyset_mousekey_combo", 2), {0x10, 0x02, 0x00}},
        {"swing 3 x, delay 5, direction 1, speed 10", kS,
         edits(panels::kFunctionSwing, {{"keyset_mouseswing_num_edit", "3"}, {"keyset_mouseswing_delay_edit", "5"}, {"keyset_mouseswing_speed_edit", "10"}},
               "keyset_mouseswing_combo", 1),
         {0x11, 0x35, 0x8A}},
        {"wheel direction 1, speed 10", kD,
         edits(panels::kFunctionWheel, {{"keyset_mousewheel_num_edit", "1"}, {"keyset_mousewheel_delay_edit", "0"}, {"keyset_mousewheel_speed_edit", "10"}},
               "keyset_mousewheel_combo", 1),
         {0x12, 0x10, 0xF6}},
        {"fire", kF, edits(panels::kFunctionFire, {{"keyset_mousefire_interval_edit", "20"}, {"keyset_mousefire_num_edit", "3"}}), {0x14, 0x14, 0x03}},
        {"captured key B", kG, captured(kEvB, -1), {0x20, 0x00, 0x05}},
        {"captured key B with Shift", kH, captured(kEvB, 2), {0x20, 0x02, 0x05}},
        {"captured modifier alone", kEsc, captured(kEvLCtrl, -1), {0x20, 0x01, 0x00}},
        {"disabled: keyboard key with no key", kJ, [this] {
             keys_->SelectFunction(panels::kFunctionKeyboardKey);
             Click("key_butt_keysave");
         },
         {0x20, 0x00, 0x00}},
        {"media: play", kQ, combo(panels::kFunctionMedia, "keyset_media_combo", 1), {0x30, 0xCD, 0x00}},
        {"system: sleep", kW, combo(panels::kFunctionSystem, "keyset_system_combo", 1), {0x40, 0x02, 0x00}},
        {"shortcut 1", kE, combo(panels::kFunctionShortcut, "keyset_combokey_combo", 1), {0x20, 0x01, 0x11}},
    };
    std::vector<uint8_t> want = initialTable_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenKey(c.key);
        c.choose();
        EXPECT_EQ(SlotCode(c.key), c.code);
        std::copy(c.code.begin(), c.code.end(), want.begin() + std::ptrdiff_t(3 * SlotOf(c.key)));
        EXPECT_FALSE(Firmware().InConfig());
    }
    EXPECT_EQ(Table(), want);
    EXPECT_TRUE(Boxes::texts.empty());

    // Default gives the key its own code back.
    OpenKey(kS);
    Click("key_butt_keydefalut");
    EXPECT_EQ(SlotCode(kS), (Code{0x20, 0x00, 0x16}));
    // The keyboard has no DPI and no gun key functions.
    EXPECT_EQ(keys_->FindFunctionItem(panels::kFunctionDpi), -1);
    EXPECT_EQ(keys_->FindFunctionItem(panels::kFunctionGunKey), -1);
}

// A function chosen in the list opens its page on a choice, never on an
// empty list, and applies it at once: the first entry (or an 80 ms,
// 2-shot fire key, a slow single swing or wheel step) for a key that does something else, and never a choice
// left on the page by the key opened before.
TEST_F(KeyboardKeysInWindow, AFunctionChosenInTheListStartsOnItsFirstEntry) {
    Click("macro_btn_name_add");
    Click("macro_btn_starredio");
    Tap(kEvA, 1100);
    Click("macro_btn_stopredio");
    // S plays media "play": its page shows that when S is open again.
    OpenKey(kS);
    PrepareQuietly(panels::kFunctionMedia, "keyset_media_combo", 1);
    Click("key_butt_keysave");
    ASSERT_EQ(SlotCode(kS), (Code{0x30, 0xCD, 0x00}));
    OpenKey(kA);
    OpenKey(kS);
    EXPECT_EQ(keys_->SelectedFunction(), panels::kFunctionMedia);
    EXPECT_EQ(Control<QComboBox>("keyset_media_combo")->currentIndex(), 1);

    struct Case {
        const char* what;
        int function;
        std::vector<const char*> lists;                       // each on its first entry
        std::vector<std::pair<const char*, const char*>> edits;  // and these texts
        Code code;
    };
    const Case cases[] = {
        {"mouse button: left", panels::kFunctionMouseButton, {"keyset_mousekey_combo"}, {}, {0x10, 0x01, 0x00}},
        {"shortcut: open", panels::kFunctionShortcut, {"keyset_combokey_combo"}, {}, {0x20, 0x01, 0x12}},
        {"media: first entry", panels::kFunctionMedia, {"keyset_media_combo"}, {}, {0x30, 0x83, 0x01}},
        {"system: power", panels::kFunctionSystem, {"keyset_system_combo"}, {}, {0x40, 0x01, 0x00}},
        {"macro 0, once per press", panels::kFunctionMacro, {"keyset_macro_combo", "keyset_macro_over_combo"}, {},
         {0x70, 0x00, 0x00}},
        {"fire: 80 ms, 2 shots", panels::kFunctionFire, {},
         {{"keyset_mousefire_interval_edit", "80"}, {"keyset_mousefire_num_edit", "2"}}, {0x14, 0x50, 0x02}},
        {"pointer swing: left, once, slow", panels::kFunctionSwing, {"keyset_mouseswing_combo"},
         {{"keyset_mouseswing_num_edit", "1"}, {"keyset_mouseswing_delay_edit", "1"}, {"keyset_mouseswing_speed_edit", "10"}},
         {0x11, 0x11, 0x0A}},
        {"wheel: up, once, slow", panels::kFunctionWheel, {"keyset_mousewheel_combo"},
         {{"keyset_mousewheel_num_edit", "1"}, {"keyset_mousewheel_delay_edit", "1"}, {"keyset_mousewheel_speed_edit", "10"}},
         {0x12, 0x11, 0x0A}},
    };
    auto* functions = Control<QComboBox>("keyset_function_combo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // D does its own key; S, opened before, left "play" on the media page.
        OpenKey(kS);
        OpenKey(kD);
        functions->setCurrentIndex(keys_->FindFunctionItem(c.function));
        EXPECT_EQ(SlotCode(kD), c.code);
        for (const char* list : c.lists) EXPECT_EQ(Control<QComboBox>(list)->currentIndex(), 0) << list;
        for (const auto& [name, text] : c.edits) EXPECT_EQ(Control<QLineEdit>(name)->text(), QLatin1String(text)) << name;
        Click("key_butt_keydefalut");
        EXPECT_EQ(SlotCode(kD), (Code{0x20, 0x00, 0x07}));
    }
    EXPECT_TRUE(Boxes::texts.empty());
}

// Stepping through the function list with the arrow keys applies each
// step, but a key-table write waiting on the keyboard's writer gives way to
// the newer one: the keyboard gets one or two writes, and the last step.
TEST_F(KeyboardKeysInWindow, BrowsingTheFunctionListWritesTheNewestStepOnly) {
    OpenKey(kF);
    // What one key-table write costs on the wire.
    const uint32_t start = Firmware().CommandCount(link::CMD_WRITE_KEY_TABLE);
    PrepareQuietly(panels::kFunctionMedia, "keyset_media_combo", 1);
    Click("key_butt_keysave");
    const uint32_t perWrite = Firmware().CommandCount(link::CMD_WRITE_KEY_TABLE) - start;
    ASSERT_GT(perWrite, 0u);
    Click("key_butt_keydefalut");

    auto* functions = Control<QComboBox>("keyset_function_combo");
    functions->setFocus();
    const uint32_t before = Firmware().CommandCount(link::CMD_WRITE_KEY_TABLE);
    // Default, mouse button, keyboard key, shortcut, media.
    for (int step = 0; step < 4; ++step) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(functions, &down);
    }
    ASSERT_EQ(keys_->SelectedFunction(), panels::kFunctionMedia);
    EXPECT_TRUE(test::WaitForDeviceWrites(Keyboard()));
    const uint32_t writes = (Firmware().CommandCount(link::CMD_WRITE_KEY_TABLE) - before) / perWrite;
    EXPECT_GE(writes, 1u);
    EXPECT_LE(writes, 2u);
    // The keyboard holds the last step: media's first entry.
    EXPECT_EQ(SlotCode(kF), (Code{0x30, 0x83, 0x01}));
    EXPECT_TRUE(Boxes::texts.empty());
}

// Three macros recorded in the three time modes and edited in the editor,
// assigned with play and repeat modes: the keyboard's macro area holds the
// used ones in the order of the keys, the key table names them by that
// order; deleting a used macro renumbers the rest and frees its key.
TEST_F(KeyboardKeysInWindow, RecordedMacrosReachTheMacroAreaRenumbered) {
    // macro_1, recorded times: A down, 80 ms, A up, 120 ms, B down, 60 ms, B up.
    Click("macro_btn_name_add");
    Click("macro_btn_starredio");
    ASSERT_TRUE(keymacro::RecordingRuns(*window_));
    Key(true, kEvA, 1100);
    Key(false, kEvA, 1180);
    Key(true, kEvB, 1300);
    Key(false, kEvB, 1360);
    Click("macro_btn_stopredio");
    ASSERT_FALSE(keymacro::RecordingRuns(*window_));

    // macro_2, fixed delay 50 ms: C down, C up.
    Click("macro_btn_name_add");
    Control<QCheckBox>("macro_check_time")->setChecked(true);
    Control<QLineEdit>("macro_fixed_time_edit")->setText(QStringLiteral("50"));
    Click("macro_btn_starredio");
    Tap(kEvC, 2000, 300);
    Click("macro_btn_stopredio");
    Control<QCheckBox>("macro_check_time")->setChecked(false);

    // macro_3: Shift down, D down, D up, Shift up recorded; then E inserted
    // after the D down row with times ignored (D down's delay becomes 0);
    // then the Shift up row deleted.
    Click("macro_btn_name_add");
    Click("macro_btn_starredio");
    Key(true, kEvLShift, 3000);
    Tap(kEvD, 3100, 30);
    Key(false, kEvLShift, 3200);
    Click("macro_btn_stopredio");
    ASSERT_EQ(macros_->RowCount(), 4);
    macros_->SelectRow(1);
    macros_->ChooseRowMenuEntry(QStringLiteral("redio_later_ignore_time"));
    ASSERT_TRUE(keymacro::RecordingRuns(*window_));
    Tap(kEvE, 3500, 20);
    Click("macro_btn_stopredio");
    ASSERT_EQ(macros_->RowCount(), 6);  // Shift, D, E, E, D, Shift
    macros_->SelectRow(5);
    Click("macro_btn_delete");
    ASSERT_EQ(macros_->RowCount(), 5);
    ASSERT_EQ(macros_->Library().Count(), 3u);

    // Q plays macro_3 while held, W repeats macro_1 three times, E plays
    // macro_3 until pressed again: macro_3 is device macro 0, macro_1 is 1.
    OpenKey(kQ);
    ChooseMacro(2, 1);
    OpenKey(kW);
    ChooseMacro(0, panels::kPlayModeRepeat, 3);
    OpenKey(kE);
    ChooseMacro(2, 2);
    EXPECT_TRUE(Boxes::texts.empty());
    EXPECT_EQ(SlotCode(kQ), (Code{0x70, 0x00, 0x01}));
    EXPECT_EQ(SlotCode(kW), (Code{0x71, 0x01, 0x03}));
    EXPECT_EQ(SlotCode(kE), (Code{0x70, 0x00, 0x02}));

    const uint8_t down = 0x80;
    const Sequence macro3 = {
        {100, 0, down | 9, 0x02}, {0, 0, down | 10, 0x07}, {0, 0, down | 10, 0x08}, {0, 0, 10, 0x08}, {70, 0, 10, 0x07}};
    const Sequence macro1 = {{80, 0, down | 10, 0x04}, {120, 0, 10, 0x04}, {60, 0, down | 10, 0x05}, {0, 0, 10, 0x05}};
    std::vector<Sequence> area = MacroArea();
    ASSERT_EQ(area.size(), 2u);
    EXPECT_EQ(area[0], macro3);
    EXPECT_EQ(area[1], macro1);

    // The fixed-delay macro as the library holds it: every row 50.
    const std::vector<Json::Value> fixed = macros_->Library().LoadMacro(1);
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_EQ(fixed[0]["Delay"].asString(), "50");
    EXPECT_EQ(fixed[1]["Delay"].asString(), "50");

    // Editing a used macro rewrites the area at once: macro_1's first delay.
    SelectMacro(0);
    ASSERT_EQ(macros_->RowCount(), 4);
    // The delay edited in place in the row's field, closed with Enter.
    QListView* rows = macros_->ActionList();
    rows->edit(rows->model()->index(0, 0));
    auto* delay = rows->findChild<QLineEdit*>(QStringLiteral("macro_delay"));
    ASSERT_NE(delay, nullptr);
    delay->selectAll();
    delay->insert(QStringLiteral("300"));  // as typed
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(delay, &enter);
    QApplication::processEvents();  // the field closes queued
    EXPECT_TRUE(test::WaitForDeviceWrites(Keyboard()));
    EXPECT_EQ(macros_->Library().LoadMacro(0).at(0)["Delay"].asString(), "300");
    EXPECT_EQ(macros_->RowDelayText(0), "300");
    area = MacroArea();
    ASSERT_EQ(area.size(), 2u);
    EXPECT_EQ(Delay(area[1][0]), 300u);

    // Deleting macro_1 (W uses it: two questions): W gets its own key back,
    // macro_3 becomes library macro 1 and stays device macro 0.
    SelectMacro(0);
    Click("macro_btn_name_sub");
    EXPECT_EQ(Boxes::texts.size(), 2u);
    ASSERT_EQ(macros_->Library().Count(), 2u);
    EXPECT_EQ(SlotCode(kW), (Code{0x20, 0x00, 0x1A}));
    EXPECT_EQ(SlotCode(kQ), (Code{0x70, 0x00, 0x01}));
    EXPECT_EQ(SlotCode(kE), (Code{0x70, 0x00, 0x02}));
    area = MacroArea();
    ASSERT_EQ(area.size(), 1u);
    EXPECT_EQ(area[0], macro3);
    EXPECT_EQ(Keyboard()->GetKeyList()[kQ].current.param1, 1);
    EXPECT_FALSE(Firmware().InConfig());
}

// A macro larger than the keyboard's macro area: the user is told how many
// events are too many, and neither the area nor the key table changes.
TEST_F(KeyboardKeysInWindow, AMacroThatDoesNotFitIsReportedAndNothingIsWritten) {
    Click("macro_btn_name_add");
    Click("macro_btn_starredio");
    Tap(kEvA, 1100);
    Click("macro_btn_stopredio");
    OpenKey(kR);
    ChooseMacro(0, 0);
    ASSERT_EQ(SlotCode(kR), (Code{0x70, 0x00, 0x00}));
    const std::vector<uint8_t> table = Table();
    const std::vector<uint8_t> area = Firmware().Area(SimArea::kMacros);

    // Saving the used macro grown past the area is refused as a whole.
    const size_t capacity = Firmware().AreaSize(SimArea::kMacros);
    const size_t events = (capacity - 16 - 6) / 4 + 1;
    for (size_t i = 0; i < events; ++i) macros_->Model().InsertEvent(10, i % 2 == 0, 5);
    Click("macro_btn_save");
    // About the events too many, plus one: (total - capacity) / 4 + 1.
    const size_t total = 16 + 6 + 4 * (events + 2);
    const QString tooMany = QString::number((total - capacity) / 4 + 1);
    ASSERT_EQ(Boxes::texts.size(), 1u);
    EXPECT_TRUE(Boxes::texts[0].contains(tooMany)) << Boxes::texts[0].toStdString();
    EXPECT_EQ(Firmware().Area(SimArea::kMacros), area);
    EXPECT_EQ(Table(), table);

    // So is a second key naming it: the key table keeps the key's own code.
    OpenKey(kT);
    ChooseMacro(0, 1);
    ASSERT_GE(Boxes::texts.size(), 2u);
    EXPECT_EQ(Boxes::texts.back(), Boxes::texts[0]);
    EXPECT_EQ(Firmware().Area(SimArea::kMacros), area);
    EXPECT_EQ(Table(), table);
    EXPECT_FALSE(Firmware().InConfig());
}

// A refused, unanswered or lost write of the key table or of the macro
// area: the user is told which of the two the keyboard did not take, the
// keyboard is not left in configuration mode, a key table naming macros the
// keyboard did not take is not written, and the key, its profile and the
// panel go back to what the keyboard holds.
TEST_F(KeyboardKeysInWindow, FailedWritesAreShownAndEndTheConfiguration) {
    Click("macro_btn_name_add");
    Click("macro_btn_starredio");
    Tap(kEvA, 1100);
    Click("macro_btn_stopredio");
    struct Case {
        SimFaultKind kind;
        uint8_t command;
        bool macro;  // the key is given the macro (the area is written first)
        const char* told;
    };
    const Case cases[] = {
        {SimFaultKind::kStatusFF, link::CMD_WRITE_KEY_TABLE, false, "message_key_table_failed_text"},
        {SimFaultKind::kLostWrite, link::CMD_WRITE_KEY_TABLE, false, "message_key_table_failed_text"},
        {SimFaultKind::kNoReply, link::CMD_BEGIN_CONFIG, false, "message_key_table_failed_text"},
        {SimFaultKind::kStatusFE, link::CMD_WRITE_MACROS, true, "message_text_7"},
        {SimFaultKind::kLostWrite, link::CMD_WRITE_MACROS, true, "message_text_7"},
    };
    const Code own = {0x20, 0x00, 0x15};
    auto prepare = [this](bool macro) {
        if (macro) {
            PrepareQuietly(panels::kFunctionMacro, "keyset_macro_over_combo", 0);
            PrepareQuietly(panels::kFunctionMacro, "keyset_macro_combo", 0);
        } else {
            PrepareQuietly(panels::kFunctionMedia, "keyset_media_combo", 1);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::FaultKindName(c.kind)) + " on command " + std::to_string(c.command));
        Boxes::texts.clear();
        const std::vector<uint8_t> table = Table();
        const std::vector<uint8_t> area = Firmware().Area(SimArea::kMacros);
        OpenKey(kR);
        prepare(c.macro);
        simulator_->InjectFault(SimDevice::kKeyboard, SimLink::kCable, {c.kind, c.command, 0, 1, 0});
        Click("key_butt_keysave");
        simulator_->ClearFaults(SimDevice::kKeyboard, SimLink::kCable);
        ASSERT_FALSE(Boxes::texts.empty());
        EXPECT_EQ(Boxes::texts.back(), TranslateTextId(QLatin1String(c.told)));
        EXPECT_FALSE(Firmware().InConfig());
        EXPECT_EQ(Table(), table);
        if (c.command != link::CMD_WRITE_MACROS) {
            EXPECT_EQ(Firmware().Area(SimArea::kMacros), area);
        }
        // The key does what the keyboard holds: its own key, in the key
        // list, the saved profile and the panel.
        const KeyAction held = Keyboard()->GetKeyList()[kR].current;
        EXPECT_EQ((Code{held.type, held.param1, held.param2}), own);
        Keyboard()->OpenProfileFiles();
        const KeyAction saved = Keyboard()->Profile().GetKeyList()[kR].current;
        EXPECT_EQ((Code{saved.type, saved.param1, saved.param2}), own);
        EXPECT_EQ(keys_->SelectedFunction(), panels::kFunctionDefault);
        // The same choice again goes through once the keyboard answers.
        Boxes::texts.clear();
        prepare(c.macro);
        Click("key_butt_keysave");
        EXPECT_TRUE(Boxes::texts.empty());
        EXPECT_EQ(SlotCode(kR), c.macro ? (Code{0x70, 0x00, 0x00}) : (Code{0x30, 0xCD, 0x00}));
        // Back to its own key for the next case.
        Click("key_butt_keydefalut");
        EXPECT_EQ(SlotCode(kR), own);
    }
}

}  // namespace
}  // namespace nx
