/*
 * Holds the single definition of each switch the header declares.
 */
#include "app/AppGlobals.h"

bool g_showHelpOverlay = false;
bool g_showStatus = false;
bool g_displayModeRequest = false;
