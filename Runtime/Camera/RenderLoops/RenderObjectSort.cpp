#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/DynamicArray.h"
#include <algorithm>

int32_t GetRenderObjectShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

void MakeForwardOpaqueSortKeys(const RenderLoopObject* objects, size_t count, const RenderNode* nodes, bool roughFrontToBack,
                               ForwardOpaqueSortKey* out)
{
    using namespace render_loop_sort_detail;
    using namespace render_object_sort_detail;
    for (size_t i = 0; i < count; ++i)
    {
        const RenderLoopObject& object = objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        ForwardOpaqueSortKey& key = out[i];
        // Unsigned sort key, then the queue as signed: its sign bit flipped orders as unsigned.
        key.sortingValueAndQueue = (uint64_t(uint32_t(object.sortingValue)) << 16) | uint64_t(uint16_t(object.renderQueue ^ 0x8000u));
        key.bucket = roughFrontToBack ? DistanceBucket(object.sortDistance) : 0u;
        key.staticallyBatched = node.subMeshCount != 0 ? 1 : 0;
        // The lightmap word, then the shader ID as signed; one shader (or two of one ID) ties.
        key.lightmapAndShader = (uint64_t(LightmapWord(node)) << 32) | uint64_t(uint32_t(GetRenderObjectShaderID(object.shader)) ^ 0x80000000u);
        key.batchingKey = object.batchingKey;
        key.instancingKey = object.instancingKey;
        key.sortDistance = object.sortDistance;
        key.priority = node.priority;
    }
}

bool ForwardTransparentObjectOrder::TiedDistanceOrdersBefore(const RenderLoopObject& a, uint32_t keyA, uint32_t positionA,
                                                             const RenderLoopObject& b, uint32_t keyB, uint32_t positionB) const
{
    using namespace render_object_sort_detail;
    if (a.sortingGroup != b.sortingGroup && (a.sortingGroup < kNoSortingGroup || b.sortingGroup < kNoSortingGroup))
        return a.sortingGroup < b.sortingGroup;
    const RenderNode& nodeA = nodes[a.nodeIndex];
    const RenderNode& nodeB = nodes[b.nodeIndex];
    if (nodeA.priority != nodeB.priority)
        return nodeA.priority < nodeB.priority;
    if (a.nodeIndex == b.nodeIndex && a.batchingKey != b.batchingKey && a.materialSlot != b.materialSlot)
        return a.GetMaterialIndex() < b.GetMaterialIndex();
    if ((keyA & kFirstPassBit) != (keyB & kFirstPassBit))
        return (keyA & kFirstPassBit) != 0;
    if (roughFrontToBack)
    {
        const uint32_t bucketA = DistanceBucket(a.sortDistance), bucketB = DistanceBucket(b.sortDistance);
        if (bucketA != bucketB)
            return bucketA < bucketB;
    }
    if (const int state = CompareDrawState(a, nodeA, keyA, b, nodeB, keyB))
        return state > 0;
    return int32_t(positionA) < int32_t(positionB);
}

void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const ForwardOpaqueObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const ForwardTransparentObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

