// The render-loop pass orders and their one sort: every order over lists of the sizes and key mixes
// the passes meet (random keys, 16 distinct keys, all equal), also from an exhausted depth budget,
// each order's tie-breaks rule by rule, NaN sort distances after every number, and the sort run as
// a job on the job system's workers ahead of a pass the device runs after the job's fence.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Builds lists of pass entries from seeded keys, sorts them through SortRenderLoopEntries and
// checks the outcome against the same order objects the sort was given. The motion-vector and
// legacy deferred orders look up data outside the entry, so their tests build an object list and a
// node array side by side and keep both alive and unmoved while the order is in use. Hand-written
// pairs then pin each comparison in both directions. The last test chains a gate job, a sort job
// and a device pass by fences, and reads the sequence back from a text log.
const float kLoopSortNaN = std::numeric_limits<float>::quiet_NaN();

// A xorshift generator: the same seed gives the same run, so a failing list can be reproduced. The
// seed must not be zero, because shifting and xoring zero yields zero forever.
struct Random
{
    uint32_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// How many different keys a list holds: 0 random keys, else that many.
struct KeyMix
{
    const char* name;
    uint32_t distinct;
};
// A distinct count of 1 makes every key Next() % 1, which is 0, so the tie-break rules alone
// decide the order. Zero is kept apart as the marker for unreduced keys, since it could not serve
// as a modulus.
const KeyMix kKeyMixes[] = {{"random keys", 0}, {"16 distinct keys", 16}, {"all keys equal", 1}};
const size_t kSizes[] = {0, 1, 31, 32, 64, 65, 10000};

uint32_t Key(Random& random, const KeyMix& mix)
{
    return mix.distinct == 0 ? random.Next() : random.Next() % mix.distinct;
}

// The motion-vector pass's entries are large records compared through their object index.
struct MotionVectorTestEntry
{
    int32_t objectIndex;
    float payload[15];
};

// Clears the whole record, so a field that a test does not set compares equal between any two
// objects and cannot decide an order by accident.
RenderLoopObject MakeObject(uint32_t nodeIndex)
{
    RenderLoopObject object;
    std::memset(&object, 0, sizeof(object));
    object.nodeIndex = nodeIndex;
    return object;
}

// A scene of one node per object whose order-relevant fields all come from one key per object.
struct ObjectScene
{
    std::vector<RenderLoopObject> objects;
    std::vector<RenderNode> nodes;

    // Object i refers to node i, so nodes must hold an entry for each object's nodeIndex.
    // Different bits of the key feed different fields: for k = 13 the sorting value is 0x40000000,
    // the queue 2001, the instancing key 1, the distance -1.5 and the submesh count 1. With 16
    // distinct keys the shifts by 4 or more all give 0, so those fields tie throughout the list.
    ObjectScene(size_t n, const KeyMix& mix, uint32_t seed, bool withNaN)
    {
        Random random{seed};
        objects.reserve(n);
        nodes.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t k = Key(random, mix);
            RenderLoopObject object = MakeObject(uint32_t(i));
            // The three values are 0, 0x40000000 and 0x80000000. The last is negative as an
            // int32_t, so a signed comparison would put it first where the orders want it last.
            object.sortingValue = int32_t((k % 3) * 0x40000000u);
            // 0xFFF0 is -16 when read as a signed 16-bit queue, so it belongs before 2000 to 2003,
            // although it is the largest unsigned value here.
            object.renderQueue = uint16_t(k % 5 == 0 ? 0xFFF0u : 2000 + k % 4);
            object.instancingKey = (k >> 3) % 4;
            object.batchingKey = (k >> 5) % 3;
            // Numbers run from 0 down to -7.5 in steps of 0.75, which puts several distances under
            // the same top 8 bits. Key 0 is a multiple of 7, so with NaN enabled the all-equal mix
            // consists of NaN distances only.
            object.sortDistance = (withNaN && k % 7 == 0) ? kLoopSortNaN : -float(k % 11) * 0.75f;
            objects.push_back(object);
            RenderNode& node = nodes[i];
            node.priority = uint16_t((k >> 7) % 3);
            node.subMeshCount = uint16_t((k >> 2) % 2);
            // The second handle has its top bit set and is negative as a signed number, so the
            // mesh rule sees both signs.
            node.meshHandle = (k >> 9) % 2 == 0 ? 5u : 0x80000005u;
            node.firstSubMesh = uint16_t((k >> 4) % 2);
            node.lightmapIndex = uint16_t((k >> 6) % 2);
        }
    }
};

