#pragma once
// The in-line steps the mesh draws share: the fill of a sub-mesh's draw range and the view of a
// mesh's own streams, taken by the buffer preparation and by the mesh render node's draw, which
// are built in two layers (the node's draw with the render nodes). Inline: each draw pays for the
// checks of its own case only. Main thread or render-node callbacks issued from it.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Mesh/SubMesh.h"

class GfxDevice;
class MeshVertexFormat;

namespace MeshDrawSteps
{
// The sub-mesh's own range, written field by field into the caller's record.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::always_inline]] inline void SetStoredRange(DrawBuffersRange& range, const SubMesh& subMesh)
{
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    range.instanceCount = 0;
}

// Quads, and strips under tessellation, draw the triangle list the upload made of them. Out of
// line: the draws that need it are rare.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::noinline]] void UseConvertedRange(DrawBuffersRange& range, const SubMesh& subMesh, GfxDevice& device);

// A draw of the mesh's own streams only, as the mesh's rendering record holds them: the record,
// its format and how many of its streams have a buffer.
struct OwnStreamsView
{
    const SharedMeshData* mesh;
    const SharedMeshRenderingData* rendering;
    MeshVertexFormat* format;
    int32_t streamCount;
};

// The view's format and stream count from its records (rendering non-null); false for a mesh
// without an uploaded format or vertices. The streams fill from entry 0 without gaps, so they are
// counted up to the first without a buffer.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::always_inline]] inline bool CompleteOwnStreamsView(OwnStreamsView& view)
{
    view.format = view.rendering->GetVertexFormat();
    if (__builtin_expect(view.format == nullptr || view.mesh == nullptr || view.mesh->GetVertexCount() == 0, 0))
        return false;
    const VertexStreamSource* streams = &view.rendering->GetStream(0);
    view.streamCount = streams[0].buffer == nullptr ? 0 : streams[1].buffer == nullptr ? 1 : streams[2].buffer == nullptr ? 2 : streams[3].buffer == nullptr ? 3 : 4;
    return true;
}

// False for what the general fill handles (appends, additional streams) and for a mesh without
// an uploaded format or vertices, which that fill reports.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::always_inline]] inline bool ViewOwnStreams(OwnStreamsView& view, const MeshRenderingData& data, uint32_t flags)
{
    view.mesh = data.sharedMeshData;
    view.rendering = data.sharedRenderingData;
    if (__builtin_expect((flags & kGetMeshBuffersAppend) != 0 || data.additionalSharedRenderingData != nullptr || view.rendering == nullptr, 0))
        return false;
    return CompleteOwnStreamsView(view);
}

// The clamped sub-mesh's range (an index past the last draws the last); false for a negative
// index or a mesh without sub-meshes.
// Hint measured by bench/MeshDrawBuffersBench.cpp (PrepareMeshDrawBuffers).
[[gnu::always_inline]] inline bool SetSubMeshRange(DrawBuffersRange& range, const SharedMeshData& mesh, int32_t subMeshIndex, GfxDevice& device)
{
    const int32_t count = int32_t(mesh.m_SubMeshes.size());
    if (count == 0 || subMeshIndex < 0)
        return false;
    const SubMesh& subMesh = mesh.m_SubMeshes[size_t(subMeshIndex < count - 1 ? subMeshIndex : count - 1)];
    SetStoredRange(range, subMesh);
    // Only quads and strips draw differently under tessellation.
    if (__builtin_expect(subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip, 0))
        UseConvertedRange(range, subMesh, device);
    return true;
}
}
