#pragma once
// The pickups and small props that dress a level: Collectible is knocked away for points by a hard
// or lit hit (and may leave an explosive piece or a drop behind). ImpactSoundProp sounds on a
// ball's hit. ShrinkOnContact shrinks away when a lit ball touches it. OnOffCycler switches a
// device on and off with its spinners. LevelValueList is a per-level list of numbers.
// ActorTypeTable holds the per-actor-type constants. Balls are told by their tag in trigger
// messages and by their name in collision messages. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EmptyBehaviour : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    ZELKO_MANAGED_CLASS();
};