// Sorts a copy with the render-loop sort and checks it against the order and its input.
template<class Entry, class Order, class Identity>
void ExpectSortedPermutation(const std::vector<Entry>& input, const Order& order, size_t budget, Identity identity,
                             const std::string& what)
{
    // The input is left as it was, because the check below needs it and callers sort the same list
    // again under another order.
    std::vector<Entry> entries = input;
    SortRenderLoopEntries(entries.data(), entries.data() + entries.size(), budget, order);
    // is_sorted only rejects a neighbour that orders before its predecessor, so ties pass in
    // either arrangement. It would also accept a list in which one entry had overwritten another,
    // hence the identity comparison that follows.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), order)) << what;
    std::vector<int64_t> before, after;
    for (const Entry& e : input)
        before.push_back(identity(e));
    for (const Entry& e : entries)
        after.push_back(identity(e));
    // Both identity lists are put in ascending order, so they match only if the sort lost no entry
    // and duplicated none, wherever each one ended up.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << what;
}

std::string Describe(const char* order, size_t n, const KeyMix& mix, size_t budget)
{
    return std::string(order) + ", " + std::to_string(n) + " entries, " + mix.name + ", budget " + std::to_string(budget);
}
}

TEST(RenderLoopSort, EveryOrderSortsEverySizeAndKeyMixAlsoFromAnExhaustedBudget)
{
    for (size_t n : kSizes)
    {
        for (const KeyMix& mix : kKeyMixes)
        {
            // The whole budget, and none: the second goes straight to heap sort.
            for (bool exhausted : {false, true})
            {
                const size_t budget = exhausted ? 0 : n;
                // Size and mix both enter the seed, so each combination has its own keys, while
                // the full and the exhausted budget are tried on identical data.
                const uint32_t seed = 0x2545F491u ^ uint32_t(n * 7919u) ^ mix.distinct;
                Random random{seed};

                std::vector<DepthPassEntry> depth(n);
                std::vector<ReplacementPassEntry> replacement(n);
                for (size_t i = 0; i < n; ++i)
                {
                    const uint32_t k = Key(random, mix);
                    // The key's 32 bits land at bits 20 to 51 and its low four bits again at bits
                    // 60 to 63: k = 17 gives 0x1000000001100000. A comparison that dropped either
                    // half of the 64-bit key would fail on such values. The random material index
                    // settles entries with equal keys.
                    depth[i] = DepthPassEntry{uint64_t(k) << 20 | (uint64_t(k) << 60), uint32_t(i), 0, nullptr, int32_t(random.Next() % 4)};
                    // A sorting value of -1 is the largest when compared unsigned. The small
                    // ranges of key and priority make entries tie on the earlier rules: k = 6
                    // gives key 1, sorting value -1 and priority 2.
                    replacement[i] = ReplacementPassEntry{uint64_t(k % 5), uint32_t(i), 0, nullptr, 0, 0.0f,
                                                          int32_t(k % 3 == 0 ? -1 : int32_t(k % 2)), 0, uint16_t(k % 4)};
                }
                ExpectSortedPermutation(depth, DepthEntryOrder(), budget, [](const DepthPassEntry& e) { return int64_t(e.nodeIndex); },
                                        Describe("depth", n, mix, budget));
                ExpectSortedPermutation(replacement, ReplacementEntryOrder(), budget,
                                        [](const ReplacementPassEntry& e) { return int64_t(e.nodeIndex); },
                                        Describe("replacement", n, mix, budget));

                ObjectScene scene(n, mix, seed + 1, true);
                std::vector<MotionVectorTestEntry> motion(n);
                for (size_t i = 0; i < n; ++i)
                {
                    motion[i] = MotionVectorTestEntry{};
                    motion[i].objectIndex = int32_t(i);
                }
                // The entries start in a shuffled order, so the list-index rule has work to do.
                for (size_t i = n; i > 1; --i)
                    std::swap(motion[i - 1], motion[random.Next() % i]);
                // The entries carry nothing but an index, and the order reads the distance, queue
                // and node through these two pointers. The scene must therefore outlive the sort
                // and its objects must stay in place.
                const MotionVectorEntryOrder motionOrder{scene.objects.data(), scene.nodes.data()};
                ExpectSortedPermutation(motion, motionOrder, budget, [](const MotionVectorTestEntry& e) { return int64_t(e.objectIndex); },
                                        Describe("motion vectors", n, mix, budget));
                for (bool distanceSort : {false, true})
                {
                    // Here the objects themselves move. ExpectSortedPermutation sorts a copy, so
                    // scene.objects is unchanged for the second pass of this loop, and the moved
                    // objects still find their nodes by nodeIndex.
                    ExpectSortedPermutation(scene.objects, LegacyDeferredObjectOrder{scene.nodes.data(), distanceSort}, budget,
                                            [](const RenderLoopObject& o) { return int64_t(o.nodeIndex); },
                                            Describe(distanceSort ? "legacy deferred, by distance" : "legacy deferred", n, mix, budget));
                }
            }
        }
    }
}

