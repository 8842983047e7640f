/*
 * Connects script requests to the window's device machinery. DeviceControl reads the window's
 * DeviceList, keeps known_ (id to properties) and, in Sync, emits DeviceAdded, DeviceRemoved and
 * PropertiesChanged. Sync runs through ScheduleSync, once per event-loop turn, when watched
 * widgets show, hide, gain or lose children, when a page refreshes, or when a power status
 * arrives. Each device's page is wrapped in a PowerTap, so battery readings are captured without
 * polling. Call checks the method name, the argument count and the device; Run then checks
 * capability, argument types and ranges, and hands the work to the DeviceSession, the headset or
 * the profile panel. Answers decided here are posted through Answer, so the reply never runs
 * inside Call.
 */
#include "control/DeviceControl.h"

#include <QDBusArgument>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <span>

#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/MainWnd.h"
#include "devices/headset/NadrelVI6533Device.h"
#include "devices/ui/HeadsetDevicePageUI.h"
#include "devices/ui/SoundPanels.h"
#include "devices/DevicePage.h"
#include "devices/DeviceSession.h"
#include "devices/KeyWriteJob.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/DeviceProfileUI.h"
#include "link/DeviceLink.h"
#include "profiles/Vi6533ProfileData.h"
#include "protocol/PowerStatusLayout.h"

namespace nx::control {

using devices::DeviceResult;

namespace {

// The top value of brightness and speed; a lighting field above it is refused.
constexpr int kLightLevels = 4;  // brightness and speed: 0..4
// The stage limit used only when the device reports no stages of its own.
constexpr int kMaxStages = 8;
// AssignKey's code for the key's own action.
constexpr uint32_t kDefaultKeyCode = 0xFFFFFFFF;

// This word is also the device id (DeviceIdOf), so the id depends on the kind alone; an
// unrecognised kind gets "device".
const char* KindWord(uint16_t kind) {
    switch (ModelKindOf(kind)) {
        case kKindMouse: return "mouse";
        case kKindKeyboard: return "keyboard";
        case kKindMousePad: return "pad";
        case kKindHeadset: return "headset";
        default: return "device";
    }
}

const char* KindName(uint16_t kind) {
    switch (ModelKindOf(kind)) {
        case kKindMouse: return "NX-RB31 mouse";
        case kKindKeyboard: return "NX-RB31 keyboard";
        case kKindMousePad: return "NX-RB31 mouse pad";
        case kKindHeadset: return "NX-RB31 headset";
        default: return "NX-RB31 device";
    }
}

struct CapabilityName {
    Capability capability;
    const char* name;
};
// The order here is the order of the Capabilities property list.
constexpr CapabilityName kCapabilityNames[] = {
    {Capability::kLighting, "lighting"}, {Capability::kKeys, "keys"},
    {Capability::kDpi, "dpi"},           {Capability::kPolling, "polling-rate"},
    {Capability::kPowerStatus, "battery"}, {Capability::kReceiver, "receiver"},
    {Capability::kSound, "sound"},
};

// A failed Reply with no value.
Reply Fail(Failure failure, QString message) { return {failure, std::move(message), {}}; }

// A device result of kNotSupported or kNoDevice keeps its meaning; any other failure becomes
// kDevice. All carry DeviceResultText's words.
Reply FromDevice(DeviceResult r) {
    if (devices::Ok(r)) return {};
    switch (r) {
        case DeviceResult::kNotSupported: return Fail(Failure::kNotSupported, devices::DeviceResultText(r));
        case DeviceResult::kNoDevice: return Fail(Failure::kNoDevice, devices::DeviceResultText(r));
        default: return Fail(Failure::kDevice, devices::DeviceResultText(r));
    }
}

// Null when the page is not a CDevicePageUI or has no profile panel; the profile methods and
// properties treat that as "no profiles".
pages::CDeviceProfileUI* ProfilePanelOf(const DeviceEntry& entry) {
    auto* page = qobject_cast<pages::CDevicePageUI*>(entry.page);
    return page ? page->ProfilePanel() : nullptr;
}

// Arguments as the bus delivers them: containers come as QDBusArgument,
// the same from a caller in this process as plain values.
bool ToInt(const QVariant& v, int& out) {
    switch (v.metaType().id()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::UChar: case QMetaType::Short:
        case QMetaType::UShort: case QMetaType::LongLong: case QMetaType::ULongLong:
            out = v.toInt();
            return true;
        default: return false;
    }
}

// Three forms are accepted: a QDBusArgument of "ai" from the bus, a QList<int> from this process,
// and a QVariantList whose every item passes ToInt. Any other container, or a list with one
// non-integer item, fails. An empty list succeeds, and SetDpiStages refuses it later.
bool ToIntList(const QVariant& v, QList<int>& out) {
    if (v.canConvert<QDBusArgument>() && v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentSignature() != QLatin1String("ai")) return false;
        arg >> out;
        return true;
    }
    if (v.metaType() == QMetaType::fromType<QList<int>>()) {
        out = v.value<QList<int>>();
        return true;
    }
    if (v.metaType().id() == QMetaType::QVariantList) {
        out.clear();
        for (const QVariant& item : v.toList()) {
            int n = 0;
            if (!ToInt(item, n)) return false;
            out.push_back(n);
        }
        return true;
    }
    return false;
}

// Accepts an "a{sv}" QDBusArgument from the bus or a plain QVariantMap; a QDBusArgument of any
// other signature is refused.
bool ToMap(const QVariant& v, QVariantMap& out) {
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentSignature() != QLatin1String("a{sv}")) return false;
        arg >> out;
        return true;
    }
    if (v.metaType().id() == QMetaType::QVariantMap) {
        out = v.toMap();
        return true;
    }
    return false;
}

