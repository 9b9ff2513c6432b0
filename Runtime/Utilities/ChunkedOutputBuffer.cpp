#include "Runtime/Utilities/ChunkedOutputBuffer.h"
#include "Runtime/Memory/MemoryManager.h"

static_assert(sizeof(void*) + sizeof(size_t) <= 16, "chunk header must fit its reserved space");

ChunkedOutputBuffer::ChunkedOutputBuffer(size_t chunkSize, MemLabelId label)
    : m_First(nullptr), m_Current(nullptr), m_ChunkSize(chunkSize > 0 ? chunkSize : 1), m_Label(label)
{
}

ChunkedOutputBuffer::~ChunkedOutputBuffer()
{
    for (Chunk* chunk = m_First; chunk != nullptr;)
    {
        Chunk* next = chunk->next;
        ZELKO_FREE(m_Label, chunk);
        chunk = next;
    }
}

char* ChunkedOutputBuffer::GetWritableRange(char** end)
{
    if (m_Current == nullptr)
    {
        *end = nullptr;
        return nullptr;
    }
    *end = m_Current->Data() + m_ChunkSize;
    return m_Current->Data() + m_Current->used;
}

char* ChunkedOutputBuffer::NextWritableRange(char** end, bool moreDataFollows)
{
    if (m_Current != nullptr && *end != nullptr)
        m_Current->used = size_t(*end - m_Current->Data());
    if (!moreDataFollows)
        return GetWritableRange(end);
    if (m_Current != nullptr && m_Current->used < m_ChunkSize)
        return GetWritableRange(end);

    Chunk* chunk = static_cast<Chunk*>(ZELKO_MALLOC(m_Label, kHeaderSize + m_ChunkSize));
    if (chunk == nullptr)
    {
        *end = nullptr;
        return nullptr;
    }
    chunk->next = nullptr;
    chunk->used = 0;
    if (m_Current != nullptr)
        m_Current->next = chunk;
    else
        m_First = chunk;
    m_Current = chunk;
    return GetWritableRange(end);
}

size_t ChunkedOutputBuffer::GetChunkCount() const
{
    size_t count = 0;
    for (Chunk* chunk = m_First; chunk != nullptr; chunk = chunk->next)
        ++count;
    return count;
}

const char* ChunkedOutputBuffer::GetChunk(size_t index, size_t* used) const
{
    Chunk* chunk = m_First;
    for (; chunk != nullptr && index > 0; --index)
        chunk = chunk->next;
    if (chunk == nullptr)
    {
        *used = 0;
        return nullptr;
    }
    *used = chunk->used;
    return chunk->Data();
}

size_t ChunkedOutputBuffer::GetTotalSize() const
{
    size_t total = 0;
    for (Chunk* chunk = m_First; chunk != nullptr; chunk = chunk->next)
        total += chunk->used;
    return total;
}
