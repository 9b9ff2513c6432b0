/*
 * Turns one finger's touch into a selected item or a change of scrollX, then draws the row from
 * that state. Update reads the touch each frame and writes selected, scrollX and the flick fields;
 * DrawWindow only reads selected and scrollX to pick styles and leave out buttons beyond the
 * viewport. IndexAt must use the same item spacing as DrawWindow, or a touch selects a different
 * button from the one under the finger.
 */
#include "Game/Menus/ScrollLists/HorizontalScrollList.h"
#include <cmath>
#include <limits>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ScrollLists/ScrollGrid.h"
#include "Game/Menus/ScrollLists/ScrollListBase.h"
#include "Game/Menus/ScrollLists/ScrollLists.h"
#include "Game/Menus/ScrollLists/ScrollListsHelpers.h"
#include "Game/Menus/ScrollLists/TouchScrollScreen.h"
#include "Game/Menus/ScrollLists/VerticalScrollList.h"
#include "Game/Menus/ScrollLists/WindowScrollList.h"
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

// Converts a screen x into a distance along the content. With scrollX 150, x 100, marginX 20 and
// insetX 10 it is 220, inside the button drawn from 200 to 300 when itemWidth is 100.
int32_t HorizontalScrollList::IndexAt(float x)
{
    return ItemAt(scrollX + x - marginX - insetX, itemWidth, count);
}

void HorizontalScrollList::Update()
{
    Touch touch{};
    if (!ScrollTouch::SingleTouch(touch))
    {
        selected = -1;
        scrollX -= ScrollTouch::CoastStep(flickSpeed, releaseTime);
        return;
    }
    switch (touch.get_phase())
    {
        case kBegan: selected = IndexAt(touch.get_position().x); break;
        case kCanceled: selected = -1; break;
        case kMoved:
            selected = -1;
            // Subtracted so that the content follows the finger: moving 12 points right takes
            // scrollX from 100 to 88. The coasting step is subtracted for the same reason.
            scrollX -= touch.get_positionDelta().x;
            break;
        case kEnded:
            // A selection that survived until the lift means the finger never moved, so this is a
            // tap.
            if (selected >= 0)
                ScrollTouch::Log(GameNames::ScrollTapLogPrefix, selected);
            else
                ScrollTouch::Flick(flickSpeed, releaseTime, touch.get_positionDelta().x, touch.get_timeDelta());
            break;
        default: break;
    }
}

void HorizontalScrollList::DrawWindow(int32_t)
{
    const Rect viewport = BeginList(itemWidth * float(count), itemHeight);
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect button{float(i) * itemWidth, 0, itemWidth, itemHeight};
        if (!Visible(button.m_XMin, itemWidth, scrollX, viewport.m_Width))
            continue;
        ZelkoEngine::GUIStyle* style = i == selected ? selectedStyle : Needed(skin)->get_button();
        // The button call stands first because it also draws; testing ClicksCount first would
        // leave the phone player without buttons.
        if (GUI::Button(button, Label(GameNames::ScrollLabelPrefix, i), style) && ScrollTouch::ClicksCount())
            ScrollTouch::Log(GameNames::ScrollClickLogPrefix, i);
    }
    GUI::EndScrollView();
}

ZELKO_BEGIN_MANAGED_CLASS(HorizontalScrollList, GAME_ASSEMBLY, "", "HorizontalScrollList", WindowScrollList)
    ZELKO_FIELD(selected, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_SCROLL_WINDOW_METHODS()
    ZELKO_METHOD(IndexAt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
