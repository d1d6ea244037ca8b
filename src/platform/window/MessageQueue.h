#pragma once

#include <cstdint>

#include "platform/window/Messages.h"

namespace platform {

// The process has one message queue, served by its window thread (the thread that created the
// first window). Messages arrive in order: posted and sent messages, then the input, size, move,
// activation and close messages of the windows in the order they happened; WM_PAINT and WM_QUIT
// are handed out only when nothing else waits.

// Queues a message for a window and returns at once. Safe from any thread for the windows of this
// process. A window of another process (posted from the window thread only) receives it as that
// message in its own queue (an X client message; wParam and lParam travel as 32-bit values).
// False when the window does not exist.
bool PostMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);
// Calls the window's procedure and returns its result. From the window thread the call is direct;
// from another thread it waits until the window thread serves it in its next peek or wait. A window
// of another process receives the message as with PostMessage and the result is 0.
LResult SendMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);
// Ends GetMessage with WM_QUIT carrying the exit code once the queue is empty.
void PostQuitMessage(int exitCode);

constexpr uint32_t kPmNoRemove = 0;
constexpr uint32_t kPmRemove = 1;

// Takes the first waiting message for the window (kNoWindow: any) within [first, last]
// (0, 0: all) without waiting. Sent messages from other threads are served first.
bool PeekMessage(Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last, uint32_t removeFlags);
// Waits for the next message; false when it is WM_QUIT (whose wParam is the exit code).
bool GetMessage(Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last);
// Waits until a message is waiting.
void WaitMessage();
// Queues WM_CHAR (or WM_SYSCHAR) for a key-down message of a key that types a character.
bool TranslateMessage(const Msg& msg);
// Calls the procedure of the message's window; 0 for messages without a window.
LResult DispatchMessage(const Msg& msg);

// What a window procedure does with a message it does not handle: WM_CLOSE destroys the window,
// WM_SYSCOMMAND carries out close, minimise, maximise, restore and lets the screen saver and
// monitor power-down run again (SC_MONITORPOWER), Alt+F4 closes, WM_PAINT paints nothing
// (BeginPaint: erase, validate), WM_SETCURSOR sets the arrow, WM_NCHITTEST answers HTCLIENT,
// WM_NCLBUTTONDOWN on HTCAPTION starts a window move.
LResult DefWindowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);

// State of a key as the queue has seen it so far: bit 15 (negative result) while down, bit 0
// toggled at each press. Mouse buttons count as keys (kVkLButton ...).
int16_t GetKeyState(uint32_t virtualKey);

} // namespace platform
