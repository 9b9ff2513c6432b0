#pragma once
// The kit cooking object the physics manager keeps for mesh colliders. Main thread only.
namespace physkit
{
class PxCooking;
class PxFoundation;
}

// Null, with a warning, without a foundation.
physkit::PxCooking* CreateFastCooker(physkit::PxFoundation* foundation);
void ReleaseFastCooker(physkit::PxCooking*& cooking);
