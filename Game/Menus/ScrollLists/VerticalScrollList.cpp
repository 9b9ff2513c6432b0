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

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using ZelkoEngine::Input;
using ZelkoEngine::Rect;
using ZelkoEngine::Touch;
using ZelkoEngine::Vector2;
using namespace ScrollListsHelpers;

int32_t VerticalScrollList::IndexAt(float y)
{
    return ItemAt(scrollY + (ScreenHeight() - y) - marginY - insetY, itemHeight, count);
}

void VerticalScrollList::Update()
{
    Touch touch{};
    if (!ScrollTouch::SingleTouch(touch))
    {
        selected = -1;
        scrollY += ScrollTouch::CoastStep(flickSpeed, releaseTime);
        return;
    }
    switch (touch.get_phase())
    {
        case kBegan: selected = IndexAt(touch.get_position().y); break;
        case kCanceled: selected = -1; break;
        case kMoved:
            selected = -1;
            scrollY += touch.get_positionDelta().y;
            break;
        case kEnded:
            if (selected >= 0)
                ScrollTouch::Log(GameNames::ScrollTapLogPrefix, selected);
            else
                ScrollTouch::Flick(flickSpeed, releaseTime, touch.get_positionDelta().y, touch.get_timeDelta());
            break;
        default: break;
    }
}

void VerticalScrollList::DrawWindow(int32_t)
{
    const Rect viewport = BeginList(itemWidth, itemHeight * float(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect button{0, float(i) * itemHeight, itemWidth, itemHeight};
        if (!Visible(button.m_YMin, itemHeight, scrollY, viewport.m_Height))
            continue;
        ZelkoEngine::GUIStyle* style = i == selected ? selectedStyle : Needed(skin)->get_button();
        if (GUI::Button(button, Label(GameNames::ScrollLabelPrefix, i), style) && ScrollTouch::ClicksCount())
            ScrollTouch::Log(GameNames::ScrollClickLogPrefix, i);
    }
    GUI::EndScrollView();
}

ZELKO_BEGIN_MANAGED_CLASS(VerticalScrollList, GAME_ASSEMBLY, "", "VerticalScrollList", WindowScrollList)
    ZELKO_FIELD(selected, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_SCROLL_WINDOW_METHODS()
    ZELKO_METHOD(IndexAt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
