/*
 * Runs the script commands of nx-rb31 (list, status, get, set, profile, battery, quit) without the
 * window ever showing. ParseRequest turns argv into a Request using the shared option table.
 * RunScriptCommand then either sends the request over the session bus to an instance already
 * registered there (BusTarget), or starts the program hidden, waits for its devices to settle, and
 * runs the request against a LocalTarget over a DeviceControl. Both paths go through Execute: list
 * and status work on every device, and every other command first picks exactly one device with
 * Select. Results are printed as text or as compact one-line JSON; failures go to standard error
 * and become exit codes through control::ExitCodeOf.
 */
#include "control/CliMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/BackendSelection.h"
#include "app/CommandLine.h"
#include "app/DeviceList.h"
#include "app/DeviceListing.h"
#include "app/DeviceOptionUI.h"
#include "app/GuiMain.h"
#include "app/WindowMessages.h"
#include "app/CommandOptions.h"
#include "control/CliTargets.h"
#include "control/ControlErrors.h"
#include "devices/DeviceSession.h"
#include "link/HidTrace.h"
#include "platform/Diagnostics.h"
#include "platform/qt/SingleInstance.h"

namespace nx::cli {

using control::Failure;

namespace {

// Inserted into every object PrintJson writes, error objects included, so a reader of the JSON can
// tell which shape it is getting.
constexpr int kSchema = 1;
// Appended to the message PermissionProblem builds when a device node could not be opened.
constexpr char kUdevHint[] =
    "the udev rule 70-nx-rb31.rules gives the user at the seat access to the devices "
    "(see \"Access to the devices without root\" in the README)";

// --- parsing --------------------------------------------------------------------

const OptionEntry* FindOption(const std::string& arg, std::string* inlineValue) {
    // The first entry in table order wins. It matches the exact long form, the short form "-x", or
    // "--long=value"; the last case hands the text after '=' back, so "--device=mouse" yields
    // "mouse". Checking the long form with '=' means "--devices" cannot match "--device".
    for (const OptionEntry& o : Options()) {
        const std::string longForm = std::string("--") + o.longName;
        if (arg == longForm || (o.shortName && arg == std::string("-") + o.shortName)) return &o;
        if (arg.rfind(longForm + "=", 0) == 0) {
            if (inlineValue) *inlineValue = arg.substr(longForm.size() + 1);
            return &o;
        }
    }
    // Null covers both plain words and unknown options; each caller decides which of the two it
    // is.
    return nullptr;
}

// Value texts beginning with '[' or '=' are taken only inline after '='. An empty value text means
// the option takes no value at all.
bool TakesSeparateValue(const OptionEntry& o) { return *o.value && o.value[0] != '[' && o.value[0] != '='; }

// The words of argv that are not options or option values.
std::vector<std::string> Words(int argc, char** argv) {
    // Unlike ParseRequest, an unknown option is not rejected here and simply counts as a word.
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (const OptionEntry* o = FindOption(arg, &value)) {
            // A separate value is skipped as well, so "-d mouse get dpi" gives the words get and
            // dpi, while "--device=mouse" skips nothing.
            if (TakesSeparateValue(*o) && arg.find('=') == std::string::npos) ++i;
            continue;
        }
        words.push_back(arg);
    }
    return words;
}

// --- output ---------------------------------------------------------------------

void PrintJson(const QJsonObject& object, FILE* to = stdout) {
    // A copy, so the caller's object stays as it was; a "schema" key already present in it is
    // overwritten.
    QJsonObject o = object;
    o.insert(QStringLiteral("schema"), kSchema);
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Flushed after every line so that status --watch output reaches a pipe while the command keeps
// running; a newline is added only when the text lacks one.
void PrintText(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    if (!text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The JSON form carries the failure word, the message and any candidates; the text form prints one
// or two prefixed lines. Callers return the result directly as the process's exit code.
int Fail(const Request& request, Failure failure, const QString& message, const QStringList& candidates = {}) {
    if (request.json) {
        QJsonObject error{{"error", QString::fromLatin1(control::FailureWord(failure))}, {"message", message}};
        if (!candidates.isEmpty()) error.insert(QStringLiteral("candidates"), QJsonArray::fromStringList(candidates));
        PrintJson(error, stderr);
    } else {
        std::fprintf(stderr, "nx-rb31: %s\n", message.toLocal8Bit().constData());
        if (!candidates.isEmpty())
            std::fprintf(stderr, "nx-rb31: candidates: %s\n", candidates.join(QStringLiteral(", ")).toLocal8Bit().constData());
    }
    return control::ExitCodeOf(failure);
}

// For a failed call on the target: the reply already carries both the failure kind and the
// message.
int Fail(const Request& request, const Reply& reply) { return Fail(request, reply.failure, reply.message); }

// Null for a device without the battery capability. A negative BatteryPercent (not yet read)
// becomes a null percent, while charging and low are still reported, e.g. -1 gives
// {"percent":null,"charging":false,"low":false}.
QJsonValue BatteryJson(const QVariantMap& d) {
    const QStringList caps = d.value("Capabilities").toStringList();
    if (!caps.contains(QStringLiteral("battery"))) return QJsonValue::Null;
    const int percent = d.value("BatteryPercent").toInt();
    return QJsonObject{{"percent", percent < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(percent)},
                       {"charging", d.value("Charging").toBool()},
                       {"low", d.value("LowBattery").toBool()}};
}

QJsonValue ProfileJson(const QVariantMap& d) {
    const QString profile = d.value("Profile").toString();
    return profile.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(profile);
}

// The full description of one device, used by list and by get without a setting.
QJsonObject DeviceJson(const QVariantMap& d) {
    return {{"id", d.value("Id").toString()},
            {"kind", d.value("Kind").toString()},
            {"name", d.value("Name").toString()},
            {"link", d.value("Link").toString()},
            {"connected", d.value("Connected").toBool()},
            {"battery", BatteryJson(d)},
            {"profile", ProfileJson(d)},
            {"profiles", QJsonArray::fromStringList(d.value("Profiles").toStringList())},
            {"capabilities", QJsonArray::fromStringList(d.value("Capabilities").toStringList())}};
}

// The short state a status bar shows.
QJsonObject StatusJson(const QString& id, const QVariantMap& d) {
    // An empty map stands for a device that is gone. It keeps the same keys as a present device,
    // so a --watch reader sees the removal as present false.
    if (d.isEmpty()) return {{"id", id}, {"present", false}, {"connected", false}, {"battery", QJsonValue::Null}, {"profile", QJsonValue::Null}};
    return {{"id", id}, {"present", true}, {"connected", d.value("Connected").toBool()}, {"battery", BatteryJson(d)}, {"profile", ProfileJson(d)}};
}

// Called only for devices with the battery capability. For example, 57, not charging and low reads
// "57% on battery (low)"; any negative percent reads "unknown".
QString BatteryText(const QVariantMap& d) {
    const int percent = d.value("BatteryPercent").toInt();
    if (percent < 0) return QStringLiteral("unknown");
    QString text = QStringLiteral("%1% %2").arg(percent).arg(d.value("Charging").toBool() ? QStringLiteral("charging") : QStringLiteral("on battery"));
    if (d.value("LowBattery").toBool()) text += QStringLiteral(" (low)");
    return text;
}

// Tab-separated fields, e.g. "mouse\tconnected\t80% charging\tprofile Game"; the battery and
// profile fields appear only when they apply.
QString StatusText(const QString& id, const QVariantMap& d) {
    if (d.isEmpty()) return id + QStringLiteral("\tgone");
    QString text = id + (d.value("Connected").toBool() ? QStringLiteral("\tconnected") : QStringLiteral("\toffline"));
    if (d.value("Capabilities").toStringList().contains(QStringLiteral("battery"))) text += QLatin1Char('\t') + BatteryText(d);
    const QString profile = d.value("Profile").toString();
    if (!profile.isEmpty()) text += QStringLiteral("\tprofile ") + profile;
    return text;
}

// --- settings ---------------------------------------------------------------------

struct SettingKey {
    // The setting's name on the command line.
    const char* name;
    const char* key;  // in GetSettings
};
// The order here is the order in which get prints settings. Every name that set accepts must be
// listed here, because set rejects any name SettingKeyOf does not know.
constexpr SettingKey kSettingKeys[] = {
    {"dpi", "DpiStages"},        {"dpi-stage", "DpiStage"}, {"polling-rate", "PollingRate"},
    {"lighting-mode", "LightMode"}, {"brightness", "Brightness"}, {"speed", "Speed"},
    {"direction", "Direction"},  {"colour", "Colour"}, {"equaliser", "EqualiserPreset"},
    {"microphone", "MicrophoneOn"}, {"microphone-level", "MicrophoneLevel"}, {"key", "Keys"},
};

// Null for an unknown name. get and set both check this before going further, and BuildSet's
// lighting branch relies on that check.
const char* SettingKeyOf(const std::string& name) {
    for (const SettingKey& s : kSettingKeys)
        if (name == s.name) return s.key;
    return nullptr;
}

// A QList<int> (the DPI stages or the DPI range) is built into a JSON array one number at a time;
// every other type goes through QJsonValue::fromVariant.
QJsonValue SettingJson(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QList<int>>()) {
        QJsonArray a;
        for (int n : v.value<QList<int>>()) a.append(n);
        return a;
    }
    return QJsonValue::fromVariant(v);
}

// Lists are joined with commas, so get prints the DPI stages as "400,800,1600", the same form that
// set dpi accepts.
QString SettingText(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    if (v.metaType() == QMetaType::fromType<QList<int>>()) {
        QStringList parts;
        for (int n : v.value<QList<int>>()) parts.push_back(QString::number(n));
        return parts.join(QLatin1Char(','));
    }
    return v.toString();
}

// Only settings the device reports appear. DpiRange is added as dpi-range in JSON only; text
// output of get walks kSettingKeys and never prints it.
QJsonObject SettingsJson(const QVariantMap& s) {
    QJsonObject out;
    for (const SettingKey& k : kSettingKeys)
        if (s.contains(QLatin1String(k.key))) out.insert(QLatin1String(k.name), SettingJson(s.value(QLatin1String(k.key))));
    if (s.contains(QStringLiteral("DpiRange"))) out.insert(QStringLiteral("dpi-range"), SettingJson(s.value(QStringLiteral("DpiRange"))));
    return out;
}

// Digits only, from one to nine of them, so the largest value is 999999999 and atoi cannot
// overflow an int. Signs are rejected, so "-5" and "+5" both fail.
bool ParseNumber(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return true;
}

// The method and arguments that set a setting; an error text when the value
// is not of the setting's form.
QString BuildSet(const std::string& name, const std::string& value, QString& method, QVariantList& args) {
    const QString text = QString::fromStdString(value);
    // Each comma-separated part is trimmed and must be a number, so "400, 800" gives [400, 800].
    // "400," fails, because its empty last part is not a number.
    if (name == "dpi") {
        QList<int> dpis;
        for (const QString& part : text.split(QLatin1Char(','))) {
            int n = 0;
            if (!ParseNumber(part.trimmed().toStdString(), n)) return QStringLiteral("dpi takes numbers separated by commas, not '%1'").arg(text);
            dpis.push_back(n);
        }
        method = QStringLiteral("SetDpiStages");
        args = {QVariant::fromValue(dpis)};
        return {};
    }
    // The colour text goes through unchecked, as the only entry of SetLighting's map.
    if (name == "colour") {
        method = QStringLiteral("SetLighting");
        args = {QVariantMap{{QStringLiteral("Colour"), text}}};
        return {};
    }
    if (name == "key") {
        // KEY=CODE: the key's number, then a 24-bit code in hex or "default".
        const QStringList parts = text.split(QLatin1Char('='));
        int key = 0;
        if (parts.size() != 2 || !ParseNumber(parts[0].toStdString(), key))
            return QStringLiteral("key takes KEY=CODE (a key number, a hex code or default), not '%1'").arg(text);
        // ok starts true for "default", which sends 0xFFFFFFFF and skips the hex parse.
        bool ok = parts[1] == QLatin1String("default");
        uint code = ok ? 0xFFFFFFFFu : parts[1].toUInt(&ok, 16);
        if (!ok) return QStringLiteral("key code '%1' is not hex or default").arg(parts[1]);
        method = QStringLiteral("AssignKey");
        args = {uint(key), code};
        return {};
    }
    if (name == "microphone") {
        // Accepts on, true or 1 and off, false or 0; any other text is an error, not off.
        const bool on = value == "on" || value == "true" || value == "1";
        if (!on && value != "off" && value != "false" && value != "0")
            return QStringLiteral("microphone takes on or off, not '%1'").arg(text);
        method = QStringLiteral("SetMicrophoneOn");
        args = {on};
        return {};
    }
    // Every setting not handled above takes a plain number.
    int n = 0;
    if (!ParseNumber(value, n)) return QStringLiteral("%1 takes a number, not '%2'").arg(QString::fromStdString(name), text);
    if (name == "equaliser" || name == "microphone-level") {
        method = name == "equaliser" ? QStringLiteral("SetEqualiserPreset") : QStringLiteral("SetMicrophoneLevel");
        args = {n};
        return {};
    }
    if (name == "dpi-stage") {
        method = QStringLiteral("SelectDpiStage");
        args = {n};
    } else if (name == "polling-rate") {
        method = QStringLiteral("SetPollingRate");
        args = {n};
    } else {
        method = QStringLiteral("SetLighting");
        args = {QVariantMap{{QLatin1String(SettingKeyOf(name)), n}}};
    }
    return {};
}

// --- device selection ---------------------------------------------------------------

struct Selection {
    QVariantMap device;
    // kNone means device holds the chosen device; any other value means message, and for
    // kAmbiguous also candidates, explain why there is none.
    Failure failure = Failure::kNone;
    QString message;
    QStringList candidates;
};

// With no name, every device fits, so a single connected device is picked without -d. Otherwise
// the name is tried against exact Id, then exact Kind, then a case-insensitive substring of Name,
// and the first of these that matches anything decides. Two mice matched by kind "mouse" therefore
// fail as ambiguous, with both Ids given as candidates.
Selection Select(const std::string& wanted, const std::vector<QVariantMap>& devices) {
    Selection s;
    QStringList all;
    for (const QVariantMap& d : devices) all.push_back(d.value("Id").toString());
    const QString name = QString::fromStdString(wanted);
    std::vector<const QVariantMap*> fits;
    if (name.isEmpty()) {
        for (const QVariantMap& d : devices) fits.push_back(&d);
    } else {
        for (const char* key : {"Id", "Kind"}) {
            for (const QVariantMap& d : devices)
                if (d.value(QLatin1String(key)).toString() == name) fits.push_back(&d);
            // Matches on Id end the search, so a name that is one device's Id and another's Kind
            // picks the first device alone.
            if (!fits.empty()) break;
        }
        if (fits.empty())
            for (const QVariantMap& d : devices)
                if (d.value("Name").toString().contains(name, Qt::CaseInsensitive)) fits.push_back(&d);
    }
    if (fits.size() == 1) {
        s.device = *fits.front();
        return s;
    }
    if (fits.empty()) {
        s.failure = Failure::kNoDevice;
        // The message names every connected Id, so the user can see what would have fitted.
        s.message = devices.empty() ? QStringLiteral("no device is connected")
                                    : QStringLiteral("no device '%1' (connected: %2)").arg(name, all.join(QStringLiteral(", ")));
        return s;
    }
    s.failure = Failure::kAmbiguous;
    for (const QVariantMap* d : fits) s.candidates.push_back(d->value("Id").toString());
    s.message = name.isEmpty() ? QStringLiteral("more than one device is connected: name one with -d")
                               : QStringLiteral("'%1' fits more than one device: name one of them").arg(name);
    return s;
}

// When no device fits: the nodes of supported devices that could not be
// opened are the likelier cause.
bool PermissionProblem(const Request& request, QString& message) {
    // The simulator and a replayed trace open no device nodes, so there is nothing to lack
    // permission for.
    if (request.simulate || !request.replayHidFile.empty()) return false;
    std::vector<std::string> unopened;
    // Only the list of supported interfaces that could not be opened is used; the return value is
    // dropped.
    static_cast<void>(ListSupportedInterfaces(nullptr, &unopened));
    if (unopened.empty()) return false;
    // The node, without the collection the path names after it.
    const std::string node = unopened.front().substr(0, unopened.front().find('#'));
    message = QStringLiteral("cannot open %1: permission denied; %2")
                  .arg(QString::fromStdString(node), QLatin1String(kUdevHint));
    return true;
}

// --- the commands ---------------------------------------------------------------------

int ListCommand(const Request& request, Target& target) {
    // With no devices, text output prints nothing while JSON prints an empty array; both exit with
    // success.
    const std::vector<QVariantMap> devices = target.Devices();
    if (request.json) {
        QJsonArray list;
        for (const QVariantMap& d : devices) list.append(DeviceJson(d));
        PrintJson({{"devices", list}});
        return control::kExitOk;
    }
    for (const QVariantMap& d : devices)
        PrintText(QStringLiteral("%1\t%2\t%3\t%4").arg(d.value("Id").toString(), d.value("Name").toString(),
                                                        d.value("Link").toString(),
                                                        d.value("Connected").toBool() ? QStringLiteral("connected") : QStringLiteral("offline")));
    return control::kExitOk;
}

int StatusCommand(const Request& request, Target& target) {
    auto print = [&](const QString& id, const QVariantMap& d) {
        if (request.json) PrintJson({{"device", StatusJson(id, d)}});
        else PrintText(StatusText(id, d));
    };
    // Without --watch, JSON gathers every device into one array object, while text prints one line
    // per device.
    if (!request.watch) {
        if (request.json) {
            QJsonArray list;
            for (const QVariantMap& d : target.Devices()) list.append(StatusJson(d.value("Id").toString(), d));
            PrintJson({{"devices", list}});
        } else {
            for (const QVariantMap& d : target.Devices()) print(d.value("Id").toString(), d);
        }
        return control::kExitOk;
    }
    // One line per device now, then one per change; a change that leaves
    // what is printed as it was prints nothing.
    auto last = std::make_shared<std::map<QString, QJsonObject>>();
    // last is shared and captured by value, so the copy of report handed to Watch keeps it alive.
    // Lines are compared as StatusJson objects, so a battery change from 80 to 79 prints a line
    // and a change the status line does not show prints nothing.
    auto report = [&, last](const QString& id, const QVariantMap& d) {
        const QJsonObject now = StatusJson(id, d);
        auto it = last->find(id);
        if (it != last->end() && it->second == now) return;
        (*last)[id] = now;
        print(id, d);
    };
    for (const QVariantMap& d : target.Devices()) report(d.value("Id").toString(), d);
    // Watch keeps calling report with each change, and its result becomes the exit code.
    return target.Watch(report);
}

int DeviceCommand(const Request& request, Target& target, const QVariantMap& device) {
    const QString id = device.value("Id").toString();
    const std::vector<std::string>& w = request.words;

    // The battery is read from the device listing already held; no call is made to the target.
    if (request.command == "battery") {
        if (!device.value("Capabilities").toStringList().contains(QStringLiteral("battery")))
            return Fail(request, Failure::kNotSupported, QStringLiteral("%1 has no battery").arg(id));
        if (request.json) {
            const QJsonValue battery = BatteryJson(device);
            // This is always an object here, since the capability was checked above; only the
            // device Id is added to it.
            QJsonObject out = battery.toObject();
            out.insert(QStringLiteral("device"), id);
            PrintJson(out);
        } else {
            PrintText(BatteryText(device));
        }
        return control::kExitOk;
    }

    // A single GetSettings call serves both forms: with no word every setting is shown, with one
    // word only that setting.
    if (request.command == "get") {
        if (w.size() > 1) return Fail(request, Failure::kInvalid, QStringLiteral("get takes at most one setting"));
        const Reply r = target.Call(id, QStringLiteral("GetSettings"), {});
        if (!r.Ok()) return Fail(request, r);
        const QVariantMap settings = r.value.toMap();
        if (w.empty()) {
            if (request.json) {
                PrintJson({{"device", DeviceJson(device)}, {"settings", SettingsJson(settings)}});
            } else {
                // Text output is the status line followed by one "name: value" line per setting,
                // in table order.
                PrintText(StatusText(id, device));
                const QJsonObject s = SettingsJson(settings);
                for (const SettingKey& k : kSettingKeys)
                    if (settings.contains(QLatin1String(k.key)))
                        PrintText(QStringLiteral("%1: %2").arg(QLatin1String(k.name), SettingText(settings.value(QLatin1String(k.key)))));
            }
            return control::kExitOk;
        }
        const char* key = SettingKeyOf(w[0]);
        // An unknown setting name is invalid, while a known name the device lacks is not
        // supported; the two give different exit codes.
        if (!key) return Fail(request, Failure::kInvalid, QStringLiteral("unknown setting '%1'").arg(QString::fromStdString(w[0])));
        if (!settings.contains(QLatin1String(key)))
            return Fail(request, Failure::kNotSupported, QStringLiteral("%1 has no %2").arg(id, QString::fromStdString(w[0])));
        const QVariant value = settings.value(QLatin1String(key));
        if (request.json) PrintJson({{"device", id}, {"setting", QString::fromStdString(w[0])}, {"value", SettingJson(value)}});
        else PrintText(SettingText(value));
        return control::kExitOk;
    }

    if (request.command == "set") {
        // The name is checked before BuildSet, whose numeric lighting branch needs SettingKeyOf to
        // find it.
        if (w.size() != 2) return Fail(request, Failure::kInvalid, QStringLiteral("set takes a setting and a value"));
        if (!SettingKeyOf(w[0])) return Fail(request, Failure::kInvalid, QStringLiteral("unknown setting '%1'").arg(QString::fromStdString(w[0])));
        QString method;
        QVariantList args;
        if (const QString bad = BuildSet(w[0], w[1], method, args); !bad.isEmpty()) return Fail(request, Failure::kInvalid, bad);
        const Reply r = target.Call(id, method, args);
        if (!r.Ok()) return Fail(request, r);
        // The value as the device now holds it.
        const Reply read = target.Call(id, QStringLiteral("GetSettings"), {});
        if (!read.Ok()) return Fail(request, read);
        const QVariant value = read.value.toMap().value(QLatin1String(SettingKeyOf(w[0])));
        if (request.json) PrintJson({{"device", id}, {"setting", QString::fromStdString(w[0])}, {"value", SettingJson(value)}});
        else PrintText(SettingText(value));
        return control::kExitOk;
    }

    // profile
    QVariantMap now = device;
    if (!w.empty() && (w[0] == "import" || w[0] == "export")) {
        if (w.size() != 2) return Fail(request, Failure::kInvalid, QStringLiteral("profile %1 takes a file name").arg(QString::fromStdString(w[0])));
        // The path is made absolute here, so it does not depend on the working directory of
        // whatever process serves the call.
        const QString file = QFileInfo(QString::fromStdString(w[1])).absoluteFilePath();
        const bool import = w[0] == "import";
        const Reply r = target.Call(id, import ? QStringLiteral("ImportProfile") : QStringLiteral("ExportProfile"), {file});
        if (!r.Ok()) return Fail(request, r);
        // An import prints the string the call returns; an export prints the absolute file path.
        if (request.json) PrintJson({{"device", id}, {import ? "imported" : "exported", import ? r.value.toString() : file}});
        else PrintText(import ? r.value.toString() : file);
        return control::kExitOk;
    }
    if (w.size() > 1) return Fail(request, Failure::kInvalid, QStringLiteral("profile takes one name or number"));
    if (w.size() == 1) {
        const QStringList profiles = device.value("Profiles").toStringList();
        QString name = QString::fromStdString(w[0]);
        int number = 0;
        // A name in the list takes precedence over a number, so a profile named "2" is chosen by
        // name. Otherwise a number counts from 1: with three profiles, 3 picks profiles[2] and 0
        // or 4 is out of range.
        if (!profiles.contains(name) && ParseNumber(w[0], number)) {
            if (number < 1 || number > profiles.size())
                return Fail(request, Failure::kInvalid, QStringLiteral("profile %1 out of range (1..%2)").arg(number).arg(profiles.size()));
            name = profiles[number - 1];
        }
        const Reply r = target.Call(id, QStringLiteral("SelectProfile"), {name});
        if (!r.Ok()) return Fail(request, r);
        // The listing is read again so the current-profile mark below shows the new selection. If
        // the device has gone meanwhile, the old listing stays.
        for (const QVariantMap& d : target.Devices())
            if (d.value("Id").toString() == id) now = d;
    }
    if (request.json) {
        PrintJson({{"device", id}, {"profile", ProfileJson(now)}, {"profiles", QJsonArray::fromStringList(now.value("Profiles").toStringList())}});
    } else {
        const QStringList profiles = now.value("Profiles").toStringList();
        // One line per profile, with the current one marked, e.g. "*2\tGame".
        for (int i = 0; i < profiles.size(); ++i)
            PrintText(QStringLiteral("%1%2\t%3").arg(profiles[i] == now.value("Profile").toString() ? QStringLiteral("*") : QStringLiteral(" ")).arg(i + 1).arg(profiles[i]));
    }
    return control::kExitOk;
}

int Execute(const Request& request, Target& target) {
    // list and status work on all devices and need no selection.
    if (request.command == "list") return ListCommand(request, target);
    if (request.command == "status") return StatusCommand(request, target);
    const Selection s = Select(request.device, target.Devices());
    // Only when nothing fits: an unopened device node is then reported as kPermission instead of
    // kNoDevice.
    if (s.failure == Failure::kNoDevice) {
        QString message;
        if (PermissionProblem(request, message)) return Fail(request, Failure::kPermission, message);
    }
    if (s.failure != Failure::kNone) return Fail(request, s.failure, s.message, s.candidates);
    return DeviceCommand(request, target, s.device);
}

// Without the program: the devices are taken as far as the first scan finds
// them and their connection reads have run (and the battery of those that
// report one has been read), for at most kConnectLimitMs.
constexpr int kSettledMs = 250;
// Caps the whole wait. When it runs out, the command goes ahead with whatever devices are known by
// then.
constexpr int kConnectLimitMs = 8000;

// Busy while any shown entry's session is in a state other than connected, failed or offline, or
// while a connected device with a battery still reports a negative percent.
bool DevicesBusy(CMainWnd& window, control::DeviceControl& control) {
    using State = devices::DeviceSession::State;
    // An entry shown whose connection reads have not yet run.
    for (const DeviceEntry& entry : DeviceList::Of(window).Entries()) {
        if (!entry.session || !entry.entry || !entry.entry->IsVisibleFlag()) continue;
        const State state = entry.session->GetState();
        if (state != State::kConnected && state != State::kFailed && state != State::kOffline) return true;
    }
    for (const QString& id : control.Ids()) {
        const QVariantMap p = control.Properties(id);
        if (p.value("Connected").toBool() && p.value("Capabilities").toStringList().contains(QStringLiteral("battery")) &&
            p.value("BatteryPercent").toInt() < 0)
            return true;
    }
    return false;
}

// Each pass handles pending events for up to 20 ms and then sleeps 10 ms. Any change to the list
// of Ids, or any busy device, restarts the quiet timer. The wait ends once the scan is done and
// 250 ms have passed quietly; scanned is a reference and is read afresh on every pass.
void WaitForDevices(CMainWnd& window, control::DeviceControl& control, const bool& scanned) {
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    QStringList ids;
    while (total.elapsed() < kConnectLimitMs) {
        QEventLoop().processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        // The command streams nothing to the devices.
        GiveHostLighting(window, 0);
        // The control is synchronised before its Ids and properties are read in this pass.
        control.Sync();
        const QStringList now = control.Ids();
        if (now != ids || DevicesBusy(window, control)) {
            ids = now;
            quiet.restart();
            continue;
        }
        if (scanned && quiet.elapsed() >= kSettledMs) break;
    }
}

}  // namespace

bool IsScriptCommand(int argc, char** argv) {
    // Options alone make no script command; only the first word decides.
    const std::vector<std::string> words = Words(argc, argv);
    if (words.empty()) return false;
    const std::string& first = words.front();
    return first == "list" || first == "get" || first == "set" || first == "profile" || first == "battery" ||
           first == "status" || first == "quit";
}

Request ParseRequest(int argc, char** argv) {
    Request r;
    // The environment is read first, so -d and --trace-hid given on the command line override it.
    if (const char* env = std::getenv("NXRB31_DEVICE")) r.device = env;
    if (const char* env = std::getenv("NXRB31_TRACE_HID")) r.traceHidFile = env;
    std::string output = "text";
    for (int i = 1; i < argc && r.error.empty(); ++i) {
        const std::string arg = argv[i];
        std::string value;
        const OptionEntry* o = FindOption(arg, &value);
        if (!o) {
            // A '-' followed by a digit is treated as a word, so a value such as "-5" reaches the
            // command's own checks. A lone "-" is a word too.
            if (arg.size() > 1 && arg[0] == '-' && !(arg.size() > 1 && std::isdigit(static_cast<unsigned char>(arg[1]))))
                r.error = "unknown option '" + arg + "'";
            else if (r.command.empty())
                r.command = arg;
            else
                r.words.push_back(arg);
            continue;
        }
        // Any '=' anywhere in the argument counts as an inline value, the same test Words uses.
        const bool inlined = arg.find('=') != std::string::npos;
        if (TakesSeparateValue(*o) && !inlined) {
            if (i + 1 >= argc) {
                r.error = std::string("--") + o->longName + " needs a value";
                break;
            }
            // The next argument is taken as the value even when it looks like an option.
            value = argv[++i];
        }
        const std::string name = o->longName;
        if (name == "device") r.device = value;
        else if (name == "output") output = value;
        else if (name == "watch") r.watch = true;
        else if (name == "help") r.help = true;
        else if (name == "simulate") {
            r.simulate = true;
            size_t start = 0;
            // Products are listed only inline and empty items are skipped, so
            // "--simulate=mouse,,pad" gives mouse and pad.
            while (inlined && start <= value.size()) {
                const size_t comma = value.find(',', start);
                const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!item.empty()) r.simulatedProducts.push_back(item);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (name == "trace-hid") r.traceHidFile = value;
        else if (name == "replay-hid") r.replayHidFile = value;
        else r.error = "--" + name + " is not an option of " + (r.command.empty() ? std::string("the commands") : r.command);
    }
    // Checked after the loop, so the last --output given wins.
    if (r.error.empty() && output != "text" && output != "json") r.error = "--output is text or json, not '" + output + "'";
    r.json = output == "json";
    if (r.error.empty() && r.watch && r.command != "status") r.error = "--watch goes with status";
    // These four commands take no words after the command itself.
    if (r.error.empty() && (r.command == "list" || r.command == "battery" || r.command == "status" || r.command == "quit") &&
        !r.words.empty())
        r.error = r.command + " takes no arguments";
    return r;
}

int RunScriptCommand(int argc, char** argv) {
    const Request request = ParseRequest(argc, argv);
    // Help is honoured only when --help came before any error, because parsing stops at the first
    // error.
    if (request.help) {
        std::fputs(HelpText().c_str(), stdout);
        return control::kExitOk;
    }
    if (!request.error.empty()) {
        std::fprintf(stderr, "nx-rb31: %s\nTry 'nx-rb31 --help'.\n", request.error.c_str());
        return control::kExitUsage;
    }
    // Nothing of a command is shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Standard error carries the command's errors only: Qt's own warnings
    // (a runtime folder of another owner, ...) go to the debug output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        DebugLine("qt: " + text.toStdString());
    });
    // Qt sees only the program name, so none of the command's options reach Qt's own argument
    // parsing.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    control::RegisterBusTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = SingleInstance::BusNameFor(QString::fromLatin1(kInstanceShowName));
    // An instance already registered on the session bus owns the devices, so the request is sent
    // to it instead of opening the devices here.
    if (bus.isConnected() && bus.interface()->isServiceRegistered(service)) {
        BusTarget target(bus, service);
        if (request.command == "quit") {
            const Reply r = target.Quit();
            return r.Ok() ? control::kExitOk : Fail(request, r);
        }
        return Execute(request, target);
    }
    // quit with nothing running still exits with success, after printing a notice.
    if (request.command == "quit") {
        std::fputs("nx-rb31: not running\n", stderr);
        return control::kExitOk;
    }

    CommandLine commandLine;
    commandLine.simulate = request.simulate;
    commandLine.simulatedProducts = request.simulatedProducts;
    commandLine.traceHidFile = request.traceHidFile;
    commandLine.replayHidFile = request.replayHidFile;
    // The program runs in the background, the same way RunHidden uses it below.
    commandLine.background = true;
    std::string error;
    // A backend that cannot be installed is reported with the kInvalid exit code.
    if (!InstallHidBackend(commandLine, error)) return Fail(request, Failure::kInvalid, QString::fromStdString(error));
    // A trace file that cannot be opened only warns; the command still runs.
    if (!commandLine.traceHidFile.empty() && !link::StartHidTrace(commandLine.traceHidFile))
        std::fprintf(stderr, "nx-rb31: cannot open trace file '%s'\n", commandLine.traceHidFile.c_str());
    // The control outlives the window: a device thread may still be on its
    // way through its page when the window closes.
    std::unique_ptr<control::DeviceControl> control;
    return RunHidden([&](CMainWnd& window, const bool& scanned) {
        // Made inside the callback, because DeviceControl needs the window that RunHidden creates.
        control = std::make_unique<control::DeviceControl>(window);
        // Nor to one that comes later (status --watch).
        QObject::connect(control.get(), &control::DeviceControl::DeviceAdded, control.get(),
                         [&window](const QString&) { GiveHostLighting(window, 0); });
        WaitForDevices(window, *control, scanned);
        // The local target borrows the control for the rest of the command, including any watch.
        LocalTarget target(*control);
        return Execute(request, target);
    });
}

}  // namespace nx::cli
