#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ComputeSkinningMesh;
struct MatrixArrayJobOutput;
struct VertexChannelsInfo;

// The GPU buffers of a device: creating, filling, mapping and deleting them, the vertex
// declarations and default vertex streams that go with them, the dynamic vertex buffer and the
// skin pose buffers of GPU skinning. A buffer belongs to the device that made it and is deleted
// through it; called on the thread that owns the device. The default vertex streams, the shared
// mesh data release, NewGPUSkinPoseBuffer and the compute skinning get their shared body from
// GfxDevice.
class GfxBufferInterface
{
public:
    // ---- Buffers ----
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount) = 0;
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) { (void)channels; return nullptr; }
    // The shared buffer of default vertex values of a kind (0: 16-byte records, 1: 28-byte records
    // of a normal (0, 0, -1) and a tangent (1, 0, 0, -1)) holding at least vertexCount records, and
    // its stride; it grows to powers of two. Where the caps switch default buffers off, the stored
    // buffer as it stands with stride 0.
    virtual VertexStreamSource GetDefaultVertexBuffer(int kind, int vertexCount) = 0;
    // The device's stream of default vertex values (kind 0: Normal at 0, Tangent at 4, Color at 8,
    // texture coordinates at 12, 16 bytes a vertex; kind 1: 28 bytes a vertex) for at least that
    // many vertices, and its stride; empty where the device keeps none.
    virtual VertexStreamSource GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels) = 0;
    virtual void ReleaseSharedMeshData(GfxThreadSharedObject* data) = 0;

    // ---- GPU skinning ----
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void OnGPUSkinPoseBufferCreated(GPUSkinPoseBuffer* buffer) { (void)buffer; }
    virtual GPUSkinPoseBuffer* NewGPUSkinPoseBuffer() = 0;
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) { (void)buffer; }
    // skinData is released (its reference dropped) by the device once read.
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData) { (void)buffer, (void)skinData; }
    virtual void SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination,
                           int vertexCount, int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow)
    {
        (void)streams, (void)streamCount, (void)poseBuffer, (void)destination, (void)vertexCount, (void)bonesPerVertex, (void)declaration,
            (void)channelFlags, (void)flushNow;
    }
    // Skinning through the built-in compute shader (ComputeSkinning.h), for every device that runs
    // compute: the base bodies set the shader's values and buffers (by their ids) and dispatch 64
    // vertices a group; channels other than 1, 3, 5 and 7 and bone counts other than 1, 2 and 4
    // skin nothing. The bone update uploads a frame's matrices into the pose buffer once their fence
    // has passed and drops skinData's reference.
    virtual void SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount,
                                  int bonesPerVertex, uint32_t channels) = 0;
    virtual void UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData) = 0;

    // ---- Debug names and native handles ----
    virtual void SetBufferName(GfxBuffer* buffer, const char* name) { (void)buffer, (void)name; }
    virtual void* GetNativeBufferPointer(GfxBuffer* buffer) { (void)buffer; return nullptr; }
    virtual void OnBufferDeletedWithFlags(uint32_t flags) { (void)flags; }

    // ---- Dynamic vertex buffer ----
    virtual DynamicVBO* CreateDynamicVBO() = 0;

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxBufferInterface() = default;
};

// The current device's buffer operations (GetGfxDevice() seen through this interface).
GfxBufferInterface& GetGfxBufferInterface();