// The 64-bit key is the same for all entries, which leaves the material index as the only thing to
// sort by. With 10000 entries and 1000 possible indices duplicates are certain, so neighbours are
// compared with less-or-equal.
TEST(RenderLoopSort, EqualDepthKeysKeepTheMaterialOrderAscending)
{
    for (size_t n : {size_t(31), size_t(65), size_t(10000)})
    {
        std::vector<DepthPassEntry> entries(n);
        Random random{99u + uint32_t(n)};
        for (size_t i = 0; i < n; ++i)
            entries[i] = DepthPassEntry{0x0123456789ABCDEFull, uint32_t(i), 3, nullptr, int32_t(random.Next() % 1000)};
        SortRenderLoopEntries(entries.data(), entries.data() + n, n, DepthEntryOrder());
        for (size_t i = 1; i < n; ++i)
            ASSERT_LE(entries[i - 1].materialIndex, entries[i].materialIndex) << n << " at " << i;
    }
}

TEST(RenderLoopSort, DrawSortKeyPacksItsFields)
{
    RenderNode node;
    node.meshHandle = 0xABCD1234u;
    node.firstSubMesh = 0x1FF;
    const float value = -2.5f;  // bit pattern 0xC0200000: top 10 bits 0x300
    node.subMeshCount = 0;
    // From the top: 0x107 keeps only its low byte 07, the next 14 bits are all ones because the
    // node has no submeshes, then come the value's ten bits 0x300. The lowest 16 bits are the mesh
    // handle's low half, 0x1234.
    EXPECT_EQ(MakeDrawSortKey(node, 0x1FE, value, 0x107), 0x07FFFF00FFFF1234ull);
    node.subMeshCount = 2;
    // With submeshes present, the 14 bits under the top byte take the mesh handle's low bits
    // instead of ones. Such draws group by mesh before the distance bits count.
    EXPECT_EQ(MakeDrawSortKey(node, 0x1FE, value, 0x107) >> 42, (0x07ull << 14) | 0x1234u);
    // A nearer object (less negative z) has the smaller key.
    EXPECT_LT(MakeDrawSortKey(node, 2, -1.0f, 0), MakeDrawSortKey(node, 2, -8.0f, 0));
}

