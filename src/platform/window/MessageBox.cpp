/*
 * Shows a modal message box through SDL, or writes its text to standard error when no box can or
 * should appear. The flags are split into a button set, a default button and an icon, and the
 * set's ids double as SDL button ids, so SDL's answer is returned without translation. Each path
 * that shows no box returns the default button.
 */
#include "platform/window/MessageBox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window/SdlWindowAccess.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

struct ButtonSet {
    int ids[3];
    const char* labels[3];
    int count;
};

// By the low four bits of the flags.
const ButtonSet kButtonSets[] = {
    {{kIdOk}, {"OK"}, 1},
    {{kIdOk, kIdCancel}, {"OK", "Cancel"}, 2},
    {{kIdAbort, kIdRetry, kIdIgnore}, {"Abort", "Retry", "Ignore"}, 3},
    {{kIdYes, kIdNo, kIdCancel}, {"Yes", "No", "Cancel"}, 3},
    {{kIdYes, kIdNo}, {"Yes", "No"}, 2},
    {{kIdRetry, kIdCancel}, {"Retry", "Cancel"}, 2},
};

bool NonInteractive() {
    const char* value = std::getenv("PELAGON_NONINTERACTIVE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace

int MessageBox(Hwnd owner, const char* text, const char* caption, uint32_t flags) {
    const char* body = text == nullptr ? "" : text;
    const char* title = caption == nullptr ? "Error" : caption;
    uint32_t kind = flags & 0x0Fu;
    // An unlisted kind falls back to the plain OK box. For example, flags 0x104 give kind 4 (Yes,
    // No) and default index 1, so the default is kIdNo.
    const ButtonSet& set = kButtonSets[kind < 6 ? kind : 0];
    int defaultIndex = static_cast<int>((flags >> 8) & 0x0Fu);
    // Also keeps the index off the unused, zero-filled entries of ids.
    if (defaultIndex >= set.count) {
        defaultIndex = 0;
    }
    const int defaultId = set.ids[defaultIndex];

    if (NonInteractive() || !detail::EnsureVideo()) {
        std::fprintf(stderr, "%s: %s\n", title, body);
        std::fflush(stderr);
        return defaultId;
    }

    // Escape needs an answer even in sets without Cancel, such as Yes/No; there it picks the
    // default button.
    int cancelId = defaultId;
    for (int i = 0; i < set.count; ++i) {
        if (set.ids[i] == kIdCancel) {
            cancelId = kIdCancel;
        }
    }
    std::vector<SDL_MessageBoxButtonData> buttons;
    // SDL lays the buttons out from its own end; give them in reverse so they read as listed.
    for (int i = set.count - 1; i >= 0; --i) {
        SDL_MessageBoxButtonData button{};
        button.buttonid = set.ids[i];
        button.text = set.labels[i];
        if (set.ids[i] == defaultId) {
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        if (set.ids[i] == cancelId) {
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        buttons.push_back(button);
    }
    uint32_t icon = flags & 0xF0u;
    SDL_MessageBoxData data{};
    data.flags = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                 : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    data.window = SdlWindowOf(owner);
    data.title = title;
    data.message = body;
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    // SDL keeps pointers into buttons, title and body during this call, so they must outlive it.
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        std::fprintf(stderr, "%s: %s\n", title, body);
        return defaultId;
    }
    // The ids are all positive, so a negative value means the box was closed without a button.
    return chosen < 0 ? cancelId : chosen;
}

} // namespace platform
