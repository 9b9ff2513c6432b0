/*
 * Start finds the facade and the session state through the scene registry and takes the text slots
 * already saved. Update then calls Sync each frame until synced is set. Sync compares the slots by
 * content and hands a differing record to the facade, whose set operation stores it. It works on
 * what Start found, so Start has to run first.
 */
#include "Game/Services/ProgressGate.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using System::Collections::Generic::StringObjectDictionary;

void ProgressGate::Start()
{
    registry = SceneRegistry::Require();
    progress = SceneRegistry::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    sessionState = SceneRegistry::ComponentOf<SessionState>(registry->GetSessionStateObject());
    // Start uses only the facade at once; a missing session state raises later, in Sync.
    if (progress == nullptr)
        RaiseManagedNullReference();
    savedSlots = progress->GetTextSlots();
}

void ProgressGate::Update()
{
    if (!synced)
        Sync();
}

void ProgressGate::Sync()
{
    if (sessionState == nullptr)
        RaiseManagedNullReference();
    pendingSlots = sessionState->pendingTextSlots;
    // Nothing pending leaves synced false, so the next Update asks again.
    if (pendingSlots == nullptr)
        return;
    if (savedSlots == nullptr || progress == nullptr)
        RaiseManagedNullReference();
    using System::StringOperations;
    // Ordinal equality with null equal only to null.
    auto same = [](ManagedString* a, ManagedString* b) {
        return a == nullptr || b == nullptr ? a == b : StringOperations::Equals(a, b);
    };
    if (same(savedSlots->Slot1, pendingSlots->Slot1) && same(savedSlots->Slot2, pendingSlots->Slot2) &&
        same(savedSlots->Slot3, pendingSlots->Slot3) && same(savedSlots->Slot4, pendingSlots->Slot4) &&
        same(savedSlots->Slot5, pendingSlots->Slot5))
    {
        // Equal slots end the polling too, without a needless save.
        synced = true;
        return;
    }
    // The save comes before the flag: if it raises, synced stays false and the slots are not taken
    // as adopted.
    progress->SetTextSlots(pendingSlots);
    synced = true;
}

ZELKO_BEGIN_MANAGED_CLASS(ProgressGate, GAME_ASSEMBLY, "", "ProgressGate", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(savedSlots, kManagedFieldPrivate)
    ZELKO_FIELD(pendingSlots, kManagedFieldPrivate)
    ZELKO_FIELD(synced, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Sync, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
