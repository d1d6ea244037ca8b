/*
 * Passes each size query to the installed function and stores no answer, so a changed screen shows
 * at the next call.
 */
#include "services/settings/ScreenSize.h"

namespace {

ScreenSize AssumedScreenSize() {
    return ScreenSize{1024, 768};
}

ScreenSizeProvider g_screenSizeProvider = nullptr;

} // namespace

void SetScreenSizeProvider(ScreenSizeProvider provider) {
    g_screenSizeProvider = provider;
}

ScreenSize GetScreenSize() {
    return (g_screenSizeProvider != nullptr) ? g_screenSizeProvider() : AssumedScreenSize();
}
