/*
 * Gives the scroll lists their common window, scroll view and index arithmetic. DrawInWindow sizes
 * the window and names the list's DrawWindow as its callback; that callback opens the scroll view
 * through BeginList, which relies on the window size stored before. The scroll offsets are shared
 * with the lists' touch step.
 */
#include "Game/Menus/ScrollLists/WindowScrollList.h"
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
#include "Game/Menus/ScrollLists/VerticalScrollList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using ZelkoEngine::Input;
using ZelkoEngine::Rect;
using ZelkoEngine::Touch;
using ZelkoEngine::Vector2;
using namespace ScrollListsHelpers;

void WindowScrollList::DrawInWindow(ManagedClass* listClass)
{
    GUI::set_skin(skin);
    windowX = marginX;
    windowY = marginY;
    // The margin is taken off both sides: a screen 800 wide with marginX 50 leaves a window of
    // 700.
    windowWidth = float(ZelkoEngine::Screen::get_width()) - 2.0f * marginX;
    windowHeight = ScreenHeight() - 2.0f * marginY;
    // DrawWindow is looked up by name in the class passed in, because the concrete lists register
    // that method and this class does not.
    auto* function = static_cast<GUI::WindowFunction*>(
        System::CreateManagedDelegateByName(&GUI::WindowFunction::s_ManagedClass, this, listClass, "DrawWindow"));
    GUI::Window(0, Rect{windowX, windowY, windowWidth, windowHeight}, function, NameText(GameNames::ScrollWindowTitle));
}

Rect WindowScrollList::BeginList(float contentWidth, float contentHeight)
{
    const Rect viewport{insetX, insetY, windowWidth - 2.0f * insetX, windowHeight - 2.0f * insetY};
    const Vector2 position = GUI::BeginScrollView(viewport, Vector2{scrollX, scrollY}, Rect{0, 0, contentWidth, contentHeight}, false, false);
    // The caller's visibility test reads these offsets right after this call, so they must be
    // stored before it returns.
    scrollX = position.x;
    scrollY = position.y;
    return viewport;
}

int32_t WindowScrollList::ItemAt(float distance, float size, int32_t count)
{
    // The quotient is cut to whole items: 250 over a size of 100 gives item 2. A size of 0 makes
    // it infinite or not a number, which Truncate turns into the integer minimum, a negative index
    // that counts as no selection.
    const int32_t index = Truncate(double(distance) / double(size));
    return index < count ? index : count;
}

ZELKO_BEGIN_MANAGED_CLASS(WindowScrollList, GAME_ASSEMBLY, "", "WindowScrollList", ScrollListBase)
    ZELKO_FIELD(itemWidth, kManagedFieldPublic)
    ZELKO_FIELD(itemHeight, kManagedFieldPublic)
    ZELKO_FIELD(marginX, kManagedFieldPublic)
    ZELKO_FIELD(marginY, kManagedFieldPublic)
    ZELKO_FIELD(insetX, kManagedFieldPublic)
    ZELKO_FIELD(insetY, kManagedFieldPublic)
    ZELKO_FIELD(windowX, kManagedFieldPrivate)
    ZELKO_FIELD(windowY, kManagedFieldPrivate)
    ZELKO_FIELD(windowWidth, kManagedFieldPrivate)
    ZELKO_FIELD(windowHeight, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
