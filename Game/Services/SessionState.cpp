/*
 * Sets up the session state's text, adds up dictionary values stored under numbered keys, and
 * registers the class with the managed runtime. The handlers and getters are defined inline in the
 * header, so only the constructor and the sum have bodies here. The sum is static and touches no
 * session field, so it can be called without a session state.
 */
#include "Game/Services/SessionState.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using System::Collections::Generic::StringObjectDictionary;

void SessionState::Ctor()
{
    // Gives readers of text an empty string instead of null; the constructor sets no other field.
    text = NewManagedString("", 0);
}

int32_t SessionState::SumIndexedValues(StringObjectDictionary* values)
{
    if (values == nullptr)
        RaiseManagedNullReference();
    int32_t sum = 0;
    // The count decides which keys are asked for, so the keys must run from "0" without a gap.
    // Three entries "0", "1" and "2" holding 4, 5 and 6 give 15; two entries "1" and "2" raise at
    // the lookup of "0". An empty dictionary gives 0.
    for (int32_t i = 0; i < values->get_Count(); ++i)
    {
        // The key is plain decimal text, so an entry stored as "01" does not match index 1. The
        // named local keeps the characters alive while the managed string is made from them.
        const std::string key = std::to_string(i);
        sum += SaveManager::ValueToInt32(values->get_Item(NewManagedString(key.data(), key.size())));
    }
    return sum;
}

ZELKO_BEGIN_MANAGED_CLASS(SessionState, GAME_ASSEMBLY, "", "SessionState", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(text, kManagedFieldPublic)
    ZELKO_FIELD(pendingResult, kManagedFieldPublic)
    ZELKO_FIELD(requestStatus, kManagedFieldPublic)
    ZELKO_FIELD(pendingTextSlots, kManagedFieldPublic)
    ZELKO_FIELD(pendingEntries, kManagedFieldPublic)
    ZELKO_FIELD(pendingItem, kManagedFieldPublic)
    ZELKO_FIELD(pendingGrant, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnProbe, kManagedMethodPublic)
    ZELKO_METHOD(OnSettingsSaved, kManagedMethodPublic)
    ZELKO_METHOD(OnCounters, kManagedMethodPublic)
    ZELKO_METHOD(OnProgressFlags, kManagedMethodPublic)
    ZELKO_METHOD(OnUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(OnWorld, kManagedMethodPublic)
    ZELKO_METHOD(OnItemRequested, kManagedMethodPublic)
    ZELKO_METHOD(OnGrantRequested, kManagedMethodPublic)
    ZELKO_METHOD(GetPendingResult, kManagedMethodPublic)
    ZELKO_METHOD(GetRequestStatus, kManagedMethodPublic)
    ZELKO_METHOD(TryStartRequest, kManagedMethodPublic)
    ZELKO_METHOD(RequestEntry, kManagedMethodPublic)
    ZELKO_METHOD(GetPendingEntries, kManagedMethodPublic)
    ZELKO_METHOD(GetPendingTextSlots, kManagedMethodPublic)
    ZELKO_METHOD(GetPendingItem, kManagedMethodPublic)
    ZELKO_METHOD(GetPendingGrant, kManagedMethodPublic)
    ZELKO_METHOD(SumIndexedValues, kManagedMethodPublic | kManagedMethodStatic)
ZELKO_END_MANAGED_CLASS()
