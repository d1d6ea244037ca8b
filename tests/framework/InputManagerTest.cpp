/*
 * Takes one input manager through its life on a real window: create it, read its device table,
 * enlarge it, enumerate again and release it. The steps build on each other, since later counts
 * are compared with earlier ones, so their order matters.
 */
#include "framework/InputManager.h"

#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::input;

// The caller owns the window and has to destroy it. The class is registered first because
// CreateWindow finds it by name.
platform::Hwnd MakeWindow() {
    platform::WindowClass windowClass;
    windowClass.name = "InputManagerTest";
    windowClass.proc = [](platform::Hwnd hwnd, uint32_t message, platform::WParam wParam,
                          platform::LParam lParam) {
        return platform::DefWindowProc(hwnd, message, wParam, lParam);
    };
    platform::RegisterWindowClass(windowClass);
    return platform::CreateWindow("InputManagerTest", "Input", 0x90000000u, 0, 0, 200, 100,
                                  platform::kNoWindow);
}

TEST(InputManagerTest, DevicesOfTheMapGetTheirStateAndDeadZone) {
    const platform::Hwnd window = MakeWindow();
    ASSERT_NE(window, platform::kNoWindow);
    ActionFormat format;
    FillActionFormat(format);
    EXPECT_EQ(format.dataSize, 32u);
    EXPECT_EQ(format.genre, kGenreBrowser);

    InputManager manager;
    int calls = 0;
    ASSERT_EQ(manager.Create(
                  window, nullptr, format,
                  [&](InputDeviceEntry& entry, void* data) {
                      // Counts the calls and still does the normal setup, so the total can be
                      // compared with the number of devices.
                      ++calls;
                      return ConfigureInputDevice(entry, data);
                  },
                  nullptr),
              platform::kOk);
    InputDeviceEntry* devices = nullptr;
    size_t count = 0;
    ASSERT_EQ(manager.GetDevices(&devices, &count), platform::kOk);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(calls, static_cast<int>(count));
    EXPECT_EQ(devices[0].device->Kind(), DeviceKind::Keyboard);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(devices[i].device->DeadZone(), 500u);
        // The state is reached through a pointer to an array; the 7 written into it makes the
        // later clearing visible.
        ASSERT_NE(devices[i].actionState, nullptr);
        (*devices[i].actionState)[3] = 7;
    }
    manager.ClearActionStates();
    EXPECT_EQ((*devices[0].actionState)[3], 0);

    // More devices than the table's first room: it grows.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(manager.AddDevice(std::make_unique<InputDevice>(DeviceKind::Mouse)),
                  platform::kOk);
    }
    // Fetched again, as growing may have moved the table and left the earlier pointer stale.
    manager.GetDevices(&devices, &count);
    // At least one attached device plus the twelve added ones.
    EXPECT_GE(count, 13u);

    // Enumerating again starts from the attached devices.
    EXPECT_EQ(manager.EnumerateDevices(format, true), platform::kOk);
    size_t again = 0;
    manager.GetDevices(&devices, &again);
    // The twelve mice added by hand are gone, so the count falls.
    EXPECT_LT(again, count);
    EXPECT_EQ(manager.GetDevices(nullptr, &again), platform::kInvalidArg);

    manager.Release();
    // A released manager can still be asked and reports no devices.
    manager.GetDevices(&devices, &count);
    EXPECT_EQ(count, 0u);
    platform::DestroyWindow(window);
}

} // namespace
