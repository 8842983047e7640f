/*
 * Sends CopyData method calls over a private session bus connection without waiting for replies.
 * Open connects once and does nothing if already connected. CopyData checks the connection and the
 * arguments, builds a message holding the title, the kind and a byte array, and queues it on the
 * socket. Flush and Close push out any queued messages; Close also drops the connection, so a
 * later Open makes a fresh one.
 */
#include "audio/capture/BlockSender.h"

#include <dbus/dbus.h>

#include "platform/qt/MessageBus.h"

namespace nx::audio {

BlockSender::~BlockSender() { Close(); }

bool BlockSender::Open() {
    if (connection_) return true;
    DBusError error;
    dbus_error_init(&error);
    // dbus_bus_get_private returns a connection that its owner must close, which Close does. Only
    // the null result is checked; the error details are dropped.
    connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection_) return false;
    // A broken bus ends the sends, never the program.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    return true;
}

void BlockSender::Close() {
    if (!connection_) return;
    // Flushing before closing writes out messages still queued behind a full socket instead of
    // losing them.
    dbus_connection_flush(connection_);
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
}

bool BlockSender::CopyData(const std::string& busName, const std::string& title, uint64_t kind,
                           const uint8_t* data, size_t size) {
    if (!connection_ || !dbus_connection_get_is_connected(connection_)) return false;
    // libdbus ends the process on invalid names and strings; check them here.
    if (!dbus_validate_bus_name(busName.c_str(), nullptr) || !dbus_validate_utf8(title.c_str(), nullptr) ||
        size > size_t(DBUS_MAXIMUM_ARRAY_LENGTH))
        return false;
    DBusMessage* message =
        dbus_message_new_method_call(busName.c_str(), kBusObjectPath, kBusInterface, "CopyData");
    if (!message) return false;
    const char* titleText = title.c_str();
    const dbus_uint64_t kindValue = kind;
    // With no data pointer, an empty array is sent: the bytes pointer is pointed at an empty
    // literal and the length is zero.
    const unsigned char* bytes = data ? data : reinterpret_cast<const unsigned char*>("");
    const int length = data ? int(size) : 0;
    bool ok = dbus_message_append_args(message, DBUS_TYPE_STRING, &titleText, DBUS_TYPE_UINT64, &kindValue,
                                       DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &bytes, length, DBUS_TYPE_INVALID);
    if (ok) {
        // No reply is awaited, and the bus will not start a service for an absent name, so a
        // message to a missing receiver is simply lost.
        dbus_message_set_no_reply(message, TRUE);
        dbus_message_set_auto_start(message, FALSE);
        ok = dbus_connection_send(connection_, message, nullptr);
    }
    dbus_message_unref(message);
    return ok;
}

void BlockSender::Flush() {
    if (connection_) dbus_connection_flush(connection_);
}

}  // namespace nx::audio
