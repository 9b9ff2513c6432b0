/*
 * Gives the checker and probe sources a short name for the achievement table and one shared way to
 * get from the scene registry to the progress facade.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AchievementNotices.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using Notices = AchievementNotices;

namespace AchievementCheckerHelpers
{
// The null check sits here, so callers can use the result directly. The registry itself must not
// be null; callers pass what SceneRegistry::Require returned.
inline ProgressFacade* FacadeOf(SceneRegistry* registry)
{
    return ManagedNonNull(SceneRegistry::ComponentOf<ProgressFacade>(registry->GetProgressObject()));
}
}
