#pragma once
// Numbered buttons in a scroll view that one finger drags, coasting for 0.25 s after a flick
// (from the flick speed down to half of it). A touch that begins on a button selects it until
// the finger moves; lifted there, the tap is logged (TouchScrollScreen then opens its fixed
// scene); lifted after a last movement of 10 points or more it flicks at that movement over the
// touch's time since the last frame (a time of 0 starts no flick). No touch or two and more
// clear the selection and let a flick coast on. VerticalScrollList, HorizontalScrollList and
// ScrollGrid draw in a window that fills the screen less a margin and only log their clicks;
// TouchScrollScreen is a horizontal strip of world buttons with a back button (form B), keeping
// the screen rectangle of every button drawn this pass for the touch hit test. Button clicks do
// nothing on the phone player, where only the touch model reacts. Main thread.
#include "Game/Menus/ScreenNavigation.h"

namespace ZelkoEngine { struct Touch; }

namespace ScrollTouch
{
// Exactly one touch: it is written out.
bool SingleTouch(ZelkoEngine::Touch& touch);
// A lift after a movement of at least 10 points starts a flick of that movement over the time
// (truncated to whole points per second); a time of 0 or less starts none.
void Flick(float& speed, float& releaseTime, float movement, float timeDelta);
// This frame's coasting step (0 when not coasting); ends the flick after 0.25 s.
float CoastStep(float& speed, float releaseTime);
// The click log line of a button, unless on the phone player.
bool ClicksCount();
void Log(const char* prefix, int32_t index);
}

// The touch state all four share and the speed rules.
struct ScrollListBase : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GUISkin* skin;
    ZelkoEngine::GUIStyle* selectedStyle;
    float flickSpeed;  // points per second along the scroll axis; 0 when not coasting
    float releaseTime; // Time.time when the flick's finger lifted
    float scrollX;
    float scrollY;

    ZELKO_MANAGED_CLASS();
};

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

struct VerticalScrollList : WindowScrollList
{
    int32_t selected;
    int32_t count;

    void Ctor() { selected = -1; }
    void Update();
    void OnGUI() { DrawInWindow(&s_ManagedClass); }
    void DrawWindow(int32_t id);
    int32_t IndexAt(float y);
    ZELKO_MANAGED_CLASS();
};

struct HorizontalScrollList : WindowScrollList
{
    int32_t selected;
    int32_t count;

    void Ctor() { selected = -1; }
    void Update();
    void OnGUI() { DrawInWindow(&s_ManagedClass); }
    void DrawWindow(int32_t id);
    int32_t IndexAt(float x);
    ZELKO_MANAGED_CLASS();
};

struct ScrollGrid : WindowScrollList
{
    int32_t selectedRow;
    int32_t selectedColumn;
    int32_t rowCount;
    int32_t columnCount;

    void Ctor() { selectedRow = selectedColumn = -1; }
    void Update();
    void OnGUI() { DrawInWindow(&s_ManagedClass); }
    void DrawWindow(int32_t id);
    // The row and column under the touch (each capped by its count).
    void CellAt(float x, float y, int32_t* row, int32_t* column);
    ZELKO_MANAGED_CLASS();
};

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
