#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/ProgramValueRecord.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/Utilities/DynamicArray.h"

class GpuProgramParameters;

// The CPU copy of a GLSL program's loose uniforms: one entry per value parameter of the main list,
// in parameter order (its name id, where its values start in 4-byte slots, the apply stamp of its
// last change), and the value slots, which start as the float NaN bit pattern so that the first
// write always counts as a change. Writes of at most 16 values that repeat the cached ones change
// nothing; a variant uploads the entries stamped at or after its own last upload. Stamps are the
// device's 64-bit apply counter, which never wraps in play, so a plain comparison orders them
// however long ago a variant last drew. A bind may store values in place through Target under the
// same rule. Used on the thread that owns the GL context.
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
    // The entry's kind is an UploadKind.
    using Entry = ProgramValueEntry;
    static constexpr uint32_t kStartValue = 0x7FC00000u;
    static constexpr int kCompareLimit = 16;

    // One entry per main value parameter; locations receives each parameter's GL location.
    void Build(const GpuProgramParameters& parameters, dynamic_array<int32_t>& locations);
    // Stores count 4-byte values of entry i under the compare rule, never more than the entry's
    // slots (slotCount, from its parameter); true when stamped. Inline: it runs per value of
    // every property apply.
    bool Store(int entry, const void* values, int count, int slotCount, uint64_t stamp)
    {
        if (entry < 0 || size_t(entry) >= m_Entries.size() || count <= 0)
            return false;
        Entry& e = m_Entries[size_t(entry)];
        const int n = count < slotCount ? count : slotCount;
        if (n <= 0 || size_t(e.offset) + size_t(n) > m_Values.size())
            return false;
        uint32_t* slots = m_Values.data() + e.offset;
        if (count > kCompareLimit)
            memcpy(slots, values, size_t(n) * 4);
        else if (!ProgramValueRecord::CopyIfChanged(slots, values, size_t(n)))
            return false;
        e.stamp = stamp;
        MarkChanged(size_t(entry));
        return true;
    }
    // Stores one value entry (its stream header and elements) when it is a single value stored as
    // it comes (count 1, an entry of 4 or 16 direct words), under the compare rule; false, with
    // nothing done, when the entry takes the general path. Inline: it is most of the work of a
    // common property apply.
    bool StoreDirect(uint32_t header, const uint8_t* data, uint64_t stamp)
    {
        const uint32_t index = header & 0xFFFF;
        if ((header >> 16) != 1 || index >= m_Entries.size())
            return false;
        if (m_Entries[index].directWords == 4)
            return StoreWords<4>(index, data, stamp);
        if (m_Entries[index].directWords == 16)
            return StoreWords<16>(index, data, stamp);
        return false;
    }
    // Stores the run of single values at the front of a main-list value stream that are stored as
    // they come (StoreDirect), and answers where the run ends: at the end word or at the first
    // value that takes the general path, which the caller reads next.
    // The arrays' addresses are read once: the copies into the value slots could otherwise change
    // them, and each value would read them again.
    const uint8_t* StoreDirectRun(const uint8_t* at, uint64_t stamp)
    {
        Entry* const entries = m_Entries.data();
        const size_t entryCount = m_Entries.size();
        uint32_t* const values = m_Values.data();
        uint64_t* const changed = m_Changed.data();
        while (true)
        {
            uint32_t header;
            memcpy(&header, at, 4);
            const uint32_t index = header & 0xFFFF;
            if ((header >> 16) != 1 || index >= entryCount)
                return at;
            Entry& e = entries[index];
            // Each branch steps by its own constant: the next header's address then follows
            // the predicted branch instead of waiting for the entry's word count to load, and
            // the values of a run are read side by side rather than one chain of loads.
            if (e.directWords == 4)
            {
                StoreWordsAt<4>(e, values, changed, index, at + 4, stamp);
                at += 4 + 4 * 4;
            }
            else if (e.directWords == 16)
            {
                StoreWordsAt<16>(e, values, changed, index, at + 4, stamp);
                at += 4 + 4 * 16;
            }
            else
                return at;
        }
    }
    // Sends every entry stamped at or after variantStamp to the locations of the variant whose GL
    // program is variantProgram, which stores nextStamp as its upload stamp afterwards. The entries
    // stamped since the last upload are marked: when the same variant uploads again from the
    // stamp it stored, only those are visited (an entry stamped before that upload holds the
    // values it sent then).
    // Inline: every draw uploads, mostly for the variant that uploaded last, with a few entries
    // marked; another variant takes the out-of-line walk over every entry.
    // Hint measured by bench/MaterialFrameBench.cpp (MaterialFrame).
    [[gnu::always_inline]] void Upload(GLESApiLayer& api, uint32_t variantProgram, uint64_t variantStamp, uint64_t nextStamp,
                                       const dynamic_array<int32_t>& locations)
    {
        const bool tracked = variantProgram != 0 && variantProgram == m_TrackedProgram && variantStamp == m_TrackedStamp;
        m_TrackedProgram = variantProgram;
        m_TrackedStamp = nextStamp;
        // Hint measured by bench/MaterialFrameBench.cpp (MaterialFrame).
        if (!tracked) [[unlikely]]
        {
            UploadAll(api, variantStamp, locations);
            return;
        }
        // Every entry's upload reads only the entry, its slots and its location. The arrays'
        // addresses are held across the calls into GL, which could otherwise change them and
        // have them read again for each entry.
        const size_t count = std::min(m_Entries.size(), locations.size());
        const Entry* const entries = m_Entries.data();
        const float* const values = reinterpret_cast<const float*>(m_Values.data());
        const int32_t* const at = locations.data();
        uint64_t* const changed = m_Changed.data();
        const size_t words = m_Changed.size();
        for (size_t w = 0; w < words; ++w)
        {
            uint64_t bits = changed[w];
            if (bits == 0)
                continue;
            changed[w] = 0;
            do
            {
                const size_t i = w * 64 + size_t(std::countr_zero(bits));
                bits &= bits - 1;
                if (i < count && entries[i].stamp >= variantStamp)
                    Send(api, i, entries[i], values + entries[i].offset, at[i]);
            } while (bits != 0);
        }
    }

    // The cache open for a bind to store values into in place, stamping them with stamp; valid
    // until the next Build.
    ProgramValueRecord Target(uint64_t stamp)
    {
        return ProgramValueRecord(m_Entries.data(), m_Entries.size(), m_Values.data(), m_Values.size(), m_Changed.data(), stamp);
    }

    size_t GetEntryCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t i) const { return m_Entries[i]; }
    size_t GetValueCount() const { return m_Values.size(); }
    const uint32_t* GetValues() const { return m_Values.data(); }

