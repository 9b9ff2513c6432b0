/*
 * Gives the runtime a concrete list class for profile records and a way to allocate one.
 */
#include "Game/Services/ProfileRecordList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

ProfileRecordList* ProfileRecordList::New()
{
    // No constructor call follows, and GetProfiles adds to the new list straight away, so the list
    // helpers must accept it in its freshly allocated state.
    return static_cast<ProfileRecordList*>(AllocateManagedObject(&s_ManagedClass));
}

ZELKO_BEGIN_MANAGED_CLASS(ProfileRecordList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ProfileRecord::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
