/*
 * Decides, once when the component starts, what stands at the two reward places of a level. Start
 * reaches the progress data through the scene registry and applies one rule to pair A and then to
 * pair B, each with its own flag, unlock, placeholder, prefab and point. Progress is only read
 * here, so running it changes the scene but not the player's record.
 */
#include "Game/Gameplay/RewardSpawner.h"
#include "Game/Gameplay/AllLevelsHint.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/FlagReveal.h"
#include "Game/Gameplay/FlagSwitch.h"
#include "Game/Gameplay/FocusZone.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LowCounterHint.h"
#include "Game/Gameplay/ProgressProps.h"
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
#include "Game/Services/ProgressFacade.h"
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

namespace
{
// One pair of the reward spawner: the placeholder goes when the reward was claimed, else the
// reward appears at its point while its unlock holds.
void SpawnReward(ProgressFacade* progress, int32_t flag, int32_t unlock, GameObject* placeholder, GameObject* prefab, Transform* point)
{
    // The claimed flag is tested first and wins: with the flag set and the unlock held as well,
    // the placeholder goes and no second reward appears. With neither, both branches are skipped
    // and the placeholder stays.
    if (Gameplay::FlagAt(progress->GetNamedFlags()->Flags, flag))
        Object::Destroy(placeholder, 0.0f);
    else if (progress->IsUnlocked(unlock))
    {
        // The point is checked only on this branch, so a pair without one goes unnoticed until its
        // unlock holds. The placeholder is not destroyed here and stays in the scene with the new
        // reward.
        if (!Object::op_Implicit(point))
            RaiseManagedNullReference();
        Object::Instantiate<GameObject>(prefab, point->get_position(), point->get_rotation());
    }
}
}

// Nothing repeats the check, so a flag or unlock that changes later has no effect on this
// instance.
void RewardSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    // SpawnReward reads the flags through this pointer at once, so a missing component is raised
    // before either pair is touched.
    if (progress == nullptr)
        RaiseManagedNullReference();
    SpawnReward(progress, kFlagA, kUnlockA, placeholderA, prefabA, pointA);
    SpawnReward(progress, kFlagB, kUnlockB, placeholderB, prefabB, pointB);
}

// Start only reads the public prefab, point and placeholder fields, so they must be set before it
// runs; it fills the two private ones itself.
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
