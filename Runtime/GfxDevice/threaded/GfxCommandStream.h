#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/Threading/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

// The size of one streamed piece of a large data block.
const uint32_t kGfxCommandStreamPiece = 4096;

// Writes device commands into a stream buffer. Every value takes a cell of its size rounded up to
// 4; aligned values start at a multiple of 8 from the buffer's start; the ring wraps a cell that
// would straddle its end. Nothing written is visible to the reader until Publish (or a data block,
// which publishes itself). One writer thread at a time; the stream outlives the writer.
class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    void WriteCommand(GfxCommand id) { m_Stream.WriteValueType<uint32_t>(id); }
    template<class T> void Write(const T& value) { m_Stream.WriteValueType<T>(value); }
    template<class T> void WriteAligned(const T& value) { m_Stream.WriteValueType<T>(value, 8); }
    // One byte in a 4-byte cell; the cell's other bytes stay as the buffer held them.
    void WriteBool(bool value) { m_Stream.WriteValueType<uint8_t>(value ? 1 : 0); }
    void WritePointer(const void* pointer) { WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(pointer)); }
    template<class T> void WriteArray(const T* values, uint32_t count, bool aligned = false)
    {
        static_assert(sizeof(T) % 4 == 0, "array elements fill whole cells");
        for (uint32_t i = 0; i < count; ++i)
            m_Stream.WriteValueType<T>(values[i], aligned && i == 0 ? 8 : 4);
    }
    // A name with its terminator: the length (terminator included), then the bytes.
    void WriteString(const char* text);
    // By address when the caller keeps the memory valid until the command has run; otherwise
    // inline up to the stream's inline limit and streamed beyond it. The size itself is not
    // written: the reader knows it from the command.
    void WriteDataBlock(const void* data, uint32_t size, bool byAddress);
    // The inline form of a data block of size bytes, for the caller to fill in place before the
    // next publication (what is written before it is published first); null when the block is
    // beyond the inline limit or the stream cannot hold it: write it with WriteDataBlock then.
    void* ReserveDataBlock(uint32_t size);
    // Its length, then pieces of at most 4,096 bytes, each published as it lands.
    void WriteStreamedBlock(const void* data, uint32_t size);
    // Makes everything written so far visible and wakes a reader waiting for data.
    void Publish() { m_Stream.WriteSubmitData(); }
    // Publishes when the table says the command publishes at once.
    void EndCommand(GfxCommand id);

    ThreadedStreamBuffer& GetStream() { return m_Stream; }

private:
    ThreadedStreamBuffer& m_Stream;
};

// Reads back what GfxCommandWriter wrote, value for value with the same sizes and alignments.
// Inline blocks are handed out as pointers into the stream, valid until Release; streamed blocks
// are gathered into the reader's scratch array, reused from command to command. One reader thread.
class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream, MemLabelId label = kMemGfxThread) : m_Stream(stream), m_Scratch(label) {}

    uint32_t ReadCommand() { return m_Stream.ReadValueType<uint32_t>(); }
    template<class T> T Read() { return m_Stream.ReadValueType<T>(); }
    template<class T> T ReadAligned() { return m_Stream.ReadValueType<T>(8); }
    bool ReadBool() { return m_Stream.ReadValueType<uint8_t>() != 0; }
    void* ReadPointer() { return reinterpret_cast<void*>(static_cast<uintptr_t>(ReadAligned<uint64_t>())); }
    template<class T> void ReadArray(T* values, uint32_t count, bool aligned = false)
    {
        for (uint32_t i = 0; i < count; ++i)
            values[i] = m_Stream.ReadValueType<T>(aligned && i == 0 ? 8 : 4);
    }
    // The string's bytes in the stream (terminated), or null for a damaged or missing one.
    const char* ReadString();
    // The block's bytes wherever they are: the caller's memory, the stream, or the scratch array.
    // Null when the stream ends before the block does.
    const void* ReadDataBlock(uint32_t size, bool byAddress);
    const void* ReadStreamedBlock(uint32_t* size);
    // A streamed block copied piece by piece into destination, which holds capacity bytes; with
    // no destination, or a block larger than it, the pieces are read and dropped so that the
    // stream stays in step. The block's length, or -1 when the stream ends inside the block.
    int64_t ReadStreamedBlockInto(void* destination, uint64_t capacity);
    // Hands the consumed bytes back to the writer.
    void Release() { m_Stream.ReadReleaseData(); }

    ThreadedStreamBuffer& GetStream() { return m_Stream; }

private:
    // The pieces of a streamed block after its length, into out (dropped when null); false when
    // the stream ends first.
    bool ReadPieces(uint8_t* out, uint32_t total);

    ThreadedStreamBuffer& m_Stream;
    dynamic_array<uint8_t> m_Scratch;
};
