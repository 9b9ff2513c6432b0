/*
 * Keeps a working list of profile entries and mirrors it as props and labels standing in a scene.
 * NamedEntryList owns the data and SlotSpawnerCleaner the displays; the two are tied by position,
 * so entry i is shown by content i, and additions and removals must reach both lists. An addition
 * or removal starts in NamedEntryList, which changes its list, then calls the cleaner, then shows
 * a popup. Arriving entries take the other way: the cleaner polls the session state, rebuilds
 * displays and hands the new list back through SetEntries. SlotSpawner stands apart and only reads
 * the profiles.
 */
#include "Game/Gameplay/EntryList.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/PrefabSet.h"
#include "Game/Gameplay/RandomActivator.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

namespace
{
// The fixed total the label's second number is shown against.
constexpr int32_t kLabelTotal = 36;

// Raises on a missing list before the read; the index goes to ManagedListGet as it is, so callers
// keep it below m_Size.
ProfileRecord* EntryAt(ProfileRecordList* list, int32_t index)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    return ManagedListGet<ProfileRecord*>(list, index);
}

// The std::string is a temporary that lives only until the end of this expression, so its
// characters are used up inside the Text call. For example, 36 gives "36" and -5 gives "-5".
ManagedString* Decimal(int32_t value)
{
    return Text(std::to_string(value).c_str());
}

// Allocates a fresh list on each call, so no two popups share one. The texts keep the order of the
// braces, which is the order the popup receives them in.
StringList* TextsOf(std::initializer_list<ManagedString*> texts)
{
    auto* list = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
    for (ManagedString* text : texts)
        ManagedListAdd<ManagedString*>(list, text);
    return list;
}

// The texts and the style are set before Show, so that the popup has this entry's content when it
// is told to appear. The raise covers a popup that Init did not find.
void ShowPopup(HintPopup* popup, ProfileRecord* entry)
{
    if (popup == nullptr)
        RaiseManagedNullReference();
    popup->replacementList = TextsOf({entry->Text2});
    popup->SetStyle(entry->Value1);
    popup->Show(true);
}

// The prop of the entry at the pose: its figure enabled with the entry's kind.
GameObject* PlaceProp(GameObject* prefabA, GameObject* prefabB, ProfileRecord* entry, Vector3 position, Quaternion rotation)
{
    // Any nonzero Value2 picks prefab B: 0 gives A, while 1 and 7 both give B.
    GameObject* prop = Object::Instantiate<GameObject>(entry->Value2 != 0 ? prefabB : prefabA, position, rotation);
    // The search includes children, so the figure may sit below the root of the prefab. A prefab
    // without one raises here instead of leaving a prop with no kind.
    EntryFigure* figure = prop->GetComponentInChildren<EntryFigure>();
    if (figure == nullptr)
        RaiseManagedNullReference();
    figure->figureEnabled = true;
    figure->kind = entry->Value1;
    return prop;
}

// Callers use the result without a null check of their own, so every label prefab has to carry a
// HintPopup.
HintPopup* LabelPopup(GameObject* label)
{
    return Gameplay::RequiredComponentOf<HintPopup>(label);
}

// Compares the characters and not the references, so two separately allocated strings that both
// read "abc" match. Names of entries loaded at different times can therefore be compared.
bool SameTexts(ManagedString* a, ManagedString* b)
{
    return System::StringOperations::Equals(a, b);
}

// Destroys the two scene objects without an added delay. The SlotContent itself is left intact,
// and callers still read its slot afterwards.
void DestroyContent(SlotContent* content)
{
    Object::Destroy(content->prop, 0.0f);
    Object::Destroy(content->label, 0.0f);
}
}

// ---- SlotContent

SlotContent* SlotContent::New(GameObject* prop, GameObject* label, int32_t slot)
{
    // The object comes from the managed heap, so nothing here frees it. It holds references to the
    // prop and label and does not destroy them when it is dropped; DestroyContent does that.
    auto* content = static_cast<SlotContent*>(AllocateManagedObject(&s_ManagedClass));
    content->prop = prop;
    content->label = label;
    content->slot = slot;
    return content;
}

SlotContentList* SlotContentList::New()
{
    // Starts out empty; SlotSpawnerCleaner fills it in the order of the entries.
    return static_cast<SlotContentList*>(AllocateManagedObject(&s_ManagedClass));
}

// ---- NamedEntryList

