#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"

// The inverses of the world matrices drawn lately, found by the matrix. The passes of one object
// draw at its one world matrix, but sorted draws put its base pass and its additive passes far
// apart: a matrix met again reads its inverse back instead of working it out anew. Sets of eight
// ways, picked by a hash of the matrix's translation and first element and refilled first in,
// first out; an entry answers only a matrix whose sixteen floats are bitwise its key. The inverse
// is Matrix4x4f::InvertAffine's, identity for a matrix without one. The table (about 1.1
// megabytes) is allocated on the first lookup. Used on one thread.
class WorldInverseCache
{
public:
    static constexpr uint32_t kSetBits = 10;
    static constexpr uint32_t kSetCount = 1u << kSetBits;
    // A frame's objects come back in the same order: a set holding more of them than it has ways
    // misses on every one of them in every frame. Eight ways leave almost no set of a few thousand
    // objects that full.
    static constexpr uint32_t kWays = 8;

    WorldInverseCache() = default;
    ~WorldInverseCache();
    WorldInverseCache(const WorldInverseCache&) = delete;
    WorldInverseCache& operator=(const WorldInverseCache&) = delete;

    // The inverse of world, valid until the next lookup. Inline: an object's consecutive
    // additive passes ask for the matrix of the lookup before. The translation column goes first:
    // objects of one look differ there alone, so most other matrices tell apart at once.
    const Matrix4x4f& Get(const Matrix4x4f& world)
    {
        if (m_LastKey != nullptr && memcmp(m_LastKey + 12, world.GetPtr() + 12, 4 * sizeof(float)) == 0 &&
            memcmp(m_LastKey, world.GetPtr(), 12 * sizeof(float)) == 0)
            return *m_LastInverse;
        return Find(world);
    }
    // Lookups that had to invert (tests).
    uint64_t GetInversions() const { return m_Inversions; }

private:
    // Each key and each inverse fills one cache line of its own and the tags another, so a hit
    // reads three lines: the table is too large to stay in the nearest cache between frames.
    static constexpr size_t kLineBytes = 64;
    struct alignas(kLineBytes) Set
    {
        uint32_t tags[kWays];
        uint8_t filled;  // ways in use, the first ones
        uint8_t next;    // the way the next miss refills once all are in use
        alignas(kLineBytes) Matrix4x4f keys[kWays];
        Matrix4x4f inverses[kWays];
    };
    static_assert(sizeof(Matrix4x4f) == kLineBytes && sizeof(Set) == kLineBytes * (1 + 2 * kWays), "a set is its lines");
    static uint64_t Hash(const Matrix4x4f& world);
    const Matrix4x4f& Find(const Matrix4x4f& world);
    const Matrix4x4f& Insert(Set& set, uint32_t tag, const Matrix4x4f& world);

    Set* m_Sets = nullptr;
    const float* m_LastKey = nullptr;
    const Matrix4x4f* m_LastInverse = nullptr;
    uint64_t m_Inversions = 0;
};
