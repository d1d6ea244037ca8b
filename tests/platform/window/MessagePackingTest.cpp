// Input and window events arrive as the messages, wParams and lParams Windows gives.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "WindowTestSupport.h"
#include "platform/window/SdlWindowAccess.h"
#include "platform/window/VirtualKeys.h"

using namespace platform;
using windowtest::PumpUntil;
using windowtest::RecordingWindow;

namespace {

// SDL events name their target by SDL's own window number, not by Hwnd. It has to be asked for
// while the window still exists.
uint32_t SdlIdOf(Hwnd hwnd) {
    return SDL_GetWindowID(SdlWindowOf(hwnd));
}

// The key symbol and modifier fields stay 0, so the virtual keys and the Alt state the tests
// expect cannot come from them, only from the scan codes and the keys pushed before.
SDL_Event Key(uint32_t windowId, SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    return event;
}

// The button state field stays 0, so the button flags expected with a move must follow from the
// button events pushed earlier.
SDL_Event Motion(uint32_t windowId, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// A clicks value of 2 marks the press as the second of a double click.
SDL_Event Button(uint32_t windowId, uint8_t button, bool down, int x, int y, uint8_t clicks = 1) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The point is relative to the window, whereas the resulting message carries a screen point.
SDL_Event Wheel(uint32_t windowId, int notches, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    return event;
}

// The meaning of the two numbers depends on the kind: width and height for a size change, x and y
// for a move.
SDL_Event WindowEvent(uint32_t windowId, uint8_t kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

struct Expected {
    uint32_t message;
    WParam wParam;
    // Kept as unsigned 32 bits so that values with the top bit set, such as 0xC01E0001, can be
    // written directly; the received lParam is cut to the same width before comparing.
    uint32_t lParam;
};

// Messages not listed here are left out of the comparison, so painting or focus changes in between
// do no harm. Characters are not in the list, and a test that wants them passes its own.
const std::vector<uint32_t> kInputMessages = {
    kWmKeyDown,     kWmKeyUp,     kWmSysKeyDown,    kWmSysKeyUp,    kWmMouseMove,
    kWmLButtonDown, kWmLButtonUp, kWmLButtonDblClk, kWmRButtonDown, kWmRButtonUp,
    kWmMButtonDown, kWmMButtonUp, kWmMouseWheel,    kWmSize,        kWmMove};

// Pushes the events, pumps until as many input messages as expected arrived, and compares.
void ExpectMessages(RecordingWindow& window, const std::vector<SDL_Event>& events,
                    const std::vector<Expected>& expected,
                    const std::vector<uint32_t>& ids = kInputMessages) {
    // Drops what earlier steps recorded, so that index 0 is the first message caused by these
    // events.
    window.Clear();
    for (SDL_Event event : events) {
        // SDL copies the event into its queue and returns 1; a 0 would mean that an event filter
        // dropped it.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // The result is not needed: if the wait runs out, the count below is too small and fails
    // there. Surplus messages already recorded by then fail the same check.
    PumpUntil([&] { return window.Only(ids).size() >= expected.size(); });
    std::vector<Msg> got = window.Only(ids);
    // Must be fatal, because the loop indexes got by the expected size. It leaves only this
    // helper, and the calling test carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i));
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].wParam);
        EXPECT_EQ(static_cast<uint32_t>(got[i].lParam), expected[i].lParam);
    }
}

// Gives each test a new recording window and its SDL number, with the start-up events already
// pumped so that they do not mix with the pushed ones.
class MessagePackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window.hwnd, kNoWindow);
        // Let the window's own start-up events (show, expose, focus) pass first.
        windowtest::PumpPendingEvents(window.hwnd);
        id = SdlIdOf(window.hwnd);
    }
    RecordingWindow window;
    uint32_t id = 0;
};

