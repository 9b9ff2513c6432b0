/*
 * Registers the record and its one public flag with the managed runtime. It derives from
 * ManagedObject, not MonoBehaviour, so it is plain data and not a component of a scene object.
 */
#include "Game/Services/PendingItemRecord.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using System::Collections::Generic::StringObjectDictionary;

ZELKO_BEGIN_MANAGED_CLASS(PendingItemRecord, GAME_ASSEMBLY, "", "PendingItemRecord", ManagedObject)
    ZELKO_FIELD(Granted, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
