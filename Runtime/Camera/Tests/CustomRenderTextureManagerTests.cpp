// The custom render texture manager's frame over the recording device: nothing made without
// textures, its copy material and depth state made once on the first frame holding one, the queues, the once-per-frame guard and the forced call, the
// player-loop step that runs it only while the device is valid, and the device's resource
// rebuild that makes its resources again; and, over real render textures, the update and
// initialization passes with their batches, images, realtime periods and face masks, the second
// buffers of double-buffered textures, the zone arrays' 16 entries and the dependencies found
// through the materials' textures.
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/Camera/CustomRenderTextureManager.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// The recording device with a validity the test sets.
class ValidityDevice : public RecordingGfxDevice
{
public:
    // Read through the virtual IsValidState, so a test can flip the public flag between two calls
    // of the player-loop step. It starts true, which leaves tests that don't touch it with a
    // working device.
    bool IsValidState() const override { return valid; }
    bool valid = true;
};

// A custom render texture as the manager reads it, with the modes a test sets.
struct TestTexture : CustomRenderTextureSource
{
    // Mode 0 is worked on request through the queues, and mode 1 runs by itself each frame and is
    // refused by the matching queue. The manager reads both modes through these virtuals, so a
    // test must set the fields before it adds or queues the texture.
    int32_t GetUpdateMode() const override { return updateMode; }
    int32_t GetInitializationMode() const override { return initializationMode; }
    int32_t updateMode = 0;
    int32_t initializationMode = 0;
};

// A fresh manager over the recording device, with "Hidden/BlitCopy" made for it; the frame count
// and the manager's material are put back afterwards.
class CustomRenderTextureManagerFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleanup followed by initialization drops whatever an earlier test left in the manager
        // and puts the last frame back to -1.
        CleanupCustomRenderTextureManager();
        InitializeCustomRenderTextureManager();
        m_Device.SetCreatesRecordedPrograms(true);
        // The shader has to exist before the first frame with a texture, because the manager makes
        // its copy material from it then.
        m_Copy = CreateShaderWithPasses("Hidden/BlitCopy", 1, {"_MainTex"});
        m_SavedFrame = GetTimeManager().GetFrameCount();
        // A known count other than the fresh manager's -1, so the first unforced Update of each
        // test counts as a new frame.
        GetTimeManager().SetFrameCount(100);
    }
    void TearDown() override
    {
        // The material is fetched while the manager still exists and destroyed before the shader
        // it was made from. It is null when a test never ran a frame with a texture.
        if (Material* material = Manager().GetBlitMaterial())
            DestroyObjectImmediately(material);
        CleanupCustomRenderTextureManager();
        InitializeCustomRenderTextureManager();
        DestroyObjectImmediately(m_Copy);
        GetTimeManager().SetFrameCount(m_SavedFrame);
    }
    static CustomRenderTextureManager& Manager() { return *CustomRenderTextureManager::Get(); }

    // Declared before the scope that installs it, so it is constructed first and destroyed last.
    // As both are members, the device is in place before SetUp and stays there until after
    // TearDown.
    ValidityDevice m_Device;
    GfxDeviceScope m_DeviceScope{m_Device};
    Shader* m_Copy = nullptr;
    int m_SavedFrame = 0;
};

TEST_F(CustomRenderTextureManagerFrame, AFrameWithoutTexturesMakesNothingAndTheFirstWithOneMakesTheResourcesOnce)
{
    EXPECT_EQ(Manager().GetLastFrame(), -1);
    // Taken as a baseline instead of expecting zero, since only the growth caused by the manager
    // matters here.
    const size_t deviceStates = m_Device.GetStateObjectCount();
    Manager().Update(false);
    EXPECT_EQ(Manager().GetLastFrame(), 100);
    EXPECT_FALSE(Manager().HasBlitResources()) << "a run without textures makes no object";
    EXPECT_EQ(Manager().GetBlitMaterial(), nullptr);
    EXPECT_EQ(m_Device.GetStateObjectCount(), deviceStates);

    TestTexture texture;
    Manager().AddTexture(&texture);
    // The second add of the same pointer must have no effect, otherwise the texture would be
    // worked on twice a frame.
    Manager().AddTexture(&texture);
    EXPECT_EQ(Manager().GetTextures().size(), 1u) << "a texture is held once";
    // The empty run has already used up frame 100, so an unforced Update would return early
    // without a new count.
    GetTimeManager().SetFrameCount(101);
    Manager().Update(false);
    ASSERT_TRUE(Manager().HasBlitResources());
    Material* material = Manager().GetBlitMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), m_Copy);
    EXPECT_EQ(material->GetHideFlags(), 61u);
    const DeviceDepthState* depth = Manager().GetDepthState();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->sourceState.depthWrite, 0);
    EXPECT_EQ(depth->sourceState.depthFunc, 8);

    // Later frames, and a forced call, make nothing more.
    const int32_t materialID = material->GetInstanceID();
    const size_t states = m_Device.GetStateObjectCount();
    // Both rounds use count 102. The unforced one runs because 102 differs from 101; the second
    // meets the same count again and runs only because it is forced.
    for (bool force : {false, true})
    {
        GetTimeManager().SetFrameCount(102);
        Manager().Update(force);
        EXPECT_EQ(Manager().GetBlitMaterial()->GetInstanceID(), materialID) << "forced " << force;
        EXPECT_EQ(m_Device.GetStateObjectCount(), states) << "forced " << force;
    }
    // The manager holds a raw pointer to this local, so it has to be taken out before the test's
    // scope ends.
    Manager().RemoveTexture(&texture);
    EXPECT_TRUE(Manager().GetTextures().empty());
}

