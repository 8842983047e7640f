// Feeds one input as the files the key and macro panels read: a macro file
// as the editor shows it (every row's name, moves, the recording of keys
// into it) and a recoil pattern file as the recoil panel reads and rewrites
// its bullets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "panels/MacroEditorModel.h"
#include "panels/RecoilPatterns.h"
#include "profiles/JsonFileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Parsed as the program's stores parse every file (depth limited).
    Json::Value doc = nx::ParseJsonText(std::string(reinterpret_cast<const char*>(data), size));

    std::vector<Json::Value> events;
    const Json::Value& list = doc.isObject() ? doc["Events"] : Json::Value::nullSingleton();
    if (list.isArray())
        for (Json::ArrayIndex i = 0; i < list.size() && i < 5000; ++i) events.push_back(list[i]);
    nx::panels::MacroEditorModel model;
    model.Load(events);
    for (const nx::MacroRow& row : model.Rows()) static_cast<void>(nx::panels::DescribeMacroEvent(row.event));
    model.Select(int(size % (events.size() + 1)) - 1);
    model.MoveTop();
    model.MoveBottom();
    model.StartRecording(nx::panels::kTimeRecord, 50, 0);
    model.RecordKey(nx::panels::kHookBefore, true, 0x1E, false, 10);
    model.RecordKey(nx::panels::kHookReplace, false, 0x1E, false, 20);
    model.RecordMouse(nx::panels::kHookAfter, nx::panels::kWmXButtonDown, 2, false, 30);

    for (int b = 0; b < nx::panels::kRecoilBullets; ++b) {
        const nx::panels::Bullet bullet = nx::panels::ReadBullet(doc, b);
        if (b == int(size % nx::panels::kRecoilBullets)) nx::panels::WriteBullet(doc, b, bullet);
    }
    return 0;
}
