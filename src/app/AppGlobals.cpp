#include "app/AppGlobals.h"

platform::gfx::Device* g_device = nullptr;

bool g_showHelpOverlay = false;
bool g_showStatus = false;
bool g_displayModeRequest = false;
bool g_settingsPanelOpen = false;
