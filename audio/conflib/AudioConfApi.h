// The calls of the audio chip configuration library, as the program loads
// them with dlopen and looks them up by name. Every call returns a 32-bit
// status, 0 for success.
//
// PropertyControl: the device record is passed by value; the property name is
// UTF-16 text ending in 0; value and extra each point at a variable holding a
// pointer to a kAudioConfBufferSize-byte buffer (extra may be null). With
// set = 1 the value buffer starts with a 32-bit integer (a 32-bit float for
// the scalar volume properties); with set = 0 the library puts the value into
// it as narrow decimal text ending in 0. extra carries a 32-bit channel
// selector for the volume properties and three 32-bit integers for the
// surround property.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kAudioConfBufferSize = 1024 };

enum AudioConfFlow { kAudioConfPlayback = 0, kAudioConfRecording = 1 };

// Device types the library reports.
enum AudioConfDeviceType { kAudioConfTypePlayback = 1, kAudioConfTypeRecording = 2 };

typedef struct AudioConfDeviceRecord {
    int32_t handle;
    int32_t type;
    int32_t reserved;
    int32_t flag;  // 1: a device the program may choose
} AudioConfDeviceRecord;

typedef int32_t (*AudioConfInitFn)(void);
typedef int32_t (*AudioConfCreateDeviceListFn)(void);
typedef int32_t (*AudioConfGetDeviceCountFn)(int32_t flow, int32_t* count);
typedef int32_t (*AudioConfGetDeviceByIdFn)(int32_t flow, int32_t index, AudioConfDeviceRecord* record);
typedef int32_t (*AudioConfPropertyControlFn)(AudioConfDeviceRecord record, const char16_t* name,
                                               void** value, void** extra, int32_t set);

// Status codes besides 0.
enum {
    kAudioConfFailed = 1,
    kAudioConfNoDevice = 2,
    kAudioConfUnknownProperty = 3,
    kAudioConfBadArgument = 4,
    kAudioConfNotSet = 5,
};

#ifdef __cplusplus
}
#endif