TEST_F(MessagePackingTest, KeysCarryVirtualKeyScanCodeRepeatAndTransitionBits) {
    // In a key message's lParam the low 16 bits are the repeat count, bits 16 to 23 the scan code,
    // bit 24 marks an extended key, bit 30 says the key was down before and bit 31 that it is
    // being released. So the release of A is 0xC0000000 + 0x1E0000 + 1 = 0xC01E0001. T is released
    // without a press pushed before, and bit 30 is still expected.
    ExpectMessages(window,
                   {Key(id, SDL_SCANCODE_A, true), Key(id, SDL_SCANCODE_A, true, true),
                    Key(id, SDL_SCANCODE_A, false), Key(id, SDL_SCANCODE_RIGHT, true),
                    Key(id, SDL_SCANCODE_ESCAPE, true), Key(id, SDL_SCANCODE_F1, true),
                    Key(id, SDL_SCANCODE_T, false), Key(id, SDL_SCANCODE_F10, true)},
                   {
                       {kWmKeyDown, 'A', 0x001E0001},      // scan code 0x1E, count 1
                       {kWmKeyDown, 'A', 0x401E0001},      // auto-repeat: previous state down
                       {kWmKeyUp, 'A', 0xC01E0001},        // released
                       {kWmKeyDown, kVkRight, 0x014D0001}, // extended key
                       {kWmKeyDown, kVkEscape, 0x00010001},
                       {kWmKeyDown, kVkF1, 0x003B0001},
                       {kWmKeyUp, 'T', 0xC0140001},
                       {kWmSysKeyDown, kVkF10, 0x00440001}, // F10 is a system key
                   });
}

TEST_F(MessagePackingTest, AltMakesSystemKeysWithTheContextBit) {
    // Bit 29, 0x20000000, says that Alt is held. It is set on X and on the press of Alt itself,
    // but not on Alt's release: 0xC0380001, while X gives 0xE02D0001. That release is still a
    // system key message.
    ExpectMessages(window,
                   {Key(id, SDL_SCANCODE_LALT, true), Key(id, SDL_SCANCODE_X, true),
                    Key(id, SDL_SCANCODE_X, false), Key(id, SDL_SCANCODE_LALT, false),
                    Key(id, SDL_SCANCODE_LSHIFT, true), Key(id, SDL_SCANCODE_LSHIFT, false)},
                   {
                       {kWmSysKeyDown, kVkMenu, 0x20380001},
                       {kWmSysKeyDown, 'X', 0x202D0001},
                       {kWmSysKeyUp, 'X', 0xE02D0001},
                       {kWmSysKeyUp, kVkMenu, 0xC0380001},
                       {kWmKeyDown, kVkShift, 0x002A0001}, // generic Shift code
                       {kWmKeyUp, kVkShift, 0xC02A0001},
                   });
    // A negative key state means that the key is down, so this checks that the release of Shift
    // was taken in.
    EXPECT_GE(GetKeyState(kVkShift), 0);
}

TEST_F(MessagePackingTest, MouseCarriesClientPointAndButtonFlags) {
    // The point is packed with x in the low word and y in the high word: 10, 20 gives 0x0014000A
    // and 150, 100 gives 0x00640096. The flags describe the state after the event, so a press
    // includes its own button and a release no longer does: letting go of the middle button leaves
    // only the right one. The second press of a double click replaces the ordinary button-down
    // message instead of following it.
    ExpectMessages(
        window,
        {Motion(id, 10, 20), Button(id, SDL_BUTTON_LEFT, true, 10, 20), Motion(id, 11, 21),
         Button(id, SDL_BUTTON_LEFT, false, 11, 21), Button(id, SDL_BUTTON_LEFT, true, 11, 21, 2),
         Button(id, SDL_BUTTON_LEFT, false, 11, 21, 2),
         Button(id, SDL_BUTTON_RIGHT, true, 150, 100),
         Button(id, SDL_BUTTON_MIDDLE, true, 150, 100),
         Button(id, SDL_BUTTON_MIDDLE, false, 150, 100),
         Button(id, SDL_BUTTON_RIGHT, false, 150, 100), Key(id, SDL_SCANCODE_LCTRL, true),
         Motion(id, 0, 0), Key(id, SDL_SCANCODE_LCTRL, false)},
        {
            {kWmMouseMove, 0, 0x0014000A},
            {kWmLButtonDown, kMkLButton, 0x0014000A},
            {kWmMouseMove, kMkLButton, 0x0015000B},
            {kWmLButtonUp, 0, 0x0015000B},
            {kWmLButtonDblClk, kMkLButton, 0x0015000B}, // class asks for double clicks
            {kWmLButtonUp, 0, 0x0015000B},
            {kWmRButtonDown, kMkRButton, 0x00640096},
            {kWmMButtonDown, kMkRButton | kMkMButton, 0x00640096},
            {kWmMButtonUp, kMkRButton, 0x00640096},
            {kWmRButtonUp, 0, 0x00640096},
            {kWmKeyDown, kVkControl, 0x001D0001},
            {kWmMouseMove, kMkControl, 0},
            {kWmKeyUp, kVkControl, 0xC01D0001},
        });
}

