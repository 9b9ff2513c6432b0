/*
 * Registers a plain serializable data object, whose public fields PathFollower reads when it
 * starts a path.
 */
#include "Game/Gameplay/Movers/PathEntry.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

// The base is ManagedObject, not MonoBehaviour, so an entry sits on no object itself and names the
// one to move in mover. The time field is also an output: PathFollower stores the time it works
// out there.
ZELKO_BEGIN_MANAGED_CLASS(PathEntry, GAME_ASSEMBLY, "", "PathEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(loopKind, kManagedFieldPublic)
    ZELKO_FIELD(easeKind, kManagedFieldPublic)
    ZELKO_FIELD(flag, kManagedFieldPublic)
    ZELKO_FIELD(mover, kManagedFieldPublic)
    ZELKO_FIELD(completionTarget, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