void NamedEntryList::Init()
{
    // Lets every caller run Init freely: only the first successful run does the lookups. A second
    // load would replace the working list and lose unsaved changes.
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    sessionState = ComponentOf<SessionState>(registry->GetSessionStateObject());
    cleaner = ComponentOf<SlotSpawnerCleaner>(registry->GetSlotCleanerObject());
    addedPopup = ComponentOf<HintPopup>(registry->GetEntryPopupObjectA());
    removedPopup = ComponentOf<HintPopup>(registry->GetEntryPopupObjectB());
    // Only the facade is checked here, because the entries are read from it at once. The other
    // components are stored as found, and the methods that need them check them on use.
    if (progress == nullptr)
        RaiseManagedNullReference();
    entries = progress->GetProfiles();
    // Set last, so a run that raised above is repeated in full by the next call.
    initialised = true;
}

void NamedEntryList::Save()
{
    // Makes sure that progress is set before it is used, even when Save is the first call on this
    // object.
    Init();
    if (changed)
        progress->SetProfiles(entries);
}

void NamedEntryList::NotifyChanged()
{
    // Besides the loading done by Init, the only effect is the raise when there is a change but no
    // session state.
    Init();
    if (changed && sessionState == nullptr)
        RaiseManagedNullReference();
    // The session state takes the notification and does nothing with it.
}

// Hands out the working list itself and not a copy. A caller that edits it changes this object's
// entries without setting changed, so Save would not notice.
ProfileRecordList* NamedEntryList::GetEntries()
{
    Init();
    return entries;
}

void NamedEntryList::SetEntries(ProfileRecordList* list)
{
    // Loads first on purpose: if Init ran only after the assignment, it would overwrite the given
    // list with the stored profiles.
    Init();
    entries = list;
    changed = true;
}

// Searches by Text1 and does not call Init, so the entries must have been loaded before. With no
// list the loop is skipped and the check after it raises, so false always means that a list was
// searched.
bool NamedEntryList::Contains(ManagedString* name)
{
    for (int32_t i = 0; entries != nullptr && i < entries->m_Size; ++i)
        if (SameTexts(EntryAt(entries, i)->Text1, name))
            return true;
    if (entries == nullptr)
        RaiseManagedNullReference();
    return false;
}

void NamedEntryList::Add(ProfileRecord* entry)
{
    // Both are checked before the first change, so a missing cleaner cannot leave an entry in the
    // list without a display.
    if (entries == nullptr || cleaner == nullptr)
        RaiseManagedNullReference();
    ManagedListAdd<ProfileRecord*>(entries, entry);
    changed = true;
    // The entry was appended at the end of the list and ShowEntry appends its content at the end
    // too, which keeps the positions equal. The cleaner's Start must have run by now, as it
    // creates the contents list.
    cleaner->ShowEntry(entry);
    ShowPopup(addedPopup, entry);
}

// Returns the first match, or -1 when there is none. With the names "a", "b", "b", looking for "b"
// gives 1.
int32_t NamedEntryList::IndexOfName(ProfileRecord* entry)
{
    if (entries == nullptr || entry == nullptr)
        RaiseManagedNullReference();
    for (int32_t i = 0; i < entries->m_Size; ++i)
        if (SameTexts(EntryAt(entries, i)->Text1, entry->Text1))
            return i;
    return -1;
}

void NamedEntryList::Remove(ProfileRecord* entry)
{
    // Looks the entry up by name, so the argument may be a different object from the stored one.
    // The index is taken before the removal and used again for the display below.
    const int32_t index = IndexOfName(entry);
    if (index >= 0)
        ManagedListRemoveAt<ProfileRecord*>(entries, index);
    // Prints the count left after the removal, also when nothing matched: removing one of 3
    // entries prints 2, an unknown name prints 3. The change mark is set in both cases, so the
    // next Save writes the list.
    MonoBehaviour::print(Decimal(entries->m_Size));
    changed = true;
    if (index < 0)
        return;
    if (cleaner == nullptr)
        RaiseManagedNullReference();
    // The same index is valid for the displays because both lists share one order. For entries
    // "a", "b", "c", removing "b" drops position 1 from each, and "c" moves to 1 in both.
    cleaner->RemoveAt(index);
    ShowPopup(removedPopup, entry);
}

// Does not load the entries itself, so a call before Init raises instead of returning 0.
int32_t NamedEntryList::Count()
{
    if (entries == nullptr)
        RaiseManagedNullReference();
    return entries->m_Size;
}

// ---- SlotSpawnerCleaner

void SlotSpawnerCleaner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    sessionState = ComponentOf<SessionState>(registry->GetSessionStateObject());
    entryList = ComponentOf<NamedEntryList>(registry->GetEntryListObject());
    slotPool = ComponentOf<SlotPool>(registry->GetSlotPoolObject());
    propParent = registry->GetSlotRootObjectA();
    labelParent = registry->GetSlotRootObjectB();
    // The list has to exist before ShowAll, which appends to it. ShowAll comes last because
    // spawning also needs the slot pool and the parents looked up above.
    contents = SlotContentList::New();
    ShowAll();
}