// Blocks and bytes held by the engine's label allocators.
std::pair<int64_t, size_t> EngineMemory()
{
    // Adds up all registered allocators, so memory that a frame keeps shows in the totals
    // whichever allocator served it.
    const MemoryManager& manager = GetMemoryManager();
    std::pair<int64_t, size_t> held{0, 0};
    for (int index = 0; index < manager.GetAllocatorCount(); ++index)
    {
        held.first += manager.GetRegisteredAllocator(index)->GetNumberOfAllocations();
        held.second += manager.GetRegisteredAllocator(index)->GetAllocatedMemorySize();
    }
    return held;
}

TEST_F(CustomRenderTextureManagerFrame, AnEmptyFrameKeepsNoMemoryAndCallsNoDevice)
{
    // Runs before the baseline is taken, so that memory needed once by a first frame is not
    // counted against the later ones.
    Manager().Update(false);
    m_Device.ClearCalls();
    const std::pair<int64_t, size_t> before = EngineMemory();
    // The frame count stays at 100 throughout, so the calls must be forced; unforced they would
    // return at the guard and prove nothing.
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update(true);
    // Other threads (the batch deleter finishing earlier tests' objects) may free meanwhile, so
    // the frames must only not add to what the allocators hold.
    const std::pair<int64_t, size_t> after = EngineMemory();
    EXPECT_LE(after.first, before.first);
    EXPECT_LE(after.second, before.second);
    EXPECT_TRUE(m_Device.GetCalls().empty()) << m_Device.CallsText();
    EXPECT_TRUE(Manager().GetRealtimeUpdates().empty());
    EXPECT_TRUE(Manager().GetRealtimeInitializations().empty());
}

// The guard leaves queued work alone instead of dropping it: the two updates and one
// initialization queued after frame 100's run survive the second unforced call and are emptied by
// the forced one.
TEST_F(CustomRenderTextureManagerFrame, WorksOncePerFrameUnlessForced)
{
    TestTexture texture;
    Manager().AddTexture(&texture);
    Manager().Update(false);
    // A count of 2 becomes two entries in the queue, not one entry with a counter, which is why
    // the size is checked against 2.
    Manager().QueueUpdate(&texture, 2);
    Manager().QueueInitialization(&texture);
    Manager().Update(false);
    EXPECT_EQ(Manager().GetPendingUpdates().size(), 2u) << "the frame's work is done";
    EXPECT_EQ(Manager().GetPendingInitializations().size(), 1u);
    Manager().Update(true);
    EXPECT_TRUE(Manager().GetPendingUpdates().empty()) << "a forced call works again";
    EXPECT_TRUE(Manager().GetPendingInitializations().empty());
    Manager().QueueUpdate(&texture, 1);
    // Going back from 100 to 99 shows that the guard tests for a different count, not a larger
    // one. With a "greater than" test, the manager would stand still after the count is reset.
    GetTimeManager().SetFrameCount(99);
    Manager().Update(false);
    EXPECT_TRUE(Manager().GetPendingUpdates().empty()) << "any other frame count is a new frame";
    EXPECT_EQ(Manager().GetLastFrame(), 99);
    Manager().RemoveTexture(&texture);
}

// Neither queue asks whether the texture was added to the manager: all three are queued here
// without AddTexture.
TEST_F(CustomRenderTextureManagerFrame, QueuesSkipWhatRunsEveryFrameAndInitializeOnce)
{
    TestTexture onRequest, realtime, everyFrame;
    realtime.updateMode = 1;
    everyFrame.initializationMode = 1;
    Manager().QueueUpdate(&onRequest, 3);
    Manager().QueueUpdate(&realtime, 2);
    Manager().QueueUpdate(&onRequest, 0);
    Manager().QueueUpdate(&onRequest, -1);
    // The sum is 3 for onRequest, nothing for the realtime texture, and nothing for the counts 0
    // and -1.
    EXPECT_EQ(Manager().GetPendingUpdates().size(), 3u) << "a realtime texture is never queued; no count below 1 queues";
    // Being realtime concerns updates only, so that texture may still queue an initialization. The
    // order of the two entries is the order of the first requests.
    for (TestTexture* texture : {&onRequest, &onRequest, &realtime, &everyFrame})
        Manager().QueueInitialization(texture);
    ASSERT_EQ(Manager().GetPendingInitializations().size(), 2u) << "once each, never one that initializes every frame";
    EXPECT_EQ(Manager().GetPendingInitializations()[0], &onRequest);
    EXPECT_EQ(Manager().GetPendingInitializations()[1], &realtime);
    // Removal also works for a texture that was never added, and it takes out all three queued
    // updates at once, not just the first.
    Manager().RemoveTexture(&onRequest);
    EXPECT_EQ(Manager().GetPendingUpdates().size(), 0u) << "a texture leaving the manager leaves its queues";
    EXPECT_EQ(Manager().GetPendingInitializations().size(), 1u);
    // Its initialization is still queued as a raw pointer to a local. The everyFrame texture was
    // never accepted by a queue, so it needs no removal.
    Manager().RemoveTexture(&realtime);
}

TEST_F(CustomRenderTextureManagerFrame, ThePlayerLoopStepRunsTheFrameOnlyWhileTheDeviceIsValid)
{
    // The manager's initialization fills this slot. Calling the function from the table follows
    // the path of the player loop, including the validity check that a direct Update would bypass.
    PlayerLoopFunction step = GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPostLateUpdateUpdateCustomRenderTextures];
    ASSERT_NE(step, nullptr);
    m_Device.valid = false;
    step();
    // The skipped step must not record the frame either. If it stored 100, the next step, run at
    // the same count with a valid device, would be turned away by the once-per-frame guard.
    EXPECT_EQ(Manager().GetLastFrame(), -1) << "no work without a valid device";
    m_Device.valid = true;
    step();
    EXPECT_EQ(Manager().GetLastFrame(), 100);

    CleanupCustomRenderTextureManager();
    EXPECT_EQ(GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPostLateUpdateUpdateCustomRenderTextures], nullptr)
        << "the cleanup removes the step";
    // TearDown reaches through Manager() again, so a manager has to be back in place before the
    // test ends.
    InitializeCustomRenderTextureManager();
}

