/*
 * Holds the helpers that the in-level screens build on: moving descriptors between the class sets
 * and the set in use, making texts and scene names, and drawing two kinds of button. The helpers
 * keep no state; a screen passes in its own arrays. The usual order is NewLayout once, then
 * ApplyInlineSet at the start of each GUI event, then reads through SlotOf.
 */
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Input/InputEvent.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace InLevelScreens
{
using ScriptSupport::Needed;
using ScriptSupport::NameText;

Layout* NewLayout(int32_t slots)
{
    return static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, slots));
}

// Copies references, so inUse and the class's set share the same descriptor objects. The device
// class indexes both arrays directly and must be 0 to 3. The loop runs over inUse's length, so a
// shorter class set raises at its first missing slot.
void ApplyInlineSet(ZelkoEngine::GUISkin* const (&skins)[4], Layout* const (&layouts)[4], Layout* inUse)
{
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUI::set_skin(skins[deviceClass]);
    Layout* const set = layouts[deviceClass];
    for (int32_t slot = 0; slot < Needed(inUse)->length; ++slot)
        inUse->At<GuiRectSpec*>(slot) = SlotOf(set, slot);
}

void CopyToClasses(Layout* const (&layouts)[4], Layout* inUse, std::initializer_list<int32_t> slots)
{
    for (Layout* layout : {layouts[0], layouts[1], layouts[2]})
        for (int32_t slot : slots)
        {
            // The result is dropped on purpose: the call is made for its checks, so a missing set
            // or a slot past its end raises before the write.
            SlotOf(layout, slot);
            layout->At<GuiRectSpec*>(slot) = SlotOf(inUse, slot);
        }
}

ManagedString* NumberText(int32_t value)
{
    std::u16string text;
    // the whole-number format "D", the same as the unlock counter's
    const std::string format = GameNames::UnlockCountFormat;
    // The value is boxed because the formatter takes an object. With "D" there is no padding or
    // grouping: 1500 becomes "1500".
    AppendManagedValueText(text, BoxManagedValue(ManagedClassOf<int32_t>::Get(), &value), std::u16string(format.begin(), format.end()));
    return NewManagedStringFromView(text);
}

ManagedString* WorldMenuSceneName(int32_t world)
{
    return System::StringOperations::Concat3(SceneNameTable::Get(SceneNameTable::kWorld), NameText(GameNames::SceneNameSeparator), NumberText(world));
}

// Joined in two halves, prefix-separator-world and separator-level. World 2 and level 5 give the
// prefix, separator, 2, separator, 5.
ManagedString* LevelSceneName(int32_t world, int32_t level)
{
    ManagedString* const separator = NameText(GameNames::SceneNameSeparator);
    return System::StringOperations::Concat(
        System::StringOperations::Concat3(SceneNameTable::Get(SceneNameTable::kLevelScenePrefix), separator, NumberText(world)),
        System::StringOperations::Concat(separator, NumberText(level)));
}

ManagedString* EmptyText()
{
    return NewManagedString("", 0);
}

void PanelBackdrop(const ZelkoEngine::Rect& panel, ZelkoEngine::GUIStyle* style, bool before)
{
    const bool repaint = Needed(ZelkoEngine::Event::get_current())->get_type() == InputEvent::kRepaint;
    // Of the pair of calls around a panel, just one issues the button per event: the earlier on
    // repaint, the later on other events. Dropping either call loses the drawing or the input.
    if (before == repaint)
        ZelkoEngine::GUI::Button(panel, EmptyText(), style);
}

bool IconButton(Layout* inUse, int32_t button, int32_t icon, const ZelkoEngine::Rect& parent, ZelkoEngine::Texture* texture)
{
    const ZelkoEngine::Rect at = GuiLayoutHelper::LayoutRect(SlotOf(inUse, button), parent);
    // The click is kept and returned at the end, so the icon is drawn and the group popped in the
    // click's event too.
    const bool clicked = ZelkoEngine::GUI::Button(at, EmptyText());
    ZelkoEngine::GUI::PushGroup(at);
    ZelkoEngine::GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, icon), at), texture, 2);
    ZelkoEngine::GUI::PopGroup();
    return clicked;
}
}
