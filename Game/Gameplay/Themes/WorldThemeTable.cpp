/*
 * Registers WorldThemeTable as a behaviour whose one public field, items, holds the list; no
 * methods are registered for it.
 */
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Gameplay/Themes/WorldThemeItemList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

ZELKO_BEGIN_MANAGED_CLASS(WorldThemeTable, GAME_ASSEMBLY, "", "WorldThemeTable", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(items, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
