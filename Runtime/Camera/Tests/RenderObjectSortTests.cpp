// The forward, deferred and reflection-probe orders: each order's tie-breaks rule by rule, the
// rough front-to-back bucket, static batching, transparent draws back to front, NaN sort
// distances as the farthest value, lists of 31 and 32 entries on both sides of the insertion-sort
// limit, larger lists of every key mix sorted through the one sort, pass draws sorted as a job on
// the job system's workers, and probes by importance and then size.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const float kSortNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kFirstPass = 1u << 24;
constexpr uint32_t kNoGroup = 0xFFFFF000u;

// One pass draw as the forward loop hands it to the sort.
struct TestDraw
{
    uint32_t position;
    uint32_t drawKey;
};

// The object, draw and node fields the orders read; shader 1 and 2 name the fixture's shaders
// (1 the one with the smaller instance ID), 0 none.
struct Fields
{
    int32_t sortKey = 0;
    uint16_t queue = 2000;
    uint32_t drawKey = kFirstPass;
    uint32_t position = 0;
    float distance = -1.0f;
    uint16_t subMeshCount = 0;
    uint32_t material = 3;
    uint32_t mesh = 7;
    uint16_t firstSubMesh = 0;
    uint16_t lightmap = 0;
    uint16_t dynamicLightmap = 0;
    int shader = 1;
    uint32_t instancing = 4;
    uint16_t priority = 0;
    uint32_t group = kNoGroup;
    int slot = 0;
    // Both objects on node 0 (they then share the node fields of a).
    bool sameNode = false;
};

// What an order answers for a pair: a first, b first, or neither.
enum Expect
{
    kAFirst,
    kBFirst,
    kTie
};

struct PairCase
{
    const char* rule;
    Expect expect;
    bool rough;
    Fields a, b;
};

RenderLoopObject BlankObject(uint32_t nodeIndex)
{
    RenderLoopObject object;
    std::memset(&object, 0, sizeof(object));
    object.nodeIndex = nodeIndex;
    object.subShader = -1;
    return object;
}

class RenderObjectSortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Shader* one = CreateObject<Shader>();
        Shader* two = CreateObject<Shader>();
        if (two->GetInstanceID() < one->GetInstanceID())
            std::swap(one, two);
        m_Shaders[1] = one;
        m_Shaders[2] = two;
    }
    void TearDown() override
    {
        DestroyObjectImmediately(m_Shaders[1]);
        DestroyObjectImmediately(m_Shaders[2]);
    }

    RenderLoopObject ObjectFrom(const Fields& f, uint32_t nodeIndex) const
    {
        RenderLoopObject object = BlankObject(nodeIndex);
        object.sortingValue = f.sortKey;
        object.renderQueue = f.queue;
        object.sortDistance = f.distance;
        object.batchingKey = f.material;
        object.instancingKey = f.instancing;
        object.shader = m_Shaders[f.shader];
        object.sortingGroup = f.group;
        object.SetMaterialIndex(f.slot);
        return object;
    }

    static void FillNode(RenderNode& node, const Fields& f)
    {
        node.subMeshCount = f.subMeshCount;
        node.meshHandle = f.mesh;
        node.firstSubMesh = f.firstSubMesh;
        node.lightmapIndex = f.lightmap;
        node.lightmapIndexDynamic = f.dynamicLightmap;
        node.priority = f.priority;
    }

    // Checks the order both ways round for every case of the table.
    template<class Answer>
    void ExpectPairs(const char* order, const std::vector<PairCase>& cases, Answer answer)
    {
        for (const PairCase& c : cases)
        {
            RenderNode nodes[2];
            FillNode(nodes[0], c.a);
            FillNode(nodes[1], c.b);
            const RenderLoopObject a = ObjectFrom(c.a, 0), b = ObjectFrom(c.b, c.b.sameNode ? 0 : 1);
            const bool ab = answer(nodes, c.rough, a, c.a, b, c.b);
            const bool ba = answer(nodes, c.rough, b, c.b, a, c.a);
            EXPECT_EQ(ab, c.expect == kAFirst) << order << ": " << c.rule;
            EXPECT_EQ(ba, c.expect == kBFirst) << order << ": " << c.rule;
        }
    }

    Shader* m_Shaders[3] = {nullptr, nullptr, nullptr};
};

template<class Order>
bool DrawAnswer(const RenderNode* nodes, bool rough, const RenderLoopObject& a, const Fields& fa, const RenderLoopObject& b,
                const Fields& fb)
{
    return Order{nullptr, nodes, rough}.DrawOrdersBefore(a, fa.drawKey, fa.position, b, fb.drawKey, fb.position);
}
}

