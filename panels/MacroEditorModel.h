// The rows of the macro editor and what editing and recording do to them,
// without the widgets: moves, deletes, manual inserts, and the recording of
// keys and mouse buttons with their placements, delay modes, key-repeat and
// repeated-message filters and the 4000-row limit. The editor widget mirrors
// each change (RowChange) into its list.
#pragma once

#include <json/json.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "profiles/MacroLibrary.h"

namespace nx::panels {

// Hook modes: single key capture, append, before, after, replace.
enum HookMode : int { kHookSingleKey = 1, kHookAppend = 4, kHookBefore = 8, kHookAfter = 16, kHookReplace = 32 };
// Recording time modes.
enum TimeMode : int { kTimeRecord = 1, kTimeFixed = 2, kTimeIgnore = 3 };

// Mouse messages the hook reports.
inline constexpr uint32_t kWmLButtonDown = 513, kWmLButtonUp = 514, kWmRButtonDown = 516, kWmRButtonUp = 517,
                          kWmMButtonDown = 519, kWmMButtonUp = 520, kWmXButtonDown = 523, kWmXButtonUp = 524;
// Keyboard messages: these two are a press, anything else a release.
inline constexpr uint32_t kWmKeyDown = 256, kWmKeyUp = 257, kWmSysKeyDown = 260, kWmSysKeyUp = 261;

// How a row shows its event.
struct MacroEventView {
    std::string nameKey;      // language key of the key or button; empty when none matches
    bool keyboard = false;    // types 9 and 10 (else a mouse style)
    bool down = false;        // "Action" is "down"
    bool plainText = false;   // types 2..5: the direction label shows text, not a direction
    std::string text;         // types 4 and 5: the distance
};
MacroEventView DescribeMacroEvent(const Json::Value& event);

// What one operation changed, for the widget.
struct RowChange {
    bool changed = false;
    int inserted = -1;       // row added at this position
    int delayUpdated = -1;   // this row's delay text changed
    int replaced = -1;       // this row's event changed
};

// Told around each row the editor model inserts (a recorded event or a
// manual insert), so that a view can announce the row before it exists.
struct RowInsertListener {
    std::function<void(int at)> aboutToInsert;
    std::function<void(int at)> inserted;
};

class MacroEditorModel {
public:
    void SetInsertListener(RowInsertListener listener) { insertListener_ = std::move(listener); }
    std::vector<MacroRow>& Rows() { return rows_; }
    const std::vector<MacroRow>& Rows() const { return rows_; }
    int Selected() const { return selected_; }
    void Select(int row) { selected_ = row >= 0 && row < int(rows_.size()) ? row : -1; }
    // Rows from a macro file's events (delay shown as a number, 65535 at most).
    void Load(const std::vector<Json::Value>& events);
    void Clear();

    // Moves of the selected row; false at the list's ends or without one.
    bool MoveUp();
    bool MoveDown();
    bool MoveTop();
    bool MoveBottom();
    bool DeleteEvent();
    bool DeleteAllEvents();
    // A row after the selected one (position 1 of a list without a
    // selection, 0 of an empty one) with the fixed delay.
    RowChange InsertEvent(int type, bool down, int button);
    // The press, then the release.
    void InsertClick(int button);
    static int MoveDistance(const std::string& editText);

    // Recording.
    void StartRecording(int timeMode, uint16_t fixedDelay, uint32_t nowMs);
    int TimeModeValue() const { return timeMode_; }
    uint16_t FixedDelay() const { return fixedDelay_; }
    void SetFixedDelay(uint16_t delay) { fixedDelay_ = delay; }
    // A key event of hook mode 4, 8, 16 or 32 (down: WM_KEYDOWN or
    // WM_SYSKEYDOWN).
    RowChange RecordKey(int mode, bool down, uint8_t scanCode, bool extended, uint32_t nowMs);
    // A mouse message of hook mode 4, 8, 16 or 32; xButton 1 back, 2 forward.
    RowChange RecordMouse(int mode, uint32_t message, int xButton, bool onStopButton, uint32_t nowMs);
    bool Recorded() const { return recorded_; }

private:
    static int HandlerOf(int mode);
    RowChange Record(int mode, int type, bool down, int button, uint32_t nowMs);
    RowChange Replace(int type, int button);
    void InsertRow(int at, MacroRow row);

    std::vector<MacroRow> rows_;
    RowInsertListener insertListener_;
    int selected_ = -1;
    int timeMode_ = kTimeRecord;
    uint16_t fixedDelay_ = 50;
    uint32_t lastEventMs_ = 0;
    bool recorded_ = false;
    // Per record handler (append, before, after, replace): the key held and
    // the last mouse message.
    std::array<std::optional<std::pair<uint8_t, bool>>, 4> heldKey_{};
    std::array<uint32_t, 4> lastMouseMessage_{};
};

}  // namespace nx::panels
