/*
 * Ties one main window to its audio lighting: a child object, made on first use, holds the style
 * store, the band processor and the link to the capture program. The constructor wires the link:
 * each capture connection receives the current style set, a missing audio server brings up a
 * notice, and status blocks from the window's message bus are forwarded to the link. Spectrum and
 * level blocks pass through the band processor to the first keyboard in device family 1 that
 * offers audio lighting. Capture is wanted only while a visible keyboard of that family is in its
 * audio mode, and this is worked out again whenever a watched keyboard reports a mode change.
 */
#include "app/AudioLighting.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/WindowParts.h"
#include "audio/MusicWnd.h"
#include "platform/qt/MessageBus.h"
#include "devices/AudioLitDevice.h"
#include "devices/NadrelUSBDevice.h"
#include "profiles/DataFolders.h"
#include "ui/Controls.h"

namespace nx {

namespace {
// A non-empty NXRB31_AUDIO_PROGRAM replaces the default program that sits next to the running
// executable.
QString CaptureProgramPath() {
    const QByteArray overridePath = qgetenv("NXRB31_AUDIO_PROGRAM");
    if (!overridePath.isEmpty()) return QString::fromLocal8Bit(overridePath);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/nx-rb31-audio");
}
}  // namespace

CAudioLighting& CAudioLighting::Of(CMainWnd& window) {
    // A child of the window: found again by type, gone with the window.
    if (auto* existing = window.findChild<CAudioLighting*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    // The window becomes the QObject parent in the constructor, so the next findChild finds this
    // object and a second one is never made.
    return *new CAudioLighting(window);
}

CAudioLighting* CAudioLighting::Find(CMainWnd& window) {
    return window.findChild<CAudioLighting*>(QString(), Qt::FindDirectChildrenOnly);
}

CAudioLighting::CAudioLighting(CMainWnd& window)
    : QObject(&window), window_(window), link_(window.Bus(), CaptureProgramPath(), this) {
    connect(&link_, &audio::AudioCaptureLink::CaptureConnected, this,
            [this] { link_.SendAudioStyleColour(store_.Styles()); });
    connect(&link_, &audio::AudioCaptureLink::NoAudioServer, this, &CAudioLighting::ShowNoAudioServer);
    // Without a bus, status blocks never reach the link.
    if (MessageBus* bus = window.Bus())
        connect(bus, &MessageBus::CopyDataArrived, this, [this](const QString&, quint64 kind, const QByteArray& data) {
            // Only blocks of the status kind are passed on; copy-data of other kinds is ignored
            // here.
            if (kind == audio::kStatusKind) link_.OnStatusBlock(data);
        });
}

void CAudioLighting::LoadAudioStyles() {
    // Both the default data folder's file and the product folder's file are handed to the store,
    // which decides between them.
    store_.Load(audio::AudioFilePath(DefaultDataDir()), audio::AudioFilePath(ProductFolder()));
    // The freshly loaded set goes to the link at once, on top of the push made at each later
    // connection.
    link_.SendAudioStyleColour(store_.Styles());
}

void CAudioLighting::ResetAudioStyles() {
    store_.Reset(audio::AudioFilePath(DefaultDataDir()), audio::AudioFilePath(ProductFolder()));
}

void CAudioLighting::ConnectAudioCapture() {
    // Keyboards are watched, and the capture wish set, before the link is marked ready.
    WatchKeyboards();
    link_.SetReady();
}

void CAudioLighting::DisconnectAudioCapture() { link_.DisconnectAudioCapture(); }

devices::AudioLitDevice* CAudioLighting::FirstKeyboard() {
    DeviceList& list = DeviceList::Of(window_);
    // Entries of family 1 are walked in list order, and the first whose device exposes audio
    // lighting wins; entries without a device are skipped.
    for (int e : list.Family(1))
        if (DeviceEntry* d = list.Entry(e))
            if (devices::AudioLitDevice* keyboard = d->device ? d->device->AudioLighting() : nullptr) return keyboard;
    return nullptr;
}

void CAudioLighting::ProcessAudioSpectrum(const uint8_t* data, size_t size) {
    // A false result from the band processor means this block hands nothing to the keyboard.
    if (!bands_.ProcessAudioSpectrum(data, size)) return;
    if (auto* keyboard = FirstKeyboard())
        keyboard->OnAudioSpectrum(bands_.Handover().data(), bands_.Handover().size());
}

void CAudioLighting::ProcessAudioLevels(const uint8_t* data, size_t size) {
    bands_.ProcessAudioLevels(data, size);
    // Levels, unlike the spectrum, are passed on after every block whatever the processor did with
    // them.
    if (auto* keyboard = FirstKeyboard()) keyboard->OnAudioLevels(bands_.Levels().data(), bands_.Levels().size());
}

void CAudioLighting::OpenMusicWindow() {
    // Only one music window at a time: a second click while it is open returns here.
    if (window_.AuxiliaryWindowOf(CMainWnd::kAuxMusic)) return;
    auto* music = new audio::MusicWnd;
    // If creation fails, the window is deleted and nothing else changes.
    if (!music->Create(&window_, QStringLiteral("  "), 0, 0, 369, 276, true)) {
        delete music;
        return;
    }
    music->SetDisplayScale(window_.DisplayScale());
    music->SetStyles(store_.ReadAudioStyles());
    music->CenterWindow();
    // The QPointer becomes null if the window is destroyed during the modal run, so its styles are
    // read only while it still exists.
    QPointer<audio::MusicWnd> alive(music);
    // The window is deleted later, after the modal run: its set is still there.
    const int result = window_.OpenAuxiliaryWindow(CMainWnd::kAuxMusic, music);
    // Any result other than 1 leaves the link, the store and the file as they were.
    if (result != 1 || !alive) return;
    const audio::AudioStyleSet set = alive->Styles();
    link_.SendAudioStyleColour(set);
    store_.StoreAudioStyles(set);
    SaveAudioFile();
}

void CAudioLighting::OnCaptureSlider(int component, int value) {
    // Components 0 to 2 pick R, G and B; any other value is dropped before it reaches the link or
    // indexes the label tables. For example, component 1 with value 128 sends the command and sets
    // "G_light_label" to "G 128".
    if (component < 0 || component > 2) return;
    link_.SendSliderCommand(component, value);
    static const char* const kLabels[3] = {"R_light_label", "G_light_label", "B_light_label"};
    static const char* const kFormats[3] = {"R %1", "G %1", "B %1"};
    ui::SetText(window_.PaintManager().FindControl(QString::fromLatin1(kLabels[component])),
                QString::fromLatin1(kFormats[component]).arg(value));
}

void CAudioLighting::ApplyAudioLight(devices::AudioLitDevice& keyboard, const AudioLightSetting& info) {
    keyboard.StoreAudioLight(info);
}

void CAudioLighting::WatchKeyboards() {
    DeviceList& list = DeviceList::Of(window_);
    for (int e : list.Family(1)) {
        DeviceEntry* d = list.Entry(e);
        // Unlike FirstKeyboard, this watches every keyboard in family 1, not only the first.
        if (devices::AudioLitDevice* keyboard = d && d->device ? d->device->AudioLighting() : nullptr)
            WatchKeyboard(*keyboard);
    }
    UpdateCaptureWanted();
}

void CAudioLighting::WatchKeyboard(devices::AudioLitDevice& keyboard) {
    // The mode may change on any thread: the wish is worked out on the UI thread.
    QPointer<CAudioLighting> self(this);
    // The observer holds only a QPointer and queues the update onto this object's thread, so a
    // mode change reported after this object is gone does nothing.
    keyboard.SetAudioModeObserver([self](bool) {
        if (self) QMetaObject::invokeMethod(self.data(), [self] { if (self) self->UpdateCaptureWanted(); },
                                            Qt::QueuedConnection);
    });
}

void CAudioLighting::UpdateCaptureWanted() {
    bool wanted = false;
    DeviceList& list = DeviceList::Of(window_);
    for (int e : list.Family(1))
        if (DeviceEntry* d = list.Entry(e))
            if (devices::AudioLitDevice* keyboard = d->device ? d->device->AudioLighting() : nullptr)
                wanted = wanted || (d->entry && d->entry->IsVisibleFlag() && keyboard->InAudioMode());
    // The link is given the wish on every call, even when it has not changed.
    link_.SetCaptureWanted(wanted);
}

void CAudioLighting::ShowNoAudioServer() {
    // Not inside the bus block's delivery: the box runs a loop of its own.
    QTimer::singleShot(0, this, [this] {
        ShowMessageBox(&window_, QString(), QStringLiteral("audio_no_server_text"), window_.DisplayScale(), true,
                       kMessageNotice);
    });
}

}  // namespace nx

// What the main window's routes call.
namespace nx::parts {

void LoadAudioStyles(CMainWnd& window) { CAudioLighting::Of(window).LoadAudioStyles(); }
void ConnectAudioCapture(CMainWnd& window) { CAudioLighting::Of(window).ConnectAudioCapture(); }
void StopAudioCapture(CMainWnd& window) { CAudioLighting::Of(window).DisconnectAudioCapture(); }
void AudioSpectrumStep(CMainWnd& window, const uint8_t* data, size_t length) {
    CAudioLighting::Of(window).ProcessAudioSpectrum(data, length);
}
void AudioLevels(CMainWnd& window, const uint8_t* data, size_t length) {
    CAudioLighting::Of(window).ProcessAudioLevels(data, length);
}

}  // namespace nx::parts
