#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

struct DrawBuffersRange;
struct GfxBuffer;
class VertexDeclaration;

// Primitive topologies of a dynamic chunk (the shared topology numbers).
enum DynamicVBORenderMode : int32_t
{
    kDynamicVBOTriangles = 0,
    kDynamicVBOTriangleStrip = 1,
    kDynamicVBOQuads = 2,
    kDynamicVBOLines = 3,
    kDynamicVBOLineStrip = 4,
    kDynamicVBOPoints = 5
};

// What a producer keeps between acquiring, committing and submitting one chunk: where it writes,
// and which chunk it is. A handle is valid only in the frame it was made in; an acquire renews a
// handle that is new or from another frame.
struct DynamicVBOChunkHandle
{
    static constexpr uint32_t kNoChunk = 0xFFFFFFFFu;
    static constexpr uint32_t kOffMainThreadBit = 0x80000000u;

    void* vertexPointer = nullptr;
    void* indexPointer = nullptr;
    uint32_t sequenceIndex = kNoChunk;
    // Frame number in bits 0-30; bit 31 for handles of a buffer made off the main thread.
    uint32_t frameWord = 0;
    uint32_t reserved = 0;
};

// The storage's record of one chunk: its shape as acquired (counts are the maxima until the commit
// replaces them by the counts written) and where it went.
struct DynamicVBOChunkRecord
{
    uint8_t hasIndices = 0;
    uint32_t stride = 0;
    uint32_t indexSize = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
    int32_t renderMode = -1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
};

// One draw range of a submitted chunk, relative to the chunk's own start. The stride and the index
// size are read from the first sub-range only.
struct DynamicVBOSubRange
{
    uint32_t stride = 0;
    uint32_t vertexByteOffset = 0;
    uint32_t vertexCount = 0;
    uint32_t indexSize = 0;
    uint32_t indexByteOffset = 0;
    uint32_t indexCount = 0;
};

// The transient vertex and index space of a device for geometry rebuilt every frame. A producer
// acquires a chunk (room for up to so many vertices and indices), writes through the handle's
// pointers, commits the counts it wrote and submits the chunk with its vertex declaration. This
// base holds that protocol (with quads drawn as triangle pairs where the device has no quads);
// the storage classes supply the space, the upload and the draw. A failed acquire leaves null
// pointers and returns false, and the producer skips its geometry. Acquire, commit and submit of
// one buffer are called by the device's owner thread, never concurrently; the chunk records live
// in three tables shared by every buffer (two for the main thread's alternate frames, one for
// buffers made off the main thread).
class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    virtual bool AcquireChunk(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices, int renderMode,
                              DynamicVBOChunkHandle& handle);
    // Records the counts written (above the acquired maxima they are clamped, with an error) and
    // finishes the writes; quads become triangle indices here.
    virtual void CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices);
    // Draws the committed chunk; without sub-ranges as one range over the whole chunk.
    virtual void SubmitChunk(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges,
                             int subRangeCount);
    virtual void NewFrame(uint32_t frame);
    // The storage's record of a handle; with create the table grows to hold it. Null in the base.
    virtual DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create);

    bool AcquireChunk16(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode, DynamicVBOChunkHandle& handle)
    {
        return AcquireChunk(stride, maxVertices, 2, maxIndices, renderMode, handle);
    }
    bool IsChunkLent() const { return m_ChunkLent != 0; }
    bool IsCreatedOffMainThread() const { return m_CreatedOffMainThread != 0; }

    // The main-thread frame counter pair: handles of main-thread buffers carry its frame number;
    // the frame hand-over starts it again at 0 chunks for the given frame.
    static void StartMainThreadFrame(uint32_t frame);
    static uint32_t GetMainThreadFrame();
    // The frame number that handles of off-main-thread buffers carry (NewFrame sets it).
    static uint32_t GetOffMainThreadFrame();

protected:
    virtual void* AllocateVertexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void* AllocateIndexSpace(uint64_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void DrawBuffers(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount,
                             uint32_t stride, uint32_t indexSize) = 0;
    virtual void AdvanceAndUpload(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) = 0;

    // The shared record tables the storage classes keep their records in: their first records
    // reserved (by a storage that uses them, which frees them again with FreeChunkRecords); the
    // record of a handle (made, all zero with render mode -1, when create is set; else null when
    // there is none); the tables a new frame empties; and freeing all three.
    static void ReserveChunkRecords();
    static DynamicVBOChunkRecord* FindChunkRecord(const DynamicVBOChunkHandle& handle, bool create);
    static void ClearFrameRecords(uint32_t frame);
    static void FreeChunkRecords();
    // The handle maker: a handle that is new or from another frame gets the next number of this
    // buffer's sequence (the main thread's, or the one of buffers made off it) and the frame tag.
    void RenewHandle(DynamicVBOChunkHandle& handle) const;
    // Numbers this buffer's handles from the main thread's sequence whatever thread made it.
    void UseMainThreadSequence() { m_CreatedOffMainThread = 0; }

private:
    bool FailAcquire(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord* record);
    void ConvertQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record);

    dynamic_array<uint16_t> m_QuadIndexScratch;
    uint8_t m_ChunkLent = 0;
    uint8_t m_CreatedOffMainThread = 0;
};

// The frame value of the mesh module: advanced once per rendered frame by the device's end-of-frame
// maintenance (which also starts the main-thread chunk counter on it) and handed to
// NewDynamicVBOFrame. Main thread.
uint32_t GetMeshFrameIndex();
void AdvanceMeshFrameIndex();
