/*
 * Puts one write-back buffer between the kit and a file. Read and Write first size the request,
 * then serve it from m_Buffer or, when it does not fit there, write pending bytes out and go to
 * the file through InPieces. Both move the shared m_Position, while m_Dirty marks buffered bytes
 * the file does not have yet.
 */
#include "Runtime/GI/Enlighten/ZelkoGeoStream.h"

#include <algorithm>
#include <cstring>
#include "Runtime/File/FileSystemEntry.h"

ZelkoGeoStream::ZelkoGeoStream(FileAccessor* file) : m_File(file)
{
    m_Length = int64_t(file->Size());
}

ZelkoGeoStream::~ZelkoGeoStream()
{
    // The result is dropped here; a caller that must know whether the last bytes arrived calls
    // Flush itself first.
    Flush();
}

bool ZelkoGeoStream::SetPosition(int64_t position)
{
    m_Position = uint64_t(position);
    return true;
}

bool ZelkoGeoStream::WriteBufferOut()
{
    if (!m_Dirty)
        return true;
    // Cleared before the write, so a failed write is not repeated by a later flush or the
    // destructor; m_Ok keeps the failure.
    m_Dirty = false;
    uint64_t written = 0;
    if (!m_File->WriteAt(m_BufferStart, m_BufferLength, m_Buffer, &written) || written != m_BufferLength)
    {
        m_Ok = 0;
        return false;
    }
    if (m_BufferStart + m_BufferLength > uint64_t(m_Length))
        m_Length = int64_t(m_BufferStart + m_BufferLength);
    return true;
}

template<class Transfer>
bool ZelkoGeoStream::InPieces(uint64_t size, Transfer transfer)
{
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t moved = 0;
        // A short transfer is no failure: the next turn asks for the rest. A size of 0x50000000
        // goes as 0x20000000, 0x20000000 and 0x10000000 when each piece moves whole.
        transfer(done, std::min(size - done, kLargestPiece), &moved);
        if (moved == 0)
        {
            m_Ok = 0;
            return false;
        }
        done += moved;
        m_Position += moved;
    }
    return true;
}

bool ZelkoGeoStream::Flush()
{
    return WriteBufferOut();
}

uint64_t ZelkoGeoStream::RequestedBytes(size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    // Dividing first keeps the product in the second test from wrapping.
    if (count > UINT64_MAX / elementSize || uint64_t(elementSize) * count > UINT64_MAX - m_Position)
    {
        m_Ok = 0;
        return 0;
    }
    return uint64_t(elementSize) * count;
}

size_t ZelkoGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    const uint64_t size = RequestedBytes(elementSize, count);
    if (size == 0)
        return 0;
    const uint64_t position = m_Position;
    const auto inBuffer = [&] {
        // Each test guards the subtraction after it, so none of them can go below zero.
        return position >= m_BufferStart && position - m_BufferStart <= m_BufferLength && size <= m_BufferLength - (position - m_BufferStart);
    };
    if (!inBuffer())
    {
        // Rounds down to a multiple of 4096. 100 bytes at 5000 lie within page 4096 to 8192 and
        // are buffered; 400 bytes at 8000 would end at 8400 and go straight to the file.
        const uint64_t page = position & ~(kBufferSize - 1);
        if (position + size <= page + kBufferSize)
        {
            if (!WriteBufferOut())
                return 0;
            uint64_t got = 0;
            if (!m_File->ReadAt(page, kBufferSize, m_Buffer, &got))
            {
                // The failed read may have changed m_Buffer, so nothing in it may be served any
                // more.
                m_BufferLength = 0;
                m_Ok = 0;
                return 0;
            }
            m_BufferStart = page;
            m_BufferLength = got;
        }
    }
    if (inBuffer())
    {
        std::memcpy(destination, m_Buffer + (position - m_BufferStart), size);
        m_Position += size;
        return count;
    }

    // Larger than the page, or past what the file holds: straight from the file.
    if (!WriteBufferOut())
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Nothing delivered ends the read whether or not the file calls it a failure: at the end of
    // the file asking again would deliver nothing again.
    if (!InPieces(size, [&](uint64_t done, uint64_t piece, uint64_t* moved) { m_File->ReadAt(m_Position, piece, out + done, moved); }))
        return 0;
    m_End = 1;
    return count;
}

size_t ZelkoGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const uint64_t size = RequestedBytes(elementSize, count);
    if (size == 0)
        return 0;
    const uint64_t position = m_Position;
    // Buffered bytes must stay contiguous: with start 100 and length 50, a write at 150 appends,
    // but one at 151 would leave a gap and starts a new buffer.
    if (position < m_BufferStart || position + size > m_BufferStart + kBufferSize || position > m_BufferStart + m_BufferLength)
    {
        if (!WriteBufferOut())
            return 0;
        m_BufferLength = 0;
        m_BufferStart = position;
    }
    if (position + size <= m_BufferStart + kBufferSize)
    {
        std::memcpy(m_Buffer + (position - m_BufferStart), source, size);
        // Overwriting bytes in the middle must not shorten the buffered range.
        m_BufferLength = std::max(m_BufferLength, position + size - m_BufferStart);
        m_Dirty = true;
        m_Position += size;
        return count;
    }

    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (!InPieces(size, [&](uint64_t done, uint64_t piece, uint64_t* moved) { m_File->WriteAt(m_Position, piece, in + done, moved); }))
        return 0;
    if (m_Position > uint64_t(m_Length))
        m_Length = int64_t(m_Position);
    return count;
}
