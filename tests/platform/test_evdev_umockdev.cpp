// The /dev/input capture on its real path: libudev finds the nodes, open(2),
// libevdev reads their capabilities, EVIOCGRAB, poll and read. umockdev
// stands in for the kernel: a thread of the test answers the ioctls (the
// capabilities of a keyboard and a mouse, and the grab, which the kernel
// ties to the file descriptor that took it) and evemu files play the input.
#include <gtest/gtest.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/EvdevCapture.h"

namespace nx::platform {
namespace {

constexpr const char* kKeyboard = "/dev/input/event7";
constexpr const char* kMouse = "/dev/input/event8";

// The emulated grab of each node: the connection that holds it, released
// when that connection closes (the descriptor closed, the process gone).
struct Grabs {
    std::mutex mutex;
    std::map<std::string, UMockdevIoctlClient*> holder;
};
Grabs grabs;

// The keys the emulated kernel reports down (EVIOCGKEY) on every node.
struct KeyState {
    std::mutex mutex;
    std::vector<unsigned> down;
};
KeyState keyState;

void SetBit(std::vector<uint8_t>& bits, unsigned bit) {
    if (bit / 8 < bits.size()) bits[bit / 8] |= uint8_t(1u << (bit % 8));
}

std::vector<uint8_t> Bits(const std::string& node, unsigned type, size_t size) {
    std::vector<uint8_t> bits(size, 0);
    const bool keyboard = node == kKeyboard;
    if (type == 0) {
        SetBit(bits, EV_SYN);
        SetBit(bits, EV_KEY);
        if (!keyboard) SetBit(bits, EV_REL);
    } else if (type == EV_KEY) {
        if (keyboard) {
            for (unsigned k = KEY_ESC; k <= KEY_KPDOT; ++k) SetBit(bits, k);
        } else {
            for (unsigned b = BTN_LEFT; b <= BTN_TASK; ++b) SetBit(bits, b);
        }
    } else if (type == EV_REL && !keyboard) {
        SetBit(bits, REL_X);
        SetBit(bits, REL_Y);
        SetBit(bits, REL_WHEEL);
    }
    return bits;
}

void Complete(UMockdevIoctlClient* client, UMockdevIoctlData* arg, const void* data, size_t size, long result) {
    if (size) {
        // The evdev ioctls arrive as a bare pointer: the buffer behind it is
        // fetched first.
        GError* error = nullptr;
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(arg, 0, size, &error);
        if (!buffer) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        umockdev_ioctl_data_update(buffer, 0, static_cast<guint8*>(const_cast<void*>(data)), int(size));
        g_object_unref(buffer);
    }
    umockdev_ioctl_client_complete(client, result, 0);
}

// A grab whose connection is gone (its descriptor closed, its process
// ended) is dropped, as the kernel drops it with the descriptor.
void DropClosed(UMockdevIoctlClient*& holder) {
    if (holder && !umockdev_ioctl_client_get_connected(holder)) {
        g_object_unref(holder);
        holder = nullptr;
    }
}

gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    const std::string node = umockdev_ioctl_client_get_devnode(client);
    if (_IOC_TYPE(request) != 'E') return FALSE;
    const unsigned nr = _IOC_NR(request);
    const size_t size = _IOC_SIZE(request);
    if (request == EVIOCGRAB) {
        // The argument is the value itself, not a pointer to it.
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        uintptr_t take = 0;
        std::memcpy(&take, arg->data, std::min(sizeof take, size_t(arg->data_len)));
        std::lock_guard lock(grabs.mutex);
        UMockdevIoctlClient*& holder = grabs.holder[node];
        DropClosed(holder);
        if (take) {
            if (holder) {
                umockdev_ioctl_client_complete(client, -1, EBUSY);
                return TRUE;
            }
            holder = client;
            g_object_ref(client);
        } else {
            if (holder != client) {
                umockdev_ioctl_client_complete(client, -1, EINVAL);
                return TRUE;
            }
            holder = nullptr;
            g_object_unref(client);
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (nr == 0x01) {  // EVIOCGVERSION
        const int version = EV_VERSION;
        Complete(client, arg, &version, sizeof version, 0);
    } else if (nr == 0x02) {  // EVIOCGID
        input_id id{BUS_USB, 0x320F, uint16_t(node == kKeyboard ? 0x5000 : 0x221C), 0x0111};
        Complete(client, arg, &id, sizeof id, 0);
    } else if (nr == 0x03) {  // EVIOCGREP
        const unsigned rep[2] = {250, 33};
        Complete(client, arg, rep, sizeof rep, 0);
    } else if (nr == 0x06) {  // EVIOCGNAME
        const std::string name = node == kKeyboard ? "Test keyboard" : "Test mouse";
        const size_t n = std::min(size, name.size() + 1);
        Complete(client, arg, name.c_str(), n, long(n));
    } else if (nr == 0x07 || nr == 0x08) {  // EVIOCGPHYS, EVIOCGUNIQ
        umockdev_ioctl_client_complete(client, -1, ENOENT);
    } else if (nr == 0x18) {  // EVIOCGKEY
        std::vector<uint8_t> bits(size, 0);
        {
            std::lock_guard lock(keyState.mutex);
            for (unsigned key : keyState.down) SetBit(bits, key);
        }
        Complete(client, arg, bits.data(), size, long(size));
    } else if (nr == 0x09 || (nr >= 0x19 && nr <= 0x1b)) {  // EVIOCGPROP, LED, sound, switch state
        const std::vector<uint8_t> zeros(size, 0);
        Complete(client, arg, zeros.data(), size, long(size));
    } else if (nr >= 0x20 && nr < 0x40) {  // EVIOCGBIT
        const std::vector<uint8_t> bits = Bits(node, nr - 0x20, size);
        Complete(client, arg, bits.data(), size, long(size));
    } else if (nr >= 0x40 && nr < 0x80) {  // EVIOCGABS
        const input_absinfo abs{};
        Complete(client, arg, &abs, sizeof abs, 0);
    } else {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
    }
    return TRUE;
}

std::string Record(const char* node, const char* name, bool keyboard) {
    const std::string input = std::string("/devices/virtual/input/") + name;
    const std::string event = std::string(node).substr(std::strlen("/dev/input/"));
    return "P: " + input + "/" + event + "\n"
           "N: input/" + event + "\n"
           "E: SUBSYSTEM=input\n"
           "E: DEVNAME=" + node + "\n"
           "E: ID_INPUT=1\n" +
           (keyboard ? "E: ID_INPUT_KEYBOARD=1\n" : "E: ID_INPUT_MOUSE=1\n") +
           "\n"
           "P: " + input + "\n"
           "E: SUBSYSTEM=input\n"
           "A: name=" + (keyboard ? "Test keyboard" : "Test mouse") + "\n";
}

class EvdevUmockdev : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard lock(grabs.mutex);
            for (auto& [node, holder] : grabs.holder)
                if (holder) g_object_unref(holder);
            grabs.holder.clear();
        }
        {
            std::lock_guard lock(keyState.mutex);
            keyState.down.clear();
        }
        // The ioctls are answered on a thread of their own, so that the code
        // under test may call them from any thread.
        std::promise<void> ready;
        server = std::thread([this, &ready] {
            context = g_main_context_new();
            g_main_context_push_thread_default(context);
            testbed = umockdev_testbed_new();
            GError* error = nullptr;
            bool ok = umockdev_testbed_add_from_string(testbed, Record(kKeyboard, "input7", true).c_str(), &error) &&
                      umockdev_testbed_add_from_string(testbed, Record(kMouse, "input8", false).c_str(), &error);
            handler = umockdev_ioctl_base_new();
            g_signal_connect(handler, "handle-ioctl", G_CALLBACK(HandleIoctl), nullptr);
            ok = ok && umockdev_testbed_attach_ioctl(testbed, kKeyboard, handler, &error) &&
                 umockdev_testbed_attach_ioctl(testbed, kMouse, handler, &error);
            if (!ok) setupError = error ? error->message : "umockdev set-up failed";
            ready.set_value();
            while (!stop) g_main_context_iteration(context, TRUE);
            g_object_unref(handler);
            g_object_unref(testbed);
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
        });
        ready.get_future().wait();
        ASSERT_TRUE(setupError.empty()) << setupError;
    }
    void TearDown() override {
        stop = true;
        if (context) g_main_context_wakeup(context);
        server.join();
    }
    void Play(const char* node, const char* file) {
        GError* error = nullptr;
        EXPECT_TRUE(umockdev_testbed_load_evemu_events(testbed, node, file, &error)) << (error ? error->message : "");
    }

