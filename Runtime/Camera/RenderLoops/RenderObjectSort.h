#pragma once
// The orders the forward and deferred loops draw a render's objects in, and the order deferred
// reflections draw probes in. The forward orders compare pass draws (an object's position in its
// list and the draw key: bit 24 the object's first pass, bits 0-7 the pass index) and, applied to
// the objects themselves, each object as its own first draw of pass 0. Opaque draws go front to
// back by a rough distance bucket (the top byte of the sort distance's bit pattern) when the rough
// flag is set, then by state; transparent draws strictly back to front. Every order is a strict
// weak ordering also with NaN sort distances, which order as the farthest value (last in the
// front-to-back orders, first back to front), so the one IntroSort never sees an inconsistent
// answer. Comparators read the objects and the scene's nodes, which nothing writes while a sort
// runs; any thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Camera/RenderLoops/ForwardOpaqueSortKey.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ForwardDrawEntry;
struct RenderLoopContext;

// The shader's instance ID (0 for none), read out of line so this header needs no shader type.
int32_t GetRenderObjectShaderID(const Shader* shader);

namespace render_object_sort_detail
{
constexpr uint32_t kFirstPassBit = 1u << 24;
constexpr uint32_t kPassIndexMask = 0xFFu;
constexpr uint32_t kNoSortingGroup = 0xFFFFF000u;

// Smaller distances (farther) first; NaN before every number and tied with NaN.
inline bool DistanceOrdersBackToFront(float a, float b)
{
    if (a != a)
        return b == b;
    return a < b;
}

// The shader step of the forward orders: 0 for one shader (or two of one ID), else positive when
// a's ID is the smaller.
inline int CompareShaders(const Shader* a, const Shader* b)
{
    if (a == b)
        return 0;
    const int32_t idA = GetRenderObjectShaderID(a), idB = GetRenderObjectShaderID(b);
    if (idA == idB)
        return 0;
    return idA < idB ? 1 : -1;
}

// The state steps of the forward orders: static batching (which ends the comparison for batched
// objects), lightmap word, shader ID when the shaders differ, material key and pass index. 0 when
// all tie (the comparison goes on), else positive when a orders first, negative when it does not.
inline int CompareDrawState(const RenderLoopObject& a, const RenderNode& nodeA, uint32_t keyA, const RenderLoopObject& b,
                            const RenderNode& nodeB, uint32_t keyB)
{
    using namespace render_loop_sort_detail;
    if (const int batched = CompareStaticBatches(a, nodeA, b, nodeB))
        return batched;
    const uint32_t lightmapA = LightmapWord(nodeA), lightmapB = LightmapWord(nodeB);
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB ? 1 : -1;
    if (const int shaders = CompareShaders(a.shader, b.shader))
        return shaders;
    if (a.batchingKey != b.batchingKey)
        return a.batchingKey < b.batchingKey ? 1 : -1;
    if ((keyA & kPassIndexMask) != (keyB & kPassIndexMask))
        return (keyA & kPassIndexMask) < (keyB & kPassIndexMask) ? 1 : -1;
    return 0;
}
}

// Whether the orders sort roughly front to back: opaque sort mode 1 does, 2 does not, 0 does
// unless the device removes hidden surfaces itself.
inline bool RenderObjectsSortRoughlyFrontToBack(int opaqueSortMode, bool deviceRemovesHiddenSurfaces)
{
    return LegacyDeferredSortsByDistance(opaqueSortMode, deviceRemovesHiddenSurfaces);
}

// Opaque forward draws: sort key, render queue (signed), first passes first, with the rough flag
// the distance bucket; then statically batched objects by material key, mesh (signed) and first
// sub-mesh, ahead of the others, which go by lightmap word, shader ID (signed) when the shaders
// differ, material key, pass index, instancing key descending, sort distance descending, the
// node's priority descending and the position in the list.
struct ForwardOpaqueObjectOrder
{
    // The list the draws' positions index; unused when objects are compared directly.
    const RenderLoopObject* objects;
    const RenderNode* nodes;
    bool roughFrontToBack;

