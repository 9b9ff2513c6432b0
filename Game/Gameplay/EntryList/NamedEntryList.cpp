/*
 * Holds the working list of profile entries, loaded once from the progress facade and written back
 * by Save. Changes mark the list and are passed on to the slot cleaner, whose displays follow the
 * same order, and then a popup is shown. Some methods load on demand through Init, while the
 * searches, Add, Remove and Count expect that to have happened.
 */
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include <string>
#include "Game/Gameplay/EntryList/EntryListHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/EntryList/SlotSpawnerCleaner.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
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
// Fills in the text and style before Show, so the popup appears with this entry's content.
void ShowPopup(HintPopup* popup, ProfileRecord* entry)
{
    if (popup == nullptr)
        RaiseManagedNullReference();
    popup->replacementList = TextsOf({entry->Text2});
    popup->SetStyle(entry->Value1);
    popup->Show(true);
}
}

void NamedEntryList::Init()
{
    // Protects the working list: loading again would discard changes that were not saved.
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    sessionState = ComponentOf<SessionState>(registry->GetSessionStateObject());
    cleaner = ComponentOf<SlotSpawnerCleaner>(registry->GetSlotCleanerObject());
    addedPopup = ComponentOf<HintPopup>(registry->GetEntryPopupObjectA());
    removedPopup = ComponentOf<HintPopup>(registry->GetEntryPopupObjectB());
    if (progress == nullptr)
        RaiseManagedNullReference();
    entries = progress->GetProfiles();
    // Reached only when the profiles were read, so a failed attempt is retried by the next call.
    initialised = true;
}

void NamedEntryList::Save()
{
    Init();
    if (changed)
        progress->SetProfiles(entries);
}

// Loads if needed and raises when a change exists without a session state; it alters no entry.
void NamedEntryList::NotifyChanged()
{
    Init();
    if (changed && sessionState == nullptr)
        RaiseManagedNullReference();
    // The session state takes the notification and does nothing with it.
}

// Returns the live list, so edits made through it bypass the changed mark.
ProfileRecordList* NamedEntryList::GetEntries()
{
    Init();
    return entries;
}

void NamedEntryList::SetEntries(ProfileRecordList* list)
{
    // Has to come before the assignment, or a later first Init would replace the given list.
    Init();
    entries = list;
    changed = true;
}

bool NamedEntryList::Contains(ManagedString* name)
{
    for (int32_t i = 0; entries != nullptr && i < entries->m_Size; ++i)
        if (SameTexts(EntryAt(entries, i)->Text1, name))
            return true;
    // Reached with a null list because the loop condition skips the search; a missing list raises
    // instead of reading as "not found".
    if (entries == nullptr)
        RaiseManagedNullReference();
    return false;
}

void NamedEntryList::Add(ProfileRecord* entry)
{
    // Checked ahead of the append, so the list is not changed when there is no cleaner to show the
    // entry.
    if (entries == nullptr || cleaner == nullptr)
        RaiseManagedNullReference();
    ManagedListAdd<ProfileRecord*>(entries, entry);
    changed = true;
    cleaner->ShowEntry(entry);
    ShowPopup(addedPopup, entry);
}

// Compares Text1 only, so entries that differ in their other fields still match. The first hit
// wins, and -1 means none.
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
    const int32_t index = IndexOfName(entry);
    if (index >= 0)
        ManagedListRemoveAt<ProfileRecord*>(entries, index);
    // Runs whether or not a match was found: 3 entries print 2 after a removal and 3 otherwise.
    MonoBehaviour::print(Decimal(entries->m_Size));
    changed = true;
    if (index < 0)
        return;
    if (cleaner == nullptr)
        RaiseManagedNullReference();
    // The index found before the removal still names the right display, because the cleaner's list
    // has not shrunk yet.
    cleaner->RemoveAt(index);
    ShowPopup(removedPopup, entry);
}

int32_t NamedEntryList::Count()
{
    if (entries == nullptr)
        RaiseManagedNullReference();
    return entries->m_Size;
}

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
