// Posting, sending, peeking and waiting, accelerators and the default window procedure.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "WindowTestSupport.h"
#include "platform/window/Accelerators.h"
#include "platform/window/SdlWindowAccess.h"
#include "platform/window/SystemServices.h"
#include "platform/window/VirtualKeys.h"

using namespace platform;
using windowtest::PumpOnce;
using windowtest::PumpUntil;
using windowtest::RecordingWindow;

namespace {

// Application-range message id, so Only() can pick these posts out of the system messages that a
// new window also receives.
constexpr uint32_t kGraphEvent = 0x8003;

TEST(MessageQueueTest, PostsFromAnotherThreadArriveInOrder) {
    RecordingWindow window;
    ASSERT_NE(window.hwnd, kNoWindow);
    constexpr int kCount = 500;
    // The poster runs while this thread pumps, so posts arrive during reads of the queue. Each
    // message carries i and -i, for example 3 and -3, so a lost, reordered or mixed-up message
    // shows in the loop at the end.
    std::thread poster([&] {
        for (int i = 0; i < kCount; ++i) {
            EXPECT_TRUE(PostMessage(window.hwnd, kGraphEvent, static_cast<WParam>(i), -i));
        }
    });
    // EXPECT rather than ASSERT: an early return here would destroy a joinable std::thread, which
    // ends the whole process.
    EXPECT_TRUE(PumpUntil(
        [&] { return window.Only({kGraphEvent}).size() == static_cast<size_t>(kCount); }));
    poster.join();
    std::vector<Msg> got = window.Only({kGraphEvent});
    ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(got[i].wParam, static_cast<WParam>(i));
        ASSERT_EQ(got[i].lParam, -i);
    }
}

// SIGINT, SIGTERM and a closed terminal's SIGHUP close the windows in order.
TEST(MessageQueueTest, TerminationSignalClosesTheWindows) {
    // Each signal gets its own window, because the default handling of the close destroys the one
    // before. The default action of these signals would end the test process, so passing also
    // shows that a handler is in place.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        RecordingWindow window;
        ASSERT_NE(window.hwnd, kNoWindow);
        PumpOnce();
        window.Clear();
        raise(signal);
        EXPECT_TRUE(PumpUntil([&] { return !window.Only({kWmClose}).empty(); }));
    }
}

TEST(MessageQueueTest, GetMessageWakesForAPostFromAnotherThread) {
    RecordingWindow window;
    PumpOnce();
    std::thread poster([&] {
        // The delay gives the main thread time to block in GetMessage, so that the post has to
        // wake it instead of being found already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessage(window.hwnd, 0x8004, 1, 2);
    });
    Msg msg;
    // Other messages of the new window may come first; they are taken and dropped without dispatch
    // until the posted one appears.
    do {
        ASSERT_TRUE(GetMessage(msg, kNoWindow, 0, 0));
    } while (msg.message != 0x8004);
    poster.join();
    EXPECT_EQ(msg.hwnd, window.hwnd);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
}

