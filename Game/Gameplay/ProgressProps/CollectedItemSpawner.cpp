/*
 * Start either clears the placeholder or sends a request to the session state, and Update picks up
 * the answer there in a later frame. The two methods share no direct call: the pending item in the
 * session state is what links them. Once an item has been seen, done stops the polling, whether or
 * not anything was spawned.
 */
#include "Game/Gameplay/ProgressProps/CollectedItemSpawner.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ProgressProps/ProgressPropsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

using namespace ZelkoEngine;
using namespace ProgressPropsHelpers;

namespace
{
// The session state's pending item as its record: anything else is a failed cast.
PendingItemRecord* AsItemRecord(ManagedObject* item)
{
    // The exact class is compared first, and the subclass check runs only when that fails. The
    // item is read without a null test, so the caller has to rule out null before, as Update does.
    const ManagedClass* expected = &PendingItemRecord::s_ManagedClass;
    if (item->klass != expected && !ManagedClassIsSubclassOf(item->klass, expected))
        RaiseManagedExceptionByName("System", "InvalidCastException", "Specified cast is not valid.");
    return static_cast<PendingItemRecord*>(item);
}
}

void CollectedItemSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    sessionState = Gameplay::ComponentOf<SessionState>(registry->GetSessionStateObject());
    if (Gameplay::FlagAt(Required(Required(progress)->GetNamedFlags())->Flags, kCollectedFlag))
        Object::Destroy(placeholder, 0.0f);
    else
        Required(sessionState)->OnItemRequested(0);
}

void CollectedItemSpawner::Update()
{
    if (done)
        return;
    // Null means that no answer is there yet, so done stays false and the next frame asks again.
    ManagedObject* item = Required(sessionState)->GetPendingItem();
    if (item == nullptr)
        return;
    // An item that was not granted spawns nothing but still counts as the answer.
    if (AsItemRecord(item)->Granted)
    {
        // The spawn point is needed only on this path, so a missing one goes unnoticed until an
        // item is granted.
        if (!Object::op_Implicit(spawnPoint))
            RaiseManagedNullReference();
        Object::Instantiate<GameObject>(itemPrefab, spawnPoint->get_position(), spawnPoint->get_rotation());
    }
    done = true;
}

ZELKO_BEGIN_MANAGED_CLASS(CollectedItemSpawner, GAME_ASSEMBLY, "", "CollectedItemSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(itemPrefab, kManagedFieldPublic)
    ZELKO_FIELD(spawnPoint, kManagedFieldPublic)
    ZELKO_FIELD(placeholder, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(done, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
