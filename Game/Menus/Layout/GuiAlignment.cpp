/*
 * Registers GuiAlignment, the pair of axis codes that a GuiRectSpec holds twice, as its anchor and
 * as its pivot.
 */
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

// Both codes are plain integers with no range check here; GuiLayoutHelper::LayoutRect treats a
// value other than 1 or 2 as 0, the left or top.
ZELKO_BEGIN_MANAGED_CLASS(GuiAlignment, GAME_ASSEMBLY, "", "GuiAlignment", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(horizontal, kManagedFieldPublic)
    ZELKO_FIELD(vertical, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
