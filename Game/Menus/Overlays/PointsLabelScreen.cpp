/*
 * Draws a panel with the points text while no menu is open and the match, if there is one, is in
 * run state 0. Start looks up the match, the menu state and the texts, SetPoints stores the number
 * to show, and OnGUI checks both states anew on each pass. The label therefore comes and goes by
 * itself, with no call to show or hide it.
 */
#include "Game/Menus/Overlays/PointsLabelScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Overlays/AnimatedOverlayScreen.h"
#include "Game/Menus/Overlays/BannerDropScreen.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Overlays/OverlaysHelpers.h"
#include "Game/Menus/Overlays/RandomThemeLayoutSet.h"
#include "Game/Menus/Overlays/RandomThemeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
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
bool MatchPaused(MatchController* match)
{
    // A missing or destroyed match counts as not paused, so the label also shows in a scene
    // without a match. With a match, run state 0 gives false and any other value gives true.
    return ZelkoEngine::Object::op_Implicit(match) && match->runState != 0;
}
}

void PointsLabelScreen::Ctor()
{
    inUse = NewSet(kSlotCount);
}

void PointsLabelScreen::Start()
{
    registry = FindRegistry();
    ZelkoEngine::GameObject* matchObject = Needed(registry)->GetMatchObject();
    // The match is optional, so its object is tested before the component is asked for.
    // MatchPaused tests the stored pointer again on each pass, which covers a match destroyed
    // later.
    match = ZelkoEngine::Object::op_Implicit(matchObject) ? matchObject->GetComponent<MatchController>() : nullptr;
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    texts = TextTableOf(registry);
}

void PointsLabelScreen::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void PointsLabelScreen::OnGUI()
{
    ApplyLayout();
    if (!Filled(inUse))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    // Both conditions must hold. ExitZonePopup sets mode 1 when it is shown, for example, and that
    // hides the label until the mode is 0 again. The menu state is only asked when the match is
    // not paused.
    if (!MatchPaused(match) && Needed(menuState)->GetMode() == 0)
    {
        // The panel fills the whole group and goes first, so that the text lies on top of it.
        GUI::Box(Whole(screen), Empty(), Style(SkinStyle::Panel));
        // The number follows the text directly, so any space between them has to be part of the
        // table's text.
        GUI::Label(Place(inUse, kLabel, screen), Concat({Text(texts, TextField::PointsLabel), Number(points)}), Style(SkinStyle::Message));
    }
    // The pop stands outside the condition because the group is pushed even when nothing is drawn.
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(PointsLabelScreen, GAME_ASSEMBLY, "", "PointsLabelScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_OVERLAY_SKINS()
    ZELKO_OVERLAY_LAYOUTS()
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetPoints, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
