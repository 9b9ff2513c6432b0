/*
 * Writes and reads the variable-size parts of commands: strings and data blocks. A block travels
 * as an address, as bytes in one go or, above the stream's non-stream limit, as a size followed by
 * pieces. The reader makes the same choice from the same size and flag, so the two sides must
 * change together. Publishing by the writer and releasing by the reader after each piece let a
 * large block pass through a smaller ring.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

void GfxCommandWriter::WriteString(const char* text)
{
    // The terminator is counted, so "abc" writes 4 and an empty string 1; a length of 0 is never
    // written for a string.
    const uint32_t length = static_cast<uint32_t>(strlen(text)) + 1;
    Write<uint32_t>(length);
    m_Stream.WriteBytes(text, length);
}

void GfxCommandWriter::WriteDataBlock(const void* data, uint32_t size, bool byAddress)
{
    if (byAddress)
    {
        // Only the address travels, so the data must stay alive and unchanged until the reader is
        // done with it.
        WritePointer(data);
        Publish();
        return;
    }
    if (static_cast<int64_t>(size) > m_Stream.GetMaxNonStreamSize())
    {
        WriteStreamedBlock(data, size);
        return;
    }
    // Published before the bytes so that the reader can run the commands before this one while
    // a large copy is under way.
    Publish();
    m_Stream.WriteBytes(data, size);
    Publish();
}

void* GfxCommandWriter::ReserveDataBlock(uint32_t size)
{
    // Null tells the caller that the block is too large to be filled in place.
    if (static_cast<int64_t>(size) > m_Stream.GetMaxNonStreamSize())
        return nullptr;
    Publish();
    // Not published here, since the bytes are still to be filled; the caller publishes once they
    // are.
    return m_Stream.GetWriteBytes(size);
}

void GfxCommandWriter::WriteStreamedBlock(const void* data, uint32_t size)
{
    Write<uint32_t>(size);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t offset = 0; offset < size; offset += kGfxCommandStreamPiece)
    {
        const uint32_t piece = size - offset < kGfxCommandStreamPiece ? size - offset : kGfxCommandStreamPiece;
        if (!m_Stream.WriteBytes(bytes + offset, piece))
            break;
        // Each piece is handed over at once, so that the reader can release it and make room for
        // the next.
        Publish();
    }
    Publish();
}

void GfxCommandWriter::EndCommand(GfxCommand id)
{
    const GfxCommandInfo* info = FindGfxCommand(id);
    // A command flagged kGfxCmdOnlyWhenWaiting, or an id that is not found, is not published here.
    if (info != nullptr && (info->flags & kGfxCmdPublishes) != 0 && (info->flags & kGfxCmdOnlyWhenWaiting) == 0)
        Publish();
}

const char* GfxCommandReader::ReadString()
{
    const uint32_t length = Read<uint32_t>();
    if (length == 0)
        return nullptr;
    const char* text = static_cast<const char*>(m_Stream.ReadBytes(length));
    // A string without its terminator would run past the cell.
    if (text == nullptr || text[length - 1] != '\0')
        return nullptr;
    return text;
}

const void* GfxCommandReader::ReadDataBlock(uint32_t size, bool byAddress)
{
    if (byAddress)
        return ReadPointer();
    if (static_cast<int64_t>(size) > m_Stream.GetMaxNonStreamSize())
    {
        uint32_t streamed = 0;
        const void* data = ReadStreamedBlock(&streamed);
        ZELKO_FAIL_IF(data != nullptr && streamed != size, nullptr, "A streamed data block does not have the size its command gives");
        return data;
    }
    return m_Stream.ReadBytes(size);
}

const void* GfxCommandReader::ReadStreamedBlock(uint32_t* size)
{
    const uint32_t total = Read<uint32_t>();
    *size = total;
    // The scratch buffer is reused, so a block returned from here lasts only until the next
    // streamed read.
    m_Scratch.resize_uninitialized(total);
    return ReadPieces(m_Scratch.data(), total) ? m_Scratch.data() : nullptr;
}

int64_t GfxCommandReader::ReadStreamedBlockInto(void* destination, uint64_t capacity)
{
    const uint32_t total = Read<uint32_t>();
    // A block that does not fit is still read to its end and dropped, which leaves the stream at
    // the next item. The full size is returned all the same: 300 bytes into a capacity of 200 copy
    // nothing and answer 300, so the caller must compare.
    uint8_t* out = destination != nullptr && total <= capacity ? static_cast<uint8_t*>(destination) : nullptr;
    return ReadPieces(out, total) ? int64_t(total) : -1;
}

bool GfxCommandReader::ReadPieces(uint8_t* out, uint32_t total)
{
    for (uint32_t offset = 0; offset < total; offset += kGfxCommandStreamPiece)
    {
        // Must cut exactly as WriteStreamedBlock does: full pieces, then the remainder.
        const uint32_t piece = total - offset < kGfxCommandStreamPiece ? total - offset : kGfxCommandStreamPiece;
        const void* bytes = m_Stream.ReadBytes(piece);
        if (bytes == nullptr)
            return false;
        if (out != nullptr)
            memcpy(out + offset, bytes, piece);
        // The writer may reuse the piece's bytes at once: a block larger than half the ring
        // only fits while pieces are handed back.
        Release();
    }
    return true;
}