void SlotSpawnerCleaner::Update()
{
    // Polls on each update until Sync has received a list, then stays idle.
    if (!synced)
        Sync();
}

void SlotSpawnerCleaner::ShowAll()
{
    // Without a session state no entry is shown and contents stays empty.
    if (sessionState == nullptr)
        return;
    if (entryList == nullptr)
        RaiseManagedNullReference();
    // GetEntries loads on demand, so this works whichever of the two components is started first.
    ProfileRecordList* shown = entryList->GetEntries();
    for (int32_t i = 0; shown != nullptr && i < shown->m_Size; ++i)
        ManagedListAdd<SlotContent*>(contents, SpawnEntry(EntryAt(shown, i), -1));
}

SlotContent* SlotSpawnerCleaner::SpawnEntry(ProfileRecord* entry, int32_t slot)
{
    if (slotPool == nullptr || entry == nullptr)
        RaiseManagedNullReference();
    // With -1 the pool picks the place; any other number asks for that very slot, as SameAs does
    // when it rebuilds a display. Whatever slot holds after this line is what the SlotContent
    // records and what RemoveAt later releases.
    Transform* place = slot == -1 ? slotPool->TakeRandomSlot(slot) : slotPool->GetSlot(slot);
    const Vector3 position = place->get_position();
    // The all-zero rotation: the instantiate service stands the clones unturned.
    const Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    GameObject* prop = PlaceProp(propPrefabA, propPrefabB, entry, position, rotation);
    // Turns the prop by a random whole number of degrees about its own vertical axis. The label is
    // created separately from the same position and does not take part in the turn.
    prop->get_transform()->Rotate(Vector3{0.0f, float(Random::Range(0, 360)), 0.0f}, Space::Self);
    // The parent only groups the props in the scene, so it is optional: without a live one the
    // prop stays where Instantiate put it.
    if (Object::op_Implicit(propParent))
        prop->get_transform()->set_parent(propParent->get_transform());
    GameObject* label = Object::Instantiate<GameObject>(labelPrefab, position, rotation);
    HintPopup* popup = LabelPopup(label);
    popup->SetStyle(entry->Value1);
    // The order of the three texts matters: shown text, Value3, then Value4 against the fixed
    // total. A Value4 of 12 gives "12", the separator and "36" joined into one string.
    popup->replacementList = TextsOf({entry->Text2, Decimal(entry->Value3),
                                      System::StringOperations::Concat3(Decimal(entry->Value4), Text(GameNames::EntryLabelSeparator),
                                                                        Decimal(kLabelTotal))});
    // Links the label back to its record, so code that has only the label object can reach the
    // entry.
    Gameplay::RequiredComponentOf<EntryLabel>(label)->entry = entry;
    if (Object::op_Implicit(labelParent))
        label->get_transform()->set_parent(labelParent->get_transform());
    return SlotContent::New(prop, label, slot);
}

// Appends at the end, so the entry has to be the last one of the entry list for the positions to
// agree. NamedEntryList::Add calls it right after appending.
void SlotSpawnerCleaner::ShowEntry(ProfileRecord* entry)
{
    if (entryList == nullptr)
        RaiseManagedNullReference();
    entryList->Init();
    ManagedListAdd<SlotContent*>(contents, SpawnEntry(entry, -1));
}

void SlotSpawnerCleaner::RemoveAt(int32_t index)
{
    // Fetched before anything is removed, since the slot number is needed after the objects are
    // destroyed. The list position is dropped last, and later contents move down by one, as the
    // entries did.
    SlotContent* content = ManagedListGet<SlotContent*>(contents, index);
    DestroyContent(content);
    slotPool->ReleaseSlot(content->slot);
    ManagedListRemoveAt<SlotContent*>(contents, index);
}

void SlotSpawnerCleaner::Sync()
{
    if (sessionState == nullptr)
        RaiseManagedNullReference();
    // Null means that nothing has arrived yet: synced stays false and the next update asks again.
    // An empty list counts as arrived and ends the polling without replacing any entries.
    System::Collections::Generic::ObjectList* arrived = sessionState->GetPendingEntries();
    if (arrived == nullptr)
        return;
    // Copies the references into a list of the type SetEntries takes. The cast is unchecked, so
    // the session state must deliver nothing but ProfileRecord objects.
    ProfileRecordList* pending = ProfileRecordList::New();
    for (int32_t i = 0; i < arrived->m_Size; ++i)
        ManagedListAdd<ProfileRecord*>(pending, static_cast<ProfileRecord*>(ManagedListGet<ManagedObject*>(arrived, i)));
    // SameAs is more than a test, since it also rebuilds displays, so it has to run before the
    // list is replaced: it compares against the current entries. SetEntries then marks the list as
    // changed for Save.
    if (pending->m_Size >= 1 && !SameAs(pending))
        entryList->SetEntries(pending);
    synced = true;
}

