/*
 * Shows saved profile entries at randomly drawn slots and launches an object from each slot a
 * little later. Each LaunchingSlotSpawner registers with the RandomActivator in its Start;
 * TryActivate rolls against chance, activates one slot from the pool and removes it. The slot
 * calls back for an entry and for prefabs, then schedules the moves of its RailStopMover and the
 * launch. A successful roll uses up one slot and one entry, so activations end when either list is
 * empty.
 */
#include "Game/Gameplay/RandomActivator.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

namespace
{
// Picks one element with equal odds. The upper bound of the integer Range is exclusive, so three
// prefabs give 0 to 2. An empty array has no valid index, and the bounds test turns that into an
// exception.
GameObject* PickFrom(ManagedArrayOf<GameObject*>* prefabs)
{
    if (prefabs == nullptr)
        RaiseManagedNullReference();
    const int32_t i = Random::Range(0, prefabs->length);
    if (i < 0 || i >= prefabs->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return Item(prefabs, i);
}
}

// ---- RandomActivator

void RandomActivator::Init()
{
    // Register, TryActivate and TakeEntry all call Init, because a slot's Start may run before
    // this object's own. A second full run would replace pool with an empty list and lose the
    // slots registered so far.
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    progress = RequiredComponentOf<ProgressFacade>(registry->GetProgressObject());
    entries = progress->GetProfiles();
    // Taken once, before TakeEntry removes anything, so the odds in TryActivate depend on the
    // starting number of entries and not on how many are left.
    initialEntryCount = entries->m_Size;
    pool = static_cast<LaunchingSlotSpawnerList*>(AllocateManagedObject(&LaunchingSlotSpawnerList::s_ManagedClass));
    cameraRig = ComponentOf<CameraRig>(registry->GetCameraRigObject());
    // Set last, so an Init that raised partway is run again by the next call.
    initialised = true;
}

void RandomActivator::Register(LaunchingSlotSpawner* launcher)
{
    // The pool does not exist before Init, whichever object starts first.
    Init();
    ManagedListAdd<LaunchingSlotSpawner*>(pool, launcher);
}

// Returns 0 when nothing was activated and kExtraDelay after an activation.
float RandomActivator::TryActivate()
{
    Init();
    // Guards both random draws, the slot below and the entry in TakeEntry, against an empty list.
    if (entries->m_Size == 0 || pool->m_Size == 0)
        return 0.0f;
    // Scaling the roll shifts the odds. With a chance of 0.6, fewer than 3 entries spread the roll
    // over 0 to 1.5 and give about 40%, 3 to 7 entries give 60%, and more than 7 squeeze it into 0
    // to 0.75 and give 80%.
    float r = Random::get_value();
    if (initialEntryCount < 3)
        r *= 1.5f;
    else if (initialEntryCount > 7)
        r *= 0.75f;
    if (r > chance)
        return 0.0f;
    const int32_t i = Random::Range(0, pool->m_Size);
    // The index is used again for the removal below, so nothing inside Activate may add slots to
    // the pool or take them out. If Activate raises, the slot stays in the pool.
    ManagedListGet<LaunchingSlotSpawner*>(pool, i)->Activate();
    StartCoroutine(MakeDelayedRoutine(this, kCameraDelay, [](GameRoutine& routine) {
        RandomActivator* self = routine.Owner<RandomActivator>();
        // The camera goes to this activator's own object, whichever slot was drawn.
        self->FocusCamera(self->get_gameObject());
        return false;
    }));
    ManagedListRemoveAt<LaunchingSlotSpawner*>(pool, i);
    return kExtraDelay;
}

// Draws without replacement, so an entry is handed out once. The list must not be empty;
// TryActivate makes sure of that before it activates a slot.
ProfileRecord* RandomActivator::TakeEntry()
{
    Init();
    const int32_t i = Random::Range(0, entries->m_Size);
    ProfileRecord* entry = ManagedListGet<ProfileRecord*>(entries, i);
    // Removed only after it was read, since the index then belongs to the entry that followed.
    ManagedListRemoveAt<ProfileRecord*>(entries, i);
    return entry;
}

GameObject* RandomActivator::PickEffectPrefab() { return PickFrom(effectPrefabs); }
GameObject* RandomActivator::PickLaunchPrefab() { return PickFrom(launchPrefabs); }

// The rig is looked up in Init, but a missing one is reported only here, when the camera is first
// needed.
void RandomActivator::FocusCamera(GameObject* object)
{
    if (cameraRig == nullptr)
        RaiseManagedNullReference();
    cameraRig->SetState(0);
    cameraRig->SetTarget(object);
}

// ---- RailStopMover

void RailStopMover::Update()
{
    // Places the object anew each frame from percent, so a tween has to change only that number.
    // Without a path name, or while no path of that name is found, the object stays where it is.
    if (System::StringOperations::IsNullOrEmpty(pathName))
        return;
    if (ManagedArray* path = Tween::GetPath(pathName))
        Tween::PutOnPath(get_gameObject(), path, percent);
}

void RailStopMover::GoToStop(int32_t stop)
{
    // Ends an earlier move of the same name first; otherwise two tweens would write percent in
    // turn. A mover without a tween name has nothing to stop by.
    if (tweenName != nullptr)
        Tween::StopByName(tweenName);
    // Stops count from 1 and the array from 0, so stop 2 reads stopTimes[1]. A missing array or a
    // stop outside it falls back to 2 seconds.
    const float time = stopTimes != nullptr && stop - 1 >= 0 && stop - 1 < stopTimes->length ? Item(stopTimes, stop - 1) : 2.0f;
    // Tweens a number, not the object: it starts from the current percent, which avoids a jump,
    // and ends at step times stop. With a step of 0.5, stop 2 ends at 1.0. The object follows in
    // Update.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::Name, tweenName},
                                                   {TweenKeys::From, percent},
                                                   {TweenKeys::To, step * float(stop)},
                                                   {TweenKeys::Time, time},
                                                   {TweenKeys::OnUpdate, GameNames::SetPercentMessage}}));
}

