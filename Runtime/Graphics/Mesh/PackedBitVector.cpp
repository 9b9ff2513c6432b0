/*
 * Packs floats, integers and unit quaternions into a continuous bit stream and restores them. Each
 * Pack sizes a zeroed byte array and fills it through WriteBits; each Unpack first calls
 * IsReadable, then reads the values back in the same order through BitReader. Bit widths and
 * component order are not marked in the stream, so a change to one side must be matched on the
 * other.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends the low `bits` bits of value at bit position at of a zero-filled array.
void WriteBits(uint8_t* data, uint64_t at, int bits, uint32_t value)
{
    while (bits > 0)
    {
        const int offset = int(at & 7);
        const int take = bits < 8 - offset ? bits : 8 - offset;
        data[at >> 3] |= uint8_t((value & ((1u << take) - 1u)) << offset);
        value >>= take;
        bits -= take;
        at += uint64_t(take);
    }
}

// Reads values of a fixed bit count (at most 32) one after the other from a bit position on,
// refilling a 64-bit window a byte at a time, so it never touches a byte past the last value's;
// the caller has checked that the bytes hold every value it reads.
class BitReader
{
public:
    BitReader(const uint8_t* data, uint64_t at) : m_Next(data + (at >> 3))
    {
        // A start inside a byte keeps only that byte's upper bits: position 13 is byte 1 with 5
        // bits skipped and 3 held. On a byte boundary nothing is read yet, so a reader over empty
        // data is fine until the first Read.
        const int skip = int(at & 7);
        if (skip != 0)
        {
            m_Window = uint64_t(*m_Next++) >> skip;
            m_Held = 8 - skip;
        }
    }
    uint32_t Read(int bits)
    {
        // At most 31 bits are held when a byte is added, so the window never needs more than 39 of
        // its 64 bits.
        while (m_Held < bits)
        {
            m_Window |= uint64_t(*m_Next++) << m_Held;
            m_Held += 8;
        }
        const uint32_t value = uint32_t(m_Window & ((uint64_t(1) << bits) - 1u));
        m_Window >>= bits;
        m_Held -= bits;
        return value;
    }

private:
    const uint8_t* m_Next;
    uint64_t m_Window = 0;
    int m_Held = 0;
};

// Clamp to [0, 1] that turns NaN into 0, so the integer conversion after it is always defined.
inline float Saturate(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// The product is taken in 64 bits because a 32-bit one could wrap and let a huge item count pass.
inline bool BytesHold(size_t byteCount, uint64_t items, int bitSize)
{
    return uint64_t(byteCount) * 8u >= items * uint64_t(bitSize);
}

template<class T>
void PackIntegers(PackedBitVectorInt& vector, const T* values, int count)
{
    if (count < 0)
        count = 0;
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = values[i] > largest ? uint32_t(values[i]) : largest;
    // Zero is handled apart because __builtin_clz(0) is undefined. A largest value of 5 needs 3
    // bits and 300 needs 9; all zeros take no bits and no bytes.
    const int bits = largest == 0 ? 0 : 32 - __builtin_clz(largest);
    vector.m_NumItems = uint32_t(count);
    vector.m_BitSize = uint8_t(bits);
    vector.m_Data.clear();
    // The byte count rounds up: 10 values of 3 bits are 30 bits, so 4 bytes. Clearing first leaves
    // no old bits for WriteBits to merge with.
    vector.m_Data.resize_initialized((uint64_t(count) * uint64_t(bits) + 7u) / 8u, 0);
    for (int i = 0; i < count && bits > 0; ++i)
        WriteBits(vector.m_Data.data(), uint64_t(i) * uint64_t(bits), bits, uint32_t(values[i]));
}

template<class T>
bool UnpackIntegers(const PackedBitVectorInt& vector, T* destination)
{
    if (!vector.IsReadable())
        return false;
    const int bits = vector.m_BitSize;
    BitReader reader(vector.m_Data.data(), 0);
    // The destination must have room for m_NumItems values. With 0 bits there is no data to read
    // and every value is 0.
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        destination[i] = bits == 0 ? T(0) : T(reader.Read(bits));
    return true;
}
}

void PackedBitVectorFloat::Pack(const float* values, int componentsPerItem, int itemStride, int itemCount, int bitSize, bool adjustBitSize)
{
    m_Data.clear();
    if (componentsPerItem <= 0 || itemCount <= 0)
    {
        // Nothing to pack: the empty form a new vector has, rather than the infinite start and
        // range the search over no values would leave.
        m_NumItems = 0;
        m_Range = 0.0f;
        m_Start = 0.0f;
        m_BitSize = 0;
        return;
    }
    auto valueAt = [&](int item, int component) {
        float v;
        memcpy(&v, reinterpret_cast<const uint8_t*>(values) + size_t(item) * size_t(itemStride) + size_t(component) * sizeof(float), sizeof(float));
        return v;
    };
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (int item = 0; item < itemCount; ++item)
        for (int c = 0; c < componentsPerItem; ++c)
        {
            const float v = valueAt(item, c);
            // A NaN fails both comparisons and so leaves the bounds alone.
            lowest = v < lowest ? v : lowest;
            highest = v > highest ? v : highest;
        }
    m_Range = highest - lowest;
    if (m_Range > 0.0f && adjustBitSize)
    {
        // Adds whole bits for ranges above 1 to keep the step size from growing with the range. A
        // range of 5 has a log2 of about 2.3, rounded up to 3, so 10 requested bits become 13; a
        // range of 0.25 adds none.
        const float magnitude = std::ceil(std::log2(m_Range));
        bitSize += std::isfinite(magnitude) ? (magnitude > 0.0f ? int(magnitude < 32.0f ? magnitude : 32.0f) : 0) : kMaxBitSize;
    }
    m_Start = lowest;
    // Counts single floats, not items: 100 items of 3 components give 300.
    m_NumItems = uint32_t(componentsPerItem) * uint32_t(itemCount);
    const bool constant = lowest == highest;
    // The limit of 24 bits keeps every code exactly representable as a float.
    m_BitSize = constant ? 0 : uint8_t(bitSize < kMaxBitSize ? (bitSize > 0 ? bitSize : 0) : kMaxBitSize);
    m_Data.resize_initialized((uint64_t(m_BitSize) * m_NumItems + 7u) / 8u, 0);
    if (bitSize <= 0 || constant)
        return;

    const float inverseRange = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const uint32_t maxCode = (1u << m_BitSize) - 1u;
    const float scale = float(maxCode);
    uint64_t at = 0;
    for (int item = 0; item < itemCount; ++item)
        for (int c = 0; c < componentsPerItem; ++c)
        {
            // With start 0, range 10 and 8 bits, 2.5 becomes 0.25, then 63.75, and rounds to code
            // 64, which unpacks as 640 / 255, about 2.51.
            const float t = Saturate((valueAt(item, c) - m_Start) * inverseRange);
            uint32_t code = uint32_t(scale * t + 0.5f);
            // At 24 bits, adding 0.5 to 16777215 can round up to 16777216. WriteBits would keep
            // only its low 24 bits, all 0, and the highest value would come back as the lowest.
            code = code < maxCode ? code : maxCode;
            WriteBits(m_Data.data(), at, m_BitSize, code);
            at += m_BitSize;
        }
}

bool PackedBitVectorFloat::IsReadable() const
{
    // The size limit also keeps the shift by the bit count in Unpack defined when the size was
    // loaded from a file.
    return m_BitSize <= kMaxBitSize && BytesHold(m_Data.size(), m_NumItems, m_BitSize);
}

bool PackedBitVectorFloat::Unpack(float* destination, int componentsPerItem, int itemStride, int firstValue, int itemCount) const
{
    if (!IsReadable() || componentsPerItem <= 0 || firstValue < 0)
        return false;
    // A negative count takes all items as if from value 0. With 12 values in threes it means 4
    // items, so firstValue 3 fails the next test (3 + 12 > 12); asking for 3 items passes.
    const uint64_t items = itemCount < 0 ? m_NumItems / uint32_t(componentsPerItem) : uint64_t(itemCount);
    if (uint64_t(firstValue) + items * uint64_t(componentsPerItem) > m_NumItems)
        return false;
    const int bits = m_BitSize;
    const double scale = bits == 0 ? double(m_Range) : double(m_Range) / double((1u << bits) - 1u);
    const double start = m_Start;
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    // With no bits stored, m_Data may be empty and is not touched.
    if (bits == 0)
    {
        const float v = float(start);
        for (uint64_t item = 0; item < items; ++item, out += itemStride)
            for (int c = 0; c < componentsPerItem; ++c)
                memcpy(out + size_t(c) * sizeof(float), &v, sizeof(float));
        return true;
    }
    // The PackedBitVectorUnpack benchmark measures this loop.
    BitReader reader(m_Data.data(), uint64_t(firstValue) * uint64_t(bits));
    // Values are read strictly in sequence; the stride moves only the output. memcpy allows a
    // stride that leaves the floats unaligned.
    for (uint64_t item = 0; item < items; ++item, out += itemStride)
        for (int c = 0; c < componentsPerItem; ++c)
        {
            const float v = float(scale * double(reader.Read(bits)) + start);
            memcpy(out + size_t(c) * sizeof(float), &v, sizeof(float));
        }
    return true;
}

void PackedBitVectorInt::Pack(const uint32_t* values, int count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVectorInt::Pack(const uint16_t* values, int count)
{
    PackIntegers(*this, values, count);
}

bool PackedBitVectorInt::IsReadable() const
{
    return m_BitSize <= kMaxBitSize && BytesHold(m_Data.size(), m_NumItems, m_BitSize);
}

bool PackedBitVectorInt::Unpack(uint32_t* destination) const
{
    return UnpackIntegers(*this, destination);
}

bool PackedBitVectorInt::Unpack(uint16_t* destination) const
{
    return UnpackIntegers(*this, destination);
}

void PackedBitVectorQuat::Pack(const Quaternionf* values, int count)
{
    if (count < 0)
        count = 0;
    m_NumItems = uint32_t(count);
    m_Data.clear();
    m_Data.resize_initialized(size_t(count) * 4u, 0);
    for (int i = 0; i < count; ++i)
    {
        const Quaternionf& q = values[i];
        int largest = 0;
        float magnitude = std::fabs(q[0]);
        // The strict comparison keeps the first of equal components. In a unit quaternion the
        // largest is at least 0.5 in magnitude, which keeps the square root in Unpack well away
        // from 0.
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > magnitude)
            {
                largest = c;
                magnitude = std::fabs(q[c]);
            }
        uint64_t at = uint64_t(i) * 32u;
        // The low two bits hold the index and the third the sign: a negative component 2 gives 6.
        WriteBits(m_Data.data(), at, 3, uint32_t(largest + (q[largest] < 0.0f ? 4 : 0)));
        at += 3;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            // The component after the largest, wrapping from 3 to 0, gets 9 bits, so 3 + 9 + 10 +
            // 10 fills 32 exactly.
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            const float maxCode = float((1u << bits) - 1u);
            // Maps -1..1 to 0..maxCode and truncates: 0.5 in 10 bits is 767.25, stored as 767, and
            // unpacks as about 0.4995.
            WriteBits(m_Data.data(), at, bits, uint32_t(maxCode * Saturate((q[c] + 1.0f) / 2.0f)));
            at += uint64_t(bits);
        }
    }
}

bool PackedBitVectorQuat::IsReadable() const
{
    return uint64_t(m_Data.size()) >= uint64_t(m_NumItems) * 4u;
}

bool PackedBitVectorQuat::Unpack(Quaternionf* destination) const
{
    if (!IsReadable())
        return false;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t header = reader.Read(3);
        // Two bits can only give 0 to 3, so even damaged data yields a valid component index.
        const int largest = int(header & 3u);
        Quaternionf q;
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            const uint32_t code = reader.Read(bits);
            q[c] = float(double(code) / (double((1u << bits) - 1u) * 0.5) - 1.0);
            sum += q[c] * q[c];
        }
        // Damaged codes can make the three squares exceed 1; the rebuilt component is then 0.
        const float rest = 1.0f - sum;
        q[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        // The square root is never negative, so the sign comes from the header.
        if (header & 4u)
            q[largest] = -q[largest];
        destination[i] = q;
    }
    return true;
}