    std::thread server;
    std::atomic<bool> stop{false};
    GMainContext* context = nullptr;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::string setupError;
};

TEST_F(EvdevUmockdev, FindsAndClassifiesTheNodes) {
    EXPECT_EQ(EvdevCapture::ReadableNodes(), 2);
}

bool Held(const char* node) {
    std::lock_guard lock(grabs.mutex);
    DropClosed(grabs.holder[node]);
    return grabs.holder[node] != nullptr;
}

struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<EvdevInput> inputs;
    EvdevCapture::Handler Handler() {
        return [this](const EvdevInput& input) {
            std::lock_guard lock(mutex);
            inputs.push_back(input);
            changed.notify_all();
        };
    }
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return inputs.size() >= count; });
    }
};

TEST_F(EvdevUmockdev, ReplayedInputArrivesAndTheGrabLastsUntilStop) {
    Received received;
    EvdevCapture capture;
    ASSERT_EQ(capture.Start(received.Handler()), 2);
    EXPECT_EQ(capture.Keyboards(), 1);
    EXPECT_EQ(capture.Pointers(), 1);
    EXPECT_TRUE(Held(kKeyboard));
    EXPECT_FALSE(Held(kMouse));
    Play(kKeyboard, NXRB31_TEST_DATA "/keyboard.evemu");
    Play(kMouse, NXRB31_TEST_DATA "/mouse.evemu");
    ASSERT_TRUE(received.WaitFor(9));
    capture.Stop();
    EXPECT_FALSE(Held(kKeyboard));
    // Nodes played side by side: the order within each node is kept.
    std::vector<std::pair<uint16_t, int>> keys, buttons;
    for (const EvdevInput& in : received.inputs) (in.fromPointer ? buttons : keys).emplace_back(in.code, in.value);
    EXPECT_EQ(keys, (std::vector<std::pair<uint16_t, int>>{
                        {KEY_A, 1}, {KEY_A, 2}, {KEY_A, 0}, {KEY_CAPSLOCK, 1}, {KEY_CAPSLOCK, 0}}));
    EXPECT_EQ(buttons, (std::vector<std::pair<uint16_t, int>>{
                           {BTN_LEFT, 1}, {BTN_LEFT, 0}, {BTN_SIDE, 1}, {BTN_SIDE, 0}}));
}

