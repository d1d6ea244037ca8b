/*
 * Turns window input events into the polled state and buffered records of a keyboard or mouse
 * device. An internal observer passes each event to the device, whose handlers drop it unless the
 * device is acquired and of the matching kind, then update the immediate state and append to the
 * buffer. GetDeviceState and GetDeviceData read those two stores independently, so reading one
 * does not consume the other. The cooperative level and buffer size must be set before Acquire,
 * and losing the focus undoes the acquisition of a foreground device.
 */
#include "platform/input/InputDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/base/Clock.h"
#include "platform/window/SdlWindowAccess.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform::input {

// Registers itself for its whole lifetime and holds a plain reference to the device, so it must
// not outlive it; the device owns it through feed_.
class InputDevice::Feed : public detail::InputObserver {
public:
    explicit Feed(InputDevice& device) : device_(device) { detail::AddInputObserver(this); }
    ~Feed() override { detail::RemoveInputObserver(this); }
    void OnKey(uint32_t scanCode, bool down) override { device_.OnKey(scanCode, down); }
    void OnMouseMotion(int32_t dx, int32_t dy) override { device_.OnMotion(dx, dy); }
    void OnMouseWheel(int32_t delta) override { device_.OnWheel(delta); }
    void OnMouseButton(int button, bool down) override { device_.OnButton(button, down); }
    void OnFocus(Hwnd hwnd, bool gained) override { device_.OnFocus(hwnd, gained); }

private:
    InputDevice& device_;
};

// feed_ is the last member declared, so it starts observing after the state its callbacks touch is
// built and stops before that state is destroyed.
InputDevice::InputDevice(DeviceKind kind) : kind_(kind), feed_(std::make_unique<Feed>(*this)) {}

InputDevice::~InputDevice() {
    // Releases the Windows-key lock and the keyboard grab if this device still holds them.
    Unacquire();
}

HResult InputDevice::SetCooperativeLevel(Hwnd hwnd, uint32_t flags) {
    const bool exclusive = (flags & kDisclExclusive) != 0;
    const bool nonExclusive = (flags & kDisclNonExclusive) != 0;
    const bool foreground = (flags & kDisclForeground) != 0;
    const bool background = (flags & kDisclBackground) != 0;
    // Equal flags mean both or neither were given. For example 0x06 (non-exclusive, foreground)
    // passes, while 0x07 fails because it is also exclusive.
    if (exclusive == nonExclusive || foreground == background || !IsOwnWindow(hwnd)) {
        return kInvalidArg;
    }
    if (acquired_) {
        return kFail;
    }
    window_ = hwnd;
    cooperation_ = flags;
    return kOk;
}

HResult InputDevice::SetBufferSize(uint32_t entries) {
    if (acquired_) {
        return kFail;
    }
    bufferSize_ = entries;
    buffer_.clear();
    return kOk;
}

HResult InputDevice::SetDeadZone(uint32_t deadZone) {
    if (deadZone > 10000) {
        return kInvalidArg;
    }
    deadZone_ = deadZone;
    return kOk;
}

HResult InputDevice::Acquire() {
    if (acquired_) {
        return kFalse;
    }
    // Only a foreground device needs a visible window. Without a cooperative level cooperation_ is
    // 0, and neither this test nor the key lock applies.
    if ((cooperation_ & kDisclForeground) != 0 &&
        (!IsOwnWindow(window_) || !IsWindowVisible(window_))) {
        return kOtherAppHasPriority;
    }
    acquired_ = true;
    lost_ = false;
    // State starts from zero, so a key already held down reads as up until its next event. Entries
    // still in buffer_ are kept.
    std::memset(keys_, 0, sizeof(keys_));
    mouse_ = MouseState{};
    const bool lockWindowsKey =
        kind_ == DeviceKind::Keyboard && (cooperation_ & kDisclNoWinKey) != 0 &&
        (cooperation_ & kDisclNonExclusive) != 0 && (cooperation_ & kDisclForeground) != 0;
    SetLock(lockWindowsKey);
    return kOk;
}

HResult InputDevice::Unacquire() {
    if (!acquired_) {
        return kNoEffect;
    }
    acquired_ = false;
    SetLock(false);
    return kOk;
}

void InputDevice::SetLock(bool locked) {
    // Acting only on a change keeps each lock call paired with one unlock, however often Unacquire
    // or the destructor runs.
    if (locking_ == locked) {
        return;
    }
    locking_ = locked;
    detail::LockWindowsKeys(locked);
    // Grabbing the keyboard keeps the Windows keys from the window manager as well.
    if (SDL_Window* window = SdlWindowOf(window_); window != nullptr) {
        SDL_SetWindowKeyboardGrab(window, locked ? SDL_TRUE : SDL_FALSE);
    }
}