namespace
{
// The object and node fields the motion-vector and legacy deferred orders read.
struct ObjectFields
{
    // The defaults are equal on both sides of a pair, so a pair names only the fields it is about.
    // The pairs use designated initializers, which must follow declaration order, so moving a
    // field here breaks them.
    int32_t sortingValue = 0;
    uint16_t queue = 2000;
    float distance = -1.0f;
    uint32_t instancing = 4;
    uint16_t priority = 0;
    // A nonzero count makes the legacy deferred order treat the object as batched, and batched
    // objects are compared by other fields than unbatched ones.
    uint16_t subMeshCount = 0;
    uint32_t batching = 3;
    uint32_t mesh = 7;
    uint16_t firstSubMesh = 0;
    uint16_t lightmap = 0;
    uint16_t dynamicLightmap = 0;
};

// Two objects (list indices 0 and 1) on nodes 0 and 1, and whether the first orders first.
struct FieldsPair
{
    const char* rule;
    bool aFirst;
    // Read only for the legacy deferred order; the motion-vector pairs leave it false.
    bool distanceSort;
    ObjectFields a, b;
};

struct TwoObjects
{
    std::vector<RenderLoopObject> objects;
    // Written with an equals sign because a member initializer cannot use parentheses, and braces
    // around the 2 could be taken for a list of elements.
    std::vector<RenderNode> nodes = std::vector<RenderNode>(2);

    TwoObjects(const ObjectFields& a, const ObjectFields& b)
    {
        for (int i = 0; i < 2; ++i)
        {
            const ObjectFields& f = i == 0 ? a : b;
            RenderLoopObject object = MakeObject(uint32_t(i));
            object.sortingValue = f.sortingValue;
            object.renderQueue = f.queue;
            object.sortDistance = f.distance;
            object.batchingKey = f.batching;
            object.instancingKey = f.instancing;
            objects.push_back(object);
            RenderNode& node = nodes[size_t(i)];
            node.priority = f.priority;
            node.subMeshCount = f.subMeshCount;
            node.meshHandle = f.mesh;
            node.firstSubMesh = f.firstSubMesh;
            node.lightmapIndex = f.lightmap;
            node.lightmapIndexDynamic = f.dynamicLightmap;
        }
    }
};
}

