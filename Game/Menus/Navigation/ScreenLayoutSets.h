#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>
#include "Game/Menus/Navigation/ScreenLayoutSet.h"

struct GuiRectSpec;

// A screen's four filed sets; the layout step picks the current class's and makes its skin
// current (no set for the class keeps the previous current set).
struct ScreenLayoutSets : ManagedObject
{
    ScreenLayoutSet* set0;
    ScreenLayoutSet* set1;
    ScreenLayoutSet* set2;
    ScreenLayoutSet* set3;
    ScreenLayoutSet* current;

    // Files the components of the managed class on the object by their device class.
    static ScreenLayoutSets* Collect(ZelkoEngine::Component* owner, ManagedClass* setClass);
    ScreenLayoutSet* Apply();
    GuiRectSpec* Slot(int32_t slot);
    ZELKO_MANAGED_CLASS();
};