// Where the complete D-Bus type that starts at i ends.
int EndOfType(const QString& signature, int i) {
    if (i >= signature.size()) return i;
    const QChar c = signature[i];
    if (c == QLatin1Char('a')) return EndOfType(signature, i + 1);
    if (c == QLatin1Char('{') || c == QLatin1Char('(')) {
        int depth = 0;
        for (; i < signature.size(); ++i) {
            if (signature[i] == QLatin1Char('{') || signature[i] == QLatin1Char('(')) ++depth;
            if (signature[i] == QLatin1Char('}') || signature[i] == QLatin1Char(')')) --depth;
            if (depth == 0) return i + 1;
        }
        return i;
    }
    return i + 1;
}

// Two lowercase hex digits per channel with a leading '#'; for example (255, 128, 0) gives
// "#ff8000".
QString ColourText(uint8_t r, uint8_t g, uint8_t b) {
    return QStringLiteral("#%1%2%3").arg(r, 2, 16, QLatin1Char('0')).arg(g, 2, 16, QLatin1Char('0')).arg(b, 2, 16, QLatin1Char('0'));
}

// Takes exactly six hex digits, with or without a leading '#' and surrounding spaces. For example,
// "#ff8000" is read as 0xff8000, giving r 255, g 128 and b 0. Anything else leaves r, g and b
// untouched and returns false.
bool ParseColour(const QString& text, uint8_t& r, uint8_t& g, uint8_t& b) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    if (t.size() != 6) return false;
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    if (!ok) return false;
    r = uint8_t(value >> 16);
    g = uint8_t(value >> 8);
    b = uint8_t(value);
    return true;
}

}  // namespace

// One id per kind, for example "mouse"; EntryOf stops at the first entry of that kind, so a second
// entry of the same kind is never addressed.
QString DeviceIdOf(uint16_t kind) { return QString::fromLatin1(KindWord(kind)); }

// The device's page with the power status noted on the way: the bus reports
// battery changes without a poll of its own.
class DeviceControl::PowerTap : public devices::DevicePage {
public:
    // key is the device pointer and indexes power_, the same key PropertiesOf looks up. inner is
    // the page the device had, and every call is passed on to it first.
    PowerTap(DeviceControl& control, const void* key, devices::DevicePage* inner)
        : control_(control), key_(key), inner_(inner) {}
    devices::DevicePage* Inner() const { return inner_; }
    void ShowLed(size_t index, devices::LedWord word) override {
        if (inner_) inner_->ShowLed(index, word);
    }
    void PostFrameShown() override {
        if (inner_) inner_->PostFrameShown();
    }
    // A panel refresh can change the profile or connection, so properties are compared again.
    void RefreshPanels() override {
        if (inner_) inner_->RefreshPanels();
        control_.ScheduleSync();
    }
    void PostRefreshPanels() override {
        if (inner_) inner_->PostRefreshPanels();
    }
    void SetDpiRanges(int highestStep, int highestDpi) override {
        if (inner_) inner_->SetDpiRanges(highestStep, highestDpi);
    }
    // A null or short status still reaches the inner page but is not recorded. Low battery is
    // reported as false while the device is charging.
    void ShowPowerStatus(const uint8_t* status, size_t length) override {
        if (inner_) inner_->ShowPowerStatus(status, length);
        using P = protocol::PowerStatusLayout;
        if (!status || length < P::kSize) return;
        const std::span<const uint8_t> block(status, length);
        Power& power = control_.power_[key_];
        power.percent = P::Battery::Get(block);
        power.charging = P::Charge::Get(block) == uint8_t(protocol::ChargeState::kCharging);
        power.low = P::LowBattery::Get(block) != 0 && !power.charging;
        control_.ScheduleSync();
    }

private:
    DeviceControl& control_;
    const void* key_;
    devices::DevicePage* inner_;
};

