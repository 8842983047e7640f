/*
 * Implements the exported simulator object's slots. Each slot resolves its product name through
 * ProductOf, and, when it takes a link, the link name through LinkOf. It then checks its other
 * arguments, writes a Trace line and hands the request to the shared simulator. Any failed check
 * goes through Refuse, which logs the reason and sends an InvalidArgs error reply only when the
 * slot was invoked over D-Bus; the slot then returns without touching the simulator. Register
 * drops any earlier export before exporting on the new connection, and the stored connection_ is
 * what Unregister and the destructor use to remove the path again.
 */
#include "app/SimulatorBus.h"

#include <QDBusError>
#include <string>

#include "platform/Diagnostics.h"
#include "sim/SimFirmware.h"
#include "sim/SimMemoryLayout.h"

namespace nx {
namespace {

using sim::SimDevice;
using sim::SimLink;

// The DPI stage travels in four bits of the 0x11nn notification.
constexpr uint kHighestStage = 0x0F;

// The model's Latin-1 name, used both for lists of names and inside refusal messages.
QString NameOf(SimDevice device) { return QString::fromLatin1(sim::ModelOf(device).name); }

// Lists every device the sim library knows, whether simulated in this run or not, so a caller who
// gives an unknown name sees every accepted name.
QString AllProductNames() {
    QStringList names;
    for (size_t i = 0; i < sim::kSimDeviceCount; ++i) names << NameOf(SimDevice(i));
    return names.join(QStringLiteral(", "));
}

// The common prefix separates simulator traffic from other lines in the diagnostics output.
void Trace(const QString& line) { DebugLine(("simulator bus: " + line).toStdString()); }

}  // namespace

SimulatorBus::SimulatorBus(std::shared_ptr<sim::DeviceSimulator> simulator, QObject* parent)
    : QObject(parent), simulator_(std::move(simulator)) {}

SimulatorBus::~SimulatorBus() { Unregister(); }

// Unregistering first means a second Register on another connection does not leave the path
// exported on the old one.
bool SimulatorBus::Register(const QDBusConnection& connection) {
    Unregister();
    if (!simulator_ || !connection.isConnected()) return false;
    QDBusConnection c = connection;
    // ExportScriptableSlots exposes only the Q_SCRIPTABLE slots, so Register, Unregister and the
    // private helpers stay out of reach of the bus. registerObject is non-const, so it is called
    // on a copy of the connection.
    if (!c.registerObject(QString::fromLatin1(kSimulatorObjectPath), this,
                          QDBusConnection::ExportScriptableSlots))
        return false;
    // The connection is stored only after a successful export, so after a failed Register,
    // Unregister finds nothing to remove.
    connection_ = c;
    return true;
}

void SimulatorBus::Unregister() {
    // Returns at once when nothing is exported, so the destructor and Register can call this any
    // number of times.
    if (!connection_) return;
    connection_->unregisterObject(QString::fromLatin1(kSimulatorObjectPath));
    connection_.reset();
}

bool SimulatorBus::Refuse(const QString& message) {
    Trace(QStringLiteral("refused: ") + message);
    // When the slot is called directly from C++ rather than over the bus, there is no caller to
    // answer, and the refusal is only traced.
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, message);
    return false;
}

