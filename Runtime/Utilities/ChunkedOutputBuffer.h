#pragma once
#include <cstddef>
#include "Runtime/Memory/MemoryLabels.h"

// Output text collected in a chain of fixed-size chunks, so that writers never move what they
// already wrote. Writers take a range, fill it and report where they stopped. One thread at a time.
class ChunkedOutputBuffer
{
public:
    ChunkedOutputBuffer(size_t chunkSize, MemLabelId label);
    ~ChunkedOutputBuffer();
    ChunkedOutputBuffer(const ChunkedOutputBuffer&) = delete;
    ChunkedOutputBuffer& operator=(const ChunkedOutputBuffer&) = delete;

    // The free part of the current chunk (null, null before the first chunk).
    char* GetWritableRange(char** end);
    // *end holds where writing stopped in the current range; it is recorded as the chunk's used
    // length. With more data to come, returns the room left in the chunk or else a new chunk, and
    // *end receives the range's end. Without, only records and returns the current range.
    char* NextWritableRange(char** end, bool moreDataFollows);

    size_t GetChunkCount() const;
    // The used bytes of chunk index (0 = oldest).
    const char* GetChunk(size_t index, size_t* used) const;
    size_t GetTotalSize() const;

private:
    struct Chunk
    {
        Chunk* next;
        size_t used;
        char* Data() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    };
    static const size_t kHeaderSize = 16;

    Chunk* m_First;
    Chunk* m_Current;
    size_t m_ChunkSize;
    MemLabelId m_Label;
};