// Each pair is asked both ways round and must give opposite answers, so a rule that wrongly
// reports a tie fails too. Many pairs also set a lower-ranked field in favour of the other side,
// which shows that the earlier rule wins.
TEST(RenderLoopSort, EachOrderBreaksTiesRuleByRule)
{
    struct Case
    {
        const char* rule;
        bool aFirst;
    };
    // Replacement entries.
    {
        auto entry = [](int32_t sortingValue, uint64_t key, uint16_t priority) {
            return ReplacementPassEntry{key, 0, 0, nullptr, 0, 0.0f, sortingValue, 0, priority};
        };
        const ReplacementEntryOrder order;
        struct Pair
        {
            Case c;
            ReplacementPassEntry a, b;
        };
        // Unsigned, -1 is 0xFFFFFFFF and sorts after 1 even though its key is the smaller one. In
        // the second pair key 1 wins over key 2 despite the lower priority.
        const Pair pairs[] = {
            {{"sorting value compares unsigned", false}, entry(-1, 0, 0), entry(1, 9, 9)},
            {{"then the key ascending", true}, entry(4, 1, 0), entry(4, 2, 9)},
            {{"then the priority descending", true}, entry(4, 2, 7), entry(4, 2, 6)},
        };
        for (const Pair& p : pairs)
        {
            EXPECT_EQ(order(p.a, p.b), p.c.aFirst) << p.c.rule;
            EXPECT_EQ(order(p.b, p.a), !p.c.aFirst) << p.c.rule;
        }
        // Identical entries must not order before one another; a sort relies on this strictness.
        EXPECT_FALSE(order(entry(4, 2, 7), entry(4, 2, 7)));
    }
    // Motion-vector entries, through their objects and nodes.
    {
        // The top 8 bits of 1.0 are 0x3F and those of 4.0 are 0x40, so they differ, while -1.5 and
        // -1.75 share 0xBF and fall through to the full distance. Infinity and this NaN share
        // 0x7F. By raw bits the NaN's 0x7F would come before the 0xBF of -1.0, so NaN needs a rule
        // of its own to come last.
        const FieldsPair pairs[] = {
            {"sorting value compares unsigned", false, false, {.sortingValue = -5}, {.sortingValue = 3}},
            {"render queue compares signed", true, false, {.queue = 0xFFFF}, {}},
            {"top 8 bits of the distance ascending", true, false, {.distance = 1.0f}, {.distance = 4.0f, .instancing = 9, .priority = 9}},
            {"instancing key descending", true, false, {.instancing = 5}, {.priority = 9}},
            {"distance descending", true, false, {.distance = -1.5f}, {.distance = -1.75f, .priority = 9}},
            {"a NaN distance after a number of the same top bits", true, false, {.distance = INFINITY}, {.distance = kLoopSortNaN, .priority = 9}},
            {"a positive NaN distance after a negative number", true, false, {.distance = -1.0f}, {.distance = kLoopSortNaN, .instancing = 9}},
            {"priority descending", true, false, {.distance = -1.5f, .priority = 3}, {.distance = -1.5f, .priority = 2}},
            {"then the list index", true, false, {.distance = kLoopSortNaN, .priority = 3}, {.distance = kLoopSortNaN, .priority = 3}},
        };
        for (const FieldsPair& p : pairs)
        {
            TwoObjects two(p.a, p.b);
            const MotionVectorEntryOrder order{two.objects.data(), two.nodes.data()};
            // The arguments are positions in the object list, so the rules can be checked without
            // building any entries.
            EXPECT_EQ(order.ObjectOrdersBefore(0, 1), p.aFirst) << p.rule;
            EXPECT_EQ(order.ObjectOrdersBefore(1, 0), !p.aFirst) << p.rule;
        }
    }
    // Legacy deferred objects, with the node fields that decide them.
    {
        // In the lightmap pair the two indices form one word with the dynamic one in the high
        // half: 9 against 0x10000, so the first object wins. The pair without distance sorting has
        // distances 1 and 4, which would favour the first object, but the lightmap index 9 against
        // 0 puts the second one first.
        const FieldsPair pairs[] = {
            {"sorting value compares unsigned", false, true, {.sortingValue = -1}, {}},
            {"render queue compares signed", true, true, {.queue = 0x8000}, {}},
            {"with distance sorting, top 8 bits ascending", true, true, {.distance = 1.0f, .lightmap = 9}, {.distance = 4.0f}},
            {"without it the top bits are skipped", false, false, {.distance = 1.0f, .lightmap = 9}, {.distance = 4.0f}},
            {"with distance sorting, a positive NaN after a negative number", true, true, {.distance = -1.0f, .lightmap = 9}, {.distance = kLoopSortNaN}},
            {"batched: batching key", true, true, {.subMeshCount = 1, .batching = 1, .mesh = 9}, {.subMeshCount = 2, .batching = 2, .mesh = 1}},
            {"batched: mesh compares signed", true, true, {.subMeshCount = 1, .mesh = 0x80000000u}, {.subMeshCount = 1, .mesh = 1}},
            {"batched: first submesh", true, true, {.subMeshCount = 1, .firstSubMesh = 0}, {.priority = 5, .subMeshCount = 1, .firstSubMesh = 1}},
            {"a batched object before an unbatched one", true, true, {.subMeshCount = 1, .batching = 9}, {.batching = 0}},
            {"unbatched: lightmap word, dynamic index high", true, true, {.lightmap = 9}, {.dynamicLightmap = 1}},
            {"unbatched: batching key", true, true, {.batching = 1}, {}},
            {"unbatched: instancing key descending", true, true, {.instancing = 5}, {}},
            {"unbatched: distance descending", true, true, {.distance = -0.75f}, {}},
            {"unbatched: a NaN distance after a number", true, false, {}, {.distance = kLoopSortNaN}},
            {"unbatched: at equal distances, priority descending", true, true, {.priority = 2}, {}},
        };
        for (const FieldsPair& p : pairs)
        {
            TwoObjects two(p.a, p.b);
            const LegacyDeferredObjectOrder order{two.nodes.data(), p.distanceSort};
            EXPECT_EQ(order(two.objects[0], two.objects[1]), p.aFirst) << p.rule;
            EXPECT_EQ(order(two.objects[1], two.objects[0]), !p.aFirst) << p.rule;
        }
    }
    // The distance flag by the camera's opaque sort mode.
    EXPECT_TRUE(LegacyDeferredSortsByDistance(1, true));
    EXPECT_FALSE(LegacyDeferredSortsByDistance(2, false));
    // Mode 0 follows the opposite of the flag. Modes 1 and 2 are tested with the flag value that
    // would give the other answer under mode 0, so they are seen to override it.
    EXPECT_TRUE(LegacyDeferredSortsByDistance(0, false));
    EXPECT_FALSE(LegacyDeferredSortsByDistance(0, true));
}