TEST(MessageQueueTest, SendRunsTheProcedureOnTheWindowThreadAndReturnsItsResult) {
    RecordingWindow window;
    std::thread::id ranOn;
    // Answers kWmUser with twice its wParam and notes the thread it ran on. Returning false leaves
    // other messages to the default handling.
    window.handler = [&](const Msg& msg, LResult& result) {
        if (msg.message != kWmUser) {
            return false;
        }
        ranOn = std::this_thread::get_id();
        result = static_cast<LResult>(msg.wParam * 2);
        return true;
    };
    EXPECT_EQ(SendMessage(window.hwnd, kWmUser, 21, 0), 42); // same thread: direct
    std::atomic<LResult> fromThread{0};
    // The sender blocks until this thread's pump has run the procedure, so joining before pumping
    // would deadlock. The reply is 5 * 2 = 10, so a non-zero value means that the send has
    // returned.
    std::thread sender([&] { fromThread = SendMessage(window.hwnd, kWmUser, 5, 0); });
    EXPECT_TRUE(PumpUntil([&] { return fromThread.load() != 0; }));
    sender.join();
    EXPECT_EQ(fromThread.load(), 10);
    // The send from the other thread wrote ranOn last, so this speaks of that call and not of the
    // direct one.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MessageQueueTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
    RecordingWindow first;
    RecordingWindow second;
    PumpOnce();
    PostMessage(first.hwnd, 0x8003, 1, 0);
    PostMessage(second.hwnd, 0x8004, 2, 0);
    Msg msg;
    // The window filter has to look past the older message of the first window; 0, 0 sets no limit
    // on the ids. kPmNoRemove leaves the message for the next peek to take.
    ASSERT_TRUE(PeekMessage(msg, second.hwnd, 0, 0, kPmNoRemove));
    EXPECT_EQ(msg.message, 0x8004u);
    ASSERT_TRUE(PeekMessage(msg, kNoWindow, 0x8004, 0x8004, kPmRemove));
    EXPECT_EQ(msg.hwnd, second.hwnd);
    // The second window's one message in this range was removed just above, and the first window's
    // must not show through the filter.
    EXPECT_FALSE(PeekMessage(msg, second.hwnd, 0x8000, 0x8FFF, kPmNoRemove));
    // The filtered peeks have left the first window's message in place, so it is still there to be
    // taken.
    ASSERT_TRUE(PeekMessage(msg, kNoWindow, 0x8000, 0x8FFF, kPmRemove));
    EXPECT_EQ(msg.hwnd, first.hwnd);
    EXPECT_EQ(msg.wParam, 1u);
}

TEST(MessageQueueTest, QuitComesAfterWaitingMessagesWithTheExitCode) {
    RecordingWindow window;
    PumpOnce();
    PostMessage(window.hwnd, 0x8004, 0, 0);
    // Both are queued before anything is read, so the first loop must meet 0x8004 before
    // GetMessage reports the quit by returning false.
    PostQuitMessage(7);
    Msg msg;
    ASSERT_TRUE(GetMessage(msg, kNoWindow, 0, 0));
    while (msg.message != 0x8004) {
        ASSERT_TRUE(GetMessage(msg, kNoWindow, 0, 0));
    }
    // GetMessage returns false for the quit but still fills msg, which is how the exit code 7 can
    // be read from wParam afterwards.
    while (GetMessage(msg, kNoWindow, 0, 0)) {
    }
    EXPECT_EQ(msg.message, kWmQuit);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(MessageQueueTest, PaintIsHandedOutOncePerInvalidationWhenTheQueueIsIdle) {
    RecordingWindow window;
    // Showing a window causes paints of its own; they are handled and cleared first so that the
    // counts below belong to the InvalidateRect call.
    windowtest::PumpPendingEvents(window.hwnd);
    window.Clear();
    // The invalidation comes before the post, yet the paint is expected second: a paint is handed
    // out when no other message waits.
    InvalidateRect(window.hwnd);
    PostMessage(window.hwnd, 0x8004, 0, 0);
    PumpOnce();
    std::vector<Msg> got = window.Only({kWmPaint, 0x8004});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, 0x8004u);
    EXPECT_EQ(got[1].message, kWmPaint);
    // The default painting has validated the window, so another pump brings no paint; the
    // recording was not cleared, and the count stays at one.
    PumpOnce();
    EXPECT_EQ(window.Only({kWmPaint}).size(), 1u);
}

TEST(MessageQueueTest, DefaultPaintingErasesTheBackgroundWhenAsked) {
    RecordingWindow window;
    windowtest::PumpPendingEvents(window.hwnd);
    window.Clear();
    InvalidateRect(window.hwnd, true);
    PumpOnce();
    std::vector<Msg> got = window.Only({kWmPaint, kWmEraseBkgnd});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, kWmPaint);
    EXPECT_EQ(got[1].message, kWmEraseBkgnd); // sent from the default painting
    window.Clear();
    // Without the erase request the default painting sends no kWmEraseBkgnd, so the paint alone
    // makes up the count of one.
    InvalidateRect(window.hwnd, false);
    PumpOnce();
    EXPECT_EQ(window.Only({kWmPaint, kWmEraseBkgnd}).size(), 1u);
}

