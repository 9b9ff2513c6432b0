#pragma once
// Scene behaviours that move level objects through the tweening kit: SwingMover swings its object
// between two angles, RailMover slides a mover along the points of a rail (its stops evenly
// spaced), AxisMover moves a target on one axis between two values, Sinker sinks its object while
// armed, and PathFollower sends actors along named paths (timed from the path's length and the
// actor type's walking speed when no time is given). TextureScroller scrolls a texture of its
// renderer and QueuedAnimationPlayer queues a clip on its legacy animation. Each is configured in
// the scene and driven by the engine's messages or by messages sent by name. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct PathEntry : ManagedObject
{
    ManagedString* pathName;
    float time; // 0: worked out from the path and the walking speed
    int32_t loopKind;
    int32_t easeKind;
    bool flag;
    ZelkoEngine::GameObject* mover;
    ZelkoEngine::GameObject* completionTarget;
    ZELKO_MANAGED_CLASS();
};
