/*
 * Answers a collision by playing a clip through the audio source on its own object, after checking
 * the mute switch and the name of what struck it.
 */
#include "Game/Gameplay/LevelProps/ImpactSound.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void ImpactSound::OnCollisionEnter(Collision* collision)
{
    // Muting is tested first, so a muted object neither inspects the collision nor needs an audio
    // source.
    if (muted)
        return;
    if (collision == nullptr)
        RaiseManagedNullReference();
    // The ball is recognised by object name here, not by tag as in the trigger zones. One-shot
    // playback lets the sounds of quick successive hits overlap.
    if (Gameplay::HasName(collision->get_gameObject(), GameNames::BallName))
        Gameplay::RequiredComponentOf<AudioSource>(this)->PlayOneShot(clip);
}

ZELKO_BEGIN_MANAGED_CLASS(ImpactSound, GAME_ASSEMBLY, "", "ImpactSound", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clip, kManagedFieldPublic)
    ZELKO_FIELD(muted, kManagedFieldPublic)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
