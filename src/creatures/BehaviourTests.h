#pragma once

#include "creatures/Behaviour.h"

// The type tests of the behaviour classes: each sets found for its own class(es) only, so a
// test for ItWander does not match an ItSpeedUp, which visits as itself.
enum class BehaviourTest {
    Wander,
    FollowPath,
    GoOnStage,
    PlayAnim,
    SpeedUp,
    EatingFish,
    Attack,
    Escape,
    // ItFollowPath or ItGoOnStage.
    PathOrStage,
};

// Whether the behaviour is of the tested class(es).
bool MatchesTest(Behaviour& behaviour, BehaviourTest test);