namespace
{
// The opaque order's rule-by-rule pairs. -2.5 and -7.5 share the top byte of their bit pattern
// (one bucket spans a factor of four); -1.5 lies in the bucket before them.
std::vector<PairCase> OpaqueRulePairs()
{
    return {
        {"sort key compares unsigned", kBFirst, true, {.sortKey = -1}, {.sortKey = 1, .queue = 0}},
        {"render queue compares signed", kAFirst, true, {.queue = 0x8000}, {.drawKey = 0}},
        {"first passes before later ones", kAFirst, true, {.drawKey = kFirstPass | 3, .distance = -7.5f}, {.drawKey = 0, .distance = -1.5f}},
        {"rough flag: the nearer bucket first", kAFirst, true, {.distance = -1.5f, .lightmap = 9}, {.distance = -2.5f}},
        {"one bucket: state decides, not distance", kBFirst, true, {.distance = -2.5f, .lightmap = 9}, {.distance = -7.5f}},
        {"no rough flag: state decides across buckets", kBFirst, false, {.distance = -1.5f, .lightmap = 9}, {.distance = -30.0f}},
        {"a NaN distance in the farthest bucket", kAFirst, true, {.distance = -3e38f, .lightmap = 9}, {.distance = kSortNaN}},
        {"batched: material key", kAFirst, true, {.subMeshCount = 1, .material = 1, .mesh = 9}, {.subMeshCount = 2, .material = 2, .mesh = 1}},
        {"batched: mesh compares signed", kAFirst, true, {.subMeshCount = 1, .mesh = 0x80000000u}, {.subMeshCount = 1, .mesh = 1}},
        {"batched: first sub-mesh", kAFirst, true, {.subMeshCount = 1, .firstSubMesh = 0}, {.subMeshCount = 1, .firstSubMesh = 1, .priority = 5}},
        {"batched and equal: the order ends there", kTie, true, {.position = 0, .subMeshCount = 1, .priority = 5}, {.position = 1, .subMeshCount = 1}},
        {"a batched draw before an unbatched one", kAFirst, true, {.subMeshCount = 1, .material = 9}, {.material = 0}},
        {"lightmap word, the dynamic index high", kAFirst, true, {.lightmap = 9}, {.dynamicLightmap = 1}},
        {"shader ID ascending when the shaders differ", kAFirst, true, {.material = 9, .shader = 1}, {.material = 0, .shader = 2}},
        {"material key", kAFirst, true, {.material = 1}, {.drawKey = kFirstPass}},
        {"pass index", kAFirst, true, {.drawKey = kFirstPass | 1}, {.drawKey = kFirstPass | 2, .instancing = 9}},
        {"instancing key descending", kAFirst, true, {.instancing = 5}, {.distance = -0.5f}},
        {"sort distance descending (nearer first)", kAFirst, true, {.distance = -1.25f}, {.distance = -1.75f, .priority = 9}},
        {"a NaN distance after a number", kAFirst, false, {.distance = -3e38f}, {.distance = kSortNaN}},
        {"the node's priority descending", kAFirst, true, {.position = 4, .priority = 2}, {.position = 1, .priority = 1}},
        {"position in the list, signed", kAFirst, true, {.position = 0x80000000u}, {.position = 1}},
        {"two NaN distances fall to the position", kAFirst, true, {.position = 0, .distance = kSortNaN}, {.position = 1, .distance = kSortNaN}},
        {"minus zero ties with zero", kAFirst, false, {.position = 0, .distance = -0.0f}, {.position = 1, .distance = 0.0f}},
    };
}
}

TEST_F(RenderObjectSortTest, ForwardOpaqueDrawsBreakTiesRuleByRule)
{
    ExpectPairs("opaque", OpaqueRulePairs(), DrawAnswer<ForwardOpaqueObjectOrder>);
}

// The keyed form of the opaque order over one list of every object the rule pairs name (each at
// its own position, on its own node), with and without the rough flag: every pair of draws, both
// ways round, must get the answer of the order the keys were made from.
TEST_F(RenderObjectSortTest, TheKeyedOpaqueOrderAnswersAsTheOrderItsKeysWereMadeFrom)
{
    std::vector<Fields> fields;
    for (const PairCase& c : OpaqueRulePairs())
    {
        fields.push_back(c.a);
        fields.push_back(c.b);
    }
    std::vector<RenderNode> nodes(fields.size());
    std::vector<RenderLoopObject> objects;
    std::vector<TestDraw> draws;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        FillNode(nodes[i], fields[i]);
        objects.push_back(ObjectFrom(fields[i], uint32_t(i)));
        draws.push_back(TestDraw{uint32_t(i), fields[i].drawKey});
    }
    std::vector<ForwardOpaqueSortKey> keys(objects.size());
    for (const bool rough : {true, false})
    {
        MakeForwardOpaqueSortKeys(objects.data(), objects.size(), nodes.data(), rough, keys.data());
        const ForwardOpaqueObjectOrder order{objects.data(), nodes.data(), rough};
        const ForwardOpaqueKeyedOrder keyed{keys.data(), order};
        for (const TestDraw& a : draws)
            for (const TestDraw& b : draws)
                ASSERT_EQ(keyed(a, b), order(a, b)) << "objects " << a.position << " and " << b.position << (rough ? ", rough" : "");
        // The packed draw keys (each draw's index its position) of the objects that are not
        // statically batched answer as the order too; the batched ones have none.
        std::vector<ForwardOpaqueDrawKey> packed(draws.size());
        std::vector<bool> hasKey(draws.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            hasKey[i] = MakeForwardOpaqueDrawKey(keys[i], draws[i].drawKey, draws[i].position, packed[i]);
            EXPECT_EQ(hasKey[i], fields[i].subMeshCount == 0) << "object " << i;
        }
        const ForwardOpaqueDrawKeyOrder packedOrder;
        for (size_t a = 0; a < draws.size(); ++a)
            for (size_t b = 0; b < draws.size(); ++b)
            {
                if (hasKey[a] && hasKey[b])
                {
                    ASSERT_EQ(packedOrder(packed[a], packed[b]), order(draws[a], draws[b]))
                        << "packed objects " << a << " and " << b << (rough ? ", rough" : "");
                }
            }
        // So do the compact keys of every two objects that share the words those leave out.
        std::vector<ForwardOpaqueCompactDrawKey> compact(draws.size());
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(MakeForwardOpaqueCompactDrawKey(keys[i], draws[i].drawKey, draws[i].position, compact[i]), hasKey[i]);
        const ForwardOpaqueCompactDrawKeyOrder compactOrder;
        int comparedPairs = 0;
        for (size_t a = 0; a < draws.size(); ++a)
            for (size_t b = 0; b < draws.size(); ++b)
            {
                const ForwardOpaqueSortKey pair[2] = {keys[a], keys[b]};
                if (!hasKey[a] || !hasKey[b] || !ForwardOpaqueKeysShareCompactWords(pair, 2))
                    continue;
                ++comparedPairs;
                ASSERT_EQ(compactOrder(compact[a], compact[b]), order(draws[a], draws[b]))
                    << "compact objects " << a << " and " << b << (rough ? ", rough" : "");
            }
        EXPECT_GT(comparedPairs, int(draws.size()));
    }
}