TEST(MessageQueueTest, AcceleratorsTurnKeysIntoCommands) {
    RecordingWindow window;
    windowtest::PumpPendingEvents(window.hwnd);
    const AcceleratorTable table({{kFVirtKey, kVkEscape, 40006},
                                  {kFVirtKey | kFAlt, 'X', 40006},
                                  {kFVirtKey | kFAlt, kVkReturn, 40003},
                                  {kFVirtKey, kVkSpace, 40013},
                                  {kFVirtKey, kVkF1, 40015}});
    const uint32_t id = SDL_GetWindowID(SdlWindowOf(window.hwnd));
    // Fills in just the type, window and scancode. The modifier field stays zero, so the Alt of
    // Alt+Enter is announced by its own key press.
    auto push = [id](SDL_Scancode scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    };
    push(SDL_SCANCODE_SPACE, true);
    push(SDL_SCANCODE_SPACE, false);
    push(SDL_SCANCODE_RETURN, true); // Enter without Alt is no accelerator
    push(SDL_SCANCODE_RETURN, false);
    push(SDL_SCANCODE_LALT, true);
    push(SDL_SCANCODE_RETURN, true);
    push(SDL_SCANCODE_RETURN, false);
    push(SDL_SCANCODE_LALT, false);
    push(SDL_SCANCODE_F1, true);
    push(SDL_SCANCODE_ESCAPE, true);
    std::vector<WParam> commands;
    std::vector<WParam> passedKeys;
    // The framework's loop: a key that is an accelerator is neither translated nor dispatched.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The pushed keys yield four commands: Space, Alt+Enter, F1 and Escape. Alt+X is in the table
    // but is not pressed. The time limit ends the loop if a command fails to come.
    while (window.Only({kWmCommand}).size() < 4 && std::chrono::steady_clock::now() < end) {
        Msg msg;
        while (PeekMessage(msg, kNoWindow, 0, 0, kPmRemove)) {
            if (table.Translate(window.hwnd, msg)) {
                continue;
            }
            if (msg.message == kWmKeyDown || msg.message == kWmSysKeyDown) {
                passedKeys.push_back(msg.wParam);
            }
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const Msg& msg : window.Only({kWmCommand})) {
        commands.push_back(msg.wParam);
    }
    // The order is that of the key presses, not of the table. As in Win32, the low word holds the
    // command id and a high word of 1 marks an accelerator as the source.
    EXPECT_EQ(commands, (std::vector<WParam>{MakeWParam(40013, 1), MakeWParam(40003, 1),
                                             MakeWParam(40015, 1), MakeWParam(40006, 1)}));
    // Enter pressed alone and the Alt key itself pass through; the Enter pressed while Alt was
    // down became command 40003 and is absent.
    EXPECT_EQ(passedKeys, (std::vector<WParam>{kVkReturn, kVkMenu}));
}

TEST(MessageQueueTest, DefaultHandlingClosesAndDestroysAndMessagesStopForTheWindow) {
    auto window = std::make_unique<RecordingWindow>();
    // Copied because the handle is still used for queries after the window behind it is gone.
    const Hwnd hwnd = window->hwnd;
    PostMessage(hwnd, kWmClose, 0, 0);
    PostMessage(hwnd, 0x8004, 0, 0); // queued behind the close: dropped with the window
    // The recorder has no handler, so the close goes to the default handling, which destroys the
    // window.
    EXPECT_TRUE(PumpUntil([&] { return !IsOwnWindow(hwnd); }));
    PumpOnce();
    EXPECT_EQ(window->Only({kWmDestroy}).size(), 1u);
    EXPECT_TRUE(window->Only({0x8004}).empty());
    EXPECT_FALSE(PostMessage(hwnd, 0x8004, 0, 0)); // no such window any more
}

TEST(MessageQueueTest, MonitorPowerQuestionDecidesTheScreenSaverInhibit) {
    SetScreenSaverInhibited(true);
    RecordingWindow keeps;
    keeps.handler = [](const Msg& msg, LResult& result) {
        // Setting the result for every message does no harm: the recording procedure ignores it
        // unless the handler returns true.
        result = 1;
        // Win32 reserves the low four bits of a kWmSysCommand wParam, so they are masked off
        // before comparing.
        return msg.message == kWmSysCommand && (msg.wParam & 0xFFF0u) == kScMonitorPower;
    };
    PumpUntil([&] { return !keeps.Only({kWmSysCommand}).empty(); });
    EXPECT_TRUE(IsScreenSaverInhibited());
    // This window has no handler, so the default answer applies and the inhibit is lifted,
    // although the window that refused still exists.
    RecordingWindow allows;
    PumpUntil([&] { return !allows.Only({kWmSysCommand}).empty(); });
    EXPECT_FALSE(IsScreenSaverInhibited());
}

TEST(MessageQueueTest, CaptureSendsMouseInputToTheCapturingWindowInItsCoordinates) {
    RecordingWindow capturing(kWsPopup | kWsVisible, 100, 100, 100, 100);
    RecordingWindow other(kWsPopup | kWsVisible, 300, 100, 100, 100);
    windowtest::PumpPendingEvents(other.hwnd);
    Point capturingOrigin{0, 0};
    Point otherOrigin{0, 0};
    // The real origins are asked for, since the window manager need not place windows exactly
    // where they were requested.
    ASSERT_TRUE(ClientToScreen(capturing.hwnd, capturingOrigin));
    ASSERT_TRUE(ClientToScreen(other.hwnd, otherOrigin));
    // SetCapture returns the previous holder, so kNoWindow shows that nothing had captured the
    // mouse before.
    EXPECT_EQ(SetCapture(capturing.hwnd), kNoWindow);
    EXPECT_EQ(GetCapture(), capturing.hwnd);
    capturing.Clear();
    other.Clear();
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(SdlWindowOf(other.hwnd));
    event.motion.x = 5;
    event.motion.y = 7;
    SDL_PushEvent(&event);
    // The move is re-expressed relative to the capturing window. With the windows at the requested
    // places this is x = 300 + 5 - 100 = 205 and y = 100 + 7 - 100 = 7, which lies outside its
    // 100-pixel width.
    const LParam expected =
        MakeLParam(otherOrigin.x + 5 - capturingOrigin.x, otherOrigin.y + 7 - capturingOrigin.y);
    // The pointer entering a window may add moves of its own; the pushed one must be there.
    EXPECT_TRUE(PumpUntil([&] {
        for (const Msg& msg : capturing.Only({kWmMouseMove})) {
            if (msg.lParam == expected) {
                return true;
            }
        }
        return false;
    }));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), kNoWindow);
    EXPECT_TRUE(other.Only({kWmMouseMove}).empty());
    EXPECT_TRUE(capturing.Only({kWmSetCursor}).empty()); // no cursor question under capture
}

