/*
 * Draws two screens whose parts are moved by value tweens: one slides in a picture and a caption,
 * the other scrolls a long text. In both, a public call starts a tween, the tween sends each new y
 * to a setter by its method name, and OnGUI puts the stored y into the laid out rectangle. Both
 * refresh inUse at the start of every OnGUI pass, and the calls that start tweens read the same
 * slots, so their result depends on a layout having been applied.
 */
#include "Game/Menus/CaptionScreens.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// Creates the managed array that a screen keeps its descriptors in. Its slots are null until
// ApplyLayout fills them, which is why ShowPicture and ShowCaption test what SlotOf returns.
ManagedArrayOf<GuiRectSpec*>* NewInUse(int32_t slots)
{
    return static_cast<ManagedArrayOf<GuiRectSpec*>*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, slots));
}
}

// ---- the slide-in screen -----------------------------------------------------------------------

void SlideInScreen::Ctor()
{
    inUse = NewInUse(kSlotCount);
}

void SlideInScreen::Start()
{
    registry = FindRegistry();
}

void SlideInScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
}

// Writes the slots listed here back to the first three layouts; layout3 is not passed and keeps
// its own descriptors.
void SlideInScreen::CopyLayoutToClasses()
{
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kPicture, kCaption});
}

// Works out where the picture starts and ends, then leaves the movement to the tween. With a
// descriptor the y runs from the screen's height to the descriptor's offsetY: on a 1080 high
// screen with an offset of 40, from 1080 up to 40. With no descriptor in the slot it runs from
// -200 to 0.
void SlideInScreen::ShowPicture(float duration)
{
    pictureY = -200.0f;
    float target = 0.0f;
    if (GuiRectSpec* spec = SlotOf(inUse, kPicture))
    {
        pictureY = float(ZelkoEngine::Screen::get_height());
        target = spec->offsetY;
    }
    // pictureY already holds the start value here, so a pass drawn before the tween's first step
    // puts the picture at its starting place.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, pictureY},
                                                  {TweenKeys::To, target},
                                                  {TweenKeys::OnUpdate, GameNames::PictureYMethodName},
                                                  {TweenKeys::Time, duration},
                                                  {TweenKeys::Easing, 24}}));
    pictureShown = true;
}

// The caption comes from the other side: it starts one caption height above the group's top, so a
// height of 90 and an offset of 30 give a run from -90 to 30.
void SlideInScreen::ShowCaption()
{
    captionY = -200.0f;
    float target = 0.0f;
    if (GuiRectSpec* spec = SlotOf(inUse, kCaption))
    {
        captionY = -spec->height;
        target = spec->offsetY;
    }
    // No Time is passed, so unlike the picture's tween this one's length is not set here.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, captionY},
                                                  {TweenKeys::To, target},
                                                  {TweenKeys::OnUpdate, GameNames::CaptionYMethodName},
                                                  {TweenKeys::Easing, 2}}));
    captionShown = true;
}

void SlideInScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    if (pictureShown)
    {
        Rect r = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kPicture), screen);
        // Width and height are separate fields of Rect, so setting m_YMin moves the picture
        // without stretching it.
        r.m_YMin = pictureY;
        GUI::DrawTexture(r, picture, 2);
    }
    if (captionShown)
    {
        Rect c = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kCaption), screen);
        c.m_YMin = captionY;
        GUI::Label(c, NameText(GameNames::SlideInCaption), CustomStyleOf(3));
    }
    GUI::PopGroup();
}

// ---- the scrolling text ------------------------------------------------------------------------

void ScrollingTextScreen::Ctor()
{
    inUse = NewInUse(kSlotCount);
}

void ScrollingTextScreen::Start()
{
    textY = 0.0f;
    textShown = false;
    registry = FindRegistry();
    texts = ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject());
}

void ScrollingTextScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
}

void ScrollingTextScreen::CopyLayoutToClasses()
{
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kBackground, kText});
}

// Scrolls from the screen's height to minus the group's height, where the whole group is above the
// top edge: with a screen of 1080 and a group of 2400, from 1080 to -2400.
void ScrollingTextScreen::StartScroll(float duration)
{
    const float end = -Needed(SlotOf(inUse, kScreen))->height;
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, ZelkoEngine::Screen::get_height()},
                                                  {TweenKeys::To, end},
                                                  {TweenKeys::Time, duration},
                                                  {TweenKeys::Easing, 21},
                                                  {TweenKeys::Loop, 0},
                                                  {TweenKeys::OnUpdate, GameNames::TextYMethodName}}));
}

// Called for each tween step; the first call also makes the text visible, so nothing is drawn
// before a position has arrived.
void ScrollingTextScreen::SetTextY(float y)
{
    textY = y;
    textShown = true;
}

void ScrollingTextScreen::OnGUI()
{
    // Comes before the textShown test because StartScroll needs the screen slot filled while the
    // text is still hidden.
    ApplyLayout();
    if (!textShown)
        return;
    Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    screen.m_YMin = textY;
    GUI::PushGroup(screen);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackground), screen), background, 2);
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kText), screen), Needed(texts)->GetLongText(), CustomStyleOf(3));
    GUI::PopGroup();
}

// ---- registration ------------------------------------------------------------------------------

#define ZELKO_CAPTION_SCREEN_LAYOUT_FIELDS()                                                                         \
    ZELKO_FIELD(skin0, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin1, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin2, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin3, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(layout0, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout1, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout2, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout3, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(inUse, kManagedFieldPrivate)

// SetPictureY and SetCaptionY must stay registered: the tweens are given only a method name to
// call.
ZELKO_BEGIN_MANAGED_CLASS(SlideInScreen, GAME_ASSEMBLY, "", "SlideInScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_CAPTION_SCREEN_LAYOUT_FIELDS()
    ZELKO_FIELD(picture, kManagedFieldPublic)
    ZELKO_FIELD(pictureY, kManagedFieldPrivate)
    ZELKO_FIELD(pictureShown, kManagedFieldPrivate)
    ZELKO_FIELD(captionY, kManagedFieldPrivate)
    ZELKO_FIELD(captionShown, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(ShowPicture, kManagedMethodPublic)
    ZELKO_METHOD(SetPictureY, kManagedMethodPublic)
    ZELKO_METHOD(ShowCaption, kManagedMethodPublic)
    ZELKO_METHOD(SetCaptionY, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ScrollingTextScreen, GAME_ASSEMBLY, "", "ScrollingTextScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_CAPTION_SCREEN_LAYOUT_FIELDS()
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
