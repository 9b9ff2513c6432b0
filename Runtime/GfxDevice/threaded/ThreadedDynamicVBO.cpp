#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The sub-range record travels as six 32-bit cells and the handle as one 32-byte cell.
static_assert(sizeof(DynamicVBOSubRange) == 24, "a draw range is 24 bytes");
static_assert(sizeof(DynamicVBOChunkHandle) == 32, "a chunk handle is one 32-byte cell");
constexpr size_t kMaxRememberedChunks = 1024;
// Staging up to this size is kept from one chunk to the next.
constexpr size_t kKeptStagingBytes = 4u * 1024u * 1024u;

// A staging array of the product's size, which must fit 32 bits like any chunk of a real buffer.
bool SizeStaging(dynamic_array<uint8_t>& staging, uint32_t elementSize, uint32_t count, void*& pointer)
{
    pointer = nullptr;
    if (count == 0)
        return true;
    const uint64_t bytes = uint64_t(elementSize) * count;
    if (bytes == 0 || bytes > UINT32_MAX)
        return false;
    staging.resize_uninitialized(size_t(bytes));
    pointer = staging.data();
    return pointer != nullptr;
}
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_VertexStaging(kMemTempAlloc), m_IndexStaging(kMemTempAlloc)
{
    UseMainThreadSequence();
}

DynamicVBO& ThreadedDynamicVBO::RealBuffer() const
{
    return m_Client.GetRealDevice().GetDynamicVBO();
}

void ThreadedDynamicVBO::FreeStaging()
{
    // The bytes are done with; the memory of a usual chunk stays for the next one, so that a steady
    // producer neither allocates nor touches fresh pages per chunk.
    for (dynamic_array<uint8_t>* staging : {&m_VertexStaging, &m_IndexStaging})
    {
        if (staging->capacity() > kKeptStagingBytes)
            staging->clear_dealloc();
        else
            staging->clear();
    }
}

bool ThreadedDynamicVBO::AcquireChunk(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices, int renderMode,
                                      DynamicVBOChunkHandle& handle)
{
    if (!m_Client.IsRecording())
        return RealBuffer().AcquireChunk(stride, maxVertices, indexSize, maxIndices, renderMode, handle);
    m_Stride = stride;
    m_IndexSize = indexSize;
    m_RenderMode = renderMode;
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    RenewHandle(handle);
    FreeStaging();
    const bool vertices = SizeStaging(m_VertexStaging, stride, maxVertices, handle.vertexPointer);
    const bool indices = SizeStaging(m_IndexStaging, indexSize, maxIndices, handle.indexPointer);
    if (vertices && indices)
        return true;
    FreeStaging();
    handle.vertexPointer = nullptr;
    handle.indexPointer = nullptr;
    m_MaxVertices = 0;
    m_MaxIndices = 0;
    return false;
}

void ThreadedDynamicVBO::CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    if (!m_Client.IsRecording())
        return RealBuffer().CommitChunk(handle, vertices, indices);
    m_CommittedVertices = 0;
    m_CommittedIndices = 0;
    if (vertices > m_MaxVertices || indices > m_MaxIndices)
    {
        // The staging holds no more than the acquire asked for.
        ErrorString(Format("DynamicVBO: a chunk was committed with %u vertices and %u indices but acquired for %u and %u; nothing is drawn",
                           vertices, indices, m_MaxVertices, m_MaxIndices)
                        .c_str());
        FreeStaging();
        return;
    }
    const bool askedForIndices = m_MaxIndices != 0;
    m_MaxVertices = 0;
    m_MaxIndices = 0;
    if (vertices == 0 || (indices == 0 && askedForIndices))
    {
        FreeStaging();
        return;
    }
    m_CommittedVertices = vertices;
    m_CommittedIndices = indices;
    GfxCommandWriter& writer = m_Client.GetCommandWriter();
    writer.WriteCommand(kGfxCmd_DynamicVBOChunkDraw);
    writer.WriteAligned<uint32_t>(m_Stride);
    writer.Write<uint32_t>(m_IndexSize);
    writer.Write<uint32_t>(vertices);
    writer.Write<uint32_t>(indices);
    writer.Write<int32_t>(m_RenderMode);
    writer.WriteAligned(handle);
    writer.WriteStreamedBlock(m_VertexStaging.data(), m_Stride * vertices);
    if (indices != 0)
        writer.WriteStreamedBlock(m_IndexStaging.data(), m_IndexSize * indices);
    writer.Publish();
    FreeStaging();
}

