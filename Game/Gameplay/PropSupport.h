#pragma once
// What the level props and pads share: the number a prop takes from its object's name (the
// integer after the first "-": a name without one raises IndexOutOfRangeException, a part that
// is no integer FormatException), and the spotlight that the selection pads move over the pad a
// ball stands on. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace Gameplay
{
int32_t NumberAfterDash(ZelkoEngine::GameObject* object);

// The light on the spotlight object gets the intensity; the mover goes to (x, its own y, z).
void MoveSpotlight(ZelkoEngine::GameObject* spotlight, ZelkoEngine::GameObject* mover, float intensity, float x, float z);
}
