/*
 * Checks the caches that turn plain state descriptions into shared Metal state objects. A
 * description first goes through MetalStateObjectCaches, which returns one pointer for equal
 * contents, and those pointers then go into a MetalDepthStencilKey together with the attachment
 * and face flags. MetalDepthStencilCache turns that key into a Metal object, whose recorded fields
 * the tests read back. Render pass formats are checked apart from this, as keys registered for a
 * stable index. Face selection also depends on a process-wide caps flag, so the tests that change
 * it rely on the fixture to put it back.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalTestDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

using namespace metalsw;

namespace
{
// The caps flag outlives a test, so it is saved in SetUp and restored in TearDown before the base
// class tears down. The autorelease pool is a member, so it exists before SetUp runs and is
// destroyed after TearDown.
class MetalStateCachesTest : public MetalTestDevice
{
protected:
    void SetUp() override
    {
        MetalTestDevice::SetUp();
        savedSwap = GraphicsCaps::Instance().metalSwapsStencilFaces;
    }
    void TearDown() override
    {
        GraphicsCaps::Instance().metalSwapsStencilFaces = savedSwap;
        MetalTestDevice::TearDown();
    }
    bool savedSwap = false;
    NSAutoreleasePool pool;
};

// The two faces differ in their compare function, Less in front and NotEqual at the back, so a
// test can tell from the front compare alone whether the faces were exchanged.
GfxStencilState TwoSidedStencil()
{
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0x0F;
    stencil.writeMask = 0xF0;
    stencil.front.stencilFunc = 2;  // Less
    stencil.front.stencilPass = 2;  // Replace
    stencil.front.stencilFail = 1;  // Zero
    stencil.front.stencilZFail = 5; // Invert
    stencil.back.stencilFunc = 6;   // NotEqual
    stencil.back.stencilPass = 3;   // IncrementClamp
    return stencil;
}
}  // namespace

TEST_F(MetalStateCachesTest, EqualDescriptionsGiveEqualPointersFromAnyThread)
{
    MetalStateObjectCaches caches;
    std::vector<const DeviceDepthState*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // 200 rounds over i % 9 request the codes 0 to 8 many times in each thread, so the
            // threads compete to create the same nine states. Code 4 comes up first at i = 4 and
            // last at i = 193.
            for (int i = 0; i < 200; ++i)
            {
                GfxDepthState depth;
                depth.depthFunc = uint8_t(i % 9);
                const DeviceDepthState* state = caches.CreateDepthState(depth);
                if (i % 9 == 4)
                    seen[size_t(t)] = state;
            }
        });
    // Each thread writes its own slot of seen, so no lock is needed, but the slots may be read
    // only after the joins.
    for (std::thread& thread : threads)
        thread.join();
    for (const DeviceDepthState* state : seen)
        EXPECT_EQ(state, seen[0]);
    EXPECT_EQ(seen[0]->sourceState.depthFunc, 4);
    // 1600 requests leave nine stored states. The count is taken before the blend, raster and
    // stencil states below are created.
    EXPECT_EQ(caches.GetStoredCount(), 9u);

    GfxBlendState blend;
    GfxBlendState padded = blend;
    EXPECT_EQ(caches.CreateBlendState(blend), caches.CreateBlendState(padded));
    padded.zero[1] = 1;  // a padding byte differs: another key
    EXPECT_NE(caches.CreateBlendState(blend), caches.CreateBlendState(padded));
    GfxRasterState raster;
    raster.cullMode = 0;
    EXPECT_EQ(caches.CreateRasterState(raster), caches.CreateRasterState(raster));
    // The two calls pass separate temporaries, so equal pointers show that the contents are
    // compared and not the addresses.
    EXPECT_EQ(caches.CreateStencilState(TwoSidedStencil()), caches.CreateStencilState(TwoSidedStencil()));
}

TEST_F(MetalStateCachesTest, DepthComparesAreMirroredAndStencilComparesAreNot)
{
    MetalStateObjectCaches caches;
    MetalDepthStencilCache states;
    // Mirroring exchanges less with greater and keeps equality: code 2 becomes Greater, 4 becomes
    // GreaterEqual, 5 becomes Less and 7 becomes LessEqual. Never and Always have no direction and
    // stay; codes 0 and 8 both give Always.
    const struct
    {
        uint8_t depthFunc;
        MTLCompareFunction expected;
    } depthCases[] = {{0, MTLCompareFunctionAlways}, {1, MTLCompareFunctionNever}, {2, MTLCompareFunctionGreater},
                      {4, MTLCompareFunctionGreaterEqual}, {5, MTLCompareFunctionLess}, {7, MTLCompareFunctionLessEqual},
                      {8, MTLCompareFunctionAlways}};
    for (const auto& c : depthCases)
    {
        GfxDepthState depth;
        depth.depthFunc = c.depthFunc;
        MetalDepthStencilKey key;
        key.depth = caches.CreateDepthState(depth);
        key.hasDepth = 1;
        MTLDepthStencilState* state = states.Get(key);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->depthCompareFunction, c.expected) << int(c.depthFunc);
        EXPECT_TRUE(state->depthWriteEnabled);
        EXPECT_EQ(state->label(), "DepthState");
        EXPECT_EQ(states.Get(key), state);  // one state per key
    }
    MetalDepthStencilKey key;
    key.depth = caches.CreateDepthState(GfxDepthState());
    key.stencil = caches.CreateStencilState(TwoSidedStencil());
    key.hasDepth = 1;
    key.hasStencil = 1;
    MTLDepthStencilState* state = states.Get(key);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->front.enabled);
    EXPECT_EQ(state->front.compare, MTLCompareFunctionLess);  // stencil code 2, unmirrored
    EXPECT_EQ(state->front.pass, MTLStencilOperationReplace);
    EXPECT_EQ(state->front.fail, MTLStencilOperationZero);
    EXPECT_EQ(state->front.depthFail, MTLStencilOperationInvert);
    EXPECT_EQ(state->front.readMask, 0x0Fu);
    EXPECT_EQ(state->front.writeMask, 0xF0u);
    EXPECT_EQ(state->back.compare, MTLCompareFunctionNotEqual);
    EXPECT_EQ(state->back.pass, MTLStencilOperationIncrementClamp);
}

TEST_F(MetalStateCachesTest, AttachmentsAndFacesShapeTheState)
{
    MetalStateObjectCaches caches;
    MetalDepthStencilCache states;
    GfxStencilState frontless = TwoSidedStencil();
    frontless.front.stencilFunc = 0;
    MetalDepthStencilKey key;
    key.depth = caches.CreateDepthState(GfxDepthState());  // depth write set
    key.stencil = caches.CreateStencilState(frontless);
    key.hasStencil = 1;
    key.hasDepth = 0;
    MTLDepthStencilState* state = states.Get(key);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->depthWriteEnabled);  // no depth attachment, no depth writes
    EXPECT_FALSE(state->front.enabled);      // compare code 0: no front descriptor
    EXPECT_TRUE(state->back.enabled);
    // Changing a flag makes this a different key, so the lookup does not return the state made
    // above. With neither attachment present the cache still gives a state object.
    key.hasStencil = 0;
    EXPECT_FALSE(states.Get(key)->back.enabled);  // no stencil attachment: no faces at all

    // Faces reversed exchanges them; with projection inverted on an OS that swaps faces they end
    // where they started; without the caps flag inversion does nothing.
    const struct
    {
        // Reversal is one exchange, and inversion is a second one only when swapsFaces is set. One
        // exchange puts the back face's NotEqual in front, while two cancel out, as in the last
        // row, and leave Less.
        bool swapsFaces;
        uint8_t reversed, inverted;
        MTLCompareFunction front;
    } cases[] = {{false, 0, 0, MTLCompareFunctionLess},   {false, 1, 0, MTLCompareFunctionNotEqual},
                 {false, 0, 1, MTLCompareFunctionLess},   {true, 0, 1, MTLCompareFunctionNotEqual},
                 {true, 1, 1, MTLCompareFunctionLess}};
    for (const auto& c : cases)
    {
        GraphicsCaps::Instance().metalSwapsStencilFaces = c.swapsFaces;
        // The third and fourth cases fill in identical key fields and differ only in the caps
        // flag. A cache shared between them could answer the fourth with the state made for the
        // third.
        MetalDepthStencilCache fresh;
        MetalDepthStencilKey faces;
        faces.depth = caches.CreateDepthState(GfxDepthState());
        faces.stencil = caches.CreateStencilState(TwoSidedStencil());
        faces.hasStencil = 1;
        faces.hasDepth = 1;
        faces.facesReversed = c.reversed;
        faces.projectionInverted = c.inverted;
        EXPECT_EQ(fresh.Get(faces)->front.compare, c.front) << c.swapsFaces << int(c.reversed) << int(c.inverted);
    }
}

TEST_F(MetalStateCachesTest, AKeyWithoutADeviceStaysNil)
{
    MetalStateObjectCaches caches;
    MetalDepthStencilCache states;
    SetMetalDevice(nullptr);
    MetalDepthStencilKey key;
    key.depth = caches.CreateDepthState(GfxDepthState());
    EXPECT_EQ(states.Get(key), nullptr);
    UseDevice(MTLDeviceProbes());
    EXPECT_EQ(states.Get(key), nullptr);  // the key keeps nil
    // The nil result takes up an entry like any other, which is why a device that arrives later
    // does not change the answer for this key.
    EXPECT_EQ(states.GetSize(), 1u);
}

TEST_F(MetalStateCachesTest, RenderPassFormatKeysKeepTheirIndex)
{
    MetalRenderPassFormats formats;
    MetalRenderPassFormatKey first;
    first.colorFormats[0] = uint16_t(MTLPixelFormatBGRA8Unorm_sRGB);
    first.depthFormat = uint16_t(MTLPixelFormatDepth32Float);
    first.stencilFormat = uint16_t(MTLPixelFormatStencil8);
    first.sampleCount = 1;
    first.colorCount = 1;
    MetalRenderPassFormatKey second = first;
    second.sampleCount = 4;
    EXPECT_EQ(formats.Register(first), 0);
    EXPECT_EQ(formats.Register(second), 1);
    EXPECT_EQ(formats.Register(first), 0);
    const MetalRenderPassFormatKey* stored = formats.GetKey(1);
    // Indices 0 and 1 are taken, so these 40 distinct keys get 2 to 41. That is enough growth to
    // expose storage that relocates its elements, and it makes 42 the first index with no key.
    for (int i = 0; i < 40; ++i)
    {
        MetalRenderPassFormatKey more;
        more.colorFormats[1] = uint16_t(i + 1);
        EXPECT_EQ(formats.Register(more), i + 2);
    }
    EXPECT_EQ(formats.GetKey(1), stored);  // stored keys never move
    EXPECT_EQ(stored->sampleCount, 4);
    EXPECT_EQ(formats.GetKey(42), nullptr);
}