TEST_F(RenderObjectSortTest, ForwardTransparentDrawsBreakTiesRuleByRule)
{
    const std::vector<PairCase> cases = {
        {"sort key compares unsigned", kBFirst, true, {.sortKey = -1}, {.sortKey = 1, .queue = 0}},
        {"render queue compares signed", kAFirst, true, {.queue = 0x8000}, {.distance = -9.0f}},
        {"farther first, exact float comparison", kAFirst, true, {.distance = -2.0000002f}, {.distance = -2.0f, .group = 1}},
        {"a NaN distance is the farthest", kAFirst, true, {.distance = kSortNaN}, {.distance = -3e38f, .group = 1}},
        {"sorting-group word", kAFirst, true, {.group = 0x5000}, {.group = 0x6000}},
        {"a group before no group", kAFirst, true, {.priority = 9, .group = 0xFFFFEFFFu}, {.group = kNoGroup}},
        {"no group ties with no group", kAFirst, true, {.priority = 0, .group = 0xFFFFFFFFu}, {.priority = 1, .group = kNoGroup}},
        {"the node's priority ascending", kAFirst, true, {.priority = 1}, {.priority = 2}},
        {"one node, two material keys: material slot", kAFirst, true, {.drawKey = 0, .material = 9, .slot = 1}, {.material = 2, .slot = 2, .sameNode = true}},
        // With the slot compared only for two keys, slots 1 and 3 of one key and slot 2 of another
        // would order 1 < 2 < 3 < 1: the slot decides every pair of one node's draws.
        {"one node, one material key in two slots: material slot", kAFirst, true, {.drawKey = 0, .material = 9, .slot = 1},
         {.drawKey = kFirstPass, .material = 9, .slot = 3, .sameNode = true}},
        {"first passes before later ones", kAFirst, true, {.drawKey = kFirstPass, .material = 9}, {.drawKey = 0}},
        {"batched before unbatched", kAFirst, true, {.subMeshCount = 1, .lightmap = 9}, {}},
        {"batched: mesh compares signed", kAFirst, true, {.subMeshCount = 1, .mesh = 0xFFFFFFFFu}, {.subMeshCount = 1, .mesh = 0}},
        {"lightmap word", kAFirst, true, {.material = 9, .lightmap = 1}, {.lightmap = 2}},
        {"shader ID when the shaders differ", kAFirst, true, {.material = 9, .shader = 1}, {.shader = 2}},
        {"material key", kAFirst, true, {.drawKey = kFirstPass | 7, .material = 1}, {.material = 2}},
        {"pass index", kAFirst, true, {.drawKey = kFirstPass | 1, .position = 3}, {.drawKey = kFirstPass | 2}},
        {"instancing key does not count", kAFirst, true, {.position = 0, .instancing = 0}, {.position = 1, .instancing = 9}},
        {"position in the list", kAFirst, true, {.position = 2}, {.position = 3}},
    };
    ExpectPairs("transparent", cases, DrawAnswer<ForwardTransparentObjectOrder>);
}

TEST_F(RenderObjectSortTest, DeferredObjectsBreakTiesRuleByRule)
{
    const std::vector<PairCase> cases = {
        {"sort key compares unsigned", kBFirst, true, {.sortKey = -1}, {}},
        {"render queue compares signed", kAFirst, true, {.queue = 0xFFFF}, {}},
        {"rough flag: the nearer bucket first", kAFirst, true, {.distance = -1.5f, .lightmap = 9}, {.distance = -2.5f}},
        {"one bucket: state decides", kBFirst, true, {.distance = -2.5f, .lightmap = 9}, {.distance = -7.5f}},
        {"batched: first sub-mesh", kAFirst, true, {.subMeshCount = 3, .firstSubMesh = 1}, {.subMeshCount = 3, .firstSubMesh = 2}},
        {"a batched object before an unbatched one", kBFirst, true, {}, {.subMeshCount = 1, .material = 99}},
        {"lightmap word", kAFirst, true, {.dynamicLightmap = 1}, {.dynamicLightmap = 2}},
        {"shaders do not count", kAFirst, true, {.material = 1, .shader = 2}, {.material = 2, .shader = 1}},
        {"material key", kAFirst, true, {.material = 1, .instancing = 0}, {.material = 2, .instancing = 9}},
        {"instancing key descending", kAFirst, true, {.instancing = 5}, {}},
        {"sort distance descending", kAFirst, false, {.distance = -1.0f}, {.distance = -1.5f}},
        {"a NaN distance after a number", kAFirst, false, {.distance = -3e38f}, {.distance = kSortNaN}},
        {"equal objects stay unordered", kTie, true, {.position = 0, .priority = 1}, {.position = 1, .priority = 2}},
        {"two NaN distances tie", kTie, true, {.distance = kSortNaN}, {.distance = kSortNaN}},
    };
    ExpectPairs("deferred", cases,
                [](const RenderNode* nodes, bool rough, const RenderLoopObject& a, const Fields&, const RenderLoopObject& b, const Fields&) {
                    return DeferredObjectOrder{nodes, rough}(a, b);
                });
}

