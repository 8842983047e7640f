/*
 * Links the message bus to the capture. Commands arriving as posts set, watch and forget the
 * receiving window, start and stop PulseCapture, request an analyser reset and set slider colours.
 * Each hop of sound is analysed on the capture thread and sent out as spectrum and level blocks.
 * The receiver name is shared between threads under receiverMutex_, and a reset request crosses
 * threads as an atomic flag. Status blocks report the first hop sent, the end of a capture and a
 * failure to reach the audio server.
 */
#include "audio/capture/CaptureService.h"

#include <QMetaObject>

#include "platform/Diagnostics.h"
#include "platform/qt/MessageBus.h"

namespace nx::audio {

CaptureService::CaptureService(MessageBus& bus, QObject* parent)
    : QObject(parent),
      bus_(bus),
      capture_([this](const float* s, size_t n) { OnHop(s, n); },
               [this](const std::string& why) { OnFailure(why); }) {
    watcher_.setConnection(bus_.Connection());
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // The window that receives the blocks is gone: nobody wants the sound.
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        if (name != Receiver()) return;
        DebugLine("audio capture: receiver left the bus");
        // The capture is stopped before the receiver is cleared, because StopCapture addresses its
        // stopped status to the current receiver.
        StopCapture();
        {
            std::lock_guard lock(receiverMutex_);
            receiver_.clear();
        }
        emit QuitRequested();
    });
    connect(&bus_, &MessageBus::PostArrivedFrom, this,
            [this](const QString& sender, const QString& name, quint64 w, qint64 l) {
                if (name == QLatin1String("{4695579F-999A-41d4-9FAF-EFFCE93EBE19}")) Command(sender, w, l);
            });
    connect(&bus_, &MessageBus::CopyDataArrived, this,
            [this](const QString&, quint64 kind, const QByteArray& data) { Data(kind, data); });
}

CaptureService::~CaptureService() { capture_.Stop(); }

QString CaptureService::Receiver() const {
    std::lock_guard lock(receiverMutex_);
    return receiver_;
}

void CaptureService::Command(const QString& sender, uint64_t command, int64_t value) {
    if (DiagnosticsEnabled())
        DebugLine("audio capture: command " + std::to_string(command) + " " + std::to_string(value));
    switch (command) {
        case kCmdSetReceiver: {
            std::lock_guard lock(receiverMutex_);
            // The watcher follows one name only: the old receiver is unwatched before the sender
            // replaces it. Otherwise an earlier window leaving the bus would still stop the
            // capture.
            if (!receiver_.isEmpty()) watcher_.removeWatchedService(receiver_);
            receiver_ = sender;
            if (!receiver_.isEmpty()) watcher_.addWatchedService(receiver_);
            break;
        }
        case kCmdStartCapture:
            // With no receiver, the blocks would have nowhere to go, so start is ignored.
            // PulseCapture::Start also does nothing while its thread runs.
            if (!Receiver().isEmpty()) capture_.Start();
            break;
        case kCmdStopCapture:
            StopCapture();
            break;
        case kCmdResetAnalysis:
            // The analyser is used on the capture thread, so the reset is only flagged here; OnHop
            // carries it out before its next analysis.
            resetPending_.store(true);
            break;
        case kCmdForgetReceiver: {
            StopCapture();
            std::lock_guard lock(receiverMutex_);
            if (!receiver_.isEmpty()) watcher_.removeWatchedService(receiver_);
            receiver_.clear();
            break;
        }
        case kCmdQuit:
            StopCapture();
            emit QuitRequested();
            break;
        case kCmdRedSlider:
        case kCmdGreenSlider:
        case kCmdBlueSlider:
            // The colour index is the offset from kCmdRedSlider. The value is clamped, so 300
            // becomes 255 and -4 becomes 0.
            sliderColour_[command - kCmdRedSlider] = int(std::clamp<int64_t>(value, 0, 255));
            break;
        default:
            break;  // unknown commands are ignored
    }
}

void CaptureService::Data(uint64_t kind, const QByteArray& data) {
    if (kind != kColourKind) return;
    std::array<int32_t, 3> rgb{};
    DecodeValues(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), rgb);
    // Blocks of any other kind are ignored. Each decoded component is clamped to 0..9, so 12 is
    // stored as 9.
    for (size_t i = 0; i < 3; ++i) styleColour_[i] = std::clamp(int(rgb[i]), 0, 9);
}

void CaptureService::StopCapture() {
    // Returning early when nothing runs keeps a repeated stop from sending a second stopped
    // status.
    if (!capture_.Running()) return;
    capture_.Stop();
    // The capture thread has ended: its connection is this thread's now.
    SendStatus(kStatusStopped);
    sender_.Close();
    // Resetting the flag makes the next capture open a fresh connection from its own thread.
    senderTried_ = false;
}

void CaptureService::OnHop(const float* interleaved, size_t frames) {
    // exchange reads and clears the flag in one step, so one reset command resets the analyser
    // once.
    if (resetPending_.exchange(false)) analyser_.Reset();
    analyser_.Analyse(interleaved, frames);
    const QString to = Receiver();
    if (to.isEmpty()) return;
    const auto spectrum = analyser_.SpectrumBlock();
    const auto levels = analyser_.LevelBlock();
    SendBlock(to, kSpectrumKind, spectrum.data(), spectrum.size());
    SendBlock(to, kLevelsKind, levels.data(), levels.size());
    // fetch_add returns the count before the increment, so only the hop that finds it at 0
    // announces capturing. Nothing in this file resets the count.
    if (blocksSent_.fetch_add(1) == 0) SendStatus(kStatusCapturing);
}

void CaptureService::SendBlock(const QString& to, uint64_t kind, const uint8_t* data, size_t size) {
    // The open is attempted once per capture. If it fails, every block of that capture goes
    // through the program's bus, instead of paying a failed bus round trip on each hop.
    if (!senderTried_) {
        senderTried_ = true;
        senderTitle_ = bus_.Title().toStdString();
        if (!sender_.Open()) DebugLine("audio capture: no connection of its own, blocks go through the program's bus");
    }
    if (sender_.IsOpen()) {
        sender_.CopyData(to.toStdString(), senderTitle_, kind, data, size);
        return;
    }
    bus_.CopyDataTo(to, kind, QByteArray(reinterpret_cast<const char*>(data), int(size)));
}

void CaptureService::OnFailure(const std::string& why) {
    DebugLine("audio capture: no audio server: " + why);
    SendStatus(kStatusNoAudioServer);
}

void CaptureService::SendStatus(int32_t status) {
    const QString to = Receiver();
    // With no receiver, for example after the receiver was forgotten, the status is dropped.
    if (to.isEmpty()) return;
    std::array<uint8_t, kStatusBytes> block{};
    WriteLe32(block.data(), status);
    SendBlock(to, kStatusKind, block.data(), block.size());
}

}  // namespace nx::audio
