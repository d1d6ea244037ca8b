/*
 * Stamps the start time at construction; Start does not renew it.
 */
#include "creatures/DolphinEvent.h"

#include "services/core/FrameClock.h"

DolphinEvent::DolphinEvent() : startTime(FrameClock::Instance().Time()) {}
