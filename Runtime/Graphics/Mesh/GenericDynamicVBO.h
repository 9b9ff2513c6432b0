#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

// The dynamic-buffer storage of a device that streams through its ordinary buffers (the OpenGL ES
// device): lists of vertex and index buffers that are written again from their start every frame
// and deleted only with this object. Mode 1 gives every chunk the next buffer of its list, sized
// exactly; mode 2 packs the chunks of a frame into large buffers (at least the minimum sizes,
// grown to powers of two), each chunk starting at a multiple of its stride, so that a steady frame
// creates no buffer. The mode is also the usage of every buffer it creates. Used on the device's
// owner thread.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    void NewFrame(uint32_t frame) override;
    DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;

    int GetBufferMode() const { return m_BufferMode; }
    const dynamic_array<GfxBuffer*>& GetVertexBuffers() const { return m_VertexBuffers; }
    const dynamic_array<GfxBuffer*>& GetIndexBuffers() const { return m_IndexBuffers; }
    uint32_t GetMinVertexBufferSize() const { return m_MinVertexBufferSize; }
    uint32_t GetMinIndexBufferSize() const { return m_MinIndexBufferSize; }

protected:
    void* AllocateVertexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawBuffers(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount,
                     uint32_t stride, uint32_t indexSize) override;
    void AdvanceAndUpload(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;

private:
    // One list of buffers with its write position.
    struct BufferList
    {
        dynamic_array<GfxBuffer*>& buffers;
        uint32_t& writeOffset;
        int64_t& current;
        uint32_t minSize;
        uint32_t target;
    };
    void* AllocateSpace(const BufferList& list, uint64_t bytes, uint32_t alignment, GfxBuffer*& recordBuffer);
    GfxBuffer* EnsureBuffer(dynamic_array<GfxBuffer*>& buffers, size_t index, uint64_t size, uint32_t target);

    GfxDevice& m_Device;
    int32_t m_BufferMode;
    dynamic_array<GfxBuffer*> m_VertexBuffers;
    dynamic_array<GfxBuffer*> m_IndexBuffers;
    uint32_t m_VertexWriteOffset = 0;
    uint32_t m_IndexWriteOffset = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinVertexBufferSize;
    uint32_t m_MinIndexBufferSize;
};