void ThreadedDynamicVBO::SubmitChunk(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges,
                                     int subRangeCount)
{
    if (!m_Client.IsRecording())
        return RealBuffer().SubmitChunk(handle, declaration, subRanges, subRangeCount);
    const bool whole = subRanges == nullptr || subRangeCount <= 0;
    if (whole ? m_CommittedVertices == 0 : subRanges[0].vertexCount == 0)
        return;
    GfxCommandWriter& writer = m_Client.GetCommandWriter();
    writer.WriteCommand(kGfxCmd_DynamicVBOSubRangeDraw);
    writer.WritePointer(declaration);
    writer.WriteAligned(handle);
    writer.Write<int32_t>(whole ? 0 : subRangeCount);
    writer.Write<int32_t>(0);
    for (int i = 0; !whole && i < subRangeCount; ++i)
        writer.Write(subRanges[i]);
    writer.Publish();
}

void ThreadedDynamicVBO::ReplayChunkData(GfxCommandReader& reader, GfxDevice& device, ThreadedDynamicVBOReplay& replay)
{
    const uint32_t stride = reader.ReadAligned<uint32_t>();
    const uint32_t indexSize = reader.Read<uint32_t>();
    const uint32_t vertices = reader.Read<uint32_t>();
    const uint32_t indices = reader.Read<uint32_t>();
    const int32_t renderMode = reader.Read<int32_t>();
    const DynamicVBOChunkHandle sent = reader.ReadAligned<DynamicVBOChunkHandle>();
    DynamicVBO* buffer = device.IsValidState() ? &device.GetDynamicVBO() : nullptr;
    DynamicVBOChunkHandle real;
    const bool usable = buffer != nullptr && buffer->AcquireChunk(stride, vertices, indexSize, indices, renderMode, real);
    reader.ReadStreamedBlockInto(usable ? real.vertexPointer : nullptr, uint64_t(stride) * vertices);
    if (indices != 0)
        reader.ReadStreamedBlockInto(usable ? real.indexPointer : nullptr, uint64_t(indexSize) * indices);
    if (!usable)
        return;
    buffer->CommitChunk(real, vertices, indices);
    replay.Remember(sent, real);
}

void ThreadedDynamicVBO::ReplayChunkDraw(GfxCommandReader& reader, GfxDevice& device, ThreadedDynamicVBOReplay& replay)
{
    VertexDeclaration* declaration = static_cast<VertexDeclaration*>(reader.ReadPointer());
    const DynamicVBOChunkHandle sent = reader.ReadAligned<DynamicVBOChunkHandle>();
    const int32_t count = reader.Read<int32_t>();
    reader.Read<int32_t>();
    DynamicVBOSubRange stackRanges[16];
    dynamic_array<DynamicVBOSubRange> heapRanges(kMemTempAlloc);
    DynamicVBOSubRange* ranges = stackRanges;
    if (count > 16)
    {
        heapRanges.resize_uninitialized(size_t(count));
        ranges = heapRanges.data();
    }
    for (int32_t i = 0; i < count; ++i)
        ranges[i] = reader.Read<DynamicVBOSubRange>();
    if (!device.IsValidState())
        return;
    // A handle the client never sent data for is the real buffer's own: a chunk the geometry jobs
    // filled, scheduled on the real device while the main thread held it. Handles are numbered
    // from one sequence, so it names no chunk of the client's; one whose data never arrived names
    // nothing and draws nothing.
    const DynamicVBOChunkHandle* real = replay.Find(sent);
    device.GetDynamicVBO().SubmitChunk(real != nullptr ? *real : sent, declaration, count > 0 ? ranges : nullptr, count > 0 ? count : 0);
}

void ThreadedDynamicVBOReplay::Remember(const DynamicVBOChunkHandle& sent, const DynamicVBOChunkHandle& real)
{
    if (m_Entries.size() >= kMaxRememberedChunks)
        m_Entries.erase(m_Entries.begin(), m_Entries.begin() + kMaxRememberedChunks / 2);
    m_Entries.push_back(Entry{sent.sequenceIndex, sent.frameWord, real});
}

const DynamicVBOChunkHandle* ThreadedDynamicVBOReplay::Find(const DynamicVBOChunkHandle& sent) const
{
    // A draw follows its chunk's data closely: search from the newest.
    for (size_t i = m_Entries.size(); i-- > 0;)
        if (m_Entries[i].sequenceIndex == sent.sequenceIndex && m_Entries[i].frameWord == sent.frameWord)
            return &m_Entries[i].real;
    return nullptr;
}
