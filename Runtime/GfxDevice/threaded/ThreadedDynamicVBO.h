#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;
class GfxCommandReader;
class GfxDevice;
class ThreadedDynamicVBOReplay;

// The dynamic geometry buffer of a threaded device client. While the client records, a chunk is
// written into main-thread staging memory; its commit copies the bytes written into the command
// stream (vertex and index bytes streamed in 4,096-byte pieces, so a chunk of any size passes a
// ring with little room) and its submit sends the draw; the worker fills, commits and draws a
// chunk of the real device's dynamic buffer from them. While the calling thread holds the real
// device every call goes to the real device's buffer unchanged. Handles are numbered from the
// main thread's sequence. Main thread only; staged bytes live from an acquire to its commit (the
// memory of chunks up to 4 MiB is kept for the next one).
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    // Fails (false, null pointers) when a chunk of that size cannot travel: above 4 GiB of
    // vertex or index bytes, or staging that cannot be had.
    bool AcquireChunk(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices, int renderMode,
                      DynamicVBOChunkHandle& handle) override;
    // Counts above the acquired maxima are refused (logged, nothing sent); a chunk without
    // vertices, or without indices when it asked for them, sends nothing either. The staging goes
    // in every case.
    void CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;
    // Sends the draw of the last committed chunk: the whole chunk without sub-ranges, nothing when
    // that chunk was empty or the first sub-range has no vertices.
    void SubmitChunk(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges,
                     int subRangeCount) override;

    // The worker's side of the two commands, on the real device's own buffer. A chunk the real
    // device cannot take (an invalid device state, a failed acquire) still has its bytes read.
    static void ReplayChunkData(GfxCommandReader& reader, GfxDevice& device, ThreadedDynamicVBOReplay& replay);
    static void ReplayChunkDraw(GfxCommandReader& reader, GfxDevice& device, ThreadedDynamicVBOReplay& replay);

protected:
    void* AllocateVertexSpace(uint64_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIndexSpace(uint64_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawBuffers(const DynamicVBOChunkHandle&, VertexDeclaration*, const DrawBuffersRange*, int, uint32_t, uint32_t) override {}
    void AdvanceAndUpload(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    DynamicVBO& RealBuffer() const;
    void FreeStaging();

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_VertexStaging;
    dynamic_array<uint8_t> m_IndexStaging;
    uint32_t m_CommittedVertices = 0;
    uint32_t m_CommittedIndices = 0;
    uint32_t m_Stride = 0;
    uint32_t m_IndexSize = 0;
    int32_t m_RenderMode = 0;
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
};

// What the worker keeps between a chunk's data and its draw: the real buffer numbers the chunk
// in its own sequence, so the handle the client sent is mapped to the one the real buffer filled.
// Emptied at each new dynamic-buffer frame, and of its older half when it grows past 1,024
// chunks. Worker thread only.
class ThreadedDynamicVBOReplay
{
public:
    void Remember(const DynamicVBOChunkHandle& sent, const DynamicVBOChunkHandle& real);
    // The real handle of a sent one; null when its data never reached the real buffer.
    const DynamicVBOChunkHandle* Find(const DynamicVBOChunkHandle& sent) const;
    void Clear() { m_Entries.clear(); }

private:
    struct Entry
    {
        uint32_t sequenceIndex;
        uint32_t frameWord;
        DynamicVBOChunkHandle real;
    };
    dynamic_array<Entry> m_Entries{kMemGfxThread};
};
