#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"

namespace windowtest {

// The class every window of the program carries.
inline const char* const kClassName = "Trevik D3D Window";

// A window of a recording class: every message its procedure sees is kept in order (the
// procedure then does the default handling).
class RecordingWindow {
public:
    explicit RecordingWindow(uint32_t style = platform::kWsPopup | platform::kWsVisible,
                             int32_t x = 40, int32_t y = 30, int32_t width = 200,
                             int32_t height = 150, platform::Hwnd parent = platform::kNoWindow,
                             const std::string& title = "Velmora Pelagon");
    ~RecordingWindow();

    platform::Hwnd hwnd = platform::kNoWindow;
    std::vector<platform::Msg> seen;
    // Optional handler run before the recording's default handling; returning true consumes.
    std::function<bool(const platform::Msg&, platform::LResult&)> handler;

    // Messages seen so far with ids in the list.
    std::vector<platform::Msg> Only(const std::vector<uint32_t>& ids) const;
    void Clear() { seen.clear(); }
};

// Takes and dispatches every waiting message, once; the number taken.
int PumpOnce();
// Waits until the X server has answered everything the process asked of it so far, then takes
// and dispatches every message that follows, until a pass brings nothing new: all that the
// windows made so far cause (show, expose, focus, size, the first posts) has been handled, on a
// machine of any speed.
void PumpPendingEvents(platform::Hwnd window);
// Pumps until the predicate holds or the time runs out; returns the predicate's last value. The
// limit is generous: only a failing wait lasts that long.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

// A unique title for a test's window, so that searches find only it.
std::string UniqueTitle(const char* stem);

} // namespace windowtest
