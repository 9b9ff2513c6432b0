#pragma once
// Sequences of small numbers packed end to end into bytes, each value with the same bit count,
// least significant bit first, straddling byte boundaries. Compressed meshes and compressed
// rotation curves keep their data in them. The stored bytes may come from a file: every unpack
// first checks that the bytes cover the items it reads and answers false (writing nothing) when
// they do not.
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/DynamicArray.h"

// Floats quantised between m_Start and m_Start + m_Range with m_BitSize bits each (0-24; 0 when
// every packed value was the same, which then unpacks as m_Start). Plain data, one thread at a
// time.
struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static constexpr int kMaxBitSize = 24;

    // Packs componentsPerItem floats of each of itemCount items, the items itemStride bytes
    // apart. adjustBitSize adds the bits the range's magnitude needs (texture coordinates).
    void Pack(const float* values, int componentsPerItem, int itemStride, int itemCount, int bitSize, bool adjustBitSize);
    // Writes componentsPerItem floats per item to items itemStride bytes apart, starting at the
    // value firstValue; itemCount -1 means every item (m_NumItems / componentsPerItem).
    bool Unpack(float* destination, int componentsPerItem, int itemStride, int firstValue = 0, int itemCount = -1) const;
    // The bit size is in range and the bytes hold every item.
    bool IsReadable() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Non-negative integers with as many bits as the largest packed one needs (0-32). Plain data.
struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static constexpr int kMaxBitSize = 32;

    void Pack(const uint32_t* values, int count);
    void Pack(const uint16_t* values, int count);
    // Every item, each masked to m_BitSize bits (and to 16 bits in the second form).
    bool Unpack(uint32_t* destination) const;
    bool Unpack(uint16_t* destination) const;
    bool IsReadable() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions in 32 bits each: the index and sign of the largest component in 3 bits, the
// other three in 9, 10 and 10 bits; the largest is rebuilt from the unit length. Plain data.
struct PackedBitVectorQuat
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    void Pack(const Quaternionf* values, int count);
    bool Unpack(Quaternionf* destination) const;
    bool IsReadable() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};