TEST_F(MessagePackingTest, WheelCountsOneHundredTwentyPerNotchAtScreenPoint) {
    // Converting the client origin shows where the window really lies, so the expected screen
    // point holds wherever the window was placed.
    Point origin{0, 0};
    ASSERT_TRUE(ClientToScreen(window.hwnd, origin));
    const uint32_t screenPoint = static_cast<uint32_t>(MakeLParam(origin.x + 5, origin.y + 6));
    // The high word holds the turn as a signed number: one notch is 120 = 0x0078, and two notches
    // back are -240 = 0xFF10.
    ExpectMessages(window, {Wheel(id, 1, 5, 6), Wheel(id, -2, 5, 6)},
                   {
                       {kWmMouseWheel, 0x00780000, screenPoint},
                       {kWmMouseWheel, 0xFF100000, screenPoint},
                   });
    // Read as unsigned, 0xFF10 would be 65296, so this checks that the sign is kept.
    EXPECT_EQ(GetWheelDelta(0xFF100000), -240);
}

TEST_F(MessagePackingTest, WindowEventsBecomeSizeMoveAndActivation) {
    // Width and height are packed like a point: 300 by 200 gives 0x00C8012C, and the position 12,
    // 34 gives 0x0022000C. Minimising reports a size of 0.
    ExpectMessages(window,
                   {WindowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200),
                    WindowEvent(id, SDL_WINDOWEVENT_MOVED, 12, 34),
                    WindowEvent(id, SDL_WINDOWEVENT_MINIMIZED)},
                   {
                       {kWmSize, kSizeRestored, 0x00C8012C},
                       {kWmMove, 0, 0x0022000C},
                       {kWmSize, kSizeMinimized, 0},
                   });
    EXPECT_TRUE(IsIconic(window.hwnd));
    // Windows of tests running beside this one move the focus too: look for the pair pushed.
    window.Clear();
    SDL_Event lost = WindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event gained = WindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_PushEvent(&lost);
    SDL_PushEvent(&gained);
    EXPECT_TRUE(PumpUntil([&] {
        std::vector<Msg> got = window.Only({kWmActivate, kWmSetFocus, kWmKillFocus});
        // Written as i + 3 < size because size() - 3 would wrap round to a huge number with fewer
        // than four messages. The four must follow each other directly: inactive, focus lost,
        // active, focus gained.
        for (size_t i = 0; i + 3 < got.size(); ++i) {
            if (got[i].message == kWmActivate && got[i].wParam == kWaInactive &&
                got[i + 1].message == kWmKillFocus && got[i + 2].message == kWmActivate &&
                got[i + 2].wParam == kWaActive && got[i + 3].message == kWmSetFocus) {
                return true;
            }
        }
        return false;
    }));
}

