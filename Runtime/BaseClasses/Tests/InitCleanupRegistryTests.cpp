/*
 * Checks the registry that runs initializers in ascending order and cleanups in descending order,
 * the lazily created static object, and one engine table that the registry resets. Callbacks
 * append to a shared list of strings, so a whole pass can be compared at once. The registry is
 * global and its passes also run the engine's own nodes, so a test that runs the cleanups finishes
 * with an initialize pass to leave the engine usable for the next one. A node is cleaned up only
 * after an initialize pass has seen it, which makes the order of the two calls matter.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"

namespace
{
    std::vector<std::string> s_RegistryCalls;

    // The name travels as the node's user pointer, which is how one pair of callbacks serves many
    // nodes.
    void Initialize(void* name) { s_RegistryCalls.push_back(std::string("init ") + static_cast<const char*>(name)); }
    void Cleanup(void* name) { s_RegistryCalls.push_back(std::string("cleanup ") + static_cast<const char*>(name)); }

    // Test nodes are registered for one test and unlinked again, beside the engine's own nodes,
    // which run in the same passes.
    class InitCleanupRegistryTest : public ::testing::Test
    {
    protected:
        void SetUp() override { s_RegistryCalls.clear(); }
        // The nodes are members of the fixture and die with it, so they must leave the global list
        // first. A test that unregisters its own nodes has to clear m_Registered, or they would be
        // unlinked twice.
        void TearDown() override
        {
            for (InitCleanupRegistry::Node* node : m_Registered)
                InitCleanupRegistry::Unregister(*node);
        }
        InitCleanupRegistry::Node& Add(int order, const char* name, bool withInitialize = true, bool withCleanup = true)
        {
            m_Nodes.emplace_back();
            InitCleanupRegistry::Node& node = m_Nodes.back();
            // Either callback may be null. The cast only drops const to fit the void pointer; the
            // callbacks read the name and never write it.
            InitCleanupRegistry::Register(node, withInitialize ? &Initialize : nullptr, withCleanup ? &Cleanup : nullptr, order,
                                          const_cast<char*>(name));
            m_Registered.push_back(&node);
            return node;
        }

        std::deque<InitCleanupRegistry::Node> m_Nodes;   // stable addresses: the list links them
        std::vector<InitCleanupRegistry::Node*> m_Registered;
    };
}

TEST_F(InitCleanupRegistryTest, InitializersRunAscendingCleanupsDescendingOnlyForInitializedNodes)
{
    InitCleanupRegistry::Node& late = Add(1, "1");
    Add(-1, "-1");
    Add(0, "0");
    InitCleanupRegistry::Node& bare = Add(5, "bare", false, false);
    // This node has only a cleanup. The initialize pass calls nothing for it but still marks it,
    // so its cleanup runs later.
    Add(-1000000, "keys", false, true);

    InitCleanupRegistry::RunCleanups();
    EXPECT_TRUE(s_RegistryCalls.empty()) << "nothing was initialized yet";

    InitCleanupRegistry::RunInitializers();
    EXPECT_EQ(s_RegistryCalls, (std::vector<std::string>{ "init -1", "init 0", "init 1" }));
    EXPECT_TRUE(late.initialized);
    EXPECT_TRUE(bare.initialized);

    s_RegistryCalls.clear();
    // The others are already marked as initialized, so a second pass reaches only this node.
    Add(0, "new");
    InitCleanupRegistry::RunInitializers();
    EXPECT_EQ(s_RegistryCalls, (std::vector<std::string>{ "init new" }));

    s_RegistryCalls.clear();
    InitCleanupRegistry::RunCleanups();
    // From the highest order down: bare (5) has no callback and logs nothing, then come 1, the two
    // nodes of order 0, -1 and keys, which makes five entries with "-1" at index 3.
    ASSERT_EQ(s_RegistryCalls.size(), 5u);
    EXPECT_EQ(s_RegistryCalls[0], "cleanup 1");
    EXPECT_EQ(s_RegistryCalls[3], "cleanup -1");
    EXPECT_EQ(s_RegistryCalls[4], "cleanup keys");
    EXPECT_FALSE(late.initialized);
    EXPECT_FALSE(bare.initialized);

    s_RegistryCalls.clear();
    InitCleanupRegistry::RunCleanups();
    EXPECT_TRUE(s_RegistryCalls.empty());
    // The cleanup passes also took down the engine's own nodes, and this brings them back for the
    // tests that follow.
    InitCleanupRegistry::RunInitializers();
}

TEST_F(InitCleanupRegistryTest, NodesOfOneOrderInitializeAsRegisteredAndCleanUpTheOtherWay)
{
    // Enough nodes that an unstable sort would mix them, and one registered between the passes.
    static const char* const kNames[] = {"e0",  "e1",  "e2",  "e3",  "e4",  "e5",  "e6",  "e7",  "e8",  "e9",
                                         "e10", "e11", "e12", "e13", "e14", "e15", "e16", "e17", "e18", "e19",
                                         "e20", "e21", "e22", "e23", "e24", "e25", "e26", "e27", "e28", "e29"};
    const int kOrder = 777;
    std::vector<std::string> initializations, cleanups;
    for (const char* name : kNames)
    {
        Add(kOrder, name);
        initializations.push_back(std::string("init ") + name);
        // Inserting at the front builds the reverse order as it goes, from e29 down to e0.
        cleanups.insert(cleanups.begin(), std::string("cleanup ") + name);
    }
    Add(kOrder + 1, "after");
    Add(kOrder - 1, "before");
    InitCleanupRegistry::RunInitializers();
    initializations.insert(initializations.begin(), "init before");
    initializations.push_back("init after");
    EXPECT_EQ(s_RegistryCalls, initializations);

    s_RegistryCalls.clear();
    // Registered after the pass, so it is initialized alone, yet it shares order 777 and, as the
    // newest node, must be cleaned up before e29.
    Add(kOrder, "late");
    InitCleanupRegistry::RunInitializers();
    EXPECT_EQ(s_RegistryCalls, (std::vector<std::string>{"init late"}));

    s_RegistryCalls.clear();
    InitCleanupRegistry::RunCleanups();
    // Each insert goes to the front, so "late" is put in before "after". The result is after
    // (778), late, e29 to e0, before (776).
    cleanups.insert(cleanups.begin(), "cleanup late");
    cleanups.insert(cleanups.begin(), "cleanup after");
    cleanups.push_back("cleanup before");
    EXPECT_EQ(s_RegistryCalls, cleanups);
    InitCleanupRegistry::RunInitializers();
}

TEST_F(InitCleanupRegistryTest, UnregisterRelinksTheListAroundTheNode)
{
    InitCleanupRegistry::Node* const before = InitCleanupRegistry::GetHead();
    InitCleanupRegistry::Node& a = Add(0, "a");
    InitCleanupRegistry::Node& b = Add(0, "b");
    InitCleanupRegistry::Node& c = Add(0, "c");
    // Registering puts a node at the front, so the list reads c, b, a and then whatever was there
    // before.
    EXPECT_EQ(InitCleanupRegistry::GetHead(), &c);

    // Takes a node out of the middle, then the head, then the last test node, so each way of
    // relinking the neighbours and the head is covered.
    InitCleanupRegistry::Unregister(b);
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(a.previous, &c);
    InitCleanupRegistry::Unregister(c);
    EXPECT_EQ(InitCleanupRegistry::GetHead(), &a);
    EXPECT_EQ(a.previous, nullptr);
    InitCleanupRegistry::Unregister(a);
    EXPECT_EQ(InitCleanupRegistry::GetHead(), before);
    // All three are already unlinked, so TearDown must find nothing left to unregister.
    m_Registered.clear();
}

namespace
{
    // Atomic because constructors could run on several threads at once if the object under test
    // let them.
    std::atomic<int> s_Constructed{0};
    struct Counted
    {
        Counted() { ++s_Constructed; }
        int value = 7;
    };
}

TEST(LazyStaticObject, CreatesOneObjectOnFirstUseAndAgainAfterDestroy)
{
    s_Constructed = 0;
    // The area name is cut to 31 characters, which here ends exactly after "longer"; the object
    // name fits and stays whole.
    LazyStaticObject<Counted> record(kMemUtility, "An area name that is far longer than thirty-one", "Objects");
    EXPECT_STREQ(record.GetAreaName(), "An area name that is far longer");
    EXPECT_EQ(strlen(record.GetAreaName()), 31u);
    EXPECT_STREQ(record.GetObjectName(), "Objects");
    // Asking with Get does not create the object; only GetOrCreate does.
    EXPECT_EQ(record.Get(), nullptr);

    std::vector<std::thread> threads;
    std::atomic<Counted*> seen[4] = {};
    // Four threads race for the first use. One constructor call may happen, and all four must see
    // the same address. The index is captured by value because the loop changes it while threads
    // are starting.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[i] = &record.GetOrCreate(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(s_Constructed, 1);
    for (auto& p : seen)
        EXPECT_EQ(p.load(), record.Get());
    EXPECT_EQ(record.Get()->value, 7);

    record.Destroy();
    EXPECT_EQ(record.Get(), nullptr);
    record.GetOrCreate();
    EXPECT_EQ(s_Constructed, 2);
    record.Destroy();
}

// State an engine table gathers during a run is the registry's to reset: the vertex formats one
// run made go with its cleanup, and the next run starts from an empty map.
TEST(EngineStateBetweenRuns, TheCleanupPassForgetsTheVertexFormatsARunMade)
{
    // A run begins with the initialize pass; only nodes it has seen are cleaned up, so the test
    // must not depend on another test having run it first.
    InitCleanupRegistry::RunInitializers();
    VertexChannelsInfo positionsOnly;
    // Only channel 0 is described, which is why the format at the end reports the channel mask 1
    // << 0 = 1.
    positionsOnly.channels[0] = ChannelInfo{0, 0, 0, 3};
    MeshVertexFormat* format = MeshVertexFormatManager::GetMeshVertexFormat(positionsOnly);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(MeshVertexFormatManager::GetMeshVertexFormat(positionsOnly), format);
    // At least one and not exactly one, since other code may have asked for formats earlier in the
    // run.
    EXPECT_GE(MeshVertexFormatManager::GetFormatCount(), 1u);

    // The pointer held in format is not used past this pass, as the table has let go of its
    // formats; the last check asks for a new one.
    InitCleanupRegistry::RunCleanups();
    EXPECT_EQ(MeshVertexFormatManager::GetFormatCount(), 0u);
    InitCleanupRegistry::RunInitializers();
    EXPECT_EQ(MeshVertexFormatManager::GetFormatCount(), 0u) << "made afresh";
    EXPECT_EQ(MeshVertexFormatManager::GetMeshVertexFormat(positionsOnly)->GetAvailableChannels(), 1u);
}
