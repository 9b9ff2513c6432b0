/*
 * Gives the runtime a concrete managed list whose elements are SlotContent objects, and a way to
 * create one.
 */
#include "Game/Gameplay/SlotContentList.h"
#include <string>
#include "Game/Gameplay/EntryLabel.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/NamedEntryList.h"
#include "Game/Gameplay/PrefabPicker.h"
#include "Game/Gameplay/PrefabSet.h"
#include "Game/Gameplay/SlotPool.h"
#include "Game/Gameplay/EntryFigure.h"
#include "Game/Gameplay/LaunchingSlotSpawner.h"
#include "Game/Gameplay/LaunchingSlotSpawnerList.h"
#include "Game/Gameplay/RailStopMover.h"
#include "Game/Gameplay/RandomActivator.h"
#include "Game/Gameplay/SlotContent.h"
#include "Game/Gameplay/SlotSpawner.h"
#include "Game/Gameplay/SlotSpawnerCleaner.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

// Returns the list as the allocator made it, adding no items and asking for no capacity; filling
// it is left to the caller.
SlotContentList* SlotContentList::New()
{
    return static_cast<SlotContentList*>(AllocateManagedObject(&s_ManagedClass));
}

// The class is described under the framework's own name for a generic list, List`1 with one type
// parameter in mscorlib, and not as a type of the game assembly. The element class passed below is
// what makes it a list of SlotContent.
ZELKO_BEGIN_MANAGED_CLASS(SlotContentList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&SlotContent::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
