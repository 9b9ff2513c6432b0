/*
 * Registers the layout descriptor type and gives index-checked access to an array of descriptors.
 * A descriptor fetched with LayoutSlotOf is ready to be passed to GuiLayoutHelper, which turns it
 * into a rectangle.
 */
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/LayoutHelpers.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace LayoutHelpers;

GuiRectSpec* LayoutSlotOf(ManagedArrayOf<GuiRectSpec*>* layout, int32_t slot)
{
    // The array is checked for null first, then the slot at both ends: an array of 3 accepts 0 to
    // 2. An empty array refuses every slot.
    if (Required(layout)->length <= slot || slot < 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // The entry itself is not checked; a null one comes back as null and is caught by LayoutRect's
    // own check.
    return layout->At<GuiRectSpec*>(slot);
}

// The rows follow the declaration order of the struct; keep the two in step when a field is added.
ZELKO_BEGIN_MANAGED_CLASS(GuiRectSpec, GAME_ASSEMBLY, "", "GuiRectSpec", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(width, kManagedFieldPublic)
    ZELKO_FIELD(height, kManagedFieldPublic)
    ZELKO_FIELD(widthMode, kManagedFieldPublic)
    ZELKO_FIELD(heightMode, kManagedFieldPublic)
    ZELKO_FIELD(margins, kManagedFieldPublic)
    ZELKO_FIELD(pivot, kManagedFieldPublic)
    ZELKO_FIELD(anchor, kManagedFieldPublic)
    ZELKO_FIELD(offsetX, kManagedFieldPublic)
    ZELKO_FIELD(offsetY, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
