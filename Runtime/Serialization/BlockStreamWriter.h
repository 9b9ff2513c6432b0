#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheWriterBase;
struct StoredLayoutProbe;

// Cursor that fills the blocks of a CacheWriterBase in order, one locked block at a time.
// A value that would end at or past the block end goes through Write, which moves on to the
// next block. In probe mode (BeginLayoutProbe) there is no sink: every value goes to the general
// path, which reports it to the probe and writes nothing. One thread at a time.
struct BlockStreamWriter
{
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_BlockIndex = 0;
    CacheWriterBase* m_Writer = nullptr;
    StoredLayoutProbe* m_LayoutProbe = nullptr;

    void Init(CacheWriterBase& writer);
    void BeginLayoutProbe(StoredLayoutProbe& probe);
    // At most one block size of bytes.
    void Write(const void* src, uint64_t len);
    void WriteBlocks(const void* src, uint64_t len);
    void Align4();
    uint64_t Position() const;
    bool End();

    template<class T>
    void WriteValue(const T& value)
    {
        if (m_BlockEnd - m_Cursor > ptrdiff_t(sizeof(T)))
        {
            memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Write(&value, sizeof(T));
    }
    void Write8(uint8_t v) { WriteValue(v); }
    void Write16(uint16_t v) { WriteValue(v); }
    void Write32(uint32_t v) { WriteValue(v); }
    void Write64(uint64_t v) { WriteValue(v); }
};
