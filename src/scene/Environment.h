#pragma once

#include "platform/fx/EffectPool.h"
#include "scene/CausticsOverlay.h"
#include "scene/ModelEntity.h"
#include "scene/Seabed.h"
#include "scene/WaterSurface.h"
#include "services/core/Handles.h"
#include "services/device/EffectManager.h"
#include "services/math/Vector3.h"
#include "services/settings/ConfigXml.h"

class World;

// The world's surroundings: the shared effect pool and the global effect, the light's
// direction, the seabed, the water surface, the caustics pass, the scene settings and the
// creature the free camera follows.
class Environment {
public:
    explicit Environment(World* owner);
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment();

    // A new creature to follow (empty: the camera follows the group). False, and nothing
    // changes, when it is the one followed already (empty and dead count alike). Otherwise the
    // old school is released and the new one held, the camera turns to it over 5 s and the
    // world's focus timer restarts with 30..50 s.
    bool SetFocusTarget(const WeakHandle<ModelEntity>& candidate);
    // A creature to follow: with u drawn once, below 0.6 a member of the group; when that gives
    // nothing, the group-only switch is clear and u < 0.75, a creature of an ambient school
    // longer than 60. May be empty.
    WeakHandle<ModelEntity> PickFocusTarget();

    platform::fx::EffectPool* effectPool = nullptr;
    EffectHandle globalEffect;
    Vector3 lightDirection{0.0f, -1.0f, 0.0f};
    Seabed seabed;
    WaterSurface waterSurface;
    CausticsOverlay caustics;
    ConfigFile config;
    WeakHandle<ModelEntity> focusTarget;
    World* world = nullptr;
};
