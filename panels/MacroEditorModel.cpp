/*
 * Turns macro events (JSON objects with Type, Action, Button and Delay) into the editor's rows and
 * applies each edit to rows_ and selected_. Load and the move and delete operations rework the row
 * vector in place, while InsertEvent and Record add rows only through InsertRow, which calls the
 * insert listener before and after the change. Recording enters by RecordKey or RecordMouse, which
 * pick a handler slot per hook mode, drop repeats and then call Record. Record places the row and
 * writes the measured or fixed gap into the row above it. StartRecording sets the time mode, fixed
 * delay and clock that Record reads.
 */
#include "panels/MacroEditorModel.h"

#include <algorithm>

#include "devices/KeyTexts.h"
#include "panels/HookKeys.h"
#include "profiles/JsonFields.h"
#include "profiles/SequenceArea.h"

namespace nx::panels {
namespace {

// Reads an integer member whatever JSON number kind holds it. Unsigned values are capped at
// 0x7FFFFFFF, so 4294967295 gives 2147483647. Doubles outside ±2e9 and non-numbers give 0.
int IntOf(const Json::Value& event, const char* key) {
    const Json::Value& v = JsonMember(event, key);
    if (v.isInt()) return v.asInt();
    if (v.isUInt()) return int(std::min<unsigned>(v.asUInt(), 0x7FFFFFFF));
    if (v.isDouble() && v.asDouble() >= -2e9 && v.asDouble() <= 2e9) return int(v.asDouble());
    return 0;
}

// Only the exact string "down" is a press; a missing Action or any other value reads as a release.
bool IsDown(const Json::Value& event) {
    const Json::Value& v = JsonMember(event, "Action");
    return v.isString() && v.asString() == "down";
}

// The event has no Delay yet; each caller adds one in the form it needs.
Json::Value MakeEvent(int type, bool down, int button) {
    Json::Value e(Json::objectValue);
    e["Type"] = type;
    e["Action"] = down ? "down" : "up";
    e["Button"] = button;
    return e;
}

}  // namespace

// A non-object gives the default view: no name, mouse style, release. The first table entry that
// matches wins.
MacroEventView DescribeMacroEvent(const Json::Value& event) {
    MacroEventView view;
    if (!event.isObject()) return view;
    const int type = IntOf(event, "Type");
    const int button = IntOf(event, "Button");
    view.down = IsDown(event);
    view.keyboard = type == 9 || type == 10;
    const auto keys = devices::KeyboardKeyTable();
    switch (type) {
        case 10:
            // Type 10 searches only from index 8 on, for entries of code type 0x20 whose param2
            // equals the button.
            for (size_t i = 8; i < keys.size(); ++i)
                if (keys[i].code.type == 0x20 && keys[i].code.param1 == 0 && keys[i].code.param2 == button) {
                    view.nameKey = keys[i].nameKey;
                    break;
                }
            break;
        case 9:
            // Type 9 searches only the first eight entries; the size check guards a shorter table.
            for (size_t i = 0; i < 8 && i < keys.size(); ++i)
                if (keys[i].code.param1 == button) {
                    view.nameKey = keys[i].nameKey;
                    break;
                }
            break;
        case 1:
            for (const auto& e : devices::MouseButtonTable())
                if (e.code.param1 == button) {
                    view.nameKey = e.nameKey;
                    break;
                }
            break;
        case 4:
        case 5:
            // For moves, a press means left or up and a release means right or down, and the
            // button field holds the distance shown as text.
            view.nameKey = type == 4 ? (view.down ? "mouse_move_to_left_text" : "mouse_move_to_right_text")
                                     : (view.down ? "mouse_move_to_up_text" : "mouse_move_to_down_text");
            view.text = std::to_string(button);
            view.plainText = true;
            break;
        case 2:
        case 3: view.plainText = true; break;
        default: break;
    }
    return view;
}

// The selection is cleared because an index into the old rows means nothing for the new ones.
void MacroEditorModel::Load(const std::vector<Json::Value>& events) {
    rows_.clear();
    rows_.reserve(events.size());
    for (const Json::Value& e : events) rows_.push_back(MacroRow{e, std::to_string(MacroEventDelay(e))});
    selected_ = -1;
}

void MacroEditorModel::Clear() {
    rows_.clear();
    selected_ = -1;
}

bool MacroEditorModel::MoveUp() {
    // selected_ <= 0 covers both no selection and the first row. With 5 rows and row 3 selected,
    // rows 3 and 2 swap and row 2 becomes selected. Only the moved row's text is refreshed; the
    // row it swapped with keeps its own.
    if (selected_ <= 0) return false;
    std::swap(rows_[size_t(selected_)], rows_[size_t(selected_ - 1)]);
    // A moved row shows the delay its event carries.
    MacroRow& moved = rows_[size_t(--selected_)];
    moved.delayText = std::to_string(MacroEventDelay(moved.event));
    return true;
}

bool MacroEditorModel::MoveDown() {
    // False with no selection or when the last row is selected.
    if (selected_ < 0 || selected_ + 1 >= int(rows_.size())) return false;
    std::swap(rows_[size_t(selected_)], rows_[size_t(selected_ + 1)]);
    MacroRow& moved = rows_[size_t(++selected_)];
    moved.delayText = std::to_string(MacroEventDelay(moved.event));
    return true;
}

bool MacroEditorModel::MoveTop() {
    if (selected_ <= 0) return false;
    // The row is copied before the erase, and the others keep their order. For rows A B C D with C
    // selected, the result is C A B D with row 0 selected.
    MacroRow row = rows_[size_t(selected_)];
    rows_.erase(rows_.begin() + selected_);
    row.delayText = std::to_string(MacroEventDelay(row.event));
    rows_.insert(rows_.begin(), std::move(row));
    selected_ = 0;
    return true;
}

bool MacroEditorModel::MoveBottom() {
    if (selected_ < 0 || selected_ + 1 >= int(rows_.size())) return false;
    // For rows A B C D with B selected, the result is A C D B and row 3 is selected.
    MacroRow row = rows_[size_t(selected_)];
    rows_.erase(rows_.begin() + selected_);
    row.delayText = std::to_string(MacroEventDelay(row.event));
    rows_.push_back(std::move(row));
    selected_ = int(rows_.size()) - 1;
    return true;
}

bool MacroEditorModel::DeleteEvent() {
    if (selected_ < 0) return false;
    rows_.erase(rows_.begin() + selected_);
    // The selection is cleared, not moved to a neighbour.
    selected_ = -1;
    return true;
}

bool MacroEditorModel::DeleteAllEvents() {
    // Reports whether anything was removed, so an empty list gives false.
    const bool any = !rows_.empty();
    Clear();
    return any;
}

// at must lie in 0..size. Either listener callback may be unset. A view hears aboutToInsert before
// the vector grows and inserted after it has grown.
void MacroEditorModel::InsertRow(int at, MacroRow row) {
    if (insertListener_.aboutToInsert) insertListener_.aboutToInsert(at);
    rows_.insert(rows_.begin() + at, std::move(row));
    if (insertListener_.inserted) insertListener_.inserted(at);
}

int MacroEditorModel::MoveDistance(const std::string& editText) {
    // Only the low 8 bits of the parsed text are kept. A parsed 300 becomes 44.
    return ParseDelayText(editText) & 0xFF;
}

RowChange MacroEditorModel::InsertEvent(int type, bool down, int button) {
    const bool wasEmpty = rows_.empty();
    int at;
    // Without a selection the row goes to position 1, not the end. With 3 rows and none selected,
    // it lands at index 1.
    if (selected_ >= 0)
        at = selected_ + 1;
    else
        at = wasEmpty ? 0 : 1;
    Json::Value event = MakeEvent(type, down, button);
    event["Delay"] = std::to_string(fixedDelay_);
    InsertRow(at, MacroRow{event, std::to_string(fixedDelay_)});
    // After inserting into an empty list nothing is selected; otherwise the new row becomes the
    // selection.
    selected_ = wasEmpty ? -1 : at;
    RowChange change;
    change.changed = true;
    change.inserted = at;
    return change;
}

// The release always follows the press. If the list was empty, the press lands at 0 and leaves no
// selection, so the release goes to position 1. Otherwise the press becomes the selection and the
// release goes right after it.
void MacroEditorModel::InsertClick(int button) {
    InsertEvent(1, true, button);
    InsertEvent(1, false, button);
}

// Leaves recorded_, the held keys and the last mouse messages as they were.
void MacroEditorModel::StartRecording(int timeMode, uint16_t fixedDelay, uint32_t nowMs) {
    timeMode_ = timeMode;
    fixedDelay_ = fixedDelay;
    lastEventMs_ = nowMs;
}

// Maps the four recording modes to slots 0–3. Single-key mode and any other value give -1, which
// RecordKey and RecordMouse ignore.
int MacroEditorModel::HandlerOf(int mode) {
    switch (mode) {
        case kHookAppend: return 0;
        case kHookBefore: return 1;
        case kHookAfter: return 2;
        case kHookReplace: return 3;
        default: return -1;
    }
}

// Only Type and Button change, so Action and Delay stay. Without a selection the returned change
// is empty.
RowChange MacroEditorModel::Replace(int type, int button) {
    RowChange change;
    if (selected_ < 0) return change;
    Json::Value& event = rows_[size_t(selected_)].event;
    event["Type"] = type;
    event["Button"] = button;
    change.changed = true;
    change.replaced = selected_;
    return change;
}

RowChange MacroEditorModel::Record(int mode, int type, bool down, int button, uint32_t nowMs) {
    RowChange change;
    // Replace mode skips the row limit and leaves the delay clock untouched.
    if (mode == kHookReplace) return Replace(type, button);
    if (rows_.size() >= kMaxRecordedEvents) return change;
    if ((mode == kHookBefore || mode == kHookAfter) && selected_ < 0) return change;

    uint32_t d = 0;
    // Record mode measures the milliseconds since the last recorded event with unsigned
    // subtraction and clamps anything above 65534 to 65535. Fixed mode uses the fixed delay, and
    // ignore mode uses 0.
    if (timeMode_ == kTimeRecord) {
        d = nowMs - lastEventMs_;
        lastEventMs_ = nowMs;
        if (d > 65534) d = 65535;
    } else if (timeMode_ == kTimeFixed) {
        d = fixedDelay_;
    }

    int at = int(rows_.size());
    int select = at;
    // With row 2 selected, "before" inserts at 2 and selects 3, which is the row that was selected
    // before. "After" inserts at 3 and selects the new row. Append adds at the end and selects it.
    if (mode == kHookBefore) {
        at = selected_;
        select = selected_ + 1;
    } else if (mode == kHookAfter) {
        at = selected_ + 1;
        select = at;
    }
    Json::Value event = MakeEvent(type, down, button);
    std::string ownDelay;
    // The first row of an empty list gets the number 0 as its Delay; every other row gets a
    // string.
    if (rows_.empty()) {
        event["Delay"] = 0;
        ownDelay = "0";
    } else {
        ownDelay = timeMode_ == kTimeFixed ? std::to_string(fixedDelay_) : "0";
        event["Delay"] = ownDelay;
    }
    InsertRow(at, MacroRow{event, ownDelay});
    change.changed = true;
    change.inserted = at;
    // The gap belongs to the row above the new one. With the last event at 1000 ms and now at 1250
    // ms in record mode, that row gets "250". Nothing is written before the first recorded event
    // of this model.
    if (recorded_ && at > 0) {
        MacroRow& before = rows_[size_t(at - 1)];
        before.event["Delay"] = std::to_string(d);
        before.delayText = std::to_string(d);
        change.delayUpdated = at - 1;
    }
    recorded_ = true;
    selected_ = select;
    return change;
}

RowChange MacroEditorModel::RecordKey(int mode, bool down, uint8_t scanCode, bool extended, uint32_t nowMs) {
    const int handler = HandlerOf(mode);
    if (handler < 0) return {};
    // Key repeat is tracked per handler slot. Releasing the held key clears it, and a release of
    // any other key is still recorded.
    auto& held = heldKey_[size_t(handler)];
    const std::pair<uint8_t, bool> key{scanCode, extended};
    if (down) {
        // Key repeat: one row for a held key.
        if (held && *held == key) return {};
        held = key;
    } else if (held && *held == key) {
        held.reset();
    }
    const std::optional<HookKey> entry = HookKeyOfScan(scanCode, extended);
    // A scan code with no hook key is dropped only after the held state has been updated.
    if (!entry) return {};
    const KeyMacroEvent e = MacroEventOfKey(*entry);
    return Record(mode, e.type, down, e.button, nowMs);
}

RowChange MacroEditorModel::RecordMouse(int mode, uint32_t message, int xButton, bool onStopButton, uint32_t nowMs) {
    const int handler = HandlerOf(mode);
    if (handler < 0) return {};
    int button = 0;
    bool down = false;
    switch (message) {
        // Button bits: left 1, right 2, middle 4, and X buttons 0x10 for xButton 2 or 0x08
        // otherwise.
        case kWmLButtonDown: button = 1, down = true; break;
        case kWmLButtonUp: button = 1; break;
        case kWmRButtonDown: button = 2, down = true; break;
        case kWmRButtonUp: button = 2; break;
        case kWmMButtonDown: button = 4, down = true; break;
        case kWmMButtonUp: button = 4; break;
        case kWmXButtonDown:
        case kWmXButtonUp:
            button = xButton == 2 ? 0x10 : 0x08;
            down = message == kWmXButtonDown;
            break;
        default: return {};
    }
    // The same message twice in a row counts once.
    if (lastMouseMessage_[size_t(handler)] == message) return {};
    lastMouseMessage_[size_t(handler)] = message;
    // The click that stops the recording is no part of the macro.
    if (button == 1 && onStopButton) return {};
    return Record(mode, 1, down, button, nowMs);
}

}  // namespace nx::panels
