#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include <limits>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ScrollLists/LineScrollList.h"
#include "Game/Menus/ScrollLists/ScrollLists.h"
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

namespace ScrollListsHelpers
{
using ScriptSupport::kPhonePlayer;

constexpr float kFlickDistance = 10.0f;

enum Phase { kBegan = 0, kMoved = 1, kStationary = 2, kEnded = 3, kCanceled = 4 };

// A float to a 32-bit integer as the managed conversion of this platform does it: toward zero,
// and the integer minimum for a value outside the range (never undefined).
inline int32_t Truncate(double value)
{
    if (!(value > double(std::numeric_limits<int32_t>::min()) - 1.0 && value < double(std::numeric_limits<int32_t>::max()) + 1.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

inline float ScreenHeight()
{
    return float(ZelkoEngine::Screen::get_height());
}

inline ManagedString* Label(const char* prefix, int32_t index)
{
    return Concat({NameText(prefix), Number(index)});
}

// Button i of a list is drawn while it overlaps the visible band along the scroll axis.
inline bool Visible(float start, float size, float scroll, float viewport)
{
    return scroll <= start + size && start <= scroll + viewport;
}

// The lists of one row (alongX, HorizontalScrollList) or one column (VerticalScrollList) share
// their touch step and their drawing. A list's scroll offset runs against the touch along x and
// with it along y (the screen's y grows upward, the list's downward).
inline float Along(bool alongX, Vector2 vector)
{
    return alongX ? vector.x : vector.y;
}

inline void ScrollBy(float& scroll, bool alongX, float distance)
{
    if (alongX)
        scroll -= distance;
    else
        scroll += distance;
}

// A touch that begins selects the item under it, which a release logs as a tap; a move drops the
// selection and scrolls; a release after a move flicks; with no single touch the list coasts.
template<class List> void ScrollWithTouch(List* list, float& scroll, bool alongX)
{
    Touch touch{};
    if (!ScrollTouch::SingleTouch(touch))
    {
        list->selected = -1;
        ScrollBy(scroll, alongX, ScrollTouch::CoastStep(list->flickSpeed, list->releaseTime));
        return;
    }
    switch (touch.get_phase())
    {
        case kBegan: list->selected = list->IndexAt(Along(alongX, touch.get_position())); break;
        case kCanceled: list->selected = -1; break;
        case kMoved:
            list->selected = -1;
            ScrollBy(scroll, alongX, Along(alongX, touch.get_positionDelta()));
            break;
        case kEnded:
            if (list->selected >= 0)
                ScrollTouch::Log(GameNames::ScrollTapLogPrefix, list->selected);
            else
                ScrollTouch::Flick(list->flickSpeed, list->releaseTime, Along(alongX, touch.get_positionDelta()), touch.get_timeDelta());
            break;
        default: break;
    }
}

// The list's items in its scroll view, as buttons where they are in sight (scroll is read after
// the view begins, which sets it); a click logs the item.
template<class List> void DrawItems(List* list, const float& scroll, bool alongX)
{
    const float width = list->itemWidth;
    const float height = list->itemHeight;
    const Rect viewport = alongX ? list->BeginList(width * float(list->count), height) : list->BeginList(width, height * float(list->count));
    for (int32_t i = 0; i < list->count; ++i)
    {
        const Rect button = alongX ? Rect{float(i) * width, 0, width, height} : Rect{0, float(i) * height, width, height};
        const bool inSight = alongX ? Visible(button.m_XMin, width, scroll, viewport.m_Width) : Visible(button.m_YMin, height, scroll, viewport.m_Height);
        if (!inSight)
            continue;
        ZelkoEngine::GUIStyle* style = i == list->selected ? list->selectedStyle : Needed(list->skin)->get_button();
        if (GUI::Button(button, Label(GameNames::ScrollLabelPrefix, i), style) && ScrollTouch::ClicksCount())
            ScrollTouch::Log(GameNames::ScrollClickLogPrefix, i);
    }
    GUI::EndScrollView();
}
}

template<class List, bool AlongX> void LineScrollList<List, AlongX>::Update()
{
    ScrollListsHelpers::ScrollWithTouch(static_cast<List*>(this), AlongX ? scrollX : scrollY, AlongX);
}

template<class List, bool AlongX> void LineScrollList<List, AlongX>::DrawWindow(int32_t)
{
    ScrollListsHelpers::DrawItems(static_cast<List*>(this), AlongX ? scrollX : scrollY, AlongX);
}

#define ZELKO_SCROLL_WINDOW_METHODS()                                                                                \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                       \
    ZELKO_METHOD(Update, kManagedMethodPrivate)                                                                      \
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)                                                                       \
    ZELKO_METHOD(DrawWindow, kManagedMethodPrivate)

// The registration rows of a LineScrollList, after its class's first line.
#define ZELKO_LINE_SCROLL_LIST_MEMBERS()                                                                             \
    ZELKO_FIELD(selected, kManagedFieldPrivate)                                                                      \
    ZELKO_FIELD(count, kManagedFieldPublic)                                                                          \
    ZELKO_SCROLL_WINDOW_METHODS()                                                                                    \
    ZELKO_METHOD(IndexAt, kManagedMethodPublic)
