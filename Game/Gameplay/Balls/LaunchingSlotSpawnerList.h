#pragma once
#include "Platform/ManagedRuntime/ManagedCollections.h"
// Between two balls the spawner asks RandomActivator whether something special happens: with a
// small chance (scaled by how many saved profile entries the player has) one registered
// LaunchingSlotSpawner at random shows one of the entries as a prop at its anchor, plays a short
// timed show and launches a prop; four seconds later the camera turns to the activator, and the
// next ball waits 9 s longer. Each launcher and each entry is used at most once per level; nothing
// is saved. Main thread.

struct LaunchingSlotSpawner;

struct LaunchingSlotSpawnerList : ManagedList<LaunchingSlotSpawner*>
{
    ZELKO_MANAGED_CLASS();
};
