#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class DataBufferGLES;
class GLESApiLayer;
class GLESBufferManager;

// The device state record's uniform buffers for shader constants, by key: the constant buffer's
// id in the low 32 bits and its size in bytes in the high 32. Each entry keeps a CPU copy of the
// key's size, a GL buffer of the same size, the uniform binding it is bound at (-1 for none), a
// dirty flag and, for single-pass stereo, two per-eye variant entries. Writes only mark an entry
// dirty when bytes change; Apply uploads the dirty entries that a bound entry draws from, into a
// fresh buffer when the old one is in flight (an entry nothing binds keeps its bytes for later).
// Used on the thread that owns the GL context.
class GLESConstantBufferList
{
public:
    GLESConstantBufferList(GLESApiLayer& api, GLESBufferManager& buffers);
    ~GLESConstantBufferList();
    GLESConstantBufferList(const GLESConstantBufferList&) = delete;
    GLESConstantBufferList& operator=(const GLESConstantBufferList&) = delete;

    static uint64_t MakeKey(uint32_t id, uint32_t size) { return uint64_t(id) | (uint64_t(size) << 32); }

    // The entry's index; data (at most the key's size is copied) replaces the contents.
    int GetOrCreate(uint64_t key, const void* data, uint32_t dataSize);
    int Find(uint64_t key) const;
    void SetBindIndex(int index, int slot);
    void MoveBindIndex(int from, int to);
    void ResetBindIndices();
    // Writes size bytes at offset. A range past the entry's size is refused with a logged error
    // (false) and the entry left as it was; an invalid index does nothing.
    bool SetData(int index, uint32_t offset, const void* bytes, uint32_t size);
    // Entry c draws its two eyes from entries a and b.
    void LinkVariants(uint64_t keyA, uint64_t keyB, uint64_t keyC);
    // eye 0 or 1, 2 for both. Inline: every draw applies the list, which most programs leave empty.
    void Apply(int eye, bool skipIdentical)
    {
        if (!m_Entries.empty())
            ApplyEntries(eye, skipIdentical);
    }
    void MarkUsed()
    {
        if (!m_Entries.empty())
            MarkEntriesUsed();
    }
    void Clear();

    size_t GetCount() const { return m_Entries.size(); }
    bool IsDirty(int index) const;
    int GetBindIndex(int index) const;
    const uint8_t* GetData(int index) const;
    DataBufferGLES* GetBuffer(int index) const;

private:
    struct Entry
    {
        Entry* variants[2];
        std::vector<uint8_t> data;
        DataBufferGLES* buffer;
        int16_t bindIndex;
        bool dirty;
    };
    struct KeyedEntry
    {
        uint64_t key;
        Entry* entry;
    };

    Entry* EntryAt(int index) const;

    GLESApiLayer& m_Api;
    GLESBufferManager& m_Buffers;
    void ApplyEntries(int eye, bool skipIdentical);
    void MarkEntriesUsed();

    std::vector<KeyedEntry> m_Entries;
};
