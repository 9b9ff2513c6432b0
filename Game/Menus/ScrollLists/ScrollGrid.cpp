/*
 * Runs a two-way scrolling grid in which a selection is a row and column pair. Update turns the
 * touch into a cell through CellAt or into changes of scrollX and scrollY, and DrawWindow lays out
 * the cells from those offsets. A drag moves both axes, while a flick uses the vertical movement
 * alone.
 */
#include "Game/Menus/ScrollLists/ScrollGrid.h"
#include <cmath>
#include <limits>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/ScrollLists/HorizontalScrollList.h"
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

// Touch y is measured from the bottom of the screen and rows are counted from the top, hence the
// flip: on a screen 480 high, a touch at y 400 is 80 from the top before margin, inset and scroll
// are applied. x needs no flip.
void ScrollGrid::CellAt(float x, float y, int32_t* row, int32_t* column)
{
    *row = ItemAt(scrollY + (ScreenHeight() - y) - marginY - insetY, itemHeight, rowCount);
    *column = ItemAt(scrollX + x - marginX - insetX, itemWidth, columnCount);
}

void ScrollGrid::Update()
{
    Touch touch{};
    if (!ScrollTouch::SingleTouch(touch))
    {
        selectedRow = selectedColumn = -1;
        // One speed, measured along y: the grid coasts vertically only.
        scrollY += ScrollTouch::CoastStep(flickSpeed, releaseTime);
        return;
    }
    switch (touch.get_phase())
    {
        case kBegan:
            // Putting a finger down stops a running coast. Without this, a tap would leave the old
            // speed in place for CoastStep to use after the lift.
            flickSpeed = 0.0f;
            CellAt(touch.get_position().x, touch.get_position().y, &selectedRow, &selectedColumn);
            break;
        case kCanceled: selectedRow = selectedColumn = -1; break;
        case kMoved:
            selectedRow = selectedColumn = -1;
            // The signs differ because y grows upwards: a finger moving up raises scrollY and
            // shows lower rows, while one moving right lowers scrollX.
            scrollY += touch.get_positionDelta().y;
            scrollX -= touch.get_positionDelta().x;
            break;
        case kEnded:
            // Both indices must be valid for a tap. Otherwise only the y movement counts, so a
            // lift after 40 points sideways and 3 points up starts no flick.
            if (selectedRow >= 0 && selectedColumn >= 0)
                ZelkoEngine::Debug::Log(Concat({NameText(GameNames::ScrollTapLogPrefix), Label(GameNames::ScrollRowPrefix, selectedRow),
                                                Label(GameNames::ScrollColumnPrefix, selectedColumn)}));
            else
                ScrollTouch::Flick(flickSpeed, releaseTime, touch.get_positionDelta().y, touch.get_timeDelta());
            break;
        default: break;
    }
}

void ScrollGrid::DrawWindow(int32_t)
{
    const Rect viewport = BeginList(itemWidth * float(columnCount), itemHeight * float(rowCount));
    for (int32_t row = 0; row < rowCount; ++row)
        for (int32_t column = 0; column < columnCount; ++column)
        {
            const Rect button{float(column) * itemWidth, float(row) * itemHeight, itemWidth, itemHeight};
            // Tests the row's vertical span only, so cells scrolled out sideways are still
            // submitted. Each position comes from the indices, so skipping a row does not shift
            // the others.
            if (!Visible(button.m_YMin, itemHeight, scrollY, viewport.m_Height))
                continue;
            // A cleared selection is -1 in both fields and matches no cell, since the loops start
            // at 0.
            const bool isSelected = row == selectedRow && column == selectedColumn;
            ManagedString* label = Concat({Label(GameNames::ScrollRowPrefix, row), Label(GameNames::ScrollColumnPrefix, column)});
            if (GUI::Button(button, label, isSelected ? selectedStyle : Needed(skin)->get_button()) && ScrollTouch::ClicksCount())
                ZelkoEngine::Debug::Log(Concat({NameText(GameNames::ScrollClickLogPrefix), label}));
        }
    // Stays outside the loops so that the view is closed even when rowCount or columnCount is 0.
    GUI::EndScrollView();
}

ZELKO_BEGIN_MANAGED_CLASS(ScrollGrid, GAME_ASSEMBLY, "", "ScrollGrid", WindowScrollList)
    ZELKO_FIELD(selectedRow, kManagedFieldPrivate)
    ZELKO_FIELD(selectedColumn, kManagedFieldPrivate)
    ZELKO_FIELD(rowCount, kManagedFieldPublic)
    ZELKO_FIELD(columnCount, kManagedFieldPublic)
    ZELKO_SCROLL_WINDOW_METHODS()
ZELKO_END_MANAGED_CLASS()
