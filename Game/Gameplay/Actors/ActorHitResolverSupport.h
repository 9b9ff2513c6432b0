#pragma once
// The collision pause of a reversed hit: the coroutine that keeps a ball and an actor from
// colliding for 1.5 s. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Ignores collisions between the ball's collider and the actor's for 1.5 s (restored when the
// ball still exists).
System::Collections::IEnumerator* MakeCollisionPause(ZelkoEngine::MonoBehaviour* owner, ZelkoEngine::Transform* actor,
                                                     ZelkoEngine::GameObject* ball);
