/*
 * Draws one animated picture over the screen while a flag is set. SetShown changes the flag and
 * tells the FrameAnimator on the same object to play or stop, and OnGUI asks that animator for its
 * current texture and draws it. The descriptors are read by slot number from a working set that
 * Ctor creates and ApplyLayout refreshes, so the layout step comes before any slot is read.
 */
#include "Game/Menus/Overlays/AnimatedOverlayScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Overlays/BannerDropScreen.h"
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
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

void AnimatedOverlayScreen::Ctor()
{
    // The set gets one place per slot. kSlotCount stands last in the enum, so its value is the
    // number of slots before it, here 2.
    inUse = NewSet(kSlotCount);
}

void AnimatedOverlayScreen::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void AnimatedOverlayScreen::SetShown(bool show)
{
    shown = show;
    // The flag and the animator change in the same call, so OnGUI does not draw from an animator
    // that was last told to stop.
    Needed(GetComponent<FrameAnimator>())->SetPlaying(show);
}

void AnimatedOverlayScreen::OnGUI()
{
    ApplyLayout();
    // Leaving here, before PushGroup, keeps the group calls balanced, and no slot of an unfilled
    // set is read.
    if (!shown || !Filled(inUse))
        return;
    // The popup uses depth 0, the random theme picture 5 and the banner screen 10; a lower depth
    // is drawn in front, so -1 puts this overlay over them.
    GUI::set_depth(-1);
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    currentFrame = Needed(GetComponent<FrameAnimator>())->GetCurrentTexture();
    GUI::DrawTexture(Place(inUse, kImage, screen), currentFrame);
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(AnimatedOverlayScreen, GAME_ASSEMBLY, "", "AnimatedOverlayScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_OVERLAY_SKINS()
    ZELKO_FIELD(currentFrame, kManagedFieldPrivate)
    ZELKO_OVERLAY_LAYOUTS()
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetShown, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
