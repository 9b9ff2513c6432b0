#pragma once
#include <cstddef>
#include <cstdint>

class Object;

// The instance-ID map as a whole: its size, and a visit of every registered object in the map's
// order. The visitor must not register or unregister objects. Main thread, or under the object lock.
size_t GetLoadedObjectCount();
void ForEachLoadedObject(void (*visit)(Object* object, void* userData), void* userData);
// The bucket of a registered object in the map, which gives the map's order; objects not in the
// map answer kNoLoadedObjectMapPosition.
constexpr uint32_t kNoLoadedObjectMapPosition = 0xFFFFFFFFu;
uint32_t GetLoadedObjectMapPosition(int32_t instanceID);