// The kernel's buffer overflowed: libevdev reads the keys' state again and
// the capture hands over only the difference. A released in the lost
// stretch comes as one release, C pressed there as one press, B still held
// as nothing; no key stays down and nothing comes twice.
TEST_F(EvdevUmockdev, ADroppedStretchIsMadeGoodFromTheKeysState) {
    Received received;
    EvdevCapture capture;
    ASSERT_EQ(capture.Start(received.Handler()), 2);
    {
        std::lock_guard lock(keyState.mutex);
        keyState.down = {KEY_B, KEY_C};  // what the kernel knows after the lost stretch
    }
    Play(kKeyboard, NXRB31_TEST_DATA "/keyboard_dropped.evemu");
    ASSERT_TRUE(received.WaitFor(6));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    capture.Stop();
    std::vector<std::pair<uint16_t, int>> keys;
    for (const EvdevInput& in : received.inputs) keys.emplace_back(in.code, in.value);
    EXPECT_EQ(keys, (std::vector<std::pair<uint16_t, int>>{
                        {KEY_A, 1}, {KEY_B, 1}, {KEY_A, 0}, {KEY_C, 1}, {KEY_B, 0}, {KEY_C, 0}}));
}

// A program that holds the keyboard and is killed leaves it free: the grab
// goes with the descriptor, so nothing of ours has to run for its release.
TEST_F(EvdevUmockdev, AKilledProgramLeavesTheKeyboardGrabbable) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto* capture = new EvdevCapture;  // never stopped
        const char started = capture->Start([](const EvdevInput&) {}) == 2 && capture->Keyboards() == 1 ? 1 : 0;
        (void)!write(ready[1], &started, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char started = 0;
    ASSERT_EQ(read(ready[0], &started, 1), 1);
    close(ready[0]);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(Held(kKeyboard));
    {
        EvdevCapture blocked;  // the keyboard is held: only the mouse is read
        EXPECT_EQ(blocked.Start([](const EvdevInput&) {}), 1);
        EXPECT_EQ(blocked.Keyboards(), 0);
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int i = 0; i < 500 && Held(kKeyboard); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Held(kKeyboard));
    EvdevCapture capture;
    EXPECT_EQ(capture.Start([](const EvdevInput&) {}), 2);
    EXPECT_EQ(capture.Keyboards(), 1);
    EXPECT_TRUE(Held(kKeyboard));
    capture.Stop();
    EXPECT_FALSE(Held(kKeyboard));
}

}  // namespace
}  // namespace nx::platform