TEST_F(CustomRenderTextureManagerFrame, TheDeviceResourceRebuildMakesTheResourcesAgainAndRedrawsEveryTexture)
{
    CallbackArray<>& recreate = GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks);
    ASSERT_TRUE(recreate.IsRegistered(&CustomRenderTextureManager::OnDeviceResourcesRebuilt));
    // Invoked through the device's callback list, so the registration is exercised along with the
    // function.
    recreate.Invoke();
    EXPECT_FALSE(Manager().HasBlitResources()) << "nothing made before makes nothing";

    TestTexture texture;
    Manager().AddTexture(&texture);
    Manager().Update(false);
    // Destroying the material behind the manager's back stands in for its loss with the device.
    // The getter must then give null, not a pointer to the destroyed object.
    DestroyObjectImmediately(Manager().GetBlitMaterial());
    ASSERT_EQ(Manager().GetBlitMaterial(), nullptr);
    recreate.Invoke();
    ASSERT_NE(Manager().GetBlitMaterial(), nullptr) << "a lost material is made again";
    EXPECT_EQ(Manager().GetBlitMaterial()->GetShader(), m_Copy);
    ASSERT_NE(Manager().GetDepthState(), nullptr);
    EXPECT_EQ(Manager().GetDepthState()->sourceState.depthFunc, 8);
    // The run above had emptied both queues, so the one update and one initialization come from
    // the rebuild, which asks for the texture to be drawn anew.
    EXPECT_EQ(Manager().GetPendingUpdates().size(), 1u);
    EXPECT_EQ(Manager().GetPendingInitializations().size(), 1u);
    Manager().RemoveTexture(&texture);

    CleanupCustomRenderTextureManager();
    EXPECT_FALSE(recreate.IsRegistered(&CustomRenderTextureManager::OnDeviceResourcesRebuilt));
    InitializeCustomRenderTextureManager();
}
}

