/*
 * Serves pairs of fixed strings by index. The pairs are compiled into one constant array, and each
 * call checks the index through StringTableAt and then builds its managed strings from the row it
 * gets. Pair is built on the other two methods, so all three share the same range check.
 */
#include "Game/Menus/MenuPanels/StringTables.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/MenuPanels/ChoiceGridScreen.h"
#include "Game/Menus/MenuPanels/FixedTextPanel.h"
#include "Game/Menus/MenuPanels/FixedTextPanelAlt.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/MenuPanels/HubButtonLayoutSet.h"
#include "Game/Menus/MenuPanels/HubButtonScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuPanels/PlaceholderBehaviour.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

namespace
{
struct StringTableEntry
{
    const char* first;
    const char* second;
};

// The include expands to one row per entry, so both strings of an entry stay together under one
// index.
constexpr StringTableEntry kStringTable[] = {
#define ZELKO_STRING_TABLE_ENTRY(FIRST, SECOND) {FIRST, SECOND},
#include "Game/Menus/MenuPanels/StringTables.inc"
#undef ZELKO_STRING_TABLE_ENTRY
};

// Adding or removing a row in the include without changing kCount stops the build here.
static_assert(sizeof(kStringTable) / sizeof(kStringTable[0]) == StringTables::kCount, "51 entries in each table");

const StringTableEntry& StringTableAt(int32_t i)
{
    // A plain C++ array has no bounds check of its own, so this one gives callers the managed
    // behaviour: 0 and 50 pass, -1 and 51 raise.
    if (i < 0 || i >= StringTables::kCount)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return kStringTable[i];
}
}

ManagedString* StringTables::First(int32_t i)
{
    return NameText(StringTableAt(i).first);
}

ManagedString* StringTables::Second(int32_t i)
{
    return NameText(StringTableAt(i).second);
}

ManagedArrayOf<ManagedString*>* StringTables::Pair(int32_t i)
{
    auto* pair = static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(ManagedClassOf<ManagedString>::Get(), 2));
    // The order is reversed on purpose of the table's layout: element 0 takes the second string
    // and element 1 the first.
    pair->At<ManagedString*>(0) = Second(i);
    pair->At<ManagedString*>(1) = First(i);
    return pair;
}

ZELKO_BEGIN_MANAGED_CLASS(StringTables, GAME_ASSEMBLY, "", "StringTables", ManagedObject)
    ZELKO_METHOD(First, kManagedMethodPublic)
    ZELKO_METHOD(Second, kManagedMethodPublic)
    ZELKO_METHOD(Pair, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
