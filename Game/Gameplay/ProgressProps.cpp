/*
 * Holds scene props that look at saved progress when they start and then act once or wait for a
 * trigger. FlagSwitch and FlagReveal go by a named once flag, RewardSpawner by claimed and
 * unlocked rewards, and the two hint classes by credits or level results. Each finds its services
 * through the registry in Start and keeps them in fields. Delayed work runs as a coroutine started
 * by method name, so the method must be registered in the class tables at the end. FocusZone alone
 * reacts to balls, and switches the focus of the exit popup.
 */
#include "Game/Gameplay/ProgressProps.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/LevelSelectScreen.h"
#include "Game/Menus/Overlays.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SaveManager.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

// Looks up a once flag by the name typed into a prop: the name becomes its OnceFlagId number, and
// that number is the key in flags. Raises a null reference when flags is null, so a scene that
// names a flag needs the once flags object.
bool IsOnceFlagSet(OnceFlags* flags, ManagedString* memberName)
{
    const int64_t member = ParseManagedEnumName(ManagedClassOf<OnceFlagId>::Get(), memberName, false);
    if (flags == nullptr)
        RaiseManagedNullReference();
    return flags->IsSet(int32_t(member));
}

namespace
{
// SendMessage passes its argument as a managed object, so a plain bool has to be boxed first.
ManagedObject* Boxed(bool value)
{
    return BoxManagedValue(ManagedClassOf<bool>::Get(), &value);
}

// One pair of the reward spawner: the placeholder goes when the reward was claimed, else the
// reward appears at its point while its unlock holds.
void SpawnReward(ProgressFacade* progress, int32_t flag, int32_t unlock, GameObject* placeholder, GameObject* prefab, Transform* point)
{
    // The claimed flag wins over the unlock, so a claimed reward never appears again. With neither
    // claimed nor unlocked nothing happens and the placeholder stays; it also stays beside a
    // reward that is spawned.
    if (Gameplay::FlagAt(progress->GetNamedFlags()->Flags, flag))
        Object::Destroy(placeholder, 0.0f);
    else if (progress->IsUnlocked(unlock))
    {
        // The point is needed only on this path, so a pair without one raises only when its reward
        // is due.
        if (!Object::op_Implicit(point))
            RaiseManagedNullReference();
        Object::Instantiate<GameObject>(prefab, point->get_position(), point->get_rotation());
    }
}
}

// ---- FlagSwitch

void FlagSwitch::Ctor()
{
    // A new switch stays on for 3 s and then removes itself.
    onSeconds = 3;
    destroyWhenDone = true;
}

// Decides whether the switch turns on at all. Without a flag name it does; with one, the flag's
// state has to agree with whenNotSet.
void FlagSwitch::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
    // The once flags object is optional: without it onceFlags is not assigned, which matters only
    // when a flag name is given.
    if (Object::op_Implicit(registry->GetOnceFlagsObject()))
        onceFlags = registry->GetOnceFlagsObject()->GetComponent<OnceFlags>();
    // Loaded before any return, so a TurnOn called from outside later still gets the full time.
    timer = float(onSeconds);
    if (!System::StringOperations::IsNullOrEmpty(flagName))
    {
        flagWasSet = IsOnceFlagSet(onceFlags, flagName);
        // Equal values mean the condition fails. With whenNotSet true a set flag stops here and an
        // unset one goes on; with whenNotSet false it is the other way round.
        if (whenNotSet == flagWasSet)
            return;
    }
    if (startDelay > 0.0f)
        StartCoroutine(Gameplay::Text(GameNames::TurnOnLaterMethod));
    else
        TurnOn();
}

// The wait is built into the returned routine; the lambda gets the switch back through Owner
// instead of capturing this.
System::Collections::IEnumerator* FlagSwitch::TurnOnLater()
{
    return MakeDelayedRoutine(this, startDelay, [](GameRoutine& r) {
        r.Owner<FlagSwitch>()->TurnOn();
        return false;
    });
}

// Sends true to each target and lets Update start counting. Being public, it can also be called
// apart from Start, and then skips the flag test. It does not reload the timer, so a call while
// already on does not lengthen the time.
void FlagSwitch::TurnOn()
{
    if (sounds == nullptr)
        RaiseManagedNullReference();
    sounds->PlayPopup();
    active = true;
    activated = true;
    // A null list simply means no targets, but an empty place within the list raises a null
    // reference.
    for (int32_t i = 0; targets != nullptr && i < targets->length; ++i)
    {
        GameObject* target = targets->At<GameObject*>(i);
        if (!Object::op_Implicit(target))
            RaiseManagedNullReference();
        // RequireReceiver asks for a target that handles the message, so list only objects that
        // do.
        target->SendMessage(Gameplay::Text(GameNames::SwitchMessage), Boxed(true), SendMessageOptions::RequireReceiver);
    }
}

