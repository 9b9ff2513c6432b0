/*
 * Exercises the Metal layer through its public calls: reference counts and pools, probes and
 * resources, the timeline that runs command buffers, render, compute and blit encoders, views, the
 * display layer and the pixel codecs. Encoders only record work, so tests that look at resulting
 * bytes commit the command buffer and wait for it first. Probes and the timeline are global, which
 * is why the fixture resets them around each of its tests. Objects made by the device's new...
 * calls are released by hand, while autoreleased ones rely on a pool in the test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#include "Platform/Metal/MetalLayer.h"

using namespace metalsw;

namespace
{
// Each test gets the default probes, a device and a queue, and puts the timeline back as it was.
class MetalLayerFixture : public ::testing::Test
{
protected:
    // Prepares the device and queue. The probes are reset first because a device copies them when
    // it is created.
    void SetUp() override
    {
        ResetDeviceProbes();
        device = MTLCreateSystemDefaultDevice();
        // A fatal check, since the next line would otherwise call through a null device.
        ASSERT_NE(device, nullptr);
        queue = device->newCommandQueue();
    }
    void TearDown() override
    {
        // A test may end with the timeline still held. It has to be resumed before the wait, or
        // committed buffers would never finish and the wait would hang.
        ResumeTimeline();
        WaitForTimelineIdle();
        // Released only after the timeline is idle, so that no running command buffer still needs
        // them.
        Release(queue);
        Release(device);
        // Leaves default probes behind for whichever test runs next, including those without this
        // fixture.
        ResetDeviceProbes();
    }

    // Makes a 2D texture the caller must release, or returns null when the device refuses the
    // descriptor.
    MTLTexture* NewTexture(MTLPixelFormat format, NSUInteger width, NSUInteger height, NSUInteger samples = 1, NSUInteger levels = 1)
    {
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = format;
        descriptor.width = width;
        descriptor.height = height;
        descriptor.sampleCount = samples;
        descriptor.mipmapLevelCount = levels;
        // More than one sample needs the multisample type, so the type follows from the count.
        descriptor.textureType = samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D;
        descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
        return device->newTextureWithDescriptor(&descriptor);
    }

    MTLDevice* device = nullptr;
    MTLCommandQueue* queue = nullptr;
};

// An object whose destruction a test can see.
class WatchedObject : public NSObject
{
public:
    // The counter is held by reference and has to outlive the object.
    explicit WatchedObject(std::atomic<int>& destroyed) : m_Destroyed(destroyed) {}
    // Counted in the destructor, so the number goes up exactly when the last reference is gone.
    ~WatchedObject() override { m_Destroyed.fetch_add(1); }

private:
    std::atomic<int>& m_Destroyed;
};
}  // namespace

// ---- Objects and pools ----

TEST(MetalLayerObjects, CountsHoldAcrossThreadsAndTheLastReleaseDestroys)
{
    std::atomic<int> destroyed{0};
    WatchedObject* object = new WatchedObject(destroyed);
    std::vector<std::thread> threads;
    // Four threads each do 10000 balanced pairs and then keep one extra reference. A count that
    // was not atomic would very likely drift under this load.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i)
            {
                object->retain();
                object->release();
            }
            object->retain();
        });
    for (std::thread& thread : threads)
        thread.join();
    // One reference from the creation and one kept by each of the four threads make 5.
    EXPECT_EQ(object->retainCount(), 5);
    for (int t = 0; t < 4; ++t)
        object->release();
    // The first reference is still held, so four releases must not destroy the object.
    EXPECT_EQ(destroyed.load(), 0);
    object->release();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(MetalLayerObjects, PoolsNestPerThreadAndDrainTheirOwnObjects)
{
    std::atomic<int> destroyed{0};
    {
        // This pool stays open for the whole block, so its object is the last of the block to go.
        NSAutoreleasePool outer;
        Autorelease(new WatchedObject(destroyed));
        // The inner pool drains when the call returns and takes its two objects with it, but not
        // the one waiting in the outer pool.
        CallInAutoreleasePool([&] {
            Autorelease(new WatchedObject(destroyed));
            Autorelease(new WatchedObject(destroyed));
        });
        EXPECT_EQ(destroyed.load(), 2);
        // Another thread's pools are its own: its object goes when that thread's pool drains.
        std::thread other([&] {
            NSAutoreleasePool pool;
            Autorelease(new WatchedObject(destroyed));
            // Counts this thread's object alone, although the main thread has one pending at the
            // same moment.
            EXPECT_EQ(NSAutoreleasePool::PendingCount(), 1u);
        });
        // Joining first makes sure the thread's pool has drained before the counter is read.
        other.join();
        EXPECT_EQ(destroyed.load(), 3);
    }
    // The outer pool has gone out of scope, adding the first object to the three already
    // destroyed.
    EXPECT_EQ(destroyed.load(), 4);
    // A thread without a pool drains its own when it ends.
    std::thread bare([&] { Autorelease(new WatchedObject(destroyed)); });
    // The object goes as part of the thread's end, so the count is certain only after the join.
    bare.join();
    EXPECT_EQ(destroyed.load(), 5);
}

TEST(MetalLayerObjects, TheBundleAnswersTheNineteenDescriptorClassesAndNoOthers)
{
    // The classes looked up by name. A descriptor class missing from the bundle fails with its
    // name in the message.
    const char* names[] = {"MTLDepthStencilDescriptor",
                           "MTLStencilDescriptor",
                           "MTLRenderPipelineDescriptor",
                           "MTLComputePipelineDescriptor",
                           "MTLRenderPipelineColorAttachmentDescriptor",
                           "MTLRenderPassDescriptor",
                           "MTLRenderPassAttachmentDescriptor",
                           "MTLRenderPassColorAttachmentDescriptor",
                           "MTLRenderPassDepthAttachmentDescriptor",
                           "MTLRenderPassStencilAttachmentDescriptor",
                           "MTLSamplerDescriptor",
                           "MTLVertexDescriptor",
                           "MTLVertexAttributeDescriptor",
                           "MTLVertexBufferLayoutDescriptor",
                           "MTLTextureDescriptor",
                           "MTLCompileOptions",
                           "MTLStageInputOutputDescriptor",
                           "MTLBufferLayoutDescriptor",
                           "MTLAttributeDescriptor"};
    for (const char* name : names)
    {
        const MTLClass* type = NSBundle::metalBundle()->classNamed(name);
        // Fatal, because a missing class would be used through a null pointer on the next line.
        ASSERT_NE(type, nullptr) << name;
        NSObject* made = type->alloc();
        ASSERT_NE(made, nullptr) << name;
        // alloc returns an object with one reference, so the single release below destroys it.
        EXPECT_EQ(made->retainCount(), 1);
        made->release();
    }
    NSObject* stencil = NSBundle::metalBundle()->classNamed("MTLStencilDescriptor")->alloc();
    // Checks that the name leads to the right C++ type and not merely to some object.
    EXPECT_NE(dynamic_cast<MTLStencilDescriptor*>(stencil), nullptr);
    stencil->release();
    // A class that exists but is no descriptor, a name in the wrong case and a null name all give
    // null.
    EXPECT_EQ(NSBundle::metalBundle()->classNamed("MTLDevice"), nullptr);
    EXPECT_EQ(NSBundle::metalBundle()->classNamed("mtlstencildescriptor"), nullptr);
    EXPECT_EQ(NSBundle::metalBundle()->classNamed(nullptr), nullptr);
}

// ---- Probes and resources ----

TEST_F(MetalLayerFixture, ProbesSetWhatTheNextDeviceAnswers)
{
    // The device from the fixture answers from the default probes.
    EXPECT_TRUE(device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v2));
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(3));
    EXPECT_TRUE(ProtocolDeclaresMethod("MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:"));
    // A method the layer does not know is absent even when no probe removed it.
    EXPECT_FALSE(ProtocolDeclaresMethod("MTLRenderCommandEncoder", "noSuchMethod:"));

    MTLDeviceProbes probes;
    probes.name = "Probe GPU";
    // Only one feature set bit is on, so any other set, even of a newer family, must be denied.
    probes.featureSets = 1u << MTLFeatureSet_iOS_GPUFamily2_v1;
    // Bit 1 stands for a count of one sample, so 4 is no longer offered.
    probes.sampleCounts = 1u << 1;
    probes.missingMethods = {{"MTLFunction", "setLabel:"}};
    probes.failBufferCreation = true;
    // The probes have to be set before the device is made. The fixture's device is not affected.
    SetDeviceProbes(probes);
    MTLDevice* probed = MTLCreateSystemDefaultDevice();
    ASSERT_NE(probed, nullptr);
    EXPECT_EQ(probed->name(), "Probe GPU");
    EXPECT_TRUE(probed->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily2_v1));
    EXPECT_FALSE(probed->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v1));
    EXPECT_FALSE(probed->supportsTextureSampleCount(4));
    EXPECT_FALSE(ProtocolDeclaresMethod("MTLFunction", "setLabel:"));
    // Taking one method away leaves the other optional methods declared.
    EXPECT_TRUE(ProtocolDeclaresMethod("MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:"));
    // The length is fine in itself, so the null comes from the failure probe.
    EXPECT_EQ(probed->newBufferWithLength(64, 0), nullptr);
    probed->release();

    // Starting again from defaults keeps the failure flag and the masks above out of this case.
    probes = MTLDeviceProbes();
    probes.noDevice = true;
    SetDeviceProbes(probes);
    EXPECT_EQ(MTLCreateSystemDefaultDevice(), nullptr);
}

TEST_F(MetalLayerFixture, BuffersAreZeroedCpuMemoryAndRefuseBadLengths)
{
    MTLBuffer* buffer = device->newBufferWithLength(256, MTLResourceStorageModeShared);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->length(), 256u);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer->contents());
    // A new buffer is readable at once and holds zeros, which later tests depend on when they look
    // for untouched bytes.
    EXPECT_TRUE(std::all_of(bytes, bytes + 256, [](uint8_t b) { return b == 0; }));
    buffer->release();
    EXPECT_EQ(device->newBufferWithLength(0, 0), nullptr);
    // A length of 2^40 is above the default limit and is refused before any memory is asked for.
    EXPECT_EQ(device->newBufferWithLength(NSUInteger(1) << 40, 0), nullptr);
}

TEST_F(MetalLayerFixture, TexturesStoreLevelsSlicesAndSamplesInTheFormatsLayout)
{
    // Expected sizes worked out by hand. For RGBA8 at 5 x 3, a row is 5 * 4 = 20 bytes and three
    // rows make 60. The combined depth and stencil format takes 8 bytes a pixel, so 2 pixels need
    // 16.
    struct Case
    {
        MTLPixelFormat format;
        NSUInteger width, height;
        size_t rowBytes, planeBytes;
    } cases[] = {
        {MTLPixelFormatRGBA8Unorm, 5, 3, 20, 60},
        {MTLPixelFormatRGBA16Float, 4, 4, 32, 128},
        {MTLPixelFormatETC2_RGB8, 6, 6, 16, 32},           // 2 x 2 blocks of 8 bytes
        {MTLPixelFormatASTC_8x8_LDR, 20, 9, 48, 96},       // 3 x 2 blocks of 16 bytes
        {MTLPixelFormatPVRTC_RGBA_2BPP, 4, 4, 16, 32},     // at least 2 x 2 blocks
        {MTLPixelFormatDepth32Float_Stencil8, 2, 2, 16, 32},
    };
    for (const Case& c : cases)
    {
        MTLTexture* texture = NewTexture(c.format, c.width, c.height);
        ASSERT_NE(texture, nullptr) << c.format;
        EXPECT_EQ(texture->levelRowBytes(0), c.rowBytes) << c.format;
        EXPECT_EQ(texture->levelPlaneBytes(0), c.planeBytes) << c.format;
        EXPECT_NE(texture->imageBytes(0, 0), nullptr);
        texture->release();
    }
    // Samples are separate images, so with four of them index 3 is the last and 4 gives null.
    MTLTexture* multisampled = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4, 4);
    ASSERT_NE(multisampled, nullptr);
    EXPECT_NE(multisampled->imageBytes(0, 0, 3), nullptr);
    EXPECT_EQ(multisampled->imageBytes(0, 0, 4), nullptr);
    multisampled->release();

    MTLTextureDescriptor descriptor;
    descriptor.width = descriptor.height = 8;
    descriptor.storageMode = MTLStorageModeMemoryless;
    MTLTexture* memoryless = device->newTextureWithDescriptor(&descriptor);
    // Creation succeeds although the texture has no bytes to look at.
    ASSERT_NE(memoryless, nullptr);
    EXPECT_EQ(memoryless->imageBytes(0, 0), nullptr);
    memoryless->release();
    // Shared storage is put back so that the invalid format is the only reason left for a refusal.
    descriptor.storageMode = MTLStorageModeShared;
    descriptor.pixelFormat = MTLPixelFormatInvalid;
    EXPECT_EQ(device->newTextureWithDescriptor(&descriptor), nullptr);
    descriptor.pixelFormat = MTLPixelFormatRGBA8Unorm;
    descriptor.mipmapLevelCount = 5;  // an 8 x 8 chain has 4 levels
    EXPECT_EQ(device->newTextureWithDescriptor(&descriptor), nullptr);
    // One level again, so the next refusal can come only from the sample count of 3, which the
    // default device does not offer.
    descriptor.mipmapLevelCount = 1;
    descriptor.sampleCount = 3;
    EXPECT_EQ(device->newTextureWithDescriptor(&descriptor), nullptr);
}

TEST_F(MetalLayerFixture, RegionsWriteAndReadThroughBothFormsAndRefuseOutsideTheLevel)
{
    MTLTextureDescriptor descriptor;
    // An array of two slices with two levels, so a write that lands in the wrong slice or level
    // can be noticed.
    descriptor.textureType = MTLTextureType2DArray;
    descriptor.pixelFormat = MTLPixelFormatR8Unorm;
    descriptor.width = 4;
    descriptor.height = 4;
    descriptor.arrayLength = 2;
    descriptor.mipmapLevelCount = 2;
    MTLTexture* texture = device->newTextureWithDescriptor(&descriptor);
    ASSERT_NE(texture, nullptr);
    const uint8_t rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
    // Source rows 8 bytes apart, of which the region takes 3.
    uint8_t padded[16] = {};
    memcpy(padded, rows[0], 3);
    memcpy(padded + 8, rows[1], 3);
    // The region starts at column 1, row 2 and is 3 x 2, so it ends exactly at the corner of the 4
    // x 4 level of slice 1.
    texture->replaceRegion(MTLRegionMake2D(1, 2, 3, 2), 0, 1, padded, 8, 0);
    uint8_t whole[16] = {};
    // Reads the whole level back with tightly packed rows of 4 bytes.
    texture->getBytes(whole, 4, 0, MTLRegionMake2D(0, 0, 4, 4), 0, 1);
    // Rows 2 and 3 hold the data after one untouched column; the 5 bytes of padding between the
    // source rows must not show up.
    const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6};
    EXPECT_EQ(memcmp(whole, expected, 16), 0);
    // Slice 0 and level 1 are untouched; the single-slice form reads slice 0.
    texture->getBytes(whole, 4, MTLRegionMake2D(0, 0, 4, 4), 0);
    // The array still held the values of slice 1 before this read, so the zeros also prove that
    // the read took place.
    EXPECT_TRUE(std::all_of(whole, whole + 16, [](uint8_t b) { return b == 0; }));
    const uint8_t level1[4] = {9, 8, 7, 6};
    // Level 1 of a 4 x 4 texture is 2 x 2, so these four bytes fill it.
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 1, level1, 2);
    uint8_t back[4] = {};
    texture->getBytes(back, 2, MTLRegionMake2D(0, 0, 2, 2), 1);
    EXPECT_EQ(memcmp(back, level1, 4), 0);
    // Outside the level: nothing is written.
    const uint8_t big[64] = {0xAA};
    // A 2 x 2 region starting at (1, 1) would end at column 3 of a level that is 2 wide.
    texture->replaceRegion(MTLRegionMake2D(1, 1, 2, 2), 1, big, 2);
    texture->getBytes(back, 2, MTLRegionMake2D(0, 0, 2, 2), 1);
    // The earlier values are still there, so the refused region did not write even the part that
    // would have fitted.
    EXPECT_EQ(memcmp(back, level1, 4), 0);
    texture->release();
}

// ---- The timeline ----

TEST_F(MetalLayerFixture, BuffersRunInEnqueueOrderOnTheTimelineThreadAndThenRunTheirHandlers)
{
    std::vector<int> order;
    // Handlers run on the timeline thread while the test reads the list on its own, so both sides
    // take this lock.
    std::mutex orderLock;
    // Counts handlers that ran on the wrong thread or before their buffer was completed. The test
    // checks the total at the end.
    std::atomic<int> handlersOffTimeline{0};
    // The extra reference keeps the buffers valid for the status checks after they have run.
    MTLCommandBuffer* first = Retain(queue->commandBuffer());
    MTLCommandBuffer* second = Retain(queue->commandBuffer());
    // Enqueueing fixes the order of execution; the commits below only say that a buffer is ready.
    first->enqueue();
    second->enqueue();
    // Makes a handler that remembers its own id by value and reaches the shared list, lock and
    // counter by reference.
    auto record = [&](int id) {
        return [&, id](MTLCommandBuffer* buffer) {
            if (!IsTimelineThread() || buffer->status() != MTLCommandBufferStatusCompleted)
                handlersOffTimeline.fetch_add(1);
            std::lock_guard<std::mutex> guard(orderLock);
            order.push_back(id);
        };
    };
    first->addCompletedHandler(record(1));
    first->addCompletedHandler(record(2));
    second->addCompletedHandler(record(3));
    // Committed out of order: the second waits for the first, which was enqueued before it.
    second->commit();
    // This commit lets both buffers go: the first can run, and the second behind it no longer has
    // to wait.
    first->commit();
    second->waitUntilCompleted();
    WaitForTimelineIdle();  // handlers run after the status says completed
    EXPECT_EQ(first->status(), MTLCommandBufferStatusCompleted);
    EXPECT_LT(first->executionOrder(), second->executionOrder());
    {
        std::lock_guard<std::mutex> guard(orderLock);
        // Handlers run in the order they were added to a buffer, and those of the first buffer
        // before those of the second.
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(handlersOffTimeline.load(), 0);
    // A handler offered after the commit is not taken; a wait on a buffer never committed returns.
    first->addCompletedHandler(record(4));
    MTLCommandBuffer* idle = queue->commandBuffer();
    // If this waited for a commit that never comes, the test would hang here.
    idle->waitUntilCompleted();
    EXPECT_EQ(idle->status(), MTLCommandBufferStatusNotEnqueued);
    first->release();
    second->release();
}

TEST_F(MetalLayerFixture, AHeldTimelineRunsOneBufferForEachRelease)
{
    // Held before the first commit, so that none of the three buffers can start early.
    HoldTimeline();
    std::vector<MTLCommandBuffer*> buffers;
    for (int i = 0; i < 3; ++i)
    {
        buffers.push_back(Retain(queue->commandBuffer()));
        // Committed without an enqueue, so the order here is the order of the commits.
        buffers.back()->commit();
    }
    // All three are waiting, and the first reports committed, not completed.
    EXPECT_EQ(PendingCommandBufferCount(), 3u);
    EXPECT_EQ(buffers[0]->status(), MTLCommandBufferStatusCommitted);
    // Lets one buffer through; waiting for it makes the checks on the others meaningful.
    ReleaseTimeline(1);
    buffers[0]->waitUntilCompleted();
    // The hold lets exactly one through: the others stay committed until released.
    EXPECT_EQ(buffers[1]->status(), MTLCommandBufferStatusCommitted);
    EXPECT_EQ(buffers[2]->status(), MTLCommandBufferStatusCommitted);
    // The finished buffer no longer counts as pending.
    EXPECT_EQ(PendingCommandBufferCount(), 2u);
    ReleaseTimeline(1);
    // Waiting for scheduled and then for completed must both return for a buffer that was let
    // through.
    buffers[1]->waitUntilScheduled();
    buffers[1]->waitUntilCompleted();
    EXPECT_EQ(buffers[2]->status(), MTLCommandBufferStatusCommitted);
    // Ends the hold altogether, so the last buffer runs without a release of its own.
    ResumeTimeline();
    buffers[2]->waitUntilCompleted();
    for (MTLCommandBuffer* buffer : buffers)
        buffer->release();
}

TEST_F(MetalLayerFixture, AStoppedTimelineRunsWhatWasCommittedAndStartsAgainOnTheNextCommit)
{
    // The buffer is committed while the timeline is held, so it cannot have run before the stop.
    HoldTimeline();
    MTLCommandBuffer* before = Retain(queue->commandBuffer());
    before->commit();
    StopTimeline();  // the hold ends: what was committed has run
    // No wait is needed: StopTimeline returns only once the committed work is done.
    EXPECT_EQ(before->status(), MTLCommandBufferStatusCompleted);
    EXPECT_FALSE(IsTimelineThread());
    MTLCommandBuffer* after = Retain(queue->commandBuffer());
    // Written by the handler on the timeline thread and read here, hence atomic.
    std::atomic<bool> onTimeline{false};
    after->addCompletedHandler([&](MTLCommandBuffer*) { onTimeline.store(IsTimelineThread()); });
    // There is no explicit restart; the commit itself has to bring the timeline thread back.
    after->commit();
    WaitForTimelineIdle();  // handlers run after the status says completed
    // Shows that the handler ran, and that it ran on a timeline thread and not on the caller's.
    EXPECT_TRUE(onTimeline.load());
    before->release();
    after->release();
}

// ---- Passes: load and store actions ----

namespace
{
// One clear colour and the bytes a single pixel of the format must then hold.
struct ClearCase
{
    MTLPixelFormat format;
    MTLClearColor color;
    // In memory order. The length of the list is also the size of a pixel, which the loop uses as
    // its step.
    std::vector<uint8_t> pixel;
};
}

TEST_F(MetalLayerFixture, ClearLoadActionsWriteTheColourInEachFormatsBytes)
{
    const float half = 0.5f;
    uint8_t halfFloat[4];
    // The expected bytes are taken from a real float, so they match the machine's own byte order.
    memcpy(halfFloat, &half, 4);
    // Halves are listed low byte first: 1.0 is 0x3C00, 0.5 is 0x3800 and -2.0 is 0xC000. Full red
    // in B5G6R5 is 31 << 11 = 0xF800, and full alpha in RGB10A2 is 3 << 30, which fills the top
    // two bits. In the sRGB row alpha skips the curve: 0.25 * 255 = 63.75 gives 64.
    const ClearCase cases[] = {
        {MTLPixelFormatRGBA8Unorm, {1.0, 0.5, 0.0, 1.0}, {255, 128, 0, 255}},
        {MTLPixelFormatBGRA8Unorm, {1.0, 0.5, 0.0, 1.0}, {0, 128, 255, 255}},
        // 0.5 linear is 188 in sRGB.
        {MTLPixelFormatBGRA8Unorm_sRGB, {0.5, 0.0, 1.0, 0.25}, {255, 0, 188, 64}},
        {MTLPixelFormatR8Unorm, {0.2, 0.9, 0.9, 0.9}, {51}},
        {MTLPixelFormatRGBA16Float, {1.0, 0.5, -2.0, 0.0}, {0x00, 0x3C, 0x00, 0x38, 0x00, 0xC0, 0x00, 0x00}},
        {MTLPixelFormatR32Float, {0.5, 0, 0, 0}, {halfFloat[0], halfFloat[1], halfFloat[2], halfFloat[3]}},
        {MTLPixelFormatB5G6R5Unorm, {1.0, 0.0, 0.0, 1.0}, {0x00, 0xF8}},
        {MTLPixelFormatRGB10A2Unorm, {0.0, 0.0, 0.0, 1.0}, {0x00, 0x00, 0x00, 0xC0}},
    };
    for (const ClearCase& c : cases)
    {
        // A pool for each case, so its pass descriptor and command buffer go before the next one
        // starts.
        NSAutoreleasePool pool;
        MTLTexture* target = NewTexture(c.format, 3, 2);
        ASSERT_NE(target, nullptr);
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments(0)->setTexture(target);
        pass->colorAttachments(0)->loadAction = MTLLoadActionClear;
        pass->colorAttachments(0)->storeAction = MTLStoreActionStore;
        pass->colorAttachments(0)->clearColor = c.color;
        MTLCommandBuffer* buffer = queue->commandBuffer();
        // The encoder is opened and ended without a draw, so the bytes can come only from the load
        // action.
        buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();
        buffer->commit();
        // The clear happens when the buffer runs, so the bytes must not be read before this wait.
        buffer->waitUntilCompleted();
        const uint8_t* bytes = target->imageBytes(0, 0);
        // The target is 3 x 2, and all six pixels are compared so that a clear of just the first
        // one would fail.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(std::vector<uint8_t>(bytes + i * c.pixel.size(), bytes + (i + 1) * c.pixel.size()), c.pixel)
                << "format " << c.format << " pixel " << i;
        target->release();
    }
}

TEST_F(MetalLayerFixture, DepthClearsAsFloatStencilAsByteAndLoadKeepsTheBytes)
{
    NSAutoreleasePool pool;
    // Depth and stencil go to separate textures, although the depth format has room for a stencil
    // value too.
    MTLTexture* depth = NewTexture(MTLPixelFormatDepth32Float_Stencil8, 2, 2);
    MTLTexture* stencil = NewTexture(MTLPixelFormatStencil8, 2, 2);
    MTLTexture* color = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    // A known pattern fills all 16 bytes of the 2 x 2 colour texture, so any write to it can be
    // seen.
    memset(color->imageBytes(0, 0), 0x5A, 16);
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass->colorAttachments(0)->setTexture(color);
    // Load has to leave the colour alone while the other two attachments are cleared in the same
    // pass.
    pass->colorAttachments(0)->loadAction = MTLLoadActionLoad;
    pass->depthAttachment()->setTexture(depth);
    pass->depthAttachment()->loadAction = MTLLoadActionClear;
    // A quarter is exact in a float, so the stored value can be compared for equality.
    pass->depthAttachment()->clearDepth = 0.25;
    pass->stencilAttachment()->setTexture(stencil);
    pass->stencilAttachment()->loadAction = MTLLoadActionClear;
    pass->stencilAttachment()->clearStencil = 0x1A7;  // the low byte is stored
    MTLCommandBuffer* buffer = queue->commandBuffer();
    buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    for (int i = 0; i < 4; ++i)
    {
        float stored;
        // Pixels of the combined format are 8 bytes apart, with the depth float in the first four.
        memcpy(&stored, depth->imageBytes(0, 0) + 8 * i, 4);
        EXPECT_EQ(stored, 0.25f);
        EXPECT_EQ(depth->imageBytes(0, 0)[8 * i + 4], 0);  // the combined format's stencil was not cleared
        EXPECT_EQ(stencil->imageBytes(0, 0)[i], 0xA7);
    }
    // All 16 bytes still hold the pattern.
    EXPECT_TRUE(std::all_of(color->imageBytes(0, 0), color->imageBytes(0, 0) + 16, [](uint8_t b) { return b == 0x5A; }));
    depth->release();
    stencil->release();
    color->release();
}

TEST_F(MetalLayerFixture, ResolveAveragesSamplesRoundingToNearestAndDeferredStoresDecideLate)
{
    NSAutoreleasePool pool;
    // Four samples for each of two pixels, resolved into a texture of the same size with one
    // sample.
    MTLTexture* samples = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 1, 4);
    MTLTexture* resolved = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 1);
    ASSERT_NE(samples, nullptr);
    // Pixel 0's red over the four samples: 0, 1, 1, 1 -> 0.75 -> 1; green 10, 11, 10, 11 -> 10.5 -> 11.
    const uint8_t reds[4] = {0, 1, 1, 1};
    const uint8_t greens[4] = {10, 11, 10, 11};
    // Each sample image is written directly. The second pixel's alpha is 0, 60, 120 and 180 over
    // the samples, which averages to 90.
    for (NSUInteger s = 0; s < 4; ++s)
    {
        uint8_t* image = samples->imageBytes(0, 0, s);
        const uint8_t pixels[8] = {reds[s], greens[s], 200, 255, 40, 40, 40, uint8_t(s * 60)};
        memcpy(image, pixels, 8);
    }
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass->colorAttachments(0)->setTexture(samples);
    pass->colorAttachments(0)->setResolveTexture(resolved);
    pass->colorAttachments(0)->loadAction = MTLLoadActionLoad;
    // Unknown puts off the decision, so the encoder has to give the real action before it ends.
    pass->colorAttachments(0)->storeAction = MTLStoreActionUnknown;
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    // Allowed because the descriptor left the colour action open.
    encoder->setColorStoreAction(MTLStoreActionMultisampleResolve, 0);
    // A final store action of the descriptor cannot be changed late.
    encoder->setDepthStoreAction(MTLStoreActionStore);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    // Values equal in all samples pass through unchanged; the other channels show the average and
    // its rounding.
    const uint8_t expected[8] = {1, 11, 200, 255, 40, 40, 40, 90};
    EXPECT_EQ(memcmp(resolved->imageBytes(0, 0), expected, 8), 0);
    EXPECT_EQ(buffer->renderPass(0)->executedColorStore[0], MTLStoreActionMultisampleResolve);
    // The depth action was already settled in the descriptor, so the late call had no effect on
    // it.
    EXPECT_EQ(buffer->renderPass(0)->executedDepthStore, MTLStoreActionDontCare);
    samples->release();
    resolved->release();
}

TEST_F(MetalLayerFixture, DrawsRecordTheStateBoundWhenTheyWereMade)
{
    NSAutoreleasePool pool;
    MTLTexture* target = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    MTLBuffer* vertices = device->newBufferWithLength(64, 0);
    MTLBuffer* indices = device->newBufferWithLength(12, 0);
    // The descriptor is released as soon as the state exists, which holds its own copy of the
    // settings.
    MTLDepthStencilDescriptor* dsd = new MTLDepthStencilDescriptor();
    dsd->depthCompareFunction = MTLCompareFunctionGreater;
    MTLDepthStencilState* depthState = device->newDepthStencilStateWithDescriptor(dsd);
    dsd->release();
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass->colorAttachments(0)->setTexture(target);
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    // The render encoder is still open, so asking for another encoder gives null.
    EXPECT_EQ(buffer->blitCommandEncoder(), nullptr);  // one encoder at a time
    encoder->setDepthStencilState(depthState);
    encoder->setStencilReferenceValue(3);
    encoder->setCullMode(MTLCullModeBack);
    encoder->setFrontFacingWinding(MTLWindingCounterClockwise);
    encoder->setDepthBias(-1.0f, -2.0f, 0.0f);
    // Bound at offset 16 in slot 1. The offset alone is changed between the two draws.
    encoder->setVertexBuffer(vertices, 16, 1);
    const float constants[4] = {1, 2, 3, 4};
    encoder->setFragmentBytes(constants, sizeof(constants), 0);
    encoder->setViewport(MTLViewport{0, 0, 4, 4, 0, 1});
    encoder->setScissorRect(MTLScissorRect{1, 1, 2, 2});
    // Captures the state as it is now, and the changes below must not reach back into this record.
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    encoder->setCullMode(MTLCullModeNone);
    // Moves the offset of the buffer already bound in slot 1 without binding it again.
    encoder->setVertexBufferOffset(32, 1);
    // Six 16-bit indices take exactly the 12 bytes of the index buffer.
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangleStrip, 6, MTLIndexTypeUInt16, indices, 0, 2);
    encoder->endEncoding();
    // The test gives up its own references before looking at the records, so these must hold
    // references of their own.
    depthState->release();
    vertices->release();
    const std::vector<MTLDrawRecord>& draws = buffer->renderPass(0)->draws;
    ASSERT_EQ(draws.size(), 2u);
    // The first draw still shows the culling set before it, although None was set later.
    EXPECT_EQ(draws[0].state.cullMode, MTLCullModeBack);
    EXPECT_EQ(draws[0].state.winding, MTLWindingCounterClockwise);
    EXPECT_EQ(draws[0].state.depthStencil->depthCompareFunction, MTLCompareFunctionGreater);
    EXPECT_EQ(draws[0].state.stencilBackReference, 3u);
    EXPECT_EQ(draws[0].state.depthBias, -1.0f);
    EXPECT_EQ(draws[0].state.buffers[0][1], vertices);  // the record keeps it alive
    EXPECT_EQ(draws[0].state.bufferOffsets[0][1], 16u);
    // The first index is the stage, 0 for vertex and 1 for fragment, and the second is the slot.
    EXPECT_EQ(draws[0].state.inlineBytes[1][0].size(), sizeof(constants));
    EXPECT_EQ(draws[0].state.scissor.width, 2u);
    EXPECT_FALSE(draws[0].indexed);
    EXPECT_EQ(draws[1].state.cullMode, MTLCullModeNone);
    // The second draw sees the new offset, while the first above kept 16.
    EXPECT_EQ(draws[1].state.bufferOffsets[0][1], 32u);
    EXPECT_TRUE(draws[1].indexed);
    EXPECT_EQ(draws[1].instanceCount, 2u);
    EXPECT_EQ(draws[1].indexBuffer, indices);
    // The recorded draws are also run, after the test has released the vertex buffer and the depth
    // state.
    buffer->commit();
    buffer->waitUntilCompleted();
    indices->release();
    target->release();
}

// ---- Compute and patch draws ----

TEST_F(MetalLayerFixture, ComputePipelinesCopyTheirStageInputAndTakeOnlyKernels)
{
    NSAutoreleasePool pool;
    MTLDeviceProbes probes;
    // A value chosen so that the pipeline state can be seen to take its thread limit from the
    // device.
    probes.maxTotalThreadsPerThreadgroup = 256;
    SetDeviceProbes(probes);
    // A second device is needed because the fixture's device was created before the probes
    // changed.
    MTLDevice* limited = MTLCreateSystemDefaultDevice();
    NSError* error = nullptr;
    // The source holds one kernel and one vertex function, so the same library serves the accepted
    // and the refused case.
    MTLLibrary* library = limited->newLibraryWithSource(
        "kernel void computeMain(uint id [[thread_position_in_grid]]) {}\nvertex Out main0() {}\n", nullptr, &error);
    ASSERT_NE(library, nullptr);
    MTLFunction* kernel = library->newFunctionWithName("computeMain");
    MTLFunction* vertex = library->newFunctionWithName("main0");
    ASSERT_NE(kernel, nullptr);

    auto* descriptor = static_cast<MTLComputePipelineDescriptor*>(NSBundle::metalBundle()->classNamed("MTLComputePipelineDescriptor")->alloc());
    // Without a function the creation fails, and the reason is reported through the error.
    EXPECT_EQ(limited->newComputePipelineStateWithDescriptor(descriptor, 0, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedFailureReason(), "No compute function was set");
    descriptor->setComputeFunction(vertex);
    // Cleared so that the next check cannot pass on the error left over from the first failure.
    error = nullptr;
    EXPECT_EQ(limited->newComputePipelineStateWithDescriptor(descriptor, 0, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedFailureReason(), "The function is not a kernel");

    descriptor->setComputeFunction(kernel);
    descriptor->setLabel("Patches");
    MTLStageInputOutputDescriptor* input = MTLStageInputOutputDescriptor::stageInputOutputDescriptor();
    // Attribute 2 and layout 5 are used so that neighbouring entries can show whether they stayed
    // unset.
    input->attributes(2)->format = MTLVertexFormatFloat3;
    input->attributes(2)->offset = 12;
    input->attributes(2)->bufferIndex = 5;
    input->layouts(5)->stride = 28;
    input->layouts(5)->stepFunction = MTLStepFunctionThreadPositionInGridXIndexed;
    input->indexType = MTLIndexTypeUInt32;
    input->indexBufferIndex = 4;
    // An index past the last attribute gives null and not a new entry.
    EXPECT_EQ(input->attributes(31), nullptr);
    descriptor->setStageInputDescriptor(input);
    // Starts as a non-null pointer, so finding null afterwards proves that the call wrote to it.
    NSObject* reflection = descriptor;
    MTLComputePipelineState* state = limited->newComputePipelineStateWithDescriptor(descriptor, 0, &reflection, nullptr);
    // Released before the checks, so everything read from the state below must be its own copy.
    descriptor->release();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(reflection, nullptr);
    EXPECT_EQ(state->computeFunction(), kernel);
    EXPECT_EQ(state->label(), "Patches");
    EXPECT_EQ(state->maxTotalThreadsPerThreadgroup(), 256u);
    ASSERT_TRUE(state->hasStageInput);
    EXPECT_EQ(state->attributes[2].format, MTLVertexFormatFloat3);
    EXPECT_EQ(state->attributes[2].offset, 12u);
    EXPECT_EQ(state->attributes[2].bufferIndex, 5u);
    // An attribute nobody touched reads as invalid, which marks it as unused.
    EXPECT_EQ(state->attributes[0].format, MTLVertexFormatInvalid);
    // Layout 5 was given values and is marked as set; layout 4 was not.
    EXPECT_TRUE(state->layouts[5].set);
    EXPECT_FALSE(state->layouts[4].set);
    EXPECT_EQ(state->layouts[5].stride, 28u);
    EXPECT_EQ(state->layouts[5].stepFunction, MTLStepFunctionThreadPositionInGridXIndexed);
    EXPECT_EQ(state->indexType, MTLIndexTypeUInt32);
    EXPECT_EQ(state->indexBufferIndex, 4u);
    state->release();
    kernel->release();
    vertex->release();
    library->release();
    limited->release();
}

TEST_F(MetalLayerFixture, DispatchesRecordTheStateBoundWhenTheyWereMade)
{
    NSAutoreleasePool pool;
    MTLLibrary* library = device->newLibraryWithSource("kernel void computeMain(uint id [[thread_position_in_grid]]) {}\n", nullptr, nullptr);
    MTLFunction* kernel = library->newFunctionWithName("computeMain");
    // The pipeline state is built from this descriptor, which is then released at once.
    auto* descriptor = new MTLComputePipelineDescriptor();
    descriptor->setComputeFunction(kernel);
    MTLComputePipelineState* state = device->newComputePipelineStateWithDescriptor(descriptor, 0, nullptr, nullptr);
    descriptor->release();
    MTLBuffer* data = device->newBufferWithLength(64, 0);
    // Sixteen bytes leave room for three 32-bit group counts at offset 4 but not at offset 8.
    MTLBuffer* arguments = device->newBufferWithLength(16, 0);
    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    // A descriptor on the stack is enough because the sampler state copies its fields.
    MTLSamplerDescriptor samplerDescriptor;
    MTLSamplerState* sampler = device->newSamplerStateWithDescriptor(&samplerDescriptor);

    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLComputeCommandEncoder* encoder = buffer->computeCommandEncoder();
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(buffer->blitCommandEncoder(), nullptr);  // one encoder at a time
    // Without a pipeline state a dispatch is refused.
    encoder->dispatchThreadgroups(MTLSize{1, 1, 1}, MTLSize{1, 1, 1});
    // From here on dispatches are accepted. The one refused above must leave no trace in the
    // records.
    encoder->setComputePipelineState(state);
    encoder->setBuffer(data, 16, 2);
    const uint32_t constants[4] = {7, 8, 9, 10};
    encoder->setBytes(constants, sizeof(constants), 0);
    MTLTexture* textures[2] = {texture, texture};
    // The range starts at 1 with length 2, so slots 1 and 2 are filled and slot 0 stays empty.
    encoder->setTextures(textures, 1, 2);
    encoder->setSamplerState(sampler, 3);
    encoder->setStageInRegion(MTLRegion{{0, 2, 0}, {96, 2, 1}});
    // The first recorded dispatch, with the group counts given directly.
    encoder->dispatchThreadgroups(MTLSize{4, 2, 1}, MTLSize{30, 1, 1});
    // Changes the offset of slot 2 after the first dispatch, which must keep its 16.
    encoder->setBufferOffset(32, 2);
    MTLBuffer* buffers[2] = {arguments, data};
    const NSUInteger offsets[2] = {0, 8};
    // Fills slots 4 and 5 with offsets 0 and 8.
    encoder->setBuffers(buffers, offsets, 4, 2);
    // The three counts take 12 bytes, and 4 + 12 = 16 is exactly the size of the buffer. At offset
    // 8 they would need 20, so the next call is refused.
    encoder->dispatchThreadgroupsWithIndirectBuffer(arguments, 4, MTLSize{8, 8, 1});
    // Three group counts must fit behind the offset.
    encoder->dispatchThreadgroupsWithIndirectBuffer(arguments, 8, MTLSize{8, 8, 1});
    encoder->endEncoding();
    encoder->setBuffer(data, 0, 9);  // after the end: ignored
    EXPECT_EQ(buffer->computeCount(), 1u);
    // The test drops its references before reading the records, which have to keep the objects
    // alive themselves. The arguments buffer and the kernel are held longer.
    sampler->release();
    texture->release();
    data->release();
    state->release();

    ASSERT_EQ(buffer->computePasses().size(), 1u);
    const MTLComputePassRecord& pass = *buffer->computePass(0);
    EXPECT_TRUE(pass.ended);
    // Four dispatches were tried and two were refused, so two remain.
    ASSERT_EQ(pass.dispatches.size(), 2u);
    const MTLDispatchRecord& direct = pass.dispatches[0];
    EXPECT_EQ(direct.state.pipeline->computeFunction(), kernel);  // the record keeps it alive
    EXPECT_EQ(direct.threadgroups.width, 4u);
    EXPECT_EQ(direct.threadgroups.height, 2u);
    EXPECT_EQ(direct.threadsPerThreadgroup.width, 30u);
    EXPECT_EQ(direct.state.buffers[2], data);
    EXPECT_EQ(direct.state.bufferOffsets[2], 16u);
    // Fatal, because the comparison after it reads that many bytes.
    ASSERT_EQ(direct.state.inlineBytes[0].size(), sizeof(constants));
    EXPECT_EQ(memcmp(direct.state.inlineBytes[0].data(), constants, sizeof(constants)), 0);
    EXPECT_EQ(direct.state.textures[0], nullptr);
    EXPECT_EQ(direct.state.textures[1], texture);
    EXPECT_EQ(direct.state.textures[2], texture);
    EXPECT_EQ(direct.state.samplers[3], sampler);
    EXPECT_TRUE(direct.state.stageInRegionSet);
    EXPECT_EQ(direct.state.stageInRegion.origin.y, 2u);
    EXPECT_EQ(direct.state.stageInRegion.size.width, 96u);
    // A null indirect buffer marks a dispatch whose group counts were given directly.
    EXPECT_EQ(direct.indirectBuffer, nullptr);
    const MTLDispatchRecord& indirect = pass.dispatches[1];
    EXPECT_EQ(indirect.indirectBuffer, arguments);
    EXPECT_EQ(indirect.indirectBufferOffset, 4u);
    EXPECT_EQ(indirect.threadsPerThreadgroup.height, 8u);
    // The offset set between the two dispatches shows here and not in the first record.
    EXPECT_EQ(indirect.state.bufferOffsets[2], 32u);
    EXPECT_EQ(indirect.state.buffers[4], arguments);
    // Slot 5 received the second entry of the offsets array.
    EXPECT_EQ(indirect.state.bufferOffsets[5], 8u);
    // The log of accepted calls in order. Neither the refused dispatches nor the call after the
    // end appears in it.
    const std::vector<std::string> expected = {
        "setComputePipelineState computePipeline(computeMain)",
        "setBuffer buffer(64) offset=16 index=2",
        "setBytes length=16 index=0",
        "setTextures location=1 length=2",
        "setSamplerState index=3",
        "setStageInRegion 0 2 0 96 2 1",
        "dispatchThreadgroups 4 2 1 threads=30 1 1",
        "setBufferOffset offset=32 index=2",
        "setBuffers range=4+2",
        "dispatchThreadgroups indirect buffer(16) offset=4 threads=8 8 1",
    };
    EXPECT_EQ(pass.calls, expected);
    // A new encoder starts without bindings.
    MTLComputeCommandEncoder* second = buffer->computeCommandEncoder();
    // The first encoder has ended, so the same command buffer may open another.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->currentState().pipeline, nullptr);
    EXPECT_EQ(second->currentState().buffers[2], nullptr);
    // The buffer is committed only after the second encoder has ended as well.
    second->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    arguments->release();
    kernel->release();
    library->release();
}

TEST_F(MetalLayerFixture, PatchDrawsRecordTheirFactorsControlPointsAndInstances)
{
    NSAutoreleasePool pool;
    MTLTexture* target = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    // One buffer serves both as the source of tessellation factors and, in the second draw, as the
    // index buffer.
    MTLBuffer* factors = device->newBufferWithLength(512, 0);
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass->colorAttachments(0)->setTexture(target);
    pass->colorAttachments(0)->loadAction = MTLLoadActionLoad;
    pass->colorAttachments(0)->storeAction = MTLStoreActionStore;
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setTessellationFactorBuffer(factors, 64, 0);
    encoder->setTessellationFactorScale(1.0f);
    // Three control points for each of 64 patches, without an index buffer and with a single
    // instance.
    encoder->drawPatches(3, 0, 64, nullptr, 0, 1, 0);
    // Set between the draws, so the first must keep 1.0 and the second must show 0.5.
    encoder->setTessellationFactorScale(0.5f);
    // Here the arguments differ from one another where it matters, so a mix-up of start, count,
    // offset or instance values would show.
    encoder->drawPatches(4, 2, 10, factors, 8, 2, 1);
    encoder->endEncoding();
    // The draw records still refer to the buffer, so they have to hold it themselves.
    factors->release();
    const std::vector<MTLDrawRecord>& draws = buffer->renderPass(0)->draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].patches);
    EXPECT_EQ(draws[0].controlPoints, 3u);
    EXPECT_EQ(draws[0].count, 64u);
    EXPECT_EQ(draws[0].instanceCount, 1u);
    // No index buffer was passed, and the record says so with null.
    EXPECT_EQ(draws[0].indexBuffer, nullptr);
    EXPECT_EQ(draws[0].state.tessellationFactorBuffer, factors);
    EXPECT_EQ(draws[0].state.tessellationFactorOffset, 64u);
    EXPECT_EQ(draws[0].state.tessellationFactorScale, 1.0f);
    EXPECT_EQ(draws[1].vertexStart, 2u);
    EXPECT_EQ(draws[1].baseInstance, 1u);
    EXPECT_EQ(draws[1].indexBuffer, factors);
    EXPECT_EQ(draws[1].indexBufferOffset, 8u);
    EXPECT_EQ(draws[1].state.tessellationFactorScale, 0.5f);
    const std::vector<std::string>& calls = buffer->renderPass(0)->calls;
    // Buffer, scale, draw, scale, draw: five entries, which puts the first draw at index 2.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "setTessellationFactorBuffer buffer(512) offset=64 instanceStride=0");
    // A missing index buffer is written as nil in the log.
    EXPECT_EQ(calls[2], "drawPatches controlPoints=3 start=0 count=64 nil offset=0 instances=1 baseInstance=0");
    buffer->commit();
    buffer->waitUntilCompleted();
    target->release();
}

// ---- Blits ----

TEST_F(MetalLayerFixture, BlitsCopyBuffersAndTexturesWhenTheBufferRuns)
{
    NSAutoreleasePool pool;
    MTLBuffer* source = device->newBufferWithLength(16, 0);
    MTLBuffer* target = device->newBufferWithLength(16, 0);
    MTLTexture* texture = NewTexture(MTLPixelFormatR8Unorm, 4, 2);
    // Fills the source with 1 to 16, so a copied byte tells its origin: the value is its offset
    // plus one.
    for (int i = 0; i < 16; ++i)
        static_cast<uint8_t*>(source->contents())[i] = uint8_t(i + 1);
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
    // Takes 8 bytes from offset 4 to offset 8, filling the second half of the target with the
    // values 5 to 12.
    blit->copyFromBuffer(source, 4, target, 8, 8);
    // Rows of 4 bytes and 8 bytes an image match the 4 x 2 texture exactly.
    blit->copyFromBuffer(source, 0, 4, 8, MTLSize{4, 2, 1}, texture, 0, 0, MTLOrigin{});
    blit->copyFromBuffer(source, 12, target, 10, 8);  // past the end of both: refused
    blit->endEncoding();
    // Nothing moves before the buffer runs.
    EXPECT_EQ(static_cast<uint8_t*>(target->contents())[8], 0);
    buffer->commit();
    buffer->waitUntilCompleted();
    const uint8_t* copied = static_cast<uint8_t*>(target->contents());
    // The refused copy overlapped this range from byte 10 on, so these values also show that it
    // wrote nothing.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(copied[8 + i], uint8_t(5 + i));
    // Byte 5 is the second pixel of the second row and comes from source byte 5, whose value is 6.
    EXPECT_EQ(texture->imageBytes(0, 0)[5], 6);
    source->release();
    target->release();
    texture->release();
}

TEST_F(MetalLayerFixture, MipmapsAreBoxFilteredAndSrgbIsAveragedInLinear)
{
    NSAutoreleasePool pool;
    // Three levels: 4 x 2, 2 x 1 and 1 x 1.
    MTLTexture* linear = NewTexture(MTLPixelFormatR8Unorm, 4, 2, 1, 3);
    MTLTexture* srgb = NewTexture(MTLPixelFormatRGBA8Unorm_sRGB, 2, 2, 1, 2);
    // Two rows of four. The left 2 x 2 box holds 0, 10, 20 and 30, the right one 100, 200, 50 and
    // 51.
    const uint8_t top[8] = {0, 10, 100, 200, 20, 30, 50, 51};
    memcpy(linear->imageBytes(0, 0), top, 8);
    // Black and white in sRGB average to half in linear: 188, not 128.
    const uint8_t quad[16] = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    memcpy(srgb->imageBytes(0, 0), quad, 16);
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
    // Level 0 has been filled by then; the encoder fills the remaining levels when the buffer
    // runs.
    blit->generateMipmapsForTexture(linear);
    blit->generateMipmapsForTexture(srgb);
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    const uint8_t* level1 = linear->imageBytes(0, 1);
    EXPECT_EQ(level1[0], 15);   // (0 + 10 + 20 + 30) / 4
    EXPECT_EQ(level1[1], 100);  // (100 + 200 + 50 + 51) / 4 = 100.25
    // Going from 2 x 1 to 1 x 1 only the width shrinks, so two pixels are averaged and not four.
    EXPECT_EQ(linear->imageBytes(0, 2)[0], 58);  // (15 + 100) / 2 = 57.5, halves up
    const uint8_t* small = srgb->imageBytes(0, 1);
    // Two black and two white pixels average to 0.5 in linear light.
    EXPECT_EQ(small[0], 188);
    // Alpha is 255 in all four pixels and must stay so.
    EXPECT_EQ(small[3], 255);
    linear->release();
    srgb->release();
}

// ---- Copies and views ----

namespace
{
// Adds helpers for tests that need array textures, a single blit or recognizable contents.
class MetalLayerCopies : public MetalLayerFixture
{
protected:
    // Makes a square texture of the given type and usage, which NewTexture does not let a test
    // choose. The caller releases it.
    MTLTexture* NewArray(MTLPixelFormat format, NSUInteger size, NSUInteger slices, NSUInteger levels, MTLTextureType type, NSUInteger usage)
    {
        MTLTextureDescriptor descriptor;
        descriptor.textureType = type;
        descriptor.pixelFormat = format;
        descriptor.width = descriptor.height = size;
        descriptor.arrayLength = slices;
        descriptor.mipmapLevelCount = levels;
        descriptor.usage = usage;
        return device->newTextureWithDescriptor(&descriptor);
    }
    // Opens a blit encoder, lets the caller record into it, then commits and waits. When it
    // returns the copies have been made and the bytes can be compared.
    void Run(const std::function<void(MTLBlitCommandEncoder*)>& encode)
    {
        MTLCommandBuffer* buffer = queue->commandBuffer();
        MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
        encode(blit);
        blit->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
    }
    // Writes steps of 3 that wrap at 256, so neighbouring bytes differ and a copy from the wrong
    // place is noticed.
    static void Fill(MTLTexture* texture, NSUInteger slice, NSUInteger level, uint8_t seed)
    {
        uint8_t* bytes = texture->imageBytes(slice, level);
        const size_t size = texture->levelPlaneBytes(level) * texture->levelSize(level).depth;
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(seed + i * 3);
    }
};
}  // namespace

// Texture copies need one format; compressed regions go by whole blocks; a copy into a buffer
// lays rows and images at the strides given and is refused when they do not fit.
TEST_F(MetalLayerCopies, TextureCopiesKeepOneFormatWholeBlocksAndTheBuffersStrides)
{
    NSAutoreleasePool pool;
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLTexture* other = NewTexture(MTLPixelFormatBGRA8Unorm, 8, 8);
    MTLTexture* blocks = NewTexture(MTLPixelFormatETC2_RGB8, 8, 8);
    MTLTexture* blocksCopy = NewTexture(MTLPixelFormatETC2_RGB8, 8, 8);
    // The seed of 1 makes the first byte non-zero, which the check on the refused copy needs.
    Fill(source, 0, 0, 1);
    Fill(blocks, 0, 0, 7);
    // Two rows of 12 bytes, 32 apart and starting at offset 4, end at 4 + 32 + 12 = 48. That fits
    // in 64 bytes but not in 40.
    MTLBuffer* rows = device->newBufferWithLength(64, 0);
    MTLBuffer* small = device->newBufferWithLength(40, 0);
    Run([&](MTLBlitCommandEncoder* blit) {
        // Moves 3 x 2 pixels from (2, 1) to (4, 5), with different origins so that swapped ones
        // would fail.
        blit->copyFromTexture(source, 0, 0, MTLOrigin{2, 1, 0}, MTLSize{3, 2, 1}, target, 0, 0, MTLOrigin{4, 5, 0});
        blit->copyFromTexture(source, 0, 0, MTLOrigin{}, MTLSize{8, 8, 1}, other, 0, 0, MTLOrigin{});  // formats differ
        // Exactly one block: the second in the upper row goes to the first place in the lower row.
        blit->copyFromTexture(blocks, 0, 0, MTLOrigin{4, 0, 0}, MTLSize{4, 4, 1}, blocksCopy, 0, 0, MTLOrigin{0, 4, 0});
        blit->copyFromTexture(blocks, 0, 0, MTLOrigin{2, 0, 0}, MTLSize{4, 4, 1}, blocksCopy, 0, 0, MTLOrigin{4, 0, 0});  // inside a block
        // 3 x 2 pixels at (1, 1) into rows 32 bytes apart, and into a buffer too short for them.
        blit->copyFromTexture(source, 0, 0, MTLOrigin{1, 1, 0}, MTLSize{3, 2, 1}, rows, 4, 32, 64);
        blit->copyFromTexture(source, 0, 0, MTLOrigin{1, 1, 0}, MTLSize{3, 2, 1}, small, 4, 32, 64);
    });
    const uint8_t* from = source->imageBytes(0, 0);
    const uint8_t* to = target->imageBytes(0, 0);
    // A row has 8 pixels of 4 bytes, so the pixel (4, 5 + y) starts at ((5 + y) * 8 + 4) * 4.
    // Three pixels make the 12 bytes compared.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(memcmp(to + ((5 + y) * 8 + 4) * 4, from + ((1 + y) * 8 + 2) * 4, 12), 0) << "row " << y;
    // Pixel (0, 0) lies outside the copied region and keeps its zero.
    EXPECT_EQ(to[0], 0);
    // The source begins with 1, so a zero here means that the copy between different formats did
    // not happen.
    EXPECT_EQ(other->imageBytes(0, 0)[0], 0);
    // ETC2 blocks are 8 bytes of 4 x 4, rows of two: the upper-right block lands in the lower-left
    // place; the copy starting inside a block is refused.
    const uint8_t* b = blocks->imageBytes(0, 0);
    const uint8_t* c = blocksCopy->imageBytes(0, 0);
    // The lower row of blocks starts at byte 16, and the source block at byte 8.
    EXPECT_EQ(memcmp(c + 16, b + 8, 8), 0);
    const uint8_t zero[8] = {};
    // This is the place the refused copy was aimed at.
    EXPECT_EQ(memcmp(c + 8, zero, 8), 0);
    EXPECT_EQ(memcmp(c, zero, 8), 0);
    const uint8_t* r = static_cast<const uint8_t*>(rows->contents());
    // The source pixel (1, 1) starts at (8 + 1) * 4, and the buffer's first row at the offset 4.
    EXPECT_EQ(memcmp(r + 4, from + (8 + 1) * 4, 12), 0);
    EXPECT_EQ(memcmp(r + 4 + 32, from + (16 + 1) * 4, 12), 0);
    // Bytes before the offset are not touched.
    EXPECT_EQ(r[0], 0);
    // The source byte for this place is not zero, so the copy that did not fit wrote nothing at
    // all, not even its first row.
    EXPECT_EQ(static_cast<const uint8_t*>(small->contents())[4], 0);
    for (NSObject* object : std::initializer_list<NSObject*>{source, target, other, blocks, blocksCopy, rows, small})
        object->release();
}

// A view reads and writes the storage of the texture it was made from, in its own format, from its
// first level and slice; views that do not fit the texture are not made.
TEST_F(MetalLayerCopies, ViewsShareTheirTexturesStorageInTheirFormatLevelsAndSlices)
{
    NSAutoreleasePool pool;
    // The format view usage is what later allows the sRGB views of this texture.
    const NSUInteger viewable = MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView;
    // Twelve slices are enough for two cubes, and three levels go from 8 to 4 to 2.
    MTLTexture* array = NewArray(MTLPixelFormatRGBA8Unorm, 8, 12, 3, MTLTextureType2DArray, viewable);
    ASSERT_NE(array, nullptr);
    // Shows levels 1 and 2 of slice 5 as a plain 2D texture in the sRGB format.
    MTLTexture* view = array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm_sRGB, MTLTextureType2D, NSMakeRange(1, 2), NSMakeRange(5, 1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentTexture(), array);
    EXPECT_EQ(view->parentRelativeLevel(), 1u);
    EXPECT_EQ(view->parentRelativeSlice(), 5u);
    // The view is as wide as its first level: 8 >> 1 = 4.
    EXPECT_EQ(view->width(), 4u);
    EXPECT_EQ(view->mipmapLevelCount(), 2u);
    EXPECT_EQ(view->sliceCount(), 1u);
    // Equal pointers prove that the bytes are shared and not copied. Level 0 of the view is level
    // 1 of the texture.
    EXPECT_EQ(view->imageBytes(0, 0), array->imageBytes(5, 1));
    EXPECT_EQ(view->imageBytes(0, 1), array->imageBytes(5, 2));
    // The texture has more slices, but the view was given one and must not reach the next.
    EXPECT_EQ(view->imageBytes(1, 0), nullptr);
    // A blit into the view writes the texture's slice 5, level 1; a write through the view's
    // regions lands there too.
    MTLTexture* srgb = NewTexture(MTLPixelFormatRGBA8Unorm_sRGB, 4, 4);
    Fill(srgb, 0, 0, 9);
    Run([&](MTLBlitCommandEncoder* blit) { blit->copyFromTexture(srgb, 0, 0, MTLOrigin{}, MTLSize{4, 4, 1}, view, 0, 0, MTLOrigin{}); });
    // The 4 x 4 level of 4-byte pixels has 64 bytes.
    EXPECT_EQ(memcmp(array->imageBytes(5, 1), srgb->imageBytes(0, 0), 64), 0);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // Level 1 of the view is the texture's 2 x 2 level 2, and x = 1 puts the pixel at byte 4.
    view->replaceRegion(MTLRegionMake2D(1, 0, 1, 1), 1, pixel, 4);
    EXPECT_EQ(memcmp(array->imageBytes(5, 2) + 4, pixel, 4), 0);
    // Cube and cube-array views of the slices, and a view of a view.
    MTLTexture* cube = array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureTypeCube, NSMakeRange(0, 3), NSMakeRange(6, 6));
    ASSERT_NE(cube, nullptr);
    // The cube starts at slice 6, so its face 2 is slice 8.
    EXPECT_EQ(cube->imageBytes(2, 0), array->imageBytes(8, 0));
    MTLTexture* cubes = array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureTypeCubeArray, NSMakeRange(0, 1), NSMakeRange(0, 12));
    ASSERT_NE(cubes, nullptr);
    // The array length counts cubes: 12 slices divided by 6.
    EXPECT_EQ(cubes->arrayLength(), 2u);
    MTLTexture* face = cube->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType2D, NSMakeRange(2, 1), NSMakeRange(4, 1));
    ASSERT_NE(face, nullptr);
    // Offsets add up through both views: slice 4 + 6 = 10 and level 2 + 0 = 2.
    EXPECT_EQ(face->imageBytes(0, 0), array->imageBytes(10, 2));
    // The plain form keeps type, levels and slices.
    MTLTexture* whole = array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm_sRGB);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->textureType(), MTLTextureType2DArray);
    // The last slice and the last level are reachable, so the plain form covers the whole texture.
    EXPECT_EQ(whole->imageBytes(11, 2), array->imageBytes(11, 2));
    // What is refused: another block layout, levels or slices outside, a cube of 5, a 3D view of
    // a 2D texture, another format without the view usage, the ranged form where the protocol
    // lacks it (the plain form stays).
    MTLTexture* plain = NewArray(MTLPixelFormatRGBA8Unorm, 8, 1, 1, MTLTextureType2D, MTLTextureUsageShaderRead);
    // RGBA16Float has 8 bytes a pixel and R8 one, against 4 in the texture, so the bytes could not
    // be shared.
    EXPECT_EQ(array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA16Float), nullptr);
    EXPECT_EQ(array->newTextureViewWithPixelFormat(MTLPixelFormatR8Unorm), nullptr);
    // Levels 2 and 3 are asked for, but the texture ends at level 2.
    EXPECT_EQ(array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType2D, NSMakeRange(2, 2), NSMakeRange(0, 1)), nullptr);
    // Slices 8 to 12 are asked for, but the last one is 11.
    EXPECT_EQ(array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType2DArray, NSMakeRange(0, 1), NSMakeRange(8, 5)), nullptr);
    EXPECT_EQ(array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureTypeCube, NSMakeRange(0, 1), NSMakeRange(0, 5)), nullptr);
    EXPECT_EQ(array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType3D, NSMakeRange(0, 1), NSMakeRange(0, 1)), nullptr);
    // The layouts match here, so the refusal comes from the missing usage alone.
    EXPECT_EQ(plain->newTextureViewWithPixelFormat(MTLPixelFormatBGRA8Unorm), nullptr);
    // Keeping the format needs no special usage.
    MTLTexture* same = plain->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm);
    EXPECT_NE(same, nullptr);
    MTLDeviceProbes probes;
    probes.missingMethods = {{"MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:"}};
    // The probe works at once on a texture that already exists, because the method asks for it on
    // each call.
    SetDeviceProbes(probes);
    EXPECT_EQ(array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType2D, NSMakeRange(0, 1), NSMakeRange(0, 1)), nullptr);
    MTLTexture* still = array->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm_sRGB);
    EXPECT_NE(still, nullptr);
    // A view keeps the storage alive after its texture's last outside reference went.
    array->release();
    // Still reads the pixel written through the view earlier, after the test has given up the
    // array itself.
    EXPECT_EQ(view->imageBytes(0, 1)[4], 1);
    for (NSObject* object : std::initializer_list<NSObject*>{view, srgb, cube, cubes, face, whole, plain, same, still})
        object->release();
}

// ---- The display layer ----

TEST_F(MetalLayerFixture, DrawablesHaveTheScreensSizeAndArePresentedWhenTheirBufferCompletes)
{
    CAMetalLayer* layer = new CAMetalLayer();
    layer->setDevice(device);
    layer->pixelFormat = MTLPixelFormatBGRA8Unorm_sRGB;
    // The drawable's texture has to take over this size and the layer's pixel format.
    layer->drawableSize = MTLSize{1334, 750, 1};
    // Counted on the timeline thread and read by the test, hence atomic.
    std::atomic<int> presentedOnTimeline{0};
    // Counts a present only if it runs on the timeline thread and the drawable already says it was
    // presented.
    layer->setPresentHandler([&](CAMetalDrawable* drawable) {
        if (IsTimelineThread() && drawable->presented())
            presentedOnTimeline.fetch_add(1);
    });
    // Held so that the count can be checked before the buffer has a chance to run.
    HoldTimeline();
    MTLCommandBuffer* buffer = nullptr;
    {
        // The pool drains while the buffer is still waiting, so the pending present has to keep
        // the drawable alive without help from the test.
        NSAutoreleasePool pool;
        CAMetalDrawable* drawable = layer->nextDrawable();
        ASSERT_NE(drawable, nullptr);
        EXPECT_EQ(drawable->texture()->width(), 1334u);
        EXPECT_EQ(drawable->texture()->height(), 750u);
        EXPECT_EQ(drawable->texture()->pixelFormat(), MTLPixelFormatBGRA8Unorm_sRGB);
        EXPECT_TRUE(drawable->texture()->framebufferOnly());
        // Retained because the buffer is still used after the pool has closed.
        buffer = Retain(queue->commandBuffer());
        buffer->presentDrawable(drawable);
        buffer->commit();
    }
    // Recording and committing a present must not show anything yet.
    EXPECT_EQ(layer->presentedCount(), 0u);
    ResumeTimeline();
    buffer->waitUntilCompleted();
    // Checked right after the wait, so the present has to be finished before the buffer counts as
    // completed.
    EXPECT_EQ(layer->presentedCount(), 1u);
    EXPECT_EQ(presentedOnTimeline.load(), 1);
    // Takes the textures out of the layer and passes their references to the test, which releases
    // them below.
    std::vector<MTLTexture*> presented = layer->TakePresentedTextures();
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0]->width(), 1334u);
    for (MTLTexture* texture : presented)
        texture->release();
    // A second call finds nothing, since the first one emptied the list.
    EXPECT_TRUE(layer->TakePresentedTextures().empty());
    buffer->release();
    layer->release();
}

// ---- Pixel codecs ----

TEST(MetalLayerCodecs, HalfFloatsAndPackedFormatsRoundTrip)
{
    // The packed and the 16-bit unorm tolerances are half a step of the narrowest colour channel:
    // 1/30 for 4 bits, 1/62 for 5 and 1/131070 for 16. The value 65504 is the largest finite half,
    // so it must not turn into infinity.
    const struct
    {
        MTLPixelFormat format;
        double rgba[4];
        double tolerance;
    } cases[] = {
        {MTLPixelFormatRGBA16Float, {0.1, -3.5, 65504.0, 1e-5}, 1e-3},
        {MTLPixelFormatABGR4Unorm, {1.0, 0.2, 0.6, 0.0}, 1.0 / 30},
        {MTLPixelFormatA1BGR5Unorm, {0.5, 0.25, 1.0, 1.0}, 1.0 / 62},
        {MTLPixelFormatRGBA16Unorm, {0.123, 0.456, 0.789, 1.0}, 1.0 / 131070},
        {MTLPixelFormatRGBA8Unorm_sRGB, {0.01, 0.2, 0.9, 0.5}, 0.01},
    };
    for (const auto& c : cases)
    {
        // Sixteen bytes hold a pixel of any format in the list.
        uint8_t bytes[16] = {};
        EncodePixel(c.format, c.rgba, bytes);
        double back[4];
        DecodePixel(c.format, bytes, back);
        // The larger of the fixed tolerance and a thousandth of the value is used, because the
        // error of a half grows with its size. For 65504 that allows about 65.5.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], c.rgba[i], std::max(c.tolerance, std::fabs(c.rgba[i]) * 1e-3)) << c.format << " channel " << i;
    }
    // Block-compressed formats have no bytes for a single pixel, so there is no codec for them.
    EXPECT_FALSE(CanEncodePixelFormat(MTLPixelFormatETC2_RGB8));
}
