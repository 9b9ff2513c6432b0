/*
 * Gathers the headers the pickup sources need and holds the code two flag pickups have in common.
 * A pickup's Start gets its SoundEffects through SoundsOf, then calls StartFlagPickup; its trigger
 * calls TakeFlagPickup, which relies on the slot, hint and sounds stored earlier. The flag array
 * and the record that the save callable stores have to belong together. A source can include this
 * header or the one in the Pickups folder but not both, since the two define the same templates
 * and macro.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/SpinLoop.h"
#include "Game/Gameplay/Spinner.h"
#include "Game/Gameplay/Spinners.h"
#include "Game/Gameplay/SwingSpinner.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace PickupsHelpers
{
// Reads the sound object from the registry without testing the registry, so callers pass one they
// have already obtained. The result is meant to go through Required before use.
inline SoundEffects* SoundsOf(SceneRegistry* registry)
{
    return Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
}

// Turns a null pointer into a managed null reference exception at the point of use, and otherwise
// returns the pointer so that a call can be chained to it.
inline SoundEffects* Required(SoundEffects* sounds)
{
    if (sounds == nullptr)
        RaiseManagedNullReference();
    return sounds;
}

// The shared start of the two flag pickups over their record's flags.
template<class Pickup> void StartFlagPickup(Pickup* self, ManagedArrayOf<bool>* flags, GameObject* hintObject)
{
    // Both helpers index by flagSlot, never by flagIndex, so the flag tested here is the one set
    // later even if flagIndex changes in between.
    self->flagSlot = self->flagIndex;
    // The hint is optional: a scene without the popup object shows none.
    if (!Object::op_Implicit(self->hintPopup) && Object::op_Implicit(hintObject))
        self->hintPopup = hintObject->GetComponent<HintPopup>();
    // Checked once, at start: with flagIndex 4, a true flag 4 destroys the pickup before it can be
    // taken again, while a false one leaves it in place. A flag set later by something else does
    // not remove it.
    if (Gameplay::FlagAt(flags, self->flagSlot))
        Object::Destroy(self->get_gameObject(), 0.0f);
}

// Sets the flag, saves the record through save, shows the hint and removes the pickup.
template<class Pickup, class Save> void TakeFlagPickup(Pickup* self, Collider* other, ManagedArrayOf<bool>* flags, Save save)
{
    // The tag test comes first, so debris or other props that touch the pickup cause no sound, no
    // save and no exception from the checks below.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    // A missing sound component raises here, before the flag changes, so the record is then
    // neither altered nor saved.
    Required(self->sounds)->PlayBonusProp();
    // FlagAt yields a reference into the array, not a copy; the record that owns the array sees
    // the change without a further step.
    Gameplay::FlagAt(flags, self->flagSlot) = true;
    // The callable takes no arguments and knows its own record. It has to run after the assignment
    // above, or the stored record would lack the new flag.
    save();
    // Tested again because Start may have found no popup, or the popup may have been destroyed
    // since; the pickup counts as taken either way.
    if (Object::op_Implicit(self->hintPopup))
        self->hintPopup->Show(true);
    // Last, because the steps above still use the pickup's fields.
    Object::Destroy(self->get_gameObject(), 0.0f);
}
}

// Makes the whole class table from the class name alone. The class must declare each listed field
// and method, and a field added to one pickup only cannot go in here, since the other would no
// longer compile.
#define ZELKO_FLAG_PICKUP_CLASS(CLASS)                                                                               \
    ZELKO_BEGIN_MANAGED_CLASS(CLASS, GAME_ASSEMBLY, "", #CLASS, ZelkoEngine::MonoBehaviour)                         \
        ZELKO_FIELD(flagIndex, kManagedFieldPublic)                                                                 \
        ZELKO_FIELD(hintPopup, kManagedFieldPublic)                                                                 \
        ZELKO_FIELD(registry, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(sounds, kManagedFieldPrivate)                                                                   \
        ZELKO_FIELD(progress, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(flags, kManagedFieldPrivate)                                                                    \
        ZELKO_FIELD(flagSlot, kManagedFieldPrivate)                                                                 \
        ZELKO_METHOD(Start, kManagedMethodPrivate)                                                                  \
        ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)                                                         \
    ZELKO_END_MANAGED_CLASS()
