/*
 * Registers both rebounder kinds from one macro, which works because their fields and methods
 * carry the same names.
 */
#include "Game/Gameplay/ImpactProps/FlatRebounder.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Gameplay/ImpactProps/ImpactPropsHelpers.h"
#include "Game/Gameplay/ImpactProps/Rebounder.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace ImpactPropsHelpers;

ZELKO_REBOUNDER_CLASS(Rebounder)

ZELKO_REBOUNDER_CLASS(FlatRebounder)
