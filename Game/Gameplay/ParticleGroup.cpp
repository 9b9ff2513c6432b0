#include "Game/Gameplay/ParticleGroup.h"
#include <string>
#include "Game/Gameplay/AnimationPose.h"
#include "Game/Gameplay/AnimationSequence.h"
#include "Game/Gameplay/AnimationStep.h"
#include "Game/Gameplay/BehaviourGroup.h"
#include "Game/Gameplay/EffectSequence.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LightPulse.h"
#include "Game/Gameplay/MaterialList.h"
#include "Game/Gameplay/MaterialSwapper.h"
#include "Game/Gameplay/PulseScaler.h"
#include "Game/Gameplay/SoundRelay.h"
#include "Game/Gameplay/VisualEffects.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/TweenSupport.h"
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
    for (int32_t i = 0; systems != nullptr && i < systems->length; ++i)
    {
        ParticleSystem* system = systems->At<ParticleSystem*>(i);
        if (!Object::op_Implicit(system))
            RaiseManagedNullReference();
        system->Play();
    }
}

ZELKO_BEGIN_MANAGED_CLASS(ParticleGroup, GAME_ASSEMBLY, "", "ParticleGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(systems, kManagedFieldPublic)
    ZELKO_METHOD(PlayAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
