#include "gui/FishPage.h"

// Does nothing, so calling it has no effect on the display.
void FishPage::RefreshCountText() {}
