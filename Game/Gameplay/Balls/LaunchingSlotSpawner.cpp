/*
 * Presents an entry taken from the random activator and launches an object beside it. Start
 * registers this slot with the activator, and Activate then shows the entry's prop and labels,
 * adds an effect and sets off three timed steps that move the anchor's rail and launch. Prop,
 * labels and effect become children of the anchor, so they travel with it. Start must run before
 * Activate, which uses the activator found there.
 */
#include "Game/Gameplay/Balls/LaunchingSlotSpawner.h"
#include "Game/Gameplay/Balls/EntryFigure.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/RailStopMover.h"
#include "Game/Gameplay/Balls/RandomActivator.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Services/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/StringList.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void LaunchingSlotSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = ComponentOf<SoundEffects>(registry->GetSoundObject());
    activator = RequiredComponentOf<RandomActivator>(registry->GetActivatorObject());
    activator->Register(this);
    // The rail is optional: without one the anchor stays put, and the timed steps skip the move
    // but still launch.
    anchorRail = ComponentOf<RailStopMover>(anchor);
}

// Takes one entry from the activator and returns its prop at once, while the timed steps go on
// afterwards.
GameObject* LaunchingSlotSpawner::Activate()
{
    GameObject* prop = ShowEntry(activator->TakeEntry());
    SpawnEffect();
    struct Stop
    {
        static bool First(GameRoutine& r)
        {
            if (RailStopMover* rail = r.Owner<LaunchingSlotSpawner>()->anchorRail)
                rail->GoToStop(1);
            return false;
        }
        static bool Second(GameRoutine& r)
        {
            if (RailStopMover* rail = r.Owner<LaunchingSlotSpawner>()->anchorRail)
                rail->GoToStop(2);
            return false;
        }
        static bool LaunchNow(GameRoutine& r)
        {
            r.Owner<LaunchingSlotSpawner>()->Launch();
            return false;
        }
    };
    // All three delays count from now, not from each other: the rail goes to stop 1 at 4 seconds,
    // the launch follows at 6, and the rail goes to stop 2 at 7.25.
    StartCoroutine(MakeDelayedRoutine(this, 4.0f, &Stop::First));
    StartCoroutine(MakeDelayedRoutine(this, 6.0f, &Stop::LaunchNow));
    StartCoroutine(MakeDelayedRoutine(this, 7.25f, &Stop::Second));
    return prop;
}

GameObject* LaunchingSlotSpawner::ShowEntry(ProfileRecord* entry)
{
    if (entry == nullptr || !Object::op_Implicit(anchor))
        RaiseManagedNullReference();
    Transform* at = anchor->get_transform();
    const Vector3 position = at->get_position();
    // The position comes from the anchor but the rotation from this spawner's own transform, so
    // turning the anchor does not turn what is shown.
    const Quaternion rotation = get_transform()->get_rotation();
    GameObject* prefab = entry->Value2 != 0 ? activator->GetPropPrefabB() : activator->GetPropPrefabA();
    GameObject* prop = Object::Instantiate<GameObject>(prefab, position, rotation);
    // A prop without a figure is still shown; it just carries no kind.
    if (EntryFigure* figure = prop->GetComponentInChildren<EntryFigure>())
    {
        figure->figureEnabled = true;
        figure->kind = entry->Value1;
    }
    prop->get_transform()->set_parent(at);
    // Each label's hint popup shows the entry's text in the entry's style.
    for (int32_t i = 0; labelPrefabs != nullptr && i < labelPrefabs->length; ++i)
    {
        GameObject* label = Object::Instantiate<GameObject>(Item(labelPrefabs, i), position, rotation);
        HintPopup* popup = Gameplay::RequiredComponentOf<HintPopup>(label);
        popup->SetStyle(entry->Value1);
        // Each popup gets its own new list holding the one text, so the labels do not share a
        // list.
        auto* lines = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
        ManagedListAdd<ManagedString*>(lines, entry->Text2);
        popup->replacementList = lines;
        label->get_transform()->set_parent(at);
    }
    return prop;
}

void LaunchingSlotSpawner::SpawnEffect()
{
    Transform* at = anchor->get_transform();
    GameObject* effect = Object::Instantiate<GameObject>(activator->PickEffectPrefab(), at->get_position(), Quaternion{0, 0, 0, 0});
    effect->get_transform()->set_parent(at);
}

// Creates the launched object 5 units above the anchor and throws it upwards with a spin. It gets
// no parent, so the rail's later move does not carry it along.
void LaunchingSlotSpawner::Launch()
{
    const Vector3 at = anchor->get_transform()->get_position();
    GameObject* launched =
        Object::Instantiate<GameObject>(activator->PickLaunchPrefab(), Vector3{at.x, at.y + 5.0f, at.z}, Quaternion{0, 0, 0, 0});
    const int32_t up = Random::Range(850, 1050);
    const int32_t side = Random::Range(-50, 50);
    Rigidbody* body = RequiredComponentOf<Rigidbody>(launched);
    // One side value serves both x and z, so the sideways push runs along a diagonal: side 30 and
    // up 900 give a force of (30, 900, 30).
    body->AddForce(Vector3{float(side), float(up), float(side)});
    body->AddTorque(Vector3{1000.0f, 1000.0f, 0.0f});
    if (sounds != nullptr)
        sounds->PlayLaunch();
}

ZELKO_BEGIN_MANAGED_CLASS(LaunchingSlotSpawner, GAME_ASSEMBLY, "", "LaunchingSlotSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(anchor, kManagedFieldPublic)
    ZELKO_FIELD(labelPrefabs, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(activator, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(anchorRail, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Activate, kManagedMethodPublic)
    ZELKO_METHOD(ShowEntry, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEffect, kManagedMethodPublic)
    ZELKO_METHOD(Launch, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
