/*
 * Describes AnimationStep to the managed runtime as a plain data record: a clip and a duration,
 * with no behaviour of its own. The work of playing a step is left to the code that reads these
 * two fields.
 */
#include "Game/Gameplay/AnimationStep.h"
#include <string>
#include "Game/Gameplay/AnimationPose.h"
#include "Game/Gameplay/AnimationSequence.h"
#include "Game/Gameplay/BehaviourGroup.h"
#include "Game/Gameplay/EffectSequence.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LightPulse.h"
#include "Game/Gameplay/MaterialList.h"
#include "Game/Gameplay/MaterialSwapper.h"
#include "Game/Gameplay/ParticleGroup.h"
#include "Game/Gameplay/PulseScaler.h"
#include "Game/Gameplay/SoundRelay.h"
#include "Game/Gameplay/VisualEffects.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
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

// The base is ManagedObject and not MonoBehaviour, so a step is held by other objects and is not a
// component on a game object. No constructor or method is registered, and both fields are public
// under these exact names.
ZELKO_BEGIN_MANAGED_CLASS(AnimationStep, GAME_ASSEMBLY, "", "AnimationStep", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(clip, kManagedFieldPublic)
    ZELKO_FIELD(duration, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
