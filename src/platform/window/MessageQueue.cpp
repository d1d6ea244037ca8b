/*
 * Implements a Windows-style message queue for one window thread on top of SDL events. Posted
 * messages go into a deque, while calls sent from other threads wait in a second deque with a
 * promise for their result. PeekMessage drives everything: it runs sent calls, translates SDL
 * events, then offers posted messages, the quit flag and finally paint requests. GetMessage and
 * WaitMessage are loops around it. The mutex guards both deques and the quit fields; it is not
 * recursive, so code running under it must not queue messages or call window procedures.
 */
#include "platform/window/MessageQueue.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform::detail {
namespace {

// A message sent from another thread, waiting for the window thread to run it.
struct SentCall {
    // Shared between sender and window thread: the sender may wake and leave while set_value is
    // still finishing, and the promise must survive until then.
    Msg msg;
    std::promise<LResult> result;
};

// Two key states are kept because input can run ahead of the messages. keyDown changes through
// SetKeyDown, while syncDown changes when a message is removed from the queue, so a program
// handling an old message sees the keys as they were at that point.
struct QueueState {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Msg> posted;
    std::deque<std::shared_ptr<SentCall>> sent;
    bool quit = false;
    int quitCode = 0;
    std::thread::id windowThread; // written once, before windowThreadSet
    std::atomic<bool> windowThreadSet{false};
    std::atomic<int32_t> cursorX{0}; // the pointer as the window thread last saw it
    std::atomic<int32_t> cursorY{0};
    std::atomic<uint32_t> wakeEvent{0};
    std::array<bool, 256> keyDown{};  // as the input arrives (decides system keys, flags)
    std::array<bool, 256> syncDown{}; // as the retrieved messages tell (GetKeyState)
    std::array<bool, 256> syncToggled{};
    int windowsKeyLocks = 0;
    std::vector<InputObserver*> observers;
    WParam buttons = 0;
};

// Created on first use, so it does not depend on the initialisation order of other static objects.
QueueState& Queue() {
    static QueueState state;
    return state;
}

// Until a window thread is recorded, every caller counts as being on it. The acquire load pairs
// with the release store in SetWindowThread, which makes the plain windowThread field readable
// here without the mutex.
bool OnWindowThread() {
    QueueState& queue = Queue();
    return !queue.windowThreadSet.load(std::memory_order_acquire) ||
           queue.windowThread == std::this_thread::get_id();
}

Msg MakeMsg(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    QueueState& queue = Queue();
    Msg msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = TimeGetTime();
    // Only the window thread talks to the X connection; other threads take its last answer.
    if (VideoStarted() && OnWindowThread()) {
        SDL_GetGlobalMouseState(&msg.pt.x, &msg.pt.y);
        queue.cursorX.store(msg.pt.x);
        queue.cursorY.store(msg.pt.y);
    } else {
        msg.pt = Point{queue.cursorX.load(), queue.cursorY.load()};
    }
    return msg;
}

// Wakes a window thread that waits in SDL for events.
void Wake() {
    // Covers both ways of waiting in WaitMessage: the condition variable without video, the pushed
    // event with it. Callers change the queue and release the mutex first, so the woken thread
    // finds the new entry.
    QueueState& queue = Queue();
    queue.arrived.notify_all();
    if (VideoStarted() && queue.wakeEvent != 0) {
        SDL_Event event{};
        event.type = queue.wakeEvent.load();
        SDL_PushEvent(&event);
    }
}

// Combines the held mouse buttons with Shift and Control taken from keyDown. With the left button
// and Shift held the result is 0x0001 | 0x0004 = 5.
WParam KeyFlags() {
    WParam flags = Queue().buttons;
    if (IsKeyDown(kVkShift)) {
        flags |= kMkShift;
    }
    if (IsKeyDown(kVkControl)) {
        flags |= kMkControl;
    }
    return flags;
}

} // namespace

void QueueMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    QueueState& queue = Queue();
    // Built before the mutex is taken, so the SDL cursor query does not hold up other threads.
    Msg msg = MakeMsg(hwnd, message, wParam, lParam);
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.posted.push_back(msg);
    }
    Wake();
}

// Sweeps posted messages only. Calls waiting in sent stay, because their senders are blocked until
// a result is set.
void DropMessagesFor(Hwnd hwnd) {
    QueueState& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.posted.erase(std::remove_if(queue.posted.begin(), queue.posted.end(),
                                      [hwnd](const Msg& msg) { return msg.hwnd == hwnd; }),
                       queue.posted.end());
}

void SetWindowThread() {
    QueueState& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // The first caller becomes the window thread for good; later calls change nothing.
    if (!queue.windowThreadSet.load()) {
        queue.windowThread = std::this_thread::get_id();
        uint32_t wakeEvent = SDL_RegisterEvents(1);
        // SDL reports failure as the largest 32-bit value. It is stored as 0, which Wake reads as
        // having no event to push; waits then end by their timeout at the latest.
        queue.wakeEvent = wakeEvent == static_cast<uint32_t>(-1) ? 0 : wakeEvent;
        queue.windowThreadSet.store(true, std::memory_order_release);
    }
}

void SetKeyDown(uint32_t virtualKey, bool down) {
    QueueState& queue = Queue();
    if (virtualKey < 256) {
        queue.keyDown[virtualKey] = down;
    }
}

bool IsKeyDown(uint32_t virtualKey) {
    return virtualKey < 256 && Queue().keyDown[virtualKey];
}

// Locks are counted, so two locks need two unlocks. The clamp at 0 keeps a surplus unlock from
// cancelling a later lock.
void LockWindowsKeys(bool lock) {
    Queue().windowsKeyLocks = std::max(0, Queue().windowsKeyLocks + (lock ? 1 : -1));
}
bool WindowsKeyLocked() {
    return Queue().windowsKeyLocks > 0;
}

// The pointer is not owned: an observer must be removed before it is destroyed. It must also not
// add or remove observers from inside a callback, since the Notify functions loop over this very
// vector.
void AddInputObserver(InputObserver* observer) {
    Queue().observers.push_back(observer);
}
void RemoveInputObserver(InputObserver* observer) {
    auto& observers = Queue().observers;
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}
void NotifyKey(uint32_t scanCode, bool down) {
    for (InputObserver* observer : Queue().observers) {
        observer->OnKey(scanCode, down);
    }
}
void NotifyMouseMotion(int32_t dx, int32_t dy) {
    for (InputObserver* observer : Queue().observers) {
        observer->OnMouseMotion(dx, dy);
    }
}
void NotifyMouseWheel(int32_t delta) {
    for (InputObserver* observer : Queue().observers) {
        observer->OnMouseWheel(delta);
    }
}
void NotifyMouseButton(int button, bool down) {
    for (InputObserver* observer : Queue().observers) {
        observer->OnMouseButton(button, down);
    }
}

void NotifyFocus(Hwnd hwnd, bool gained) {
    for (InputObserver* observer : Queue().observers) {
        observer->OnFocus(hwnd, gained);
    }
}

WParam MouseKeyFlags() {
    return KeyFlags();
}
// Takes a kMk... bit mask, not a button number, because the value is merged straight into the
// flags of mouse messages.
void SetMouseButton(WParam button, bool down) {
    QueueState& queue = Queue();
    queue.buttons = down ? (queue.buttons | button) : (queue.buttons & ~button);
}

namespace {

void SetSyncKey(uint32_t virtualKey, bool down) {
    QueueState& queue = Queue();
    if (virtualKey >= 256) {
        return;
    }
    // The toggle flips only on a change from up to down, so repeated key-down messages from a held
    // key leave it alone.
    if (down && !queue.syncDown[virtualKey]) {
        queue.syncToggled[virtualKey] = !queue.syncToggled[virtualKey];
    }
    queue.syncDown[virtualKey] = down;
}

} // namespace

