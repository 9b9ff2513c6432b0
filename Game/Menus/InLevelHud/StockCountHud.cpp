/*
 * Draws one or three count boxes, each made of a backdrop, a number and an icon. Start gathers the
 * source of the numbers, the animator and the layout sets, and OnGUI selects a set at each event
 * before reading from it. Descriptors are read straight from the selected set, not copied into an
 * array in use as the fill bar and the pause button do. PlayAnimation only switches the animator
 * on; OnGUI then shows its current frame for as long as it reports playing.
 */
#include "Game/Menus/InLevelHud/StockCountHud.h"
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
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/InLevelHud/PauseScreen.h"
#include "Game/Menus/InLevelHud/StockCountLayout.h"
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

// The animator is fetched with GetComponent, so it has to sit on the same game object as this HUD.
// The hints need the registry found just before.
void StockCountHud::Start()
{
    registry = FindRegistry();
    hints = ServiceOf<HintBuilder>(registry, &SceneRegistry::GetHintsObject);
    animator = GetComponent<FrameAnimator>();
    layouts = ScreenLayout::CollectOf<StockCountLayout>(this);
}

void StockCountHud::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

// Nothing in this class switches the animator off again; OnGUI just asks whether it still plays.
void StockCountHud::PlayAnimation()
{
    Needed(animator)->SetPlaying(true);
}

void StockCountHud::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    GUI::PushGroup(screen);
    // The order must match the choice of value below: balance, stock A, stock B.
    ZelkoEngine::Texture* const icons[3] = {iconA, iconB, iconC};
    for (int32_t count = 0; count < (showAll ? 3 : 1); ++count)
    {
        // Each count owns three slots in a row: group, button, icon. Count 0 uses slots 1 to 3,
        // count 1 uses 4 to 6 and count 2 uses 7 to 9, which with the screen in slot 0 makes the
        // 10 of kSlotCount.
        const int32_t first = kGroupA + 3 * count;
        const Rect group = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first), screen);
        GUI::PushGroup(group);
        const Rect button = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first + 1), group);
        // The result is ignored, because the button serves only as a styled backdrop.
        GUI::Button(button, EmptyText(), CustomStyleOf(SkinStyle::Backdrop));
        // Drawn between backdrop and label so that the number stays readable over the frame. The
        // animator is asked for the first count only.
        if (count == 0 && Needed(animator)->IsPlaying())
            GUI::DrawTexture(button, animator->GetCurrentTexture(), 1);
        // The saved progress's three counts: the balance and the two drop-item stocks.
        HintBuilder* const builder = Needed(hints);
        // Read afresh at each GUI event, so a changed count shows without anyone telling the HUD.
        const int32_t value = count == 0 ? builder->GetBalance() : count == 1 ? builder->GetStockA() : builder->GetStockB();
        GUI::Label(button, NumberText(value), CustomStyleOf(SkinStyle::Message));
        // The icon is laid out in the group, not in the button, so its descriptor can place it
        // beside the backdrop.
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first + 2), group), icons[count], 2);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(StockCountHud, GAME_ASSEMBLY, "", "StockCountHud", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(iconA, kManagedFieldPublic)
    ZELKO_FIELD(iconB, kManagedFieldPublic)
    ZELKO_FIELD(iconC, kManagedFieldPublic)
    ZELKO_FIELD(showAll, kManagedFieldPublic)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(hints, kManagedFieldPrivate)
    ZELKO_FIELD(animator, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(PlayAnimation, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
