/*
 * Sorts a screen's layout components by device class and activates the one that fits the current
 * screen width. Collect builds a table of four entries, Select picks from it and sets the GUI
 * skin, and Descriptor then reads a slot of the chosen layout. Select has to come before styles
 * are looked up with CustomStyleOf, since that reads the current skin.
 */
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;

GuiRectSpec* ScreenLayout::Descriptor(ScreenLayout* layout, int32_t slot)
{
    // Two null checks in one: first the layout, then its descriptor array.
    ManagedArrayOf<GuiRectSpec*>* descriptors = Needed(Needed(layout)->descriptors);
    if (slot < 0 || slot >= descriptors->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return descriptors->At<GuiRectSpec*>(slot);
}

ScreenLayout::ByClass* ScreenLayout::Collect(ManagedArray* components)
{
    // One entry per device class, indexed by the class itself. A class without a component leaves
    // its entry unset, which Select reports when that class is needed.
    auto* byClass = static_cast<ByClass*>(NewManagedArray(&s_ManagedClass, 4));
    for (int32_t i = 0; i < Needed(components)->length; ++i)
    {
        ScreenLayout* layout = components->At<ScreenLayout*>(i);
        // The range check keeps the write inside the four entries; a component with class 4 or -1
        // is skipped without an error.
        if (layout->deviceClass >= 0 && layout->deviceClass < 4)
            byClass->At<ScreenLayout*>(layout->deviceClass) = layout;
    }
    return byClass;
}

ScreenLayout* ScreenLayout::Select(ByClass* layouts)
{
    // GetDeviceClass returns 0 to 3, which matches the table's length. A width of 1024 gives class
    // 1 and so entry 1; there is no fallback to a neighbouring class.
    ScreenLayout* layout = Needed(layouts)->At<ScreenLayout*>(ScreenSizeHelper::GetDeviceClass());
    // A missing layout raises here, before the skin is changed, so the previous skin stays set.
    ZelkoEngine::GUI::set_skin(Needed(layout)->skin);
    return layout;
}

// The fields are registered once on this base; the derived classes below add no rows and differ by
// type alone, which is what CollectOf selects by.
ZELKO_BEGIN_MANAGED_CLASS(ScreenLayout, GAME_ASSEMBLY, "", "ScreenLayout", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(deviceClass, kManagedFieldPublic)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(descriptors, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

#define ZELKO_SCREEN_LAYOUT_REGISTRATION(NAME)                                                                       \
    ZELKO_BEGIN_MANAGED_CLASS(NAME, GAME_ASSEMBLY, "", #NAME, ScreenLayout)                                           \
    ZELKO_END_MANAGED_CLASS()
ZELKO_SCREEN_LAYOUT_REGISTRATION(SlidingMenuLayout)
ZELKO_SCREEN_LAYOUT_REGISTRATION(TimedBannerLayout)
ZELKO_SCREEN_LAYOUT_REGISTRATION(SingleButtonLayout)
ZELKO_SCREEN_LAYOUT_REGISTRATION(PlayerNameCardLayout)
ZELKO_SCREEN_LAYOUT_REGISTRATION(NameListLayout)
