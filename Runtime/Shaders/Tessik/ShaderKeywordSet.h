#pragma once
#include <cstdint>

// A set of shader keywords: 256 bits in four words, keyword index i is bit (i mod 64) of word
// (i div 64), indices from the keyword registry. A plain value; any thread.
class ShaderKeywordSet
{
public:
    static constexpr int kMaxKeywords = 256;

    ShaderKeywordSet() : m_Bits{0, 0, 0, 0} {}

    void Enable(int index) { m_Bits[index >> 6] |= uint64_t(1) << (index & 63); }
    void Disable(int index) { m_Bits[index >> 6] &= ~(uint64_t(1) << (index & 63)); }
    bool IsEnabled(int index) const { return (m_Bits[index >> 6] >> (index & 63)) & 1; }
    void Reset() { m_Bits[0] = m_Bits[1] = m_Bits[2] = m_Bits[3] = 0; }
    bool IsEmpty() const { return (m_Bits[0] | m_Bits[1] | m_Bits[2] | m_Bits[3]) == 0; }
    int Count() const;
    uint64_t GetWord(int word) const { return m_Bits[word]; }

    ShaderKeywordSet& operator|=(const ShaderKeywordSet& o)
    {
        for (int i = 0; i < 4; ++i)
            m_Bits[i] |= o.m_Bits[i];
        return *this;
    }
    bool operator==(const ShaderKeywordSet& o) const
    {
        return m_Bits[0] == o.m_Bits[0] && m_Bits[1] == o.m_Bits[1] && m_Bits[2] == o.m_Bits[2] && m_Bits[3] == o.m_Bits[3];
    }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }

    // Clears the set, then enables every keyword named in the text. Names are separated by single
    // spaces; empty names (leading, trailing or repeated spaces) are skipped, and every other
    // byte, tabs too, belongs to a name. A name the registry had no index left for is left out.
    static void SetFromString(const char* text, ShaderKeywordSet& set);

private:
    uint64_t m_Bits[4];
};
