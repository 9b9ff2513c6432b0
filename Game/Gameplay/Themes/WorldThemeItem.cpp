/*
 * Registers WorldThemeItem as a public, serializable managed class with its three integers as
 * public fields, so that scene data can fill them by name.
 */
#include "Game/Gameplay/Themes/WorldThemeItem.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

ZELKO_BEGIN_MANAGED_CLASS(WorldThemeItem, GAME_ASSEMBLY, "", "WorldThemeItem", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(Value, kManagedFieldPublic)
    ZELKO_FIELD(ThemeId, kManagedFieldPublic)
    ZELKO_FIELD(AlternativeThemeId, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
