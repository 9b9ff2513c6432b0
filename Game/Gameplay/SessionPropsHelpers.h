/*
 * Gathers the service headers for the session props and gives them one null check that turns a
 * missing object into a managed exception.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

using namespace ZelkoEngine;

namespace SessionPropsHelpers
{
// Hands the pointer back unchanged, so a look-up can be checked and used in one expression, as in
// Required(record)->field. The type is deduced from the argument, so callers need no cast.
template<class T> T* Required(T* found)
{
    // The raise has to come before the return, so that a caller may use the result at once without
    // a null test of its own.
    if (found == nullptr)
        RaiseManagedNullReference();
    return found;
}
}
