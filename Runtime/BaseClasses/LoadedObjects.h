#pragma once
#include <cstddef>

class Object;

// The instance-ID map as a whole: its size, and a visit of every registered object in the map's
// order. The visitor must not register or unregister objects. Main thread, or under the object lock.
size_t GetLoadedObjectCount();
void ForEachLoadedObject(void (*visit)(Object* object, void* userData), void* userData);