// QList<int> is registered so it can travel in QVariants, as in the DPI lists. The filter on the
// list layout makes new entries trigger a Sync, and the first Sync fills known_ and installs the
// taps.
DeviceControl::DeviceControl(CMainWnd& window, QObject* parent) : QObject(parent), window_(&window) {
    qRegisterMetaType<QList<int>>();
    // The entries are made there, once the window has started.
    if (QWidget* list = window.PaintManager().FindControl(QStringLiteral("device_select_layout"))) {
        watchedList_ = list;
        list->installEventFilter(this);
    }
    Sync();
}

DeviceControl::~DeviceControl() {
    if (!window_) return;  // the devices went with the window
    if (DeviceList* list = window_->DeviceListIfMade())
        for (DeviceEntry& entry : list->Entries()) {
            if (!entry.device) continue;
            // The inner page is put back only where the device still holds this control's tap, so
            // no device keeps a pointer to a PowerTap that is destroyed with taps_.
            auto tap = taps_.find(entry.device);
            if (tap != taps_.end() && entry.device->Page() == tap->second.get())
                entry.device->SetPage(tap->second->Inner());
        }
}

// The signature of each callable method. Call counts the arguments it expects from this map, and
// DeviceBus compares a message's signature against it exactly.
const std::map<QString, QString>& DeviceControl::Methods() {
    static const std::map<QString, QString> methods = {
        {"GetSettings", ""},          {"SelectProfile", "s"},  {"ImportProfile", "s"},
        {"ExportProfile", "s"},       {"SetDpiStages", "ai"},  {"SelectDpiStage", "i"},
        {"SetPollingRate", "i"},      {"SetLighting", "a{sv}"},  {"SetEqualiserPreset", "i"},
        {"SetMicrophoneOn", "b"},     {"SetMicrophoneLevel", "i"}, {"AssignKey", "uu"},
    };
    return methods;
}

DeviceEntry* DeviceControl::EntryOf(const QString& id) const {
    if (!window_) return nullptr;
    DeviceList* list = window_->DeviceListIfMade();
    if (!list) return nullptr;
    for (DeviceEntry& entry : list->Entries())
        if (entry.device && entry.session && DeviceIdOf(entry.kind) == id) {
            // There once its connection reads have run (what a script reads
            // before is not the device's), and while it is switched off on
            // its receiver.
            using State = devices::DeviceSession::State;
            // An entry counts when it is shown and its session is connected or failed, or when it
            // is offline whatever it shows; a matching entry in any other state gives null.
            const State state = entry.session->GetState();
            const bool shown = entry.entry && entry.entry->IsVisibleFlag();
            const bool read = state == State::kConnected || state == State::kFailed;
            return (shown && read) || state == State::kOffline ? &entry : nullptr;
        }
    return nullptr;
}

// An entry is listed only if EntryOf returns that very entry for its id, so each id appears at
// most once and only while it qualifies.
QStringList DeviceControl::Ids() const {
    QStringList ids;
    if (!window_) return ids;
    if (DeviceList* list = window_->DeviceListIfMade())
        for (DeviceEntry& entry : list->Entries()) {
            const QString id = DeviceIdOf(entry.kind);
            if (EntryOf(id) == &entry) ids.push_back(id);
        }
    return ids;
}

QVariantMap DeviceControl::Properties(const QString& id) const {
    const DeviceEntry* entry = EntryOf(id);
    return entry ? PropertiesOf(*entry) : QVariantMap();
}