    bool DrawOrdersBefore(const RenderLoopObject& a, uint32_t keyA, uint32_t positionA, const RenderLoopObject& b, uint32_t keyB,
                          uint32_t positionB) const
    {
        using namespace render_loop_sort_detail;
        using namespace render_object_sort_detail;
        if (a.sortingValue != b.sortingValue)
            return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
        if (a.renderQueue != b.renderQueue)
            return int16_t(a.renderQueue) < int16_t(b.renderQueue);
        if ((keyA & kFirstPassBit) != (keyB & kFirstPassBit))
            return (keyA & kFirstPassBit) != 0;
        if (roughFrontToBack)
        {
            const uint32_t bucketA = DistanceBucket(a.sortDistance), bucketB = DistanceBucket(b.sortDistance);
            if (bucketA != bucketB)
                return bucketA < bucketB;
        }
        const RenderNode& nodeA = nodes[a.nodeIndex];
        const RenderNode& nodeB = nodes[b.nodeIndex];
        if (const int state = CompareDrawState(a, nodeA, keyA, b, nodeB, keyB))
            return state > 0;
        if (a.instancingKey != b.instancingKey)
            return a.instancingKey > b.instancingKey;
        if (!DistancesTie(a.sortDistance, b.sortDistance))
            return DistanceOrdersBefore(a.sortDistance, b.sortDistance);
        if (nodeA.priority != nodeB.priority)
            return nodeA.priority > nodeB.priority;
        return int32_t(positionA) < int32_t(positionB);
    }

    bool operator()(const RenderLoopObject& a, const RenderLoopObject& b) const
    {
        return DrawOrdersBefore(a, render_object_sort_detail::kFirstPassBit, 0, b, render_object_sort_detail::kFirstPassBit, 0);
    }

    // A pass draw of any record type with a uint32 position into objects and a uint32 drawKey.
    template<class Draw>
    bool operator()(const Draw& a, const Draw& b) const
    {
        return DrawOrdersBefore(objects[a.position], a.drawKey, a.position, objects[b.position], b.drawKey, b.position);
    }
};

// The keys of count objects, with the nodes their node indices name.
void MakeForwardOpaqueSortKeys(const RenderLoopObject* objects, size_t count, const RenderNode* nodes, bool roughFrontToBack,
                               ForwardOpaqueSortKey* out);

// The opaque forward order over pass draws (records with position and drawKey) through the keys
// of their objects: the same answers as ForwardOpaqueObjectOrder with the objects and nodes the
// keys were made from; two statically batched draws are compared by that order itself.
struct ForwardOpaqueKeyedOrder
{
    const ForwardOpaqueSortKey* keys;
    ForwardOpaqueObjectOrder objects;

    template<class Draw>
    bool operator()(const Draw& a, const Draw& b) const
    {
        using namespace render_loop_sort_detail;
        using namespace render_object_sort_detail;
        const ForwardOpaqueSortKey& ka = keys[a.position];
        const ForwardOpaqueSortKey& kb = keys[b.position];
        if (ka.sortingValueAndQueue != kb.sortingValueAndQueue)
            return ka.sortingValueAndQueue < kb.sortingValueAndQueue;
        if ((a.drawKey & kFirstPassBit) != (b.drawKey & kFirstPassBit))
            return (a.drawKey & kFirstPassBit) != 0;
        if (ka.bucket != kb.bucket)
            return ka.bucket < kb.bucket;
        if ((ka.staticallyBatched | kb.staticallyBatched) != 0)
            return objects(a, b);
        if (ka.lightmapAndShader != kb.lightmapAndShader)
            return ka.lightmapAndShader < kb.lightmapAndShader;
        if (ka.batchingKey != kb.batchingKey)
            return ka.batchingKey < kb.batchingKey;
        if ((a.drawKey & kPassIndexMask) != (b.drawKey & kPassIndexMask))
            return (a.drawKey & kPassIndexMask) < (b.drawKey & kPassIndexMask);
        if (ka.instancingKey != kb.instancingKey)
            return ka.instancingKey > kb.instancingKey;
        if (!DistancesTie(ka.sortDistance, kb.sortDistance))
            return DistanceOrdersBefore(ka.sortDistance, kb.sortDistance);
        if (ka.priority != kb.priority)
            return ka.priority > kb.priority;
        return int32_t(a.position) < int32_t(b.position);
    }
};