namespace
{
// The size goes to both x and y, while z covers the whole depth in normalized units (centre 0.5,
// size 1). The rotation is not zero, so that tests can find it again in the arrays, and pass -1
// stands for the default pass.
CustomRenderTextureUpdateZone Zone(float x, float y, float size, int32_t pass = -1, bool needsSwap = false)
{
    CustomRenderTextureUpdateZone zone;
    zone.center = Vector3f(x, y, 0.5f);
    zone.size = Vector3f(size, size, 1.0f);
    zone.rotation = 0.25f;
    zone.pass = pass;
    zone.needsSwap = needsSwap;
    return zone;
}

// Reduces each batch to its pass and zone count, so a whole layout can be compared in one
// expectation.
std::vector<std::pair<int, int>> Batches(const CustomRenderTextureZoneArrays& arrays)
{
    std::vector<std::pair<int, int>> batches;
    for (const CustomRenderTextureZoneBatch& batch : arrays.batches)
        batches.push_back({batch.pass, batch.zoneCount});
    return batches;
}

TEST(CustomRenderTextureManager, ZonesFormBatchesOfOnePassAndAtMostSixteen)
{
    CustomRenderTextureZoneSettings settings;
    // Makes pass 2 and pass -1 mean the same pass, which the second case relies on. The joined
    // batch keeps the -1 of its first zone.
    settings.defaultPass = 2;
    struct Case
    {
        const char* name;
        std::vector<CustomRenderTextureUpdateZone> zones;
        std::vector<std::pair<int, int>> batches;
    };
    // In the swap case, zone 0 stands alone and zones 1 and 2 each open a batch because they need
    // a swap. Zone 3 needs none and joins zone 2, which gives counts of 1, 1 and 2: a swap comes
    // before its zone and does not close the batch behind it.
    const Case cases[] = {
        {"seventeen zones of one pass", std::vector<CustomRenderTextureUpdateZone>(17, Zone(0.5f, 0.5f, 0.1f)), {{-1, 16}, {-1, 1}}},
        {"the default pass by number joins pass -1", {Zone(0.5f, 0.5f, 0.1f), Zone(0.5f, 0.5f, 0.1f, 2)}, {{-1, 2}}},
        {"another pass starts a batch", {Zone(0.5f, 0.5f, 0.1f, 1), Zone(0.5f, 0.5f, 0.1f, 3), Zone(0.5f, 0.5f, 0.1f, 3)},
         {{1, 1}, {3, 2}}},
        {"a zone needing a swap starts a batch",
         {Zone(0.5f, 0.5f, 0.1f), Zone(0.5f, 0.5f, 0.1f, -1, true), Zone(0.5f, 0.5f, 0.1f, -1, true), Zone(0.5f, 0.5f, 0.1f)},
         {{-1, 1}, {-1, 1}, {-1, 2}}},
    };
    for (const Case& c : cases)
    {
        CustomRenderTextureZoneArrays arrays;
        CustomRenderTextureManager::RebuildZoneArrays(c.zones.data(), int(c.zones.size()), settings, arrays);
        EXPECT_EQ(Batches(arrays), c.batches) << c.name;
        ASSERT_EQ(arrays.primitiveIDs.size(), c.zones.size()) << c.name;
        for (size_t index = 0; index < c.zones.size(); ++index)
        {
            // The IDs count through the whole list and do not restart in each batch: with
            // seventeen zones, the lone zone of the second batch has ID 16.
            EXPECT_EQ(arrays.primitiveIDs[index], index) << c.name;
            EXPECT_EQ(arrays.sizesAndRotations[index].w, 0.25f) << c.name << ": the rotation rides with the size";
            EXPECT_EQ(arrays.centers[index].w, 0.0f) << c.name;
        }
    }
}

TEST(CustomRenderTextureManager, NoZoneMeansOneWholeTextureZone)
{
    CustomRenderTextureZoneSettings settings;
    settings.width = 64;
    settings.height = 32;
    settings.depth = 4;
    for (bool texels : {false, true})
    {
        settings.texelSpace = texels;
        CustomRenderTextureZoneArrays arrays;
        // A leftover entry that the rebuild must drop. If it only appended, index 0 would still
        // hold 7 and the sizes would disagree.
        arrays.primitiveIDs.push_back(7);
        CustomRenderTextureManager::RebuildZoneArrays(nullptr, 0, settings, arrays);
        ASSERT_EQ(arrays.centers.size(), 1u) << "texels " << texels << ": the old arrays are emptied first";
        const Vector4f center = arrays.centers[0], size = arrays.sizesAndRotations[0];
        // The centre is half of each dimension, so 64 by 32 by 4 texels gives 32, 16 and 2, while
        // normalized space gives 0.5 on each axis. The size is the whole dimension or 1.
        EXPECT_EQ(center.x, texels ? 32.0f : 0.5f);
        EXPECT_EQ(center.y, texels ? 16.0f : 0.5f);
        EXPECT_EQ(center.z, texels ? 2.0f : 0.5f);
        EXPECT_EQ(size.x, texels ? 64.0f : 1.0f);
        EXPECT_EQ(size.y, texels ? 32.0f : 1.0f);
        EXPECT_EQ(size.z, texels ? 4.0f : 1.0f);
        EXPECT_EQ(size.w, 0.0f);
        EXPECT_EQ(arrays.primitiveIDs[0], 0u);
        EXPECT_EQ(Batches(arrays), (std::vector<std::pair<int, int>>{{-1, 1}}));
    }
}

// A copy is the same zone moved by one whole texture along the axis it crosses, so that the part
// hanging over one edge is drawn at the opposite one.
TEST(CustomRenderTextureManager, ZonesCrossingAnEdgeGetWrappedCopies)
{
    struct Case
    {
        const char* name;
        bool texels;
        CustomRenderTextureUpdateZone zone;
        std::vector<std::pair<float, float>> centers;
    };
    // The centres are compared exactly, so they are written as the sums the rebuild performs:
    // 0.95f - 1.0f is not the same float as -0.05f. At the corner, both axes cross, which gives
    // the zone, its x copy, its y copy and the diagonal one, in that order. In texels the shift is
    // the height, so 30 becomes -2.
    const Case cases[] = {
        {"past the right edge", false, Zone(0.95f, 0.5f, 0.2f), {{0.95f, 0.5f}, {0.95f - 1.0f, 0.5f}}},
        {"inside", false, Zone(0.5f, 0.5f, 0.2f), {{0.5f, 0.5f}}},
        {"over the lower left corner", false, Zone(0.05f, 0.05f, 0.2f),
         {{0.05f, 0.05f}, {0.05f + 1.0f, 0.05f}, {0.05f, 0.05f + 1.0f}, {0.05f + 1.0f, 0.05f + 1.0f}}},
        {"in texels past the top", true, Zone(32.0f, 30.0f, 4.0f), {{32.0f, 30.0f}, {32.0f, 30.0f - 32.0f}}},
    };
    for (const Case& c : cases)
    {
        CustomRenderTextureZoneSettings settings;
        settings.texelSpace = c.texels;
        settings.wrapZones = true;
        settings.width = 64;
        settings.height = 32;
        CustomRenderTextureZoneArrays arrays;
        CustomRenderTextureManager::RebuildZoneArrays(&c.zone, 1, settings, arrays);
        std::vector<std::pair<float, float>> centers;
        for (const Vector4f& center : arrays.centers)
        {
            centers.push_back({center.x, center.y});
            EXPECT_EQ(center.z, 0.5f) << c.name;
        }
        EXPECT_EQ(centers, c.centers) << c.name;
        // Only the position tells a copy from its zone. With the shared ID, a shader still sees
        // both as zone 0.
        for (uint32_t id : arrays.primitiveIDs)
            EXPECT_EQ(id, 0u) << c.name << ": copies keep the zone's index";
        settings.wrapZones = false;
        CustomRenderTextureManager::RebuildZoneArrays(&c.zone, 1, settings, arrays);
        EXPECT_EQ(arrays.centers.size(), 1u) << c.name << " without wrapping";
    }
}
}