// BatteryPercent is -1, and Charging and LowBattery are false, until a power status has been heard
// or when the device has no battery. Profile stays empty when there is no panel or the current
// index is outside the name list.
QVariantMap DeviceControl::PropertiesOf(const DeviceEntry& entry) const {
    QVariantMap p;
    p[QStringLiteral("Id")] = DeviceIdOf(entry.kind);
    p[QStringLiteral("Kind")] = QString::fromLatin1(KindWord(entry.kind));
    p[QStringLiteral("Name")] = QString::fromLatin1(KindName(entry.kind));
    p[QStringLiteral("Link")] =
        entry.link && entry.link->OnReceiverLink() ? QStringLiteral("receiver") : QStringLiteral("cable");
    p[QStringLiteral("Connected")] = entry.entry && entry.entry->IsVisibleFlag();
    QStringList caps;
    for (const CapabilityName& c : kCapabilityNames)
        if (entry.device->Has(c.capability)) caps.push_back(QString::fromLatin1(c.name));
    p[QStringLiteral("Capabilities")] = caps;
    const auto power = power_.find(entry.device);
    const bool known = entry.device->Has(Capability::kPowerStatus) && power != power_.end();
    p[QStringLiteral("BatteryPercent")] = known ? power->second.percent : -1;
    p[QStringLiteral("Charging")] = known && power->second.charging;
    p[QStringLiteral("LowBattery")] = known && power->second.low;
    QStringList profiles;
    QString profile;
    if (pages::CDeviceProfileUI* panel = ProfilePanelOf(entry)) {
        for (const std::string& name : panel->Store().Names()) profiles.push_back(QString::fromStdString(name));
        const int current = panel->Store().GetCurrentIndex();
        if (current >= 0 && current < profiles.size()) profile = profiles[current];
    }
    p[QStringLiteral("Profile")] = profile;
    p[QStringLiteral("Profiles")] = profiles;
    return p;
}

// Coalesces: any number of triggers within one turn of the event loop give a single Sync; the flag
// clears just before Sync runs.
void DeviceControl::ScheduleSync() {
    if (syncQueued_) return;
    syncQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        syncQueued_ = false;
        Sync();
    });
}

// Does nothing when the device still shows this tap. Otherwise the page is new, so a new tap wraps
// it; assigning to the unique_ptr destroys the old tap, which the device no longer refers to.
void DeviceControl::Tap(DeviceEntry& entry) {
    devices::DevicePage* page = entry.device->Page();
    auto& tap = taps_[entry.device];
    if (tap && page == tap.get()) return;
    // The list gave the device a page of its own: wrap that one.
    tap = std::make_unique<PowerTap>(*this, entry.device, page);
    entry.device->SetPage(tap.get());
    // What came before the tap was not heard: ask once more.
    if (entry.device->Has(Capability::kPowerStatus) && entry.session) entry.session->QueryPowerStatus();
}

void DeviceControl::Sync() {
    if (!window_) return;
    DeviceList& list = DeviceList::Of(*window_);
    std::map<QString, QVariantMap> now;
    for (DeviceEntry& entry : list.Entries()) {
        // The filter is installed again on every entry each time, so entries made since the last
        // Sync are watched too.
        if (entry.entry) {
            entry.entry->removeEventFilter(this);
            entry.entry->installEventFilter(this);
            // A new entry is added beside the others.
            if (QObject* parent = entry.entry->parent(); parent && parent != watchedList_) {
                if (watchedList_) watchedList_->removeEventFilter(this);
                watchedList_ = parent;
                parent->installEventFilter(this);
            }
        }
        // A device gets its session when it is first attached.
        if (!entry.device || !entry.session) continue;
        Tap(entry);
        const QString id = DeviceIdOf(entry.kind);
        if (EntryOf(id) == &entry) now[id] = PropertiesOf(entry);
    }
    // Removals are emitted before additions and changes, and each id is erased before its signal,
    // so a listener never sees a removed id still in known_.
    for (auto it = known_.begin(); it != known_.end();) {
        if (now.count(it->first)) {
            ++it;
            continue;
        }
        const QString id = it->first;
        it = known_.erase(it);
        emit DeviceRemoved(id);
    }
    for (auto& [id, props] : now) {
        auto old = known_.find(id);
        if (old == known_.end()) {
            known_[id] = props;
            emit DeviceAdded(id);
            continue;
        }
        // Only values that differ are sent; for example, a battery going from 80 to 75 gives
        // {BatteryPercent: 75}. A first sighting emits DeviceAdded with no PropertiesChanged.
        QVariantMap changed;
        for (auto it = props.cbegin(); it != props.cend(); ++it)
            if (old->second.value(it.key()) != it.value()) changed[it.key()] = it.value();
        old->second = props;
        if (!changed.isEmpty()) emit PropertiesChanged(id, changed);
    }
}