TEST(RenderObjectSort, TheRoughFlagFollowsTheOpaqueSortMode)
{
    struct Case
    {
        int mode;
        bool deviceRemovesHiddenSurfaces;
        bool rough;
    };
    const Case cases[] = {{0, false, true}, {0, true, false}, {1, true, true}, {1, false, true}, {2, false, false}, {2, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(RenderObjectsSortRoughlyFrontToBack(c.mode, c.deviceRemovesHiddenSurfaces), c.rough)
            << "mode " << c.mode << (c.deviceRemovesHiddenSurfaces ? " with" : " without") << " hidden-surface removal";
}

namespace
{
// A list of objects with one node each, named by their node index.
struct ObjectList
{
    std::vector<RenderLoopObject> objects;
    std::vector<RenderNode> nodes;

    RenderLoopObject& Add()
    {
        nodes.emplace_back();
        objects.push_back(BlankObject(uint32_t(objects.size())));
        objects.back().renderQueue = 2000;
        objects.back().sortDistance = -1.0f;
        objects.back().sortingGroup = kNoGroup;
        return objects.back();
    }
    std::vector<uint32_t> Names() const
    {
        std::vector<uint32_t> names;
        for (const RenderLoopObject& o : objects)
            names.push_back(o.nodeIndex);
        return names;
    }
};

uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

template<class T>
void Shuffle(std::vector<T>& items, uint32_t seed)
{
    for (size_t i = items.size(); i > 1; --i)
        std::swap(items[i - 1], items[NextRandom(seed) % i]);
}
}

TEST(RenderObjectSort, StaticallyBatchedOpaqueDrawsOfOneMaterialComeGroupedByMeshAndSubMeshBeforeTheUnbatched)
{
    // One material, one sort key, queue and pass rank; the unbatched objects are nearer, so
    // only the batching rule puts them last.
    ObjectList list;
    struct Batched
    {
        uint32_t mesh;
        uint16_t firstSubMesh;
    };
    const Batched batched[] = {{12, 1}, {5, 2}, {12, 0}, {5, 0}, {0x80000001u, 3}, {5, 1}};
    for (const Batched& b : batched)
    {
        list.Add().sortDistance = -4.0f;
        RenderNode& node = list.nodes.back();
        node.subMeshCount = 1;
        node.meshHandle = b.mesh;
        node.firstSubMesh = b.firstSubMesh;
    }
    for (float distance : {-2.5f, -3.5f})
        list.Add().sortDistance = distance;
    Shuffle(list.objects, 7);
    SortRenderObjects(list.objects.data(), list.objects.data() + list.objects.size(), list.nodes.data(), true, true);
    // The mesh handle with the top bit set compares below the others (signed); the unbatched go by
    // distance, nearer first.
    EXPECT_EQ(list.Names(), (std::vector<uint32_t>{4, 3, 5, 1, 2, 0, 6, 7}));
}

TEST(RenderObjectSort, TransparentObjectsGoStrictlyBackToFrontThenByGroupThenByPriority)
{
    ObjectList list;
    struct Object
    {
        float distance;
        uint32_t group;
        uint16_t priority;
    };
    // Objects 1 and 2 differ in distance by one unit in the last place; 3, 4 and 5 tie in distance
    // and fall to the group (no group last), 5 and 6 tie in group and fall to the priority.
    const Object objects[] = {{-1.0f, kNoGroup, 0},        {-9.0000010f, kNoGroup, 9}, {-9.0f, 0x3000, 0}, {-4.0f, 0x2000, 5},
                              {-4.0f, 0x1000, 9},        {-4.0f, kNoGroup, 3},       {-4.0f, 0xFFFFF800u, 1}, {kSortNaN, kNoGroup, 0}};
    for (const Object& o : objects)
    {
        RenderLoopObject& object = list.Add();
        object.renderQueue = 3000;
        object.sortDistance = o.distance;
        object.sortingGroup = o.group;
        list.nodes.back().priority = o.priority;
    }
    Shuffle(list.objects, 11);
    SortRenderObjects(list.objects.data(), list.objects.data() + list.objects.size(), list.nodes.data(), false, true);
    EXPECT_EQ(list.Names(), (std::vector<uint32_t>{7, 1, 2, 4, 3, 6, 5, 0}));
}

TEST(RenderObjectSort, NaNDistancesSortAsTheFarthestValueInEveryOrder)
{
    // Distances spread over many buckets, every third one NaN, with all other keys equal.
    std::vector<float> distances;
    for (int i = 0; i < 200; ++i)
        distances.push_back(i % 3 == 0 ? kSortNaN : -float(i * i) * 0.37f + (i % 5 == 0 ? 1e6f : 0.0f));
    for (bool rough : {false, true})
    {
        for (int which = 0; which < 3; ++which)
        {
            ObjectList list;
            for (float d : distances)
                list.Add().sortDistance = d;
            Shuffle(list.objects, 31u + uint32_t(which));
            RenderLoopObject* first = list.objects.data();
            RenderLoopObject* last = first + list.objects.size();
            const char* name = which == 0 ? "opaque" : which == 1 ? "transparent" : "deferred";
            if (which == 2)
                SortRenderLoopEntries(first, last, list.objects.size(), DeferredObjectOrder{list.nodes.data(), rough});
            else
                SortRenderObjects(first, last, list.nodes.data(), which == 0, rough);
            // Front to back the NaN ones come last, back to front first; the numbers between are
            // in order (by bucket first when rough, which for these all-negative distances is the
            // same direction).
            std::vector<float> numbers;
            size_t nanCount = 0;
            bool nanSeenThenNumber = false, numberSeenThenNaN = false;
            for (const RenderLoopObject& o : list.objects)
            {
                if (std::isnan(o.sortDistance))
                {
                    ++nanCount;
                    numberSeenThenNaN = numberSeenThenNaN || !numbers.empty();
                }
                else
                {
                    nanSeenThenNumber = nanSeenThenNumber || nanCount != 0;
                    numbers.push_back(o.sortDistance);
                }
            }
            EXPECT_EQ(nanCount, size_t(67)) << name;
            if (which == 1)
            {
                EXPECT_FALSE(numberSeenThenNaN) << name << (rough ? " rough" : "");
                EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << name << (rough ? " rough" : "");
            }
            else
            {
                EXPECT_FALSE(nanSeenThenNumber) << name << (rough ? " rough" : "");
                EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend())) << name << (rough ? " rough" : "");
            }
        }
    }
}