TEST(RenderLoopSort, EntriesEqualUpToThePriorityComeOutInListOrderAndNaNDistancesLast)
{
    // Distances of the same top 8 bits as NaN (infinity and the largest floats), so the distance
    // rule decides; the NaN ones tie and fall to the list index.
    const float distances[] = {kLoopSortNaN, 2e38f, INFINITY, kLoopSortNaN, 3e38f, 2e38f, kLoopSortNaN};
    const size_t n = sizeof(distances) / sizeof(distances[0]);
    std::vector<RenderLoopObject> objects;
    std::vector<RenderNode> nodes(n);
    for (size_t i = 0; i < n; ++i)
    {
        RenderLoopObject object = MakeObject(uint32_t(i));
        object.sortDistance = distances[i];
        objects.push_back(object);
    }
    std::vector<MotionVectorTestEntry> entries(n);
    // The entries start in descending index order, so entries that tie on distance come out
    // ascending only if the index rule is applied.
    for (size_t i = 0; i < n; ++i)
        entries[i].objectIndex = int32_t(n - 1 - i);
    SortRenderLoopEntries(entries.data(), entries.data() + n, n, MotionVectorEntryOrder{objects.data(), nodes.data()});
    std::vector<int32_t> order;
    for (const MotionVectorTestEntry& e : entries)
        order.push_back(e.objectIndex);
    // Descending by distance: infinity at index 2, 3e38 at 4, the two 2e38 at 1 and 5 in index
    // order, then the NaN ones at 0, 3 and 6.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 1, 5, 0, 3, 6}));
}

namespace
{
// A pass whose one job checks, when it runs, that the sort job before it has finished.
struct SortedPass : GfxDeviceAsyncCommand::Arg
{
    SortedPass() : Arg(kMemTempJobAlloc) {}
    // The sort job works on this storage in place through raw pointers, so the vector must not be
    // resized or freed between scheduling and the end of the pass.
    std::vector<DepthPassEntry> entries;
};

struct CheckingScratch : GfxDeviceAsyncCommand::ArgScratch
{
    // The scratch keeps a reference, so the log must outlive it. The log has no lock: it relies on
    // a pass having one job, with the cleanup after it, and more jobs would write to it
    // concurrently.
    explicit CheckingScratch(std::vector<std::string>& log) : ArgScratch(kMemTempJobAlloc), log(log) {}
    void ThreadedCleanup() override
    {
        // Logged ahead of the base cleanup, so the entry shows the device pointer as the cleanup
        // finds it.
        log.push_back(device != nullptr ? "cleanup with device" : "cleanup without device");
        ArgScratch::ThreadedCleanup();
    }
    std::vector<std::string>& log;
};

void CheckSortedJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    // Both casts are unchecked, so this function may only be run with a CheckingScratch and a
    // SortedPass.
    CheckingScratch& checking = static_cast<CheckingScratch&>(*scratch);
    const std::vector<DepthPassEntry>& entries = static_cast<const SortedPass*>(arg)->entries;
    checking.log.push_back(std::is_sorted(entries.begin(), entries.end(), DepthEntryOrder()) ? "job saw sorted entries"
                                                                                              : "job saw unsorted entries");
}
}