// Only watches; the event always continues to the base class and on to the widget.
bool DeviceControl::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved: ScheduleSync(); break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

// Posted to the next turn of the event loop; the timer is tied to this object, so the reply is
// dropped if DeviceControl is destroyed first. A null reply is skipped.
void DeviceControl::Answer(ReplyFn reply, Reply answer) {
    if (!reply) return;
    QTimer::singleShot(0, this, [reply = std::move(reply), answer = std::move(answer)] { reply(answer); });
}

void DeviceControl::Call(const QString& id, const QString& method, const QVariantList& args, ReplyFn reply) {
    const auto known = Methods().find(method);
    if (known == Methods().end())
        return Answer(std::move(reply), Fail(Failure::kInvalid, QStringLiteral("unknown method '%1'").arg(method)));
    // One argument per complete type of the signature ("uu" two, "a{sv}" one).
    int wanted = 0;
    // Counts the complete types of the signature. For "uu", i goes 0 to 1 to 2, so two arguments
    // are expected; for "a{sv}", i goes 0 to 5, so one; for "", none.
    for (int i = 0; i < known->second.size(); ++wanted) i = EndOfType(known->second, i);
    if (args.size() != wanted)
        return Answer(std::move(reply), Fail(Failure::kInvalid, QStringLiteral("%1 takes %2 argument(s) of type '%3'")
                                                                     .arg(method).arg(wanted).arg(known->second)));
    DeviceEntry* entry = EntryOf(id);
    if (!entry) return Answer(std::move(reply), Fail(Failure::kNoDevice, QStringLiteral("no device '%1'").arg(id)));
    Run(*entry, method, args, std::move(reply));
}