HResult InputDevice::GetDeviceState(void* data, uint32_t size) {
    const uint32_t expected = kind_ == DeviceKind::Keyboard ? sizeof(keys_) : sizeof(MouseState);
    if (data == nullptr || size != expected) {
        return kInvalidArg;
    }
    if (!acquired_) {
        // The loss is reported once and later calls get kNotAcquired. The size test comes first,
        // so a call with a wrong size does not use up the report.
        if (lost_) {
            lost_ = false;
            return kInputLost;
        }
        return kNotAcquired;
    }
    if (kind_ == DeviceKind::Keyboard) {
        std::memcpy(data, keys_, sizeof(keys_));
    } else {
        std::memcpy(data, &mouse_, sizeof(mouse_));
        // Only the movement restarts; the buttons keep their state until the next button event.
        mouse_.x = 0;
        mouse_.y = 0;
        mouse_.z = 0;
    }
    return kOk;
}

HResult InputDevice::GetDeviceData(DeviceObjectData* data, uint32_t& count, bool peek) {
    if (bufferSize_ == 0) {
        count = 0;
        return kNotBuffered;
    }
    // Entries collected before the device was lost can still be read; the error comes only once
    // the buffer is empty. Unlike GetDeviceState, this leaves lost_ set.
    if (!acquired_ && buffer_.empty()) {
        count = 0;
        return lost_ ? kInputLost : kNotAcquired;
    }
    const uint32_t taken = std::min<uint32_t>(count, static_cast<uint32_t>(buffer_.size()));
    // With null data and no peek the entries are discarded but still counted, which lets a caller
    // flush the buffer.
    if (data != nullptr) {
        std::copy(buffer_.begin(), buffer_.begin() + taken, data);
    }
    if (!peek) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + taken);
    }
    count = taken;
    const bool overflowed = overflowed_;
    overflowed_ = false;
    return overflowed ? kBufferOverflow : kOk;
}

void InputDevice::Record(uint32_t offset, uint32_t data) {
    if (bufferSize_ == 0) {
        return;
    }
    // A full buffer drops its oldest entry to keep the newest. With room for 2, events 1, 2 and 3
    // leave 2 and 3, and the gap in the sequence numbers shows the loss.
    if (buffer_.size() >= bufferSize_) {
        buffer_.pop_front();
        overflowed_ = true;
    }
    buffer_.push_back(DeviceObjectData{offset, data, TimeGetTime(), ++sequence_});
}

void InputDevice::OnKey(uint32_t scanCode, bool down) {
    // The scan code indexes the 256-byte keys_ array, so larger codes must be dropped here.
    if (!acquired_ || kind_ != DeviceKind::Keyboard || scanCode >= 256) {
        return;
    }
    keys_[scanCode] = down ? 0x80 : 0;
    Record(scanCode, down ? 0x80u : 0u);
}

void InputDevice::OnMotion(int32_t dx, int32_t dy) {
    if (!acquired_ || kind_ != DeviceKind::Mouse) {
        return;
    }
    mouse_.x += dx;
    mouse_.y += dy;
    // Each axis that moved gets its own entry, so a diagonal move makes two. A negative step is
    // stored in two's complement: -3 becomes 0xFFFFFFFD, and the reader casts it back to a signed
    // value.
    if (dx != 0) {
        Record(kMouseOffsetX, static_cast<uint32_t>(dx));
    }
    if (dy != 0) {
        Record(kMouseOffsetY, static_cast<uint32_t>(dy));
    }
}

void InputDevice::OnWheel(int32_t delta) {
    if (!acquired_ || kind_ != DeviceKind::Mouse) {
        return;
    }
    mouse_.z += delta;
    Record(kMouseOffsetZ, static_cast<uint32_t>(delta));
}

void InputDevice::OnButton(int button, bool down) {
    if (!acquired_ || kind_ != DeviceKind::Mouse || button < 0 || button > 3) {
        return;
    }
    mouse_.buttons[button] = down ? 0x80 : 0;
    // Button offsets match the bytes of MouseState: button 2 is recorded at offset 14.
    Record(kMouseOffsetButton0 + static_cast<uint32_t>(button), down ? 0x80u : 0u);
}

void InputDevice::OnFocus(Hwnd hwnd, bool gained) {
    // Background devices and focus changes of other windows are ignored. lost_ is what lets the
    // next read report kInputLost instead of kNotAcquired.
    if (!gained && acquired_ && hwnd == window_ && (cooperation_ & kDisclForeground) != 0) {
        Unacquire();
        lost_ = true;
    }
}

std::shared_ptr<InputSystem> InputSystem::Create() {
    return std::make_shared<InputSystem>();
}

std::vector<DeviceKind> InputSystem::AttachedDevices() const {
    // The list is fixed; no hardware is probed.
    return {DeviceKind::Keyboard, DeviceKind::Mouse};
}

std::unique_ptr<InputDevice> InputSystem::CreateDevice(DeviceKind kind) const {
    return std::make_unique<InputDevice>(kind);
}

} // namespace platform::input
