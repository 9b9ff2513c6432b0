#pragma once
// The kit cooking object the physics manager keeps for mesh colliders. Main thread only.
#include "Platform/PhysicsKit/PhysicsKit.h"

// The cooking parameters both cooking objects start from: for the ARM target, the tolerances
// scale (length 1, mass 1000, speed 10) and its skin width and area-test epsilon.
physkit::PxCookingParams MakeCookingParams(physkit::PxU32 meshCookingHint);

// Null, with a warning, without a foundation.
physkit::PxCooking* CreateFastCooker(physkit::PxFoundation* foundation);
void ReleaseFastCooker(physkit::PxCooking*& cooking);
