/*
 * Looks up custom styles in the GUI skin set at the moment of the call, and measures text in a
 * style so that its glyphs are requested early. The style from CustomStyleOf can be passed
 * straight to RequestStyleGlyphs.
 */
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/LayoutHelpers.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace LayoutHelpers;

void RequestStyleGlyphs(ZelkoEngine::GUIStyle* style, const char* characters)
{
    // The measured size is dropped; the call is made for the text layout it causes.
    Required(style)->CalcSize(ZelkoEngine::GUIContent::Temp(ScriptSupport::NameText(characters)));
}

ZelkoEngine::GUIStyle* CustomStyleOf(int32_t index)
{
    ManagedArrayOf<ZelkoEngine::GUIStyle*>* styles = Required(ZelkoEngine::GUI::get_skin())->get_customStyles();
    // Both ends are checked before the read: with 19 styles, 18 is the last valid index, and 19
    // and -1 raise.
    if (Required(styles)->length <= index || index < 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return styles->At<ZelkoEngine::GUIStyle*>(index);
}
