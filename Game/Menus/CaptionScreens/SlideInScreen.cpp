/*
 * Slides a picture in from below and a caption in from above, each on its own tween. ShowPicture
 * and ShowCaption choose the run and raise a shown flag, the tweens feed the setters, and OnGUI
 * draws whichever parts are flagged at their stored y. The descriptors come from inUse, which
 * stays empty until the first ApplyLayout; a show call made earlier uses fallback positions.
 */
#include "Game/Menus/CaptionScreens/SlideInScreen.h"
#include "Game/Menus/CaptionScreens/CaptionScreensHelpers.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/CaptionScreens/ScrollingTextScreen.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using namespace CaptionScreensHelpers;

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

void SlideInScreen::CopyLayoutToClasses()
{
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kPicture, kCaption});
}

// The target is read once, so a layout change during the run does not redirect it. For a 720 high
// screen and an offsetY of 100 the y goes from 720 to 100, with bounces at the end.
void SlideInScreen::ShowPicture(float duration)
{
    // Used when the picture slot is empty: the run is then -200 to 0, from above rather than
    // below.
    pictureY = -200.0f;
    float target = 0.0f;
    if (GuiRectSpec* spec = SlotOf(inUse, kPicture))
    {
        pictureY = float(ZelkoEngine::Screen::get_height());
        target = spec->offsetY;
    }
    // SetPictureY takes a whole number, so the drawn y moves in whole units.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, pictureY},
                                                  {TweenKeys::To, target},
                                                  {TweenKeys::OnUpdate, GameNames::PictureYMethodName},
                                                  {TweenKeys::Time, duration},
                                                  {TweenKeys::Easing, TweenEasing::OutBounce}}));
    // The flag is not cleared again in this class, so the picture goes on being drawn at its
    // target.
    pictureShown = true;
}

void SlideInScreen::ShowCaption()
{
    captionY = -200.0f;
    float target = 0.0f;
    if (GuiRectSpec* spec = SlotOf(inUse, kCaption))
    {
        // Starting at minus the height puts the caption's lower edge on the group's top edge: at a
        // height of 60 it covers -60 to 0.
        captionY = -spec->height;
        target = spec->offsetY;
    }
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, captionY},
                                                  {TweenKeys::To, target},
                                                  {TweenKeys::OnUpdate, GameNames::CaptionYMethodName},
                                                  {TweenKeys::Easing, TweenEasing::InOutQuadratic}}));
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
        // Replaces only the y from the layout; x, width and height still follow the descriptor.
        r.m_YMin = pictureY;
        GUI::DrawTexture(r, picture, 2);
    }
    if (captionShown)
    {
        Rect c = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kCaption), screen);
        c.m_YMin = captionY;
        GUI::Label(c, NameText(GameNames::SlideInCaption), CustomStyleOf(SkinStyle::Message));
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(SlideInScreen, GAME_ASSEMBLY, "", "SlideInScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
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
