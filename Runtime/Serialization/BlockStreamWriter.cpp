#include "Runtime/Serialization/BlockStreamWriter.h"
#include "Runtime/Serialization/CacheReaderBase.h"

void BlockStreamWriter::Init(CacheWriterBase& writer)
{
    m_Writer = &writer;
    m_BlockIndex = 0;
    m_Writer->LockBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Cursor = m_BlockStart;
}

uint64_t BlockStreamWriter::Position() const
{
    return uint64_t(m_Cursor - m_BlockStart) + uint64_t(m_BlockIndex) * m_Writer->GetBlockSize();
}

void BlockStreamWriter::Write(const void* src, uint64_t len)
{
    // An empty range copies nothing; its pointers may be null (an empty array's data).
    if (len == 0)
        return;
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
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint64_t blockSize = m_Writer->GetBlockSize();
    while (len > 0)
    {
        const uint64_t n = len < blockSize ? len : blockSize;
        Write(in, n);
        in += n;
        len -= n;
    }
}

void BlockStreamWriter::Align4()
{
    const uint32_t offset = uint32_t(m_Cursor - m_BlockStart);
    const uint32_t n = ((offset + 3u) & ~3u) - offset;
    for (uint32_t i = 0; i < n; ++i)
        WriteValue(uint8_t(0));
}

bool BlockStreamWriter::End()
{
    const uint64_t size = Position();
    m_Writer->UnlockBlock(m_BlockIndex);
    return m_Writer->FinishWriting(size);
}
