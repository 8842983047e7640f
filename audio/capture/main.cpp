// nx-rb31-audio: the audio capture program of NX-RB31. It waits on the
// session bus for the main program's commands and, only while told to
// capture, analyses what the computer plays and sends the results back.
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

#include "audio/AudioBlocks.h"
#include "audio/capture/CaptureService.h"
#include "platform/Diagnostics.h"
#include "platform/qt/MessageBus.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    nx::ConfigureDiagnosticsFromEnvironment();
    nx::MessageBus bus(QDBusConnection::sessionBus());
    if (!bus.Open(QString::fromLatin1(nx::audio::kAudioRecordTitle))) {
        std::fprintf(stderr, "nx-rb31-audio: no session bus, or another capture program runs\n");
        return 1;
    }
    nx::audio::CaptureService service(bus);
    QObject::connect(&service, &nx::audio::CaptureService::QuitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    const int rc = app.exec();
    bus.Close();
    return rc;
}
