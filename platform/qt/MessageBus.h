// The message bus between the programs of the family, over the D-Bus session
// bus. Each program with a window owns the bus name of its window title and
// exports one object; registered messages travel by name.
//
//   bus name     org.nxrb31.Window.<title>  (title encoded, see BusNameForTitle)
//   object path  /org/nxrb31/Window
//   interface    org.nxrb31.Messages
//     method  Post(s name, t wParam, x lParam)          a message to one program
//     method  CopyData(s sender, t kind, ay data)       a data block (WM_COPYDATA)
//     signal  Broadcast(s name, t wParam, x lParam)     a message to every program
//
// docs/dbus.md describes the interface for peers.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace nx {

inline constexpr char kBusInterface[] = "org.nxrb31.Messages";
inline constexpr char kBusObjectPath[] = "/org/nxrb31/Window";
inline constexpr char kBusWindowPrefix[] = "org.nxrb31.Window.";

class MessageBusObject;

class MessageBus : public QObject {
    Q_OBJECT
public:
    explicit MessageBus(const QDBusConnection& connection, QObject* parent = nullptr);
    ~MessageBus() override;

    // The bus name of a window title: letters and digits stay, every other
    // byte of the UTF-8 title becomes "_" and two hex digits, and so does a
    // leading digit ("NX-RB31" -> "org.nxrb31.Window.NX_2dRB31").
    static QString BusNameForTitle(const QString& title);

    // Listens to broadcasts and, with a title, takes the title's bus name and
    // exports the object. False when there is no bus or the name is taken.
    bool Open(const QString& windowTitle);
    void Close();
    bool IsOpen() const { return open_; }
    QString Title() const { return title_; }

    // Is a program with this window title on the bus? (FindWindow)
    bool FindWindow(const QString& title) const;
    // A message to every program of the family (this one included).
    bool Broadcast(const QString& name, quint64 wParam, qint64 lParam);
    // A message to the program with this window title; false when absent.
    bool Post(const QString& title, const QString& name, quint64 wParam, qint64 lParam);
    // A data block to the program with this window title; false when absent.
    bool CopyData(const QString& title, quint64 kind, const QByteArray& data);
    // A data block to one connection by its bus name (unique or well-known),
    // without asking the bus first; false when there is no bus.
    bool CopyDataTo(const QString& busName, quint64 kind, const QByteArray& data);
    // Waits until everything sent so far has left the process.
    void Flush();

    QDBusConnection& Connection() { return connection_; }

signals:
    // Broadcasts and posts, on the thread that owns this object.
    void MessageArrived(const QString& name, quint64 wParam, qint64 lParam);
    void CopyDataArrived(const QString& sender, quint64 kind, const QByteArray& data);
    // A post, with the unique bus name of the connection that sent it (the
    // window that gave a command, where the answers go).
    void PostArrivedFrom(const QString& senderBusName, const QString& name, quint64 wParam,
                         qint64 lParam);

private slots:
    void OnBroadcast(const QString& name, qulonglong wParam, qlonglong lParam);

private:
    friend class MessageBusObject;
    QDBusConnection connection_;
    MessageBusObject* object_ = nullptr;
    QString title_;
    bool open_ = false;
    bool listening_ = false;
};

// The object exported on the bus; forwards calls to its MessageBus.
class MessageBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.nxrb31.Messages")
public:
    explicit MessageBusObject(MessageBus* bus) : QObject(bus), bus_(bus) {}

public slots:
    Q_SCRIPTABLE void Post(const QString& name, qulonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void CopyData(const QString& sender, qulonglong kind, const QByteArray& data);

signals:
    Q_SCRIPTABLE void Broadcast(const QString& name, qulonglong wParam, qlonglong lParam);

private:
    MessageBus* bus_;
};

}  // namespace nx
