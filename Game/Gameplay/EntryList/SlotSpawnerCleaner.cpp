/*
 * Keeps a prop and a label standing for each profile entry and takes over newer entries when the
 * session state delivers them. Start gathers the services and fills contents through ShowAll;
 * Update then polls Sync until a pending list has been handled. The contents list runs parallel to
 * the entry list: SameAs uses one index for both, so code that adds or removes a display has to
 * keep the two in step. ShowAll, ShowEntry and SameAs all build their displays through SpawnEntry.
 */
#include "Game/Gameplay/EntryList/SlotSpawnerCleaner.h"
#include <string>
#include "Game/Gameplay/EntryList/EntryLabel.h"
#include "Game/Gameplay/EntryList/EntryListHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/SlotPool.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/EntryList/SlotContent.h"
#include "Game/Gameplay/EntryList/SlotContentList.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;
using namespace EntryListHelpers;

namespace
{
// The fixed total the label's second number is shown against.
constexpr int32_t kLabelTotal = 36;
}

void SlotSpawnerCleaner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    sessionState = ComponentOf<SessionState>(registry->GetSessionStateObject());
    entryList = ComponentOf<NamedEntryList>(registry->GetEntryListObject());
    slotPool = ComponentOf<SlotPool>(registry->GetSlotPoolObject());
    propParent = registry->GetSlotRootObjectA();
    labelParent = registry->GetSlotRootObjectB();
    contents = SlotContentList::New();
    // Has to come last: it depends on the session state, the entry list, the pool and both
    // parents, and it appends to the contents list made just above.
    ShowAll();
}

void SlotSpawnerCleaner::Update()
{
    if (!synced)
        Sync();
}

void SlotSpawnerCleaner::ShowAll()
{
    if (sessionState == nullptr)
        return;
    if (entryList == nullptr)
        RaiseManagedNullReference();
    ProfileRecordList* shown = entryList->GetEntries();
    // Each display is appended in turn, so starting from an empty list entry i lands at index i of
    // contents.
    for (int32_t i = 0; shown != nullptr && i < shown->m_Size; ++i)
        ManagedListAdd<SlotContent*>(contents, SpawnEntry(EntryAt(shown, i), -1));
}

SlotContent* SlotSpawnerCleaner::SpawnEntry(ProfileRecord* entry, int32_t slot)
{
    if (slotPool == nullptr || entry == nullptr)
        RaiseManagedNullReference();
    // Any value but -1 asks for that very slot, which is how SameAs replaces a display without
    // moving it.
    Transform* place = slot == -1 ? slotPool->TakeRandomSlot(slot) : slotPool->GetSlot(slot);
    const Vector3 position = place->get_position();
    // The all-zero rotation: the instantiate service stands the clones unturned.
    const Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    GameObject* prop = PlaceProp(propPrefabA, propPrefabB, entry, position, rotation);
    // A whole number of degrees from 0 to 359 about the prop's own vertical axis. The label is a
    // separate clone and does not turn with it.
    prop->get_transform()->Rotate(Vector3{0.0f, float(Random::Range(0, 360)), 0.0f}, Space::Self);
    // op_Implicit is false for a null and for a destroyed object alike; without a live parent the
    // prop is not reparented here.
    if (Object::op_Implicit(propParent))
        prop->get_transform()->set_parent(propParent->get_transform());
    GameObject* label = Object::Instantiate<GameObject>(labelPrefab, position, rotation);
    HintPopup* popup = LabelPopup(label);
    popup->SetStyle(entry->Value1);
    // Three replacement texts in a fixed order: Text2, then Value3, then Value4 joined to the
    // total. A Value4 of 12 gives 12, the separator and 36.
    popup->replacementList = TextsOf({entry->Text2, Decimal(entry->Value3),
                                                  System::StringOperations::Concat3(Decimal(entry->Value4), Text(GameNames::EntryLabelSeparator),
                                                                                    Decimal(kLabelTotal))});
    Gameplay::RequiredComponentOf<EntryLabel>(label)->entry = entry;
    if (Object::op_Implicit(labelParent))
        label->get_transform()->set_parent(labelParent->get_transform());
    return SlotContent::New(prop, label, slot);
}