void FlagSwitch::Update()
{
    if (!active)
        return;
    // With onSeconds 3 and frames of 0.5 s, six updates bring the timer to 0 and the seventh turns
    // the switch off.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
    {
        // Reloaded first, so a switch that is kept can be turned on again for its full time.
        timer = float(onSeconds);
        TurnOff();
    }
}

void FlagSwitch::TurnOff()
{
    // A switch that is already off, or was never on, sends nothing and is not destroyed.
    if (!active)
        return;
    for (int32_t i = 0; targets != nullptr && i < targets->length; ++i)
    {
        GameObject* target = targets->At<GameObject*>(i);
        if (!Object::op_Implicit(target))
            RaiseManagedNullReference();
        target->SendMessage(Gameplay::Text(GameNames::SwitchMessage), Boxed(false), SendMessageOptions::RequireReceiver);
    }
    // Cleared after the messages: Update stops counting and a second TurnOff has no effect.
    active = false;
    // Destroys this component only, not its game object, so the object and the targets remain.
    if (destroyWhenDone && activated)
        Object::Destroy(this, 0.0f);
}

// ---- FlagReveal

void FlagReveal::Start()
{
    registry = Gameplay::RequiredRegistry();
    if (Object::op_Implicit(registry->GetOnceFlagsObject()))
        onceFlags = registry->GetOnceFlagsObject()->GetComponent<OnceFlags>();
    // Unlike FlagSwitch, an empty name does nothing here; the reveal runs only for a named flag
    // that is not yet set.
    if (!System::StringOperations::IsNullOrEmpty(flagName) && !IsOnceFlagSet(onceFlags, flagName))
        StartCoroutine(Gameplay::Text(GameNames::RevealRoutineMethod));
}

// Works in two stages: both objects are shown while the routine is being made, before any wait,
// and only the message to shownFirst is delayed.
System::Collections::IEnumerator* FlagReveal::RevealRoutine()
{
    if (!Object::op_Implicit(shownAlso) || !Object::op_Implicit(shownFirst))
        RaiseManagedNullReference();
    shownAlso->SetActive(true);
    shownFirst->SetActive(true);
    return MakeDelayedRoutine(this, kRevealWait, [](GameRoutine& r) {
        FlagReveal* self = r.Owner<FlagReveal>();
        // Checked a second time because the object may have been destroyed during the wait.
        if (!Object::op_Implicit(self->shownFirst))
            RaiseManagedNullReference();
        self->shownFirst->SendMessage(Gameplay::Text(GameNames::ActivateMessage));
        return false;
    });
}

// ---- RewardSpawner

void RewardSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    // The two pairs are judged separately, so one can lose its placeholder while the other spawns
    // its reward.
    SpawnReward(progress, kFlagA, kUnlockA, placeholderA, prefabA, pointA);
    SpawnReward(progress, kFlagB, kUnlockB, placeholderB, prefabB, pointB);
}

// ---- LowCounterHint

void LowCounterHint::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    // Equal counts as low: with a threshold of 10, 10 credits bring the hint and 11 do not.
    if (progress->GetCounters()->Credits <= threshold)
        StartCoroutine(Gameplay::Text(GameNames::HintLaterMethod));
}

// The popup is tested only when the wait is over, so a missing one raises then and not at start.
System::Collections::IEnumerator* LowCounterHint::ShowHintLater()
{
    return MakeDelayedRoutine(this, kHintWait, [](GameRoutine& r) {
        LowCounterHint* self = r.Owner<LowCounterHint>();
        if (!Object::op_Implicit(self->hintPopup))
            RaiseManagedNullReference();
        self->hintPopup->Show(true);
        return false;
    });
}

// ---- the all-levels hint and the focus zone

void AllLevelsHint::Start()
{
    // Shows the hint when every level of the world but the last is won and the last is not. A
    // level counts as won only with more player goals than opponent goals.
    registry = Gameplay::RequiredRegistry();
    levelScreen = Gameplay::RequiredComponentOf<LevelSelectScreen>(GameObject::Find(Gameplay::Text(GameNames::LevelSelectObjectName)));
    // Stops short of the last level, which has the opposite condition below: with 5 levels to a
    // world, 1 to 4 are tested here.
    for (int32_t level = 1; level < SaveManager::LevelsPerWorld; ++level)
    {
        LevelRecord* record = levelScreen->GetLevelRecord(level);
        // A missing record or a draw such as 2 to 2 counts as not won and ends the search without
        // a hint.
        if (record == nullptr || record->PlayerGoals <= record->OpponentGoals)
            return;
    }
    LevelRecord* last = levelScreen->GetLevelRecord(SaveManager::LevelsPerWorld);
    // A last level without a record has not been won, so the hint still follows.
    if (last != nullptr && last->PlayerGoals > last->OpponentGoals)
        return;
    StartCoroutine(Gameplay::Text(GameNames::HintLaterMethod));
}

