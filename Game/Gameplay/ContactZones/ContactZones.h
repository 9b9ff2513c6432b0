#pragma once
// The booster step the contact zones share: the force and capped velocity a body of the given mass
// and velocity gets from a push along a direction. Pure function, any thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/ContactZones/BoosterStep.h"

BoosterStep ComputeBoosterStep(ZelkoEngine::Vector3 direction, float maxSpeedAlong, float maxSpeedAgainst, ZelkoEngine::Vector3 v, float mass);
