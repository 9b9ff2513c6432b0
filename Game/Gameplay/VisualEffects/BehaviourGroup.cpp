/*
 * Switches a list of behaviours on or off as one, each method walking the array in order and
 * setting the enabled flag. EffectSequence uses it to turn behaviours off during an effect and on
 * again afterwards.
 */
#include "Game/Gameplay/VisualEffects/BehaviourGroup.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace ZelkoEngine;

void BehaviourGroup::EnableAll()
{
    // A null array counts as an empty one: nothing is switched and nothing is raised.
    for (int32_t i = 0; members != nullptr && i < members->length; ++i)
    {
        Behaviour* member = members->At<Behaviour*>(i);
        // The engine's own object test is used because a destroyed member can still have a
        // non-null pointer.
        if (!Object::op_Implicit(member))
            RaiseManagedNullReference();
        member->set_enabled(true);
    }
}

void BehaviourGroup::DisableAll()
{
    for (int32_t i = 0; members != nullptr && i < members->length; ++i)
    {
        Behaviour* member = members->At<Behaviour*>(i);
        // Raising stops the walk midway: with three members and a dead second one, the first is
        // already off and the third keeps its state.
        if (!Object::op_Implicit(member))
            RaiseManagedNullReference();
        member->set_enabled(false);
    }
}

ZELKO_BEGIN_MANAGED_CLASS(BehaviourGroup, GAME_ASSEMBLY, "", "BehaviourGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(members, kManagedFieldPublic)
    ZELKO_METHOD(EnableAll, kManagedMethodPublic)
    ZELKO_METHOD(DisableAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