void SlotSpawnerCleaner::ShowEntry(ProfileRecord* entry)
{
    if (entryList == nullptr)
        RaiseManagedNullReference();
    entryList->Init();
    ManagedListAdd<SlotContent*>(contents, SpawnEntry(entry, -1));
}

// The record is fetched first because its slot is still needed after its objects are destroyed,
// and the list shrinks last. Later displays move down by one: removing index 1 of 4 turns indices
// 2 and 3 into 1 and 2.
void SlotSpawnerCleaner::RemoveAt(int32_t index)
{
    SlotContent* content = ManagedListGet<SlotContent*>(contents, index);
    DestroyContent(content);
    slotPool->ReleaseSlot(content->slot);
    ManagedListRemoveAt<SlotContent*>(contents, index);
}

void SlotSpawnerCleaner::Sync()
{
    if (sessionState == nullptr)
        RaiseManagedNullReference();
    System::Collections::Generic::ObjectList* arrived = sessionState->GetPendingEntries();
    // Nothing has arrived yet; synced stays false, so Update asks again on the next frame.
    if (arrived == nullptr)
        return;
    ProfileRecordList* pending = ProfileRecordList::New();
    // Copies the plain objects into a typed list. The static_cast checks nothing at run time, so
    // each object that arrives must really be a ProfileRecord.
    for (int32_t i = 0; i < arrived->m_Size; ++i)
        ManagedListAdd<ProfileRecord*>(pending, static_cast<ProfileRecord*>(ManagedListGet<ManagedObject*>(arrived, i)));
    // SameAs must run before SetEntries, while entryList still holds the entries to compare with.
    // It also rebuilds displays, so it is more than a test and cannot be dropped. An empty list is
    // not compared and leaves the current entries in force.
    if (pending->m_Size >= 1 && !SameAs(pending))
        entryList->SetEntries(pending);
    // Reached for an empty or unchanged list too, so the first list that arrives ends the polling.
    synced = true;
}

bool SlotSpawnerCleaner::SameAs(ProfileRecordList* pending)
{
    if (entryList == nullptr)
        RaiseManagedNullReference();
    bool same = true;
    // The loop does not stop at the first difference, since displays further on may need
    // rebuilding as well.
    for (int32_t i = 0; i < pending->m_Size; ++i)
    {
        ProfileRecord* current = EntryAt(entryList->GetEntries(), i);
        ProfileRecord* next = EntryAt(pending, i);
        same = same && SameTexts(current->Text2, next->Text2) && current->Value2 == next->Value2 && current->Value1 == next->Value1 &&
               current->Value3 == next->Value3 && current->Value4 == next->Value4;
        // Tested apart from same, which may already be false from an earlier entry. Value1 and
        // Value2 decide the rebuild; if only Value3 goes from 5 to 6, the result turns false but
        // the display stays.
        if (current->Value2 != next->Value2 || current->Value1 != next->Value1)
        {
            SlotContent* old = ManagedListGet<SlotContent*>(contents, i);
            DestroyContent(old);
            // Overwrites the element instead of removing and adding it, so index i still belongs
            // to entry i. The old record is read for its slot after its objects were destroyed.
            contents->m_Items->At<SlotContent*>(i) = SpawnEntry(next, old->slot);
        }
    }
    return same;
}

ZELKO_BEGIN_MANAGED_CLASS(SlotSpawnerCleaner, GAME_ASSEMBLY, "", "SlotSpawnerCleaner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(propPrefabA, kManagedFieldPublic)
    ZELKO_FIELD(propPrefabB, kManagedFieldPublic)
    ZELKO_FIELD(labelPrefab, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(entryList, kManagedFieldPrivate)
    ZELKO_FIELD(slotPool, kManagedFieldPrivate)
    ZELKO_FIELD(synced, kManagedFieldPrivate)
    ZELKO_FIELD(propParent, kManagedFieldPrivate)
    ZELKO_FIELD(labelParent, kManagedFieldPrivate)
    ZELKO_FIELD(contents, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(ShowAll, kManagedMethodPublic)
    ZELKO_METHOD(ShowEntry, kManagedMethodPublic)
    ZELKO_METHOD(RemoveAt, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEntry, kManagedMethodPublic)
    ZELKO_METHOD(Sync, kManagedMethodPublic)
    ZELKO_METHOD(SameAs, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