namespace
{
// Direct dependencies by instance ID, as a texture's materials would give them.
struct DependencyTable
{
    std::vector<std::pair<int32_t, std::vector<int32_t>>> entries;
    // Static so that it can be passed as a plain function pointer; the table travels in the user
    // argument. The returned pointer looks into the table's own vector, so the table must stay
    // unchanged while the ordering runs.
    static const int32_t* Find(int32_t id, int& count, void* user)
    {
        for (const auto& entry : static_cast<DependencyTable*>(user)->entries)
            if (entry.first == id)
            {
                count = int(entry.second.size());
                return entry.second.data();
            }
        // An ID without an entry depends on nothing, which lets the search end at it.
        count = 0;
        return nullptr;
    }
};

// The result holds positions in the list, not IDs, so a texture queued twice keeps two separate
// places.
TEST(CustomRenderTextureManager, UpdatesComeAfterWhatTheyDependOnAndCyclesKeepTheirOrder)
{
    struct Case
    {
        const char* name;
        DependencyTable table;
        std::vector<int32_t> list;
        std::vector<int> order;
    };
    // In the second case, 5 waits for 7 and is passed over: 6 at position 1 goes first, then 7 at
    // position 2, then 5 at position 0. In the third, 9 is not in the list but still carries the
    // link from 5 to 7. In the fifth, 5 and 6 need each other, so neither can go first by rule;
    // both wait for 8 and then keep their list order.
    Case cases[] = {
        {"no dependencies keep the list order", {}, {5, 6, 7}, {0, 1, 2}},
        {"a direct dependency goes first", {{{5, {7}}}}, {5, 6, 7}, {1, 2, 0}},
        {"through a texture not in the list", {{{5, {9}}, {9, {7}}}}, {5, 7}, {1, 0}},
        {"a cycle keeps its order", {{{5, {6}}, {6, {5}}}}, {6, 5}, {0, 1}},
        {"a cycle after what it needs", {{{5, {6}}, {6, {5, 8}}}}, {5, 6, 8}, {2, 0, 1}},
        {"a texture queued twice", {{{5, {7}}}}, {5, 5, 7}, {2, 0, 1}},
        {"a texture reading itself", {{{5, {5}}}}, {6, 5}, {0, 1}},
    };
    for (Case& c : cases)
    {
        dynamic_array<int> order;
        // Must be gone from the result, since the ordering replaces what the array held.
        order.push_back(42);
        CustomRenderTextureManager::OrderByDependencies(c.list.data(), int(c.list.size()), &DependencyTable::Find, &c.table, order);
        EXPECT_EQ(std::vector<int>(order.begin(), order.end()), c.order) << c.name;
    }
}

TEST(CustomRenderTextureManager, ZoneSlicesOfAVolumeAreCutToItsDepth)
{
    struct Case
    {
        const char* name;
        bool texels;
        float z, size;
        int first, end;
        bool any;
    };
    // The range is the centre plus and minus half the size, times the depth of 8 in normalized
    // space, with the end exclusive. The middle slices are 0.375 to 0.625, so 3 to 5. A centre of
    // 0 with size 0.5 reaches from -2 to 2 and is cut to 0 to 2. A centre that is not a number
    // must be refused, because converting one to an integer is undefined in C++.
    const Case cases[] = {
        {"the whole volume", false, 0.5f, 1.0f, 0, 8, true},
        {"the middle slices", false, 0.5f, 0.25f, 3, 5, true},
        {"starting below the first slice", false, 0.0f, 0.5f, 0, 2, true},
        {"ending past the last slice", false, 1.0f, 0.5f, 6, 8, true},
        {"wholly below", false, -1.0f, 0.25f, 0, 0, false},
        {"in texels", true, 2.0f, 2.0f, 1, 3, true},
        {"in texels past the end", true, 7.0f, 4.0f, 5, 8, true},
        {"not a number", false, std::nanf(""), 1.0f, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        CustomRenderTextureZoneSettings settings;
        settings.texelSpace = c.texels;
        settings.depth = 8;
        CustomRenderTextureUpdateZone zone;
        zone.center = Vector3f(0.5f, 0.5f, c.z);
        zone.size = Vector3f(1.0f, 1.0f, c.size);
        CustomRenderTextureZoneArrays arrays;
        CustomRenderTextureManager::RebuildZoneArrays(&zone, 1, settings, arrays);
        int first = -1, end = -1;
        EXPECT_EQ(CustomRenderTextureManager::GetZoneSliceRange(arrays, settings, first, end), c.any) << c.name;
        // Without a slice, the function's return value is the answer, and the two outputs are left
        // unchecked.
        if (c.any)
        {
            EXPECT_EQ(first, c.first) << c.name;
            EXPECT_EQ(end, c.end) << c.name;
        }
    }
}
}

namespace
{
// The recording device noting, for each procedural draw, its vertex count and the face and slice
// of the target it drew into.
class DrawTargetDevice : public ValidityDevice
{
public:
    struct Draw
    {
        int vertexCount, face, slice;
        // Needed for comparing whole vectors of draws in one expectation.
        bool operator==(const Draw& o) const { return vertexCount == o.vertexCount && face == o.face && slice == o.slice; }
    };
    void DrawProcedural(int topology, int vertexCount, int instanceCount) override
    {
        // The base device does its own recording first; the initialization test reads that one
        // through GetDraws. The face and slice are taken from the targets set last, which are
        // those this draw goes to.
        ValidityDevice::DrawProcedural(topology, vertexCount, instanceCount);
        draws.push_back({vertexCount, GetLastRenderTargets().cubemapFace, GetLastRenderTargets().depthSlice});
        viewports.push_back(GetViewport());
    }
    std::vector<Draw> draws;
    std::vector<GfxDisplayRect> viewports;
};

// Textures of the manager over real render textures and an update material of three passes; the
// frame count advances with each Frame call.
class CustomRenderTextureManagerDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupCustomRenderTextureManager();
        InitializeCustomRenderTextureManager();
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.SetBackBufferSize(64, 64);
        // Sets all usage bits for each format, so that no render texture is refused because of the
        // recording device's capabilities.
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
        m_Caps.Caps().has3DTextures = m_Caps.Caps().hasRenderTo3DTexture = true;
        // Remembered so that TearDown destroys the registry only if this fixture was the one to
        // create it.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_Shaders.push_back(CreateShaderWithPasses("Hidden/BlitCopy", 1, {"_MainTex"}));
        // Must stay the last shader in the list: the update material here, and the one made in the
        // dependency test, take it with back().
        m_Shaders.push_back(CreateShaderWithPasses("Test/CustomUpdate", 3));
        m_Update = Material::CreateFromShader(m_Shaders.back(), 0);
        m_Objects.push_back(m_Update);
        m_SavedFrame = GetTimeManager().GetFrameCount();
    }
    void TearDown() override
    {
        // Textures leave the manager before anything they use is destroyed, and their second
        // buffers go with them. Several tests have removed theirs already, so a repeated removal
        // must do no harm.
        for (TestTexture* texture : m_Textures)
            Manager().RemoveTexture(texture);
        // Unbinds any render texture still active before the loop below destroys the targets.
        RenderTexture::SetBackBufferActive();
        if (Material* material = Manager().GetBlitMaterial())
            DestroyObjectImmediately(material);
        CleanupCustomRenderTextureManager();
        InitializeCustomRenderTextureManager();
        // Materials and render textures go before the shaders, since the materials were made from
        // them.
        for (Object* object : m_Objects)
            DestroyObjectImmediately(object);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
        GetTimeManager().SetFrameCount(m_SavedFrame);
    }
    static CustomRenderTextureManager& Manager() { return *CustomRenderTextureManager::Get(); }
    // Only describes the texture. Its surfaces are left for the manager's step or an explicit
    // Create, which lets a test see who made them. One side length serves for width and height, as
    // cube faces must be square.
    RenderTexture* Target(int dimension, int side, int depth = 1)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        m_Objects.push_back(texture);
        RenderTextureDescriptor desc;
        desc.width = desc.height = side;
        desc.volumeDepth = depth;
        desc.depthFormat = 0;
        desc.colorFormat = kRTFormatARGB32;
        desc.dimension = dimension;
        texture->SetRenderTextureDesc(desc);
        return texture;
    }
    // A texture of the manager drawn by the update material.
    TestTexture& Add(int dimension, int updateMode = 0, int depth = 1)
    {
        // Each texture is allocated on its own because the manager and m_Textures keep raw
        // pointers; a vector of plain objects would move them when it grows.
        m_Owned.emplace_back(new TestTexture());
        TestTexture& texture = *m_Owned.back();
        // Set before AddTexture, which sorts the texture into the realtime list by this mode.
        texture.updateMode = updateMode;
        texture.state.texture = Target(dimension, 16, depth);
        texture.state.updateMaterial = m_Update;
        m_Textures.push_back(&texture);
        Manager().AddTexture(&texture);
        return texture;
    }
    void Frame(float deltaTime = 0.0f, bool force = false)
    {
        // Counts up from 500, so each call is a new frame to the guard. The time step is passed in
        // by hand, which keeps the realtime periods independent of the clock.
        GetTimeManager().SetFrameCount(++m_Frame);
        Manager().UpdateWithTimeStep(force, deltaTime);
    }
    std::vector<int> VertexCounts() const
    {
        std::vector<int> counts;
        for (const DrawTargetDevice::Draw& draw : m_Device.draws)
            counts.push_back(draw.vertexCount);
        return counts;
    }

    DrawTargetDevice m_Device;
    GraphicsCapsScope m_Caps;
    GfxDeviceScope m_Scope{m_Device};
    bool m_HadRegistry = false;
    std::vector<Shader*> m_Shaders;
    std::vector<Object*> m_Objects;
    std::vector<std::unique_ptr<TestTexture>> m_Owned;
    std::vector<TestTexture*> m_Textures;
    Material* m_Update = nullptr;
    int m_Frame = 500;
    int m_SavedFrame = 0;
};

