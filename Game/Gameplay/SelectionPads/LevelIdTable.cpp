/*
 * Turns a pad number, counted from 1, into the level id stored for it in the levelIds array.
 */
#include "Game/Gameplay/SelectionPads/LevelIdTable.h"
#include "Game/Gameplay/SelectionPads/SelectionPadsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace SelectionPadsHelpers;

int32_t LevelIdTable::GetLevelId(int32_t pad)
{
    // Both ends are checked before the access: with four ids, pad 1 reads entry 0, pad 4 reads
    // entry 3, and pads 0 and 5 raise.
    if (pad < 1 || pad > Required(levelIds)->length)
        RaiseIndex();
    return levelIds->At<int32_t>(pad - 1);
}

ZELKO_BEGIN_MANAGED_CLASS(LevelIdTable, GAME_ASSEMBLY, "", "LevelIdTable", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(levelIds, kManagedFieldPublic)
    ZELKO_METHOD(GetLevelId, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
