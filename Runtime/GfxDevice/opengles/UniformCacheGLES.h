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
            const bool same = n == 4 ? memcmp(slots, values, 16) == 0 : n == 16 ? memcmp(slots, values, 64) == 0 : memcmp(slots, values, size_t(n) * 4) == 0;
            if (same)
                return false;
        }
        memcpy(slots, values, size_t(n) * 4);
        e.stamp = stamp;
        return true;
    }
    // The words one value of entry i is stored as it comes in (4 or 16), 0 when it takes the
    // general path; entries outside the cache answer 0.
    int GetDirectWords(size_t entry) const { return entry < m_Entries.size() ? m_Entries[entry].directWords : 0; }
    // Stores one float4 (words 4) or one 4 x 4 matrix (words 16) of entry i under the compare
    // rule; the entry must have that many direct words. True when stamped.
    bool StoreDirect(size_t entry, const void* values, int words, int32_t stamp)
    {
        Entry& e = m_Entries[entry];
        uint32_t* slots = m_Values.data() + e.offset;
        if (words == 4 ? memcmp(slots, values, 16) == 0 : memcmp(slots, values, 64) == 0)
            return false;
        if (words == 4)
            memcpy(slots, values, 16);
        else
            memcpy(slots, values, 64);
        e.stamp = stamp;
        return true;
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