TEST_F(CustomRenderTextureManagerDrawing, AnUpdateDrawsEachBatchOnceAFrameUnlessForced)
{
    TestTexture& texture = Add(kTexDim2D);
    // One more zone than a batch holds. Each zone is drawn as 6 vertices, so the two draws have 16
    // * 6 = 96 and 6.
    for (int zone = 0; zone < 17; ++zone)
        texture.state.zones.push_back(Zone(0.5f, 0.5f, 0.1f));
    Frame();
    EXPECT_TRUE(texture.state.texture->IsCreated()) << "the step makes the texture's surfaces";
    EXPECT_EQ(VertexCounts(), (std::vector<int>{16 * 6, 6})) << "a changed material queues one update: batches of 16 and 1 zones";
    EXPECT_EQ(texture.state.updateCount, 1);
    for (const GfxDisplayRect& viewport : m_Device.viewports)
    {
        EXPECT_EQ(viewport.x, 0);
        EXPECT_EQ(viewport.width, 16) << "the whole texture";
        EXPECT_EQ(viewport.height, 16);
    }

    m_Device.draws.clear();
    Frame();
    EXPECT_TRUE(m_Device.draws.empty()) << "nothing queued, nothing drawn";
    Manager().QueueUpdate(&texture, 2);
    // Calls the manager directly instead of Frame, because the frame count must stay the same for
    // the guard to apply.
    Manager().Update(false);
    EXPECT_TRUE(m_Device.draws.empty()) << "the frame's work was done";
    Manager().UpdateWithTimeStep(true, 0.0f);
    EXPECT_EQ(VertexCounts(), (std::vector<int>{96, 6, 96, 6})) << "a forced call works again, once per queued update";
    // One update from the changed material and two from the queue; the count goes up per update,
    // not per batch.
    EXPECT_EQ(texture.state.updateCount, 3);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the target before the pass is made active again";
}

TEST_F(CustomRenderTextureManagerDrawing, AWrappedZoneDrawsWithItsCopyInOneBatch)
{
    TestTexture& texture = Add(kTexDim2D);
    texture.state.zones.push_back(Zone(0.95f, 0.5f, 0.2f));
    texture.state.zoneSettings.wrapZones = true;
    Frame();
    // The zone and its copy go into a single draw of 2 * 6 vertices.
    EXPECT_EQ(VertexCounts(), (std::vector<int>{12}));
    ASSERT_EQ(texture.state.zoneArrays.centers.size(), 2u);
    EXPECT_FLOAT_EQ(texture.state.zoneArrays.centers[1].x, -0.05f);
    EXPECT_EQ(texture.state.zoneArrays.centers[1].y, 0.5f);
}

TEST_F(CustomRenderTextureManagerDrawing, ARealtimeTextureUpdatesOnceItsPeriodHasSummedUp)
{
    TestTexture& texture = Add(kTexDim2D, 1);
    texture.state.updatePeriod = 0.5f;
    ASSERT_EQ(Manager().GetRealtimeUpdates().size(), 1u);
    std::vector<size_t> drawsAfter;
    for (int frame = 0; frame < 6; ++frame)
    {
        Frame(0.2f);
        drawsAfter.push_back(m_Device.draws.size());
    }
    // Steps of 0.2 add up to 0.2, 0.4 and 0.6, so the third frame is the first to reach 0.5, and
    // the sixth is the next. The first frame draws nothing, because a realtime texture waits for
    // its period.
    EXPECT_EQ(drawsAfter, (std::vector<size_t>{0, 0, 1, 1, 1, 2})) << "0.6 s summed, then the sum restarts at 0";
    EXPECT_EQ(texture.state.updateCount, 2);
    // Tells a restart at 0 from carrying the excess over: with the remainder kept, the draws would
    // fall on the same frames, but about 0.2 would be left here.
    EXPECT_NEAR(texture.state.timeSinceUpdate, 0.0f, 1e-6f);
    Manager().RemoveTexture(&texture);
    EXPECT_TRUE(Manager().GetRealtimeUpdates().empty());
}

