// How a control request fails, one convention for the bus, the command line
// and its exit codes. The bus carries a failure as a D-Bus error of the
// names below; the command line turns it into its exit code.
#pragma once

#include <cstdint>
#include <string_view>

namespace nx::control {

enum class Failure : uint8_t {
    kNone,
    kInvalid,       // a malformed request or a value out of range
    kNoDevice,      // no such device, or it is gone
    kAmbiguous,     // the device named fits more than one
    kNotSupported,  // the device has no such setting
    kDevice,        // the device refused or did not answer
    kPermission,    // the device node cannot be opened
    kOther,
};

// Exit codes of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitOther = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDevice = 3;
inline constexpr int kExitNotSupported = 4;
inline constexpr int kExitDevice = 5;
inline constexpr int kExitPermission = 6;

constexpr int ExitCodeOf(Failure f) {
    switch (f) {
        case Failure::kNone: return kExitOk;
        case Failure::kInvalid: return kExitUsage;
        case Failure::kNoDevice:
        case Failure::kAmbiguous: return kExitNoDevice;
        case Failure::kNotSupported: return kExitNotSupported;
        case Failure::kDevice: return kExitDevice;
        case Failure::kPermission: return kExitPermission;
        case Failure::kOther: return kExitOther;
    }
    return kExitOther;
}

// The D-Bus error names (org.freedesktop.DBus.Error.InvalidArgs for a bad
// request, as every D-Bus service answers it).
constexpr const char* ErrorNameOf(Failure f) {
    switch (f) {
        case Failure::kNone: return "";
        case Failure::kInvalid: return "org.freedesktop.DBus.Error.InvalidArgs";
        case Failure::kNoDevice: return "org.nxrb31.Error.NoDevice";
        case Failure::kAmbiguous: return "org.nxrb31.Error.Ambiguous";
        case Failure::kNotSupported: return "org.nxrb31.Error.NotSupported";
        case Failure::kDevice: return "org.nxrb31.Error.DeviceFailed";
        case Failure::kPermission: return "org.nxrb31.Error.PermissionDenied";
        case Failure::kOther: return "org.nxrb31.Error.Failed";
    }
    return "org.nxrb31.Error.Failed";
}

// Any name the bus may answer with: ours, the bus's own (an unknown object
// is a device gone; an unknown method one this build does not have).
inline Failure FailureOfErrorName(std::string_view name) {
    for (Failure f : {Failure::kInvalid, Failure::kNoDevice, Failure::kAmbiguous, Failure::kNotSupported,
                      Failure::kDevice, Failure::kPermission})
        if (name == ErrorNameOf(f)) return f;
    if (name == "org.freedesktop.DBus.Error.UnknownObject") return Failure::kNoDevice;
    if (name == "org.freedesktop.DBus.Error.UnknownMethod") return Failure::kNotSupported;
    return Failure::kOther;
}

// The names used in the JSON output's "error" member.
constexpr const char* FailureWord(Failure f) {
    switch (f) {
        case Failure::kNone: return "ok";
        case Failure::kInvalid: return "invalid";
        case Failure::kNoDevice: return "no-device";
        case Failure::kAmbiguous: return "ambiguous";
        case Failure::kNotSupported: return "not-supported";
        case Failure::kDevice: return "device";
        case Failure::kPermission: return "permission";
        case Failure::kOther: return "failed";
    }
    return "failed";
}

}  // namespace nx::control
