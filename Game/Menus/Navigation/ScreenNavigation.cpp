/*
 * Turns the device class into a screen's active skin and descriptor set, and builds the strings
 * and rectangles that screens draw with. Apply copies the chosen set's descriptor pointers into
 * the screen's working set, which Place then reads through Slot; CopyOver copies a source set over
 * any number of target sets. Slot is the shared checked lookup, so a missing or short set raises
 * instead of being read past its end. LoadStep closes a navigation once its wait is over.
 */
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenNavigation;

namespace ScreenSlots
{
GuiRectSpec* Slot(Layout* layout, int32_t slot)
{
    // The null check has to come first, since the range test below already reads the length.
    Needed(layout);
    if (slot < 0 || slot >= layout->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return layout->At<GuiRectSpec*>(slot);
}

bool Apply(ZelkoEngine::GUISkin* const* skins, Layout* const* layouts, int32_t count, bool shareLast, Layout*& inUse,
           int32_t slotCount)
{
    // Made before the class is tested, so even a false answer leaves the screen with a set, though
    // a new one still has empty slots.
    if (inUse == nullptr)
        inUse = NewSet(slotCount);
    int32_t set = ScreenSizeHelper::GetDeviceClass();
    // With two sets, classes 2 and 3 both become index 1, while class 4 stays 4 and fails the
    // range test below.
    if (shareLast && set >= count && set <= 3)
        set = count - 1;
    if (set < 0 || set >= count)
        return false;
    Layout* source = layouts[set];
    if (source == nullptr)
        return false; // no set for the class: the previous one stays
    ZelkoEngine::GUI::set_skin(skins[set]);
    // Copies pointers, so the working set shares its descriptors with the class's set. The bound
    // is the working set's own length; a shorter source raises in Slot, after the skin has already
    // changed.
    for (int32_t slot = 0; slot < inUse->length; ++slot)
        inUse->At<GuiRectSpec*>(slot) = Slot(source, slot);
    return true;
}

void CopyOver(Layout* source, std::initializer_list<Layout*> targets)
{
    for (Layout* target : targets)
        for (int32_t slot = 0; slot < Needed(target)->length; ++slot)
            target->At<GuiRectSpec*>(slot) = Slot(source, slot);
}

bool Filled(Layout* layout)
{
    // A set of length zero counts as filled; a missing one raises.
    for (int32_t slot = 0; slot < Needed(layout)->length; ++slot)
        if (layout->At<GuiRectSpec*>(slot) == nullptr)
            return false;
    return true;
}

Layout* NewSet(int32_t slots)
{
    return static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, slots));
}

ZelkoEngine::GUIStyle* Style(int32_t index)
{
    return CustomStyleOf(index);
}

ZelkoEngine::GUIStyle* Style(SkinStyle style)
{
    return CustomStyleOf(style);
}

ManagedString* Number(int32_t value)
{
    const std::string digits = std::to_string(value);
    return NewManagedString(digits.c_str(), digits.size());
}

ManagedString* Concat(std::initializer_list<ManagedString*> parts)
{
    std::u16string text;
    for (ManagedString* part : parts)
        text += ManagedStringView(part);
    return NewManagedStringFromView(text);
}

ZelkoEngine::GameObject* FindObject(const char* name)
{
    return ZelkoEngine::GameObject::Find(NameText(name));
}

ManagedString* Text(TextTable* table, int32_t n)
{
    // Text 1 is field 0; the TextField overload passes its value on unshifted.
    return Needed(table)->GetField(n - 1);
}

ManagedString* Text(TextTable* table, TextField field)
{
    return Needed(table)->GetField(static_cast<int32_t>(field));
}

ZelkoEngine::Rect Place(Layout* layout, int32_t slot, ZelkoEngine::Rect parent)
{
    return GuiLayoutHelper::LayoutRect(Slot(layout, slot), parent);
}

ZelkoEngine::Rect Whole(ZelkoEngine::Rect group)
{
    // Inside a pushed group coordinates start at its corner, so a group at (40, 20) sized 300 by
    // 100 gives (0, 0, 300, 100).
    return ZelkoEngine::Rect{0, 0, group.m_Width, group.m_Height};
}

ManagedString* SceneName(int32_t prefixEntry, int32_t number)
{
    return Concat({SceneNameTable::Get(prefixEntry), NameText("-"), Number(number)});
}

ManagedString* SceneName(int32_t prefixEntry, int32_t number, int32_t second)
{
    // Extends the two-part name: a prefix P with 3 and 2 gives "P-3-2".
    return Concat({SceneName(prefixEntry, number), NameText("-"), Number(second)});
}
}

namespace ScreenNavigation
{
void RefuseReset()
{
    RaiseManagedExceptionByName("System", "NotSupportedException", "Specified method is not supported.");
}

// The second step both navigations share.
bool LoadStep(int32_t& state, ManagedObject*& current, ManagedString* target)
{
    // Marked finished before the load starts, so the state already reads as ended whatever the
    // load sets off.
    state = -1;
    current = nullptr;
    LoadSceneOrQuit(target);
    return false;
}
}