TEST_F(MessagePackingTest, ResizingTheWindowReportsTheNewClientSize) {
    window.Clear();
    // The size passed is expected as the client size as well. With kSwpNoZOrder the kHwndTop
    // argument has no effect.
    ASSERT_TRUE(SetWindowPos(window.hwnd, kHwndTop, 50, 60, 320, 240, kSwpNoZOrder));
    const uint32_t size = static_cast<uint32_t>(MakeLParam(320, 240));
    // A message with an older size may come first, so the wait looks for the new size among all
    // those recorded.
    EXPECT_TRUE(PumpUntil([&] {
        for (const Msg& msg : window.Only({kWmSize})) {
            if (static_cast<uint32_t>(msg.lParam) == size) {
                return true;
            }
        }
        return false;
    }));
    Rect client;
    ASSERT_TRUE(GetClientRect(window.hwnd, client));
    EXPECT_EQ(client, (Rect{0, 0, 320, 240}));
}

TEST_F(MessagePackingTest, CloseButtonClosesThroughTheSystemCommand) {
    // A copy is kept so that the wait below asks about the same handle even after the window has
    // ended.
    const Hwnd hwnd = window.hwnd;
    window.Clear();
    SDL_Event close = WindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    EXPECT_TRUE(PumpUntil([&] { return !IsOwnWindow(hwnd); }));
    std::vector<Msg> got = window.Only({kWmSysCommand, kWmClose, kWmDestroy});
    // The order is the point here: the system command leads to the close message, and that leads
    // to the destruction.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].wParam, kScClose);
    EXPECT_EQ(got[1].message, kWmClose);
    EXPECT_EQ(got[2].message, kWmDestroy);
}

TEST_F(MessagePackingTest, AltF4ClosesThroughTheSystemCommand) {
    const Hwnd hwnd = window.hwnd;
    window.Clear();
    // Neither key is released here, so Alt still counts as held when the window ends.
    for (SDL_Event event : {Key(id, SDL_SCANCODE_LALT, true), Key(id, SDL_SCANCODE_F4, true)}) {
        SDL_PushEvent(&event);
    }
    EXPECT_TRUE(PumpUntil([&] { return !IsOwnWindow(hwnd); }));
    std::vector<Msg> got = window.Only({kWmSysKeyDown, kWmSysCommand, kWmClose});
    // At least four are needed for the indexes below: Alt down, F4 down, the system command, then
    // close.
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1].wParam, kVkF4);
    EXPECT_EQ(got[2].wParam, kScClose);
    EXPECT_EQ(got[3].message, kWmClose);
    // Alt is released after the window has gone: the key state still follows.
    SDL_Event up = Key(id, SDL_SCANCODE_LALT, false);
    // The id stored in SetUp is used because the window can no longer be asked for it. The release
    // also keeps Alt from staying down for later tests in this process, where it would turn keys
    // into system keys.
    SDL_PushEvent(&up);
    EXPECT_TRUE(PumpUntil([] { return GetKeyState(kVkMenu) >= 0; }));
}

TEST_F(MessagePackingTest, TranslateMessageTypesTheCharacterBeforeLaterInput) {
    // All four key events are queued before pumping starts, yet the character is expected directly
    // after the press of Q and before the release of Shift. Put at the end of the queue, it would
    // arrive after both releases. It is a capital because Shift is still down at that moment, and
    // it carries the same lParam as its key press, 0x00100001.
    ExpectMessages(window,
                   {Key(id, SDL_SCANCODE_LSHIFT, true), Key(id, SDL_SCANCODE_Q, true),
                    Key(id, SDL_SCANCODE_LSHIFT, false), Key(id, SDL_SCANCODE_Q, false)},
                   {
                       {kWmKeyDown, kVkShift, 0x002A0001},
                       {kWmKeyDown, 'Q', 0x00100001},
                       {kWmChar, 'Q', 0x00100001},
                       {kWmKeyUp, kVkShift, 0xC02A0001},
                       {kWmKeyUp, 'Q', 0xC0100001},
                   },
                   {kWmKeyDown, kWmKeyUp, kWmChar});
}

} // namespace
