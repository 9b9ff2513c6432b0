/*
 * Draws the pause button, stock counts, fill bar and ball numbers over a level, each from its own
 * OnGUI. Each screen looks up its services through the scene registry in Start, and at every GUI
 * event applies the layout of the device class before it asks for a rectangle. Drawing then nests
 * groups, with inner rectangles measured from the group around them, so each push needs its pop on
 * the same path. All but the stock counts draw their content only while the match's run state is
 * 0. The balls reach their screen through Register, which decides the place that OnGUI later draws
 * them at.
 */
#include "Game/Menus/InLevelHud.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include <utility>
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// Shared by the Start methods that need the match; the registry yields an object, and the
// controller is a component on it.
MatchController* MatchOf(SceneRegistry* registry)
{
    return ComponentOf<MatchController>(Needed(registry)->GetMatchObject());
}

// Asks the engine's own conversion to bool instead of comparing with null, since a list entry can
// still point to a ball that is gone.
bool Exists(ZelkoEngine::Object* object)
{
    return ZelkoEngine::Object::op_Implicit(object);
}
}

// ---- the pause button -------------------------------------------------------------------------

void PauseScreen::Ctor()
{
    // Slot counts from 0, so kSlotCount is 3 here and the slot names double as indexes into the
    // set.
    inUse = NewLayout(kSlotCount);
}

void PauseScreen::Start()
{
    registry = FindRegistry();
    // The registry goes through Needed at its first use; the lines below rely on that.
    soundEffects = ComponentOf<SoundEffects>(Needed(registry)->GetSoundObject());
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    match = MatchOf(registry);
}

void PauseScreen::ApplyLayout()
{
    // Skins and layouts are both listed in the order 0 to 3, so the position in one list belongs
    // to the same position in the other.
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void PauseScreen::CopyLayoutToClasses()
{
    // The last list names each slot to copy. A slot added to the enum has to be added here too, or
    // the copy passes it over.
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kButton, kIcon});
}

void PauseScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // Mode 0 is the state without a popup; HintPopupScreen sets mode 1 while its hint is up, which
    // takes this button away.
    if (Needed(match)->runState == 0 && Needed(menuState)->GetMode() == 0)
    {
        const Rect button = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kButton), screen);
        // Button both draws and reports the click, so the call must run at each event, not only
        // when a click is expected.
        if (GUI::Button(button, EmptyText()))
        {
            Needed(soundEffects)->PlayClick();
            // The run state is not tested again within this event, so the icon below is still
            // drawn once after the click.
            match->Pause();
        }
        // The button's rectangle becomes the group, which lets the icon's descriptor be given
        // relative to the button and move with it.
        GUI::PushGroup(button);
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), button), pauseIcon, 2);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

// ---- the stock counts -------------------------------------------------------------------------

void StockCountHud::Start()
{
    registry = FindRegistry();
    hints = ComponentOf<HintBuilder>(Needed(registry)->GetHintsObject());
    // The animator is a component of this same object, not one reached through the registry.
    animator = GetComponent<FrameAnimator>();
    // Collected once here; ApplyLayout only selects among these at each event.
    layouts = ScreenLayout::CollectOf<StockCountLayout>(this);
}

void StockCountHud::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void StockCountHud::PlayAnimation()
{
    // Only starts the playback. OnGUI polls IsPlaying and shows the frames, so nothing has to be
    // called when the animation ends.
    Needed(animator)->SetPlaying(true);
}

