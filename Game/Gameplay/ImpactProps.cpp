/*
 * Registers Rebounder and FlatRebounder with the managed runtime through one shared macro, so both
 * expose the same members.
 */
#include "Game/Gameplay/FlatRebounder.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Gameplay/ImpactPropsHelpers.h"
#include "Game/Gameplay/Rebounder.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace ImpactPropsHelpers;

ZELKO_REBOUNDER_CLASS(Rebounder)

ZELKO_REBOUNDER_CLASS(FlatRebounder)