// Preconditions from Call: the method is known, the argument count is right, and the entry has a
// device and a session.
void DeviceControl::Run(DeviceEntry& entry, const QString& method, const QVariantList& args, ReplyFn reply) {
    devices::CNadrelUSBDevice& device = *entry.device;
    devices::DeviceSession& session = *entry.session;
    const QString id = DeviceIdOf(entry.kind);
    auto need = [&](Capability c, const char* what) {
        if (device.Has(c)) return true;
        Answer(reply, Fail(Failure::kNotSupported, QStringLiteral("%1 has no %2").arg(id, QLatin1String(what))));
        return false;
    };
    auto invalid = [&](const QString& message) { Answer(reply, Fail(Failure::kInvalid, message)); };
    // The device's answer, with the page shown the model's new state.
    QPointer<DeviceControl> self(this);
    auto done = [self, reply, page = QPointer<QWidget>(entry.page), device = &device](DeviceResult r) {
        if (!self) return;
        if (page) device->RefreshPanels();
        self->ScheduleSync();
        if (reply) reply(FromDevice(r));
    };
    // Read once, before any branch; both GetSettings and every range check below use this one
    // snapshot.
    const devices::DeviceSession::ScriptSettings settings = session.ReadScriptSettings();

    // GetSettings comes before the connected check below, so an offline device can still be read.
    // Only keys for the capabilities the device has are filled in.
    if (method == QLatin1String("GetSettings")) {
        QVariantMap s;
        if (device.Has(Capability::kLighting)) {
            const LightSetting& l = settings.light;
            s[QStringLiteral("LightMode")] = int(l.effect);
            s[QStringLiteral("Brightness")] = int(l.brightness);
            s[QStringLiteral("Speed")] = int(l.speed);
            s[QStringLiteral("Direction")] = int(l.direction);
            s[QStringLiteral("Colour")] = ColourText(l.red, l.green, l.blue);
        }
        if (device.Has(Capability::kDpi)) {
            s[QStringLiteral("DpiStages")] = QVariant::fromValue(QList<int>(settings.stageDpis.begin(), settings.stageDpis.end()));
            s[QStringLiteral("DpiStage")] = settings.dpiStage;
            s[QStringLiteral("DpiRange")] = QVariant::fromValue(QList<int>{settings.lowestDpi, settings.highestDpi});
        }
        if (device.Has(Capability::kPolling)) s[QStringLiteral("PollingRate")] = settings.pollingHz;
        if (device.Has(Capability::kKeys)) {
            QStringList keys;
            for (const KeyAssignment& key : devices::DeviceKeyList(device))
                keys.push_back(QStringLiteral("0x%1").arg(key.current.Packed(), 6, 16, QLatin1Char('0')));
            s[QStringLiteral("Keys")] = keys;
        }
        // Only the VI6533 headset type supplies sound values; another device with the sound
        // capability gets no sound keys.
        if (auto* headset = device.Has(Capability::kSound) ? dynamic_cast<audio::CNadrelVI6533Device*>(&device) : nullptr) {
            const HeadsetSettings sound = headset->GetHeadsetSettings();
            s[QStringLiteral("EqualiserPreset")] = int(sound.eqType);
            s[QStringLiteral("MicrophoneOn")] = sound.micInSelect != 0;
            s[QStringLiteral("MicrophoneLevel")] = int(sound.micInValue);
        }
        Reply r;
        r.value = s;
        return Answer(reply, r);
    }
    // Every method from here on changes the device, so it must be shown, not merely offline.
    if (!entry.entry || !entry.entry->IsVisibleFlag())
        return Answer(reply, Fail(Failure::kNoDevice, QStringLiteral("%1 is not connected").arg(id)));

    if (method == QLatin1String("SetDpiStages")) {
        if (!need(Capability::kDpi, "DPI stages")) return;
        QList<int> dpis;
        if (!ToIntList(args[0], dpis)) return invalid(QStringLiteral("SetDpiStages takes 'ai'"));
        // For example, a device reporting 5 stages accepts 1 to 5 values, each within the
        // snapshot's lowest and highest DPI.
        const int most = settings.stageDpis.empty() ? kMaxStages : int(settings.stageDpis.size());
        if (dpis.isEmpty() || dpis.size() > most)
            return invalid(QStringLiteral("%1 DPI stages given (%2 has 1..%3)").arg(dpis.size()).arg(id).arg(most));
        for (int dpi : dpis)
            if (dpi < settings.lowestDpi || dpi > settings.highestDpi)
                return invalid(QStringLiteral("DPI %1 out of range (%2..%3)")
                                   .arg(dpi).arg(settings.lowestDpi).arg(settings.highestDpi));
        return session.SetStageDpis(std::vector<int>(dpis.begin(), dpis.end()), done);
    }
    if (method == QLatin1String("SelectDpiStage")) {
        if (!need(Capability::kDpi, "DPI stages")) return;
        int stage = 0;
        if (!ToInt(args[0], stage)) return invalid(QStringLiteral("SelectDpiStage takes 'i'"));
        const int count = int(settings.stageDpis.size());
        // Stages are counted from 0; with no stages reported, every index is refused.
        if (stage < 0 || stage >= count)
            return invalid(QStringLiteral("DPI stage %1 out of range (0..%2)").arg(stage).arg(count - 1));
        return session.SelectDpiStage(stage, done);
    }
    if (method == QLatin1String("SetPollingRate")) {
        if (!need(Capability::kPolling, "polling rate")) return;
        int hz = 0;
        if (!ToInt(args[0], hz)) return invalid(QStringLiteral("SetPollingRate takes 'i'"));
        // PollingStageOfHz gives a negative stage for a rate that is not offered; a rate above the
        // device's highest is refused even if it has a stage.
        const int stage = devices::DeviceSession::PollingStageOfHz(hz);
        if (stage < 0 || hz > settings.highestPollingHz)
            return invalid(QStringLiteral("polling rate %1 Hz not offered (125, 250, 500 ... %2 Hz)")
                               .arg(hz).arg(settings.highestPollingHz));
        return session.SetPollingRate(stage, done);
    }
    if (method == QLatin1String("SetLighting")) {
        if (!need(Capability::kLighting, "lighting")) return;
        QVariantMap fields;
        if (!ToMap(args[0], fields)) return invalid(QStringLiteral("SetLighting takes 'a{sv}'"));
        // Starts from the current lighting, so fields left out keep their values. The map is
        // walked in key order, and the first bad field refuses the whole call, with nothing
        // written, because only this copy has been changed.
        LightSetting light = settings.light;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            const QString& key = it.key();
            if (key == QLatin1String("Colour")) {
                if (!ParseColour(it.value().toString(), light.red, light.green, light.blue))
                    return invalid(QStringLiteral("colour '%1' is not #rrggbb").arg(it.value().toString()));
                continue;
            }
            int value = 0;
            struct Field {
                const char* name;
                uint8_t* target;
                int highest;
            };
            const Field known[] = {{"LightMode", &light.effect, 255},
                                   {"Brightness", &light.brightness, kLightLevels},
                                   {"Speed", &light.speed, kLightLevels},
                                   {"Direction", &light.direction, 1}};
            const Field* field = std::find_if(std::begin(known), std::end(known),
                                              [&](const Field& f) { return key == QLatin1String(f.name); });
            if (field == std::end(known))
                return invalid(QStringLiteral("unknown lighting field '%1' (LightMode, Brightness, Speed, Direction, Colour)").arg(key));
            // For example, Direction takes only 0 or 1, and LightMode takes any byte.
            if (!ToInt(it.value(), value) || value < 0 || value > field->highest)
                return invalid(QStringLiteral("%1 %2 out of range (0..%3)").arg(key, it.value().toString()).arg(field->highest));
            *field->target = uint8_t(value);
        }
        // A kind that keeps no settings record shows the lighting the
        // program streams: nothing else to write.
        const bool record = device.Has(Capability::kSettingsBlock);
        // For a kind without a settings block, the session's kNotSupported counts as success.
        return session.SetLighting(light, [done, record](DeviceResult r) {
            done(!record && r == DeviceResult::kNotSupported ? DeviceResult::kOk : r);
        });
    }

    if (method == QLatin1String("AssignKey")) {
        if (!need(Capability::kKeys, "key assignments")) return;
        int key = 0, code = 0;
        if (!ToInt(args[0], key) || !ToInt(args[1], code)) return invalid(QStringLiteral("AssignKey takes 'uu'"));
        // The whole list is written back with one entry changed.
        std::vector<KeyAssignment> keys = devices::DeviceKeyList(device);
        if (key < 0 || size_t(key) >= keys.size())
            return invalid(QStringLiteral("key %1 out of range (0..%2)").arg(args[0].toString()).arg(int(keys.size()) - 1));
        KeyAction& current = keys[size_t(key)].current;
        // All bits set: the key's own action again.
        if (uint32_t(code) == kDefaultKeyCode) {
            // Restores the key's default action but keeps its own key index.
            current = KeyAction::FromPacked(current.keyIndex, keys[size_t(key)].defaults.Packed());
        } else {
            // Codes are 24 bits; bits 16 to 23 are the action type, and macro types are refused
            // here.
            if (uint32_t(code) > 0xFFFFFF) return invalid(QStringLiteral("key code 0x%1 is wider than 24 bits").arg(uint32_t(code), 0, 16));
            if (IsMacroKeyType(uint8_t(uint32_t(code) >> 16)))
                return invalid(QStringLiteral("macros are assigned in the window"));
            current = KeyAction::FromPacked(current.keyIndex, uint32_t(code));
        }
        // An outcome that was not stored is reported as not supported; otherwise the result of the
        // key write decides.
        return session.AssignKeys(keys, [done](const devices::KeyWriteOutcome& outcome) {
            if (!outcome.stored) return done(DeviceResult::kNotSupported);
            done(devices::Ok(outcome.keys) ? DeviceResult::kOk : outcome.keys);
        });
    }
    // These run at once through the headset and are answered through Answer, without done.
    if (method.startsWith(QLatin1String("SetEqualiser")) || method.startsWith(QLatin1String("SetMicrophone"))) {
        if (!need(Capability::kSound, "sound settings")) return;
        // The headset's own operations, on the page's sound panels, as the
        // panels' controls call them: the page shows the change.
        auto* page = qobject_cast<pages::CHeadsetDevicePageUI*>(entry.page);
        audio::CNadrelVI6533Device* headset = page ? page->Headset() : nullptr;
        if (!headset || !page->VoicePanel())
            return Answer(reply, Fail(Failure::kNotSupported, QStringLiteral("%1 has no sound panels").arg(id)));
        audio::HeadsetSoundView view(page->VoicePanel(), page->MagicPanel());
        int value = 0;
        if (method == QLatin1String("SetEqualiserPreset")) {
            // Presets run from 1 to kCustomEqPreset; 0 is refused.
            if (!ToInt(args[0], value) || value < 1 || value > kCustomEqPreset)
                return invalid(QStringLiteral("equaliser preset %1 out of range (1..%2)").arg(args[0].toString()).arg(kCustomEqPreset));
            headset->SelectEqPreset(value, view);
        } else if (method == QLatin1String("SetMicrophoneOn")) {
            if (args[0].metaType().id() != QMetaType::Bool) return invalid(QStringLiteral("SetMicrophoneOn takes 'b'"));
            const bool on = args[0].toBool();
            // A toggle, as the panel's switch: at most twice to land on it.
            for (int i = 0; i < 2 && (headset->GetHeadsetSettings().micInSelect != 0) != on; ++i) headset->ToggleMicIn(view);
            // The setting follows only what the audio chip took.
            if ((headset->GetHeadsetSettings().micInSelect != 0) != on)
                return Answer(reply, Fail(Failure::kDevice, QStringLiteral("the headset's audio chip did not take the microphone switch")));
        } else {
            if (!ToInt(args[0], value) || value < 0 || value > 100)
                return invalid(QStringLiteral("microphone level %1 out of range (0..100)").arg(args[0].toString()));
            // The slider is set first, then SetMicInLevel is given the view over that panel;
            // success is judged by the level the headset reports afterwards.
            page->VoicePanel()->SetMicInSlider(value);
            headset->SetMicInLevel(view);
            headset->SaveKeptLevel();
            if (headset->GetHeadsetSettings().micInValue != value)
                return Answer(reply, Fail(Failure::kDevice, QStringLiteral("the headset's audio chip did not take the microphone level")));
        }
        ScheduleSync();
        return Answer(reply, {});
    }

    // For the profile methods, argument 0 is a profile name (SelectProfile) or a file path
    // (ImportProfile, ExportProfile).
    pages::CDeviceProfileUI* panel = ProfilePanelOf(entry);
    if (!panel) return Answer(reply, Fail(Failure::kNotSupported, QStringLiteral("%1 has no profiles").arg(id)));
    const QString path = args[0].toString();
    if (method == QLatin1String("SelectProfile")) {
        const std::vector<std::string>& names = panel->Store().Names();
        const auto it = std::find(names.begin(), names.end(), path.toStdString());
        if (it == names.end()) return invalid(QStringLiteral("%1 has no profile '%2'").arg(id, path));
        // The panel changes first, so the session is sent the identifier of the profile the panel
        // now shows.
        panel->SelectProfile(int(it - names.begin()));
        const QString profileId = panel->GetCurrentProfileId();
        if (profileId.isEmpty()) return Answer(reply, Fail(Failure::kOther, QStringLiteral("the profile list has no identifier for '%1'").arg(path)));
        return session.SelectProfile(profileId.toStdString(), done);
    }
    if (method == QLatin1String("ImportProfile")) {
        switch (panel->CheckImportFile(path)) {
            case ImportCheck::kOk: break;
            case ImportCheck::kUnreadable: return invalid(QStringLiteral("cannot read '%1'").arg(path));
            case ImportCheck::kTooLarge: return invalid(QStringLiteral("'%1' is too large for a profile").arg(path));
            case ImportCheck::kDamaged: return invalid(QStringLiteral("'%1' is not a profile").arg(path));
            case ImportCheck::kForeignKind: return invalid(QStringLiteral("'%1' is a profile of another kind of device").arg(path));
        }
        if (!panel->ImportProfile(path)) return Answer(reply, Fail(Failure::kOther, QStringLiteral("'%1' was not imported").arg(path)));
        const std::vector<std::string>& names = panel->Store().Names();
        Reply r;
        // The reply is the last name in the store, or empty if the store has no names.
        r.value = names.empty() ? QString() : QString::fromStdString(names.back());
        ScheduleSync();
        return Answer(reply, r);
    }
    if (method == QLatin1String("ExportProfile")) {
        if (path.isEmpty()) return invalid(QStringLiteral("ExportProfile needs a file name"));
        if (!panel->ExportProfile(path)) return Answer(reply, Fail(Failure::kOther, QStringLiteral("cannot write '%1'").arg(path)));
        return Answer(reply, {});
    }
    // Reached by a known method that no branch above handles.
    Answer(reply, Fail(Failure::kInvalid, QStringLiteral("unknown method '%1'").arg(method)));
}

}  // namespace nx::control