void StockCountHud::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    GUI::PushGroup(screen);
    ZelkoEngine::Texture* const icons[3] = {iconA, iconB, iconC};
    // Without showAll the loop stops after the first count, the balance.
    for (int32_t count = 0; count < (showAll ? 3 : 1); ++count)
    {
        // Each count owns three descriptors in a row after the screen's: group, button, icon. For
        // count 2, first is 1 + 3 * 2 = 7, so the button is 8 and the icon 9, the last index of
        // the 10 slots.
        const int32_t first = kGroupA + 3 * count;
        const Rect group = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first), screen);
        GUI::PushGroup(group);
        const Rect button = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first + 1), group);
        // Used as a background only; the result is dropped, so a click does nothing here.
        GUI::Button(button, EmptyText(), CustomStyleOf(0));
        // The animation belongs to the first count alone. It is drawn between the button and the
        // number, so the number stays readable on top.
        if (count == 0 && Needed(animator)->IsPlaying())
            GUI::DrawTexture(button, animator->GetCurrentTexture(), 1);
        // The saved progress's three counts: the balance and the two drop-item stocks.
        HintBuilder* const builder = Needed(hints);
        // Read again at each event, so a changed stock shows up without anyone telling this
        // screen.
        const int32_t value = count == 0 ? builder->GetBalance() : count == 1 ? builder->GetStockA() : builder->GetStockB();
        GUI::Label(button, NumberText(value), CustomStyleOf(3));
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first + 2), group), icons[count], 2);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

// ---- the fill bar -----------------------------------------------------------------------------

void FillBarHud::Ctor()
{
    inUse = NewLayout(kSlotCount);
}

void FillBarHud::Start()
{
    registry = FindRegistry();
    match = MatchOf(registry);
}

void FillBarHud::ApplyLayout()
{
    // Unlike ExplosiveBallHud, this screen has a fourth skin of its own for the last layout.
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void FillBarHud::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kBackground, kBar});
}

void FillBarHud::OnGUI()
{
    // Runs even while the bar is hidden, so the skin and the layout in use stay current.
    ApplyLayout();
    // Leaves before the screen group is opened; a return further down would have to pop it first.
    if (!visible)
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    if (Needed(match)->runState == 0)
    {
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackground), screen), backgroundTexture);
        GuiRectSpec* const barSpec = Needed(SlotOf(inUse, kBar));
        Rect bar = GuiLayoutHelper::LayoutRect(barSpec, screen);
        // Only the width is replaced; position and height stay as laid out. With a descriptor
        // width of 200 and a fill of 0.25 the bar is 50 wide, and it grows from its left edge.
        bar.m_Width = barSpec->width * fill; // the descriptor's own number, whatever its mode
        // Comes after the background, which it partly covers.
        GUI::DrawTexture(bar, barTexture, 0);
    }
    GUI::PopGroup();
}

// ---- the exploding balls ----------------------------------------------------------------------

void ExplosiveBallHud::Ctor()
{
    // The gap between neighbouring slots. The field is public, so this is a starting value.
    spacing = 10.0f;
    inUse = NewLayout(kSlotCount);
}

void ExplosiveBallHud::Start()
{
    registry = FindRegistry();
    match = MatchOf(registry);
}

void ExplosiveBallHud::ApplyLayout()
{
    // Skin2 stands in both the third and the fourth place, as this class has no fourth skin, while
    // the layouts stay separate.
    ApplyInlineSet({skin0, skin1, skin2, skin2}, {layout0, layout1, layout2, layout3}, inUse);
}

void ExplosiveBallHud::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kSlot, kButton, kLabel, kFrame, kIcon});
}