// In each round the gate holds back the sort, the sort's fence holds back the pass, and the log
// shows what the pass's job found. Several rounds on one device show that fences and passes work
// again after earlier use.
TEST(RenderLoopSort, SortJobsRunOnTheWorkersAndPassesRunAfterTheirFence)
{
    JobWorkersScope workers(3);
    RecordingGfxDevice device;
    for (int round = 0; round < 4; ++round)
    {
        SortedPass* pass = ZELKO_NEW(SortedPass, kMemTempJobAlloc)();
        Random random{1234u + uint32_t(round)};
        pass->entries.resize(20000);
        // Only 64 keys for 20000 entries, so the material index has to order long runs of equal
        // keys.
        for (size_t i = 0; i < pass->entries.size(); ++i)
            pass->entries[i] = DepthPassEntry{random.Next() % 64, uint32_t(i), 0, nullptr, int32_t(random.Next() % 8)};

        // A job before the sort keeps it waiting, so the device really has a fence to wait on.
        std::atomic<bool> release{false};
        JobFence gate;
        // The gate runs other jobs while it waits instead of holding its thread idle. The lambda
        // captures nothing and receives the flag as a pointer, so the flag must live until the
        // gate job has ended.
        ScheduleJob(gate, [](void* flag) {
            while (!static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_acquire))
                ExecuteOneJob();
        }, &release);
        JobFence sortFence;
        ScheduleSortRenderLoopEntries(sortFence, pass->entries.data(), pass->entries.data() + pass->entries.size(),
                                      DepthEntryOrder(), gate);
        // This cannot depend on timing: the sort waits for the gate, and the gate cannot end
        // before the flag is set on the next line. Setting the flag earlier would make the check a
        // race.
        EXPECT_FALSE(IsFenceDone(sortFence));
        release.store(true, std::memory_order_release);

        std::vector<std::string> log;
        CheckingScratch* scratch = ZELKO_NEW(CheckingScratch, kMemTempJobAlloc)(log);
        GfxDeviceAsyncCommand::ArgScratch* scratches[] = {scratch};
        device.ExecuteAsyncJobs(1, &CheckSortedJob, scratches, pass, sortFence);
        EXPECT_TRUE(IsFenceDone(sortFence));
        // The whole log is compared, so a missing cleanup, a second run of the job or a cleanup
        // ahead of the job would fail as well.
        EXPECT_EQ(log, (std::vector<std::string>{"job saw sorted entries", "cleanup with device"}));
        // The device is set during cleanup and null again afterwards. The scratch can still be
        // read here because the test gives up its reference only further down.
        EXPECT_EQ(scratch->device, nullptr);
        // The device lives across the rounds and its list of passes keeps growing, so the newest
        // pass is the last one.
        ASSERT_EQ(device.GetAsyncPasses().size(), size_t(round + 1));
        EXPECT_EQ(device.GetAsyncPasses().back().arg, pass);
        EXPECT_EQ(device.GetAsyncPasses().back().jobCount, 1);
        scratch->Release();
        pass->Release();
        // The gate job uses this round's flag, so its fence is settled before the flag goes out of
        // scope.
        SyncFence(gate);
    }
}