TEST(RenderObjectSort, ThirtyOneEntriesAreInsertionSortedAndThirtyTwoPartitioned)
{
    // Entries that every rule finds equal: insertion sort moves an element only past those it
    // orders before, so 31 keep their order; the partition's two-sided scans swap equal entries,
    // so 32 do not. Either way a shuffled list of distinct distances comes out front to back.
    for (size_t n : {size_t(31), size_t(32)})
    {
        ObjectList equal;
        for (size_t i = 0; i < n; ++i)
            equal.Add();
        const std::vector<uint32_t> before = equal.Names();
        SortRenderObjects(equal.objects.data(), equal.objects.data() + n, equal.nodes.data(), true, true);
        if (n == 31)
            EXPECT_EQ(equal.Names(), before);
        else
            EXPECT_NE(equal.Names(), before);

        ObjectList spread;
        for (size_t i = 0; i < n; ++i)
            spread.Add().sortDistance = -float(i + 1);
        Shuffle(spread.objects, uint32_t(n));
        SortRenderObjects(spread.objects.data(), spread.objects.data() + n, spread.nodes.data(), true, false);
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < n; ++i)
            expected.push_back(uint32_t(i));
        EXPECT_EQ(spread.Names(), expected) << n;
    }
}

namespace
{
// A list whose order-relevant fields come from one key per object; each object has a node of its
// own, so the transparent order's same-node rule never meets objects it would order against the
// rest of the order.
ObjectList KeyedList(size_t n, uint32_t distinct, uint32_t seed, Shader* const shaders[2])
{
    ObjectList list;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t k = distinct == 0 ? NextRandom(seed) : NextRandom(seed) % distinct;
        RenderLoopObject& o = list.Add();
        o.sortingValue = int32_t((k % 3) * 0x40000000u);
        o.renderQueue = uint16_t(k % 5 == 0 ? 0xFFF0u : 2000 + k % 4);
        o.batchingKey = (k >> 5) % 3;
        o.instancingKey = (k >> 3) % 4;
        o.sortDistance = k % 13 == 0 ? kSortNaN : -float(k % 1000) * 0.75f;
        o.sortingGroup = (k >> 8) % 2 == 0 ? kNoGroup : 0x1000u * ((k >> 9) % 3);
        o.shader = shaders[(k >> 11) % 2];
        RenderNode& node = list.nodes.back();
        node.priority = uint16_t((k >> 7) % 3);
        node.subMeshCount = uint16_t((k >> 2) % 2);
        node.meshHandle = (k >> 10) % 2 == 0 ? 5u : 0x80000005u;
        node.firstSubMesh = uint16_t((k >> 4) % 2);
        node.lightmapIndex = uint16_t((k >> 6) % 2);
    }
    return list;
}
}

TEST_F(RenderObjectSortTest, EveryOrderSortsListsOfEverySizeAndKeyMix)
{
    Shader* const shaders[2] = {m_Shaders[1], m_Shaders[2]};
    for (size_t n : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(65), size_t(10000)})
    {
        for (uint32_t distinct : {0u, 16u, 1u})
        {
            for (bool rough : {false, true})
            {
                const std::string what = std::to_string(n) + " objects, " + std::to_string(distinct) + " distinct keys" + (rough ? ", rough" : "");
                const ObjectList input = KeyedList(n, distinct, 0x51ED27u ^ uint32_t(n) ^ (distinct << 20), shaders);
                for (int which = 0; which < 3; ++which)
                {
                    ObjectList list = input;
                    RenderLoopObject* first = list.objects.data();
                    RenderLoopObject* last = first + n;
                    bool sorted = false;
                    if (which == 0)
                    {
                        SortRenderObjects(first, last, list.nodes.data(), true, rough);
                        sorted = std::is_sorted(first, last, ForwardOpaqueObjectOrder{first, list.nodes.data(), rough});
                    }
                    else if (which == 1)
                    {
                        SortRenderObjects(first, last, list.nodes.data(), false, rough);
                        sorted = std::is_sorted(first, last, ForwardTransparentObjectOrder{first, list.nodes.data(), rough});
                    }
                    else
                    {
                        const DeferredObjectOrder order{list.nodes.data(), rough};
                        SortRenderLoopEntries(first, last, n, order);
                        sorted = std::is_sorted(first, last, order);
                    }
                    EXPECT_TRUE(sorted) << what << ", order " << which;
                    std::vector<uint32_t> names = list.Names();
                    std::sort(names.begin(), names.end());
                    std::vector<uint32_t> all = input.Names();
                    std::sort(all.begin(), all.end());
                    EXPECT_EQ(names, all) << what << ", order " << which;
                }
            }
        }
    }
}

