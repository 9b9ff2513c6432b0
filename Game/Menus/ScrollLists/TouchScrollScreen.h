#pragma once
// A touch that begins on a button selects it until the finger moves; lifted there, the tap is
// logged (TouchScrollScreen then opens its fixed scene); lifted after a last movement of 10 points
// or more it flicks at that movement over the touch's time since the last frame (a time of 0 starts
// no flick). TouchScrollScreen is a horizontal strip of world buttons with a back button (form B),
// keeping the screen rectangle of every button drawn this pass for the touch hit test. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct TouchScrollScreen : ClipMenuScreen
{
    ZelkoEngine::GUISkin* skin;
    ZelkoEngine::GUIStyle* selectedStyle;
    GuiRectSpec* screenGroup;
    GuiRectSpec* scrollArea;
    GuiRectSpec* backButton;
    int32_t selected;
    float flickSpeed;
    float releaseTime;
    float scrollX;
    float scrollY;
    int32_t count;
    float buttonWidth;
    float buttonHeight;
    ManagedArrayOf<ZelkoEngine::Rect>* hitRects; // count screen rectangles, made at start-up

    void Ctor() { selected = -1; }
    void Start();
    void Update();
    void OnGUI();
    int32_t FindButtonAt(ZelkoEngine::Vector2 position);
    int32_t IndexOfRectAt(ZelkoEngine::Vector2 point);
    ZELKO_MANAGED_CLASS();
};
