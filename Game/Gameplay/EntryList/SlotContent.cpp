/*
 * Creates and registers the record that ties a prop, its label and their slot number together, so
 * that a display can later be destroyed and its slot released.
 */
#include "Game/Gameplay/EntryList/SlotContent.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

// Stores the references and the number as given, without checks; the record itself lives on the
// managed heap.
SlotContent* SlotContent::New(GameObject* prop, GameObject* label, int32_t slot)
{
    auto* content = static_cast<SlotContent*>(AllocateManagedObject(&s_ManagedClass));
    content->prop = prop;
    content->label = label;
    content->slot = slot;
    return content;
}

ZELKO_BEGIN_MANAGED_CLASS(SlotContent, GAME_ASSEMBLY, "", "SlotContent", ManagedObject)
    ZELKO_FIELD(prop, kManagedFieldPublic)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_FIELD(slot, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
