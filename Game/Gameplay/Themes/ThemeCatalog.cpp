/*
 * Registers ThemeCatalog as a component whose single public field, entries, holds the theme list
 * that ThemeAssets reads.
 */
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

ZELKO_BEGIN_MANAGED_CLASS(ThemeCatalog, GAME_ASSEMBLY, "", "ThemeCatalog", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
