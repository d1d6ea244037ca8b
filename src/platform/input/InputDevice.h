#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/base/Result.h"
#include "platform/window/Messages.h"

namespace platform::input {

// Result codes of the input devices, as DirectInput numbers them.
constexpr HResult kInputLost = static_cast<HResult>(0x8007001Eu);
constexpr HResult kNotAcquired = static_cast<HResult>(0x8007000Cu);
constexpr HResult kOtherAppHasPriority = static_cast<HResult>(0x80070005u);
constexpr HResult kNotBuffered = static_cast<HResult>(0x80040207u);
constexpr HResult kBufferOverflow = 1; // success: some buffered data was lost
constexpr HResult kNoEffect = 1;       // success: nothing to do

// Cooperative levels.
constexpr uint32_t kDisclExclusive = 0x01;
constexpr uint32_t kDisclNonExclusive = 0x02;
constexpr uint32_t kDisclForeground = 0x04;
constexpr uint32_t kDisclBackground = 0x08;
constexpr uint32_t kDisclNoWinKey = 0x10; // the Windows keys do nothing while acquired

enum class DeviceKind { Keyboard, Mouse };

// Offsets of the mouse's data, in its state record and in buffered data.
constexpr uint32_t kMouseOffsetX = 0;
constexpr uint32_t kMouseOffsetY = 4;
constexpr uint32_t kMouseOffsetZ = 8;
constexpr uint32_t kMouseOffsetButton0 = 12; // buttons 0 (left), 1 (right), 2 (middle) follow

// The mouse's immediate state: movement since the last read (wheel in units of 120 a notch) and
// the buttons, 0x80 while down. 16 bytes, as DirectInput lays it out.
struct MouseState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t buttons[4] = {0, 0, 0, 0};
};
static_assert(sizeof(MouseState) == 16, "the mouse state is 16 bytes");

// One buffered change: the key's scan code or the mouse offset, the new state (0x80 down, 0 up)
// or the axis movement, the time in milliseconds and a sequence number.
struct DeviceObjectData {
    uint32_t offset = 0;
    uint32_t data = 0;
    uint32_t timeStamp = 0;
    uint32_t sequence = 0;
};

// A keyboard or mouse, fed by the input the window thread's message pump sees. The keyboard's
// state is 256 bytes indexed by scan code (set 1, extended keys with 0x80 added), 0x80 while
// down. Data is collected only while the device is acquired. Use on the window thread.
class InputDevice {
public:
    explicit InputDevice(DeviceKind kind);
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    DeviceKind Kind() const { return kind_; }

    // kInvalidArg for both or neither of exclusive and non-exclusive, or of foreground and
    // background, or for a window that is not one of this process. Only while not acquired.
    HResult SetCooperativeLevel(Hwnd hwnd, uint32_t flags);
    // Entries kept for GetDeviceData (0: no buffering). Only while not acquired.
    HResult SetBufferSize(uint32_t entries);
    // Kept for the caller (axis dead zone in hundredths of a percent); the data stays raw.
    HResult SetDeadZone(uint32_t deadZone);
    uint32_t DeadZone() const { return deadZone_; }

    // kOtherAppHasPriority for a foreground device whose window is hidden; kFalse when already
    // acquired. A foreground device is unacquired when its window loses the focus. A keyboard
    // with kDisclNoWinKey (non-exclusive, foreground) locks the Windows keys while acquired.
    HResult Acquire();
    HResult Unacquire();
    bool IsAcquired() const { return acquired_; }

    // Copies the state: 256 bytes for the keyboard, sizeof(MouseState) for the mouse (whose
    // movement then starts again from 0). kInvalidArg for another size, kNotAcquired when not
    // acquired, kInputLost (once) after the focus took the device away.
    HResult GetDeviceState(void* data, uint32_t size);
    // Takes up to count buffered entries, oldest first (with peek they stay); count becomes the
    // number copied. kBufferOverflow when entries were lost since the last call, kNotBuffered
    // without a buffer.
    HResult GetDeviceData(DeviceObjectData* data, uint32_t& count, bool peek);
    HResult Poll() const { return acquired_ ? kNoEffect : kNotAcquired; }

private:
    class Feed;
    friend class Feed;

    void Record(uint32_t offset, uint32_t data);
    void OnKey(uint32_t scanCode, bool down);
    void OnMotion(int32_t dx, int32_t dy);
    void OnWheel(int32_t delta);
    void OnButton(int button, bool down);
    void OnFocus(Hwnd hwnd, bool gained);
    void SetLock(bool locked);

    DeviceKind kind_;
    Hwnd window_ = kNoWindow;
    uint32_t cooperation_ = 0;
    bool acquired_ = false;
    bool lost_ = false;
    bool locking_ = false;
    uint32_t bufferSize_ = 0;
    uint32_t deadZone_ = 0;
    uint32_t sequence_ = 0;
    bool overflowed_ = false;
    std::deque<DeviceObjectData> buffer_;
    uint8_t keys_[256] = {};
    MouseState mouse_;
    std::unique_ptr<Feed> feed_;
};

// The input system: the devices attached to the machine and their creation. Shared by its users
// (the last reference ends it).
class InputSystem {
public:
    static std::shared_ptr<InputSystem> Create();

    // The kinds of the attached devices, keyboard first.
    std::vector<DeviceKind> AttachedDevices() const;
    std::unique_ptr<InputDevice> CreateDevice(DeviceKind kind) const;
};

} // namespace platform::input
