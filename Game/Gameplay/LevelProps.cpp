/*
 * Implements a level's small props, most of which work alone and react to a start, a frame, a
 * trigger or a collision. Three pieces work together on pickups: HandOutPickupServices walks a
 * parent's children, CollectibleGroup calls it again for its own children, and CollectibleSpawner
 * gives its new pickups to the TagScanner for the same services. BonusPrize runs as a sequence:
 * Start finds its helpers, Reveal stores the outcome and launches the breaker after a delay, and
 * Award pays by that outcome.
 */
#include "Game/Gameplay/LevelProps.h"
#include <string>
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void CollectionReward::Grant()
{
    SceneRegistry* registry = Gameplay::RequiredRegistry();
    OnceFlags* flags = Gameplay::RequiredComponentOf<OnceFlags>(registry->GetOnceFlagsObject());
    // Setting the flag is skipped when it is already set, but grants below rises on every call.
    if (!flags->IsSet(0))
        flags->Set(0);
    grants += 1;
}

void HandOutPickupServices(Transform* parent, EffectSpawner* effects, GoalCounter* points)
{
    // Only direct children are visited; deeper pickups are reached only through a group.
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        Transform* child = parent->GetChild(i);
        if (Gameplay::HasTag(child, GameNames::PropATag))
        {
            // A tagged child without the component is passed over, so the tag alone does no harm.
            if (Collectible* pickup = child->GetComponent<Collectible>())
            {
                pickup->effects = effects;
                pickup->points = points;
            }
        }
        else if (Gameplay::HasTag(child, GameNames::PickupGroupTag))
        {
            if (CollectibleGroup* group = child->GetComponent<CollectibleGroup>())
            {
                // Both services must be set before Distribute, because it hands on whatever the
                // group holds at that moment.
                group->SetEffects(effects);
                group->SetCounter(points);
                group->Distribute();
            }
        }
    }
}

void CollectibleGroup::Distribute()
{
    // Calls back into the function that called it, one level further down, so nested groups end
    // where the hierarchy ends.
    HandOutPickupServices(get_transform(), effects, counter);
}

// ---- the level props

void KillZone::OnTriggerEnter(Collider* other)
{
    // Everything without one of these two tags passes through the zone untouched.
    if (Gameplay::HasTag(other, GameNames::PropATag) || Gameplay::HasTag(other, GameNames::PropDTag))
        Object::Destroy(other->get_gameObject(), 0.0f);
}

int32_t PickSpawnEntry(ManagedArrayOf<SpawnEntry*>* entries, float r)
{
    // Each entry owns a stretch of the range as wide as its weight. With weights 0.2 and 0.3, a
    // draw of 0.1 picks entry 0, 0.35 picks entry 1 (0.35 < 0.5), and 0.7 picks none. An entry of
    // weight 0 is never picked.
    float sum = 0.0f;
    for (int32_t i = 0; entries != nullptr && i < entries->length; ++i)
    {
        SpawnEntry* entry = Item(entries, i);
        if (entry == nullptr)
            RaiseManagedNullReference();
        if (r < sum + entry->weight)
            return i;
        sum += entry->weight;
    }
    // Reached with a missing or empty list too. Weights that add up to less than 1 therefore leave
    // a deliberate share of draws without a spawn.
    return -1;
}

void CollectibleSpawner::Ctor()
{
    interval = 2.0f;
    firstDelay = 8.0f;
}

void CollectibleSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    root = Gameplay::ComponentOf<TagScanner>(registry->GetTagScannerObject());
    // Loads the longer first wait; Update replaces it with interval from then on.
    timer = firstDelay;
}

void CollectibleSpawner::Update()
{
    timer -= Time::get_deltaTime();
    if (timer > 0.0f)
        return;
    // Runs once, when the first wait is over, even if the draw below then picks nothing.
    if (!started)
    {
        started = true;
        for (GameObject* guard : {guardA, guardB})
            Gameplay::RequiredComponentOf<Animation>(guard)->Play(Gameplay::Text(GameNames::GuardStartClip));
    }
    const int32_t picked = PickSpawnEntry(entries, Random::get_value());
    if (picked >= 0)
    {
        Transform* self = get_transform();
        Vector3 at = self->get_position();
        // Spawns one unit above the spawner's own position.
        at.y += 1.0f;
        GameObject* spawned = Object::Instantiate<GameObject>(Item(entries, picked)->prefab, at, self->get_rotation());
        Collider* own = spawned->GetComponent<Collider>();
        // Without this the guards' colliders could block the pickup that appears between them.
        for (GameObject* guard : {guardA, guardB})
            Physics::IgnoreCollision(own, guard->GetComponent<Collider>(), true);
        if (root == nullptr)
            RaiseManagedNullReference();
        // The scanner's own pass ran at its start, before this pickup existed, so the services
        // have to be handed over here.
        root->Adopt(spawned);
    }
    // The wait restarts even when nothing was spawned. The time by which the frame overshot is
    // dropped, so the real spacing is interval or slightly more.
    timer = interval;
}