// The key state GetKeyState reports follows the messages as they are taken from the queue.
void ApplyRetrieved(const Msg& msg) {
    switch (msg.message) {
    case kWmKeyDown:
    case kWmKeyUp:
    case kWmSysKeyDown:
    case kWmSysKeyUp: {
        const bool down = msg.message == kWmKeyDown || msg.message == kWmSysKeyDown;
        const uint32_t virtualKey = static_cast<uint32_t>(msg.wParam);
        // The lParam carries the scan code in bits 16 to 23 and the extended flag in bit 24. For
        // example, 0x00360001 gives scan 0x36, not extended, which for kVkShift means the right
        // Shift.
        const uint32_t bits = static_cast<uint32_t>(msg.lParam);
        const bool extended = (bits & (1u << 24)) != 0;
        const uint32_t scan = (bits >> 16) & 0xFFu;
        uint32_t sided = 0;
        if (virtualKey == kVkShift) {
            // Shift is told apart by scan code because neither Shift key is extended; Control and
            // Alt use the extended flag.
            sided = scan == 0x36 ? kVkRShift : kVkLShift;
        } else if (virtualKey == kVkControl) {
            sided = extended ? kVkRControl : kVkLControl;
        } else if (virtualKey == kVkMenu) {
            sided = extended ? kVkRMenu : kVkLMenu;
        }
        QueueState& queue = Queue();
        if (sided != 0) {
            // The side is updated first, then the general key is derived from both sides. With
            // both Shifts held, releasing the left one leaves kVkShift down.
            SetSyncKey(sided, down);
            SetSyncKey(kVkShift, queue.syncDown[kVkLShift] || queue.syncDown[kVkRShift]);
            SetSyncKey(kVkControl, queue.syncDown[kVkLControl] || queue.syncDown[kVkRControl]);
            SetSyncKey(kVkMenu, queue.syncDown[kVkLMenu] || queue.syncDown[kVkRMenu]);
        } else {
            SetSyncKey(virtualKey, down);
        }
        break;
    }
    case kWmLButtonDown:
    case kWmLButtonDblClk:
    case kWmLButtonUp:
        // A double-click message replaces the second button-down, so everything except the up
        // message counts as pressed.
        SetSyncKey(kVkLButton, msg.message != kWmLButtonUp);
        break;
    case kWmRButtonDown:
    case kWmRButtonDblClk:
    case kWmRButtonUp:
        SetSyncKey(kVkRButton, msg.message != kWmRButtonUp);
        break;
    case kWmMButtonDown:
    case kWmMButtonDblClk:
    case kWmMButtonUp:
        SetSyncKey(kVkMButton, msg.message != kWmMButtonUp);
        break;
    default:
        break;
    }
}

namespace {

void RunSentCalls() {
    QueueState& queue = Queue();
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.sent.empty()) {
                return;
            }
            // The call is taken out under the mutex but run after it is released, since the window
            // procedure may itself post messages and would otherwise deadlock.
            call = queue.sent.front();
            queue.sent.pop_front();
        }
        call->result.set_value(
            CallProc(call->msg.hwnd, call->msg.message, call->msg.wParam, call->msg.lParam));
    }
}

// Turns SDL's waiting events into messages.
void PumpEvents() {
    if (!VideoStarted()) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        TranslateEvent(event);
    }
}

bool IsSelfOrDescendant(Hwnd hwnd, Hwnd filter) {
    // Climbs from the window through its parents. The limit of 32 steps ends the walk even if the
    // parent links form a loop, and an unknown window ends it at once.
    for (int depth = 0; depth < 32 && hwnd != kNoWindow; ++depth) {
        if (hwnd == filter) {
            return true;
        }
        WindowRecord* record = FindRecord(hwnd);
        hwnd = record == nullptr ? kNoWindow : record->parent;
    }
    return false;
}

