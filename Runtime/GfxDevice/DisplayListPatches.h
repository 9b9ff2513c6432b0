#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

// Where the shader values a display list's call fills in lie in its recorded bytes, and where
// each comes from. Value source (u64) of the float, vector, matrix and texture kinds:
// - built-in: the low word is not 0xFFFFFFFF and its bits 30-31 are not both 0; they give the
//   kind (1 vector, 2 matrix, 3 texture) and bits 0-29 the index into the calling device's
//   built-in values;
// - by name: otherwise, a negative value: the low word is a property name id looked up at call
//   time in the call's sheet (textures: a zero binding);
// - cached: otherwise the high word is the value's byte offset in the call sheet's value buffer.
namespace DisplayListSource
{
inline uint64_t Builtin(int32_t taggedName) { return uint32_t(taggedName); }
inline uint64_t ByName(int32_t nameID) { return 0xFFFFFFFF00000000ull | uint32_t(nameID); }
inline uint64_t Cached(uint32_t valueOffset, int32_t nameID) { return (uint64_t(valueOffset) << 32) | (uint32_t(nameID) & 0x3FFFFFFFu); }
inline bool IsBuiltin(uint64_t source) { return uint32_t(source) != 0xFFFFFFFFu && (uint32_t(source) & 0xC0000000u) != 0; }
inline bool IsByName(uint64_t source) { return int64_t(source) < 0; }
inline uint32_t BuiltinKind(uint64_t source) { return (uint32_t(source) >> 30) & 3u; }
inline uint32_t BuiltinIndex(uint64_t source) { return uint32_t(source) & 0x3FFFFFFFu; }
inline uint32_t CachedOffset(uint64_t source) { return uint32_t(source >> 32); }
inline int32_t NameOf(uint64_t source) { return int32_t(uint32_t(source)); }
}

// A float, vector or matrix value: elementCount elements at offset in the recorded bytes;
// cachedCount is how many the cached source holds.
struct DisplayListValuePatch
{
    uint64_t offset;
    uint64_t source;
    uint16_t cachedCount;
    uint16_t elementCount;
};

// One 16-byte texture binding at offset, built for the sampler's unit and slot.
struct DisplayListTexturePatch
{
    uint64_t offset;
    uint64_t source;
    int32_t unit;
    int32_t sampler;
};

// One 32-bit buffer value at offset: the cached offset in the call sheet's value buffer, or,
// when negative, the name looked up among the sheet's buffers at call time.
struct DisplayListBufferPatch
{
    uint64_t offset;
    int32_t nameID;
    int32_t cachedOffset;
};

// The five patch arrays, in the order a call sends their values (floats, vectors, matrices,
// textures, buffers), and the element totals of the first three.
struct DisplayListPatches
{
    enum Kind
    {
        kFloats,
        kVectors,
        kMatrices,
        kTextures,
        kBuffers,
        kKindCount
    };
    dynamic_array<DisplayListValuePatch> values[3];
    dynamic_array<DisplayListTexturePatch> textures;
    dynamic_array<DisplayListBufferPatch> buffers;
    uint64_t totals[kKindCount] = {};

    void Clear()
    {
        for (auto& list : values)
            list.clear();
        textures.clear();
        buffers.clear();
        for (uint64_t& total : totals)
            total = 0;
    }
    bool IsEmpty() const { return totals[kFloats] + totals[kVectors] + totals[kMatrices] + totals[kTextures] + totals[kBuffers] == 0; }
    // The patches of other, their offsets moved by shift, after these.
    void AppendMoved(const DisplayListPatches& other, uint64_t shift)
    {
        for (int kind = 0; kind < 3; ++kind)
            for (DisplayListValuePatch patch : other.values[kind])
            {
                patch.offset += shift;
                values[kind].push_back(patch);
            }
        for (DisplayListTexturePatch patch : other.textures)
        {
            patch.offset += shift;
            textures.push_back(patch);
        }
        for (DisplayListBufferPatch patch : other.buffers)
        {
            patch.offset += shift;
            buffers.push_back(patch);
        }
        for (int kind = 0; kind < kKindCount; ++kind)
            totals[kind] += other.totals[kind];
    }
    // The bytes a call sends: every float, vector and matrix element, a binding per texture and
    // a word per buffer.
    uint64_t GetCallBytes() const
    {
        return totals[kFloats] * 4 + totals[kVectors] * 16 + totals[kMatrices] * 64 + textures.size() * 16 + buffers.size() * 4;
    }
};

// Byte sizes of one element of the three value kinds.
constexpr uint32_t kDisplayListElementSize[3] = {4, 16, 64};
