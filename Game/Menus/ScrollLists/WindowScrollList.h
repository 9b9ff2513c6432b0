#pragma once
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/ScrollLists/ScrollListBase.h"

// The window the three logging lists draw in.
struct WindowScrollList : ScrollListBase
{
    float itemWidth;
    float itemHeight;
    float marginX;
    float marginY;
    float insetX;
    float insetY;
    float windowX;
    float windowY;
    float windowWidth;
    float windowHeight;

    // The window over the screen less the margins, drawing with the list's DrawWindow.
    void DrawInWindow(ManagedClass* listClass);
    // The scroll view inside the window over the content; returns the viewport's height and width.
    ZelkoEngine::Rect BeginList(float contentWidth, float contentHeight);
    // Whole items from the touch's distance into the list along an axis, capped at the count.
    static int32_t ItemAt(float distance, float size, int32_t count);
    ZELKO_MANAGED_CLASS();
};
