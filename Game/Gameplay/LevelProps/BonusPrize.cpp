/*
 * Runs the end-of-level prize in two stages that share the outcome field. Reveal stores the
 * outcome, stages the prize and starts a delayed routine that sets off the breaker; Award later
 * reads that outcome to price the payment, so Reveal has to come first. Start gathers the services
 * leniently, and the strict check is made where each one is used.
 */
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include <string>
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/Explosives/ExplosiveBallVariant.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

namespace
{
// Rejects both a null pointer and an object whose engine side is gone, which a plain null test
// would let through. It returns its argument, so a call can be chained onto it.
template<class T> T* Present(T* value)
{
    if (value == nullptr || !Object::op_Implicit(value))
        RaiseManagedNullReference();
    return value;
}

// The lenient counterpart of Present: a missing holder gives null instead of raising.
template<class T> T* FoundOn(GameObject* holder)
{
    return Object::op_Implicit(holder) ? holder->GetComponent<T>() : nullptr;
}
}

void BonusPrize::Start()
{
    registry = SceneRegistry::Find();
    // Without a registry the services stay unset, and the failure surfaces in Reveal or Award.
    if (registry == nullptr)
        return;
    points = FoundOn<HintBuilder>(registry->GetHintsObject());
    sounds = FoundOn<SoundEffects>(registry->GetSoundObject());
    cameraRig = FoundOn<CameraRig>(registry->GetCameraRigObject());
}

void BonusPrize::Reveal(int32_t revealedOutcome)
{
    // Both fields are written before the first check that can raise, so they hold even if a
    // service below is missing.
    outcome = revealedOutcome;
    revealed = true;
    Present(sounds)->PlayBonusProp();
    Present(prizeObject)->SetActive(true);
    Present(cameraRig)->SetTarget(Present(breaker)->get_gameObject());
    // No second check is needed, as Present has just vetted cameraRig in the line above.
    cameraRig->SetState(0);
    // The breaker is fetched and checked again when the routine runs, since it may have been
    // destroyed during the two seconds.
    StartCoroutine(MakeDelayedRoutine(this, 2.0f, [](GameRoutine& r) {
        // Ready, lit and thrown: the breaker's detonation at the prize target pays the award.
        ExplosiveBallVariant* thrown = Present(r.Owner<BonusPrize>()->breaker);
        thrown->SetKind(1);
        thrown->Ignite();
        thrown->Launch();
        return false;
    }));
}

void BonusPrize::Award(int32_t count)
{
    // With a count of 3 and a reward of 50 for the stored outcome, 150 coins are granted. The
    // grant comes before the message, so the receiver is told of coins already credited.
    const int32_t unit = Present(points)->RewardFor(outcome);
    points->GrantCoins(count * unit);
    Present(notifyObject)->SendMessage(Gameplay::Text(GameNames::PrizeAwardedMessage), nullptr, SendMessageOptions::RequireReceiver);
}

ZELKO_BEGIN_MANAGED_CLASS(BonusPrize, GAME_ASSEMBLY, "", "BonusPrize", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(prizeObject, kManagedFieldPublic)
    ZELKO_FIELD(breaker, kManagedFieldPublic)
    ZELKO_FIELD(notifyObject, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(outcome, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_FIELD(revealed, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Reveal, kManagedMethodPublic)
    ZELKO_METHOD(Award, kManagedMethodPublic)
    ZELKO_METHOD(GetOutcome, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