// Where the sorting value and queue start in the first word of a packed key (either form): the
// bits below are the later-pass flag and the distance bucket.
constexpr int kForwardOpaqueKeyQueueShift = 10;

// The packed key of a pass draw (its draw key, its index in the list) from its object's key:
// false for a statically batched object, whose order goes on to meshes and sub-meshes.
inline bool MakeForwardOpaqueDrawKey(const ForwardOpaqueSortKey& object, uint32_t drawKey, uint32_t drawIndex, ForwardOpaqueDrawKey& out)
{
    using namespace render_object_sort_detail;
    if (object.staticallyBatched != 0)
        return false;
    // The sorting value and queue take 48 bits, the bucket 9 (0x100 for a NaN distance).
    const uint64_t laterPass = (drawKey & kFirstPassBit) != 0 ? 0u : 1u;
    out.words[0] = (object.sortingValueAndQueue << kForwardOpaqueKeyQueueShift) | (laterPass << 9) | object.bucket;
    out.words[1] = object.lightmapAndShader;
    out.words[2] = (uint64_t(object.batchingKey) << 32) | uint64_t(drawKey & kPassIndexMask);
    // A distance as bits that order as the float does (minus zero as zero), flipped so that the
    // larger distance comes first; every NaN after every number.
    uint32_t distance = 0xFFFFFFFFu;
    if (object.sortDistance == object.sortDistance)
    {
        const float value = object.sortDistance == 0.0f ? 0.0f : object.sortDistance;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        distance = ~((bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u);
    }
    out.words[3] = (uint64_t(~object.instancingKey) << 32) | distance;
    out.words[4] = (uint64_t(uint16_t(~object.priority)) << 32) | drawIndex;
    return true;
}

// Whether two objects' keys agree in the words the compact draw key leaves out.
inline bool ForwardOpaqueKeysAgreeOutsideCompactWords(const ForwardOpaqueSortKey& a, const ForwardOpaqueSortKey& b)
{
    return a.lightmapAndShader == b.lightmapAndShader && a.instancingKey == b.instancingKey && a.priority == b.priority;
}

// Whether the objects' keys share the words the compact draw key leaves out.
inline bool ForwardOpaqueKeysShareCompactWords(const ForwardOpaqueSortKey* keys, size_t count)
{
    for (size_t i = 1; i < count; ++i)
        if (!ForwardOpaqueKeysAgreeOutsideCompactWords(keys[i], keys[0]))
            return false;
    return true;
}

// The compact key of a pass draw of a list whose object keys share those words: the packed key
// without them. False for a statically batched object.
inline bool MakeForwardOpaqueCompactDrawKey(const ForwardOpaqueSortKey& object, uint32_t drawKey, uint32_t drawIndex,
                                            ForwardOpaqueCompactDrawKey& out)
{
    ForwardOpaqueDrawKey full;
    if (!MakeForwardOpaqueDrawKey(object, drawKey, drawIndex, full))
        return false;
    out.words[0] = full.words[0];
    out.words[1] = full.words[2];
    out.words[2] = (full.words[3] << 32) | drawIndex;
    return true;
}

// The packed keys in their order.
struct ForwardOpaqueDrawKeyOrder
{
    bool operator()(const ForwardOpaqueDrawKey& a, const ForwardOpaqueDrawKey& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.words[i] != b.words[i])
                return a.words[i] < b.words[i];
        return a.words[4] < b.words[4];
    }
};

struct ForwardOpaqueCompactDrawKeyOrder
{
    bool operator()(const ForwardOpaqueCompactDrawKey& a, const ForwardOpaqueCompactDrawKey& b) const
    {
        if (a.words[0] != b.words[0])
            return a.words[0] < b.words[0];
        if (a.words[1] != b.words[1])
            return a.words[1] < b.words[1];
        return a.words[2] < b.words[2];
    }
};

