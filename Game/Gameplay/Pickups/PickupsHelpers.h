/*
 * Holds the common life of the flag pickups as templates over the pickup class. A pickup's Start
 * first fills its sounds and record, then calls StartFlagPickup, which fixes the slot, finds the
 * hint and drops a pickup already taken. Its trigger calls TakeFlagPickup with the same flag array
 * and a callable that stores the record.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace PickupsHelpers
{
using Gameplay::SoundsOf;

using Gameplay::Required;

// The shared start of the two flag pickups over their record's flags.
template<class Pickup> void StartFlagPickup(Pickup* self, ManagedArrayOf<bool>* flags, GameObject* hintObject)
{
    // The slot is copied once, so a later change to flagIndex does not alter which flag is tested
    // or set.
    self->flagSlot = self->flagIndex;
    // The hint is optional: a scene without the popup object shows none.
    if (!ObjectExists(self->hintPopup) && Object::op_Implicit(hintObject))
        self->hintPopup = ComponentOfClass<HintPopup>(hintObject);
    // With flagIndex 2, a true flag 2 removes the pickup here; a false one leaves it waiting for a
    // ball.
    if (Gameplay::FlagAt(flags, self->flagSlot))
        Object::Destroy(self->get_gameObject(), 0.0f);
}

// Sets the flag, saves the record through save, shows the hint and removes the pickup.
template<class Pickup, class Save> void TakeFlagPickup(Pickup* self, Collider* other, ManagedArrayOf<bool>* flags, Save save)
{
    // Anything but a ball leaves the flag, the record and the pickup untouched.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(self->sounds)->PlayBonusProp();
    // FlagAt gives access to the array element itself, so the assignment changes the record's own
    // array.
    Gameplay::FlagAt(flags, self->flagSlot) = true;
    // Must follow the assignment, or the record would be stored with the flag still unset.
    save();
    // A pickup without a hint is still taken and saved.
    if (ObjectExists(self->hintPopup))
        self->hintPopup->Show(true);
    Object::Destroy(self->get_gameObject(), 0.0f);
}
}

// CLASS must declare these seven fields and both methods under exactly these names; #CLASS turns
// the argument into the registered class name.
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
