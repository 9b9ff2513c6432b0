#include "Runtime/Serialization/BlockStreamReader.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/StoredLayoutProbe.h"

namespace
{
void LogCorruptedFile(const CacheReaderBase& reader)
{
    core::string message("The file '");
    message += reader.GetPathName();
    message += "' is corrupted! Remove it and launch zelko again!\n[Position out of bounds!]";
    LogEntry entry;
    entry.message = message.c_str();
    entry.file = __FILE__;
    entry.line = __LINE__;
    entry.mode = kError | kFatal | kInternalError;
    PostLogEntry(entry);
}
}

void BlockStreamReader::Init(CacheReaderBase& reader, uint64_t start, uint64_t size)
{
    m_Reader = &reader;
    m_BlockSize = reader.GetBlockSize();
    m_BlockIndex = int32_t(start / m_BlockSize);
    m_RangeStart = start;
    m_RangeEnd = start + size < start ? UINT64_MAX : start + size;
    LockCurrentBlock();
    SeekBlock(start);
}

void BlockStreamReader::BeginLayoutProbe(StoredLayoutProbe& probe)
{
    // The cursor sits past an empty window: every read takes the general path, and an alignment
    // step moves the cursor, which EndLayoutProbe sees.
    m_Reader = nullptr;
    m_BlockStart = m_BlockEnd = probe.window;
    m_Cursor = probe.window + 1;
    m_LayoutProbe = &probe;
}

bool BlockStreamReader::EndLayoutProbe()
{
    const bool matches = m_LayoutProbe != nullptr && m_LayoutProbe->Matches() && m_Cursor == m_BlockStart + 1;
    m_LayoutProbe = nullptr;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    return matches;
}

bool BlockStreamReader::HoldsBytes(uint64_t len) const
{
    if (m_Error || m_LayoutProbe != nullptr)
        return false;
    const uint64_t p = GetPosition();
    return p >= m_RangeStart && p + len >= p && p + len <= m_RangeEnd && p + len <= m_Reader->GetFileLength();
}

void BlockStreamReader::LockCurrentBlock()
{
    if (!m_Reader->LockBlock(m_BlockIndex, &m_BlockStart, &m_BlockEnd))
    {
        // The block's bytes are not the file's: an empty window, so that no fast-path read copies
        // them, and the cursor on it, so that no read copies from where the cursor was before.
        ReportDamaged();
        m_BlockEnd = m_BlockStart;
        m_Cursor = m_BlockStart;
        return;
    }
    const uint64_t base = uint64_t(int64_t(m_BlockIndex)) * m_BlockSize;
    const uint64_t windowEnd = m_RangeEnd > base ? m_RangeEnd - base : 0;
    if (uint64_t(m_BlockEnd - m_BlockStart) > windowEnd)
        m_BlockEnd = m_BlockStart + windowEnd;
}

void BlockStreamReader::ReportDamaged()
{
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Break();
        return;
    }
    if (m_Error)
        return;
    LogCorruptedFile(*m_Reader);
    m_Error = true;
}

bool BlockStreamReader::CheckStoredCount(int64_t count, uint64_t elementSize)
{
    if (count >= 0 && (elementSize == 0 || uint64_t(count) <= GetBytesLeft() / elementSize))
        return true;
    ReportDamaged();
    return false;
}

void BlockStreamReader::CheckRange(uint64_t position, uint64_t len)
{
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Break();
        return;
    }
    if (m_Error)
        return;
    const bool overflow = position + len < position;
    const uint64_t e = position + len;
    if (overflow || e > m_Reader->GetFileLength())
    {
        LogCorruptedFile(*m_Reader);
        m_Error = true;
    }
    if (overflow || e > m_RangeEnd)
    {
        LogCorruptedFile(*m_Reader);
        m_Error = true;
    }
    if (position < m_RangeStart)
    {
        LogCorruptedFile(*m_Reader);
        m_Error = true;
    }
}

