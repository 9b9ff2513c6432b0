#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheReaderBase;
class ResourceImage;
struct StoredLayoutProbe;

// The companion data images of the serialized file being read; carried, not read, by transfers.
// Borrowed pointers, owned by the serialized file; read-only.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[3] = {nullptr, nullptr, nullptr};
};

// Cursor over one byte range [range start, range end) of a CacheReaderBase, one locked block at a
// time. Every block window is clamped to the range, so a fast-path read never sees a neighbour's
// bytes. The first out-of-range access (or block that failed to load) logs the corrupted-file
// message and sets the error flag for good; from then on every general read yields zeros.
// Stream position = cursor - block start + block index * block size.
// In probe mode (BeginLayoutProbe) there is no source: every read goes to the general path,
// which reports it to the probe and leaves the destination as it was.
// One thread at a time.
struct BlockStreamReader
{
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Reader = nullptr;
    int32_t m_BlockIndex = -1;
    uint64_t m_BlockSize = 0;
    uint64_t m_RangeStart = 0;
    uint64_t m_RangeEnd = 0;
    bool m_Error = false;
    ResourceImageGroup m_ResourceImageGroup;
    StoredLayoutProbe* m_LayoutProbe = nullptr;

    void Init(CacheReaderBase& reader, uint64_t start, uint64_t size);
    void BeginLayoutProbe(StoredLayoutProbe& probe);
    // Whether the probe saw the record's bytes read in memory order and nothing else.
    bool EndLayoutProbe();
    // At most one block size of bytes.
    void Read(void* dst, uint64_t len) { ReadAtPosition(GetPosition(), dst, len); }
    void ReadBytes(void* dst, uint64_t len);
    void Skip(uint64_t n);
    void Align4() { m_Cursor = m_BlockStart + ((uint32_t(m_Cursor - m_BlockStart) + 3u) & ~3u); }
    void SeekBlock(uint64_t position);
    void CheckRange(uint64_t position, uint64_t len);
    uint64_t End();

    uint64_t GetPosition() const { return uint64_t(m_Cursor - m_BlockStart) + uint64_t(int64_t(m_BlockIndex)) * m_BlockSize; }
    uint64_t GetBytesLeft() const
    {
        const uint64_t p = GetPosition();
        return p < m_RangeEnd ? m_RangeEnd - p : 0;
    }
    bool HasError() const { return m_Error; }
    // True when the next len bytes lie inside the range and the stream, with no damage so far.
    bool HoldsBytes(uint64_t len) const;
    // True when count stored values of at least elementSize bytes each can still lie in the
    // range; otherwise the stream is damaged: logged once, error set, false.
    bool CheckStoredCount(int64_t count, uint64_t elementSize);
    // Marks the stream as damaged, logging the corrupted-file message unless already marked.
    void ReportDamaged();

    template<class T>
    void ReadValue(T& value)
    {
        if (m_BlockEnd - m_Cursor >= ptrdiff_t(sizeof(T)))
        {
            memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Read(&value, sizeof(T));
    }
    template<class T>
    void ReadValueAt(uint64_t position, T& value)
    {
        const uint64_t base = uint64_t(int64_t(m_BlockIndex)) * m_BlockSize;
        if (position >= base && position >= m_RangeStart &&
            position - base + sizeof(T) <= uint64_t(m_BlockEnd - m_BlockStart))
        {
            m_Cursor = m_BlockStart + (position - base);
            memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            ReadAtPosition(position, &value, sizeof(T));
    }
    void Read8(uint8_t& v) { ReadValue(v); }
    void Read16(uint16_t& v) { ReadValue(v); }
    void Read32(uint32_t& v) { ReadValue(v); }
    void Read64(uint64_t& v) { ReadValue(v); }
    void ReadAt8(uint64_t position, uint8_t& v) { ReadValueAt(position, v); }
    void ReadAt16(uint64_t position, uint16_t& v) { ReadValueAt(position, v); }
    void ReadAt32(uint64_t position, uint32_t& v) { ReadValueAt(position, v); }
    void ReadAt64(uint64_t position, uint64_t& v) { ReadValueAt(position, v); }

private:
    void ReadAtPosition(uint64_t position, void* dst, uint64_t len);
    void LockCurrentBlock();
    size_t Available() const { return m_Cursor < m_BlockEnd ? size_t(m_BlockEnd - m_Cursor) : 0; }
};
