/*
 * Starts a list of particle systems in array order within one call; EffectSequence triggers it at
 * the beginning of its effect.
 */
#include "Game/Gameplay/VisualEffects/ParticleGroup.h"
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

void ParticleGroup::PlayAll()
{
    // A null or empty array plays nothing and raises nothing.
    for (int32_t i = 0; systems != nullptr && i < systems->length; ++i)
    {
        ParticleSystem* system = systems->At<ParticleSystem*>(i);
        // Tests for a destroyed system as well as a null one. Systems before the bad entry are
        // already playing, those after it are not started, and the caller's remaining steps are
        // skipped.
        if (!Object::op_Implicit(system))
            RaiseManagedNullReference();
        system->Play();
    }
}

ZELKO_BEGIN_MANAGED_CLASS(ParticleGroup, GAME_ASSEMBLY, "", "ParticleGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(systems, kManagedFieldPublic)
    ZELKO_METHOD(PlayAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
