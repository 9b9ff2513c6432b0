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

// One pass's counting sort of the records by the digit (shift into record.key): stable.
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
// byte. Only the bytes that differ between keys get a pass: a list's keys share most of theirs
// (one queue, few materials), so a few thousand keys take a handful of passes that never branch
// on a comparison. A key is all words, so the order is the comparison sort's byte for byte.
// Keys that come in the order of their last word's low half (the draw index a list's draws are
// made with) need no pass for it: the stable passes keep that order among keys that tie above
// it. When the rest is at most eight bytes, those bytes are gathered into one word beside the
// key's position and the passes move that 16-byte record instead of the whole key; the keys are
// put in place once, at the end.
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
    // The passes' digits, least significant first.
    RadixDigit digits[kWords * 8];
    int digitCount = 0;
    for (int w = kWords - 1; w >= 0; --w)
        for (int shift = 0; shift < 64; shift += 8)
            if (((differ[w] >> shift) & 0xFFu) != 0)
                digits[digitCount++] = RadixDigit{w, shift};
    if (digitCount == 0)
        return;
    // Every digit's histogram in one read of the keys.
    dynamic_array<uint32_t> counts(size_t(digitCount) * 256, 0u, kMemTempAlloc);
    if (digitCount <= 8)
    {
        struct Gathered
        {
            uint64_t digits;
            uint32_t position;
        };
        dynamic_array<Gathered> records(kMemTempAlloc);
        records.resize_uninitialized(count * 2);
        Gathered* from = records.data();
        Gathered* to = from + count;
        for (size_t i = 0; i < count; ++i)
        {
            uint64_t gathered = 0;
            for (int d = 0; d < digitCount; ++d)
            {
                const uint64_t digit = (first[i].words[digits[d].word] >> digits[d].shift) & 0xFFu;
                ++counts[size_t(d) * 256 + digit];
                gathered |= digit << (8 * d);
            }
            from[i] = Gathered{gathered, uint32_t(i)};
        }
        for (int d = 0; d < digitCount; ++d)
        {
            const int shift = 8 * d;
            RadixPass(from, to, count, &counts[size_t(d) * 256], [shift](const Gathered& g) { return (g.digits >> shift) & 0xFFu; });
            std::swap(from, to);
        }
        dynamic_array<Key> sorted(kMemTempAlloc);
        sorted.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i)
            sorted[i] = first[from[i].position];
        std::copy(sorted.begin(), sorted.end(), first);
        return;
    }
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
