#include "Runtime/Serialization/BlockStreamWriter.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/StoredLayoutProbe.h"

void BlockStreamWriter::Init(CacheWriterBase& writer)
{
    m_Writer = &writer;
    m_BlockIndex = 0;
    m_Writer->LockBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Cursor = m_BlockStart;
}

void BlockStreamWriter::BeginLayoutProbe(StoredLayoutProbe& probe)
{
    // An empty window sends every value to Write, which reports it.
    m_Writer = nullptr;
    m_BlockIndex = 0;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    m_LayoutProbe = &probe;
}

uint64_t BlockStreamWriter::Position() const
{
    if (m_LayoutProbe != nullptr)
        return 0;
    return uint64_t(m_Cursor - m_BlockStart) + uint64_t(m_BlockIndex) * m_Writer->GetBlockSize();
}

void BlockStreamWriter::Write(const void* src, uint64_t len)
{
    // An empty range copies nothing; its pointers may be null (an empty array's data).
    if (len == 0)
        return;
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Note(src, len);
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint64_t blockSize = m_Writer->GetBlockSize();
    const uint64_t p = Position();
    const uint64_t room = uint64_t(m_BlockEnd - m_Cursor);
    const uint64_t first = room < len ? room : len;
    memcpy(m_Cursor, in, size_t(first));
    const uint64_t next = p + len;
    const int32_t index = int32_t(next / blockSize);
    if (index != m_BlockIndex)
    {
        m_Writer->UnlockBlock(m_BlockIndex);
        m_BlockIndex = index;
        m_Writer->LockBlock(index, &m_BlockStart, &m_BlockEnd);
    }
    const uint64_t base = uint64_t(m_BlockIndex) * blockSize;
    m_Cursor = m_BlockStart + (next - base);
    if (first < len)
        memcpy(m_BlockStart + (p + first - base), in + first, size_t(len - first));
}

void BlockStreamWriter::WriteBlocks(const void* src, uint64_t len)
{
    // An empty range copies nothing; its pointers may be null (an empty array's data).
    if (len == 0)
        return;
    if (m_BlockEnd - m_Cursor > ptrdiff_t(len))
    {
        memcpy(m_Cursor, src, size_t(len));
        m_Cursor += len;
        return;
    }
    if (m_LayoutProbe != nullptr)
    {
        m_LayoutProbe->Note(src, len);
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint64_t blockSize = m_Writer->GetBlockSize();
    // The first piece ends on a block boundary, where Write moves on to the next block; each
    // further piece then fills a whole window and moves on the same way, without the general
    // path's position arithmetic.
    const uint64_t toBoundary = blockSize - Position() % blockSize;
    const uint64_t first = len < toBoundary ? len : toBoundary;
    Write(in, first);
    in += first;
    len -= first;
    while (len >= blockSize)
    {
        // The window is one whole block at its start here: it is widened to the run of adjacent
        // blocks the writer can give, filled with one copy, and the block after it is locked.
        const uint64_t wanted = len / blockSize;
        m_Writer->UnlockBlock(m_BlockIndex);
        m_Writer->LockBlockRun(m_BlockIndex, int32_t(wanted < uint64_t(INT32_MAX) ? wanted : uint64_t(INT32_MAX)), &m_BlockStart, &m_BlockEnd);
        const uint64_t run = uint64_t(m_BlockEnd - m_BlockStart);
        CopyBlockRun(m_BlockStart, in, size_t(run));
        in += run;
        len -= run;
        m_Writer->UnlockBlock(m_BlockIndex);
        m_BlockIndex += int32_t(run / blockSize);
        m_Writer->LockBlock(m_BlockIndex, &m_BlockStart, &m_BlockEnd);
        m_Cursor = m_BlockStart;
    }
    if (len > 0)
        Write(in, len);
}

void BlockStreamWriter::Align4()
{
    if (m_LayoutProbe != nullptr)
    {
        // Padding depends on the stream position, which a plain copy does not follow.
        m_LayoutProbe->Break();
        return;
    }
    const uint32_t offset = uint32_t(m_Cursor - m_BlockStart);
    const uint32_t n = ((offset + 3u) & ~3u) - offset;
    for (uint32_t i = 0; i < n; ++i)
        WriteValue(uint8_t(0));
}

bool BlockStreamWriter::End()
{
    if (m_LayoutProbe != nullptr)
        return false;
    const uint64_t size = Position();
    m_Writer->UnlockBlock(m_BlockIndex);
    return m_Writer->FinishWriting(size);
}
