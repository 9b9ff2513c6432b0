/*
 * Scrolls rows, columns and grids of buttons by finger and draws the part in view. Update follows
 * a single touch: its start picks an item, movement drops the pick and shifts the offset, and its
 * end counts as a tap or as a flick that coasts on afterwards. The drawing methods pass the same
 * scrollX and scrollY to the GUI scroll view and store what it returns, so both paths share one
 * offset. Touch y grows upward and GUI y downward, so vertical hit tests flip it first. The window
 * lists log the item hit, while TouchScrollScreen starts a scene load.
 */
#include "Game/Menus/ScrollLists.h"
#include <cmath>
#include <limits>
#include "Game/Gameplay/GameTables.h"
#include "Game/Menus/GuiLayoutHelper.h"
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

namespace
{
constexpr int32_t kPhonePlayer = 8;
// Compared with the movement reported at the moment of release, not with the length of the whole
// drag.
constexpr float kFlickDistance = 10.0f;
// Compared with what Touch::get_phase returns, so the numbers must stay the engine's. kStationary
// has no case in the Update methods: a resting finger keeps its selection.
enum Phase { kBegan = 0, kMoved = 1, kStationary = 2, kEnded = 3, kCanceled = 4 };

// A float to a 32-bit integer as the managed conversion of this platform does it: toward zero,
// and the integer minimum for a value outside the range (never undefined).
int32_t Truncate(double value)
{
    // The open bounds one beyond each limit admit values that truncate into range: 2147483647.5
    // becomes 2147483647. The comparison is done in double because float can't hold these limits
    // exactly, and it is negated so that NaN, which fails both tests, also gives the minimum.
    if (!(value > double(std::numeric_limits<int32_t>::min()) - 1.0 && value < double(std::numeric_limits<int32_t>::max()) + 1.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

float ScreenHeight()
{
    return float(ZelkoEngine::Screen::get_height());
}

ManagedString* Label(const char* prefix, int32_t index)
{
    return Concat({NameText(prefix), Number(index)});
}

// Button i of a list is drawn while it overlaps the visible band along the scroll axis.
bool Visible(float start, float size, float scroll, float viewport)
{
    // Touching edges count as overlap. With size 50, scroll 100 and a viewport of 200, the button
    // at 50 (ending at 100) and the one at 300 are drawn, and the one at 350 is not.
    return scroll <= start + size && start <= scroll + viewport;
}
}

namespace ScrollTouch
{
// Two or more fingers are treated like none: the caller drops its selection and goes on coasting.
// touch is written only when the result is true.
bool SingleTouch(Touch& touch)
{
    if (Input::get_touchCount() != 1)
        return false;
    touch = Input::GetTouch(0);
    return true;
}

void Flick(float& speed, float& releaseTime, float movement, float timeDelta)
{
    // An early return leaves speed and releaseTime as they were. The negated test also turns away
    // a NaN time.
    if (std::fabs(movement) < kFlickDistance || !(timeDelta > 0.0f))
        return; // a touch measured over no time has no speed
    // A movement of 30 over 0.02 seconds gives 1500 units per second, cut to a whole number.
    speed = float(Truncate(double(movement) / double(timeDelta)));
    releaseTime = ZelkoEngine::Time::get_time();
}

// Returns the distance to move in this frame; the caller picks the sign. Speed falls linearly from
// the release: for 1500, after 0.1 seconds t is 0.2 and the speed 1200, which over a 0.02 second
// frame is a step of 24.
float CoastStep(float& speed, float releaseTime)
{
    if (speed == 0.0f)
        return 0.0f;
    const float t = 2.0f * (ZelkoEngine::Time::get_time() - releaseTime);
    const float step = ZelkoEngine::Mathf::Lerp(speed, 0.0f, t) * ZelkoEngine::Time::get_deltaTime();
    // Reached 0.25 seconds after release, when the speed is down to half. The step worked out
    // above is still returned, and the next call yields 0.
    if (t >= 0.5f)
        speed = 0.0f;
    return step;
}

// On this one platform Update already handles a tap from the touch itself; counting the button's
// click as well would act on it twice.
bool ClicksCount()
{
    return ZelkoEngine::Application::get_platform() != kPhonePlayer;
}

void Log(const char* prefix, int32_t index)
{
    ZelkoEngine::Debug::Log(Label(prefix, index));
}
}

// Recomputes the window from the screen size at every draw, so it follows a resize; a width of 800
// with marginX 50 gives 700. These fields must be set before the window function runs, because
// BeginList sizes the viewport from them.
void WindowScrollList::DrawInWindow(ManagedClass* listClass)
{
    GUI::set_skin(skin);
    windowX = marginX;
    windowY = marginY;
    windowWidth = float(ZelkoEngine::Screen::get_width()) - 2.0f * marginX;
    windowHeight = ScreenHeight() - 2.0f * marginY;
    // The window function is found by name in listClass, so DrawWindow must remain registered
    // under that name in the class table of each list.
    auto* function = static_cast<GUI::WindowFunction*>(
        System::CreateManagedDelegateByName(&GUI::WindowFunction::s_ManagedClass, this, listClass, "DrawWindow"));
    GUI::Window(0, Rect{windowX, windowY, windowWidth, windowHeight}, function, NameText(GameNames::ScrollWindowTitle));
}

// Opens a scroll view that the caller has to close with EndScrollView. The offset is passed in and
// the returned one stored, so scrolling done through the GUI itself reaches Update as well.
Rect WindowScrollList::BeginList(float contentWidth, float contentHeight)
{
    const Rect viewport{insetX, insetY, windowWidth - 2.0f * insetX, windowHeight - 2.0f * insetY};
    const Vector2 position = GUI::BeginScrollView(viewport, Vector2{scrollX, scrollY}, Rect{0, 0, contentWidth, contentHeight}, false, false);
    scrollX = position.x;
    scrollY = position.y;
    return viewport;
}

int32_t WindowScrollList::ItemAt(float distance, float size, int32_t count)
{
    // Distance 130 with size 50 gives item 2. A size of 0 makes the quotient infinite or NaN,
    // which Truncate turns into a large negative index, and the callers treat a negative index as
    // no selection.
    const int32_t index = Truncate(double(distance) / double(size));
    // Past the end the result is count itself, one more than the last index, so no button is drawn
    // as selected.
    return index < count ? index : count;
}

int32_t VerticalScrollList::IndexAt(float y)
{
    // With a screen height of 600, a touch at y 500 is 100 from the top. Taking off marginY 20 and
    // insetY 10 leaves 70, scrollY 130 makes it 200, and an itemHeight of 50 gives index 4.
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
            // Movement turns the touch into a drag, so its release can't count as a tap too.
            selected = -1;
            scrollY += touch.get_positionDelta().y;
            break;
        case kEnded:
            // A selection still present means no movement was reported since the touch began, so
            // this is a tap; otherwise the release may start a coast.
            if (selected >= 0)
                ScrollTouch::Log(GameNames::ScrollTapLogPrefix, selected);
            else
                ScrollTouch::Flick(flickSpeed, releaseTime, touch.get_positionDelta().y, touch.get_timeDelta());
            break;
        default: break;
    }
}

// The unnamed argument is the window id that the delegate signature requires. Drawing happens
// inside the window, so button positions are content coordinates that start at 0.
void VerticalScrollList::DrawWindow(int32_t)
{
    const Rect viewport = BeginList(itemWidth, itemHeight * float(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect button{0, float(i) * itemHeight, itemWidth, itemHeight};
        // Skipped buttons still count towards the content height given to BeginList, so the scroll
        // range doesn't change with what is in view.
        if (!Visible(button.m_YMin, itemHeight, scrollY, viewport.m_Height))
            continue;
        ZelkoEngine::GUIStyle* style = i == selected ? selectedStyle : Needed(skin)->get_button();
        // GUI::Button must stay the left operand, since the call is also what draws the button.
        // With ClicksCount first, nothing would be drawn where clicks don't count.
        if (GUI::Button(button, Label(GameNames::ScrollLabelPrefix, i), style) && ScrollTouch::ClicksCount())
            ScrollTouch::Log(GameNames::ScrollClickLogPrefix, i);
    }
    GUI::EndScrollView();
}

int32_t HorizontalScrollList::IndexAt(float x)
{
    // Touch x and GUI x run the same way, so no flip is needed. With scrollX 120, x 100, marginX
    // 20 and insetX 10 the distance is 190, and an itemWidth of 60 gives index 3.
    return ItemAt(scrollX + x - marginX - insetX, itemWidth, count);
}

void HorizontalScrollList::Update()
{
    Touch touch{};
    if (!ScrollTouch::SingleTouch(touch))
    {
        selected = -1;
        // Subtracted here and added in the vertical list: a finger moving right pulls the content
        // right, which lowers scrollX, while one moving up raises scrollY. Drag and coast must use
        // the same sign, or a flick would run backwards.
        scrollX -= ScrollTouch::CoastStep(flickSpeed, releaseTime);
        return;
    }
    switch (touch.get_phase())
    {
        case kBegan: selected = IndexAt(touch.get_position().x); break;
        case kCanceled: selected = -1; break;
        case kMoved:
            selected = -1;
            scrollX -= touch.get_positionDelta().x;
            break;
        case kEnded:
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
        if (GUI::Button(button, Label(GameNames::ScrollLabelPrefix, i), style) && ScrollTouch::ClicksCount())
            ScrollTouch::Log(GameNames::ScrollClickLogPrefix, i);
    }
    GUI::EndScrollView();
}

// Row and column are limited separately, so a touch below the last row can still have a valid
// column; together they name a real cell only when both are below their counts.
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
            // Ends a running coast, so a release that is no flick doesn't resume the old speed.
            flickSpeed = 0.0f;
            CellAt(touch.get_position().x, touch.get_position().y, &selectedRow, &selectedColumn);
            break;
        case kCanceled: selectedRow = selectedColumn = -1; break;
        case kMoved:
            selectedRow = selectedColumn = -1;
            // A drag moves both axes with opposite signs, for the same reason as in the two lists.
            scrollY += touch.get_positionDelta().y;
            scrollX -= touch.get_positionDelta().x;
            break;
        case kEnded:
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
            // Culling looks at rows alone; a row in view has all its columns submitted, including
            // those scrolled out sideways.
            if (!Visible(button.m_YMin, itemHeight, scrollY, viewport.m_Height))
                continue;
            const bool isSelected = row == selectedRow && column == selectedColumn;
            ManagedString* label = Concat({Label(GameNames::ScrollRowPrefix, row), Label(GameNames::ScrollColumnPrefix, column)});
            if (GUI::Button(button, label, isSelected ? selectedStyle : Needed(skin)->get_button()) && ScrollTouch::ClicksCount())
                ZelkoEngine::Debug::Log(Concat({NameText(GameNames::ScrollClickLogPrefix), label}));
        }
    GUI::EndScrollView();
}

void TouchScrollScreen::Start()
{
    // A negative count is raised to 0 so that the array length stays valid. Entries begin as
    // zeroed rectangles, which contain no point, so a button that was never drawn can't be hit.
    hitRects = static_cast<ManagedArrayOf<Rect>*>(NewManagedArray(&Rect::s_ManagedClass, count > 0 ? count : 0));
}

// Returns the first rectangle that holds the point, or -1. Start must have created the array.
int32_t TouchScrollScreen::IndexOfRectAt(Vector2 point)
{
    for (int32_t i = 0; i < Needed(hitRects)->length; ++i)
        if (hitRects->At<Rect>(i).Contains(point))
            return i;
    return -1;
}

int32_t TouchScrollScreen::FindButtonAt(Vector2 position)
{
    // hitRects are stored without the scroll offset, so the offset is added to the touch instead
    // and the rectangles stay valid while the list moves. With scrollX 250, a touch at x 100 is
    // tested at 350, inside a button stored from 320 to 420. scrollY isn't added, because this
    // list runs sideways.
    return IndexOfRectAt(Vector2{position.x + scrollX, ScreenHeight() - position.y});
}

void TouchScrollScreen::Update()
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
        case kBegan:
            ZelkoEngine::Debug::Log(NameText(GameNames::ScrollTouchBeganLog));
            selected = FindButtonAt(touch.get_position());
            break;
        case kCanceled:
            ZelkoEngine::Debug::Log(NameText(GameNames::ScrollTouchCanceledLog));
            selected = -1;
            break;
        case kMoved:
            selected = -1;
            scrollX -= touch.get_positionDelta().x;
            break;
        case kEnded:
            ZelkoEngine::Debug::Log(NameText(GameNames::ScrollTouchEndedLog));
            if (selected >= 0)
            {
                ScrollTouch::Log(GameNames::ScrollTapLogPrefix, selected);
                StartLoad(NameText(GameNames::SceneNames::Entry1));
            }
            else
                ScrollTouch::Flick(flickSpeed, releaseTime, touch.get_positionDelta().x, touch.get_timeDelta());
            break;
        default: break;
    }
}

