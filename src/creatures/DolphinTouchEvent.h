#pragma once

#include "creatures/DolphinEvent.h"

// The touch performance: a dolphin comes to the camera to be stroked with the hand cursor. This
// class holds so far only what the world's touch handling calls; its steps come with the
// creatures' behaviour.
class DolphinTouchEvent : public DolphinEvent {
public:
    // The dolphin is in place and open for touches.
    bool IsTouchable() const { return touchable; }
    // The hand strokes the dolphin / left it.
    void ReactToTouch();
    void EndReaction();

    bool touchable = false;
};
