/*
 * Puts one randomly chosen profile entry on display at the spawner's own position. Start reads the
 * profiles through the progress object and passes one to Show, which builds a prop and its labels
 * as children of the spawner. The entry's fields set the labels' style and text.
 */
#include "Game/Gameplay/SlotSpawner.h"
#include <string>
#include "Game/Gameplay/EntryLabel.h"
#include "Game/Gameplay/EntryListHelpers.h"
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
#include "Game/Gameplay/SlotContentList.h"
#include "Game/Gameplay/SlotSpawnerCleaner.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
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
using namespace EntryListHelpers;

void SlotSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    // Missing progress is an error and raises, whereas a missing or empty profile list below is a
    // normal case that shows nothing.
    if (progress == nullptr)
        RaiseManagedNullReference();
    entries = progress->GetProfiles();
    if (entries == nullptr || entries->m_Size == 0)
        return;
    // An empty list had to leave first, as there would be no index to draw. With three entries the
    // valid indexes are 0, 1 and 2, so this relies on Range leaving out its upper bound.
    Show(EntryAt(entries, Random::Range(0, entries->m_Size)));
}

// Each call adds a new prop and new labels and removes none from an earlier call. The entry is
// read without a null check, so the caller must pass a real one.
void SlotSpawner::Show(ProfileRecord* entry)
{
    Transform* self = get_transform();
    const Vector3 position = self->get_position();
    const Quaternion rotation = self->get_rotation();
    GameObject* prop = PlaceProp(propPrefabA, propPrefabB, entry, position, rotation);
    prop->get_transform()->set_parent(self);
    // Labels are optional: a null array ends the loop before its first pass, and the prop stands
    // alone.
    for (int32_t i = 0; labelPrefabs != nullptr && i < labelPrefabs->length; ++i)
    {
        GameObject* label = Object::Instantiate<GameObject>(Item(labelPrefabs, i), position, rotation);
        HintPopup* popup = LabelPopup(label);
        popup->SetStyle(entry->Value1);
        // The popup takes a list of replacement texts; here it holds one, the entry's shown text.
        popup->replacementList = TextsOf({entry->Text2});
        label->get_transform()->set_parent(self);
    }
}

ZELKO_BEGIN_MANAGED_CLASS(SlotSpawner, GAME_ASSEMBLY, "", "SlotSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(propPrefabA, kManagedFieldPublic)
    ZELKO_FIELD(propPrefabB, kManagedFieldPublic)
    ZELKO_FIELD(labelPrefabs, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Show, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
