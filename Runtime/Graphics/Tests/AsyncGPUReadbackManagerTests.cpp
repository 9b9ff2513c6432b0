/*
 * Drives the one manager instance with small requests and checks where each request's node goes:
 * active, then done, then free for reuse. A test decides when the device double completes requests
 * and calls the manager's update itself, so each call stands for one frame. The manager outlives
 * the tests, so free nodes left by earlier ones are counted and used up before node identity is
 * compared. The later tests describe textures of several kinds and compare the bytes read from a
 * region with the texture's own image data.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Tests/ReadbackGfxDevice.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Tests/OpenTextureCaps.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// The readback manager of the running module over the readback double: requests made, polled by
// the manager's update frame by frame, retired and their nodes reused.
namespace
{
// Installs a fresh device double and a 40-byte buffer for one test. The manager is shared, not
// owned, so whatever a test leaves in it has to be released here before the device goes.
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
        // Byte i holds i + 1, so a result shows the offset it was read from: 8 bytes from offset 4
        // are 5 to 12.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i + 1);
        device.UpdateBuffer(buffer, bytes.data(), 0);
        // 10 elements of 4 bytes, matching the 40 bytes of the buffer.
        source = AsyncReadbackBufferSource{buffer, 10, 4};
    }
    ~ReadbackManagerScope()
    {
        // Requests go first, while their buffer and device still exist; the members, and with them
        // the device, are destroyed after this body.
        manager.ReleaseAll();
        device.DeleteBuffer(buffer);
    }
    ReadbackGfxDevice device;
    // Declared after the device it refers to, so it is destroyed before it.
    GfxDeviceScope scope{device};
    AsyncGPUReadbackManager& manager = *AsyncGPUReadbackManager::Instance();
    GfxBuffer* buffer = nullptr;
    AsyncReadbackBufferSource source;
};

TEST(AsyncGPUReadbackManager, TheModuleMakesItWithItsLoopStepAndUnloadRelease)
{
    // Checked before the scope is made, since the scope dereferences the instance.
    ASSERT_NE(AsyncGPUReadbackManager::Instance(), nullptr);
    EXPECT_NE(GetPlayerLoopSystemTable().updateSlots[kPlayerLoopEarlyUpdateUpdateAsyncReadbackManager], nullptr);

    // Unloading the domain releases active requests without completing them.
    ReadbackManagerScope s;
    const AsyncGPUReadbackRequest active = s.manager.RequestBuffer(&s.source, 8, 0);
    ASSERT_TRUE(s.manager.IsCurrent(active));
    // Invokes the callbacks directly in place of a real domain unload; the manager is not called
    // by the test itself.
    GetGlobalCallbacks().sharedArray2.Invoke();
    EXPECT_FALSE(s.manager.IsCurrent(active));
    EXPECT_EQ(s.manager.GetActiveCount(), 0);
    EXPECT_EQ(s.device.GetLiveReadbackData(), 0);
    // The test never calls the manager's update, so a second call here would mean the release
    // polled more than once.
    EXPECT_EQ(s.device.CountCalls("UpdateAsyncReadback"), 1) << "only the wait of the release";
}

TEST(AsyncGPUReadbackManager, ARequestDoneInFrameNStaysReadableUntilTheUpdateOfFrameNPlusOne)
{
    ReadbackManagerScope s;
    {
        const int nodes = s.manager.GetActiveCount() + s.manager.GetFreeCount();
        LogCapture log;
        // 40 bytes from offset 4 would end at 44, past the 40-byte buffer, so the request is
        // refused with one message.
        const AsyncGPUReadbackRequest refused = s.manager.RequestBuffer(&s.source, 40, 4);
        EXPECT_EQ(refused.node, nullptr);
        EXPECT_EQ(s.manager.GetActiveCount() + s.manager.GetFreeCount(), nodes) << "no node for a refused request";
        EXPECT_EQ(log.Messages().size(), 1u);
    }
    const AsyncGPUReadbackRequest value = s.manager.RequestBuffer(&s.source, 8, 4);
    ASSERT_NE(value.node, nullptr);
    s.manager.Update();  // frame N - 1: still in flight
    EXPECT_EQ(s.manager.GetActiveCount(), 1);
    // From here the double reports requests as complete, but the manager learns of it in its next
    // update.
    s.device.CompleteRequests(true);
    s.manager.Update();  // frame N
    EXPECT_EQ(s.manager.GetDoneCount(), 1);
    // The lookup is by value, node and version together, and gives the request while that version
    // is current.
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
    // The loop took all free nodes but one. With 3 free it makes 2 requests, and the node left is
    // the one released last, which is the node of value.
    const AsyncGPUReadbackRequest again = s.manager.RequestBuffer(&s.source, 4, 0);
    EXPECT_EQ(again.node, value.node);
    // One release raises the version by one, so the old value and the new one share a node and
    // still differ.
    EXPECT_EQ(again.version, value.version + 1);
    EXPECT_TRUE(s.manager.IsCurrent(again));
    EXPECT_FALSE(s.manager.IsCurrent(value));
}

TEST(AsyncGPUReadbackManager, NodesAreReusedInTheOrderTheyWereReleased)
{
    ReadbackManagerScope s;
    // Set before the requests are made, so the first update already finds them complete.
    s.device.CompleteRequests(true);
    AsyncGPUReadbackRequest values[3];
    for (AsyncGPUReadbackRequest& value : values)
        value = s.manager.RequestBuffer(&s.source, 4, 0);
    // The first update moves the three requests from active to done, the second releases them to
    // the free nodes.
    s.manager.Update();
    s.manager.Update();
    // Nodes freed before (by earlier tests of the program) are older and are taken first.
    for (int older = s.manager.GetFreeCount() - 3; older > 0; --older)
        s.manager.RequestBuffer(&s.source, 4, 0);
    // Released from the done list's front (the newest): the third node first, then the second.
    EXPECT_EQ(s.manager.RequestBuffer(&s.source, 4, 0).node, values[2].node);
    EXPECT_EQ(s.manager.RequestBuffer(&s.source, 4, 0).node, values[1].node);
    EXPECT_EQ(s.manager.RequestBuffer(&s.source, 4, 0).node, values[0].node);
    // The older nodes and these three were all taken, so the reuse made no new node while free
    // ones remained.
    EXPECT_EQ(s.manager.GetFreeCount(), 0);
}

// The block-compressed format of 4 x 4 blocks of 8 bytes.
constexpr int32_t kReadbackDXT1 = 10;

// Textures of each kind over the readback double, with capabilities that take every format; the
// textures go with the test.
class ReadbackTextures : public ::testing::Test
{
protected:
    void SetUp() override { OpenTextureCaps(m_Caps.Caps()); }
    // The textures are deleted here rather than in a destructor because the device double is still
    // installed at this point; the members are destroyed later.
    void TearDown() override
    {
        for (Object* texture : m_Textures)
            DeleteObject(texture);
    }
    // Creates an object and records it for TearDown, so a test never deletes what it gets from
    // here.
    template<class T>
    T* Made()
    {
        T* texture = CreateObject<T>();
        m_Textures.push_back(texture);
        return texture;
    }
    // Fills the whole mip chain with i * 3 + 1, cut to a byte. The values repeat only after 256
    // bytes, so in the 84 bytes of a 4 x 4 RGBA32 chain each byte is unique and a read from a
    // wrong offset shows.
    Texture2D* Made2D(int width, int height, int32_t format, bool mips)
    {
        Texture2D* texture = Made<Texture2D>();
        EXPECT_TRUE(texture->ValidateAndAllocate(width, height, format, mips ? Texture2D::kFlagMipChain : 0, 1, -1));
        uint8_t* bytes = const_cast<uint8_t*>(texture->GetImageData());
        for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
            bytes[i] = uint8_t(i * 3 + 1);
        texture->m_IsReadable = true;
        return texture;
    }
    // The size is fixed at 16 x 8, which the render texture rows of the table expect.
    RenderTexture* MadeTarget(int dimension, int colorFormat, int volumeDepth, uint32_t flags)
    {
        RenderTexture* texture = Made<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = 16;
        desc.height = 8;
        desc.dimension = dimension;
        desc.volumeDepth = volumeDepth;
        desc.colorFormat = colorFormat;
        desc.depthFormat = 0;
        desc.flags = flags;
        EXPECT_TRUE(texture->SetRenderTextureDesc(desc));
        return texture;
    }

    GraphicsCapsScope m_Caps;
    ReadbackGfxDevice m_Device;
    // Must follow m_Device: it is built from it and has to be destroyed first.
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Object*> m_Textures;
};

// Each kind of texture describes itself with its dimension, size, layers, mips and the format the
// checks read: a class's own format, or a render texture's through the format it is read in.
TEST_F(ReadbackTextures, EachKindDescribesItsSizeLayersMipsAndReadbackFormat)
{
    constexpr int32_t kRTFormatARGBHalf = 2;
    Cubemap* cube = Made<Cubemap>();
    ASSERT_TRUE(cube->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 6, 1));
    Texture2DArray* array = Made<Texture2DArray>();
    ASSERT_TRUE(array->InitializeData(4, 4, 3, kTexFormatRGBA32, false));
    Texture3D* volume = Made<Texture3D>();
    ASSERT_TRUE(volume->InitializeData(8, 4, 2, kTexFormatRGBAHalf, true));
    // One texture with the description it should give. The texture ID in expected is just 0 and is
    // not compared; the loop checks the ID against the texture itself.
    struct Row
    {
        const char* what;
        const Texture* texture;
        AsyncReadbackTextureSource expected;
    };
    // Mip counts run down to a single texel: 8 x 4, 4 x 2, 2 x 1, 1 x 1 is 4 levels, and the 8 x 4
    // x 2 volume has 4 as well. A cube reports 6 layers, the render cube too although it is made
    // with a volume depth of 1.
    const Row rows[] = {
        {"2D", Made2D(8, 4, kTexFormatRGBA32, true), {0, 2, 8, 4, 1, 4, kTexFormatRGBA32, false}},
        {"compressed 2D", Made2D(8, 8, kReadbackDXT1, false), {0, 2, 8, 8, 1, 1, kReadbackDXT1, false}},
        {"cube", cube, {0, 4, 4, 4, 6, 1, kTexFormatRGBA32, false}},
        {"2D array", array, {0, 5, 4, 4, 3, 1, kTexFormatRGBA32, false}},
        {"volume", volume, {0, 3, 8, 4, 2, 4, kTexFormatRGBAHalf, false}},
        {"render texture", MadeTarget(2, kRTFormatARGBHalf, 1, 0), {0, 2, 16, 8, 1, 1, kTexFormatRGBAHalf, false}},
        {"render texture array", MadeTarget(5, kRTFormatARGB32, 4, 0), {0, 5, 16, 8, 4, 1, kTexFormatRGBA32, false}},
        {"render cube", MadeTarget(4, kRTFormatARGB32, 1, 0), {0, 4, 16, 8, 6, 1, kTexFormatRGBA32, false}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const AsyncReadbackTextureSource source = GetReadbackTextureSource(*row.texture);
        EXPECT_EQ(source.textureID, TextureID(row.texture->GetTextureID()));
        EXPECT_EQ(source.dimension, row.expected.dimension);
        EXPECT_EQ(source.width, row.expected.width);
        EXPECT_EQ(source.height, row.expected.height);
        EXPECT_EQ(source.depth, row.expected.depth);
        EXPECT_EQ(source.mipCount, row.expected.mipCount);
        EXPECT_EQ(source.textureFormat, row.expected.textureFormat);
        // The format function on its own has to agree with the format in the full description.
        EXPECT_EQ(GetReadbackTextureFormat(*row.texture), row.expected.textureFormat);
        EXPECT_EQ(source.sRGB, row.expected.sRGB);
    }

    // An sRGB render texture reads as sRGB only while the colour space is linear.
    RenderTexture* sRGB = MadeTarget(2, kRTFormatARGB32, 1, kRTFlagSRGB);
    // Relies on the colour space not being linear when the test starts; the scope below then makes
    // it linear until the test ends.
    EXPECT_FALSE(GetReadbackTextureSource(*sRGB).sRGB);
    ColorSpaceScope linear(kLinearColorSpace);
    EXPECT_TRUE(GetReadbackTextureSource(*sRGB).sRGB);
    // Linear space changes the sRGB flag, not the format.
    EXPECT_EQ(GetReadbackTextureFormat(*sRGB), kTexFormatRGBA32);
}

// A region of an uploaded 2D texture comes back row by row from the level it names; a compressed
// texture's own format refuses the request with the check's text.
TEST_F(ReadbackTextures, ARegionOfAnUploadedTextureIsReadBackRowByRow)
{
    AsyncGPUReadbackManager& manager = *AsyncGPUReadbackManager::Instance();
    Texture2D* texture = Made2D(4, 4, kTexFormatRGBA32, true);
    // Uploads the image data to the double, which is where the readback takes its bytes from.
    texture->Apply();
    ASSERT_NE(m_Device.GetTexture(TextureID(texture->GetTextureID())), nullptr);
    const AsyncReadbackTextureSource source = GetReadbackTextureSource(*texture);
    // Lets a single update per row finish its request.
    m_Device.CompleteRequests(true);

    // A region in texels of one mip level, with the byte offset of that level in the image data
    // and its width in texels, which gives the row stride.
    struct Row
    {
        int mip, x, width, y, height;
        size_t levelOffset;
        int levelWidth;
    };
    // Mip 0 holds 64 bytes, then mip 1 (2 x 2).
    const Row rows[] = {{0, 1, 2, 2, 2, 0, 4}, {1, 1, 1, 0, 2, 64, 2}, {0, 0, 4, 0, 4, 0, 4}};
    for (const Row& row : rows)
    {
        // Tells the rows apart in a failure message: they trace as 12, 110 and 0.
        SCOPED_TRACE(row.mip * 100 + row.x * 10 + row.y);
        const AsyncGPUReadbackRequest value = manager.RequestTexture(&source, row.mip, row.x, row.width, row.y, row.height, 0, 1, kTexFormatRGBA32);
        manager.Update();
        const AsyncReadbackRequest* request = manager.GetRequest(value);
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->GetStatus(), 0);
        std::vector<uint8_t> expected;
        // Builds the expected bytes without gaps between rows. For the second case (mip 1, x 1,
        // width 1, rows 0 and 1) these are bytes 68 to 71, from 64 + (0 * 2 + 1) * 4, then 76 to
        // 79.
        for (int y = row.y; y < row.y + row.height; ++y)
            for (int b = 0; b < row.width * 4; ++b)
                expected.push_back(texture->GetImageData()[row.levelOffset + size_t((y * row.levelWidth + row.x) * 4 + b)]);
        const uint8_t* bytes = static_cast<const uint8_t*>(request->GetDestination());
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + expected.size()), expected);
        // Releases the request once its bytes are compared, so the next case starts with nothing
        // active or done from this one.
        manager.Update();
    }

    Texture2D* compressed = Made2D(8, 8, kReadbackDXT1, false);
    const AsyncReadbackTextureSource compressedSource = GetReadbackTextureSource(*compressed);
    // Starts after the texture is made, so the exact comparison below covers the request's message
    // alone.
    LogCapture log;
    // The region is one whole 4 x 4 block inside the texture and the requested format is
    // uncompressed, which leaves the source's own format as the reason for the refusal.
    EXPECT_EQ(manager.RequestTexture(&compressedSource, 0, 0, 4, 0, 4, 0, 1, kTexFormatRGBA32).node, nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"AsyncGPUReadback - Compressed texture format is not supported"});
}
}
