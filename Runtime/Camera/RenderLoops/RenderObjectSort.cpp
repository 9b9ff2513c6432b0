#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/DynamicArray.h"
#include <algorithm>
#include <cstring>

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
    using namespace render_loop_sort_detail;
    using namespace render_object_sort_detail;
    if (a.sortingGroup != b.sortingGroup && (a.sortingGroup < kNoSortingGroup || b.sortingGroup < kNoSortingGroup))
        return a.sortingGroup < b.sortingGroup;
    const RenderNode& nodeA = nodes[a.nodeIndex];
    const RenderNode& nodeB = nodes[b.nodeIndex];
    if (nodeA.priority != nodeB.priority)
        return nodeA.priority < nodeB.priority;
    // Two draws of one node go by their material slot whether or not their material keys differ:
    // taking the slot only for differing keys lets three draws of one node order in a cycle, which
    // no sort can follow.
    if (a.nodeIndex == b.nodeIndex && a.materialSlot != b.materialSlot)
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

// One run of a key's differing bits as the gather moves it: the run's bits of its word shifted
// down to bit 0 and up to their place in the record, kept by the mask of that place.
struct GatherRun
{
    int word;
    int shiftDown;
    int shiftUp;
    uint64_t mask;
};

// One run of set bits of a key's words: which word, its lowest bit and how many bits.
struct BitRun
{
    int word;
    int shift;
    int width;
};

// The runs of set bits of the words, the most significant first (words[0] the most significant
// word); answers their count, and bits is how many bits they take.
int FindBitRuns(const uint64_t* words, int wordCount, BitRun* runs, int& bits)
{
    int runCount = 0;
    bits = 0;
    for (int w = 0; w < wordCount; ++w)
        for (int bit = 63; bit >= 0;)
        {
            if (((words[w] >> bit) & 1u) == 0)
            {
                --bit;
                continue;
            }
            const int top = bit;
            while (bit >= 0 && ((words[w] >> bit) & 1u) != 0)
                --bit;
            runs[runCount++] = BitRun{w, bit + 1, top - bit};
            bits += top - bit;
        }
    return runCount;
}

// The runs' places in a record in their order, the last (least significant) at lowestPlace.
void PlaceBitRuns(const BitRun* runs, int runCount, int lowestPlace, GatherRun* gather)
{
    int place = lowestPlace;
    for (int r = runCount - 1; r >= 0; --r)
    {
        const uint64_t widthMask = runs[r].width >= 64 ? ~uint64_t(0) : (uint64_t(1) << runs[r].width) - 1;
        gather[r] = GatherRun{runs[r].word, runs[r].shift, place, widthMask << place};
        place += runs[r].width;
    }
}

// The records of the keys: each key's differing bits gathered above its index, and the histogram
// of their first digit. kRuns > 0 is the run count, unrolled so that the runs stay in registers; 0
// any count.
template<int kRuns, class Key>
void GatherRecords(const Key* keys, size_t count, const GatherRun* runs, int runCount, uint64_t* records, uint32_t* counts, int digitShift,
                   uint64_t digitMask)
{
    GatherRun local[kRuns > 0 ? kRuns : 1];
    if (kRuns > 0)
        for (int r = 0; r < kRuns; ++r)
            local[r] = runs[r];
    const GatherRun* const use = kRuns > 0 ? local : runs;
    const int n = kRuns > 0 ? kRuns : runCount;
    for (size_t i = 0; i < count; ++i)
    {
        uint64_t record = uint64_t(i);
        // Hint measured by bench/RenderObjectSortBench.cpp (RenderObjectSortOpaque).
#pragma GCC unroll 4
        for (int r = 0; r < n; ++r)
            record |= ((keys[i].words[use[r].word] >> use[r].shiftDown) << use[r].shiftUp) & use[r].mask;
        ++counts[(record >> digitShift) & digitMask];
        records[i] = record;
    }
}

// One stable counting pass of the records by the digit at shift, offsets holding its counts; the
// next digit's histogram (at nextShift) is counted as the records move, when there is one.
template<bool kCountNext>
void RecordPass(const uint64_t* from, uint64_t* to, size_t count, uint32_t* offsets, uint32_t* nextCounts, uint32_t buckets, int shift,
                int nextShift, uint64_t digitMask)
{
    uint32_t total = 0;
    for (uint32_t b = 0; b < buckets; ++b)
    {
        const uint32_t n = offsets[b];
        offsets[b] = total;
        total += n;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t record = from[i];
        to[offsets[(record >> shift) & digitMask]++] = record;
        if (kCountNext)
            ++nextCounts[(record >> nextShift) & digitMask];
    }
}

