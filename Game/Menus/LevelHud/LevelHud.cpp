/*
 * Draws the ball counter, two textures and the state icon with immediate-mode GUI calls, using the
 * layout set of the current device class. OnGUI first calls ApplyLayout, which sets the skin and
 * fills inUse with that class's descriptors; the drawing code and SetMeter then both work through
 * inUse. The setters only store values that the next OnGUI reads. SetMeter depends on Start, which
 * records the icon's base size, and on an ApplyLayout that has filled the icon slot.
 */
#include "Game/Menus/LevelHud/LevelHud.h"
#include <string>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

void LevelHud::Ctor()
{
    // Only the array is made here, one entry per Slot value; ApplyLayout puts the descriptors in.
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void LevelHud::Start()
{
    registry = ScriptSupport::FindRegistry();
    match = ScriptSupport::ComponentOf<MatchController>(ScriptSupport::Needed(registry)->GetMatchObject());
    // Checks the match at start, although it is first read in OnGUI.
    ScriptSupport::Needed(match);
    Layout* const layouts[4] = {layout0, layout1, layout2, layout3};
    // Read from the layout set itself, since inUse need not be filled yet when Start runs.
    GuiRectSpec* icon = ScriptSupport::Needed(LayoutSlotOf(layouts[ScreenSizeHelper::GetDeviceClass()], kIcon));
    // The base size is taken once, before SetMeter changes the icon, and stays that of the device
    // class found at start.
    baseIconWidth = icon->width;
    baseIconHeight = icon->height;
}

void LevelHud::ApplyLayout()
{
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUISkin* const skins[4] = {skin0, skin1, skin2, skin3};
    Layout* const layouts[4] = {layout0, layout1, layout2, layout3};
    ZelkoEngine::GUI::set_skin(skins[deviceClass]);
    // Refills every slot on each call, so a change of device class takes effect at the next OnGUI.
    // The entries are pointers to descriptors; nothing here clones one.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        ScriptSupport::Needed(inUse)->At<GuiRectSpec*>(slot) = LayoutSlotOf(layouts[deviceClass], slot);
}

// Writes the descriptors in use into the sets of classes 0 to 2; layout3 is left as it is.
// ApplyLayout has to fill inUse first. The sets then hold the pointers taken from inUse, so a
// later edit of such a descriptor shows in each set that holds it.
void LevelHud::CopyLayoutToClasses()
{
    for (Layout* layout : {layout0, layout1, layout2})
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            LayoutSlotOf(layout, slot);
            layout->At<GuiRectSpec*>(slot) = LayoutSlotOf(inUse, slot);
        }
}

namespace
{
// The minus sign is needed because the count has no lower bound: 2 balls less 3 is printed as -1.
constexpr const char* kHudMessageGlyphs = "x -0123456789";
}

void LevelHud::OnGUI()
{
    using ZelkoEngine::GUI;
    using Rect = ZelkoEngine::Rect;
    // Has to come before the style lookups and slot reads below, which depend on the skin and on
    // inUse.
    ApplyLayout();
    // The counter's caption and any count, before the count first changes.
    RequestStyleGlyphs(CustomStyleOf(SkinStyle::Message), kHudMessageGlyphs);
    const Rect group = GuiLayoutHelper::ScreenRect(LayoutSlotOf(inUse, kGroup));
    // Pushed whatever the run state is, so the PopGroup at the end stands outside the condition
    // and the two stay paired.
    GUI::PushGroup(group);
    if (ScriptSupport::Needed(match)->runState == 0)
    {
        // The button's result is ignored: it serves as a backdrop, drawn first so that the counter
        // and textures lie over it.
        GUI::Button(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, kButton), group), ScriptSupport::NameText(""), CustomStyleOf(SkinStyle::HudButton));
        const std::string caption = std::string(GameNames::HudCounterCaption) + std::to_string(ballCount);
        GUI::Label(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, kCounter), group), ScriptSupport::NameText(caption.c_str()),
                   CustomStyleOf(SkinStyle::Message));
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, kFirstTexture), group), firstTexture, 0);
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, kSecondTexture), group), secondTexture, 0);
        // Hiding the icon keeps currentIcon, so showing it again brings back the last one
        // selected.
        if (iconVisible)
            GUI::DrawTexture(GuiLayoutHelper::LayoutRect(LayoutSlotOf(inUse, kIcon), group), currentIcon, 0);
    }
    GUI::PopGroup();
}

void LevelHud::SelectIcon(int32_t index)
{
    ScriptSupport::Needed(icons);
    // The check comes before the assignment, so a bad index leaves the current icon in place. With
    // 3 icons, 0 to 2 are accepted.
    if (index < 0 || index >= icons->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    currentIcon = icons->At<ZelkoEngine::Texture*>(index);
}

void LevelHud::SetMeter(float fraction)
{
    // Changes the descriptor that inUse points to, so the new size is used when OnGUI next lays
    // out the icon.
    GuiRectSpec* icon = ScriptSupport::Needed(ScriptSupport::Needed(inUse)->At<GuiRectSpec*>(kIcon));
    // Both sizes are worked out from the base size and not from the current one, so repeated calls
    // do not compound. The height is not clamped: a fraction of 0 gives height 0.
    icon->height = baseIconHeight * fraction;
    // A fraction of 0.5 gives 0.75 of the base width. From 0.4 down the width stays at 0.6, and
    // from two thirds up it is the full width.
    icon->width = baseIconWidth * ZelkoEngine::Mathf::Clamp(1.5f * fraction, 0.6f, 1.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(LevelHud, GAME_ASSEMBLY, "", "LevelHud", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(firstTexture, kManagedFieldPublic)
    ZELKO_FIELD(secondTexture, kManagedFieldPublic)
    ZELKO_FIELD(icons, kManagedFieldPublic)
    ZELKO_FIELD(currentIcon, kManagedFieldPrivate)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(ballCount, kManagedFieldPrivate)
    ZELKO_FIELD(iconVisible, kManagedFieldPrivate)
    ZELKO_FIELD(baseIconWidth, kManagedFieldPrivate)
    ZELKO_FIELD(baseIconHeight, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetBallCount, kManagedMethodPublic)
    ZELKO_METHOD(AddToBallCount, kManagedMethodPublic)
    ZELKO_METHOD(SubtractFromBallCount, kManagedMethodPublic)
    ZELKO_METHOD(SelectIcon, kManagedMethodPublic)
    ZELKO_METHOD(SetIconVisible, kManagedMethodPublic)
    ZELKO_METHOD(IsIconVisible, kManagedMethodPublic)
    ZELKO_METHOD(SetMeter, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
