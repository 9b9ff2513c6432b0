#pragma once
#include <cstdint>
#include "Runtime/Utilities/BitSetWords.h"
#include "Runtime/Utilities/DynamicArray.h"

// A growable array of bits in 32-bit words (bit i is bit i mod 32 of word i / 32) with the memory
// label of its owner. Bits past the size in the last word are kept clear. One writer at a time.
class BitVector
{
public:
    explicit BitVector(MemLabelId label = kMemDynamicArray) : m_Words(label), m_Size(0) {}

    uint32_t size() const { return m_Size; }
    uint32_t capacity() const { return uint32_t(m_Words.capacity()) * 32u; }
    const uint32_t* GetWords() const { return m_Words.data(); }

    // Grows or shrinks to bitCount bits; new bits take the fill value.
    void Resize(uint32_t bitCount, bool fill)
    {
        const uint32_t oldSize = m_Size;
        m_Words.resize_initialized(BitWordCount(int(bitCount)), 0u);
        m_Size = bitCount;
        for (uint32_t i = oldSize; i < bitCount && fill; ++i)
            ::SetBit(m_Words.data(), i);
        ClearTail();
    }
    void Reserve(uint32_t bitCount) { m_Words.reserve(BitWordCount(int(bitCount))); }
    void ClearAll()
    {
        if (!m_Words.empty())
            ClearBits(m_Words.data(), int(m_Size));
    }
    // Frees the words.
    void Free()
    {
        m_Words.clear_dealloc();
        m_Size = 0;
    }

    bool Test(uint32_t index) const { return IsBitSet(m_Words.data(), index); }
    void Set(uint32_t index, bool value)
    {
        if (value)
            ::SetBit(m_Words.data(), index);
        else
            ResetBit(m_Words.data(), index);
    }

private:
    void ClearTail()
    {
        if (m_Size % 32 != 0)
            m_Words[m_Size / 32] &= (1u << (m_Size % 32)) - 1u;
    }

    dynamic_array<uint32_t> m_Words;
    uint32_t m_Size;
};
