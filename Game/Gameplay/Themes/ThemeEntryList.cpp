/*
 * Registers the theme list with the managed runtime as mscorlib's generic List`1, with
 * ThemeEntry's managed class as its element class.
 */
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

ZELKO_BEGIN_MANAGED_CLASS(ThemeEntryList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ThemeEntry::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
