#include "audio/AudioCaptureLink.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

#include "platform/Diagnostics.h"
#include "platform/qt/MessageBus.h"

namespace nx::audio {

namespace {
constexpr char kAudioHelperMessage[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
constexpr int kColourTimeoutMs = 1500;
QString Title() { return QString::fromLatin1(kAudioRecordTitle); }
}  // namespace

AudioCaptureLink::AudioCaptureLink(MessageBus* bus, QString programPath, QObject* parent)
    : QObject(parent), bus_(bus), programPath_(std::move(programPath)) {
    if (!bus_) return;
    watcher_.setConnection(bus_->Connection());
    watcher_.addWatchedService(MessageBus::BusNameForTitle(Title()));
    // A capture program that comes later is found again (also one that was
    // restarted): connected when capture is wanted.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        connected_ = false;
        if (ready_ && wanted_) ConnectAudioCapture();
    });
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        connected_ = false;
        started_ = false;
        // Wanted again while it was ending (it may even have taken the new
        // commands before it ended): a new one captures. A program that
        // ended by itself is not started again, so a failing one does not
        // loop.
        const bool wasEnding = ending_;
        ending_ = false;
        if (wasEnding && ready_ && wanted_) StartProgram();
    });
}

AudioCaptureLink::~AudioCaptureLink() = default;

qint64 AudioCaptureLink::WindowHandle() { return qint64(::getpid()); }

bool AudioCaptureLink::FindAudioCapture() const { return bus_ && bus_->FindWindow(Title()); }

bool AudioCaptureLink::Command(uint64_t command, int64_t value) {
    return bus_ && bus_->Post(Title(), QString::fromLatin1(kAudioHelperMessage), command, value);
}

bool AudioCaptureLink::ConnectAudioCapture() {
    connected_ = FindAudioCapture();
    if (!connected_) return false;
    static_cast<void>(Command(kCmdSetReceiver, WindowHandle()));
    static_cast<void>(Command(kCmdResetAnalysis, 0));
    static_cast<void>(Command(kCmdStartCapture, 0));
    emit CaptureConnected();
    return true;
}

void AudioCaptureLink::DisconnectAudioCapture() {
    // Also the way out at exit: nothing starts the program again after it.
    wanted_ = false;
    connected_ = false;
    if (!FindAudioCapture()) return;
    static_cast<void>(Command(kCmdStopCapture, 0));
    static_cast<void>(Command(kCmdForgetReceiver, 0));
    static_cast<void>(Command(kCmdQuit, 0));
    ending_ = true;
}

void AudioCaptureLink::SendAudioStyleColour(const AudioStyleSet& set) {
    if (!connected_ || !bus_) return;
    const auto& rgb = set.CurrentLevels();
    const auto block = EncodeColourBlock(rgb[0], rgb[1], rgb[2]);
    QDBusMessage call = QDBusMessage::createMethodCall(
        MessageBus::BusNameForTitle(Title()), QString::fromLatin1(kBusObjectPath),
        QString::fromLatin1(kBusInterface), QStringLiteral("CopyData"));
    call << bus_->Title() << qulonglong(kColourKind)
         << QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size()));
    call.setAutoStartService(false);
    // The answer is awaited on the event loop, never on this thread.
    if (!bus_->Connection().callWithCallback(call, this, SLOT(OnColourReply()),
                                             SLOT(OnColourError(QDBusError)), kColourTimeoutMs))
        OnColourError(QDBusError());
}

void AudioCaptureLink::OnColourReply() {}

void AudioCaptureLink::OnColourError(const QDBusError&) {
    ++colourTimeouts_;
    DebugLine("2222222222");
}

void AudioCaptureLink::SendSliderCommand(int component, int value) {
    if (!connected_ || component < 0 || component > 2) return;
    static_cast<void>(Command(kCmdRedSlider + uint64_t(component), value));
}

void AudioCaptureLink::OnStatusBlock(const QByteArray& data) {
    std::array<int32_t, 1> status{-1};
    if (DecodeValues(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), status) != 1) return;
    if (status[0] == kStatusNoAudioServer && !reportedNoServer_) {
        reportedNoServer_ = true;
        emit NoAudioServer();
    }
}

void AudioCaptureLink::StartProgram() {
    if (started_) return;
    if (programPath_.isEmpty() || !QFileInfo(programPath_).isExecutable()) {
        DebugLine("audio capture program not installed");
        return;
    }
    started_ = QProcess::startDetached(programPath_, {});
    if (!started_) DebugLine("audio capture program could not be started");
}

void AudioCaptureLink::SetReady() {
    ready_ = true;
    if (wanted_) SetCaptureWanted(true);
}

void AudioCaptureLink::SetCaptureWanted(bool wanted) {
    const bool was = wanted_;
    wanted_ = wanted;
    if (!ready_) return;
    if (wanted) {
        if (connected_) return;
        // Found now: connected at once; else started and connected when its
        // name appears on the bus.
        if (!ConnectAudioCapture()) StartProgram();
    } else if (was || connected_) {
        DisconnectAudioCapture();
    }
}

}  // namespace nx::audio