void TouchScrollScreen::OnGUI()
{
    GUI::set_skin(skin);
    const Rect screen = GuiLayoutHelper::ScreenRect(screenGroup);
    // Group and scroll view nest: EndScrollView has to come before PopGroup, and both must be
    // reached on each pass.
    GUI::PushGroup(screen);
    GUI::Box(Whole(screen), Empty(), Needed(skin)->get_box());
    const Rect viewport = GuiLayoutHelper::LayoutRect(scrollArea, screen);
    const Vector2 position =
        GUI::BeginScrollView(viewport, Vector2{scrollX, scrollY}, Rect{0, 0, buttonWidth * float(count), buttonHeight}, false, false);
    scrollX = position.x;
    scrollY = position.y;
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect button{float(i) * buttonWidth, 0, buttonWidth, buttonHeight};
        if (!Visible(button.m_XMin, buttonWidth, scrollX, viewport.m_Width))
            continue;
        // The array is null until Start has run and keeps the length it got there, so both are
        // checked before writing. The origins of the group and the viewport are added because
        // touches arrive in screen coordinates.
        if (hitRects != nullptr && i < hitRects->length)
            hitRects->At<Rect>(i) = Rect{button.m_XMin + screen.m_XMin + viewport.m_XMin, button.m_YMin + screen.m_YMin + viewport.m_YMin,
                                         buttonWidth, buttonHeight};
        ZelkoEngine::GUIStyle* style = i == selected ? selectedStyle : skin->get_button();
        if (GUI::Button(button, Label(GameNames::ScrollLabelPrefix, i), style) && ScrollTouch::ClicksCount())
            StartLoad(SceneName(2, i + 1));
    }
    GUI::EndScrollView();
    // Placed after EndScrollView, so the button stays put while the list scrolls. It isn't tied to
    // ClicksCount, because Update doesn't look for touches on it, and so it works on every
    // platform.
    if (GUI::Button(GuiLayoutHelper::LayoutRect(backButton, screen), Empty()))
    {
        PlayClick();
        StartLoad(SceneNameTable::Get(0));
    }
    GUI::PopGroup();
}

