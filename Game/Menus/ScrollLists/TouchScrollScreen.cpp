/*
 * Runs a sideways scrolling strip of buttons that answers both to touches and to GUI clicks. OnGUI
 * draws the buttons in sight and records where each one lies; Update looks a new touch up in those
 * records, so a touch finds a button only after some pass has drawn it. Both work on scrollX,
 * which Update moves by dragging or coasting and OnGUI passes through the scroll view and stores
 * again. The field selected carries the touched button from the start of a touch to its release,
 * and OnGUI picks the button's style by it.
 */
#include "Game/Menus/ScrollLists/TouchScrollScreen.h"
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

void TouchScrollScreen::Start()
{
    // A count of zero or less makes an empty array, so no negative length is asked for and the hit
    // test simply finds nothing.
    hitRects = static_cast<ManagedArrayOf<Rect>*>(NewManagedArray(&Rect::s_ManagedClass, count > 0 ? count : 0));
}

int32_t TouchScrollScreen::IndexOfRectAt(Vector2 point)
{
    for (int32_t i = 0; i < Needed(hitRects)->length; ++i)
        if (hitRects->At<Rect>(i).Contains(point))
            return i;
    return -1;
}

// Brings the touch into the space hitRects is kept in: y is flipped to count from the top, and the
// scroll offset is added to x. With buttons 100 wide, a strip starting at x 15 and scrollX 250, a
// touch at x 80 becomes 330, which lies in button 3 (315 to 415).
int32_t TouchScrollScreen::FindButtonAt(Vector2 position)
{
    return IndexOfRectAt(Vector2{position.x + scrollX, ScreenHeight() - position.y});
}

void TouchScrollScreen::Update()
{
    Touch touch{};
    if (!ScrollTouch::SingleTouch(touch))
    {
        // This also clears the selection a finished tap leaves behind, since the release itself
        // keeps it.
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
            // Once the finger moves, the touch is no longer a tap, so its release takes the flick
            // branch below.
            selected = -1;
            // Subtracted so that the strip follows the finger: a drag of 30 to the right takes 30
            // off scrollX.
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
    GUI::PushGroup(screen);
    GUI::Box(Whole(screen), Empty(), Needed(skin)->get_box());
    const Rect viewport = GuiLayoutHelper::LayoutRect(scrollArea, screen);
    const Vector2 position =
        GUI::BeginScrollView(viewport, Vector2{scrollX, scrollY}, Rect{0, 0, buttonWidth * float(count), buttonHeight}, false, false);
    // Stored before the loop, because the visibility test must use the offset the view returned
    // and not the one Update left.
    scrollX = position.x;
    scrollY = position.y;
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect button{float(i) * buttonWidth, 0, buttonWidth, buttonHeight};
        if (!Visible(button.m_XMin, buttonWidth, scrollX, viewport.m_Width))
            continue;
        // The scroll offset is left out of the record, so it stays right while the strip moves.
        // The length test covers a pass before Start has made the array and a count raised
        // afterwards.
        if (hitRects != nullptr && i < hitRects->length)
            hitRects->At<Rect>(i) = Rect{button.m_XMin + screen.m_XMin + viewport.m_XMin, button.m_YMin + screen.m_YMin + viewport.m_YMin,
                                         buttonWidth, buttonHeight};
        ZelkoEngine::GUIStyle* style = i == selected ? selectedStyle : skin->get_button();
        if (GUI::Button(button, Label(GameNames::ScrollLabelPrefix, i), style) && ScrollTouch::ClicksCount())
            StartLoad(SceneName(SceneNameTable::kWorld, i + 1));
    }
    GUI::EndScrollView();
    // Drawn after the scroll view ends, so it keeps its place while the strip scrolls, but still
    // inside the screen group.
    if (GUI::Button(GuiLayoutHelper::LayoutRect(backButton, screen), Empty()))
    {
        PlayClick();
        StartLoad(SceneNameTable::Get(SceneNameTable::kMainMenu));
    }
    GUI::PopGroup();
}

// The constructor has to stay registered: it sets selected to -1, while a zero there would mean
// button 0.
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
