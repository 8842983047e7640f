// What a key does, as text, in English and in Chinese: a table of key codes
// read through the code tables and translated by the language files the
// program ships; every name key the tables use has a text in both files.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "devices/KeyTexts.h"
#include "devices/KeyboardKeyTable.h"

namespace nx::devices {
namespace {

// Entities are replaced in array order with &amp; last, so "&amp;lt;" becomes "&lt;" and not "<".
// Each search resumes one past the replacement, so a freshly produced "&" is not read again.
std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::char_traits<char>::length(from), to);
    return s;
}

// id -> text of a language file.
std::map<std::string, std::string> ReadLanguage(const char* name) {
    std::ifstream in(std::string(NXRB31_SOURCE_DIR) + "/skin/" + name);
    std::map<std::string, std::string> texts;
    static const std::regex entry(R"re(<Text id="([^"]*)" value="([^"]*)"\s*/>)re");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, entry)) texts[Unescape(m[1])] = Unescape(m[2]);
    }
    return texts;
}

struct Languages {
    std::map<std::string, std::string> en = ReadLanguage("lan_en.xml");
    std::map<std::string, std::string> cn = ReadLanguage("lan_cn.xml");
};
// The files are parsed once, on first use, and shared by every test.
const Languages& Texts() {
    static const Languages languages;
    return languages;
}

// As the page translates: the key itself when it has no text.
TextTranslator In(const std::map<std::string, std::string>& texts) {
    return [&texts](const std::string& key) {
        const auto it = texts.find(key);
        return it == texts.end() ? key : it->second;
    };
}

constexpr const char* kNone = "<no text>";
constexpr const char* kOff = "\xE5\x85\xB3\xE9\x97\xAD";

// nullopt prints as kNone, so the expected columns can name "no text" as a plain string.
std::string Shown(std::optional<std::string> text) { return text ? *text : kNone; }

// Macro codes index the macros list. 0x70 with parameter 1 gives "Build", 0x71 with parameter 2
// gives "Jump", and 0x70 with parameter 5 is past the three entries and has no text. The same code
// can read differently by device, as with 0x72 and 0xD0.
TEST(KeyTexts, CodesReadInBothLanguages) {
    const std::vector<std::string> macros = {"Reload", "Build", "Jump"};
    const struct {
        KeyCode code;
        KeyTextDevice device;
        const char* en;
        const char* cn;
    } cases[] = {
        // Modifier and key combined; only the names that match a parameter.
        {{0x20, 0x01, 0x04}, KeyTextDevice::kMouse, "Left Ctrl+A", "左Ctrl+A"},
        {{0x20, 0x03, 0x04}, KeyTextDevice::kMouse, "A", "A"},
        // Two modifiers, or a key without a name: a zero parameter names nothing.
        {{0x20, 0x05, 0x00}, KeyTextDevice::kKeyboard, kNone, kNone},
        {{0x20, 0x00, 0x70}, KeyTextDevice::kKeyboard, kNone, kNone},
        {{0x20, 0x05, 0x70}, KeyTextDevice::kKeyboard, kNone, kNone},
        {{0x20, 0x02, 0x00}, KeyTextDevice::kKeyboard, "Left Shift", "左Shift"},
        {{0x20, 0x00, 0x00}, KeyTextDevice::kKeyboard, "Disabled", "禁用"},
        {{0x00, 0x00, 0x2C}, KeyTextDevice::kKeyboard, "Space", "空格"},
        {{0x20, 0x00, 0x32}, KeyTextDevice::kKeyboard, "# (ISO)", "# (ISO)"},
        {{0x20, 0x00, 0x31}, KeyTextDevice::kKeyboard, "\\", "\\"},
        // The button table names 04 the middle and 02 the right button.
        {{0x10, 0x04, 0x00}, KeyTextDevice::kMouse, "Middle button", "中键"},
        {{0x10, 0x02, 0x00}, KeyTextDevice::kMouse, "Right button", "右键"},
        {{0x10, 0x20, 0x00}, KeyTextDevice::kMouse, kNone, kNone},
        {{0x11, 0x35, 0x8A}, KeyTextDevice::kMouse, "Swing right", "右摆动"},
        {{0x12, 0x35, 0x0A}, KeyTextDevice::kMouse, "Scroll up", "向上滚动"},
        {{0x13, 0x03, 0x00}, KeyTextDevice::kMouse, "DPI cycle", "DPI循环"},
        {{0x14, 0x78, 0x02}, KeyTextDevice::kMouse, "Fire", "连发"},
        {{0x16, 0x90, 0x01}, KeyTextDevice::kMouse, "DPI shift", "DPI切换"},
        {{0x22, 0x07, 0x00}, KeyTextDevice::kKeyboard, "Save", "保存"},
        {{0x22, 0x09, 0x00}, KeyTextDevice::kKeyboard, kNone, kNone},
        {{0x23, 0x00, 0x00}, KeyTextDevice::kKeyboard, "Show this program", "显示本程序"},
        {{0x30, 0xCD, 0x00}, KeyTextDevice::kKeyboard, "Play/Pause", "播放/暂停"},
        {{0x30, 0x26, 0x02}, KeyTextDevice::kKeyboard, "Stop loading", "停止加载"},
        {{0x40, 0x02, 0x00}, KeyTextDevice::kKeyboard, "Sleep", "睡眠"},
        // Macros by their names as they are; past the library no text.
        {{0x70, 0x01, 0x00}, KeyTextDevice::kKeyboard, "Build", "Build"},
        {{0x71, 0x02, 0x05}, KeyTextDevice::kMouse, "Jump", "Jump"},
        {{0x70, 0x05, 0x00}, KeyTextDevice::kMouse, kNone, kNone},
        {{0x72, 0x01, 0x00}, KeyTextDevice::kMouse, "Recoil pattern 2", "压枪2"},
        {{0x72, 0x04, 0x00}, KeyTextDevice::kMouse, kOff, kOff},
        {{0x72, 0x01, 0x00}, KeyTextDevice::kKeyboard, kOff, kOff},
        {{0xA0, 0x02, 0x00}, KeyTextDevice::kMouse, "Smart key", "智能键"},
        {{0xA0, 0x00, 0x00}, KeyTextDevice::kKeyboard, "Disabled", "禁用"},
        {{0xA0, 0x01, 0x00}, KeyTextDevice::kKeyboard, "FN", "FN"},
        {{0xA0, 0x11, 0x00}, KeyTextDevice::kKeyboard, "Colour", "灯光"},
        {{0xA0, 0x24, 0x00}, KeyTextDevice::kKeyboard, kNone, kNone},
        {{0xD0, 0xA2, 0x03}, KeyTextDevice::kKeyboard, "M3", "M3"},
        {{0xD0, 0xA2, 0x03}, KeyTextDevice::kMouse, kOff, kOff},
        {{0x15, 0x00, 0x00}, KeyTextDevice::kMouse, kNone, kNone},
        {{0xB0, 0x01, 0x00}, KeyTextDevice::kKeyboard, kNone, kNone},
        {{0x55, 0x00, 0x00}, KeyTextDevice::kKeyboard, kOff, kOff},
    };
    for (const auto& c : cases) {
        // The code is printed as a decimal triple so that a failure names its case.
        const std::string code = std::to_string(c.code.type) + " " + std::to_string(c.code.param1) + " " +
                                 std::to_string(c.code.param2);
        EXPECT_EQ(Shown(KeyFunctionText(c.code, c.device, macros, In(Texts().en))), c.en) << code;
        EXPECT_EQ(Shown(KeyFunctionText(c.code, c.device, macros, In(Texts().cn))), c.cn) << code;
    }
}

