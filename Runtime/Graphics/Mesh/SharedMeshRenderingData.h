#pragma once
// The device buffers of one mesh: an index buffer, up to four vertex streams (filled from entry 0
// up without gaps, unused entries null with stride 0) and the vertex format of the uploaded
// layout. Reference-counted across threads like SharedMeshData; the buffers belong to the mesh's
// current record, so the last release of an older record frees only the record. The buffer
// operations run on the main thread through the current device.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/SharedObject.h"

class MeshVertexFormat;

class SharedMeshRenderingData : public ThreadSharedObject<SharedMeshRenderingData>
{
public:
    static constexpr int kMaxStreams = 4;

    explicit SharedMeshRenderingData(MemLabelId label) : ThreadSharedObject<SharedMeshRenderingData>(label) {}
    // The same buffer pointers, strides and format under a new record (copy on write).
    SharedMeshRenderingData(MemLabelId label, const SharedMeshRenderingData& source);

    static SharedMeshRenderingData* Create(MemLabelId label);

    GfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    const VertexStreamSource& GetStream(int stream) const { return m_Streams[stream]; }
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    void SetVertexFormat(MeshVertexFormat* format) { m_VertexFormat = format; }
    void SetVertexStream(int stream, GfxBuffer* buffer, uint32_t stride);

    void ReleaseIndexBuffer();
    void ReleaseVertexStream(int stream);
    // Every buffer goes and the format pointer is cleared.
    void ReleaseAll();
    // Updates the index buffer in place when its descriptor is the same and it is dynamic or
    // streamed; otherwise replaces it by a new buffer of the descriptor holding the data.
    void UpdateIndexBuffer(const GfxBufferDesc& desc, const void* data);

private:
    GfxBuffer* m_IndexBuffer = nullptr;
    VertexStreamSource m_Streams[kMaxStreams];
    MeshVertexFormat* m_VertexFormat = nullptr;
};

// Whether an existing buffer made from old can be rewritten in place for desc.
bool CanUpdateBufferInPlace(const GfxBuffer* buffer, const GfxBufferDesc& desc);
