#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/SceneExits/CountedExit.h"
#include "Game/Gameplay/SceneExits/MenuReturn.h"
#include "Game/Gameplay/SceneExits/SceneExitCoroutine.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

namespace SceneExitsHelpers
{
inline System::Collections::IEnumerator* NewExitCoroutine(ManagedString* target, MenuReturn* menuReturn, CountedExit* countedExit)
{
    auto* routine = static_cast<SceneExitCoroutine*>(AllocateManagedObject(&SceneExitCoroutine::s_ManagedClass));
    routine->target = target;
    routine->menuReturn = menuReturn;
    routine->countedExit = countedExit;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}
}