void ChildRevealer::Start()
{
    // Hides the children but leaves this object active, so it can still be moved by Reveal.
    Transform* self = get_transform();
    for (int32_t i = 0; i < self->get_childCount(); ++i)
        self->GetChild(i)->get_gameObject()->SetActive(false);
}

void ChildRevealer::Reveal()
{
    Transform* self = get_transform();
    for (int32_t i = 0; i < self->get_childCount(); ++i)
        self->GetChild(i)->get_gameObject()->SetActive(true);
    // The children are switched on before the move begins, so they are visible while it runs.
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Y, targetY}, {TweenKeys::Time, time}, {TweenKeys::Loop, 0}, {TweenKeys::Easing, easing}}));
}

void BallResetZone::OnTriggerEnter(Collider* other)
{
    // Other objects that enter keep their position.
    if (Gameplay::HasTag(other, GameNames::BallTag))
        other->get_transform()->set_position(Vector3{0.0f, 0.5f, 0.0f});
}

void CollisionIgnorer::Start()
{
    Collider* own = GetComponent<Collider>();
    // Missing entries are skipped rather than raised, so the list may have gaps.
    for (int32_t i = 0; colliders != nullptr && i < colliders->length; ++i)
        if (Object::op_Implicit(Item(colliders, i)))
            Physics::IgnoreCollision(Item(colliders, i), own, true);
}

void ImpactSound::OnCollisionEnter(Collision* collision)
{
    // Checked first, so a muted prop does no further work on a hit.
    if (muted)
        return;
    if (collision == nullptr)
        RaiseManagedNullReference();
    // The ball is recognised by its object name here, not by its tag as in BallResetZone; renaming
    // the ball would silence this sound.
    if (Gameplay::HasName(collision->get_gameObject(), GameNames::BallName))
        Gameplay::RequiredComponentOf<AudioSource>(this)->PlayOneShot(clip);
}

void ProfileBadge::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::RequiredComponentOf<ProgressFacade>(registry->GetProgressObject());
    SettingsRecord* settings = progress->GetSettings();
    if (settings == nullptr)
        RaiseManagedNullReference();
    Transform* self = get_transform();
    // Any variant other than 0 selects prefab B.
    GameObject* figure = Object::Instantiate<GameObject>(settings->PrefabVariant != 0 ? prefabB : prefabA, self->get_position(),
                                                         self->get_rotation());
    // Parented after being placed at the badge's position and rotation, so the figure follows the
    // badge from there.
    figure->get_transform()->set_parent(self);
    auto* lines = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
    // The order of the additions is the order of the lines: popup text, levels won, unlocked
    // count.
    ManagedListAdd<ManagedString*>(lines, settings->PopupText);
    ManagedListAdd<ManagedString*>(lines, Gameplay::Text(std::to_string(progress->GetCounters()->LevelsWon).c_str()));
    // With 12 unlocked entries the line reads 12, the separator, then 36.
    ManagedListAdd<ManagedString*>(lines, Gameplay::Text((std::to_string(progress->CountUnlocked()) + GameNames::EntryLabelSeparator +
                                                          std::to_string(kUnlockTotal)).c_str()));
    if (display == nullptr)
        RaiseManagedNullReference();
    // The list is handed over only when complete, so the display never holds a half-filled one
    // from here.
    display->lines = lines;
}

// ---- BonusPrize

namespace
{
// Returns the value so that a check and a call fit in one expression. A pointer that is not null
// but fails the engine's object test raises as well.
template<class T> T* Present(T* value)
{
    if (value == nullptr || !Object::op_Implicit(value))
        RaiseManagedNullReference();
    return value;
}

// A missing holder gives null instead of an error, which lets Start finish; the error comes later
// from Present, when the component is really needed.
template<class T> T* FoundOn(GameObject* holder)
{
    return Object::op_Implicit(holder) ? holder->GetComponent<T>() : nullptr;
}
}

