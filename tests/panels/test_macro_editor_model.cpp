// The macro editor's rows: recording with its delay modes and placements,
// key repeat, the stop click, the 4000-row limit, manual inserts and moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/MacroEditorModel.h"

namespace nx::panels {
namespace {

constexpr uint8_t kScanA = 0x1E, kScanB = 0x30;

// Collects every row's delayText in row order, so comparing against an expected vector checks the
// row count, the order and each delay at once.
std::vector<std::string> Delays(const MacroEditorModel& m) {
    std::vector<std::string> out;
    for (const MacroRow& r : m.Rows()) out.push_back(r.delayText);
    return out;
}

// Reads each row's stored event["Button"] as an int, in row order; the placement tests compare
// these to see where new rows landed.
std::vector<int> Buttons(const MacroEditorModel& m) {
    std::vector<int> out;
    for (const MacroRow& r : m.Rows()) out.push_back(r.event["Button"].asInt());
    return out;
}

struct KeyStep {
    bool down;
    uint8_t scan;
    uint32_t at;
};

// One recording scenario: the time mode passed to StartRecording, the key messages fed in order,
// and the delay text each resulting row must show.
struct DelayCase {
    const char* what;
    int timeMode;
    std::vector<KeyStep> steps;
    std::vector<std::string> delays;
};

// Traced for "record": A down at 1000 and up at 1120 give row 0 a delay of 120, and the gaps 280
// and 60 follow, so each row holds the gap to the next event and the last row holds 0. The 70000
// gap is clamped to 65535. Repeated downs of a held key are dropped, so the delay runs from the
// first down to the release. Scan 0x7F yields no row.
TEST(MacroRecording, DelaysByTimeMode) {
    const DelayCase cases[] = {
        {"record", kTimeRecord, {{true, kScanA, 1000}, {false, kScanA, 1120}, {true, kScanB, 1400}, {false, kScanB, 1460}},
         {"120", "280", "60", "0"}},
        {"fixed", kTimeFixed, {{true, kScanA, 1000}, {false, kScanA, 1120}, {true, kScanB, 1400}}, {"50", "50", "50"}},
        {"fixed, one event", kTimeFixed, {{true, kScanA, 1000}}, {"0"}},
        {"ignore", kTimeIgnore, {{true, kScanA, 1000}, {false, kScanA, 1120}, {true, kScanB, 1400}}, {"0", "0", "0"}},
        {"key repeat gives one row", kTimeRecord,
         {{true, kScanA, 1000}, {true, kScanA, 1030}, {true, kScanA, 1060}, {false, kScanA, 1200}}, {"200", "0"}},
        {"long pause", kTimeRecord, {{true, kScanA, 1000}, {false, kScanA, 1000 + 70000}}, {"65535", "0"}},
        {"unknown key dropped", kTimeRecord, {{true, 0x7F, 1000}, {true, kScanA, 1010}}, {"0"}},
    };
    // A fresh model per case, so rows from one case never reach the next.
    for (const DelayCase& c : cases) {
        MacroEditorModel m;
        m.StartRecording(c.timeMode, 50, 900);
        // Every step is appended with the fourth argument false; the next test passes true to get
        // the right-hand Ctrl.
        for (const KeyStep& s : c.steps) m.RecordKey(kHookAppend, s.down, s.scan, false, s.at);
        EXPECT_EQ(Delays(m), c.delays) << c.what;
    }
}

// Scan 0x1D with the flag set becomes a Type 9 row with Button 0x10, while A becomes a Type 10 row
// with Button 0x04.
TEST(MacroRecording, KeysAndModifiersBecomeTheirEvents) {
    MacroEditorModel m;
    m.StartRecording(kTimeIgnore, 50, 0);
    m.RecordKey(kHookAppend, true, 0x1D, true, 1);   // right Ctrl
    // The only row carries the number 0; later rows text.
    EXPECT_TRUE(m.Rows()[0].event["Delay"].isInt());
    m.RecordKey(kHookAppend, true, kScanA, false, 2);
    m.RecordKey(kHookAppend, false, kScanA, false, 3);
    ASSERT_EQ(m.Rows().size(), 3u);
    EXPECT_EQ(m.Rows()[0].event["Type"].asInt(), 9);
    EXPECT_EQ(m.Rows()[0].event["Button"].asInt(), 0x10);
    EXPECT_EQ(m.Rows()[1].event["Type"].asInt(), 10);
    EXPECT_EQ(m.Rows()[1].event["Button"].asInt(), 0x04);
    EXPECT_EQ(m.Rows()[2].event["Action"].asString(), "up");
    EXPECT_TRUE(m.Rows()[2].event["Delay"].isString());
}

// Recording before row 3 inserts the new events, in order, between rows 2
// and 3; after row 1 they follow row 1.
TEST(MacroRecording, PlacementsBeforeAndAfterTheSelectedRow) {
    // Builds five Type 1 rows with Buttons 100 to 104 and delay "10", loaded in one call, so the
    // new rows stand out as Button 4.
    auto base = [] {
        MacroEditorModel m;
        std::vector<Json::Value> events;
        for (int i = 0; i < 5; ++i) {
            Json::Value e;
            e["Type"] = 1, e["Action"] = "down", e["Button"] = 100 + i, e["Delay"] = "10";
            events.push_back(e);
        }
        m.Load(events);
        return m;
    };
    MacroEditorModel before = base();
    before.Select(3);
    before.StartRecording(kTimeIgnore, 50, 0);
    before.RecordKey(kHookBefore, true, kScanA, false, 1);
    before.RecordKey(kHookBefore, false, kScanA, false, 2);
    EXPECT_EQ(Buttons(before), (std::vector<int>{100, 101, 102, 4, 4, 103, 104}));
    // Both new rows went in at 3 and 4, and the selection moved from 3 to 5, so it still points at
    // the row with Button 103.
    EXPECT_EQ(before.Selected(), 5);

    MacroEditorModel after = base();
    after.Select(1);
    after.StartRecording(kTimeIgnore, 50, 0);
    after.RecordKey(kHookAfter, true, kScanA, false, 1);
    after.RecordKey(kHookAfter, false, kScanA, false, 2);
    EXPECT_EQ(Buttons(after), (std::vector<int>{100, 101, 4, 4, 102, 103, 104}));
    // Here the rows went in at 2 and 3, and the selection ends on index 3, the second inserted
    // row.
    EXPECT_EQ(after.Selected(), 3);

    // Both need a selected row.
    MacroEditorModel none = base();
    none.RecordKey(kHookBefore, true, kScanA, false, 1);
    none.RecordKey(kHookAfter, true, kScanB, false, 1);
    EXPECT_EQ(none.Rows().size(), 5u);

    // Replacing keeps the row's action and delay.
    MacroEditorModel replace = base();
    replace.Select(2);
    replace.StartRecording(kTimeIgnore, 50, 0);
    // A release of B recorded over row 2 takes the key's type and button (Type 10, 0x05). The row
    // keeps its "down" action and its "10" delay, and the count stays at five.
    replace.RecordKey(kHookReplace, false, kScanB, false, 1);
    EXPECT_EQ(replace.Rows()[2].event["Type"].asInt(), 10);
    EXPECT_EQ(replace.Rows()[2].event["Button"].asInt(), 0x05);
    EXPECT_EQ(replace.Rows()[2].event["Action"].asString(), "down");
    EXPECT_EQ(replace.Rows()[2].delayText, "10");
    EXPECT_EQ(replace.Rows().size(), 5u);
}

// Right down and up both give Button 2, and X buttons 2 and 1 give 0x10 and 0x08. A repeat of the
// X button down, the move message 0x200 and both clicks flagged as the stop click add no row.
TEST(MacroRecording, MouseButtonsTheStopClickAndRepeatedMessages) {
    MacroEditorModel m;
    m.StartRecording(kTimeIgnore, 50, 0);
    m.RecordMouse(kHookAppend, kWmRButtonDown, 0, false, 1);
    m.RecordMouse(kHookAppend, kWmRButtonUp, 0, false, 2);
    m.RecordMouse(kHookAppend, kWmXButtonDown, 2, false, 3);
    m.RecordMouse(kHookAppend, kWmXButtonDown, 1, false, 4);  // the same message again: dropped
    m.RecordMouse(kHookAppend, kWmXButtonUp, 1, false, 5);
    m.RecordMouse(kHookAppend, 0x200, 0, false, 6);           // a move: not a button
    m.RecordMouse(kHookAppend, kWmLButtonDown, 0, true, 7);   // the stop click
    m.RecordMouse(kHookAppend, kWmLButtonUp, 0, true, 8);
    EXPECT_EQ(Buttons(m), (std::vector<int>{2, 2, 0x10, 0x08}));
}

// 2100 down/up pairs offer 4200 events, but recording stops adding rows at kMaxRecordedEvents.
TEST(MacroRecording, TheFourThousandthRowIsTheLast) {
    MacroEditorModel m;
    m.StartRecording(kTimeIgnore, 50, 0);
    for (int i = 0; i < 2100; ++i) {
        m.RecordKey(kHookAppend, true, kScanA, false, uint32_t(i));
        m.RecordKey(kHookAppend, false, kScanA, false, uint32_t(i));
    }
    EXPECT_EQ(m.Rows().size(), kMaxRecordedEvents);
    // Manual inserts know no limit.
    m.InsertEvent(1, true, 1);
    EXPECT_EQ(m.Rows().size(), kMaxRecordedEvents + 1);
}

TEST(MacroEditing, InsertsMovesAndDeletes) {
    MacroEditorModel m;
    // One call adds a down and an up row for Button 1, each with delay 50.
    m.InsertClick(1);
    ASSERT_EQ(m.Rows().size(), 2u);
    EXPECT_EQ(m.Rows()[0].event["Action"].asString(), "down");
    EXPECT_EQ(m.Rows()[1].event["Action"].asString(), "up");
    EXPECT_EQ(Delays(m), (std::vector<std::string>{"50", "50"}));
    EXPECT_EQ(MacroEditorModel::MoveDistance("300"), 44);
    EXPECT_EQ(MacroEditorModel::MoveDistance("abc"), 0);

    m.InsertEvent(4, true, 7);  // after the selected row 1
    EXPECT_EQ(Buttons(m), (std::vector<int>{1, 1, 7}));
    // The row's delayText is changed without touching its event, so after the move row 0 shows the
    // event's stored "50" again.
    m.Rows()[2].delayText = "999";  // edited, not saved: a move shows the stored delay
    EXPECT_TRUE(m.MoveTop());
    EXPECT_EQ(Buttons(m), (std::vector<int>{7, 1, 1}));
    EXPECT_EQ(m.Rows()[0].delayText, "50");
    // The selected row is already first, so MoveUp reports false; MoveDown reports false at the
    // bottom for the same reason.
    EXPECT_FALSE(m.MoveUp());
    EXPECT_TRUE(m.MoveBottom());
    EXPECT_FALSE(m.MoveDown());
    EXPECT_EQ(m.Selected(), 2);
    // Deleting clears the selection to -1, so a second DeleteEvent has no row to act on and
    // returns false.
    EXPECT_TRUE(m.DeleteEvent());
    EXPECT_EQ(m.Selected(), -1);
    EXPECT_FALSE(m.DeleteEvent());
    EXPECT_TRUE(m.DeleteAllEvents());
    EXPECT_TRUE(m.Rows().empty());
}

// Type 10 and 9 name keyboard keys, and Type 1 names mouse buttons. Type 5 takes a move key and
// carries the button value as its text. An unknown button or a non-object value gives an empty
// nameKey.
TEST(MacroEditing, RowNamesFromTheKeyTables) {
    auto event = [](int type, const char* action, int button) {
        Json::Value e;
        e["Type"] = type, e["Action"] = action, e["Button"] = button;
        return e;
    };
    EXPECT_EQ(DescribeMacroEvent(event(10, "down", 4)).nameKey, "keyboard_key_A");
    EXPECT_EQ(DescribeMacroEvent(event(9, "up", 0x20)).nameKey, "keyboard_key_RShift");
    EXPECT_EQ(DescribeMacroEvent(event(1, "down", 4)).nameKey, "mouse_key_middle");
    const MacroEventView move = DescribeMacroEvent(event(5, "down", 12));
    EXPECT_EQ(move.nameKey, "mouse_move_to_up_text");
    EXPECT_EQ(move.text, "12");
    EXPECT_TRUE(DescribeMacroEvent(event(10, "down", 0xEE)).nameKey.empty());
    EXPECT_TRUE(DescribeMacroEvent(Json::Value("x")).nameKey.empty());
}

}  // namespace
}  // namespace nx::panels