// Update and OnGUI are listed so that the engine can call them, and DrawWindow so that
// DrawInWindow can find it by name.
#define ZELKO_SCROLL_WINDOW_METHODS()                                                                                \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                       \
    ZELKO_METHOD(Update, kManagedMethodPrivate)                                                                      \
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)                                                                       \
    ZELKO_METHOD(DrawWindow, kManagedMethodPrivate)

// Each table names the fields its own class adds, and the last argument supplies the inherited
// ones. TouchScrollScreen derives from ClipMenuScreen instead, for StartLoad and PlayClick, so it
// lists its own skin, flick and scroll fields.
ZELKO_BEGIN_MANAGED_CLASS(ScrollListBase, GAME_ASSEMBLY, "", "ScrollListBase", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(selectedStyle, kManagedFieldPublic)
    ZELKO_FIELD(flickSpeed, kManagedFieldPrivate)
    ZELKO_FIELD(releaseTime, kManagedFieldPrivate)
    ZELKO_FIELD(scrollX, kManagedFieldPrivate)
    ZELKO_FIELD(scrollY, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(VerticalScrollList, GAME_ASSEMBLY, "", "VerticalScrollList", WindowScrollList)
    ZELKO_FIELD(selected, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_SCROLL_WINDOW_METHODS()
    ZELKO_METHOD(IndexAt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HorizontalScrollList, GAME_ASSEMBLY, "", "HorizontalScrollList", WindowScrollList)
    ZELKO_FIELD(selected, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_SCROLL_WINDOW_METHODS()
    ZELKO_METHOD(IndexAt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ScrollGrid, GAME_ASSEMBLY, "", "ScrollGrid", WindowScrollList)
    ZELKO_FIELD(selectedRow, kManagedFieldPrivate)
    ZELKO_FIELD(selectedColumn, kManagedFieldPrivate)
    ZELKO_FIELD(rowCount, kManagedFieldPublic)
    ZELKO_FIELD(columnCount, kManagedFieldPublic)
    ZELKO_SCROLL_WINDOW_METHODS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TouchScrollScreen, GAME_ASSEMBLY, "", "TouchScrollScreen", ClipMenuScreen)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(selectedStyle, kManagedFieldPublic)
    ZELKO_FIELD(screenGroup, kManagedFieldPublic)
    ZELKO_FIELD(scrollArea, kManagedFieldPublic)
    ZELKO_FIELD(backButton, kManagedFieldPublic)
    ZELKO_FIELD(selected, kManagedFieldPrivate)
    ZELKO_FIELD(flickSpeed, kManagedFieldPrivate)
    ZELKO_FIELD(releaseTime, kManagedFieldPrivate)
    ZELKO_FIELD(scrollX, kManagedFieldPrivate)
    ZELKO_FIELD(scrollY, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_FIELD(buttonWidth, kManagedFieldPublic)
    ZELKO_FIELD(buttonHeight, kManagedFieldPublic)
    ZELKO_FIELD(hitRects, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(FindButtonAt, kManagedMethodPublic)
    ZELKO_METHOD(IndexOfRectAt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
