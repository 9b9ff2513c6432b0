/*
 * Scrolls a block of background and text up the screen. StartScroll hands a start and an end y to
 * the tween, the tween reports each step to SetTextY, and OnGUI draws the group at the y stored
 * last. StartScroll reads the height from inUse, so an OnGUI pass or another ApplyLayout call has
 * to come before it.
 */
#include "Game/Menus/CaptionScreens/ScrollingTextScreen.h"
#include "Game/Menus/CaptionScreens/CaptionScreensHelpers.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/CaptionScreens/SlideInScreen.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using namespace CaptionScreensHelpers;

void ScrollingTextScreen::Ctor()
{
    inUse = NewInUse(kSlotCount);
}

// Hides the text and resets its y, so a SetTextY call made earlier than Start has no lasting
// effect.
void ScrollingTextScreen::Start()
{
    textY = 0.0f;
    textShown = false;
    registry = FindRegistry();
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
}

void ScrollingTextScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
}

void ScrollingTextScreen::CopyLayoutToClasses()
{
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kBackground, kText});
}

void ScrollingTextScreen::StartScroll(float duration)
{
    // Ending at minus the group's height takes the last line past the top edge. With a screen of
    // 1080 and a group of 2400 the y covers 3480, so a duration of 58 gives an even 60 for each
    // unit of time.
    const float end = -Needed(SlotOf(inUse, kScreen))->height;
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, ZelkoEngine::Screen::get_height()},
                                                  {TweenKeys::To, end},
                                                  {TweenKeys::Time, duration},
                                                  {TweenKeys::Easing, TweenEasing::Linear},
                                                  {TweenKeys::Loop, TweenLoop::None},
                                                  {TweenKeys::OnUpdate, GameNames::TextYMethodName}}));
}

// Nothing after Start sets textShown back, so the group is still drawn at its end place once the
// tween is over.
void ScrollingTextScreen::SetTextY(float y)
{
    textY = y;
    textShown = true;
}

void ScrollingTextScreen::OnGUI()
{
    // Runs even while the text is hidden, since this fills the screen slot that StartScroll
    // requires.
    ApplyLayout();
    if (!textShown)
        return;
    Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    // Set before PushGroup, so the new y applies to everything inside the group.
    screen.m_YMin = textY;
    GUI::PushGroup(screen);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackground), screen), background, 2);
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kText), screen), Needed(texts)->GetLongText(), CustomStyleOf(SkinStyle::Message));
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(ScrollingTextScreen, GAME_ASSEMBLY, "", "ScrollingTextScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(background, kManagedFieldPublic)
    ZELKO_FIELD(textY, kManagedFieldPrivate)
    ZELKO_FIELD(textShown, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(StartScroll, kManagedMethodPublic)
    ZELKO_METHOD(SetTextY, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