// Sorts packed keys, whose order is that of their words as one unsigned number (words[0] the
// most significant), by their digits from the least significant up, one stable counting pass a
// digit. Only the bits that differ between keys take part: a list's keys share most of theirs
// (one queue, few materials), so a few thousand keys take a handful of passes that never branch
// on a comparison. A key is all words, so the order is the comparison sort's byte for byte.
// Keys that come in the order of their last word's low half (the draw index a list's draws are
// made with) need nothing of it: the stable passes keep that order among keys that tie above it.
// When the differing bits and the keys' positions fit one word (a list's draws differ in their
// pass, material, distance bucket and distance: some thirty bits), each key's differing bits are
// gathered above its position into that word, in their order, and the passes move those words
// instead of the keys, in digits of up to eleven bits (fewer passes over the records against
// more buckets to count through, whichever costs less for the list); the keys are put in place
// once, at the end.
template<class Key>
void RadixSortPackedKeys(Key* first, Key* last)
{
    constexpr int kWords = int(sizeof(Key::words) / sizeof(uint64_t));
    const size_t count = size_t(last - first);
    if (count < 2)
        return;
    uint64_t differ[kWords] = {};
    bool inIndexOrder = true;
    {
        uint64_t base[kWords];
        for (int w = 0; w < kWords; ++w)
            base[w] = first[0].words[w];
        uint32_t previousIndex = uint32_t(base[kWords - 1]);
        for (size_t i = 1; i < count; ++i)
        {
            // Hint measured by bench/RenderObjectSortBench.cpp (RenderObjectSortOpaque).
#pragma GCC unroll 8
            for (int w = 0; w < kWords; ++w)
                differ[w] |= first[i].words[w] ^ base[w];
            const uint32_t index = uint32_t(first[i].words[kWords - 1]);
            inIndexOrder &= index > previousIndex;
            previousIndex = index;
        }
    }
    if (inIndexOrder)
        differ[kWords - 1] &= ~uint64_t(0xFFFFFFFFu);

    BitRun runs[kWords * 32];
    int differingBits = 0;
    const int runCount = FindBitRuns(differ, kWords, runs, differingBits);
    if (differingBits == 0)
        return;
    int positionBits = 0;
    while (positionBits < 64 && (uint64_t(count - 1) >> positionBits) != 0)
        ++positionBits;
    if (differingBits + positionBits <= 64)
    {
        GatherRun gather[kWords * 32];
        PlaceBitRuns(runs, runCount, positionBits, gather);
        // Digits of at most eleven bits (between a byte and eleven when the keys differ in more
        // than a byte): each pass moves every record, and each digit's buckets are counted
        // through once, at about a fifth of a record's cost a bucket.
        int digitCount = (differingBits + 10) / 11;
        int digitBits = (differingBits + digitCount - 1) / digitCount;
        uint64_t bestCost = ~uint64_t(0);
        for (int digits = (differingBits + 10) / 11; digits <= (differingBits + 7) / 8; ++digits)
        {
            const int bits = (differingBits + digits - 1) / digits;
            const uint64_t cost = uint64_t(digits) * (uint64_t(count) * 5 + (uint64_t(1) << bits));
            if (cost < bestCost)
            {
                bestCost = cost;
                digitCount = digits;
                digitBits = bits;
            }
        }
        const uint32_t buckets = 1u << digitBits;
        dynamic_array<uint32_t> counts(size_t(digitCount) * buckets, 0u, kMemTempAlloc);
        dynamic_array<uint64_t> records(kMemTempAlloc);
        records.resize_uninitialized(count * 2);
        uint64_t* from = records.data();
        uint64_t* to = from + count;
        const uint64_t digitMask = buckets - 1;
        switch (runCount)
        {
            case 1: GatherRecords<1>(first, count, gather, runCount, from, counts.data(), positionBits, digitMask); break;
            case 2: GatherRecords<2>(first, count, gather, runCount, from, counts.data(), positionBits, digitMask); break;
            case 3: GatherRecords<3>(first, count, gather, runCount, from, counts.data(), positionBits, digitMask); break;
            case 4: GatherRecords<4>(first, count, gather, runCount, from, counts.data(), positionBits, digitMask); break;
            default: GatherRecords<0>(first, count, gather, runCount, from, counts.data(), positionBits, digitMask); break;
        }
        for (int d = 0; d < digitCount; ++d)
        {
            const int shift = positionBits + digitBits * d;
            uint32_t* const offsets = &counts[size_t(d) * buckets];
            if (d + 1 < digitCount)
                RecordPass<true>(from, to, count, offsets, offsets + buckets, buckets, shift, shift + digitBits, digitMask);
            else
                RecordPass<false>(from, to, count, offsets, nullptr, buckets, shift, 0, digitMask);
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

namespace
{
constexpr uint32_t kNoDraw = 0xFFFFFFFFu;
// A draw as objectDraws notes it: its run's index above its place in the run.
constexpr int kRunIndexShift = 24;
static_assert(kMaxForwardOpaqueRunDraws == 1u << kRunIndexShift && kMaxForwardOpaqueDrawRuns == 1 << (32 - kRunIndexShift),
              "a run's index and a draw's place share one word");

// Reads one run of draws for the common layout (see SortForwardOpaqueDrawsByPackedKeys): one key
// an object, its first draw's, naming the object by its position (which orders as the list does),
// made into keys in turn; the object's first and later draw noted at its position in objectDraws
// (kNoDraw without a later one). The run's common flag stays false when its draws do not have
// that layout; batched is set when a draw's object has no key.
template<class Key, class Make>
void ScanCommonLayout(ForwardOpaqueDrawRun& run, uint32_t runIndex, const ForwardOpaqueSortKey* objectKeys, Key* keys, uint32_t* objectDraws,
                      Make make, bool& batched)
{
    using namespace render_object_sort_detail;
    run.common = false;
    run.keyCount = 0;
    run.firstPassIndex = run.laterPassIndex = ForwardOpaqueDrawRun::kNoPass;
    if (run.drawCount > kMaxForwardOpaqueRunDraws || runIndex >= uint32_t(kMaxForwardOpaqueDrawRuns))
        return;
    uint32_t lastObject = kNoDraw;
    bool lastHasLater = false;
    for (uint32_t i = 0; i < run.drawCount; ++i)
    {
        const ForwardDrawEntry& draw = run.draws[i];
        const uint32_t passIndex = draw.drawKey & kPassIndexMask;
        const uint32_t noted = (runIndex << kRunIndexShift) | i;
        if ((draw.drawKey & kFirstPassBit) != 0)
        {
            if (run.firstPassIndex != ForwardOpaqueDrawRun::kNoPass && passIndex != run.firstPassIndex)
                return;
            // An object has one first draw, and the run's objects come in list order.
            if (draw.position < run.firstObject || draw.position >= run.endObject || (lastObject != kNoDraw && draw.position <= lastObject))
                return;
            run.firstPassIndex = passIndex;
            if (!make(objectKeys[draw.position], draw.drawKey, draw.position, keys[run.keyCount]))
            {
                batched = true;
                return;
            }
            objectDraws[size_t(draw.position) * 2] = noted;
            objectDraws[size_t(draw.position) * 2 + 1] = kNoDraw;
            ++run.keyCount;
            lastObject = draw.position;
            lastHasLater = false;
            continue;
        }
        // A later draw belongs to the object whose first draw came last, which has no other.
        if (lastObject == kNoDraw || (run.laterPassIndex != ForwardOpaqueDrawRun::kNoPass && passIndex != run.laterPassIndex) || lastHasLater ||
            draw.position != lastObject)
            return;
        run.laterPassIndex = passIndex;
        objectDraws[size_t(lastObject) * 2 + 1] = noted;
        lastHasLater = true;
    }
    run.common = true;
}

// The draws of the sorted objects into out: a queue's first draws, then its later ones in the same
// order, each found through objectDraws in the runs' draws; queueOf and positionOf tell an object's
// queue (only whether two are alike) and list position by its place in the order.
template<class QueueOf, class PositionOf>
void EmitCommonLayout(uint32_t count, QueueOf queueOf, PositionOf positionOf, const uint32_t* objectDraws, const ForwardDrawEntry* const* runDraws,
                      ForwardDrawEntry* out)
{
    auto drawOf = [runDraws](uint32_t noted) -> const ForwardDrawEntry& {
        return runDraws[noted >> kRunIndexShift][noted & (kMaxForwardOpaqueRunDraws - 1)];
    };
    size_t written = 0;
    for (uint32_t run = 0; run < count;)
    {
        const uint64_t queue = queueOf(run);
        uint32_t end = run + 1;
        while (end < count && queueOf(end) == queue)
            ++end;
        for (uint32_t k = run; k < end; ++k)
            out[written++] = drawOf(objectDraws[size_t(positionOf(k)) * 2]);
        for (uint32_t k = run; k < end; ++k)
        {
            const uint32_t later = objectDraws[size_t(positionOf(k)) * 2 + 1];
            if (later != kNoDraw)
                out[written++] = drawOf(later);
        }
        run = end;
    }
}

template<class Key>
void EmitSortedKeys(const Key* sorted, uint32_t count, const uint32_t* objectDraws, const ForwardDrawEntry* const* runDraws, ForwardDrawEntry* out)
{
    EmitCommonLayout(
        count, [sorted](uint32_t k) { return sorted[k].words[0] >> kForwardOpaqueKeyQueueShift; },
        [sorted](uint32_t k) { return sorted[k].GetDrawIndex(); }, objectDraws, runDraws, out);
}

// One key an object for draws of the common layout, sorted, and the draws put in that order.
// False when the draws do not have that layout; batched is set when a draw's object has no key.
template<class Key, class Order, class Make>
bool SortObjectKeysOfCommonLayout(dynamic_array<ForwardDrawEntry>& draws, const ForwardOpaqueSortKey* objectKeys, size_t objectCount,
                                  dynamic_array<Key>& keys, dynamic_array<ForwardDrawEntry>& unsorted, Make make, bool& batched)
{
    ForwardOpaqueDrawRun run;
    run.draws = draws.data();
    run.drawCount = uint32_t(std::min<size_t>(draws.size(), kMaxForwardOpaqueRunDraws + size_t(1)));
    run.firstObject = 0;
    run.endObject = uint32_t(std::min<size_t>(objectCount, kNoDraw));
    dynamic_array<uint32_t> objectDraws(kMemTempAlloc);
    objectDraws.resize_uninitialized(size_t(run.endObject) * 2);
    keys.resize_uninitialized(draws.size());
    ScanCommonLayout(run, 0, objectKeys, keys.data(), objectDraws.data(), make, batched);
    if (!run.common)
        return false;
    Key* const first = keys.begin();
    SortRenderLoopEntries(first, first + run.keyCount, run.keyCount, Order());
    unsorted.assign(draws.begin(), draws.end());
    const ForwardDrawEntry* const runDraws[1] = {unsorted.data()};
    EmitSortedKeys(first, run.keyCount, objectDraws.data(), runDraws, draws.data());
    return true;
}

// The draws through one packed key a draw, or one an object when they have the common layout.
template<class Key, class Order, class Make>
bool SortDrawsByPackedKeys(dynamic_array<ForwardDrawEntry>& draws, const ForwardOpaqueSortKey* objectKeys, size_t objectCount,
                           dynamic_array<Key>& keys, dynamic_array<ForwardDrawEntry>& unsorted, Make make)
{
    bool batched = false;
    if (SortObjectKeysOfCommonLayout<Key, Order>(draws, objectKeys, objectCount, keys, unsorted, make, batched))
        return true;
    if (batched)
        return false;
    const size_t count = draws.size();
    keys.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        if (!make(objectKeys[draws[i].position], draws[i].drawKey, uint32_t(i), keys[i]))
            return false;
    SortRenderLoopEntries(keys.begin(), keys.end(), count, Order());
    unsorted.assign(draws.begin(), draws.end());
    for (size_t i = 0; i < count; ++i)
        draws[i] = unsorted[keys[i].GetDrawIndex()];
    return true;
}

// The run's scan, its keys sorted and the bits of their words noted; with laterTally, each sorted
// key's count of the run's keys before it whose object draws a later pass.
template<class Key, class Order, class Make>
void ScanAndSortRun(ForwardOpaqueDrawRun& run, uint32_t runIndex, const ForwardOpaqueSortKey* objectKeys, Key* keys, uint32_t* objectDraws,
                    uint32_t* laterTally, Make make)
{
    constexpr int kWords = int(sizeof(Key::words) / sizeof(uint64_t));
    static_assert(kWords <= int(sizeof(ForwardOpaqueDrawRun::anyKeyBits) / sizeof(uint64_t)), "a key's words fit the run's record of them");
    bool batched = false;
    ScanCommonLayout(run, runIndex, objectKeys, keys, objectDraws, make, batched);
    if (!run.common)
        return;
    SortRenderLoopEntries(keys, keys + run.keyCount, run.keyCount, Order());
    for (int w = 0; w < kWords; ++w)
    {
        run.anyKeyBits[w] = 0;
        run.everyKeyBits[w] = ~uint64_t(0);
    }
    for (uint32_t i = 0; i < run.keyCount; ++i)
        // Hint measured by bench/RenderObjectSortBench.cpp (RenderObjectSortOpaque).
#pragma GCC unroll 8
        for (int w = 0; w < kWords; ++w)
        {
            run.anyKeyBits[w] |= keys[i].words[w];
            run.everyKeyBits[w] &= keys[i].words[w];
        }
    run.laterCount = 0;
    if (laterTally == nullptr)
        return;
    uint32_t laters = 0;
    for (uint32_t i = 0; i < run.keyCount; ++i)
    {
        laterTally[run.firstObject + i] = laters;
        laters += objectDraws[size_t(keys[i].GetDrawIndex()) * 2 + 1] != kNoDraw ? 1u : 0u;
    }
    run.laterCount = laters;
}

void ScanRun(ForwardOpaqueDrawRun& run, uint32_t runIndex, const ForwardOpaqueSortKey* objectKeys, ForwardOpaqueDrawKey* keys,
             ForwardOpaqueCompactDrawKey* compactKeys, uint32_t* objectDraws, uint32_t* laterTally)
{
    if (run.compact)
        ScanAndSortRun<ForwardOpaqueCompactDrawKey, ForwardOpaqueCompactDrawKeyOrder>(run, runIndex, objectKeys, compactKeys + run.firstObject,
                                                                                     objectDraws, laterTally, MakeForwardOpaqueCompactDrawKey);
    else
        ScanAndSortRun<ForwardOpaqueDrawKey, ForwardOpaqueDrawKeyOrder>(run, runIndex, objectKeys, keys + run.firstObject, objectDraws,
                                                                        laterTally, MakeForwardOpaqueDrawKey);
}

// Merges two ascending lists of distinct records without a branch on their order.
void MergeRecords(const uint64_t* a, const uint64_t* aEnd, const uint64_t* b, const uint64_t* bEnd, uint64_t* out)
{
    // By masks and counts: the compiler turns a choice of pointers back into a branch, which
    // fails on every other record of two interleaved lists.
    while (a != aEnd && b != bEnd)
    {
        const uint64_t x = *a, y = *b;
        const size_t takeA = size_t(x < y);
        *out++ = y ^ ((x ^ y) & (uint64_t(0) - uint64_t(takeA)));
        a += takeA;
        b += takeA ^ 1u;
    }
    out = std::copy(a, aEnd, out);
    std::copy(b, bEnd, out);
}

// The bits that differ between the runs' keys, the position (the last word's low half) aside, and
// whether those bits and the positions fit the one word of a merge record.
template<class Key>
bool FindMergeBits(const ForwardOpaqueDrawRun* runs, int runCount, uint64_t* differ)
{
    constexpr int kWords = int(sizeof(Key::words) / sizeof(uint64_t));
    for (int w = 0; w < kWords; ++w)
    {
        uint64_t any = 0, every = ~uint64_t(0);
        for (int r = 0; r < runCount; ++r)
        {
            any |= runs[r].anyKeyBits[w];
            every &= runs[r].everyKeyBits[w];
        }
        differ[w] = any ^ every;
    }
    differ[kWords - 1] &= ~uint64_t(0xFFFFFFFFu);
    int differingBits = 0;
    for (int w = 0; w < kWords; ++w)
        differingBits += __builtin_popcountll(differ[w]);
    const uint32_t positionEnd = runs[runCount - 1].endObject;
    int positionBits = 0;
    while (positionBits < 32 && (uint64_t(positionEnd) >> positionBits) != 0)
        ++positionBits;
    return differingBits + positionBits <= 64;
}

// The place in each run of the first key that does not order before the part's first key (its
// run's place for the splitting key itself): where the part starts, or ends as the next one starts.
template<class Key, class Order>
void FindPartStarts(const ForwardOpaqueRunMerge& merge, const Key* keys, int part, uint32_t* starts)
{
    for (int r = 0; r < merge.runCount; ++r)
    {
        const ForwardOpaqueDrawRun& run = merge.runs[r];
        if (part == 0)
            starts[r] = 0;
        else if (part == merge.partCount)
            starts[r] = run.keyCount;
        else
        {
            const Key& split = keys[merge.runs[merge.splitRun[part]].firstObject + merge.splitKey[part]];
            const Key* runKeys = keys + run.firstObject;
            starts[r] = uint32_t(std::lower_bound(runKeys, runKeys + run.keyCount, split, Order()) - runKeys);
        }
    }
}

// The keys of all runs before the places given, and how many of them draw a later pass.
inline uint32_t CountKeysBefore(const ForwardOpaqueRunMerge& merge, const uint32_t* places, uint32_t& laters)
{
    uint32_t keys = 0;
    laters = 0;
    for (int r = 0; r < merge.runCount; ++r)
    {
        const ForwardOpaqueDrawRun& run = merge.runs[r];
        keys += places[r];
        laters += places[r] < run.keyCount ? merge.laterTally[run.firstObject + places[r]] : run.laterCount;
    }
    return keys;
}

// The place in each run of its first key of the queue or a later one, or with past of a later one
// only: the queue is the top of a key's first word, which the keys are sorted by first.
template<class Key>
void FindQueueEdges(const ForwardOpaqueRunMerge& merge, const Key* keys, uint64_t queue, bool past, uint32_t* places)
{
    for (int r = 0; r < merge.runCount; ++r)
    {
        const ForwardOpaqueDrawRun& run = merge.runs[r];
        const Key* runKeys = keys + run.firstObject;
        const Key* end = runKeys + run.keyCount;
        const Key* at = past ? std::partition_point(runKeys, end, [queue](const Key& k) { return (k.words[0] >> kForwardOpaqueKeyQueueShift) <= queue; })
                             : std::partition_point(runKeys, end, [queue](const Key& k) { return (k.words[0] >> kForwardOpaqueKeyQueueShift) < queue; });
        places[r] = uint32_t(at - runKeys);
    }
}

// One part of a merge: the part's keys of each run (those from its splitting key up to the next
// part's) gathered into records, each key's differing bits above its position in their order as
// the radix sort gathers them, the runs' records merged pairwise, and the part's draws written at
// their places in the list's order. That order is, queue by queue, the queue's first draws in key
// order and then its later draws in the same order: the first draw of the key at rank k lands at
// k plus the later draws before its queue's first rank, a later draw at its queue's end rank plus
// the later draws before its own rank. A queue that starts before the part or ends after it is
// found in the runs.
template<class Key, class Order>
void MergePart(const ForwardOpaqueRunMerge& merge, const Key* keys, int part)
{
    constexpr int kWords = int(sizeof(Key::words) / sizeof(uint64_t));
    const int runCount = merge.runCount;
    uint32_t first[kMaxForwardOpaqueDrawRuns], end[kMaxForwardOpaqueDrawRuns];
    FindPartStarts<Key, Order>(merge, keys, part, first);
    FindPartStarts<Key, Order>(merge, keys, part + 1, end);
    const bool lastPart = part + 1 == merge.partCount;
    uint32_t latersBefore = 0;
    const uint32_t rankStart = part == 0 ? 0 : CountKeysBefore(merge, first, latersBefore);

    BitRun bitRuns[kWords * 32];
    int differingBits = 0;
    const int gatherCount = FindBitRuns(merge.differ, kWords, bitRuns, differingBits);
    int positionBits = 0;
    while (positionBits < 32 && (uint64_t(merge.runs[runCount - 1].endObject) >> positionBits) != 0)
        ++positionBits;
    GatherRun gather[kWords * 32];
    PlaceBitRuns(bitRuns, gatherCount, positionBits, gather);
    uint32_t count = 0;
    for (int r = 0; r < runCount; ++r)
        count += end[r] - first[r];
    if (count == 0)
        return;
    dynamic_array<uint64_t> records(kMemTempAlloc);
    records.resize_uninitialized(size_t(count) * 2);
    uint64_t* from = records.data();
    uint64_t* to = from + count;
    // Each run's records in turn, and where each run's start.
    uint32_t starts[kMaxForwardOpaqueDrawRuns + 1];
    uint32_t at = 0;
    for (int r = 0; r < runCount; ++r)
    {
        starts[r] = at;
        const Key* runKeys = keys + merge.runs[r].firstObject;
        for (uint32_t i = first[r]; i < end[r]; ++i)
        {
            uint64_t record = runKeys[i].GetDrawIndex();
            // Hint measured by bench/RenderObjectSortBench.cpp (RenderObjectSortOpaque).
#pragma GCC unroll 4
            for (int g = 0; g < gatherCount; ++g)
                record |= ((runKeys[i].words[gather[g].word] >> gather[g].shiftDown) << gather[g].shiftUp) & gather[g].mask;
            from[at++] = record;
        }
    }
    int lists = runCount;
    starts[lists] = at;
    while (lists > 1)
    {
        int merged = 0;
        for (int l = 0; l < lists; l += 2)
        {
            const uint32_t begin = starts[l];
            const uint32_t middle = l + 1 < lists ? starts[l + 1] : starts[lists];
            const uint32_t stop = l + 1 < lists ? starts[l + 2] : starts[lists];
            MergeRecords(from + begin, from + middle, from + middle, from + stop, to + begin);
            starts[merged++] = begin;
        }
        starts[merged] = at;
        lists = merged;
        std::swap(from, to);
    }

    // The queue is the top of the first word: its differing bits lead the record.
    const int queueBits = __builtin_popcountll(merge.differ[0] >> kForwardOpaqueKeyQueueShift);
    const int queueShift = differingBits + positionBits - queueBits;
    const uint64_t positionMask = (uint64_t(1) << positionBits) - 1;
    const uint64_t* const sorted = from;
    auto queueOf = [sorted, queueBits, queueShift](uint32_t k) { return queueBits == 0 ? uint64_t(0) : sorted[k] >> queueShift; };
    const ForwardDrawEntry* runDraws[kMaxForwardOpaqueDrawRuns];
    for (int r = 0; r < runCount; ++r)
        runDraws[r] = merge.runs[r].draws;
    auto drawOf = [&runDraws](uint32_t noted) -> const ForwardDrawEntry& {
        return runDraws[noted >> kRunIndexShift][noted & (kMaxForwardOpaqueRunDraws - 1)];
    };
    const uint32_t* const objectDraws = merge.objectDraws;
    ForwardDrawEntry* const out = merge.out;
    uint32_t laters = latersBefore;
    uint32_t places[kMaxForwardOpaqueDrawRuns];
    for (uint32_t group = 0; group < count;)
    {
        const uint64_t queue = queueOf(group);
        uint32_t groupEnd = group + 1;
        while (groupEnd < count && queueOf(groupEnd) == queue)
            ++groupEnd;
        const uint64_t queueValue = merge.objectKeys[sorted[group] & positionMask].sortingValueAndQueue;
        // The later draws before the queue's first rank; its end rank.
        uint32_t latersAtStart = laters;
        if (group == 0 && rankStart != 0)
        {
            FindQueueEdges(merge, keys, queueValue, false, places);
            CountKeysBefore(merge, places, latersAtStart);
        }
        uint32_t queueEnd = rankStart + groupEnd;
        if (groupEnd == count && !lastPart)
        {
            uint32_t unused;
            FindQueueEdges(merge, keys, queueValue, true, places);
            queueEnd = CountKeysBefore(merge, places, unused);
        }
        for (uint32_t k = group; k < groupEnd; ++k)
            out[rankStart + k + latersAtStart] = drawOf(objectDraws[size_t(sorted[k] & positionMask) * 2]);
        for (uint32_t k = group; k < groupEnd; ++k)
        {
            const uint32_t later = objectDraws[size_t(sorted[k] & positionMask) * 2 + 1];
            if (later != kNoDraw)
                out[queueEnd + laters++] = drawOf(later);
        }
        group = groupEnd;
    }
}

// The keys that start parts 1 and on: of keys sampled evenly from each run, those at even
// places of their order.
template<class Key, class Order>
void ChooseSplitKeys(ForwardOpaqueRunMerge& merge, const Key* keys)
{
    struct Sample
    {
        uint32_t run;
        uint32_t key;
    };
    Sample samples[kMaxForwardOpaqueDrawRuns * (ForwardOpaqueRunMerge::kMaxParts - 1)];
    int sampleCount = 0;
    const uint32_t parts = uint32_t(merge.partCount);
    for (int r = 0; r < merge.runCount; ++r)
        for (uint32_t j = 1; j < parts && merge.runs[r].keyCount > 0; ++j)
            samples[sampleCount++] = Sample{uint32_t(r), uint32_t(uint64_t(merge.runs[r].keyCount) * j / parts)};
    if (sampleCount == 0)
    {
        merge.partCount = 1;
        return;
    }
    auto keyOf = [&merge, keys](const Sample& s) -> const Key& { return keys[merge.runs[s.run].firstObject + s.key]; };
    std::sort(samples, samples + sampleCount, [&keyOf](const Sample& a, const Sample& b) { return Order()(keyOf(a), keyOf(b)); });
    for (uint32_t j = 1; j < parts; ++j)
    {
        const Sample& s = samples[std::min<uint32_t>(uint32_t(sampleCount) - 1, uint32_t(sampleCount) * j / parts)];
        merge.splitRun[j] = s.run;
        merge.splitKey[j] = s.key;
    }
}

// The plan of a merge whose runs are checked: the bits the records keep and the splitting keys;
// or, when the keys do not fit the records, the keys moved together in run order (each run's
// keys are at its first object's place), sorted whole and their draws written.
template<class Key, class Order>
void PlanRunMerge(ForwardOpaqueRunMerge& merge, Key* keys)
{
    if (FindMergeBits<Key>(merge.runs, merge.runCount, merge.differ))
    {
        if (merge.partCount > 1)
            ChooseSplitKeys<Key, Order>(merge, keys);
        return;
    }
    merge.partCount = 0;
    const ForwardDrawEntry* runDraws[kMaxForwardOpaqueDrawRuns];
    uint32_t count = 0;
    for (int r = 0; r < merge.runCount; ++r)
    {
        const ForwardOpaqueDrawRun& run = merge.runs[r];
        runDraws[r] = run.draws;
        if (count != run.firstObject)
            std::memmove(keys + count, keys + run.firstObject, sizeof(Key) * run.keyCount);
        count += run.keyCount;
    }
    SortRenderLoopEntries(keys, keys + count, count, Order());
    EmitSortedKeys(keys, count, merge.objectDraws, runDraws, merge.out);
}
}

bool SortForwardOpaqueDrawsByPackedKeys(dynamic_array<ForwardDrawEntry>& draws, const ForwardOpaqueSortKey* objectKeys, size_t objectCount,
                                        dynamic_array<ForwardOpaqueDrawKey>& keys, dynamic_array<ForwardOpaqueCompactDrawKey>& compactKeys,
                                        dynamic_array<ForwardDrawEntry>& unsorted)
{
    if (ForwardOpaqueKeysShareCompactWords(objectKeys, objectCount))
        return SortDrawsByPackedKeys<ForwardOpaqueCompactDrawKey, ForwardOpaqueCompactDrawKeyOrder>(draws, objectKeys, objectCount, compactKeys,
                                                                                                  unsorted, MakeForwardOpaqueCompactDrawKey);
    return SortDrawsByPackedKeys<ForwardOpaqueDrawKey, ForwardOpaqueDrawKeyOrder>(draws, objectKeys, objectCount, keys, unsorted,
                                                                                MakeForwardOpaqueDrawKey);
}

void PrepareForwardOpaqueDrawRun(ForwardOpaqueDrawRun& run, uint32_t runIndex, const ForwardOpaqueSortKey* objectKeys,
                                 ForwardOpaqueDrawKey* keys, ForwardOpaqueCompactDrawKey* compactKeys, uint32_t* objectDraws,
                                 uint32_t* laterTally)
{
    run.compact = ForwardOpaqueKeysShareCompactWords(objectKeys + run.firstObject, run.endObject - run.firstObject);
    ScanRun(run, runIndex, objectKeys, keys, compactKeys, objectDraws, laterTally);
}

bool PlanForwardOpaqueRunMerge(ForwardOpaqueDrawRun* runs, int runCount, const ForwardOpaqueSortKey* objectKeys, ForwardOpaqueDrawKey* keys,
                               ForwardOpaqueCompactDrawKey* compactKeys, uint32_t* objectDraws, uint32_t* laterTally, int partCount,
                               dynamic_array<ForwardDrawEntry>& out, ForwardOpaqueRunMerge& merge)
{
    if (runCount <= 0 || runCount > kMaxForwardOpaqueDrawRuns)
        return false;
    uint32_t firstPassIndex = ForwardOpaqueDrawRun::kNoPass, laterPassIndex = ForwardOpaqueDrawRun::kNoPass;
    auto agree = [](uint32_t& known, uint32_t index) {
        if (index == ForwardOpaqueDrawRun::kNoPass)
            return true;
        if (known != ForwardOpaqueDrawRun::kNoPass && known != index)
            return false;
        known = index;
        return true;
    };
    // The list's keys share the left-out words when each run's do and the runs agree in them.
    bool compact = true;
    for (int r = 0; r < runCount; ++r)
    {
        const ForwardOpaqueDrawRun& run = runs[r];
        if (!run.common || !agree(firstPassIndex, run.firstPassIndex) || !agree(laterPassIndex, run.laterPassIndex))
            return false;
        compact = compact && run.compact &&
                  (run.firstObject == run.endObject || ForwardOpaqueKeysAgreeOutsideCompactWords(objectKeys[run.firstObject], objectKeys[0]));
    }
    // Runs that made compact keys make the full ones: the same draws in the same layout.
    if (!compact)
        for (int r = 0; r < runCount; ++r)
            if (runs[r].compact)
            {
                runs[r].compact = false;
                ScanRun(runs[r], uint32_t(r), objectKeys, keys, compactKeys, objectDraws, laterTally);
                if (!runs[r].common)
                    return false;
            }
    size_t drawCount = 0;
    for (int r = 0; r < runCount; ++r)
        drawCount += runs[r].drawCount;
    out.resize_uninitialized(drawCount);
    merge = ForwardOpaqueRunMerge();
    merge.runs = runs;
    merge.runCount = runCount;
    merge.partCount = laterTally != nullptr ? std::clamp(partCount, 1, ForwardOpaqueRunMerge::kMaxParts) : 1;
    merge.compact = compact;
    merge.objectKeys = objectKeys;
    merge.keys = keys;
    merge.compactKeys = compactKeys;
    merge.objectDraws = objectDraws;
    merge.laterTally = laterTally;
    merge.out = out.data();
    for (int r = 0; r < runCount; ++r)
        merge.keyCount += runs[r].keyCount;
    if (compact)
        PlanRunMerge<ForwardOpaqueCompactDrawKey, ForwardOpaqueCompactDrawKeyOrder>(merge, compactKeys);
    else
        PlanRunMerge<ForwardOpaqueDrawKey, ForwardOpaqueDrawKeyOrder>(merge, keys);
    return true;
}

void MergeForwardOpaqueRunPart(const ForwardOpaqueRunMerge& merge, int part)
{
    if (part < 0 || part >= merge.partCount)
        return;
    if (merge.compact)
        MergePart<ForwardOpaqueCompactDrawKey, ForwardOpaqueCompactDrawKeyOrder>(merge, merge.compactKeys, part);
    else
        MergePart<ForwardOpaqueDrawKey, ForwardOpaqueDrawKeyOrder>(merge, merge.keys, part);
}

bool SortForwardOpaqueDrawRuns(ForwardOpaqueDrawRun* runs, int runCount, const ForwardOpaqueSortKey* objectKeys, ForwardOpaqueDrawKey* keys,
                               ForwardOpaqueCompactDrawKey* compactKeys, uint32_t* objectDraws, dynamic_array<ForwardDrawEntry>& out)
{
    ForwardOpaqueRunMerge merge;
    if (!PlanForwardOpaqueRunMerge(runs, runCount, objectKeys, keys, compactKeys, objectDraws, nullptr, 1, out, merge))
        return false;
    MergeForwardOpaqueRunPart(merge, 0);
    return true;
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
