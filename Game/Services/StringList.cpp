/*
 * Binds StringList to the class library's own generic list, under its mscorlib type name, with
 * strings as elements.
 */
#include "Game/Services/StringList.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

ZELKO_BEGIN_MANAGED_CLASS(StringList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_String)
ZELKO_END_MANAGED_CLASS()
