/*
 * Counts a strip's triangles, writes them out as a list, or does both onto the end of an array,
 * with one template body per job serving both index widths. Appending counts first so the output
 * is resized once; counting and writing must therefore skip exactly the same triangles.
 */
#include "Runtime/Graphics/StripToTriangles.h"

namespace
{
template<class Index>
size_t Count(const Index* indices, size_t count)
{
    size_t triangles = 0;
    // Written as i + 2 < count because count - 2 would wrap around for 0 or 1 indices.
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const Index a = indices[i], b = indices[i + 1], c = indices[i + 2];
        triangles += a != b && b != c && a != c ? 1 : 0;
    }
    return triangles;
}

template<class Index>
void Convert(const Index* indices, size_t count, uint32_t* destination)
{
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a == b || b == c || a == c)
            continue;
        // Parity follows the position in the strip, skipped triangles included: 0 1 2 2 3 4 gives
        // 0 1 2, skips two, then at i = 3 writes 3 2 4.
        const bool odd = (i & 1) != 0;
        *destination++ = odd ? b : a;
        *destination++ = odd ? a : b;
        *destination++ = c;
    }
}

template<class Index>
void Append(const Index* indices, size_t count, dynamic_array<uint32_t>& output)
{
    // The resize may move the storage, so the write address is taken after it.
    const size_t start = output.size();
    output.resize_initialized(start + 3 * Count(indices, count), 0);
    Convert(indices, count, output.data() + start);
}
}

size_t CountStripTriangles(const uint16_t* indices, size_t count) { return Count(indices, count); }
size_t CountStripTriangles(const uint32_t* indices, size_t count) { return Count(indices, count); }
void ConvertStripToTriangles(const uint16_t* indices, size_t count, uint32_t* destination) { Convert(indices, count, destination); }
void ConvertStripToTriangles(const uint32_t* indices, size_t count, uint32_t* destination) { Convert(indices, count, destination); }
void AppendStripAsTriangles(const uint16_t* indices, size_t count, dynamic_array<uint32_t>& output) { Append(indices, count, output); }
void AppendStripAsTriangles(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& output) { Append(indices, count, output); }