// Two checks with different messages. First, the name must be known to the sim library. Second,
// this run must simulate that device. The second message lists only the simulated names, not every
// known one.
std::optional<SimDevice> SimulatorBus::ProductOf(const QString& name) {
    SimDevice device;
    if (!sim::DeviceFromName(name.toStdString(), &device)) {
        Refuse(QStringLiteral("unknown product '%1' (use %2)").arg(name, AllProductNames()));
        return std::nullopt;
    }
    if (!simulator_->Simulates(device)) {
        QStringList simulated;
        for (size_t i = 0; i < sim::kSimDeviceCount; ++i)
            if (simulator_->Simulates(SimDevice(i))) simulated << NameOf(SimDevice(i));
        Refuse(QStringLiteral("%1 is not simulated in this run (only %2)")
                   .arg(name, simulated.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    return device;
}

// The name must parse as a link, and the device must have that link. For example, "receiver" on a
// product without a receiver link is refused as "<product> has no receiver".
std::optional<SimLink> SimulatorBus::LinkOf(SimDevice device, const QString& name) {
    SimLink link;
    if (!sim::LinkFromName(name.toStdString(), &link)) {
        Refuse(QStringLiteral("unknown link '%1' (use cable, receiver)").arg(name));
        return std::nullopt;
    }
    if (!simulator_->HasLink(device, link)) {
        Refuse(QStringLiteral("%1 has no %2").arg(NameOf(device), name));
        return std::nullopt;
    }
    return link;
}

void SimulatorBus::SetPlugged(const QString& product, const QString& link, bool plugged) {
    const auto device = ProductOf(product);
    if (!device) return;
    const auto l = LinkOf(*device, link);
    if (!l) return;
    Trace(QStringLiteral("%1 %2 %3").arg(product, link, plugged ? "plugged in" : "unplugged"));
    simulator_->SetPlugged(*device, *l, plugged);
}

void SimulatorBus::SetWirelessOn(const QString& product, bool on) {
    const auto device = ProductOf(product);
    if (!device) return;
    // There is no link argument: wireless needs the receiver link, so products without one are
    // refused here.
    if (!simulator_->HasLink(*device, SimLink::kReceiver)) {
        Refuse(QStringLiteral("%1 has no wireless link").arg(product));
        return;
    }
    Trace(QStringLiteral("%1 wireless %2").arg(product, on ? "on" : "off"));
    simulator_->SetWirelessOn(*device, on);
}

void SimulatorBus::PressButton(const QString& product) {
    const auto device = ProductOf(product);
    if (!device) return;
    Trace(QStringLiteral("%1 button pressed").arg(product));
    simulator_->PressButton(*device);
}

void SimulatorBus::SwitchProfile(const QString& product, uchar profile) {
    const auto device = ProductOf(product);
    if (!device) return;
    const uint count = sim::ModelOf(*device).profileCount;
    // Profiles are zero-based. With profileCount 3, values 0 to 2 pass, and 3 is refused with the
    // message "profiles 0..2".
    if (profile >= count) {
        Refuse(QStringLiteral("profile %1 out of range (%2 has profiles 0..%3)")
                   .arg(profile)
                   .arg(product)
                   .arg(count - 1));
        return;
    }
    Trace(QStringLiteral("%1 profile %2").arg(product).arg(profile));
    simulator_->SwitchProfile(*device, profile);
}

void SimulatorBus::SwitchDpiStage(const QString& product, uchar stage) {
    const auto device = ProductOf(product);
    if (!device) return;
    // A stageOffset of zero marks a model without DPI stages.
    if (sim::ModelOf(*device).settings.stageOffset == 0) {
        Refuse(QStringLiteral("%1 has no DPI stages").arg(product));
        return;
    }
    // With kHighestStage 0x0F, stages 0 to 15 pass and 16 is refused.
    if (stage > kHighestStage) {
        Refuse(QStringLiteral("DPI stage %1 out of range (0..%2)").arg(stage).arg(kHighestStage));
        return;
    }
    Trace(QStringLiteral("%1 DPI stage %2").arg(product).arg(stage));
    simulator_->SwitchDpiStage(*device, stage);
}

void SimulatorBus::RequestResync(const QString& product) {
    const auto device = ProductOf(product);
    if (!device) return;
    Trace(QStringLiteral("%1 asks for a resync").arg(product));
    simulator_->RequestResync(*device);
}

void SimulatorBus::SetBattery(const QString& product, uchar percent, const QString& charge) {
    const auto device = ProductOf(product);
    if (!device) return;
    // The percentage is checked before the charge name, so when both are bad, only the percentage
    // error is reported.
    if (percent > 100) {
        Refuse(QStringLiteral("battery %1 percent out of range (0..100)").arg(percent));
        return;
    }
    sim::ChargeState state;
    if (!sim::ChargeStateFromName(charge.toStdString(), &state)) {
        Refuse(QStringLiteral("unknown charge state '%1' (use on-battery, charging, full)").arg(charge));
        return;
    }
    Trace(QStringLiteral("%1 battery %2 percent, %3").arg(product).arg(percent).arg(charge));
    simulator_->SetBattery(*device, percent, state);
}

void SimulatorBus::SetPhone(const QString& product, uchar phone) {
    const auto device = ProductOf(product);
    if (!device) return;
    // Only the pad takes a phone. The phone value itself is not range-checked here.
    if (*device != sim::SimDevice::kPad) {
        Refuse(QStringLiteral("%1 has no phone charger").arg(product));
        return;
    }
    Trace(QStringLiteral("%1 phone %2").arg(product).arg(phone));
    if (sim::SimFirmware* firmware = simulator_->Firmware(*device)) firmware->SetPhoneType(phone);
    // The resync is requested even when no firmware object is returned.
    simulator_->RequestResync(*device);
}

// The checks run in a fixed order: product, link, fault kind, count, then delay. The first failure
// is the only one reported.
void SimulatorBus::InjectFault(const QString& product, const QString& link, const QString& kind,
                               uint count, uchar code, uint delayMs) {
    const auto device = ProductOf(product);
    if (!device) return;
    const auto l = LinkOf(*device, link);
    if (!l) return;
    sim::SimFault fault;
    if (!sim::FaultKindFromName(kind.toStdString(), &fault.kind)) {
        Refuse(QStringLiteral("unknown fault kind '%1' (use no-reply, late-reply, status-ff, "
                              "status-fe, lost-write)")
                   .arg(kind));
        return;
    }
    if (count == 0) {
        Refuse(QStringLiteral("fault count 0: a fault hits at least one command"));
        return;
    }
    // A late reply needs a delay from 1 to kMaxLateReplyMs. Every other kind needs 0. For example,
    // late-reply with 0 ms is refused, and so is status-ff with 5 ms.
    if (fault.kind == sim::SimFaultKind::kLateReply && (delayMs == 0 || delayMs > kMaxLateReplyMs)) {
        Refuse(QStringLiteral("late-reply delay %1 ms out of range (1..%2)").arg(delayMs).arg(kMaxLateReplyMs));
        return;
    }
    if (fault.kind != sim::SimFaultKind::kLateReply && delayMs != 0) {
        Refuse(QStringLiteral("a delay is for late-reply only; give 0 for %1").arg(kind));
        return;
    }
    fault.onlyCode = code;
    fault.count = count;
    fault.delayMs = delayMs;
    // The code is printed as two hex digits, so a code of 1 appears as "0x01".
    Trace(QStringLiteral("%1 %2: %3 for the next %4 command(s) of code 0x%5, delay %6 ms")
              .arg(product, link, kind)
              .arg(count)
              .arg(code, 2, 16, QLatin1Char('0'))
              .arg(delayMs));
    simulator_->InjectFault(*device, *l, fault);
}

void SimulatorBus::ClearFaults(const QString& product, const QString& link) {
    const auto device = ProductOf(product);
    if (!device) return;
    const auto l = LinkOf(*device, link);
    if (!l) return;
    Trace(QStringLiteral("%1 %2 faults cleared").arg(product, link));
    simulator_->ClearFaults(*device, *l);
}

// Unlike AllProductNames, lists only the products this run simulates.
QStringList SimulatorBus::Products() {
    QStringList names;
    for (size_t i = 0; i < sim::kSimDeviceCount; ++i)
        if (simulator_->Simulates(SimDevice(i))) names << NameOf(SimDevice(i));
    return names;
}

void SimulatorBus::State(const QString& product, bool& cablePlugged, bool& receiverPlugged,
                         bool& wirelessOn, uchar& battery, QString& charge, uchar& profile) {
    // Every output is reset first, so an unknown or unsimulated product yields false, zero and an
    // empty charge alongside the error reply.
    cablePlugged = receiverPlugged = wirelessOn = false;
    battery = profile = 0;
    charge.clear();
    const auto device = ProductOf(product);
    if (!device) return;
    cablePlugged = simulator_->Plugged(*device, SimLink::kCable);
    // The receiver and wireless flags can be true only for products that have a receiver link.
    const bool wireless = simulator_->HasLink(*device, SimLink::kReceiver);
    receiverPlugged = wireless && simulator_->Plugged(*device, SimLink::kReceiver);
    wirelessOn = wireless && simulator_->WirelessOn(*device);
    const sim::SimFirmware* firmware = simulator_->Firmware(*device);
    using Power = sim::PowerStatusLayout;
    // A zeroed buffer of the power status layout's size. When the read fails, battery and charge
    // keep their reset values.
    uint8_t status[Power::kSize] = {};
    if (firmware->ReadArea(sim::SimArea::kStatus, 0, status, sizeof status)) {
        battery = Power::Battery::Get(status);
        charge = QString::fromLatin1(sim::ChargeStateName(sim::ChargeState(Power::Charge::Get(status))));
    }
    profile = firmware->CurrentProfile();
}

}  // namespace nx
