/*
 * Registers TimelineEntry as a public, serializable managed class with its four data fields. The
 * argument is registered as text whatever its kind, since MessageTimeline converts it only when
 * the entry falls due.
 */
#include "Game/Gameplay/Timeline/TimelineEntry.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

ZELKO_BEGIN_MANAGED_CLASS(TimelineEntry, GAME_ASSEMBLY, "", "TimelineEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(message, kManagedFieldPublic)
    ZELKO_FIELD(argument, kManagedFieldPublic)
    ZELKO_FIELD(argumentKind, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