// Transparent forward draws: sort key, render queue (signed), sort distance ascending (farther
// first), sorting-group word (two draws without a group tie), the node's priority ascending, for
// two draws of one node with different material keys the material slot, first passes first, with
// the rough flag the distance bucket, static batching as the opaque order, lightmap word, shader
// ID when the shaders differ, material key, pass index and the position in the list.
struct ForwardTransparentObjectOrder
{
    const RenderLoopObject* objects;
    const RenderNode* nodes;
    bool roughFrontToBack;

    bool DrawOrdersBefore(const RenderLoopObject& a, uint32_t keyA, uint32_t positionA, const RenderLoopObject& b, uint32_t keyB,
                          uint32_t positionB) const
    {
        using namespace render_loop_sort_detail;
        using namespace render_object_sort_detail;
        if (a.sortingValue != b.sortingValue)
            return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
        if (a.renderQueue != b.renderQueue)
            return int16_t(a.renderQueue) < int16_t(b.renderQueue);
        if (!DistancesTie(a.sortDistance, b.sortDistance))
            return DistanceOrdersBackToFront(a.sortDistance, b.sortDistance);
        return TiedDistanceOrdersBefore(a, keyA, positionA, b, keyB, positionB);
    }

    // The steps after the distance, which draws at one distance reach: out of line, so that the
    // sort's loops keep only the first steps inline.
    bool TiedDistanceOrdersBefore(const RenderLoopObject& a, uint32_t keyA, uint32_t positionA, const RenderLoopObject& b, uint32_t keyB,
                                  uint32_t positionB) const;

    bool operator()(const RenderLoopObject& a, const RenderLoopObject& b) const
    {
        return DrawOrdersBefore(a, render_object_sort_detail::kFirstPassBit, 0, b, render_object_sort_detail::kFirstPassBit, 0);
    }

    template<class Draw>
    bool operator()(const Draw& a, const Draw& b) const
    {
        return DrawOrdersBefore(objects[a.position], a.drawKey, a.position, objects[b.position], b.drawKey, b.position);
    }
};

// The deferred loop's copy of the opaque objects: sort key, render queue (signed), with the rough
// flag the distance bucket, static batching as the opaque order, lightmap word, material key,
// instancing key descending, sort distance descending; fully equal objects are unordered.
struct DeferredObjectOrder
{
    const RenderNode* nodes;
    bool roughFrontToBack;

    bool operator()(const RenderLoopObject& a, const RenderLoopObject& b) const
    {
        using namespace render_loop_sort_detail;
        return DeferredObjectOrdersBefore<false>(a, b, nodes, roughFrontToBack);
    }
};

// What the reflection-probe order reads of a probe.
struct ReflectionProbeSortData
{
    int16_t importance;
    Vector3f boxSize;
};

// Probes by importance ascending (signed; a missing probe counts as 1), then by the squared
// length of the box half-size descending (a missing probe's is 0; a NaN size after every number).
struct ReflectionProbeOrder
{
    bool operator()(const ReflectionProbeSortData* a, const ReflectionProbeSortData* b) const
    {
        const int importanceA = a != nullptr ? a->importance : 1, importanceB = b != nullptr ? b->importance : 1;
        if (importanceA != importanceB)
            return importanceA < importanceB;
        return render_loop_sort_detail::DistanceOrdersBefore(SquaredHalfSize(a), SquaredHalfSize(b));
    }

    static float SquaredHalfSize(const ReflectionProbeSortData* probe)
    {
        if (probe == nullptr)
            return 0.0f;
        const float x = probe->boxSize.x * 0.5f, y = probe->boxSize.y * 0.5f, z = probe->boxSize.z * 0.5f;
        return x * x + y * y + z * z;
    }
};

