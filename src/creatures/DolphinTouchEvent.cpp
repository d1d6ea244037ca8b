/*
 * Both touch reactions are empty and leave the event unchanged.
 */
#include "creatures/DolphinTouchEvent.h"

void DolphinTouchEvent::ReactToTouch() {}

void DolphinTouchEvent::EndReaction() {}
