#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Utilities/DynamicArray.h"

class GLESApiLayer;
class GpuProgramParameters;

// The CPU copy of a GLSL program's loose uniforms: one entry per value parameter of the main list,
// in parameter order (its name id, where its values start in 4-byte slots, the apply stamp of its
// last change), and the value slots, which start as the float NaN bit pattern so that the first
// write always counts as a change. Writes of at most 16 values that repeat the cached ones change
// nothing; a variant uploads the entries stamped at or after its own last upload. Used on the
// thread that owns the GL context.
class UniformCacheGLES
{
public:
    // How an entry reaches GL, decided once from its parameter.
    enum UploadKind : uint8_t
    {
        kUploadNone = 0,
        kUploadFloat4,
        kUploadMatrix4,
        kUploadMatrix4AsVectors,
        kUploadMatrix3,
        kUploadFloat,  // 1 to 3 components: the float setter of its component count
        kUploadInt,
        kUploadUInt
    };
    struct Entry
    {
        int32_t nameID;
        int32_t offset;
        int32_t stamp;
        int32_t elements = 1;
        uint8_t kind = kUploadNone;
        uint8_t components = 0;
        // 4 for a float4, 16 for a float 4 x 4 matrix: one such value is stored as it comes.
        uint8_t directWords = 0;
    };
    static constexpr uint32_t kStartValue = 0x7FC00000u;
    static constexpr int kCompareLimit = 16;
    // The index of a value stream's end word.
    static constexpr uint32_t kStreamEnd = 0xFFFF;

    // One entry per main value parameter; locations receives each parameter's GL location.
    void Build(const GpuProgramParameters& parameters, dynamic_array<int32_t>& locations);
    // Stores count 4-byte values of entry i under the compare rule, never more than the entry's
    // slots (slotCount, from its parameter); true when stamped. Inline: it runs per value of
    // every property apply.
    bool Store(int entry, const void* values, int count, int slotCount, int32_t stamp)
    {
        if (entry < 0 || size_t(entry) >= m_Entries.size() || count <= 0)
            return false;
        Entry& e = m_Entries[size_t(entry)];
        const int n = count < slotCount ? count : slotCount;
        if (n <= 0 || size_t(e.offset) + size_t(n) > m_Values.size())
            return false;
        uint32_t* slots = m_Values.data() + e.offset;
        if (count <= kCompareLimit)
        {
            // Sizes of one vector and one matrix compare in a few instructions.
            bool same;
            if (n == 4)
                same = memcmp(slots, values, 16) == 0;
            else if (n == 16)
                same = memcmp(slots, values, 64) == 0;
            else if (n < 4)
            {
                // A scalar or a short vector: word by word, without a library call.
                uint32_t words[3] = {};
                memcpy(words, values, size_t(n) * 4);
                same = slots[0] == words[0] && (n < 2 || slots[1] == words[1]) && (n < 3 || slots[2] == words[2]);
            }
            else
                same = memcmp(slots, values, size_t(n) * 4) == 0;
            if (same)
                return false;
        }
        memcpy(slots, values, size_t(n) * 4);
        e.stamp = stamp;
        return true;
    }
    // Stores the run of single values at the front of a main-list value stream that are stored as
    // they come (each a header word naming its entry with count 1, then the entry's 4 or 16 direct
    // words), under the compare rule, and answers where the run ends: at the end word or at the
    // first value that takes the general path, which the caller reads next. Inline: it is the
    // whole work of a common property apply.
    const uint8_t* StoreDirectRun(const uint8_t* at, int32_t stamp)
    {
        Entry* const entries = m_Entries.data();
        const size_t entryCount = m_Entries.size();
        uint32_t* const values = m_Values.data();
        while (true)
        {
            uint32_t header;
            memcpy(&header, at, 4);
            const uint32_t index = header & 0xFFFF;
            if ((header >> 16) != 1 || index == kStreamEnd || index >= entryCount)
                return at;
            Entry& e = entries[index];
            const uint8_t* data = at + 4;
            uint32_t* slots = values + e.offset;
            if (e.directWords == 4)
            {
                if (memcmp(slots, data, 16) != 0)
                {
                    memcpy(slots, data, 16);
                    e.stamp = stamp;
                }
                at = data + 16;
            }
            else if (e.directWords == 16)
            {
                if (memcmp(slots, data, 64) != 0)
                {
                    memcpy(slots, data, 64);
                    e.stamp = stamp;
                }
                at = data + 64;
            }
            else
                return at;
        }
    }
    // Sends every entry stamped at or after variantStamp to the variant's locations.
    void Upload(GLESApiLayer& api, int32_t variantStamp, const GpuProgramParameters& parameters, const dynamic_array<int32_t>& locations) const;

    size_t GetEntryCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t i) const { return m_Entries[i]; }
    size_t GetValueCount() const { return m_Values.size(); }
    const uint32_t* GetValues() const { return m_Values.data(); }

private:
    dynamic_array<Entry> m_Entries{kMemShader};
    dynamic_array<uint32_t> m_Values{kMemShader};
};
