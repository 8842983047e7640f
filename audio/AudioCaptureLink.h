// The main program's link to the audio capture program "NX-RB31AUDIORECORD":
// finds it on the message bus by its title, gives it the commands of
// WM_AUDIO_HELPER_MSG, sends it the style colour, starts it when it is
// installed and wanted, and finds it again when it appears later.
//
// Capture is wanted while a keyboard is in its audio mode (SetCaptureWanted);
// only then is the capture program connected (commands 0, 3, 1) and so
// capturing; when nothing wants it any more it is disconnected (2, 4, 5), and
// it ends. Nothing here waits on the capture program: commands and the colour
// block leave without waiting for an answer (the colour block's answer is
// awaited asynchronously for 1500 ms).
//
// UI thread only.
#pragma once

#include <QDBusError>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include "audio/AudioBlocks.h"
#include "audio/AudioStyleSet.h"

namespace nx {
class MessageBus;
}

namespace nx::audio {

class AudioCaptureLink : public QObject {
    Q_OBJECT
public:
    // bus may be null (no peers: nothing is ever sent). programPath: the
    // capture program to start; empty or missing means it is not installed.
    AudioCaptureLink(MessageBus* bus, QString programPath, QObject* parent = nullptr);
    ~AudioCaptureLink() override;

    // Is the capture program on the bus? (FindWindow by class and title)
    bool FindAudioCapture() const;
    // When found: commands 0 (with the handle), 3 and 1. Returns whether found.
    bool ConnectAudioCapture();
    // When found: commands 2, 4 and 5. Capture is not wanted after it.
    void DisconnectAudioCapture();
    // While connected: the kind-10 block with the current group's levels.
    void SendAudioStyleColour(const AudioStyleSet& set);
    // While connected: command 6, 7 or 8 (component 0, 1, 2) with the value.
    void SendSliderCommand(int component, int value);
    // A kind-3 block from the capture program.
    void OnStatusBlock(const QByteArray& data);

    // Whether any keyboard is in its audio mode. Starts the capture program
    // when needed (once per want), connects it or disconnects it.
    void SetCaptureWanted(bool wanted);
    // From the first look-up on (timer 1011), connections may be made.
    void SetReady();

    bool Connected() const { return connected_; }
    bool Wanted() const { return wanted_; }
    // The handle given with command 0: this process's id.
    static qint64 WindowHandle();
    // Colour blocks whose answer did not come within 1500 ms.
    int ColourTimeouts() const { return colourTimeouts_; }

signals:
    // The capture program was connected (the owner resends the colour).
    void CaptureConnected();
    // The capture program reported that no audio server answers; once per run.
    void NoAudioServer();

private slots:
    void OnColourReply();
    void OnColourError(const QDBusError& error);

private:
    bool Command(uint64_t command, int64_t value);
    void StartProgram();

    MessageBus* bus_;
    QString programPath_;
    QDBusServiceWatcher watcher_;
    bool ready_ = false;
    bool wanted_ = false;
    bool connected_ = false;
    bool started_ = false;
    // Told to end (commands 2, 4, 5) and not yet gone: when capture is
    // wanted again before it has left the bus, it is started again then.
    bool ending_ = false;
    bool reportedNoServer_ = false;
    int colourTimeouts_ = 0;
};

}  // namespace nx::audio