// A window filter also accepts messages of that window's descendants, but not messages without a
// window. The range includes both ends, and 0, 0 means no range at all.
bool Matches(const Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last) {
    if (hwnd != kNoWindow && !IsSelfOrDescendant(msg.hwnd, hwnd)) {
        return false;
    }
    return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
}

// Paint messages are made on demand and never stored, so a window invalidated many times still
// yields one. Without remove the window stays invalid and is offered again.
bool TakePaint(Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last, bool remove) {
    for (Hwnd candidate : WindowsNeedingPaint()) {
        Msg paint = MakeMsg(candidate, kWmPaint, 0, 0);
        if (!Matches(paint, hwnd, first, last)) {
            continue;
        }
        if (remove) {
            // Handed out once per invalidation, whether or not the procedure validates.
            ValidateRect(candidate);
        }
        msg = paint;
        return true;
    }
    return false;
}

} // namespace
} // namespace platform::detail

namespace platform {

using detail::Queue;

bool PostMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    if (hwnd == kNoWindow) {
        detail::QueueMessage(kNoWindow, message, wParam, lParam);
        return true;
    }
    if (detail::IsRegistered(hwnd)) {
        detail::QueueMessage(hwnd, message, wParam, lParam);
        return true;
    }
    // The window is not one of ours, so the message must go over the X connection, which only the
    // window thread may use.
    if (!detail::OnWindowThread()) {
        return false;
    }
    return detail::SendXWindowMessage(hwnd, message, wParam, lParam);
}

LResult SendMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) {
    if (!detail::IsRegistered(hwnd)) {
        if (detail::OnWindowThread()) {
            detail::SendXWindowMessage(hwnd, message, wParam, lParam);
        }
        return 0;
    }
    // A direct call overtakes everything already posted. It also has to be direct: waiting here
    // for the window thread to serve the call would block that same thread forever.
    if (detail::OnWindowThread()) {
        return detail::CallProc(hwnd, message, wParam, lParam);
    }
    auto call = std::make_shared<detail::SentCall>();
    call->msg = detail::MakeMsg(hwnd, message, wParam, lParam);
    std::future<LResult> result = call->result.get_future();
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().sent.push_back(call);
    }
    detail::Wake();
    // Blocks without a time limit until the window thread reaches RunSentCalls, so that thread
    // must not be waiting for the caller, for instance in a join.
    return result.get();
}

void PostQuitMessage(int exitCode) {
    {
        // Quit is a flag rather than a queue entry, which is what lets posted messages go first. A
        // second call before retrieval replaces the exit code.
        std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().quit = true;
        Queue().quitCode = exitCode;
    }
    detail::Wake();
}

bool PeekMessage(Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last, uint32_t removeFlags) {
    const bool remove = (removeFlags & kPmRemove) != 0;
    detail::RunSentCalls();
    detail::PumpEvents();
    // Run again because other threads may have sent calls while events were being translated.
    detail::RunSentCalls();
    detail::QueueState& queue = Queue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
            if (detail::Matches(*it, hwnd, first, last)) {
                msg = *it;
                // Key state advances only when the message is really taken; a mere look must not
                // count a key press. ApplyRetrieved runs under the mutex here and must not lock
                // it.
                if (remove) {
                    queue.posted.erase(it);
                    detail::ApplyRetrieved(msg);
                }
                return true;
            }
        }
        // Quit ignores the window and range filters, so a filtered GetMessage loop ends too.
        if (queue.quit) {
            msg = detail::MakeMsg(kNoWindow, kWmQuit, static_cast<WParam>(queue.quitCode), 0);
            if (remove) {
                queue.quit = false;
            }
            return true;
        }
    }
    return detail::TakePaint(msg, hwnd, first, last, remove);
}