TEST(KeyTexts, KeysAreNamedByTheEntryOfTheirDefaultCode) {
    const struct {
        size_t key;
        const char* nameKey;
    } keyboard[] = {{0, "keyboard_key_Esc"}, {16, "keyboard_key_GM"}, {17, ""}, {18, ""},
                    {21, "keyboard_key_`"},  {84, "keyboard_key_LShift"}, {108, "keyboard_key_Space"},
                    {110, "keyboard_key_FN"}, {111, "keyboard_key_COLOR"}, {124, "keyboard_key_M5"},
                    {125, "keyboard_key_RWin"}, {126, ""}, {500, ""}};
    // Keys without a name, and indexes past the table such as 500, give an empty name key.
    for (const auto& c : keyboard) EXPECT_EQ(KeyboardKeyNameKey(c.key), c.nameKey) << c.key;
    EXPECT_EQ(MouseKeyNameKey(1), "mouse_key_right");
    EXPECT_EQ(MouseKeyNameKey(8), "keyboard_key_GM");
    EXPECT_EQ(MouseKeyNameKey(11), "");
    // A keyboard key left as it is reads as its own name.
    for (size_t k = 0; k < kKeyboardCodedKeys; ++k) {
        const std::string name = KeyboardKeyNameKey(k);
        if (name.empty()) continue;
        EXPECT_EQ(Shown(KeyFunctionText(kKeyboardDefaultKeyCodes[k], KeyTextDevice::kKeyboard, {}, In(Texts().en))),
                  Texts().en.at(name))
            << k;
    }
}

// The list gathers the page keys, every table entry's name key and mouse keys 0 to 10. Each must
// be present in both language maps.
TEST(KeyTexts, EveryNameKeyHasATextInBothLanguages) {
    std::vector<std::string> keys = {"Key_Set", "Light_Set", "Overall_Light_Set", "close_text",
                                     "mouse_key_left_Swing", "mouse_key_right_Swing", "mouse_key_up_Swing",
                                     "mouse_key_down_Swing", "gun_1_txt", "gun_2_txt", "gun_3_txt", "gun_4_txt",
                                     "Repeat_Delay_Time", "Repeat_input_text"};
    for (auto table : {KeyboardKeyTable(), MouseButtonTable(), DpiTable(), MediaTable(), SystemTable(),
                       SpecialCodeTable(), EditCommandTable()})
        for (const NamedKeyCode& e : table) keys.push_back(e.nameKey);
    for (size_t i = 0; i < 11; ++i) keys.push_back(MouseKeyNameKey(i));
    // The table's length must equal kKeyboardTableEntries.
    EXPECT_EQ(KeyboardKeyTable().size(), kKeyboardTableEntries);
    for (const std::string& key : keys) {
        EXPECT_TRUE(Texts().en.count(key)) << "English: " << key;
        EXPECT_TRUE(Texts().cn.count(key)) << "Chinese: " << key;
    }
}

}  // namespace
}  // namespace nx::devices
