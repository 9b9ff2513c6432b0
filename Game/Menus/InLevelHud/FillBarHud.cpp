/*
 * Draws a background and, over it, a bar whose length follows a fraction set from outside. SetFill
 * and SetVisible only store state, which the next OnGUI call reads. OnGUI first brings the device
 * class's descriptors into inUse and then takes its rectangles from there. Ctor must therefore
 * have made inUse, and Start must have found the match, before a visible bar is drawn.
 */
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include <utility>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Menus/InLevelHud/ExplosiveBallList.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/InLevelHud/InLevelHudHelpers.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/InLevelHud/PauseScreen.h"
#include "Game/Menus/InLevelHud/StockCountHud.h"
#include "Game/Menus/InLevelHud/StockCountLayout.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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

// The array starts with three empty slots. ApplyInlineSet loops over this array's length, so a new
// entry in Slot is fetched without further change, but each class's set must then be long enough
// to have it.
void FillBarHud::Ctor()
{
    inUse = NewLayout(kSlotCount);
}

// The registry comes first because the match is looked up through it.
void FillBarHud::Start()
{
    registry = FindRegistry();
    match = MatchOf(registry);
}

void FillBarHud::ApplyLayout()
{
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

// The opposite direction of ApplyLayout: descriptors go from inUse back into the class sets. The
// slots are listed by hand, so a new Slot entry has to be added here too.
void FillBarHud::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kBackground, kBar});
}

void FillBarHud::OnGUI()
{
    // Runs ahead of the visibility test, so the skin is set and inUse refreshed even while the bar
    // is hidden.
    ApplyLayout();
    if (!visible)
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // The test sits inside the group instead of returning early, so PopGroup below matches
    // PushGroup in both cases.
    if (Needed(match)->runState == 0)
    {
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackground), screen), backgroundTexture);
        GuiRectSpec* const barSpec = Needed(SlotOf(inUse, kBar));
        Rect bar = GuiLayoutHelper::LayoutRect(barSpec, screen);
        // Only the width is replaced; position and height stay as laid out. A descriptor width of
        // 200 with fill 0.25 gives 50, and fill 1 gives the full 200.
        bar.m_Width = barSpec->width * fill; // the descriptor's own number, whatever its mode
        GUI::DrawTexture(bar, barTexture, 0);
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(FillBarHud, GAME_ASSEMBLY, "", "FillBarHud", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(backgroundTexture, kManagedFieldPublic)
    ZELKO_FIELD(barTexture, kManagedFieldPublic)
    ZELKO_FIELD(visible, kManagedFieldPrivate)
    ZELKO_FIELD(fill, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(SetFill, kManagedMethodPublic)
    ZELKO_METHOD(SetVisible, kManagedMethodPublic)
    ZELKO_METHOD(IsVisible, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
