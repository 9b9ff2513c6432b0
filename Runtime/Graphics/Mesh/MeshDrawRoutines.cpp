#include "Runtime/Graphics/Mesh/MeshDrawRoutines.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Math/Matrix4x4.h"

bool DrawMeshSubMesh(uint32_t channels, Mesh& mesh, int subMesh)
{
    if (!IsGfxDevice() || subMesh < 0)
        return false;
    if ((mesh.GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged)) != 0)
        mesh.UploadToDevice();
    // Without sub-meshes there is no range to read: nothing is drawn (the preparation refuses it).
    GfxDevice& device = GetGfxDevice();
    MeshRenderingData data;
    MeshRenderingData::Init(data, mesh, nullptr, 0, nullptr, nullptr);
    MeshBuffers buffers;
    DrawBuffersRange range;
    const bool drawn = PrepareMeshDrawBuffers(buffers, range, device, data, channels, subMesh, 0) && (range.indexCount != 0 || range.vertexCount != 0);
    if (drawn)
        device.DrawBuffersWrapper(buffers.indexBuffer, range.topology, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDecl, channels);
    data.Release();
    return drawn;
}

int DrawMeshWithMatrix(uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    if (!IsGfxDevice())
        return 0;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f saved = device.GetWorldMatrix();
    ApplyObjectToWorldMatrix(matrix, ComputeTransformType(matrix));
    int draws = 0;
    if (subMesh == -1)
    {
        const int count = int(mesh.GetSubMeshCount());
        for (int i = 0; i < count; ++i)
            draws += DrawMeshSubMesh(channels, mesh, i) ? 1 : 0;
    }
    else
        draws += DrawMeshSubMesh(channels, mesh, subMesh) ? 1 : 0;
    device.SetWorldMatrix(saved);
    return draws;
}
