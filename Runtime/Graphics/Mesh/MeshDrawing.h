#pragma once
// Immediate drawing of a run-time mesh with the pass the caller has set: its vertices in the
// position + colour + UV0 layout go through the device's dynamic buffer, one chunk per non-empty
// submesh, under the device's current matrices. Meshes without CPU data, without colours or UVs,
// or with more vertices than 16-bit indices address draw nothing. Main thread.
#include <cstdint>

class Mesh;

// False when nothing was drawn (no device, no data, or no room in the dynamic buffer).
bool DrawMeshWithPass(const Mesh& mesh);

struct GfxBuffer;

// Procedural draws of the command buffer: vertexCount vertices (or the arguments buffer's counts)
// in instanceCount instances with the pass the caller bound. Quads (topology 2) go through the
// device's shared quad index buffer where the device has no quads of its own. Each failure logs
// its error and draws nothing; a count below 1 draws nothing silently. False when nothing was
// drawn. The thread that renders.
bool DrawProcedural(int topology, int vertexCount, int instanceCount);
bool DrawProceduralIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset);
