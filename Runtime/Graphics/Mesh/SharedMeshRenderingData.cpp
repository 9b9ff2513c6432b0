/*
 * Holds a mesh's index buffer, vertex streams and format pointer, and creates, updates or deletes
 * the buffers through the current device. Destroying a record frees no buffer, so the Release
 * methods have to be called for that. UpdateIndexBuffer rewrites the existing buffer when
 * CanUpdateBufferInPlace allows it and otherwise makes a new one.
 */
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxBufferInterface.h"
#include "Runtime/GfxDevice/GfxComputeInterface.h"

// Only pointers are copied, so both records name the same buffers afterwards and just one of them
// may release them.
SharedMeshRenderingData::SharedMeshRenderingData(MemLabelId label, const SharedMeshRenderingData& source)
    : ThreadSharedObject<SharedMeshRenderingData>(label), m_IndexBuffer(source.m_IndexBuffer), m_VertexFormat(source.m_VertexFormat)
{
    for (int s = 0; s < kMaxStreams; ++s)
        m_Streams[s] = source.m_Streams[s];
}

SharedMeshRenderingData* SharedMeshRenderingData::Create(MemLabelId label)
{
    return ZELKO_NEW(SharedMeshRenderingData, label)(label);
}

void SharedMeshRenderingData::SetVertexStream(int stream, GfxBuffer* buffer, uint32_t stride)
{
    m_Streams[stream].buffer = buffer;
    m_Streams[stream].stride = buffer != nullptr ? stride : 0;
}

bool CanUpdateBufferInPlace(const GfxBuffer* buffer, const GfxBufferDesc& desc)
{
    return buffer != nullptr && buffer->desc == desc && (desc.usage == 1 || desc.usage == 2);
}

namespace
{
// Deletes a buffer for good: its unique ID, when it has one, goes back to the real device.
void DeleteBufferAndID(GfxBuffer* buffer)
{
    if (buffer == nullptr || !IsGfxDevice())
        return;
    // The ID is read before the delete, because the descriptor goes with the buffer.
    const uint32_t id = buffer->desc.id;
    GetGfxBufferInterface().DeleteBuffer(buffer);
    if (id != 0)
        GetRealGfxComputeInterface().ReleaseUniqueID(id);
}
}

void SharedMeshRenderingData::ReleaseIndexBuffer()
{
    DeleteBufferAndID(m_IndexBuffer);
    // Cleared even when there was no device to delete through, so the record keeps no old pointer.
    m_IndexBuffer = nullptr;
}

void SharedMeshRenderingData::ReleaseVertexStream(int stream)
{
    DeleteBufferAndID(m_Streams[stream].buffer);
    m_Streams[stream] = VertexStreamSource();
}

void SharedMeshRenderingData::ReleaseAll()
{
    ReleaseIndexBuffer();
    for (int s = 0; s < kMaxStreams; ++s)
        ReleaseVertexStream(s);
    m_VertexFormat = nullptr;
}

void SharedMeshRenderingData::UpdateIndexBuffer(const GfxBufferDesc& desc, const void* data)
{
    GfxBufferInterface& device = GetGfxBufferInterface();
    if (CanUpdateBufferInPlace(m_IndexBuffer, desc))
    {
        const GfxBufferRange whole{0, uint32_t(desc.size)};
        device.UpdateBufferRanges(m_IndexBuffer, data, &whole, 1);
        return;
    }
    if (m_IndexBuffer != nullptr)
        device.DeleteBuffer(m_IndexBuffer);
    // When creation fails the pointer stays null and the data is not uploaded.
    m_IndexBuffer = device.CreateBuffer(desc);
    if (m_IndexBuffer != nullptr)
        device.UpdateBuffer(m_IndexBuffer, data, 0);
}