bool SlotSpawnerCleaner::SameAs(ProfileRecordList* pending)
{
    if (entryList == nullptr)
        RaiseManagedNullReference();
    bool same = true;
    for (int32_t i = 0; i < pending->m_Size; ++i)
    {
        ProfileRecord* current = EntryAt(entryList->GetEntries(), i);
        ProfileRecord* next = EntryAt(pending, i);
        // Once false, same stays false, but the loop goes on, so that later displays are still
        // checked and rebuilt.
        same = same && SameTexts(current->Text2, next->Text2) && current->Value2 == next->Value2 && current->Value1 == next->Value1 &&
               current->Value3 == next->Value3 && current->Value4 == next->Value4;
        if (current->Value2 != next->Value2 || current->Value1 != next->Value1)
        {
            SlotContent* old = ManagedListGet<SlotContent*>(contents, i);
            DestroyContent(old);
            // Written straight into the backing array, so the size and the order stay as they are.
            // The old slot is passed on and was never released, so the new display stands in the
            // same place and the slot remains taken.
            contents->m_Items->At<SlotContent*>(i) = SpawnEntry(next, old->slot);
        }
    }
    return same;
}

// ---- SlotSpawner

void SlotSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    entries = progress->GetProfiles();
    // With no profiles nothing is spawned, and the random pick below always has at least one entry
    // to choose from.
    if (entries == nullptr || entries->m_Size == 0)
        return;
    // Used as an index, so the upper bound has to be exclusive: 3 entries give 0, 1 or 2.
    Show(EntryAt(entries, Random::Range(0, entries->m_Size)));
}

// Stands the prop and the labels at this object's own position and rotation and makes them its
// children, so they follow it. No slot is taken from the pool and no SlotContent is kept.
void SlotSpawner::Show(ProfileRecord* entry)
{
    Transform* self = get_transform();
    const Vector3 position = self->get_position();
    const Quaternion rotation = self->get_rotation();
    GameObject* prop = PlaceProp(propPrefabA, propPrefabB, entry, position, rotation);
    prop->get_transform()->set_parent(self);
    // A missing array simply means no labels. Each prefab gives one label at the same pose,
    // carrying only the shown text and not the numbers.
    for (int32_t i = 0; labelPrefabs != nullptr && i < labelPrefabs->length; ++i)
    {
        GameObject* label = Object::Instantiate<GameObject>(Item(labelPrefabs, i), position, rotation);
        HintPopup* popup = LabelPopup(label);
        popup->SetStyle(entry->Value1);
        popup->replacementList = TextsOf({entry->Text2});
        label->get_transform()->set_parent(self);
    }
}

// The blocks from here on register the classes with the managed runtime and must name members as
// the header does. SlotContentList is registered as the generic List`1 of mscorlib, with
// SlotContent as its element class, where the others belong to the game assembly.
ZELKO_BEGIN_MANAGED_CLASS(EntryLabel, GAME_ASSEMBLY, "", "EntryLabel", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entry, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SlotContent, GAME_ASSEMBLY, "", "SlotContent", ManagedObject)
    ZELKO_FIELD(prop, kManagedFieldPublic)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_FIELD(slot, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SlotContentList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&SlotContent::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NamedEntryList, GAME_ASSEMBLY, "", "NamedEntryList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(cleaner, kManagedFieldPrivate)
    ZELKO_FIELD(addedPopup, kManagedFieldPrivate)
    ZELKO_FIELD(removedPopup, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_FIELD(changed, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Save, kManagedMethodPublic)
    ZELKO_METHOD(NotifyChanged, kManagedMethodPublic)
    ZELKO_METHOD(GetEntries, kManagedMethodPublic)
    ZELKO_METHOD(SetEntries, kManagedMethodPublic)
    ZELKO_METHOD(Contains, kManagedMethodPublic)
    ZELKO_METHOD(Add, kManagedMethodPublic)
    ZELKO_METHOD(Remove, kManagedMethodPublic)
    ZELKO_METHOD(IndexOfName, kManagedMethodPublic)
    ZELKO_METHOD(Count, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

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