// Started through the same name constant as the routine of LowCounterHint, so a new name has to be
// given to both methods and the constant together.
System::Collections::IEnumerator* AllLevelsHint::ShowHintLater()
{
    return MakeDelayedRoutine(this, kHintWait, [](GameRoutine& r) {
        AllLevelsHint* self = r.Owner<AllLevelsHint>();
        if (!Object::op_Implicit(self->hintPopup))
            RaiseManagedNullReference();
        self->hintPopup->Show(true);
        return false;
    });
}

void FocusZone::Start()
{
    registry = Gameplay::RequiredRegistry();
    focusScreen = Gameplay::RequiredComponentOf<ExitZonePopup>(GameObject::Find(Gameplay::Text(GameNames::ExitPopupObjectName)));
    hintPopup = Gameplay::RequiredComponentOf<HintPopup>(SceneRegistry::FindTaggedPopupObject());
    // The menu state and camera rig are not tested here; OnTriggerEnter raises if either is null.
    menuState = SceneRegistry::ComponentOf<MenuState>(registry->GetMenuStateObject());
    cameraRig = SceneRegistry::ComponentOf<CameraRig>(registry->GetCameraRigObject());
}

// Gives the exit popup the focus, but only for the ball the camera follows and only while the
// conditions below hold. They are tested at the moment of entry, so a ball already inside when
// they become true does not set the focus.
void FocusZone::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (cameraRig == nullptr || menuState == nullptr || hintPopup == nullptr || focusScreen == nullptr)
        RaiseManagedNullReference();
    Transform* followed = cameraRig->target;
    // Compares transforms, so a second ball rolling in while the camera follows the first is
    // ignored.
    if (!Object::op_Implicit(followed) || followed != other->get_transform() || !Gameplay::HasTag(followed->get_gameObject(), GameNames::BallTag))
        return;
    // Both the camera state and the menu mode must be 0, and the hint popup must have been shown
    // before.
    if (cameraRig->state != 0 || menuState->GetMode() != 0 || !hintPopup->wasShown)
        return;
    focusScreen->SetFocus(true);
}

// Takes the focus away without the camera and menu tests, so a change of state while the ball is
// inside cannot leave it set. A ball the camera does not follow clears it too.
void FocusZone::OnTriggerExit(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (focusScreen == nullptr)
        RaiseManagedNullReference();
    focusScreen->SetFocus(false);
}

// These tables must match the class declarations. Routines such as TurnOnLater, RevealRoutine and
// ShowHintLater are listed because StartCoroutine is given a name, not a pointer; leaving one out
// would compile but break its start.
ZELKO_BEGIN_MANAGED_CLASS(FlagSwitch, GAME_ASSEMBLY, "", "FlagSwitch", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(flagName, kManagedFieldPublic)
    ZELKO_FIELD(whenNotSet, kManagedFieldPublic)
    ZELKO_FIELD(onSeconds, kManagedFieldPublic)
    ZELKO_FIELD(destroyWhenDone, kManagedFieldPublic)
    ZELKO_FIELD(targets, kManagedFieldPublic)
    ZELKO_FIELD(startDelay, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(active, kManagedFieldPrivate)
    ZELKO_FIELD(activated, kManagedFieldPrivate)
    ZELKO_FIELD(flagWasSet, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(TurnOn, kManagedMethodPublic)
    ZELKO_METHOD(TurnOff, kManagedMethodPublic)
    ZELKO_METHOD(TurnOnLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FlagReveal, GAME_ASSEMBLY, "", "FlagReveal", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(flagName, kManagedFieldPublic)
    ZELKO_FIELD(shownFirst, kManagedFieldPublic)
    ZELKO_FIELD(shownAlso, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Idle1, kManagedMethodPublic)
    ZELKO_METHOD(Idle2, kManagedMethodPublic)
    ZELKO_METHOD(RevealRoutine, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RewardSpawner, GAME_ASSEMBLY, "", "RewardSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(prefabA, kManagedFieldPublic)
    ZELKO_FIELD(pointA, kManagedFieldPublic)
    ZELKO_FIELD(placeholderA, kManagedFieldPublic)
    ZELKO_FIELD(placeholderB, kManagedFieldPublic)
    ZELKO_FIELD(prefabB, kManagedFieldPublic)
    ZELKO_FIELD(pointB, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LowCounterHint, GAME_ASSEMBLY, "", "LowCounterHint", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hintPopup, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(threshold, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(ShowHintLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AllLevelsHint, GAME_ASSEMBLY, "", "AllLevelsHint", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hintPopup, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(levelScreen, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(ShowHintLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FocusZone, GAME_ASSEMBLY, "", "FocusZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(focusScreen, kManagedFieldPrivate)
    ZELKO_FIELD(hintPopup, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
