#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Tests/ReadbackGfxDevice.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// The readback manager of the running module over the readback double: requests made, polled by
// the manager's update frame by frame, retired and their nodes reused.
namespace
{
struct ReadbackManagerScope
{
    ReadbackManagerScope()
    {
        GfxBufferDesc desc;
        desc.size = 40;
        desc.target = 4;
        desc.id = 5;
        buffer = device.CreateBuffer(desc);
        std::vector<uint8_t> bytes(40);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i + 1);
        device.UpdateBuffer(buffer, bytes.data(), 0);
        source = AsyncReadbackBufferSource{buffer, 10, 4};
    }
    ~ReadbackManagerScope()
    {
        manager.ReleaseAll();
        device.DeleteBuffer(buffer);
    }
    ReadbackGfxDevice device;
    GfxDeviceScope scope{device};
    AsyncGPUReadbackManager& manager = *AsyncGPUReadbackManager::Instance();
    GfxBuffer* buffer = nullptr;
    AsyncReadbackBufferSource source;
};

TEST(AsyncGPUReadbackManager, TheModuleMakesItWithItsLoopStepAndUnloadRelease)
{
    ASSERT_NE(AsyncGPUReadbackManager::Instance(), nullptr);
    EXPECT_NE(GetPlayerLoopSystemTable().updateSlots[kPlayerLoopEarlyUpdateUpdateAsyncReadbackManager], nullptr);

    // Unloading the domain releases active requests without completing them.
    ReadbackManagerScope s;
    const AsyncGPUReadbackRequest active = s.manager.RequestBuffer(&s.source, 8, 0);
    ASSERT_TRUE(s.manager.IsCurrent(active));
    GetGlobalCallbacks().sharedArray2.Invoke();
    EXPECT_FALSE(s.manager.IsCurrent(active));
    EXPECT_EQ(s.manager.GetActiveCount(), 0);
    EXPECT_EQ(s.device.GetLiveReadbackData(), 0);
    EXPECT_EQ(s.device.CountCalls("UpdateAsyncReadback"), 1) << "only the wait of the release";
}

TEST(AsyncGPUReadbackManager, ARequestDoneInFrameNStaysReadableUntilTheUpdateOfFrameNPlusOne)
{
    ReadbackManagerScope s;
    {
        const int nodes = s.manager.GetActiveCount() + s.manager.GetFreeCount();
        LogCapture log;
        const AsyncGPUReadbackRequest refused = s.manager.RequestBuffer(&s.source, 40, 4);
        EXPECT_EQ(refused.node, nullptr);
        EXPECT_EQ(s.manager.GetActiveCount() + s.manager.GetFreeCount(), nodes) << "no node for a refused request";
        EXPECT_EQ(log.Messages().size(), 1u);
    }
    const AsyncGPUReadbackRequest value = s.manager.RequestBuffer(&s.source, 8, 4);
    ASSERT_NE(value.node, nullptr);
    s.manager.Update();  // frame N - 1: still in flight
    EXPECT_EQ(s.manager.GetActiveCount(), 1);
    s.device.CompleteRequests(true);
    s.manager.Update();  // frame N
    EXPECT_EQ(s.manager.GetDoneCount(), 1);
    const AsyncReadbackRequest* request = s.manager.GetRequest(value);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetStatus(), 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(request->GetDestination());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), std::vector<uint8_t>({5, 6, 7, 8, 9, 10, 11, 12}));
    s.manager.Update();  // frame N + 1
    EXPECT_FALSE(s.manager.IsCurrent(value)) << "the released node's version moved on";
    EXPECT_EQ(s.manager.GetDoneCount(), 0);

    // The node serves again under a new version (once the older free nodes are taken); the old
    // value stays stale.
    for (int older = s.manager.GetFreeCount() - 1; older > 0; --older)
        s.manager.RequestBuffer(&s.source, 4, 0);
    const AsyncGPUReadbackRequest again = s.manager.RequestBuffer(&s.source, 4, 0);
    EXPECT_EQ(again.node, value.node);
    EXPECT_EQ(again.version, value.version + 1);
    EXPECT_TRUE(s.manager.IsCurrent(again));
    EXPECT_FALSE(s.manager.IsCurrent(value));
}

TEST(AsyncGPUReadbackManager, NodesAreReusedInTheOrderTheyWereReleased)
{
    ReadbackManagerScope s;
    s.device.CompleteRequests(true);
    AsyncGPUReadbackRequest values[3];
    for (AsyncGPUReadbackRequest& value : values)
        value = s.manager.RequestBuffer(&s.source, 4, 0);
    s.manager.Update();
    s.manager.Update();
    // Nodes freed before (by earlier tests of the program) are older and are taken first.
    for (int older = s.manager.GetFreeCount() - 3; older > 0; --older)
        s.manager.RequestBuffer(&s.source, 4, 0);
    // Released from the done list's front (the newest): the third node first, then the second.
    EXPECT_EQ(s.manager.RequestBuffer(&s.source, 4, 0).node, values[2].node);
    EXPECT_EQ(s.manager.RequestBuffer(&s.source, 4, 0).node, values[1].node);
    EXPECT_EQ(s.manager.RequestBuffer(&s.source, 4, 0).node, values[0].node);
    EXPECT_EQ(s.manager.GetFreeCount(), 0);
}
}
