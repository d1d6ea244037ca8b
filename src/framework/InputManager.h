#pragma once

#include "framework/ActionFormat.h"
#include "platform/base/Result.h"
#include "platform/input/InputDevice.h"
#include "platform/window/Messages.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The application's state of one input device: 24 bytes, zeroed.
using ActionState = std::array<uint8_t, 24>;

// One device of the manager with the application's state for it (made by the per-device
// callback; null until then).
struct InputDeviceEntry {
    std::unique_ptr<platform::input::InputDevice> device;
    std::unique_ptr<ActionState> actionState;
};

// Called for every device the manager adds, with the application's data.
using InputDeviceCallback =
    std::function<platform::HResult(InputDeviceEntry& entry, void* userData)>;

// The input devices that match the application's action map, bound non-exclusively and in the
// foreground to its window.
class InputManager {
public:
    static constexpr size_t kGrowBy = 10;

    InputManager();
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Starts the input system and enumerates the devices for the format. Failures are returned.
    platform::HResult Create(platform::Hwnd window, const char* userName,
                             const ActionFormat& format, InputDeviceCallback callback,
                             void* userData);
    // Copies the format; with `reenumerate`, releases every device and adds the attached ones
    // again (a device that fails to add is skipped); without, keeps the devices as they are.
    platform::HResult EnumerateDevices(const ActionFormat& format, bool reenumerate);
    // Unacquires the device, binds it to the window and keeps it; the callback sees the entry.
    platform::HResult AddDevice(std::unique_ptr<platform::input::InputDevice> device);
    // kInvalidArg for null outputs.
    platform::HResult GetDevices(InputDeviceEntry** devices, size_t* count);
    // Zeroes every device's action state.
    void ClearActionStates();
    // Unacquires and frees every device and its state and ends the input system.
    void Release();

private:
    std::shared_ptr<platform::input::InputSystem> system;
    platform::Hwnd window = platform::kNoWindow;
    ActionFormat format;
    InputDeviceCallback callback;
    void* userData = nullptr;
    std::vector<InputDeviceEntry> entries;
};

// The application's per-device set-up: a dead zone of 500 for the whole device and a fresh
// zeroed action state.
platform::HResult ConfigureInputDevice(InputDeviceEntry& entry, void* userData);