private:
    void MarkChanged(size_t entry) { m_Changed[entry >> 6] |= uint64_t(1) << (entry & 63); }
    // A fixed count of words compares and copies in a few instructions.
    template<size_t kWords>
    bool StoreWords(size_t index, const uint8_t* data, uint64_t stamp)
    {
        StoreWordsAt<kWords>(m_Entries[index], m_Values.data(), m_Changed.data(), index, data, stamp);
        return true;
    }
    // StoreWords into the arrays at the addresses given (entry e at index of the entries).
    template<size_t kWords>
    static void StoreWordsAt(Entry& e, uint32_t* values, uint64_t* changed, size_t index, const uint8_t* data, uint64_t stamp)
    {
        if (!ProgramValueRecord::CopyIfChanged(values + e.offset, data, kWords))
            return;
        e.stamp = stamp;
        changed[index >> 6] |= uint64_t(1) << (index & 63);
    }
    // An entry's values to its location: float4 vectors and 4 x 4 matrices, most of what draws
    // send, straight through the entry points, the other kinds through UploadOther.
    void Send(const GLESApiLayer& api, size_t i, int32_t location) const
    {
        const Entry& e = m_Entries[i];
        Send(api, i, e, reinterpret_cast<const float*>(m_Values.data()) + e.offset, location);
    }
    // Send with the entry and its values given.
    void Send(const GLESApiLayer& api, size_t i, const Entry& e, const float* values, int32_t location) const
    {
        if (e.kind == kUploadFloat4)
            api.gl.glUniform4fv(location, GLsizei(e.elements), values);
        else if (e.kind == kUploadMatrix4)
            api.gl.glUniformMatrix4fv(location, GLsizei(e.elements), GL_FALSE, values);
        else
            UploadOther(api, i, location);
    }
    void UploadOther(const GLESApiLayer& api, size_t i, int32_t location) const;
    void UploadAll(const GLESApiLayer& api, uint64_t variantStamp, const dynamic_array<int32_t>& locations);

    dynamic_array<Entry> m_Entries{kMemShader};
    dynamic_array<uint32_t> m_Values{kMemShader};
    // One bit per entry stamped since the last upload, which was the tracked variant's (its GL
    // program, 0 for none) and left it the upload stamp m_TrackedStamp.
    dynamic_array<uint64_t> m_Changed{kMemShader};
    uint32_t m_TrackedProgram = 0;
    uint64_t m_TrackedStamp = 0;
};
