/*
 * Takes a numbered item from set-up to removal. Init finds the counter and the sounds and takes
 * the number from the item's object. It then collects an item found earlier at once, or hides one
 * that has a linked collectible. A ball's touch leads to the same Collect, which marks the number,
 * counts it and destroys the object.
 */
#include "Game/Gameplay/Pickups/LevelCollectible.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Pickups/PickupsHelpers.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

void LevelCollectible::Start()
{
    // Hide may have run Init already, and a second run would count a found item twice.
    if (!initialized)
        Init();
}

void LevelCollectible::Init()
{
    // Set before anything else because Init can call Hide, which would call Init again while this
    // is still false.
    initialized = true;
    registry = Gameplay::RequiredRegistry();
    tracker = Gameplay::ComponentOf<ChildCounterA>(registry->GetItemCounterObject());
    sounds = SoundsOf(registry);
    itemNumber = Gameplay::NumberAfterDash(get_gameObject());
    if (tracker == nullptr)
        RaiseManagedNullReference();
    if (tracker->IsItemCollected(itemNumber))
        Collect();
    else if (Object::op_Implicit(linkedCollectible))
    {
        // Reached only for an item not yet found: the linked collectible is handed this object,
        // which is then switched off.
        linkedCollectible->SetLinked(get_gameObject());
        Hide();
    }
}

void LevelCollectible::Hide()
{
    // A caller may hide the item before its Start has run; Init may then itself collect it.
    if (!initialized)
        Init();
    get_gameObject()->SetActive(false);
}

void LevelCollectible::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(sounds)->PlayCoin();
    Collect();
}

void LevelCollectible::Collect()
{
    // No tween should go on driving an object that is about to be destroyed.
    Tween::Stop(get_gameObject());
    if (tracker == nullptr)
        RaiseManagedNullReference();
    // The mark goes under the number that Init asks about, so a later start takes the collected
    // branch.
    tracker->SetItemCollected(itemNumber, true);
    tracker->Collect();
    Object::Destroy(get_gameObject(), 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(LevelCollectible, GAME_ASSEMBLY, "", "LevelCollectible", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(linkedCollectible, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(tracker, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(itemNumber, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
