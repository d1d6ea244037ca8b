#pragma once

// Program-wide switches kept with the application, false at start.
extern bool g_showHelpOverlay;    // the help overlay is drawn (F1)
extern bool g_showStatus;         // the three status lines are drawn (T)
extern bool g_displayModeRequest; // a display mode was applied; taken at the next frame
