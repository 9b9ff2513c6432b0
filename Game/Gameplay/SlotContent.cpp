/*
 * Creates the managed record that ties a prop and its label to a slot number, and describes its
 * fields to the managed runtime.
 */
#include "Game/Gameplay/SlotContent.h"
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
#include "Game/Gameplay/SlotContentList.h"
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

// Takes the place of a constructor, so callers get a record with all three fields set. The objects
// are kept as pointers and not copied: the record refers to the same prop and label as the caller.
// Nothing is checked, so a null label or a negative slot is stored as given.
SlotContent* SlotContent::New(GameObject* prop, GameObject* label, int32_t slot)
{
    // The object comes from the managed allocator and not from new; s_ManagedClass tells it which
    // class to build.
    auto* content = static_cast<SlotContent*>(AllocateManagedObject(&s_ManagedClass));
    content->prop = prop;
    content->label = label;
    content->slot = slot;
    return content;
}

// The base is ManagedObject and not MonoBehaviour, so this is plain data and not a component on a
// game object.
ZELKO_BEGIN_MANAGED_CLASS(SlotContent, GAME_ASSEMBLY, "", "SlotContent", ManagedObject)
    ZELKO_FIELD(prop, kManagedFieldPublic)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_FIELD(slot, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
