/*
 * Finds a window by class and title and can bring it to the front. FindAndActivateWindow tries the
 * platform's direct search first and enumerates windows through MatchWindowProc only when that
 * finds nothing. The calls share one WindowSearchState, whose found handle carries the result out.
 */
#include "setup/WindowFinder.h"

#include "platform/window/Window.h"
#include "platform/window/WindowSearch.h"

#include <strings.h>

#include <algorithm>
#include <string>

using platform::Hwnd;
using platform::kNoWindow;

namespace {

// Class and title as the search reads them.
constexpr size_t kSearchTextLength = 63;

bool SameText(std::string text, const char* wanted) {
    if (wanted == nullptr) {
        return true;
    }
    // Both texts are cut to the same length, so two titles that differ only from character 64 on
    // count as equal.
    text.resize(std::min(text.size(), kSearchTextLength));
    return strcasecmp(text.c_str(), std::string(wanted).substr(0, kSearchTextLength).c_str()) == 0;
}

} // namespace

bool MatchWindowProc(Hwnd window, WindowSearchState& state, bool searchChildren) {
    std::string title;
    std::string className;
    platform::GetWindowText(window, title);
    platform::GetClassName(window, className);
    if (SameText(className, state.className) && SameText(title, state.title)) {
        state.found = window;
        return false;
    }
    if (searchChildren) {
        platform::EnumChildWindows(
            window, [&state](Hwnd child) { return MatchWindowProc(child, state, false); });
    }
    // A match among the children has set found, so this also ends the top-level enumeration.
    return state.found == kNoWindow;
}

Hwnd FindAndActivateWindow(const char* className, const char* title, bool activate) {
    WindowSearchState state;
    state.className = className;
    state.title = title;
    state.found = platform::FindWindow(className, title);
    if (state.found == kNoWindow) {
        platform::EnumWindows(
            [&state](Hwnd window) { return MatchWindowProc(window, state, true); });
    }
    const Hwnd window = state.found;
    if (window == kNoWindow) {
        return kNoWindow;
    }
    const uint32_t foregroundProcess =
        platform::GetWindowProcessId(platform::GetForegroundWindow());
    // 0 stands for an unknown process; without this test, two unknown processes would compare as
    // equal.
    if (foregroundProcess != 0 && foregroundProcess == platform::GetWindowProcessId(window) &&
        !platform::IsIconic(window)) {
        return window;
    }
    Hwnd popup = platform::GetLastActivePopup(window);
    if (popup == kNoWindow) {
        popup = window;
    }
    if (activate) {
        // The pop-up may differ from the window tested above, so its own minimised state decides
        // whether to restore it.
        if (platform::IsIconic(popup)) {
            platform::ShowWindow(popup, platform::kSwRestore);
        }
        platform::BringWindowToTop(popup);
        platform::SetForegroundWindow(popup);
    }
    return popup;
}
