/*
 * Feeds synthetic SDL events to a real window and checks what the keyboard and mouse devices
 * report. A test creates a device, sets its cooperative level, acquires it, pushes events and then
 * pumps the message queue, since the events reach the devices only through the pump. The window
 * procedure also records key messages in a shared list, which shows what the application itself
 * gets to see. Results are read either as current state or as buffered changes.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

#include "platform/input/InputDevice.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/SdlWindowAccess.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"

using namespace platform;
using namespace platform::input;

namespace {

// Shared at file level because the window procedure is a plain function with no access to the
// fixture. It is emptied before each test body, and again wherever a test counts from a fresh
// start.
std::vector<Msg> g_keys;

// Copies just the message and the key code, then passes the message on, so recording does not
// alter the default handling.
LResult KeyRecordingProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    if (message == kWmKeyDown || message == kWmKeyUp) {
        Msg msg;
        msg.message = message;
        msg.wParam = wParam;
        g_keys.push_back(msg);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Lets the pump see everything pushed so far (and the window's own start-up events).
void Pump(int milliseconds = 30) {
    // The loop runs until the time is up instead of stopping at the first empty queue, because
    // window events may arrive late. The short sleep keeps the waiting from using a full processor
    // core.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        Msg msg;
        while (PeekMessage(msg, kNoWindow, 0, 0, kPmRemove)) {
            DispatchMessage(msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

class InputDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs once per test, but the class needs registering once per process. The static
        // keeps that first result for later tests.
        static bool registered =
            RegisterWindowClass(WindowClass{"Input Test Window", 0, KeyRecordingProc});
        ASSERT_TRUE(registered);
        hwnd = CreateWindow("Input Test Window", "input", kWsPopup | kWsVisible, 0, 0, 100, 100,
                            kNoWindow);
        ASSERT_NE(hwnd, kNoWindow);
        id = SDL_GetWindowID(SdlWindowOf(hwnd));
        // A longer pump drains the events of the window appearing, and the list is cleared
        // afterwards so that none of them count towards a test.
        Pump(100);
        g_keys.clear();
    }
    void TearDown() override { DestroyWindow(hwnd); }

    void PushKey(SDL_Scancode scancode, bool down) {
        // Only the scan code and the window are filled in. The key symbol stays zero, so the code
        // under test has to work from the scan code.
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }

    Hwnd hwnd = kNoWindow;
    // SDL's number for the window, which the pushed events carry so that they are delivered to
    // this window.
    uint32_t id = 0;
    std::shared_ptr<InputSystem> system = InputSystem::Create();
};

TEST_F(InputDeviceTest, KeyboardReportsScanCodeStateAndBufferedChanges) {
    std::unique_ptr<InputDevice> keyboard = system->CreateDevice(DeviceKind::Keyboard);
    uint8_t keys[256] = {};
    // State cannot be read before Acquire, and the call says so instead of returning zeros.
    EXPECT_EQ(keyboard->GetDeviceState(keys, sizeof(keys)), kNotAcquired);
    // Background: windows of tests running beside this one take the focus when they show.
    ASSERT_EQ(keyboard->SetCooperativeLevel(hwnd, kDisclNonExclusive | kDisclBackground), kOk);
    // The buffer size is set before Acquire, as DirectInput requires; it makes room for the
    // changes read further down.
    ASSERT_EQ(keyboard->SetBufferSize(16), kOk);
    ASSERT_EQ(keyboard->Acquire(), kOk);
    // Acquiring twice is harmless: the second call returns kFalse to say that nothing changed.
    EXPECT_EQ(keyboard->Acquire(), kFalse);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_RIGHT, true);
    PushKey(SDL_SCANCODE_A, false);
    Pump();
    ASSERT_EQ(keyboard->GetDeviceState(keys, sizeof(keys)), kOk);
    EXPECT_EQ(keys[0x1E], 0);    // A was released again
    // The offset is the scan code with 0x80 added for an extended key: 0x4D + 0x80 = 0xCD. The
    // high bit of the stored byte marks the key as held.
    EXPECT_EQ(keys[0xCD], 0x80); // right arrow is held
    // The size has to match the full 256-byte table; a smaller buffer is refused, not partly
    // filled.
    EXPECT_EQ(keyboard->GetDeviceState(keys, 100), kInvalidArg);

    DeviceObjectData data[8];
    uint32_t count = 8;
    // With true the changes are only peeked at and stay in the buffer. The next call, with false,
    // returns the same three and removes them, so the last one finds none. The count is reset to 8
    // before each call because it is both the capacity going in and the number coming out.
    ASSERT_EQ(keyboard->GetDeviceData(data, count, true), kOk);
    ASSERT_EQ(count, 3u);
    count = 8;
    ASSERT_EQ(keyboard->GetDeviceData(data, count, false), kOk);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(data[0].offset, 0x1Eu);
    EXPECT_EQ(data[0].data, 0x80u);
    EXPECT_EQ(data[1].offset, 0xCDu);
    EXPECT_EQ(data[2].offset, 0x1Eu);
    EXPECT_EQ(data[2].data, 0u);
    // Sequence numbers grow with each change, which gives the order of events even across
    // different keys.
    EXPECT_LT(data[0].sequence, data[2].sequence);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(data, count, false), kOk);
    EXPECT_EQ(count, 0u);
    PushKey(SDL_SCANCODE_RIGHT, false);
    Pump();
}

TEST_F(InputDeviceTest, MouseReportsMovementSinceTheLastReadWheelAndButtons) {
    std::unique_ptr<InputDevice> mouse = system->CreateDevice(DeviceKind::Mouse);
    ASSERT_EQ(mouse->SetCooperativeLevel(hwnd, kDisclNonExclusive | kDisclBackground), kOk);
    ASSERT_EQ(mouse->Acquire(), kOk);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    SDL_PushEvent(&motion);
    // The same motion is pushed twice to show that movement adds up between reads: 5 + 5 = 10 and
    // -3 - 3 = -6.
    SDL_PushEvent(&motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&button);
    Pump();
    MouseState state;
    ASSERT_EQ(mouse->GetDeviceState(&state, sizeof(state)), kOk);
    EXPECT_EQ(state.x, 10);
    EXPECT_EQ(state.y, -6);
    // One wheel notch counts as 120, and scrolling down is negative.
    EXPECT_EQ(state.z, -120);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], 0x80);
    // Reading the state consumes the movement but not the buttons: x falls back to 0 while the
    // right button, at index 1, is still down.
    ASSERT_EQ(mouse->GetDeviceState(&state, sizeof(state)), kOk);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.buttons[1], 0x80);
    button.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&button);
    Pump();
}

TEST_F(InputDeviceTest, CooperativeLevelsMustNameOneOfEachPair) {
    std::unique_ptr<InputDevice> keyboard = system->CreateDevice(DeviceKind::Keyboard);
    struct Case {
        uint32_t flags;
        HResult expected;
    };
    // A valid level has exactly one of exclusive and non-exclusive, and exactly one of foreground
    // and background. The Windows key flag is an optional extra.
    const Case cases[] = {
        {kDisclNonExclusive | kDisclForeground, kOk},
        {kDisclExclusive | kDisclBackground, kOk},
        {kDisclNonExclusive | kDisclForeground | kDisclNoWinKey, kOk},
        {kDisclExclusive | kDisclNonExclusive | kDisclForeground, kInvalidArg},
        {kDisclForeground, kInvalidArg},
        {kDisclNonExclusive | kDisclForeground | kDisclBackground, kInvalidArg},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyboard->SetCooperativeLevel(hwnd, c.flags), c.expected) << c.flags;
    }
    // The flags are those of the first accepted case, so the refusal comes from the window handle.
    EXPECT_EQ(keyboard->SetCooperativeLevel(0x7FFFFF0u, kDisclNonExclusive | kDisclForeground),
              kInvalidArg);
}

TEST_F(InputDeviceTest, FullBufferKeepsTheNewestAndReportsTheOverflow) {
    std::unique_ptr<InputDevice> keyboard = system->CreateDevice(DeviceKind::Keyboard);
    keyboard->SetCooperativeLevel(hwnd, kDisclNonExclusive | kDisclBackground);
    // Room for two changes, while four are pushed below: the two for Q are pushed out by the two
    // for W.
    keyboard->SetBufferSize(2);
    ASSERT_EQ(keyboard->Acquire(), kOk);
    PushKey(SDL_SCANCODE_Q, true);
    PushKey(SDL_SCANCODE_Q, false);
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_W, false);
    Pump();
    DeviceObjectData data[4];
    uint32_t count = 4;
    // The overflow code still comes with data, so a caller must not treat it as a plain failure
    // and throw the entries away.
    EXPECT_EQ(keyboard->GetDeviceData(data, count, false), kBufferOverflow);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(data[0].offset, 0x11u); // W
    EXPECT_EQ(data[0].data, 0x80u);
    EXPECT_EQ(data[1].data, 0u);
}

TEST_F(InputDeviceTest, LosingTheFocusTakesAForegroundDeviceAway) {
    std::unique_ptr<InputDevice> keyboard = system->CreateDevice(DeviceKind::Keyboard);
    keyboard->SetCooperativeLevel(hwnd, kDisclNonExclusive | kDisclForeground);
    ASSERT_EQ(keyboard->Acquire(), kOk);
    // The focus loss is simulated with an event, so the test does not depend on the desktop really
    // moving the focus.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.windowID = id;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    Pump();
    uint8_t keys[256];
    EXPECT_FALSE(keyboard->IsAcquired());
    // The loss is reported once. The read after it gets the ordinary not-acquired answer, so a
    // caller has to react to either code by acquiring again.
    EXPECT_EQ(keyboard->GetDeviceState(keys, sizeof(keys)), kInputLost);
    EXPECT_EQ(keyboard->GetDeviceState(keys, sizeof(keys)), kNotAcquired);
    // A foreground device needs a window that can be in front, so with the window hidden Acquire
    // is refused.
    ShowWindow(hwnd, kSwHide);
    EXPECT_EQ(keyboard->Acquire(), kOtherAppHasPriority);
}

TEST_F(InputDeviceTest, SystemKeyboardLocksTheWindowsKeyWhileAcquired) {
    std::unique_ptr<InputDevice> keyboard = system->CreateDevice(DeviceKind::Keyboard);
    ASSERT_EQ(
        keyboard->SetCooperativeLevel(hwnd, kDisclNonExclusive | kDisclForeground | kDisclNoWinKey),
        kOk);
    // A window of a test running beside this one may take the focus (and so the device) away
    // in the middle; such a run is repeated.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Clearing for each attempt means that only the keys of the last run are counted.
        g_keys.clear();
        ASSERT_NE(keyboard->Acquire(), kOtherAppHasPriority);
        PushKey(SDL_SCANCODE_LGUI, true);
        PushKey(SDL_SCANCODE_LGUI, false);
        PushKey(SDL_SCANCODE_B, true);
        PushKey(SDL_SCANCODE_B, false);
        Pump();
        if (keyboard->IsAcquired()) {
            break;
        }
    }
    // Two messages, the press and release of B: the Windows key pair was held back from the
    // window.
    ASSERT_EQ(g_keys.size(), 2u);
    EXPECT_EQ(g_keys[0].wParam, static_cast<WParam>('B'));
    // Giving up the device ends the lock, and the same Windows key pair now reaches the window as
    // two messages.
    keyboard->Unacquire();
    g_keys.clear();
    PushKey(SDL_SCANCODE_LGUI, true);
    PushKey(SDL_SCANCODE_LGUI, false);
    Pump();
    ASSERT_EQ(g_keys.size(), 2u);
    EXPECT_EQ(g_keys[0].wParam, kVkLWin);
}

} // namespace
