/*
 * Registers FlagPickup and UnlockFlagPickup with the managed runtime through one macro, so both
 * must keep the same seven fields and two methods; the method bodies of UnlockFlagPickup are in
 * its own source.
 */
#include "Game/Gameplay/Pickups/FlagPickup.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Gameplay/Pickups/PickupsHelpers.h"
#include "Game/Gameplay/Pickups/UnlockFlagPickup.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

ZELKO_FLAG_PICKUP_CLASS(FlagPickup)

ZELKO_FLAG_PICKUP_CLASS(UnlockFlagPickup)
