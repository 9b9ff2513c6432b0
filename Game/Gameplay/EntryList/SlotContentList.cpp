/*
 * Backs the spawner's list of displays with a managed generic list, so that native and managed
 * code can work on one and the same object.
 */
#include "Game/Gameplay/EntryList/SlotContentList.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/EntryList/SlotContent.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

SlotContentList* SlotContentList::New()
{
    return static_cast<SlotContentList*>(AllocateManagedObject(&s_ManagedClass));
}

// The record names the runtime library's own list class, not a game class; SlotContent is given as
// the element class.
ZELKO_BEGIN_MANAGED_CLASS(SlotContentList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&SlotContent::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
