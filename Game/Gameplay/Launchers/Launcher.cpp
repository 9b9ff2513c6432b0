/*
 * Runs the launcher that has no off state: its sound starts in Start and its triggers work without
 * any switch test. A ball gets one push of the configurable force and state 3 as it enters, then
 * the small fixed push for as long as it stays.
 */
#include "Game/Gameplay/Launchers/Launcher.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Launchers/LaunchersHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace LaunchersHelpers;

void Launcher::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    // The object must carry an audio source of its own, whose clip is replaced by the launcher
    // clip from the sound service.
    AudioSource* source = Gameplay::RequiredComponentOf<AudioSource>(this);
    source->set_clip(Required(sounds)->launcherClip);
    source->Play();
}

void Launcher::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    // The push comes first, so a tagged object without a rigid body raises before any state is
    // set.
    Push(this, other, force);
    BallOf(other)->SetState3();
}

void Launcher::OnTriggerStay(Collider* other)
{
    // State 3 is not given again here, so a ball that changes state inside the launcher keeps the
    // new one.
    if (Gameplay::HasTag(other, GameNames::BallTag))
        Push(this, other, kStayPush);
}

ZELKO_BEGIN_MANAGED_CLASS(Launcher, GAME_ASSEMBLY, "", "Launcher", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(force, kManagedFieldPublic)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
