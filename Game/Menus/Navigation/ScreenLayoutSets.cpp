/*
 * Picks the layout that fits the device and gives screens its skin and descriptors. Collect sorts
 * the layout-set components on the owner's object into four places by device class. Apply then
 * makes one of them current and sets its skin, and Slot reads descriptors from that current set,
 * so Apply must come before Slot.
 */
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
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
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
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

ScreenLayoutSets* ScreenLayoutSets::Collect(ZelkoEngine::Component* owner, ManagedClass* setClass)
{
    auto* sets = static_cast<ScreenLayoutSets*>(AllocateManagedObject(&ScreenLayoutSets::s_ManagedClass));
    ManagedArrayOf<ZelkoEngine::Component*>* found =
        Needed(owner)->GetComponents(ZelkoEngine::TypedLookup::TypeOf(setClass));
    for (int32_t i = 0; found != nullptr && i < found->length; ++i)
    {
        // The cast is unchecked, so setClass must be a class derived from ScreenLayoutSet.
        auto* set = static_cast<ScreenLayoutSet*>(found->At<ZelkoEngine::Component*>(i));
        // When two sets name the same device class, the later one in the found array replaces the
        // earlier.
        switch (Needed(set)->deviceClass)
        {
            case 0: sets->set0 = set; break;
            case 1: sets->set1 = set; break;
            case 2: sets->set2 = set; break;
            case 3: sets->set3 = set; break;
            default: break; // a set for no device class is never picked
        }
    }
    return sets;
}

ScreenLayoutSet* ScreenLayoutSets::Apply()
{
    ScreenLayoutSet* const sets[4] = {set0, set1, set2, set3};
    // Asked anew on each call, so a change of device class takes effect at the next Apply.
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    // A class without a set keeps the previous choice. With sets for 0 and 2 only, classes 0, 2, 1
    // in turn give set0, set2 and set2 again. If the first class asked for has no set, current is
    // still null and the next line raises.
    if (deviceClass >= 0 && deviceClass < 4 && sets[deviceClass] != nullptr)
        current = sets[deviceClass];
    ZelkoEngine::GUI::set_skin(Needed(current)->skin);
    return current;
}

GuiRectSpec* ScreenLayoutSets::Slot(int32_t slot)
{
    // Reads from the set chosen by the last Apply, so a slot number can give another descriptor
    // after the device class changes.
    return ScreenSlots::Slot(Needed(current)->descriptors, slot);
}

// The field current refers to one of the four sets above it, not to a set of its own.
ZELKO_BEGIN_MANAGED_CLASS(ScreenLayoutSets, GAME_ASSEMBLY, "", "ScreenLayoutSets", ManagedObject)
    ZELKO_FIELD(set0, kManagedFieldPrivate)
    ZELKO_FIELD(set1, kManagedFieldPrivate)
    ZELKO_FIELD(set2, kManagedFieldPrivate)
    ZELKO_FIELD(set3, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