TEST(MessageQueueTest, StyleChangesKeepTheWindowKind) {
    RecordingWindow window(kWsPopup | kWsVisible);
    const uint32_t captioned = 0x10CE0000u;
    // SetWindowStyle returns the style it replaces, here the one given to the constructor.
    EXPECT_EQ(SetWindowStyle(window.hwnd, captioned), kWsPopup | kWsVisible);
    EXPECT_EQ(GetWindowStyle(window.hwnd), captioned);
    EXPECT_EQ(SDL_GetWindowFlags(SdlWindowOf(window.hwnd)) & SDL_WINDOW_BORDERLESS, 0u);
    SetWindowStyle(window.hwnd, 0x90080000u);
    EXPECT_NE(SDL_GetWindowFlags(SdlWindowOf(window.hwnd)) & SDL_WINDOW_BORDERLESS, 0u);
    // This style lacks kWsVisible, so setting it also has to hide the window.
    SetWindowStyle(window.hwnd, kWsPopup);
    EXPECT_FALSE(IsWindowVisible(window.hwnd));
}

TEST(MessageQueueTest, FullScreenIsADesktopSizedWindow) {
    RecordingWindow window(0x10CE0000u, 10, 10, 300, 200);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(GetScreenSize(width, height));
    EXPECT_GT(width, 0);
    EXPECT_EQ(GetSystemMetrics(kSmCxScreen), width);
    ASSERT_TRUE(SetWindowFullscreen(window.hwnd, true));
    Rect rect;
    EXPECT_TRUE(PumpUntil([&] {
        // The change to full screen may take effect later, so the rectangle is polled while
        // pumping until it covers the screen from 0, 0.
        return GetWindowRect(window.hwnd, rect) && rect == Rect{0, 0, width, height};
    }));
}

} // namespace
