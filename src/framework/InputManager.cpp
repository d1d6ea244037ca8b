/*
 * Keeps the attached input devices, each with its action state, for one window. Create stores the
 * window and callback before it enumerates, because AddDevice uses both for each device. Release
 * ends everything, and the destructor calls it too.
 */
#include "framework/InputManager.h"

using platform::HResult;
using namespace platform::input;

InputManager::InputManager() {
    entries.reserve(kGrowBy);
}

InputManager::~InputManager() {
    Release();
}

HResult InputManager::Create(platform::Hwnd hwnd, const char*, const ActionFormat& newFormat,
                             InputDeviceCallback deviceCallback, void* data) {
    window = hwnd;
    callback = std::move(deviceCallback);
    userData = data;
    system = InputSystem::Create();
    if (system == nullptr) {
        return platform::kFail;
    }
    return EnumerateDevices(newFormat, true);
}

HResult InputManager::EnumerateDevices(const ActionFormat& newFormat, bool reenumerate) {
    format = newFormat;
    if (!reenumerate) {
        return platform::kOk;
    }
    // Devices are unacquired while they still exist; clearing the entries destroys them.
    for (InputDeviceEntry& entry : entries) {
        entry.device->Unacquire();
    }
    entries.clear();
    // After Release there is no input system, so this fails with the device list already emptied.
    if (system == nullptr) {
        return platform::kFail;
    }
    for (DeviceKind kind : system->AttachedDevices()) {
        // A device that cannot be added is left out; the others still come.
        AddDevice(system->CreateDevice(kind));
    }
    return platform::kOk;
}

HResult InputManager::AddDevice(std::unique_ptr<InputDevice> device) {
    if (device == nullptr) {
        return platform::kInvalidArg;
    }
    device->Unacquire();
    const HResult hr = device->SetCooperativeLevel(window, kDisclNonExclusive | kDisclForeground);
    if (platform::Failed(hr)) {
        return hr;
    }
    // Growing moves the entries, so pointers obtained from GetDevices become invalid; adding or
    // clearing devices calls for fetching them again.
    if (entries.size() == entries.capacity()) {
        entries.reserve(entries.capacity() + kGrowBy);
    }
    entries.push_back(InputDeviceEntry{std::move(device), nullptr});
    if (callback) {
        // The entry is passed in its final place, so the callback can attach the action state to
        // it directly.
        callback(entries.back(), userData);
    }
    return platform::kOk;
}

HResult InputManager::GetDevices(InputDeviceEntry** devices, size_t* count) {
    if (devices == nullptr || count == nullptr) {
        return platform::kInvalidArg;
    }
    *devices = entries.data();
    *count = entries.size();
    return platform::kOk;
}

void InputManager::ClearActionStates() {
    for (InputDeviceEntry& entry : entries) {
        // The state stays null if the callback made none.
        if (entry.actionState != nullptr) {
            entry.actionState->fill(0);
        }
    }
}

void InputManager::Release() {
    for (InputDeviceEntry& entry : entries) {
        entry.device->Unacquire();
    }
    entries.clear();
    // Dropped after the devices it created. A second call finds no entries and a null pointer, and
    // does nothing.
    system.reset();
}

HResult ConfigureInputDevice(InputDeviceEntry& entry, void*) {
    entry.device->SetDeadZone(500);
    entry.actionState = std::make_unique<ActionState>();
    entry.actionState->fill(0);
    return platform::kOk;
}
