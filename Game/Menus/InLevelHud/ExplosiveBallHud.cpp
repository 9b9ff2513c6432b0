/*
 * Shows the numbers of a level's exploding balls in a row of slots. Register files each ball in a
 * list, and the index in that list is the only link to its place on the screen: OnGUI multiplies
 * it into a horizontal shift. Entries are therefore replaced and never closed up, so a ball does
 * not jump when another one goes. Start has to supply the match before OnGUI runs, while the list
 * may still be absent then.
 */
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include <utility>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Match/MatchController.h"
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
#include "Game/Menus/InLevelHud/PauseScreen.h"
#include "Game/Menus/InLevelHud/StockCountHud.h"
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

namespace
{
// A ball can be gone while the list still holds its pointer, so the engine's conversion decides,
// not a null compare.
bool Exists(ZelkoEngine::Object* object)
{
    return ZelkoEngine::Object::op_Implicit(object);
}
}

void ExplosiveBallHud::Ctor()
{
    spacing = 10.0f;
    // Slot has six names before kSlotCount, so the set in use gets six entries.
    inUse = NewLayout(kSlotCount);
}

void ExplosiveBallHud::Start()
{
    registry = FindRegistry();
    match = MatchOf(registry);
}

void ExplosiveBallHud::ApplyLayout()
{
    // The third and fourth layouts share skin2 but keep their own descriptors.
    ApplyInlineSet({skin0, skin1, skin2, skin2}, {layout0, layout1, layout2, layout3}, inUse);
}

void ExplosiveBallHud::CopyLayoutToClasses()
{
    // All six slots are listed by hand; a new one must be added here to be copied along.
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kSlot, kButton, kLabel, kFrame, kIcon});
}

void ExplosiveBallHud::Register(ExplosiveBall* ball)
{
    if (balls == nullptr)
    {
        // Made at the first registration, with an empty entry that holds position 0 for a mode 1
        // ball.
        balls = static_cast<ExplosiveBallList*>(AllocateManagedObject(&ExplosiveBallList::s_ManagedClass));
        ManagedListAdd<ExplosiveBall*>(balls, nullptr);
    }
    // Remove, append, then swap the new entry down to its position. In [-, A, B] with position 1,
    // the steps give [-, B], [-, B, X] and [-, X, B], so B stays at 2.
    auto insertAt = [this](int32_t position, ExplosiveBall* value) {
        ManagedListRemoveAt<ExplosiveBall*>(balls, position);
        ManagedListAdd<ExplosiveBall*>(balls, value);
        for (int32_t i = balls->m_Size - 1; i > position; --i)
            std::swap(balls->m_Items->At<ExplosiveBall*>(i), balls->m_Items->At<ExplosiveBall*>(i - 1));
    };
    const int32_t mode = Needed(ball)->GetHudSlotMode();
    if (mode == 1)
    {
        // Overwrites the holder of position 0 even if that ball still exists; it then has no place
        // in the list.
        insertAt(0, ball);
        return;
    }
    if (mode != 0)
        return;
    // Later hits overwrite earlier ones, so the last free position is reused. The value -1 means
    // none was found, and the ball is appended.
    int32_t free = -1;
    for (int32_t i = 1; i < balls->m_Size; ++i)
        if (!Exists(ManagedListGet<ExplosiveBall*>(balls, i)))
            free = i;
    if (free > 0)
        insertAt(free, ball);
    else
        ManagedListAdd<ExplosiveBall*>(balls, ball);
}

void ExplosiveBallHud::OnGUI()
{
    ApplyLayout();
    // HintPopupScreen uses depth 0, so the two screens are kept apart in the drawing order.
    GUI::set_depth(10);
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // Both tests stand inside the screen group, so its pop below runs in either case.
    if (Needed(match)->runState == 0 && balls != nullptr)
        for (int32_t i = 0; i < balls->m_Size; ++i)
        {
            ExplosiveBall* const ball = ManagedListGet<ExplosiveBall*>(balls, i);
            if (!Exists(ball) || !ball->IsHudVisible())
                continue; // the position still counts, so every ball keeps its place
            // The step from slot to slot is the frame's width plus the spacing: with 40 and 10,
            // position 3 starts 150 to the right of position 0.
            const float shift = Needed(SlotOf(inUse, kFrame))->width * float(i) + spacing * float(i);
            Rect slot = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kSlot));
            slot.m_XMin += shift;
            // Button, label, frame and icon are laid out against the slot and follow its shift
            // through this group.
            GUI::PushGroup(slot);
            // Read once, so the number and the icon agree within an event.
            const int32_t value = ball->GetHudValue();
            GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kButton), slot), EmptyText(), CustomStyleOf(SkinStyle::HudButton));
            GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLabel), slot), NumberText(value), CustomStyleOf(SkinStyle::Message));
            GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kFrame), slot), frameTexture);
            // Guards the index value - 1: a value of 0 would give -1. Outside 1 to 6 only the
            // number is shown.
            if (value >= 1 && value <= kValueIcons)
            {
                // The array may be shorter than six, so its length is compared with the value
                // before the read.
                if (Needed(valueIcons)->length < value)
                    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
                GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), slot), valueIcons->At<ZelkoEngine::Texture*>(value - 1), 2);
            }
            GUI::PopGroup();
        }
    GUI::PopGroup();
}

// Spacing and the icon array are registered as public fields, while the ball list and the
// looked-up services are private, as Register and Start fill them.
ZELKO_BEGIN_MANAGED_CLASS(ExplosiveBallHud, GAME_ASSEMBLY, "", "ExplosiveBallHud", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(frameTexture, kManagedFieldPublic)
    ZELKO_FIELD(valueIcons, kManagedFieldPublic)
    ZELKO_FIELD(spacing, kManagedFieldPublic)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(Register, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