// ---- LaunchingSlotSpawner

void LaunchingSlotSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = ComponentOf<SoundEffects>(registry->GetSoundObject());
    activator = RequiredComponentOf<RandomActivator>(registry->GetActivatorObject());
    // Works even if the activator has not started yet, since Register runs Init. It only adds the
    // slot to the pool, so setting anchorRail afterwards is still in time for an activation.
    activator->Register(this);
    anchorRail = ComponentOf<RailStopMover>(anchor);
}

// Shows the entry and its effect at once, then leaves the rest to three delayed routines. The
// shown prop is returned without waiting for them.
GameObject* LaunchingSlotSpawner::Activate()
{
    GameObject* prop = ShowEntry(activator->TakeEntry());
    SpawnEffect();
    struct Stop
    {
        static bool First(GameRoutine& r)
        {
            // The anchor may have no RailStopMover; both moves are then skipped while the launch
            // still takes place.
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
    // The three delays all count from this call and are not chained, so their order rests on the
    // numbers alone. With the default move time of 2 s the anchor leaves at 4 s, reaches stop 1 at
    // 6 s just as the launch fires, and moves on to stop 2 at 7.25 s.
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
    // The position comes from the anchor but the rotation from the slot itself, so turning the
    // anchor does not turn what is shown.
    const Quaternion rotation = get_transform()->get_rotation();
    GameObject* prefab = entry->Value2 != 0 ? activator->GetPropPrefabB() : activator->GetPropPrefabA();
    GameObject* prop = Object::Instantiate<GameObject>(prefab, position, rotation);
    // The figure is optional: a prefab without one on itself or its children is shown as it is.
    if (EntryFigure* figure = prop->GetComponentInChildren<EntryFigure>())
    {
        figure->figureEnabled = true;
        figure->kind = entry->Value1;
    }
    // Attached after being placed in world space, so it keeps its spot now and travels along when
    // the rail moves the anchor.
    prop->get_transform()->set_parent(at);
    // Each label's hint popup shows the entry's text in the entry's style.
    for (int32_t i = 0; labelPrefabs != nullptr && i < labelPrefabs->length; ++i)
    {
        GameObject* label = Object::Instantiate<GameObject>(Item(labelPrefabs, i), position, rotation);
        HintPopup* popup = Gameplay::RequiredComponentOf<HintPopup>(label);
        popup->SetStyle(entry->Value1);
        // Each popup gets a new list with a single line, so changing one label's text does not
        // affect the others.
        auto* lines = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
        ManagedListAdd<ManagedString*>(lines, entry->Text2);
        popup->replacementList = lines;
        label->get_transform()->set_parent(at);
    }
    return prop;
}

// Relies on ShowEntry having checked the anchor, which Activate calls first.
void LaunchingSlotSpawner::SpawnEffect()
{
    Transform* at = anchor->get_transform();
    GameObject* effect = Object::Instantiate<GameObject>(activator->PickEffectPrefab(), at->get_position(), Quaternion{0, 0, 0, 0});
    effect->get_transform()->set_parent(at);
}

// Creates the object 5 units above the anchor and leaves it without a parent, so the physics body
// flies free of the anchor's later move.
void LaunchingSlotSpawner::Launch()
{
    const Vector3 at = anchor->get_transform()->get_position();
    GameObject* launched =
        Object::Instantiate<GameObject>(activator->PickLaunchPrefab(), Vector3{at.x, at.y + 5.0f, at.z}, Quaternion{0, 0, 0, 0});
    // Integer ranges leave out their upper bound: up is 850 to 1049 and side is -50 to 49.
    const int32_t up = Random::Range(850, 1050);
    const int32_t side = Random::Range(-50, 50);
    Rigidbody* body = RequiredComponentOf<Rigidbody>(launched);
    // One side value serves both x and z, so the push leans along a diagonal: a side of 20 gives
    // (20, up, 20).
    body->AddForce(Vector3{float(side), float(up), float(side)});
    body->AddTorque(Vector3{1000.0f, 1000.0f, 0.0f});
    if (sounds != nullptr)
        sounds->PlayLaunch();
}

// Describes the managed List`1 whose elements are slots; Init allocates the pool from this class.
ZELKO_BEGIN_MANAGED_CLASS(LaunchingSlotSpawnerList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&LaunchingSlotSpawner::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RandomActivator, GAME_ASSEMBLY, "", "RandomActivator", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(chance, kManagedFieldPublic)
    ZELKO_FIELD(propPrefabA, kManagedFieldPublic)
    ZELKO_FIELD(propPrefabB, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefabs, kManagedFieldPublic)
    ZELKO_FIELD(launchPrefabs, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(initialEntryCount, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
    ZELKO_FIELD(pool, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Register, kManagedMethodPublic)
    ZELKO_METHOD(TryActivate, kManagedMethodPublic)
    ZELKO_METHOD(TakeEntry, kManagedMethodPublic)
    ZELKO_METHOD(GetPropPrefabA, kManagedMethodPublic)
    ZELKO_METHOD(GetPropPrefabB, kManagedMethodPublic)
    ZELKO_METHOD(PickEffectPrefab, kManagedMethodPublic)
    ZELKO_METHOD(PickLaunchPrefab, kManagedMethodPublic)
    ZELKO_METHOD(FocusCamera, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EntryFigure, GAME_ASSEMBLY, "", "EntryFigure", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(figureEnabled, kManagedFieldPublic)
    ZELKO_FIELD(kind, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RailStopMover, GAME_ASSEMBLY, "", "RailStopMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(tweenName, kManagedFieldPublic)
    ZELKO_FIELD(stopTimes, kManagedFieldPublic)
    ZELKO_FIELD(step, kManagedFieldPublic)
    ZELKO_FIELD(percent, kManagedFieldPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GoToStop, kManagedMethodPublic)
    ZELKO_METHOD(SetPercent, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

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
