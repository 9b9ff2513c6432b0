#include "Runtime/GfxDevice/WorldInverseCache.h"
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

WorldInverseCache::~WorldInverseCache()
{
    if (m_Sets != nullptr)
        ZELKO_FREE(kMemGfxDevice, m_Sets);
}

// Objects differ mostly by where they are: the translation's bits, with the first element for
// objects placed at one point, multiplied up so that the top bits (the set) mix them all.
uint64_t WorldInverseCache::Hash(const Matrix4x4f& world)
{
    const float* m = world.GetPtr();
    uint64_t xy;
    uint32_t z, first;
    memcpy(&xy, m + 12, 8);
    memcpy(&z, m + 14, 4);
    memcpy(&first, m, 4);
    const uint64_t zFirst = uint64_t(z) | uint64_t(first) << 32;
    return xy * 0x9E3779B97F4A7C15ull ^ zFirst * 0xC2B2AE3D27D4EB4Full;
}

const Matrix4x4f& WorldInverseCache::Find(const Matrix4x4f& world)
{
    if (m_Sets == nullptr) [[unlikely]]
    {
        m_Sets = static_cast<Set*>(ZELKO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Set) * kSetCount, alignof(Set)));
        // Tags of ways not filled yet are read too (and masked off): they start as zeros.
        for (uint32_t s = 0; s < kSetCount; ++s)
        {
            memset(m_Sets[s].tags, 0, sizeof(m_Sets[s].tags));
            m_Sets[s].filled = m_Sets[s].next = 0;
        }
    }
    const uint64_t hash = Hash(world);
    Set& set = m_Sets[hash >> (64 - kSetBits)];
    const uint32_t tag = uint32_t(hash >> (32 - kSetBits));
    AssertMsg(set.filled <= kWays && set.next < kWays, "a set of the world-inverse cache lost its fill count");
    // The ways whose tag matches, all compared at once; the key decides among them.
    static_assert(kWays == 8, "the tag compare is written out for eight ways");
#if defined(__SSE2__)
    // The set's first line starts with the tags: two four-lane compares.
    const __m128i wanted = _mm_set1_epi32(int32_t(tag));
    const __m128i* tags = reinterpret_cast<const __m128i*>(set.tags);
    const uint32_t low = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(tags), wanted))));
    const uint32_t high = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(tags + 1), wanted))));
    uint32_t matches = low | high << 4;
#else
    uint32_t matches = 0;
#pragma GCC unroll 8
    for (uint32_t way = 0; way < kWays; ++way)
        matches |= uint32_t(set.tags[way] == tag) << way;
#endif
    matches &= (1u << set.filled) - 1;
    for (; matches != 0; matches &= matches - 1)
    {
        const uint32_t way = uint32_t(std::countr_zero(matches));
        if (memcmp(set.keys[way].GetPtr(), world.GetPtr(), sizeof(Matrix4x4f)) == 0)
        {
            m_LastKey = set.keys[way].GetPtr();
            m_LastInverse = &set.inverses[way];
            return set.inverses[way];
        }
    }
    return Insert(set, tag, world);
}

// Kept apart from the lookup, which then needs no registers saved for the inversion.
[[gnu::noinline]] const Matrix4x4f& WorldInverseCache::Insert(Set& set, uint32_t tag, const Matrix4x4f& world)
{
    uint32_t way = set.filled;
    if (way < kWays)
        ++set.filled;
    else
    {
        way = set.next;
        set.next = uint8_t((way + 1) % kWays);
    }
    set.tags[way] = tag;
    set.keys[way] = world;
    if (!Matrix4x4f::InvertAffine(world, set.inverses[way]))
        set.inverses[way].SetIdentity();
    ++m_Inversions;
    m_LastKey = set.keys[way].GetPtr();
    m_LastInverse = &set.inverses[way];
    return set.inverses[way];
}
