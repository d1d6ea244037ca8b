#pragma once

#include "platform/gfx/Device.h"

// The drawing device while it exists, published by the application at device creation and
// cleared when its objects are destroyed; null otherwise. Not owned.
extern platform::gfx::Device* g_device;

// Program-wide switches kept with the application, false at start.
extern bool g_showHelpOverlay;    // the help overlay is drawn (F1)
extern bool g_showStatus;         // the three status lines are drawn (T)
extern bool g_displayModeRequest; // a display mode was applied; taken at the next frame
extern bool g_settingsPanelOpen;  // the settings panel was opened (Space or the tool bar)
