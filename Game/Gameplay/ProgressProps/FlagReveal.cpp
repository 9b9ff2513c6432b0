/*
 * Start decides from the once-flag whether anything happens at all, then hands over to
 * RevealRoutine by name. That routine works in two stages: both objects are shown as soon as it is
 * called, and the activate message follows when the wait is over. With the flag set, or with no
 * flag name, neither object is touched.
 */
#include "Game/Gameplay/ProgressProps/FlagReveal.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ProgressProps/ProgressProps.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void FlagReveal::Start()
{
    registry = Gameplay::RequiredRegistry();
    if (Object::op_Implicit(registry->GetOnceFlagsObject()))
        onceFlags = registry->GetOnceFlagsObject()->GetComponent<OnceFlags>();
    // The empty name is ruled out first because the flag lookup raises on a name it does not know.
    if (!System::StringOperations::IsNullOrEmpty(flagName) && !IsOnceFlagSet(onceFlags, flagName))
        StartCoroutine(Gameplay::Text(GameNames::RevealRoutineMethod));
}

System::Collections::IEnumerator* FlagReveal::RevealRoutine()
{
    // Both objects are checked before either is shown, so a missing one never leaves the other
    // shown alone.
    if (!Object::op_Implicit(shownAlso) || !Object::op_Implicit(shownFirst))
        RaiseManagedNullReference();
    // These calls stand outside the delayed part and so run before the wait begins.
    shownAlso->SetActive(true);
    shownFirst->SetActive(true);
    return MakeDelayedRoutine(this, kRevealWait, [](GameRoutine& r) {
        FlagReveal* self = r.Owner<FlagReveal>();
        // The object is checked again because it may have been destroyed during the 9 s.
        if (!Object::op_Implicit(self->shownFirst))
            RaiseManagedNullReference();
        self->shownFirst->SendMessage(Gameplay::Text(GameNames::ActivateMessage));
        return false;
    });
}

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
