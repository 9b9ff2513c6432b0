/*
 * Draws an icon button that plays the click sound and pauses the match. Start looks up the
 * services through the registry, and OnGUI uses them at each GUI event after refreshing the
 * layout. Screen, button and icon are nested: each inner rectangle is laid out against its parent,
 * and the pushed groups follow the same nesting.
 */
#include "Game/Menus/InLevelHud/PauseScreen.h"
#include <utility>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Menus/InLevelHud/ExplosiveBallList.h"
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/InLevelHud/InLevelHudHelpers.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/InLevelHud/StockCountHud.h"
#include "Game/Menus/InLevelHud/StockCountLayout.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;
using namespace InLevelHudHelpers;

// The three slots stay empty until the first ApplyLayout fills them from the device class's set.
void PauseScreen::Ctor()
{
    inUse = NewLayout(kSlotCount);
}

// The registry must be found first, as the three lookups after it go through it.
void PauseScreen::Start()
{
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    match = MatchOf(registry);
}

void PauseScreen::ApplyLayout()
{
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

// Writes the three slots in use back to the class sets, the reverse of ApplyLayout; a slot added
// to the enum must be named here as well.
void PauseScreen::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kButton, kIcon});
}

void PauseScreen::OnGUI()
{
    // Has to come before the first SlotOf, since inUse holds no descriptors until then. It also
    // sets the skin that the button is drawn with.
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // The match is checked here, which is why the click branch uses it directly. The menu state is
    // asked only while runState is 0.
    if (Needed(match)->runState == 0 && Needed(menuState)->GetMode() == 0)
    {
        const Rect button = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kButton), screen);
        // The button is issued at each GUI event but returns true only at the one that completes a
        // click. That event does not leave early: the icon is still drawn and both groups are
        // popped.
        if (GUI::Button(button, EmptyText()))
        {
            Needed(soundEffects)->PlayClick();
            match->Pause();
        }
        // Inside this group the origin is the button's top left corner, so the icon's place is
        // relative to the button. Drawing it after the button puts it on top.
        GUI::PushGroup(button);
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), button), pauseIcon, 2);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(PauseScreen, GAME_ASSEMBLY, "", "PauseScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(pauseIcon, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
