#pragma once
#include <cstdint>

class GenericSlowGarbageCollector;

// One mark-and-sweep collection over every loaded object: scene structure, the global managers,
// objects carrying hide flag 32, the extra roots that subsystems add, and (with useManagedHeap)
// whatever managed code still reaches are kept with everything they reference; every other
// object is deleted through the batch deleter. With nonPersistentRoots, objects created at run
// time are kept as well. Prints the count of deleted objects and the phase times to the console.
// useFastPaths false walks every object through its reference transfer, the baseline the common
// classes' direct walks are measured against. Main thread only; nothing may load meanwhile.
void GarbageCollectSharedAssets(bool useManagedHeap, bool nonPersistentRoots, bool useFastPaths = true);

// For the callbacks of GlobalCallbacks::addUnusedAssetRoots: keeps the object of that ID and what
// it references. ID 0 and IDs of objects that are not candidates are ignored.
void MarkUnusedAssetRoot(GenericSlowGarbageCollector& collector, int32_t instanceID);