void WaitMessage() {
    detail::QueueState& queue = Queue();
    for (;;) {
        Msg msg;
        // This look also serves sent calls and pumps events, so senders get their results while
        // the thread is otherwise idle.
        if (PeekMessage(msg, kNoWindow, 0, 0, kPmNoRemove)) {
            return;
        }
        // Passing no event structure leaves the event in SDL's queue for the next PumpEvents to
        // translate.
        if (detail::VideoStarted()) {
            // Posts and sends from other threads push a wake event, so this returns at once
            // for them; the timeout only bounds the wait.
            SDL_WaitEventTimeout(nullptr, 100);
        } else {
            std::unique_lock<std::mutex> lock(queue.mutex);
            // The predicate is tested before sleeping, so a message that arrived between the look
            // above and this lock is not missed.
            queue.arrived.wait_for(lock, std::chrono::milliseconds(100), [&queue] {
                return !queue.posted.empty() || !queue.sent.empty() || queue.quit;
            });
        }
    }
}

bool GetMessage(Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last) {
    for (;;) {
        if (PeekMessage(msg, hwnd, first, last, kPmRemove)) {
            return msg.message != kWmQuit;
        }
        WaitMessage();
        // WaitMessage returns for any message; one outside the filter must not spin.
        if (hwnd != kNoWindow || first != 0 || last != 0) {
            Msg any;
            // Sleeps only if something waits that the filter rejects. A message matching the
            // filter skips the sleep and is taken on the next round.
            if (PeekMessage(any, kNoWindow, 0, 0, kPmNoRemove) &&
                !PeekMessage(msg, hwnd, first, last, kPmNoRemove)) {
                Sleep(1);
            }
        }
    }
}

namespace {

// The character a key types (US layout), 0 for none.
uint32_t CharacterOf(uint32_t virtualKey, bool shift) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return shift ? virtualKey : virtualKey - 'A' + 'a';
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        // Indexed by digit, so the string starts with the shifted 0: '2' gives index 2, which is
        // '@'.
        static const char kShifted[] = ")!@#$%^&*(";
        return shift ? static_cast<uint32_t>(kShifted[virtualKey - '0']) : virtualKey;
    }
    switch (virtualKey) {
    case kVkSpace:
        return ' ';
    case kVkReturn:
        return '\r';
    case kVkEscape:
        return 0x1B;
    case kVkBack:
        return 0x08;
    case kVkTab:
        return '\t';
    default:
        return 0;
    }
}

} // namespace

bool TranslateMessage(const Msg& msg) {
    if (msg.message != kWmKeyDown && msg.message != kWmSysKeyDown) {
        return false;
    }
    // Uses the state from retrieved messages, so a Shift released later but still queued does not
    // change this character.
    uint32_t character = CharacterOf(static_cast<uint32_t>(msg.wParam), GetKeyState(kVkShift) < 0);
    if (character == 0) {
        return false;
    }
    uint32_t message = msg.message == kWmSysKeyDown ? kWmSysChar : kWmChar;
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        // The character comes before anything queued after the key.
        Msg charMsg = msg;
        charMsg.message = message;
        charMsg.wParam = character;
        // Copies the key message, so the character keeps its window, lParam, time and cursor
        // position.
        Queue().posted.push_front(charMsg);
    }
    return true;
}

LResult DispatchMessage(const Msg& msg) {
    if (msg.hwnd == kNoWindow) {
        return 0;
    }
    return detail::CallProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

int16_t GetKeyState(uint32_t virtualKey) {
    if (virtualKey >= 256) {
        return 0;
    }
    // Down alone gives -32768, and down with the toggle set gives -32767. Test for a negative
    // value to see whether the key is down, and bit 0 for the toggle.
    int16_t state = Queue().syncDown[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
    if (Queue().syncToggled[virtualKey]) {
        state = static_cast<int16_t>(state | 1);
    }
    return state;
}

} // namespace platform