TEST_F(RenderObjectSortTest, PassDrawsSortAsAJobWithFirstPassesFirstAndTheListPositionLast)
{
    JobWorkersScope workers(2);
    // Three objects of two passes each, nearest first in the list; their second passes come after
    // every first pass, and draws equal in everything else keep their positions.
    ObjectList list;
    for (float distance : {-1.0f, -20.0f, -300.0f})
    {
        RenderLoopObject& o = list.Add();
        o.sortDistance = distance;
        o.shader = m_Shaders[1];
    }
    std::vector<TestDraw> opaque, transparent;
    for (uint32_t pass = 0; pass < 2; ++pass)
        for (uint32_t position = 0; position < 3; ++position)
            opaque.push_back(TestDraw{position, (pass == 0 ? kFirstPass : 0u) | pass});
    Shuffle(opaque, 3);
    transparent = opaque;

    JobFence opaqueFence, transparentFence;
    ScheduleSortRenderLoopEntries(opaqueFence, opaque.data(), opaque.data() + opaque.size(),
                                  ForwardOpaqueObjectOrder{list.objects.data(), list.nodes.data(), true});
    ScheduleSortRenderLoopEntries(transparentFence, transparent.data(), transparent.data() + transparent.size(),
                                  ForwardTransparentObjectOrder{list.objects.data(), list.nodes.data(), true}, opaqueFence);
    SyncFence(transparentFence);
    SyncFence(opaqueFence);

    auto text = [](const std::vector<TestDraw>& draws) {
        std::string s;
        for (const TestDraw& d : draws)
            s += std::to_string(d.position) + ":" + std::to_string(d.drawKey & 0xFF) + " ";
        return s;
    };
    EXPECT_EQ(text(opaque), "0:0 1:0 2:0 0:1 1:1 2:1 ");
    // Back to front the distance comes before the pass rank.
    EXPECT_EQ(text(transparent), "2:0 2:1 1:0 1:1 0:0 0:1 ");
}

