/*
 * Draws a cover and, once ShowBanner has been called, a banner that a value tween moves into
 * place. ShowBanner takes the start and end positions from the banner descriptor and starts the
 * tween, which reports each step through SetBannerY. OnGUI places the banner by its descriptor and
 * then replaces its top edge with bannerY, the one value that the tween and the drawing share. The
 * banner stays on after the tween has ended, since the shown flag is only ever set here.
 */
#include "Game/Menus/Overlays/BannerDropScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Overlays/AnimatedOverlayScreen.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Overlays/OverlaysHelpers.h"
#include "Game/Menus/Overlays/PointsLabelScreen.h"
#include "Game/Menus/Overlays/RandomThemeLayoutSet.h"
#include "Game/Menus/Overlays/RandomThemeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

namespace
{
// A copy of the descriptor sized relative to its parent, keeping its margins, anchors and offsets.
GuiRectSpec* RelativeCopy(GuiRectSpec* spec, float width, float height)
{
    // The sizes are changed on a new object because the descriptor passed in belongs to the layout
    // in use and is read again on the next pass.
    auto* copy = static_cast<GuiRectSpec*>(AllocateManagedObject(&GuiRectSpec::s_ManagedClass));
    copy->margins = Needed(spec)->margins;
    copy->pivot = spec->pivot;
    copy->anchor = spec->anchor;
    copy->offsetX = spec->offsetX;
    copy->offsetY = spec->offsetY;
    copy->width = width;
    copy->height = height;
    // With both modes at 1 the sizes count as multiples of the parent: a width of 1.25 in a parent
    // 800 wide asks for 1000.
    copy->widthMode = 1;
    copy->heightMode = 1;
    return copy;
}
}

void BannerDropScreen::Ctor()
{
    inUse = NewSet(kSlotCount);
}

void BannerDropScreen::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void BannerDropScreen::ShowBanner(float duration)
{
    GuiRectSpec* banner = inUse != nullptr ? inUse->At<GuiRectSpec*>(kBanner) : nullptr;
    // The banner starts one banner height above the top edge and ends at its offset: a height of
    // 150 and an offset of 20 give a move from -150 to 20. Without a descriptor, for example
    // before the first layout pass, it moves from -200 to 0.
    const float from = banner == nullptr ? -kDefaultDrop : -banner->height;
    const float to = banner == nullptr ? 0.0f : banner->offsetY;
    // The tween finds its callback by the text SetBannerY, so renaming the method means changing
    // this text and the entry in the class table as well.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, from},
                                                  {TweenKeys::To, to},
                                                  {TweenKeys::Time, duration},
                                                  {TweenKeys::OnUpdate, "SetBannerY"},
                                                  {TweenKeys::Easing, kDropEasing}}));
    // Setting the start value here keeps a pass that runs before the first tween step from drawing
    // the banner at the position left by an earlier call.
    bannerY = from;
    shown = true;
}

void BannerDropScreen::OnGUI()
{
    ApplyLayout();
    if (!Filled(inUse))
        return;
    GUI::set_depth(10);
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    GuiRectSpec* cover = Slot(inUse, kCover);
    // The height is tested first, against the real screen size. A cover 600 high on a screen 720
    // high is laid out again at 2.0 by 1.0 of the parent, and its width is then not tested; only a
    // cover that is high enough but too narrow gets 1.25 by 2.0.
    Rect placed = GuiLayoutHelper::LayoutRect(cover, screen);
    // A cover that leaves part of the screen open is stretched past it.
    if (placed.m_Height < float(ZelkoEngine::Screen::get_height()))
        placed = GuiLayoutHelper::LayoutRect(RelativeCopy(cover, 2.0f, 1.0f), screen);
    else if (placed.m_Width < float(ZelkoEngine::Screen::get_width()))
        placed = GuiLayoutHelper::LayoutRect(RelativeCopy(cover, 1.25f, 2.0f), screen);
    GUI::DrawTexture(placed, coverTexture, kFitted);
    if (shown)
    {
        Rect banner = Place(inUse, kBanner, screen);
        // Only the top edge is replaced. The height is a member of its own, so the banner moves
        // without changing size, and its horizontal place still comes from the descriptor.
        banner.m_YMin = bannerY;
        GUI::DrawTexture(banner, bannerTexture, kFitted);
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(BannerDropScreen, GAME_ASSEMBLY, "", "BannerDropScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_OVERLAY_SKINS()
    ZELKO_FIELD(coverTexture, kManagedFieldPublic)
    ZELKO_FIELD(bannerTexture, kManagedFieldPublic)
    ZELKO_OVERLAY_LAYOUTS()
    ZELKO_FIELD(bannerY, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ShowBanner, kManagedMethodPublic)
    ZELKO_METHOD(SetBannerY, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
