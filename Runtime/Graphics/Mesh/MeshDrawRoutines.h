#pragma once
// Drawing a run-time mesh's own buffers with the pass the caller has bound: one sub-mesh, or every
// sub-mesh under a matrix of its own. The thread that renders.
#include <cstdint>

class Mesh;
class Matrix4x4f;

// The sub-mesh (an index past the last draws the last) with the vertex format for the channels,
// uploading the mesh first when its data changed. A mesh without sub-meshes, without buffers, or
// an empty range draws nothing; false then.
bool DrawMeshSubMesh(uint32_t channels, Mesh& mesh, int subMesh);
// The sub-mesh, or every sub-mesh in order for -1, under the matrix as the object-to-world matrix;
// the device's world matrix is the caller's again afterwards. The number of draws made.
int DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);
