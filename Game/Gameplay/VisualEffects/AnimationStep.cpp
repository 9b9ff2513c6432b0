/*
 * Registers the plain data object that AnimationSequence reads for each step; it has no methods,
 * so the sequence alone decides what the clip and duration mean.
 */
#include "Game/Gameplay/VisualEffects/AnimationStep.h"
#include <string>
#include "Game/Gameplay/VisualEffects/VisualEffects.h"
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

// Steps are serializable objects, not components. A duration of zero or less makes the sequence
// end at that step, after queuing its clip.
ZELKO_BEGIN_MANAGED_CLASS(AnimationStep, GAME_ASSEMBLY, "", "AnimationStep", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(clip, kManagedFieldPublic)
    ZELKO_FIELD(duration, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
