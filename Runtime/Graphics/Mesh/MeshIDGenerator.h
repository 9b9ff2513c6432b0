#pragma once
// The handles of meshes: a 24-bit index per mesh, taken when the mesh is first prepared after
// loading or creation and returned when it is destroyed. Render nodes carry it and sorting keys
// compare it. One allocator for the run ("MeshIDGenerator", made by the init pass of the registry
// and freed by its cleanup). Main thread.
#include <cstdint>

namespace MeshIDGenerator
{
// A fresh handle, never 0.
uint32_t Allocate();
// Returns a handle; a handle given back after the registry's cleanup is dropped.
void Free(uint32_t handle);
}
