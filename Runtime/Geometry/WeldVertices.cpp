#include "Runtime/Geometry/WeldVertices.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sign bit of a zero reaches only bit 31 of the sum, which the mask drops: +0 and -0 share a bucket.
uint32_t PositionHash(const Vector3f& p)
{
    const uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
    return h ^ (h >> 12) ^ (h >> 22);
}
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap)
{
    const size_t n = positions.size();
    // Indices come from mesh data: one past the vertices would read outside the remap table below.
    for (size_t i = 0; i < indices.size(); ++i)
        ZELKO_FAIL_IF(indices[i] >= n, false, "WeldVertices: index %u at position %zu is out of range (%zu vertices); nothing was welded.",
                      indices[i], i, n);

    size_t hashSize = 1;
    while (hashSize < n)
        hashSize <<= 1;
    const uint32_t mask = uint32_t(hashSize - 1);
    dynamic_array<int32_t> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(hashSize + n);
    int32_t* const heads = scratch.data();
    int32_t* const links = heads + hashSize;
    for (size_t b = 0; b < hashSize; ++b)
        heads[b] = -1;
    remap.resize_uninitialized(n);

    Vector3f* const data = positions.data();
    int32_t unique = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f p = data[i];
        const uint32_t bucket = PositionHash(p) & mask;
        int32_t g = heads[bucket];
        while (g >= 0 && !(data[g].x == p.x && data[g].y == p.y && data[g].z == p.z))
            g = links[g];
        if (g >= 0)
        {
            remap[i] = g;
            continue;
        }
        remap[i] = unique;
        data[unique] = p;
        links[unique] = heads[bucket];
        heads[bucket] = unique;
        ++unique;
    }
    if (size_t(unique) == n)
        return false;
    positions.resize_uninitialized(size_t(unique));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint32_t(remap[indices[i]]);
    return true;
}
