/*
 * Looks up a number by level in a managed array, with levels counted from 1 and array slots from
 * 0. GetValue checks the array and then the range before it reads, and the registration at the end
 * makes both the array and the lookup known to the managed runtime.
 */
#include "Game/Gameplay/LevelValueList.h"
#include "Game/Gameplay/ActorTypeTable.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/CollectibleHelpers.h"
#include "Game/Gameplay/EmptyBehaviour.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/ExplosiveBallSupport.h"
#include "Game/Gameplay/ExplosiveBallVariant.h"
#include "Game/Gameplay/ExplosiveFollower.h"
#include "Game/Gameplay/ExplosiveFuseZone.h"
#include "Game/Gameplay/FuseKey.h"
#include "Game/Gameplay/ExplosiveBreaker.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ImpactSoundProp.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Gameplay/OnOffCycler.h"
#include "Game/Gameplay/ShrinkOnContact.h"
#include "Game/Gameplay/TweenSpinner.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;
using namespace CollectibleHelpers;

// Levels run from 1 to values->length. With three values, level 1 reads slot 0 and level 3 reads
// slot 2, while 0 and 4 raise the index error.
int32_t LevelValueList::GetValue(int32_t level)
{
    // This has to come first, since the range check below reads the array's length.
    if (values == nullptr)
        RaiseManagedNullReference();
    // An empty array has length 0, so no level passes.
    if (level < 1 || level > values->length)
        RaiseIndex();
    return Item(values, level - 1);
}

ZELKO_BEGIN_MANAGED_CLASS(LevelValueList, GAME_ASSEMBLY, "", "LevelValueList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(values, kManagedFieldPublic)
    ZELKO_METHOD(GetValue, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
