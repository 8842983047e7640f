// The capture program's side of the message bus: owns the bus name of the
// title "NX-RB31AUDIORECORD", obeys the commands of WM_AUDIO_HELPER_MSG and
// sends the spectrum and level blocks to the window that gave command 0.
//
// Nothing runs while capture is off: no thread, no timer. While capturing,
// the capture thread analyses each hop and sends its two blocks itself over
// a bus connection of its own (BlockSender), so that no other thread wakes
// for them; the status blocks of a capture go the same way, so they keep
// their order with the spectrum and level blocks.
#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "audio/AudioBlocks.h"
#include "audio/capture/BlockSender.h"
#include "audio/capture/PulseCapture.h"
#include "audio/capture/FrequencyAnalyser.h"

namespace nx {
class MessageBus;
}

namespace nx::audio {

class CaptureService : public QObject {
    Q_OBJECT
public:
    explicit CaptureService(MessageBus& bus, QObject* parent = nullptr);
    ~CaptureService() override;

    // Obeys one command; sender is the unique bus name of whoever sent it.
    void Command(const QString& sender, uint64_t command, int64_t value);
    // A data block from the main window (kind 10: the style colour).
    void Data(uint64_t kind, const QByteArray& data);

    bool Capturing() const { return capture_.Running(); }
    QString Receiver() const;
    std::array<int, 3> StyleColour() const { return styleColour_; }
    std::array<int, 3> SliderColour() const { return sliderColour_; }
    // Blocks sent since start (spectrum blocks; level blocks go with them).
    uint64_t BlocksSent() const { return blocksSent_.load(); }

signals:
    // Command 5, or the receiver left the bus.
    void QuitRequested();

private:
    void OnHop(const float* interleaved, size_t frames);
    void OnFailure(const std::string& why);
    void SendStatus(int32_t status);
    // A block to the receiver: over the capture's own connection, or the
    // program's bus when that cannot be opened. On the capture thread while
    // it runs, on the owner's thread once it was joined.
    void SendBlock(const QString& to, uint64_t kind, const uint8_t* data, size_t size);
    void StopCapture();

    MessageBus& bus_;
    mutable std::mutex receiverMutex_;
    QString receiver_;
    QDBusServiceWatcher watcher_;
    FrequencyAnalyser analyser_;
    std::atomic<bool> resetPending_{false};
    BlockSender sender_;
    bool senderTried_ = false;  // one attempt to open it per capture
    std::string senderTitle_;
    PulseCapture capture_;
    std::array<int, 3> styleColour_{};
    std::array<int, 3> sliderColour_{};
    std::atomic<uint64_t> blocksSent_{0};
};

}  // namespace nx::audio