TEST_F(CustomRenderTextureManagerDrawing, ImagesOfCubesAndVolumes)
{
    TestTexture& cube = Add(kTexDimCUBE);
    // Bit n of the mask enables face n, so faces 2 to 5 get no draw at all.
    cube.state.cubeFaceMask = 0b000011;
    Frame();
    EXPECT_EQ(m_Device.draws, (std::vector<DrawTargetDevice::Draw>{{6, 0, 0}, {6, 1, 0}})) << "faces 0 and 1 only";
    Manager().RemoveTexture(&cube);

    m_Device.draws.clear();
    TestTexture& volume = Add(kTexDim3D, 0, 4);
    ASSERT_TRUE(volume.state.texture->Create());
    CustomRenderTextureUpdateZone zone = Zone(0.5f, 0.5f, 0.2f);
    // The zone reaches from 0.65 to 1.15 of the depth, which is 2.6 to 4.6 in four slices. The
    // partly covered slice 2 counts and the end is cut to 4, leaving slices 2 and 3. A volume draw
    // has no cube face, hence the -1.
    zone.center.z = 0.9f;
    zone.size.z = 0.5f;
    volume.state.zones.push_back(zone);
    Frame();
    EXPECT_EQ(m_Device.draws, (std::vector<DrawTargetDevice::Draw>{{6, -1, 2}, {6, -1, 3}})) << "the zone's slices cut to the depth";
}

TEST_F(CustomRenderTextureManagerDrawing, InitializationsClearOrBlitEveryImage)
{
    TestTexture& cleared = Add(kTexDim2D);
    // Without an update material there is nothing to draw, so the clear from the queued
    // initialization is the work being counted.
    cleared.state.updateMaterial = nullptr;
    cleared.state.initializationColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    Manager().QueueInitialization(&cleared);
    Frame();
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1);
    Frame();
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1) << "queued initializations run once";
    Manager().RemoveTexture(&cleared);

    // Built by hand because Add registers the texture at once, and its initialization mode has to
    // be set before that. It also gets no update material, which keeps update draws out of the
    // count.
    m_Owned.emplace_back(new TestTexture());
    TestTexture& everyFrame = *m_Owned.back();
    everyFrame.initializationMode = 1;
    everyFrame.state.texture = Target(kTexDimCUBE, 8);
    everyFrame.state.initializationSource = 1;
    everyFrame.state.initializationMaterial = m_Update;
    m_Textures.push_back(&everyFrame);
    Manager().AddTexture(&everyFrame);
    m_Device.ClearRecords();
    m_Device.ClearCalls();
    Frame();
    Frame();
    EXPECT_EQ(m_Device.CountCalls("Clear"), 0);
    // Two frames of six faces give 12. Filtering by shader and pass keeps other draws out of the
    // sum.
    size_t blits = 0;
    for (const RecordedDraw& draw : m_Device.GetDraws())
        blits += draw.shaderName == "Test/CustomUpdate" && draw.passIndex == 0;
    EXPECT_EQ(blits, 12u) << "six faces a frame through pass 0 of the initialization material";
}
}

namespace
{
TEST_F(CustomRenderTextureManagerDrawing, ADoubleBufferedTextureKeepsASecondBufferUntilItsSettingsChange)
{
    TestTexture& texture = Add(kTexDim2D);
    texture.state.texture->SetName("Ripples");
    texture.state.doubleBuffered = true;
    Frame();
    RenderTexture* second = texture.state.secondBuffer;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsCreated());
    EXPECT_STREQ(second->GetName(), "Ripples_2");
    EXPECT_EQ(second->GetHideFlags(), 61u);
    EXPECT_EQ(second->GetWidth(), 16);
    // Kept instead of the pointer, which would dangle once the buffer is destroyed. Looking the ID
    // up later and getting null shows that the object is really gone, not just forgotten.
    const int32_t firstID = second->GetInstanceID();
    Frame();
    EXPECT_EQ(texture.state.secondBuffer, second) << "matching settings keep the buffer";

    // Another size: the old buffer goes, a new one of the new size comes.
    RenderTextureDescriptor desc = texture.state.texture->GetDescriptor();
    desc.width = desc.height = 32;
    // The surfaces must go first, since a render texture that is already created does not take a
    // new description.
    texture.state.texture->Release();
    ASSERT_TRUE(texture.state.texture->SetRenderTextureDesc(desc));
    Frame();
    ASSERT_NE(texture.state.secondBuffer, nullptr);
    EXPECT_EQ(texture.state.secondBuffer->GetWidth(), 32);
    EXPECT_EQ(Object::IDToPointer(firstID), nullptr);

    const int32_t secondID = texture.state.secondBuffer->GetInstanceID();
    texture.state.doubleBuffered = false;
    Frame();
    EXPECT_EQ(texture.state.secondBuffer, nullptr) << "a single buffer keeps none";
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
    texture.state.doubleBuffered = true;
    Frame();
    ASSERT_NE(texture.state.secondBuffer, nullptr);
    const int32_t thirdID = texture.state.secondBuffer->GetInstanceID();
    Manager().RemoveTexture(&texture);
    EXPECT_EQ(texture.state.secondBuffer, nullptr);
    EXPECT_EQ(Object::IDToPointer(thirdID), nullptr) << "a texture leaving the manager takes its second buffer along";
}