// The orders run through the one sort, in place or as a job (ScheduleSortRenderLoopEntries); the
// forward orders also over pass draws (records with position and drawKey).
void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const ForwardOpaqueObjectOrder& order);
void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const ForwardTransparentObjectOrder& order);
void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const DeferredObjectOrder& order);
void SortRenderLoopEntries(const ReflectionProbeSortData** first, const ReflectionProbeSortData** last, size_t budget,
                           const ReflectionProbeOrder& order);
template<class Draw>
void SortRenderLoopEntries(Draw* first, Draw* last, size_t budget, const ForwardOpaqueObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}
template<class Draw>
void SortRenderLoopEntries(Draw* first, Draw* last, size_t budget, const ForwardTransparentObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}
void SortRenderLoopEntries(ForwardOpaqueDrawKey* first, ForwardOpaqueDrawKey* last, size_t budget, const ForwardOpaqueDrawKeyOrder& order);
void SortRenderLoopEntries(ForwardOpaqueCompactDrawKey* first, ForwardOpaqueCompactDrawKey* last, size_t budget,
                           const ForwardOpaqueCompactDrawKeyOrder& order);

// Sorts an opaque list's pass draws into ForwardOpaqueKeyedOrder over their objects' keys (one a
// position, objectCount of them) through packed keys, the compact form when the keys share the words it leaves out;
// keys, compactKeys and unsorted are the room it works in. The draws come as the forward loop
// makes them: in list order, an object's draws one after another, its first pass first. When
// every first pass has one pass index and every later one another, and no object has two later
// passes, an object's draws differ in nothing but the pass flag, pass index and list position,
// and its later draw lands where its first one does among the later draws of its queue: one key
// an object is sorted, and its later draw follows the first draws of the queue in their order.
// False, with the draws as they were, when a draw's object is statically batched (the keyed
// order decides those).
bool SortForwardOpaqueDrawsByPackedKeys(dynamic_array<ForwardDrawEntry>& draws, const ForwardOpaqueSortKey* objectKeys, size_t objectCount,
                                        dynamic_array<ForwardOpaqueDrawKey>& keys, dynamic_array<ForwardOpaqueCompactDrawKey>& compactKeys,
                                        dynamic_array<ForwardDrawEntry>& unsorted);
// One run of an opaque list's pass draws: the draws the forward loop made for the objects
// [firstObject, endObject) of the list, as it makes them; a list cut into runs at objects, each
// prepared on its own thread, is sorted as SortForwardOpaqueDrawsByPackedKeys sorts it whole.
// PrepareForwardOpaqueDrawRun fills the rest: whether the run's draws have the common layout (and
// no statically batched object), their first and later pass indices, the keys it made (sorted),
// whether those are compact (the run's objects share the words the compact key leaves out), and
// of their words the bits set in any key and the bits set in every key.
struct ForwardOpaqueDrawRun
{
    static constexpr uint32_t kNoPass = 0xFFFFFFFFu;
    const ForwardDrawEntry* draws = nullptr;
    uint32_t drawCount = 0;
    uint32_t firstObject = 0;
    uint32_t endObject = 0;
    uint32_t firstPassIndex = kNoPass;
    uint32_t laterPassIndex = kNoPass;
    uint32_t keyCount = 0;
    // How many of the run's objects draw a later pass (with a later-pass tally only).
    uint32_t laterCount = 0;
    bool common = false;
    bool compact = false;
    uint64_t anyKeyBits[5] = {};
    uint64_t everyKeyBits[5] = {};
};

// The most runs a list is cut into, and the most draws a run holds.
constexpr int kMaxForwardOpaqueDrawRuns = 256;
constexpr uint32_t kMaxForwardOpaqueRunDraws = 1u << 24;

