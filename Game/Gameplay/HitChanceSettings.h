#pragma once
// The hitting trigger of an actor: a ball that enters while the actor is idle is launched with a
// force made of the actor type's hit force, a random bonus and the level's, side's, swing's, kind's
// and mode's terms, toward a target of the actor's side with a random spread or along the actor's
// facing; the ball's state is then reported to the actor, which may give the ball a new one. A 0.4
// s cooldown keeps one swing from launching twice; a reversed hit pauses the ball's collisions with
// the actor for 1.5 s. Alert actors push the level's pushable objects. Also the level's bonus
// chances and the swing trigger that turns the actor's base when a ball comes near. Main thread, in
// engine messages and coroutines.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HitChanceSettings : ZelkoEngine::MonoBehaviour
{
    float chanceSide0;
    float chanceSide1;

    void Ctor();
    ZELKO_MANAGED_CLASS();
};
