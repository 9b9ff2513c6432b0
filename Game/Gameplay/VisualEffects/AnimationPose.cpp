/*
 * Freezes an object's animation on one moment of one clip. Start does the work once, and there is
 * no per-frame update: it finds the clip's state by name, sets its time and speed, then plays it.
 */
#include "Game/Gameplay/VisualEffects/AnimationPose.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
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
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

void AnimationPose::Start()
{
    Animation* animation = Gameplay::RequiredComponentOf<Animation>(this);
    ManagedString* name = PropClipName(clip);
    AnimationState* state = animation->get_Item(name);
    // A null state means the component gave nothing for this clip name, so the error is raised
    // before the state is written to.
    if (state == nullptr)
        RaiseManagedNullReference();
    state->set_time(poseTime);
    // With speed 0 the clip's time does not advance: a poseTime of 0.4 stays at 0.4.
    state->set_speed(0.0f);
    // Played last, so the state already has its time and speed when the clip starts.
    animation->Play(name);
}

ZELKO_BEGIN_MANAGED_CLASS(AnimationPose, GAME_ASSEMBLY, "", "AnimationPose", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clip, kManagedFieldPublic)
    ZELKO_FIELD(poseTime, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