// Gives a ball a lasting position in the list, and OnGUI turns that position into a place on the
// screen. Mode 1 takes position 0, mode 0 takes a position from 1 up, and a ball of another mode
// is not listed.
void ExplosiveBallHud::Register(ExplosiveBall* ball)
{
    if (balls == nullptr)
    {
        balls = static_cast<ExplosiveBallList*>(AllocateManagedObject(&ExplosiveBallList::s_ManagedClass));
        // The empty entry reserves position 0 from the start, so that the first mode 0 ball is
        // appended at 1 and not at the reserved place.
        ManagedListAdd<ExplosiveBall*>(balls, nullptr);
    }
    // Replaces one entry and keeps the order of the rest. For position 2 in [-, A, gone, C],
    // removing gives [-, A, C], adding X gives [-, A, C, X], and one swap gives [-, A, X, C]. The
    // position must exist already, since an entry is removed first.
    auto insertAt = [this](int32_t position, ExplosiveBall* value) {
        ManagedListRemoveAt<ExplosiveBall*>(balls, position);
        ManagedListAdd<ExplosiveBall*>(balls, value);
        for (int32_t i = balls->m_Size - 1; i > position; --i)
            std::swap(balls->m_Items->At<ExplosiveBall*>(i), balls->m_Items->At<ExplosiveBall*>(i - 1));
    };
    const int32_t mode = Needed(ball)->GetHudSlotMode();
    if (mode == 1)
    {
        // No test for a free place here: the new ball replaces whatever held position 0.
        insertAt(0, ball);
        return;
    }
    if (mode != 0)
        return;
    // The search starts at 1 to spare the reserved place and does not stop at a hit, so the
    // highest free position wins. In [-, gone, A, gone] that is 3.
    int32_t free = -1;
    for (int32_t i = 1; i < balls->m_Size; ++i)
        if (!Exists(ManagedListGet<ExplosiveBall*>(balls, i)))
            free = i;
    // Still -1 if each place is taken, and the list then grows by one.
    if (free > 0)
        insertAt(free, ball);
    else
        ManagedListAdd<ExplosiveBall*>(balls, ball);
}

void ExplosiveBallHud::OnGUI()
{
    ApplyLayout();
    GUI::set_depth(10);
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // The list does not exist until the first Register call, so a level without such balls gets an
    // empty group.
    if (Needed(match)->runState == 0 && balls != nullptr)
        for (int32_t i = 0; i < balls->m_Size; ++i)
        {
            ExplosiveBall* const ball = ManagedListGet<ExplosiveBall*>(balls, i);
            if (!Exists(ball) || !ball->IsHudVisible())
                continue; // the position still counts, so every ball keeps its place
            // Position 0 has no shift. With a frame width of 50 and a spacing of 10, position 2 is
            // moved by 100 + 20 = 120.
            const float shift = Needed(SlotOf(inUse, kFrame))->width * float(i) + spacing * float(i);
            Rect slot = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kSlot));
            // The width is a field of its own, so adding to the left edge moves the slot without
            // narrowing it.
            slot.m_XMin += shift;
            GUI::PushGroup(slot);
            const int32_t value = ball->GetHudValue();
            GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kButton), slot), EmptyText(), CustomStyleOf(6));
            GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLabel), slot), NumberText(value), CustomStyleOf(3));
            GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kFrame), slot), frameTexture);
            // Another value shows its number without an icon. The icons count from 0, so value 6
            // uses index 5.
            if (value >= 1 && value <= kValueIcons)
            {
                // Tested before At reads the array, whose length is set from outside: with three
                // icons, value 4 raises the exception.
                if (Needed(valueIcons)->length < value)
                    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
                GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), slot), valueIcons->At<ZelkoEngine::Texture*>(value - 1), 2);
            }
            GUI::PopGroup();
        }
    GUI::PopGroup();
}

// ---- registration ------------------------------------------------------------------------------

ZELKO_BEGIN_MANAGED_CLASS(PauseScreen, GAME_ASSEMBLY, "", "PauseScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_INLINE_SET_FIELDS()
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

ZELKO_BEGIN_MANAGED_CLASS(StockCountLayout, GAME_ASSEMBLY, "", "StockCountLayout", ScreenLayout)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(FillBarHud, GAME_ASSEMBLY, "", "FillBarHud", ZelkoEngine::MonoBehaviour)
    ZELKO_INLINE_SET_FIELDS()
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

ZELKO_BEGIN_MANAGED_CLASS(ExplosiveBallList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ExplosiveBall::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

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
