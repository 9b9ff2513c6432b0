/*
 * Finds which item of a one-column list lies under a touch; the touch step and the drawing come
 * from the shared line list templates, which call IndexAt when a touch begins.
 */
#include "Game/Menus/ScrollLists/VerticalScrollList.h"
#include <cmath>
#include <limits>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ScrollLists/HorizontalScrollList.h"
#include "Game/Menus/ScrollLists/ScrollGrid.h"
#include "Game/Menus/ScrollLists/ScrollListBase.h"
#include "Game/Menus/ScrollLists/ScrollLists.h"
#include "Game/Menus/ScrollLists/ScrollListsHelpers.h"
#include "Game/Menus/ScrollLists/TouchScrollScreen.h"
#include "Game/Menus/ScrollLists/WindowScrollList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScrollListsHelpers; // and the family's using-declarations, which it makes

int32_t VerticalScrollList::IndexAt(float y)
{
    // The touch's y counts from the bottom, so it is flipped first. On a screen 600 high, y 400 is
    // 200 from the top; less a margin of 20 and an inset of 10, plus a scrollY of 180, that is
    // 350, or item 3 at a height of 100.
    return ItemAt(scrollY + (ScreenHeight() - y) - marginY - insetY, itemHeight, count);
}

ZELKO_BEGIN_MANAGED_CLASS(VerticalScrollList, GAME_ASSEMBLY, "", "VerticalScrollList", WindowScrollList)
    ZELKO_LINE_SCROLL_LIST_MEMBERS()
ZELKO_END_MANAGED_CLASS()