// Makes one key for each object of the run (the compact form when the run's objects share its
// left-out words) at the run's objects' places in keys or compactKeys, sorted, and notes the
// objects' draws in objectDraws (two a list object). With laterTally (one a list object), the
// i-th sorted key's place in it takes the number of the run's keys before it whose object draws
// a later pass, which lets a merge in parts place its draws. objectKeys holds the list's object
// keys; the runs of a list write disjoint places, so each may be prepared by a job of its own.
void PrepareForwardOpaqueDrawRun(ForwardOpaqueDrawRun& run, uint32_t runIndex, const ForwardOpaqueSortKey* objectKeys,
                                 ForwardOpaqueDrawKey* keys, ForwardOpaqueCompactDrawKey* compactKeys, uint32_t* objectDraws,
                                 uint32_t* laterTally);
// The prepared runs' draws, which cover the list's objects in order, sorted into out as
// SortForwardOpaqueDrawsByPackedKeys sorts them joined, through the keys the preparation made.
// False, with out untouched, unless every run has the common layout with the same pass indices
// (the caller then joins the runs and sorts them whole).
bool SortForwardOpaqueDrawRuns(ForwardOpaqueDrawRun* runs, int runCount, const ForwardOpaqueSortKey* objectKeys, ForwardOpaqueDrawKey* keys,
                               ForwardOpaqueCompactDrawKey* compactKeys, uint32_t* objectDraws, dynamic_array<ForwardDrawEntry>& out);
// The same sort cut into parts that may run at once, each on a thread of its own: each part
// merges the keys between two splitting keys and writes their draws at their final places.
// PlanForwardOpaqueRunMerge checks the runs as SortForwardOpaqueDrawRuns does (false, with out
// untouched, when the caller has to join and sort) and sizes out; when the keys do not fit the
// merge's records it sorts them there and leaves no part to run. MergeForwardOpaqueRunPart runs
// one part of a plan; the runs, keys, tallies and out stay untouched by anything else meanwhile.
// More than one part needs the runs prepared with their later-pass tallies.
struct ForwardOpaqueRunMerge
{
    static constexpr int kMaxParts = 8;
    const ForwardOpaqueDrawRun* runs = nullptr;
    int runCount = 0;
    // 0 once the plan has sorted the draws itself.
    int partCount = 0;
    bool compact = false;
    const ForwardOpaqueSortKey* objectKeys = nullptr;
    const ForwardOpaqueDrawKey* keys = nullptr;
    const ForwardOpaqueCompactDrawKey* compactKeys = nullptr;
    const uint32_t* objectDraws = nullptr;
    const uint32_t* laterTally = nullptr;
    ForwardDrawEntry* out = nullptr;
    uint32_t keyCount = 0;
    // The bits that differ between the list's keys, the position aside.
    uint64_t differ[5] = {};
    // The keys that start parts 1 and on: a run and a place among its sorted keys.
    uint32_t splitRun[kMaxParts] = {};
    uint32_t splitKey[kMaxParts] = {};
};
bool PlanForwardOpaqueRunMerge(ForwardOpaqueDrawRun* runs, int runCount, const ForwardOpaqueSortKey* objectKeys, ForwardOpaqueDrawKey* keys,
                               ForwardOpaqueCompactDrawKey* compactKeys, uint32_t* objectDraws, uint32_t* laterTally, int partCount,
                               dynamic_array<ForwardDrawEntry>& out, ForwardOpaqueRunMerge& merge);
void MergeForwardOpaqueRunPart(const ForwardOpaqueRunMerge& merge, int part);

template<class Draw>
void SortRenderLoopEntries(Draw* first, Draw* last, size_t budget, const ForwardOpaqueKeyedOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

// Sorts objects of a forward list in place, the opaque order or the transparent one, with the
// nodes their node indices name.
void SortRenderObjects(RenderLoopObject* first, RenderLoopObject* last, const RenderNode* nodes, bool opaque, bool roughFrontToBack);
// The same over a list of the context's render, with the nodes of its scene. The rough flag is
// the opaque sort mode 0 answer: cameras keep no opaque sort mode and no device here removes
// hidden surfaces itself.
void SortRenderObjects(const RenderLoopContext& context, RenderLoopObject* first, RenderLoopObject* last, bool opaque);
// Probes in the reflection-probe order (null entries allowed).
void SortReflectionProbes(const ReflectionProbeSortData** first, const ReflectionProbeSortData** last);