void BonusPrize::Start()
{
    registry = SceneRegistry::Find();
    // Without a registry all three helpers keep their values, and the prize only fails once it is
    // used.
    if (registry == nullptr)
        return;
    points = FoundOn<HintBuilder>(registry->GetHintsObject());
    sounds = FoundOn<SoundEffects>(registry->GetSoundObject());
    cameraRig = FoundOn<CameraRig>(registry->GetCameraRigObject());
}

void BonusPrize::Reveal(int32_t revealedOutcome)
{
    // Stored before anything that can raise, since Award later reads the outcome to choose the
    // reward.
    outcome = revealedOutcome;
    revealed = true;
    Present(sounds)->PlayBonusProp();
    Present(prizeObject)->SetActive(true);
    Present(cameraRig)->SetTarget(Present(breaker)->get_gameObject());
    cameraRig->SetState(0);
    // The breaker is looked up and checked again when the delay is over, because it may have gone
    // in those two seconds.
    StartCoroutine(MakeDelayedRoutine(this, 2.0f, [](GameRoutine& r) {
        // Ready, lit and thrown: the breaker's detonation at the prize target pays the award.
        ExplosiveBallVariant* thrown = Present(r.Owner<BonusPrize>()->breaker);
        // The order matters: the kind is set before the breaker is lit, and it is lit before it is
        // thrown.
        thrown->SetKind(1);
        thrown->Ignite();
        thrown->Launch();
        return false;
    }));
}

void BonusPrize::Award(int32_t count)
{
    // The reward is per counted piece: with a count of 3 and a reward of 50, 150 coins are
    // credited. A count of 0 credits 0 but still sends the message.
    const int32_t unit = Present(points)->RewardFor(outcome);
    points->GrantCoins(count * unit);
    // Sent after the credit, so a receiver that reads the coins sees the new amount. The message
    // requires a receiver on the notify object.
    Present(notifyObject)->SendMessage(Gameplay::Text(GameNames::PrizeAwardedMessage), nullptr, SendMessageOptions::RequireReceiver);
}

// The blocks from here on describe the classes to the managed runtime. PickSpawnEntry and
// HandOutPickupServices are free functions and have no entry.
ZELKO_BEGIN_MANAGED_CLASS(CollectionReward, GAME_ASSEMBLY, "", "CollectionReward", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(grants, kManagedFieldPrivate)
    ZELKO_METHOD(Grant, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CollectibleGroup, GAME_ASSEMBLY, "", "CollectibleGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(counter, kManagedFieldPrivate)
    ZELKO_METHOD(SetEffects, kManagedMethodPublic)
    ZELKO_METHOD(SetCounter, kManagedMethodPublic)
    ZELKO_METHOD(Distribute, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(KillZone, GAME_ASSEMBLY, "", "KillZone", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SpawnEntry, GAME_ASSEMBLY, "", "SpawnEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(prefab, kManagedFieldPublic)
    ZELKO_FIELD(weight, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CollectibleSpawner, GAME_ASSEMBLY, "", "CollectibleSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_FIELD(interval, kManagedFieldPublic)
    ZELKO_FIELD(firstDelay, kManagedFieldPublic)
    ZELKO_FIELD(guardA, kManagedFieldPublic)
    ZELKO_FIELD(guardB, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(started, kManagedFieldPrivate)
    ZELKO_FIELD(root, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ChildRevealer, GAME_ASSEMBLY, "", "ChildRevealer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(targetY, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Reveal, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BallResetZone, GAME_ASSEMBLY, "", "BallResetZone", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CollisionIgnorer, GAME_ASSEMBLY, "", "CollisionIgnorer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(colliders, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ImpactSound, GAME_ASSEMBLY, "", "ImpactSound", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clip, kManagedFieldPublic)
    ZELKO_FIELD(muted, kManagedFieldPublic)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MarkerBehaviour, GAME_ASSEMBLY, "", "MarkerBehaviour", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ProfileBadge, GAME_ASSEMBLY, "", "ProfileBadge", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(prefabA, kManagedFieldPublic)
    ZELKO_FIELD(prefabB, kManagedFieldPublic)
    ZELKO_FIELD(display, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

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
