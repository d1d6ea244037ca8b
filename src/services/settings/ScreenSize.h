#pragma once

// The size of the desktop in pixels, as the user settings check it. The display layer installs
// the real answer; until it does (and in tests that install their own), 1024 x 768 is assumed.
struct ScreenSize {
    int width = 0;
    int height = 0;
};

using ScreenSizeProvider = ScreenSize (*)();

// Installs a provider (null restores the assumed size).
void SetScreenSizeProvider(ScreenSizeProvider provider);
ScreenSize GetScreenSize();