TEST_F(CustomRenderTextureManagerDrawing, TheDeviceResourceRebuildEmptiesTheZoneArraysToSixteenEntries)
{
    TestTexture& texture = Add(kTexDim2D);
    texture.state.zones.push_back(Zone(0.25f, 0.75f, 0.1f));
    Frame();
    ShaderPropertySheet& sheet = m_Update->EnsurePropertySheet();
    const char* const names[3] = {"CustomRenderTextureCenters", "CustomRenderTextureSizesAndRotations", "CustomRenderTexturePrimitiveIDs"};
    // Looks the index up anew on each call, as it may change when the sheet's properties do. The
    // centres and sizes are vector arrays, while the IDs are stored as floats and need the search
    // by type.
    auto find = [&](int array) {
        const FastPropertyName property(FastPropertyName::Make(names[array]));
        return array < 2 ? sheet.FindVectorIndex(property) : sheet.FindPropertyInRange(property, kShaderPropFloat);
    };
    for (int array = 0; array < 3; ++array)
    {
        ASSERT_GE(find(array), 0) << names[array];
        EXPECT_EQ(sheet.GetArraySize(find(array)), 16) << names[array] << ": the frame's one zone and zeros";
    }
    EXPECT_EQ(sheet.GetVector(find(0)), Vector4f(0.25f, 0.75f, 0.5f, 0.0f));
    // Called directly, without the device's list. The arrays keep their length and lose their
    // contents, so the zone centre checked above must now read as zeros.
    CustomRenderTextureManager::OnDeviceResourcesRebuilt();
    for (int array = 0; array < 3; ++array)
    {
        SCOPED_TRACE(names[array]);
        const int index = find(array);
        ASSERT_GE(index, 0);
        EXPECT_EQ(sheet.GetArraySize(index), 16);
        if (array < 2)
            EXPECT_EQ(sheet.GetVector(index), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        else
            EXPECT_EQ(sheet.GetFloat(index), 0.0f);
    }
    EXPECT_EQ(Manager().GetPendingInitializations().size(), 1u);
    EXPECT_EQ(Manager().GetPendingUpdates().size(), 1u);
    // Runs the redraw that the rebuild queued, so the next update starts from empty queues.
    Frame();

    // More zones than the first update drew reach the shader whole.
    for (int zone = 0; zone < 16; ++zone)
        texture.state.zones.push_back(Zone(0.5f, 0.5f, 0.1f));
    // The arrays were built for one zone in an earlier frame. After the zone list is edited in
    // place, this flag is what has them rebuilt.
    texture.state.zonesDirty = true;
    LogCapture log;
    Manager().QueueUpdate(&texture, 1);
    Frame();
    // Seventeen zones are split into 16 and 1, so no upload is longer than the 16 entries the
    // material's arrays were first given. An empty log shows that none was complained about.
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(sheet.GetArraySize(find(0)), 16);
    EXPECT_EQ(Manager().GetPendingInitializations().size(), 0u) << "the queued work ran in the frame";
}
} // namespace

namespace
{
TEST_F(CustomRenderTextureManagerDrawing, DependenciesComeFromTheMaterialsTexturesThroughTheirDeviceIDs)
{
    TestTexture& reader = Add(kTexDim2D);
    // A material of its own, so that setting textures on it does not change the fixture's shared
    // update material.
    Material* material = Material::CreateFromShader(m_Shaders.back(), 0);
    m_Objects.push_back(material);
    reader.state.updateMaterial = material;
    RenderTexture* read = Target(kTexDim2D, 16);
    // Created explicitly, because it belongs to no custom render texture yet and the manager's
    // step would not make its surfaces.
    ASSERT_TRUE(read->Create());
    const FastPropertyName input(FastPropertyName::Make("_Input"));
    material->SetTexture(input, read);
    // The reader's own texture is no dependency.
    material->SetTexture(FastPropertyName(FastPropertyName::Make("_Self")), reader.state.texture);
    Frame();
    EXPECT_TRUE(reader.state.dependencies.empty()) << "the texture read is no custom render texture yet";

    // Once it is one, the requested refresh finds it; the material itself did not change.
    m_Owned.emplace_back(new TestTexture());
    TestTexture& source = *m_Owned.back();
    source.state.texture = read;
    m_Textures.push_back(&source);
    Manager().AddTexture(&source);
    // Needed because adding the source changes nothing in the reader or its material. Asking twice
    // must still give one dependency, not two.
    Manager().QueueDependencyRefresh(&reader);
    Manager().QueueDependencyRefresh(&reader);
    Frame();
    EXPECT_EQ(std::vector<int32_t>(reader.state.dependencies.begin(), reader.state.dependencies.end()),
              std::vector<int32_t>{read->GetInstanceID()});
    // The link is kept on both sides: the reader lists what it reads, and the source lists who
    // reads it, both by the instance ID of the render texture.
    EXPECT_EQ(std::vector<int32_t>(source.state.dependents.begin(), source.state.dependents.end()),
              std::vector<int32_t>{reader.state.texture->GetInstanceID()});

    // Read as the initialization texture instead: the same one dependency, found once.
    reader.state.initializationTexture = read;
    // Clearing the input leaves the initialization texture as the one remaining way to the source.
    // This change to the material also triggers the recomputation, so no refresh is requested.
    material->SetTexture(input, nullptr);
    Frame();
    EXPECT_EQ(reader.state.dependencies.size(), 1u) << "the changed material recomputes the dependencies";
    reader.state.initializationTexture = nullptr;
    // The initialization texture is not part of the material, so its removal has to be followed by
    // an explicit request. The reader's own texture is still set on the material and must not
    // count.
    Manager().QueueDependencyRefresh(&reader);
    Frame();
    EXPECT_TRUE(reader.state.dependencies.empty());
    EXPECT_TRUE(source.state.dependents.empty()) << "the dependents follow";
}
} // namespace
