#pragma once
// Immediate drawing of a run-time mesh with the pass the caller has set: its vertices in the
// position + colour + UV0 layout go through the device's dynamic buffer, one chunk per non-empty
// submesh, under the device's current matrices. Meshes without CPU data, without colours or UVs,
// or with more vertices than 16-bit indices address draw nothing. Main thread.
class Mesh;

// False when nothing was drawn (no device, no data, or no room in the dynamic buffer).
bool DrawMeshWithPass(const Mesh& mesh);