namespace
{
// Below this many keys the comparison sort is the faster one: a radix pass walks its 256 buckets
// however few keys there are.
constexpr size_t kRadixSortMinimumKeys = 128;

// One byte of a key that differs between the keys of a list: which word, at which shift.
struct RadixDigit
{
    int word;
    int shift;
};

// One stable counting pass of the records by the byte digitOf gives, offsets holding its counts.
template<class Record, class DigitOf>
void RadixPass(const Record* from, Record* to, size_t count, uint32_t* offsets, DigitOf digitOf)
{
    uint32_t total = 0;
    for (int b = 0; b < 256; ++b)
    {
        const uint32_t n = offsets[b];
        offsets[b] = total;
        total += n;
    }
    for (size_t i = 0; i < count; ++i)
        to[offsets[digitOf(from[i])]++] = from[i];
}

// Sorts packed keys, whose order is that of their words as one unsigned number (words[0] the
// most significant), by their bytes from the least significant up, one stable counting pass a
// byte. Only the bits that differ between keys take part: a list's keys share most of theirs
// (one queue, few materials), so a few thousand keys take a handful of passes that never branch
// on a comparison. A key is all words, so the order is the comparison sort's byte for byte.
// Keys that come in the order of their last word's low half (the draw index a list's draws are
// made with) need nothing of it: the stable passes keep that order among keys that tie above it.
// When the differing bits and the keys' positions fit one word (a list's draws differ in their
// pass, material, distance bucket and distance: some thirty bits), each key's differing bits are
// gathered above its position into that word, in their order, and the passes move those words
// instead of the keys; the keys are put in place once, at the end.
template<class Key>
void RadixSortPackedKeys(Key* first, Key* last)
{
    constexpr int kWords = int(sizeof(Key::words) / sizeof(uint64_t));
    const size_t count = size_t(last - first);
    uint64_t differ[kWords] = {};
    bool inIndexOrder = true;
    for (size_t i = 1; i < count; ++i)
    {
        for (int w = 0; w < kWords; ++w)
            differ[w] |= first[i].words[w] ^ first[0].words[w];
        inIndexOrder &= uint32_t(first[i].words[kWords - 1]) > uint32_t(first[i - 1].words[kWords - 1]);
    }
    if (inIndexOrder)
        differ[kWords - 1] &= ~uint64_t(0xFFFFFFFFu);

    // The runs of differing bits, most significant first, and how many bits they take.
    struct BitRun
    {
        int word;
        int shift;
        int width;
    };
    BitRun runs[kWords * 32];
    int runCount = 0;
    int differingBits = 0;
    for (int w = 0; w < kWords; ++w)
        for (int bit = 63; bit >= 0;)
        {
            if (((differ[w] >> bit) & 1u) == 0)
            {
                --bit;
                continue;
            }
            const int top = bit;
            while (bit >= 0 && ((differ[w] >> bit) & 1u) != 0)
                --bit;
            runs[runCount++] = BitRun{w, bit + 1, top - bit};
            differingBits += top - bit;
        }
    if (differingBits == 0)
        return;
    int positionBits = 0;
    while (positionBits < 64 && (uint64_t(count - 1) >> positionBits) != 0)
        ++positionBits;
    if (differingBits + positionBits <= 64)
    {
        const int digitCount = (differingBits + 7) / 8;
        dynamic_array<uint32_t> counts(size_t(digitCount) * 256, 0u, kMemTempAlloc);
        dynamic_array<uint64_t> records(kMemTempAlloc);
        records.resize_uninitialized(count * 2);
        uint64_t* from = records.data();
        uint64_t* to = from + count;
        for (size_t i = 0; i < count; ++i)
        {
            uint64_t gathered = 0;
            for (int r = 0; r < runCount; ++r)
            {
                const BitRun& run = runs[r];
                // A run is at most 63 bits wide here: the position takes a bit at least.
                gathered = (gathered << run.width) | ((first[i].words[run.word] >> run.shift) & ((uint64_t(1) << run.width) - 1));
            }
            for (int d = 0; d < digitCount; ++d)
                ++counts[size_t(d) * 256 + ((gathered >> (8 * d)) & 0xFFu)];
            from[i] = (positionBits > 0 ? gathered << positionBits : gathered) | uint64_t(i);
        }
        for (int d = 0; d < digitCount; ++d)
        {
            const int shift = positionBits + 8 * d;
            RadixPass(from, to, count, &counts[size_t(d) * 256], [shift](uint64_t record) { return (record >> shift) & 0xFFu; });
            std::swap(from, to);
        }
        const uint64_t positionMask = positionBits >= 64 ? ~uint64_t(0) : (uint64_t(1) << positionBits) - 1;
        dynamic_array<Key> sorted(kMemTempAlloc);
        sorted.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i)
            sorted[i] = first[from[i] & positionMask];
        std::copy(sorted.begin(), sorted.end(), first);
        return;
    }

    // Otherwise a pass a differing byte over the whole keys, least significant first.
    RadixDigit digits[kWords * 8];
    int digitCount = 0;
    for (int w = kWords - 1; w >= 0; --w)
        for (int shift = 0; shift < 64; shift += 8)
            if (((differ[w] >> shift) & 0xFFu) != 0)
                digits[digitCount++] = RadixDigit{w, shift};
    // Every digit's histogram in one read of the keys.
    dynamic_array<uint32_t> counts(size_t(digitCount) * 256, 0u, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        for (int d = 0; d < digitCount; ++d)
            ++counts[size_t(d) * 256 + ((first[i].words[digits[d].word] >> digits[d].shift) & 0xFFu)];
    dynamic_array<Key> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(count);
    Key* from = first;
    Key* to = scratch.data();
    for (int d = 0; d < digitCount; ++d)
    {
        const int word = digits[d].word;
        const int shift = digits[d].shift;
        RadixPass(from, to, count, &counts[size_t(d) * 256], [word, shift](const Key& key) { return (key.words[word] >> shift) & 0xFFu; });
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + count, first);
}
}

void SortRenderLoopEntries(ForwardOpaqueDrawKey* first, ForwardOpaqueDrawKey* last, size_t budget, const ForwardOpaqueDrawKeyOrder& order)
{
    if (size_t(last - first) >= kRadixSortMinimumKeys)
        RadixSortPackedKeys(first, last);
    else
        IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(ForwardOpaqueCompactDrawKey* first, ForwardOpaqueCompactDrawKey* last, size_t budget,
                           const ForwardOpaqueCompactDrawKeyOrder& order)
{
    if (size_t(last - first) >= kRadixSortMinimumKeys)
        RadixSortPackedKeys(first, last);
    else
        IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const DeferredObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(const ReflectionProbeSortData** first, const ReflectionProbeSortData** last, size_t budget,
                           const ReflectionProbeOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderObjects(RenderLoopObject* first, RenderLoopObject* last, const RenderNode* nodes, bool opaque, bool roughFrontToBack)
{
    if (last - first < 2)
        return;
    const size_t count = size_t(last - first);
    if (opaque)
        SortRenderLoopEntries(first, last, count, ForwardOpaqueObjectOrder{first, nodes, roughFrontToBack});
    else
        SortRenderLoopEntries(first, last, count, ForwardTransparentObjectOrder{first, nodes, roughFrontToBack});
}

void SortRenderObjects(const RenderLoopContext& context, RenderLoopObject* first, RenderLoopObject* last, bool opaque)
{
    // Objects name nodes of the context's queue; without one there is nothing they could name.
    if (context.nodes == nullptr)
        return;
    SortRenderObjects(first, last, context.nodes->GetNodes(), opaque, RenderObjectsSortRoughlyFrontToBack(0, false));
}

void SortReflectionProbes(const ReflectionProbeSortData** first, const ReflectionProbeSortData** last)
{
    SortRenderLoopEntries(first, last, size_t(last - first), ReflectionProbeOrder());
}