void BlockStreamReader::SeekBlock(uint64_t position)
{
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Break();
        return;
    }
    CheckRange(position, 0);
    if (m_Error)
    {
        // Every later read takes the general path, which yields zeros once the stream is damaged.
        m_BlockEnd = m_BlockStart;
        m_Cursor = m_BlockStart;
        return;
    }
    const int32_t index = int32_t(position / m_BlockSize);
    if (index != m_BlockIndex)
    {
        m_Reader->UnlockBlock(m_BlockIndex);
        m_BlockIndex = index;
        LockCurrentBlock();
        if (m_Error)
            return;
    }
    m_Cursor = m_BlockStart + (position - uint64_t(int64_t(m_BlockIndex)) * m_BlockSize);
}

void BlockStreamReader::ReadAtPosition(uint64_t p, void* dst, uint64_t len)
{
    // An empty range copies nothing; its pointers may be null (an empty array's data).
    if (len == 0)
        return;
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Note(dst, len);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    CheckRange(p, len);
    if (m_Error)
    {
        memset(out, 0, size_t(len));
        return;
    }
    SeekBlock(p);
    size_t first = Available() < len ? Available() : size_t(len);
    memcpy(out, m_Cursor, first);
    if (first == len)
    {
        m_Cursor += len;
        return;
    }
    // The rest lies at the start of the following block.
    memset(out + first, 0, size_t(len - first));
    SeekBlock(p + len);
    if (m_Error)
        return;
    const uint64_t base = uint64_t(int64_t(m_BlockIndex)) * m_BlockSize;
    const uint64_t from = p + first > base ? p + first : base;
    const uint64_t to = p + len;
    if (from < to && to - base <= uint64_t(m_BlockEnd - m_BlockStart))
        memcpy(out + (from - p), m_BlockStart + (from - base), size_t(to - from));
}

void BlockStreamReader::ReadBytes(void* dst, uint64_t len)
{
    // An empty range copies nothing; its pointers may be null (an empty array's data).
    if (len == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(dst);
    if (Available() >= len)
    {
        memcpy(out, m_Cursor, size_t(len));
        m_Cursor += len;
        return;
    }
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Note(dst, len);
        return;
    }
    uint64_t p = GetPosition();
    CheckRange(p, len);
    if (m_Error)
    {
        memset(out, 0, size_t(len));
        return;
    }
    SeekBlock(p);
    if (p % m_BlockSize != 0)
    {
        const uint64_t toBoundary = m_BlockSize - p % m_BlockSize;
        const uint64_t n = toBoundary < len ? toBoundary : len;
        const size_t inWindow = Available() < n ? Available() : size_t(n);
        memcpy(out, m_Cursor, inWindow);
        memset(out + inWindow, 0, size_t(n - inWindow));
        p += n;
        out += n;
        len -= n;
        SeekBlock(p);
    }
    const uint64_t fileLength = m_Reader->GetFileLength();
    const uint64_t limit = fileLength < p + len ? fileLength : p + len;
    const uint64_t k = limit > p ? (limit - p) / m_BlockSize : 0;
    if (k > 0)
    {
        if (!m_Reader->DirectRead(out, p, k * m_BlockSize))
            ReportDamaged();
        p += k * m_BlockSize;
        out += k * m_BlockSize;
        len -= k * m_BlockSize;
        SeekBlock(p);
    }
    while (len > 0)
    {
        const uint64_t n = len < m_BlockSize ? len : m_BlockSize;
        Read(out, n);
        out += n;
        len -= n;
    }
}

void BlockStreamReader::Skip(uint64_t n)
{
    if (Available() < n)
        SeekBlock(GetPosition() + n < GetPosition() ? UINT64_MAX : GetPosition() + n);
    else
        m_Cursor += n;
}

uint64_t BlockStreamReader::End()
{
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Break();
        return 0;
    }
    const uint64_t p = GetPosition();
    CheckRange(p, 0);
    m_Reader->UnlockBlock(m_BlockIndex);
    m_BlockIndex = -1;
    return p;
}
