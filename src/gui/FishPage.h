#pragma once

// The settings window's fish page. This class holds so far only what the application calls:
// the page itself (list, buttons, captions) is not built yet.
class FishPage {
public:
    // Shows the number of chosen fish and of slots again.
    void RefreshCountText();
};
