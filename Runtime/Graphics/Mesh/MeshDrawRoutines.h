#pragma once
// Drawing a run-time mesh's own buffers with the pass the caller has bound: one sub-mesh, or every
// sub-mesh under a matrix of its own. The thread that renders.
#include <cstdint>

class Mesh;
class Matrix4x4f;
class PredeclaredVertexFormat;

// The sub-mesh (an index past the last draws the last) with the vertex format for the channels,
// uploading the mesh first when its data changed. A mesh without sub-meshes, without buffers, or
// an empty range draws nothing; false then.
bool DrawMeshSubMesh(uint32_t channels, Mesh& mesh, int subMesh);
// The sub-mesh, or every sub-mesh in order for -1, under the matrix as the object-to-world matrix;
// the device's world matrix is the caller's again afterwards. The number of draws made.
int DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);
// A text mesh (the GUI's text and text meshes) as a whole: on the Metal-class renderers (16, 18, 23)
// its vertices, which must be laid out as the record's format in one stream, and all its indices
// go through one chunk of the device's dynamic buffer; elsewhere its first sub-mesh is drawn from
// its own buffers. A mesh without indices, or of another vertex layout on those renderers, draws
// nothing; false then.
bool DrawTextMesh(uint32_t channels, Mesh& mesh, const PredeclaredVertexFormat& format);
