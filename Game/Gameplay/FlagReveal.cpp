/*
 * Shows two objects at scene start while a once-flag is unset, and later sends the first one a
 * message. Start finds the flags through the scene registry and decides whether to start the
 * routine. RevealRoutine switches the objects on and leaves the delayed message to
 * MakeDelayedRoutine. The flag is only read here, so the reveal repeats at later starts until
 * other code sets it.
 */
#include "Game/Gameplay/FlagReveal.h"
#include "Game/Gameplay/AllLevelsHint.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/FlagSwitch.h"
#include "Game/Gameplay/FocusZone.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LowCounterHint.h"
#include "Game/Gameplay/ProgressProps.h"
#include "Game/Gameplay/RewardSpawner.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Menus/LevelSelectScreen.h"
#include "Game/Menus/AnimatedOverlayScreen.h"
#include "Game/Menus/BannerDropScreen.h"
#include "Game/Menus/ExitZonePopup.h"
#include "Game/Menus/PointsLabelScreen.h"
#include "Game/Menus/RandomThemeLayoutSet.h"
#include "Game/Menus/RandomThemeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SaveManager.h"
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
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void FlagReveal::Start()
{
    registry = Gameplay::RequiredRegistry();
    // The once-flags object is optional here, unlike the registry: without it onceFlags is left as
    // it was.
    if (Object::op_Implicit(registry->GetOnceFlagsObject()))
        onceFlags = registry->GetOnceFlagsObject()->GetComponent<OnceFlags>();
    // An empty flagName turns the reveal off. The routine is started by its name as text, so
    // renaming RevealRoutine means keeping that name and the method table below in step.
    if (!System::StringOperations::IsNullOrEmpty(flagName) && !IsOnceFlagSet(onceFlags, flagName))
        StartCoroutine(Gameplay::Text(GameNames::RevealRoutineMethod));
}

System::Collections::IEnumerator* FlagReveal::RevealRoutine()
{
    // Both objects are tested before either is switched on, so a missing one raises with neither
    // shown.
    if (!Object::op_Implicit(shownAlso) || !Object::op_Implicit(shownFirst))
        RaiseManagedNullReference();
    // These calls run while the routine object is being made, not in its first step, so the
    // objects appear before the wait begins.
    shownAlso->SetActive(true);
    shownFirst->SetActive(true);
    // The step is a plain function pointer, so the lambda can capture nothing and gets this
    // behaviour back through the routine's owner.
    return MakeDelayedRoutine(this, kRevealWait, [](GameRoutine& r) {
        FlagReveal* self = r.Owner<FlagReveal>();
        // Tested again because the object may have been destroyed during the 9 s wait.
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
