/*
 * Records in the shared once-flags that the reward has been reached, and keeps a separate tally of
 * the calls on this object.
 */
#include "Game/Gameplay/LevelProps/CollectionReward.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SceneRegistry.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void CollectionReward::Grant()
{
    SceneRegistry* registry = Gameplay::RequiredRegistry();
    OnceFlags* flags = Gameplay::RequiredComponentOf<OnceFlags>(registry->GetOnceFlagsObject());
    // Flag 0 is written only when it is still clear, so later calls leave the stored flags alone.
    if (!flags->IsSet(0))
        flags->Set(0);
    // The tally lies outside the condition: three calls on a clear flag set it once and leave
    // grants three higher.
    grants += 1;
}

ZELKO_BEGIN_MANAGED_CLASS(CollectionReward, GAME_ASSEMBLY, "", "CollectionReward", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(grants, kManagedFieldPrivate)
    ZELKO_METHOD(Grant, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