// An opaque list's pass draws as the forward loop makes them (an object's draws one after another,
// its first pass first; some objects draw nothing), in every layout of the objects' passes the
// packed sort meets: the draws it sorts must be those the keyed order's comparison sort gives, and
// a list with a statically batched object is left to that order. The same list cut into runs at
// objects, each run prepared apart (last run first), sorts into the same draws when every run has
// the common layout, and is handed back untouched otherwise.
TEST_F(RenderObjectSortTest, PassDrawsOfEveryLayoutSortAsTheKeyedOrder)
{
    enum Layout
    {
        kFirstAndOneLater,
        kFirstPassIndexVaries,
        kTwoLaterPasses,
        kLaterPassIndexVaries
    };
    struct Case
    {
        const char* what;
        size_t objects;
        Layout layout;
        bool twoQueues;
        bool twoShaders;
        bool batched;
        // The first third of the objects of one shader, the rest of another: each run's keys
        // compact, the list's not.
        bool shaderByThird = false;
        // Instancing keys and distances of many values: more differing bits than one word holds.
        bool scatteredKeys = false;
    };
    const Case cases[] = {
        {"a first pass and at most one later, a short list", 40, kFirstAndOneLater, false, false, false},
        {"a first pass and at most one later", 700, kFirstAndOneLater, false, false, false},
        {"the same over sorting values and queues", 700, kFirstAndOneLater, true, false, false},
        {"the same with two shaders (the full keys)", 700, kFirstAndOneLater, true, true, false},
        {"first passes of two indices", 700, kFirstPassIndexVaries, true, false, false},
        {"an object with two later passes", 700, kTwoLaterPasses, true, false, false},
        {"later passes of two indices", 700, kLaterPassIndexVaries, false, true, false},
        {"a statically batched object", 700, kFirstAndOneLater, false, false, true},
        {"one shader a third, another the rest", 700, kFirstAndOneLater, true, false, false, true},
        {"keys scattered over more bits than a word", 700, kFirstAndOneLater, true, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjectList list;
        dynamic_array<ForwardDrawEntry> draws(kMemTempAlloc);
        uint32_t seed = 0x2F6E2B1u + uint32_t(c.layout);
        for (size_t i = 0; i < c.objects; ++i)
        {
            const uint32_t k = NextRandom(seed);
            RenderLoopObject& o = list.Add();
            o.sortingValue = c.twoQueues && k % 7 == 0 ? 1 : 0;
            o.renderQueue = uint16_t(c.twoQueues && k % 5 == 0 ? 2450 : 2000);
            o.batchingKey = ((k >> 3) % 4 + 1) << 20;
            // Few distances, so that many draws tie up to their position; a NaN now and then.
            o.sortDistance = (k >> 6) % 29 == 0 ? kSortNaN : -float((k >> 6) % 40) * 3.5f;
            if (c.scatteredKeys)
            {
                o.instancingKey = k;
                o.sortDistance = -float(NextRandom(seed) % 1000003u) * 0.01f;
            }
            o.shader = m_Shaders[c.twoShaders ? 1 + (k >> 12) % 2 : (c.shaderByThird && i >= c.objects / 3 ? 2 : 1)];
            if (c.batched && i == c.objects / 2)
                list.nodes.back().subMeshCount = 1;
            // The object that takes a second later pass draws both.
            const bool secondLater = c.layout == kTwoLaterPasses && i == c.objects / 3;
            if ((k >> 14) % 11 == 0 && !secondLater)
                continue;
            const uint32_t firstPass = c.layout == kFirstPassIndexVaries && (k >> 16) % 9 == 0 ? 2u : 0u;
            draws.push_back(ForwardDrawEntry{nullptr, uint32_t(i), kFirstPass | firstPass});
            // Objects with additive lights draw a later pass.
            if ((k >> 18) % 3 == 0 && !secondLater)
                continue;
            const uint32_t laterPass = c.layout == kLaterPassIndexVaries && (k >> 20) % 9 == 0 ? 3u : 1u;
            draws.push_back(ForwardDrawEntry{nullptr, uint32_t(i), laterPass});
            if (secondLater)
                draws.push_back(ForwardDrawEntry{nullptr, uint32_t(i), 2u});
        }
        std::vector<ForwardOpaqueSortKey> keys(list.objects.size());
        MakeForwardOpaqueSortKeys(list.objects.data(), list.objects.size(), list.nodes.data(), true, keys.data());
        std::vector<ForwardDrawEntry> expected(draws.begin(), draws.end());
        const ForwardOpaqueKeyedOrder order{keys.data(), ForwardOpaqueObjectOrder{list.objects.data(), list.nodes.data(), true}};
        std::sort(expected.begin(), expected.end(), order);
        const std::vector<ForwardDrawEntry> unsortedDraws(draws.begin(), draws.end());
        auto expectDraws = [](const dynamic_array<ForwardDrawEntry>& got, const std::vector<ForwardDrawEntry>& want) {
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_TRUE(got[i].position == want[i].position && got[i].drawKey == want[i].drawKey)
                    << "draw " << i << ": object " << got[i].position << " pass " << (got[i].drawKey & 0xFF) << ", wanted object "
                    << want[i].position << " pass " << (want[i].drawKey & 0xFF);
        };

        {
            SCOPED_TRACE("in runs");
            const size_t objectCount = list.objects.size();
            const uint32_t cuts[] = {0, uint32_t(objectCount / 3), uint32_t(objectCount * 2 / 3), uint32_t(objectCount)};
            constexpr int kRuns = 3;
            ForwardOpaqueDrawRun runs[kRuns];
            size_t drawAt = 0;
            for (int r = 0; r < kRuns; ++r)
            {
                runs[r].firstObject = cuts[r];
                runs[r].endObject = cuts[r + 1];
                runs[r].draws = unsortedDraws.data() + drawAt;
                while (drawAt < unsortedDraws.size() && unsortedDraws[drawAt].position < cuts[r + 1])
                    ++drawAt;
                runs[r].drawCount = uint32_t(unsortedDraws.data() + drawAt - runs[r].draws);
            }
            std::vector<ForwardOpaqueDrawKey> runKeys(objectCount);
            std::vector<ForwardOpaqueCompactDrawKey> runCompactKeys(objectCount);
            std::vector<uint32_t> objectDraws(objectCount * 2);
            std::vector<uint32_t> laterTally(objectCount);
            const bool common = c.layout == kFirstAndOneLater && !c.batched;
            const std::vector<ForwardDrawEntry> untouched = {ForwardDrawEntry{nullptr, 7u, 7u}};
            const std::vector<ForwardDrawEntry>& wantOut = common ? expected : untouched;
            {
                for (int r = kRuns - 1; r >= 0; --r)
                    PrepareForwardOpaqueDrawRun(runs[r], uint32_t(r), keys.data(), runKeys.data(), runCompactKeys.data(), objectDraws.data(), nullptr);
                dynamic_array<ForwardDrawEntry> out(kMemTempAlloc);
                out.push_back(ForwardDrawEntry{nullptr, 7u, 7u});
                EXPECT_EQ(SortForwardOpaqueDrawRuns(runs, kRuns, keys.data(), runKeys.data(), runCompactKeys.data(), objectDraws.data(), out), common);
                expectDraws(out, wantOut);
            }
            // Merged in parts, the last first: parts that cut queues, parts that get few keys or none.
            for (const int parts : {1, 2, 3, 5, 8})
            {
                SCOPED_TRACE(testing::Message() << parts << " parts");
                for (int r = 0; r < kRuns; ++r)
                    PrepareForwardOpaqueDrawRun(runs[r], uint32_t(r), keys.data(), runKeys.data(), runCompactKeys.data(), objectDraws.data(),
                                                laterTally.data());
                dynamic_array<ForwardDrawEntry> out(kMemTempAlloc);
                out.push_back(ForwardDrawEntry{nullptr, 7u, 7u});
                ForwardOpaqueRunMerge merge;
                EXPECT_EQ(PlanForwardOpaqueRunMerge(runs, kRuns, keys.data(), runKeys.data(), runCompactKeys.data(), objectDraws.data(),
                                                    laterTally.data(), parts, out, merge),
                          common);
                for (int p = merge.partCount - 1; p >= 0; --p)
                    MergeForwardOpaqueRunPart(merge, p);
                expectDraws(out, wantOut);
            }
        }

        dynamic_array<ForwardOpaqueDrawKey> fullKeys(kMemTempAlloc);
        dynamic_array<ForwardOpaqueCompactDrawKey> compactKeys(kMemTempAlloc);
        dynamic_array<ForwardDrawEntry> scratch(kMemTempAlloc);
        const bool sorted = SortForwardOpaqueDrawsByPackedKeys(draws, keys.data(), keys.size(), fullKeys, compactKeys, scratch);
        EXPECT_EQ(sorted, !c.batched);
        expectDraws(draws, c.batched ? unsortedDraws : expected);
    }
}

TEST(RenderObjectSort, ReflectionProbesGoByImportanceThenByBoxSize)
{
    struct Case
    {
        const char* rule;
        Expect expect;
        int16_t importanceA;
        Vector3f sizeA;
        int16_t importanceB;
        Vector3f sizeB;
    };
    const Case cases[] = {
        {"importance ascending", kAFirst, 1, Vector3f(1, 1, 1), 2, Vector3f(50, 50, 50)},
        {"importance compares signed", kAFirst, -3, Vector3f(1, 1, 1), 0, Vector3f(9, 9, 9)},
        {"then larger boxes first", kAFirst, 1, Vector3f(2, 2, 2), 1, Vector3f(1, 3, 1)},
        {"the half-size is taken absolute", kAFirst, 1, Vector3f(-4, 0, 0), 1, Vector3f(3, 0, 0)},
        {"a NaN size after every number", kAFirst, 1, Vector3f(0, 0, 0), 1, Vector3f(kSortNaN, 1, 1)},
        {"equal probes tie", kTie, 4, Vector3f(1, 2, 3), 4, Vector3f(3, 2, 1)},
    };
    const ReflectionProbeOrder order;
    for (const Case& c : cases)
    {
        const ReflectionProbeSortData a{c.importanceA, c.sizeA}, b{c.importanceB, c.sizeB};
        EXPECT_EQ(order(&a, &b), c.expect == kAFirst) << c.rule;
        EXPECT_EQ(order(&b, &a), c.expect == kBFirst) << c.rule;
    }

    // A missing probe counts as importance 1 with no size; importance 2 draws after every probe of
    // importance 1, whatever its size.
    const ReflectionProbeSortData small2{2, Vector3f(0.5f, 0.5f, 0.5f)}, huge1{1, Vector3f(100, 100, 100)},
        tiny1{1, Vector3f(0.1f, 0.1f, 0.1f)}, huge2{2, Vector3f(1000, 1, 1)}, first0{0, Vector3f(0, 0, 0)};
    std::vector<const ReflectionProbeSortData*> probes = {&small2, nullptr, &huge1, &tiny1, &huge2, &first0};
    SortReflectionProbes(probes.data(), probes.data() + probes.size());
    EXPECT_EQ(probes, (std::vector<const ReflectionProbeSortData*>{&first0, &huge1, &tiny1, nullptr, &huge2, &small2}));
}

namespace
{
// Packed keys of a list of n draws: every word drawn from a few values (the words a list's draws
// share) or from all of them, the last word's low half the draw index unless the case repeats
// keys. Only the varying bits of a word differ between its values (a list's keys differ in a few
// bytes: material, pass, distance), the others are one random value's.
template<class Key>
std::vector<Key> MakePackedKeys(size_t n, uint32_t seed, int distinctPerWord, bool repeatKeys, uint64_t varying = ~uint64_t(0))
{
    std::mt19937_64 random(seed);
    constexpr size_t kWords = sizeof(Key::words) / sizeof(uint64_t);
    uint64_t fixed[kWords] = {};
    if (varying != ~uint64_t(0))
        for (uint64_t& word : fixed)
            word = random() & ~varying;
    auto value = [&](size_t w) { return fixed[w] | (random() & varying); };
    std::vector<uint64_t> choices[kWords];
    for (size_t w = 0; w < kWords; ++w)
        for (int c = 0; c < std::max(distinctPerWord, 1); ++c)
            choices[w].push_back(value(w));
    std::vector<Key> keys(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t w = 0; w < kWords; ++w)
        {
            uint64_t word = distinctPerWord > 0 ? choices[w][random() % choices[w].size()] : value(w);
            if (w == kWords - 1 && !repeatKeys)
                word = (word & ~uint64_t(0xFFFFFFFFu)) | i;
            keys[i].words[w] = word;
        }
    return keys;
}

template<class Key, class Order>
void ExpectPackedKeysSortAsTheirOrder(const char* name)
{
    struct Case
    {
        size_t count;
        int distinctPerWord;
        bool repeatKeys;
        uint64_t varying = ~uint64_t(0);
    };
    // Keys that differ in a few bytes only, at most eight of them besides the draw index or more,
    // in a few bits (one digit, narrower than a byte or wider), in the draw index's order or
    // (repeated keys) not: every way the sort may take.
    const Case cases[] = {{0, 1, false},
                          {1, 1, false},
                          {2, 2, true},
                          {127, 3, false},
                          {128, 1, false},
                          {128, 1, true},
                          {129, 2, true},
                          {1000, 4, false},
                          {1000, 0, false},
                          {4096, 5, true},
                          {5000, 0, true},
                          {6000, 2, false},
                          {6000, 4, false, 0x000000FF00000100u},
                          {3000, 0, false, 0xFFFFu},
                          {3000, 0, true, 0xFFFFu},
                          {3000, 3, true, 0xFFFFu},
                          {2000, 3, true, 0x00FF0000000000FFu},
                          {2500, 0, false, 0xFFFF00000000FFFFu},
                          {700, 6, false, 0x8000000000000001u},
                          {1000, 2, false, 0x7u},
                          {1500, 0, false, 0x1Fu},
                          {5000, 0, true, 0xFFFu}};
    uint32_t seed = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << name << ": " << c.count << " keys, " << c.distinctPerWord << " values a word"
                                        << (c.repeatKeys ? ", repeated keys" : "") << ", varying bits " << std::hex << c.varying);
        std::vector<Key> keys = MakePackedKeys<Key>(c.count, seed++, c.distinctPerWord, c.repeatKeys, c.varying);
        std::vector<Key> expected = keys;
        std::sort(expected.begin(), expected.end(), Order());
        SortRenderLoopEntries(keys.data(), keys.data() + keys.size(), keys.size(), Order());
        ASSERT_EQ(keys.size(), expected.size());
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(std::memcmp(&keys[i], &expected[i], sizeof(Key)), 0) << "key " << i;
    }
}
}

TEST(RenderObjectSort, PackedOpaqueKeysOfEveryListSizeSortAsTheirOrder)
{
    ExpectPackedKeysSortAsTheirOrder<ForwardOpaqueCompactDrawKey, ForwardOpaqueCompactDrawKeyOrder>("compact");
    ExpectPackedKeysSortAsTheirOrder<ForwardOpaqueDrawKey, ForwardOpaqueDrawKeyOrder>("full");
}
