// Script-made 2D textures on the engine side: the mip chain's storage, pixel writes with their
// addressing and refusals, mip rebuilding, apply and the readable state.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Drives Texture2D through allocation, pixel writes and reads, mip rebuilding, screen reads,
// upload and native binding, and checks the stored bytes, logged messages and device calls. The
// fixture owns one texture per test, which has no storage until ValidateAndAllocate succeeds, so
// pixel access before that is itself a tested refusal. Where uploads or screen reads are observed,
// a GfxDeviceScope first installs a recording device, and a LogCapture opened ahead of the calls
// collects their messages. The NativeTexture tests run without the fixture and handle their own
// objects.
constexpr int kMipChain = 1;
ManagedInternalCall<bool(ManagedObject*, int32_t, int32_t, int32_t, int32_t, void*)> s_InternalCreateTexture2D(
    "ZelkoEngine.Texture2D::Internal_CreateImpl(ZelkoEngine.Texture2D,System.Int32,System.Int32,"
    "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)");

// The 2D textures alive now.
std::vector<Texture2D*> LiveTextures()
{
    dynamic_array<InstanceID> found(kMemTempAlloc);
    FindObjectIDsOfType(Texture2D::GetTypeStatic(), found, false);
    std::vector<Texture2D*> textures;
    for (InstanceID id : found)
        textures.push_back(static_cast<Texture2D*>(Object::IDToPointer(id)));
    return textures;
}
const ColorRGBAf kTextureRed(1, 0, 0, 1);

// Writes byte 100 + the source row into every channel of each pixel it is asked for.
class RenderTargetDevice : public RecordingGfxDevice
{
public:
    // The flag decides whether ReadPixels meets a device that is inside a drawing frame, which is
    // what the system frame buffer message depends on.
    explicit RenderTargetDevice(bool insideFrame) { SetInsideFrame(insideFrame); }
    bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) override
    {
        // The base class records the call; without this the tests' FindCalls and CountCalls would
        // find no ReadPixels.
        RecordingGfxDevice::ReadPixels(image, x, y, width, height, destinationX, destinationY);
        const ImageView& view = *static_cast<const ImageView*>(image);
        // The value names the source row, not the destination row, so a later flip can be seen:
        // reading three rows from y 0 writes 100, 101 and 102. Offsets and lengths count four
        // bytes a pixel, so the image has to be in a four-byte format.
        for (int row = 0; row < height; ++row)
            std::memset(view.GetRow(destinationY + row) + destinationX * 4, 100 + y + row, size_t(width) * 4);
        return true;
    }
};

// Gives each test a fresh, unallocated texture and deletes it afterwards, so a test body must not
// delete m_Texture itself. Other textures a test creates are its own to destroy.
class ScriptMadeTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Some messages are logged only once; forgetting them here keeps one test from silencing a
        // message that the next one expects.
        ClearLogOnceMessages();
        m_Texture = CreateObject<Texture2D>();
        // The name is part of the expected texts, as in "Texture 'Made' has no data".
        m_Texture->SetName("Made");
    }
    void TearDown() override { DeleteObject(m_Texture); }

    // RGBA32 bytes of (x, y) in the given level of image 0.
    std::vector<int> Pixel(int mip, int x, int y)
    {
        ImageView view;
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(m_Texture->GetWritableImage(view, 0, mip));
        // Steps four bytes per pixel, so this helper suits only textures allocated in a four-byte
        // format.
        const uint8_t* p = view.GetRow(y) + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    Texture2D* m_Texture = nullptr;
};

TEST_F(ScriptMadeTexture, AMipChainIsStoredLevelAfterLevelAndAppliedLevelsAreMeansOfTheLevelAbove)
{
    // Sides 4, 2 and 1 make three levels of 16, 4 and 1 pixels: 21 pixels, or 84 bytes in RGBA32.
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, kMipChain, 1, -1));
    EXPECT_EQ(m_Texture->GetMipCount(), 3);
    EXPECT_TRUE(m_Texture->HasMipMap());
    EXPECT_EQ(m_Texture->GetImageDataSize(), size_t(4 * 4 + 2 * 2 + 1) * 4);
    ImageView level;
    ASSERT_TRUE(m_Texture->GetWritableImage(level, 0, 2));
    EXPECT_EQ(level.GetWidth(), 1);
    // The levels are packed without gaps, so level 2 starts after 16 + 4 pixels, at byte 80.
    EXPECT_EQ(level.GetData() - m_Texture->GetImageData(), (4 * 4 + 2 * 2) * 4);
    // Levels count from 0, so with three of them index 3 is the first one past the end.
    EXPECT_FALSE(m_Texture->GetWritableImage(level, 0, 3));

    // Top-left 2 x 2 block: one red pixel, three black ones.
    std::vector<ColorRGBAf> black(16, ColorRGBAf(0, 0, 0, 1));
    m_Texture->SetPixels(0, 0, 4, 4, black.data(), int(black.size()), 0, 0);
    m_Texture->SetPixel(0, 1, 1, kTextureRed);
    RecordingGfxDevice device;
    // From here to the end of the test uploads go to the recording device, which is where the
    // uploaded bytes are looked up.
    GfxDeviceScope scope(device);
    // The first argument asks for the lower levels to be rebuilt, the second for the pixels to be
    // dropped afterwards. They are kept here because the checks below read them.
    m_Texture->Apply(true, false);
    EXPECT_EQ(Pixel(0, 1, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(1, 0, 0), (std::vector<int>{63, 0, 0, 255})) << "the 2 x 2 block filtered at its centre: (0 + (0 + 255) / 2) / 2, truncated";
    EXPECT_EQ(Pixel(1, 1, 1), (std::vector<int>{0, 0, 0, 255}));
    // The same filter runs on level 1, not on level 0: 63 beside three zeros gives 63 / 2 = 31,
    // then 31 / 2 = 15. Alpha is 255 throughout and stays so.
    EXPECT_EQ(Pixel(2, 0, 0), (std::vector<int>{15, 0, 0, 255}));
    ASSERT_TRUE(m_Texture->IsUploaded());
    const RecordingGfxDevice::Texture* uploaded = device.GetTexture(TextureID(m_Texture->GetTextureID()));
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->bytes.size(), m_Texture->GetImageDataSize()) << "the whole chain";

    // Without the rebuild the lower levels keep what they had.
    m_Texture->SetPixel(0, 0, 0, kTextureRed);
    // A second red pixel now lies in the same 2 x 2 block, so a rebuild would raise level 1 from
    // 63 to 127. Finding 63 shows that none took place.
    m_Texture->Apply(false, false);
    EXPECT_EQ(Pixel(1, 0, 0), (std::vector<int>{63, 0, 0, 255}));
}

TEST_F(ScriptMadeTexture, ScriptsMakeTexturesOfAnyTwoDimensionalFormatAndOnANativeTextureWhenGivenOne)
{
    // Has to come before the call through s_InternalCreateTexture2D, which is bound by its managed
    // signature.
    RegisterAllInternalCalls();
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    // Only the address of this variable matters: it stands as the native texture pointer that the
    // resource map must hand back.
    int native = 0;
    const struct
    {
        int32_t textureFormat;
        void* native;
        const char* warning;
    } cases[] = {
        {kTexFormatRGBA32, &native, "You are trying to upload data for texture created with external texture pointer"},
        {7, nullptr, nullptr},  // 16-bit RGB
        {10, nullptr, nullptr}, // block compressed
        {63, nullptr, nullptr}, // 8-bit two channels
    };
    for (const auto& c : cases)
    {
        // The creation call returns just a bool and gets no managed object here, so the new
        // texture is found as the one missing from this earlier list.
        const std::vector<Texture2D*> before = LiveTextures();
        LogCapture log;
        // The format goes in as a graphics format, and the check on GetTextureFormat below proves
        // that the conversion leads back to the same texture format.
        ASSERT_TRUE(s_InternalCreateTexture2D(nullptr, 8, 8, GetGraphicsFormatForTextureFormat(c.textureFormat, false), 0, c.native)) << c.textureFormat;
        Texture2D* made = nullptr;
        for (Texture2D* texture : LiveTextures())
            if (std::find(before.begin(), before.end(), texture) == before.end())
                made = texture;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetTextureFormat(), c.textureFormat);
        const bool external = (made->GetCreationFlags() & Texture2D::kFlagExternalTexture) != 0;
        EXPECT_EQ(external, c.native != nullptr) << c.textureFormat;
        // A texture with its own pixels has no entry in the resource map, so the expected value is
        // null for the rows without a native pointer.
        EXPECT_EQ(GetResource(uint32_t(TextureID(made->GetTextureID()))), c.native) << c.textureFormat;
        EXPECT_EQ(made->IsUploaded(), c.native == nullptr) << "made from a script, a texture with pixels uploads at once";
        EXPECT_EQ(log.Messages(), std::vector<std::string>{}) << "creation uploads only pixels the texture has";
        LogCapture applying;
        // With default arguments, Apply on an external texture logs the warning; creation stayed
        // silent in both kinds of case.
        made->Apply();
        EXPECT_EQ(applying.Messages(), c.warning != nullptr ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        // Read before the deletion, since the texture can no longer be asked for its handle
        // afterwards.
        const uint32_t id = uint32_t(TextureID(made->GetTextureID()));
        DeleteObject(made);
        EXPECT_EQ(GetResource(id), nullptr) << "destroyed, the texture lets the native one go";
    }
}

TEST_F(ScriptMadeTexture, SetPixelWrapsOrClampsOutsideCoordinatesByTheWrapMode)
{
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(4, 2, kTexFormatRGBA32, 0, 1, -1));
    EXPECT_EQ(m_Texture->GetMipCount(), 1) << "no chain asked for";
    // Width is 4 and height 2. Repeat takes x 5 to 1 and y -1 to 1, while -4 and 2 both land on 0.
    // Clamp takes x 9 to 3 and y -3 to 0, then x -1 to 0 and y 7 to 1.
    struct Case
    {
        int wrap, x, y, expectX, expectY;
    } cases[] = {
        {kTexWrapRepeat, 5, -1, 1, 1}, {kTexWrapRepeat, -4, 2, 0, 0}, {kTexWrapClamp, 9, -3, 3, 0}, {kTexWrapClamp, -1, 7, 0, 1},
    };
    for (const Case& c : cases)
    {
        // Clearing before each case keeps a pixel written by an earlier one from passing as the
        // result of this one.
        const std::vector<ColorRGBAf> clear(8, ColorRGBAf(0, 0, 0, 0));
        m_Texture->SetPixels(0, 0, 4, 2, clear.data(), 8, 0, 0);
        m_Texture->SetWrapMode(c.wrap);
        m_Texture->SetPixel(0, c.x, c.y, ColorRGBAf(0.5f, 1, 0, 1));
        // A channel of 0.5 is 127.5 in bytes and is stored rounded up, as 128.
        EXPECT_EQ(Pixel(0, c.expectX, c.expectY), (std::vector<int>{128, 255, 0, 255})) << c.wrap << " " << c.x << "," << c.y;
    }
}

TEST_F(ScriptMadeTexture, PixelWritesStoreEachFormatsChannelsInItsOrder)
{
    // The colour written below is 0.2, 0.4, 0.6, 0.8, which is 51, 102, 153, 204 in bytes. The
    // rows differ in the order and in which channels are kept: ARGB32 puts 204 first, RGB24 drops
    // it, and Alpha8 keeps nothing else.
    struct Case
    {
        int32_t format;
        std::vector<int> bytes;
    } cases[] = {
        {kTexFormatRGBA32, {51, 102, 153, 204}},
        {kTexFormatARGB32, {204, 51, 102, 153}},
        {kTexFormatRGB24, {51, 102, 153}},
        {kTexFormatAlpha8, {204}},
    };
    for (const Case& c : cases)
    {
        // The same texture is allocated again for each format; with a single pixel and no chain,
        // the whole image data is just that pixel's bytes, so its size is checked as well.
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(1, 1, c.format, 0, 1, -1));
        m_Texture->SetPixel(0, 0, 0, ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f));
        EXPECT_EQ(std::vector<int>(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize()), c.bytes)
            << c.format;
    }
}

TEST_F(ScriptMadeTexture, BadRequestsAreRefusedWithTheirErrorsAndWriteNothing)
{
    // A 2 x 2 texture has two levels, which makes mip 2 the first invalid one in the table below.
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(2, 2, kTexFormatRGBA32, kMipChain, 1, -1));
    // Taken before the bad calls. The colours passed to them are red, so a write that slipped
    // through could show up in the comparison after them.
    const std::vector<uint8_t> before(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize());
    const std::vector<ColorRGBAf> colors(4, kTextureRed);
    // Too short an array (3 for 2 x 2), a rectangle past the right edge (1 + 2 > 2), a negative
    // origin and a negative size each have an error. The last row has zero height: nothing to
    // write, and no message either.
    struct Case
    {
        int x, y, w, h, count, mip, image;
        const char* error;
    } cases[] = {
        {0, 0, 2, 2, 4, 2, 0, "Invalid mip level"},
        {0, 0, 2, 2, 4, -1, 0, "Invalid mip level"},
        {0, 0, 2, 2, 4, 0, 1, "SetPixels called on an undefined image (valid values are 0 - 0"},
        {0, 0, 2, 2, 3, 0, 0, "Array size must be at least width*height"},
        {1, 0, 2, 2, 4, 0, 0, "Texture rectangle is out of bounds"},
        {0, -1, 1, 1, 4, 0, 0, "Texture rectangle is out of bounds"},
        {0, 0, -1, 2, 4, 0, 0, "Width and height must be positive"},
        {0, 0, 2, 0, 4, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        m_Texture->SetPixels(c.x, c.y, c.w, c.h, colors.data(), c.count, c.mip, c.image);
        EXPECT_EQ(log.Messages(), c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.x << "," << c.y;
    }
    LogCapture log;
    // SetPixel takes the image index first, so this asks for image 1 of a texture that has only
    // image 0.
    m_Texture->SetPixel(1, 0, 0, kTextureRed);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"SetPixel called on an undefined image (valid values are 0 - 0"}));
    EXPECT_EQ(std::vector<uint8_t>(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize()), before);

    // A refused re-allocation leaves the texture as it was.
    struct Refused
    {
        int w, h, format;
        const char* error;
    } refused[] = {
        {16385, 1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {1, -1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 0, "Invalid texture format (0) for Texture2D"},
        {4, 4, 35, "Invalid texture format (35) for Texture2D"},
        {4, 4, 66, "Invalid texture format (66) for Texture2D"},
    };
    for (const Refused& r : refused)
    {
        LogCapture refusal;
        EXPECT_FALSE(m_Texture->ValidateAndAllocate(r.w, r.h, r.format, 0, 1, -1));
        EXPECT_EQ(refusal.Messages(), std::vector<std::string>{r.error});
        // These sizes tell the old state from the requested one: no row asks for width 2, and
        // without a chain an accepted request would leave one level instead of two.
        EXPECT_EQ(m_Texture->GetDataWidth(), 2);
        EXPECT_EQ(m_Texture->GetMipCount(), 2);
    }
}

TEST_F(ScriptMadeTexture, MadeNoLongerReadableTheTextureDropsItsPixelsAndSaysSoOncePerTexture)
{
    {
        // The texture has not been allocated yet, which gives a different message from the one for
        // pixels that were dropped on purpose.
        LogCapture log;
        m_Texture->SetPixel(0, 0, 0, kTextureRed);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Texture 'Made' has no data"}));
    }
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(2, 2, kTexFormatRGB24, 0, 1, -1));
    EXPECT_TRUE(m_Texture->CheckAccessible());
    // The second argument makes the texture unreadable, and its CPU copy is released along with
    // that.
    m_Texture->Apply(false, true);
    EXPECT_FALSE(m_Texture->IsReadable());
    EXPECT_EQ(m_Texture->GetImageData(), nullptr);

    // Three different entry points are refused below, yet they share one message for this texture,
    // so the capture must hold a single entry.
    LogCapture log;
    m_Texture->SetPixel(0, 0, 0, kTextureRed);
    m_Texture->SetPixels(0, 0, 1, 1, &kTextureRed, 1, 0, 0);
    m_Texture->Apply(false, false);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Texture 'Made' is not readable, the texture memory can not be accessed from scripts. "
                                                      "You can make the texture readable in the Texture Import Settings."}));
    ASSERT_EQ(log.Entries().size(), 1u);
    // The entry carries the texture's instance ID, which ties the message to the object it is
    // about.
    EXPECT_EQ(log.Entries()[0].instanceID, m_Texture->GetInstanceID());
}
}

namespace
{
TEST_F(ScriptMadeTexture, ReadPixelsCutsTheRectangleToTheTextureAndRefusesWhatItCannotRead)
{
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, -1));
    // The source is cut at its lower edge: x -1 with width 3 becomes x 0 with width 2, while the
    // destination stays at 0. The size is cut by the room left in the 4 x 4 texture: from 2, 1
    // there is space for 2 x 3. A destination that starts outside is refused instead of cut.
    struct Case
    {
        int image, x, y, w, h, dx, dy;
        const char* error;
        const char* deviceArgs;
    } cases[] = {
        {0, -1, 0, 3, 2, 0, 0, nullptr, "0, 0, 2, 2, 0, 0"},
        {0, 5, 6, 10, 10, 2, 1, nullptr, "5, 6, 2, 3, 2, 1"},
        {0, 0, 0, 1, 1, -1, 0, "Trying to read pixels out of bounds", nullptr},
        {0, 0, 0, 1, 1, 0, 4, "Trying to read pixels out of bounds", nullptr},
        {0, 0, 0, -1, 1, 0, 0, "Negative read pixels rectangle width|height", nullptr},
        {1, 0, 0, 1, 1, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0", nullptr},
    };
    for (const Case& c : cases)
    {
        // A new device for each case starts with an empty call list, so the count below belongs to
        // this case alone.
        RenderTargetDevice device(true);
        GfxDeviceScope scope(device);
        LogCapture log;
        m_Texture->ReadPixels(c.image, c.x, c.y, c.w, c.h, c.dx, c.dy, 0);
        EXPECT_EQ(log.Messages(), c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.x << "," << c.dx;
        const std::vector<RecordingGfxDevice::Call> reads = device.FindCalls("ReadPixels");
        // Refused requests must not reach the device at all, and the assertion also protects
        // reads[0] below.
        ASSERT_EQ(reads.size(), c.deviceArgs != nullptr ? 1u : 0u) << c.x << "," << c.dx;
        if (c.deviceArgs != nullptr)
        {
            EXPECT_EQ(reads[0].args, c.deviceArgs);
        }
    }

    {
        // Being outside a frame only adds a message; unlike the refusals above, the read still
        // goes through.
        RenderTargetDevice outsideFrame(false);
        GfxDeviceScope scope(outsideFrame);
        LogCapture log;
        m_Texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, 0);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                   "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."}));
        EXPECT_EQ(outsideFrame.CountCalls("ReadPixels"), 1) << "and reads all the same";
    }

    // Alpha8 is not among the formats that ReadPixels can fill, so even a rectangle inside the
    // texture is refused.
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(4, 4, kTexFormatAlpha8, 0, 1, -1));
    LogCapture refused;
    m_Texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, 0);
    EXPECT_EQ(refused.Messages(), (std::vector<std::string>{
                                   "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf"}));
}

TEST_F(ScriptMadeTexture, ReadPixelsFlipsTheWrittenRowsAndRebuildsTheMipsWhenAsked)
{
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(2, 4, kTexFormatRGBA32, kMipChain, 1, -1));
    const std::vector<ColorRGBAf> black(8, ColorRGBAf(0, 0, 0, 0));
    // Row 0 lies outside the rectangle read below, so it needs a known value to show that it was
    // left alone.
    m_Texture->SetPixels(0, 0, 2, 4, black.data(), 8, 0, 0);
    RenderTargetDevice device(true);
    GfxDeviceScope scope(device);
    // Reads three rows into rows 1 to 3. The flags 0x101 ask for both the flip and the mip
    // rebuild; the call further down passes 0 and gets neither.
    m_Texture->ReadPixels(0, 0, 0, 2, 3, 0, 1, 0x101);
    // The device wrote 100, 101, 102 into rows 1, 2, 3. The flip stays within those rows and turns
    // them into 102, 101, 100, leaving row 0 at 0.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Pixel(0, 1, y)[0], y == 0 ? 0 : 100 + (3 - y)) << "row " << y;
    // Rows 0 and 1 feed this pixel: (0 + 0 + 102 + 102 + 2) / 4 is 51 in integer division.
    EXPECT_EQ(Pixel(1, 0, 0)[0], (0 + 0 + 102 + 102 + 2) / 4) << "level 1 follows the flipped rows";

    // Row 0 becomes 100, so a rebuild would lift the level 1 pixel to about 101; it has to stay at
    // the earlier 51.
    m_Texture->ReadPixels(0, 0, 0, 2, 1, 0, 0, 0);
    EXPECT_EQ(Pixel(0, 0, 0)[0], 100);
    EXPECT_EQ(Pixel(1, 0, 0)[0], 51) << "no rebuild asked for";
}
}

namespace
{
// A 4 x 4 RGBA32 texture with a second level, every byte its own index.
void FillIndexed(Texture2D& texture)
{
    // The last argument, 2, ends the chain at two levels where -1 would give three. That makes 20
    // pixels or 80 bytes, so an index fits a byte without wrapping. A failed assertion in here
    // returns only from this helper, not from the test that called it.
    ASSERT_TRUE(texture.ValidateAndAllocate(4, 4, kTexFormatRGBA32, kMipChain, 1, 2));
    ImageView level;
    ASSERT_TRUE(texture.GetWritableImage(level, 0, 0));
    for (size_t i = 0; i < texture.GetImageDataSize(); ++i)
        const_cast<uint8_t*>(texture.GetImageData())[i] = uint8_t(i);
}

ColorRGBA32 Indexed(size_t pixel)
{
    // Counts pixels through the whole chain, so level 1 begins at pixel 16. Pixel 9, for example,
    // holds the bytes 36, 37, 38, 39.
    return ColorRGBA32(uint8_t(pixel * 4), uint8_t(pixel * 4 + 1), uint8_t(pixel * 4 + 2), uint8_t(pixel * 4 + 3));
}

TEST_F(ScriptMadeTexture, GetPixelsReadsABlockOfALevelInPlaceInBothForms)
{
    FillIndexed(*m_Texture);
    // Taken after filling, because the helper asks for writable access itself and only the reads
    // below are to be measured.
    const int updatesBefore = m_Texture->GetUpdateCount();
    ColorRGBA32 block[4];
    // The block at 1, 2 covers pixels 9 and 10 of row 2, then 13 and 14 of row 3.
    ASSERT_TRUE(m_Texture->GetPixels(1, 2, 2, 2, 0, 0, block));
    EXPECT_EQ(block[0], Indexed(2 * 4 + 1));
    EXPECT_EQ(block[1], Indexed(2 * 4 + 2));
    EXPECT_EQ(block[2], Indexed(3 * 4 + 1)) << "rows in order from y";
    ColorRGBAf floats[4];
    ASSERT_TRUE(m_Texture->GetPixels(0, 1, 2, 1, 1, 0, floats)) << "level 1 is 2 x 2";
    // The second pixel read is the last of level 1, number 16 + 3 = 19, so its red is byte 76 and
    // its alpha byte 79, each divided by 255.
    EXPECT_FLOAT_EQ(floats[1].r, float(16 * 4 + 3 * 4) / 255.0f);
    EXPECT_FLOAT_EQ(floats[1].a, float(16 * 4 + 3 * 4 + 3) / 255.0f);
    EXPECT_EQ(m_Texture->GetUpdateCount(), updatesBefore) << "reading hands out no writable access";

    // The first row has zero width and succeeds without a message even though image 5 does not
    // exist: an empty rectangle is answered before the image index is looked at.
    struct Case
    {
        int x, y, w, h, mip, image;
        bool result;
        const char* error;
    } cases[] = {
        {0, 0, 0, 4, 0, 5, true, nullptr},
        {0, 0, 1, 1, 2, 0, false, "Invalid mip level"},
        {0, 0, 1, 1, -1, 0, false, "Invalid mip level"},
        {0, 0, 1, 1, 0, 1, false, "GetPixels called on an undefined image (valid values are 0 - 0"},
        {1, 0, 2, 1, 1, 0, false, "Texture rectangle is out of bounds (1 + 2 > 2)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(m_Texture->GetPixels(c.x, c.y, c.w, c.h, c.mip, c.image, block), c.result) << c.mip << "," << c.image;
        EXPECT_EQ(log.Messages(), c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.mip;
    }
}

// SetPixels32 then GetPixels32 over every format that takes four-byte pixels: the stored bytes
// follow the format's channel order, and what comes back is what the format can keep.
TEST_F(ScriptMadeTexture, SetPixels32AndGetPixels32ConvertTheWholeLevelThroughTheFormat)
{
    // Exactly the four pixels of level 1, which is 2 x 2 in the 4 x 4 texture allocated below.
    const ColorRGBA32 written[4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
    // Formats without alpha lose the written 40 and read back 255. Alpha8 keeps only the 40.
    struct Case
    {
        int32_t format;
        std::vector<int> firstPixelBytes;
        ColorRGBA32 readBack;
    } cases[] = {
        {kTexFormatRGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {kTexFormatARGB32, {40, 10, 20, 30}, {10, 20, 30, 40}},
        {kTexFormatRGB24, {10, 20, 30}, {10, 20, 30, 255}},
        {kTexFormatBGR24, {30, 20, 10}, {10, 20, 30, 255}},
        // the image conversion gives an alpha-only pixel no colour
        {kTexFormatAlpha8, {40}, {0, 0, 0, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(4, 4, c.format, kMipChain, 1, -1));
        LogCapture log;
        m_Texture->SetPixels32(1, written, 4);
        ImageView level;
        ASSERT_TRUE(m_Texture->GetWritableImage(level, 0, 1));
        // Compares only the first pixel, over as many bytes as the format uses for one.
        EXPECT_EQ(std::vector<int>(level.GetData(), level.GetData() + c.firstPixelBytes.size()), c.firstPixelBytes);
        ColorRGBA32 read[4];
        ASSERT_TRUE(m_Texture->GetPixels32(1, read, 4));
        EXPECT_EQ(read[0], c.readBack);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(ScriptMadeTexture, PixelArraysOfTheWrongSizeOrFormatAreRefusedWithTheirErrors)
{
    FillIndexed(*m_Texture);
    const std::vector<uint8_t> before(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize());
    std::vector<ColorRGBA32> pixels(16);
    {
        LogCapture log;
        // Level 0 has 16 pixels, so 15 is one short for both the write and the read.
        m_Texture->SetPixels32(0, pixels.data(), 15);
        // The texture has levels 0 and 1 only. For the missing level 2, SetPixels32 and
        // GetPixels32 log different texts, and the expected list keeps them in call order.
        m_Texture->SetPixels32(2, pixels.data(), 16);
        EXPECT_FALSE(m_Texture->GetPixels32(0, pixels.data(), 15));
        EXPECT_FALSE(m_Texture->GetPixels32(2, pixels.data(), 16));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"SetPixels32 called with invalid number of pixels in the array",
                                                          "Invalid texture format (4) for Texture2D::SetPixels32",
                                                          "GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4",
                                                          "Invalid mip level"}));
        ASSERT_EQ(log.Entries().size(), 4u);
        EXPECT_EQ(log.Entries()[0].instanceID, m_Texture->GetInstanceID());
    }
    EXPECT_EQ(std::vector<uint8_t>(m_Texture->GetImageData(), m_Texture->GetImageData() + m_Texture->GetImageDataSize()), before);

    ASSERT_TRUE(m_Texture->ValidateAndAllocate(2, 2, kTexFormatBGRA32, 0, 1, -1));
    LogCapture log;
    m_Texture->SetPixels32(0, pixels.data(), 4);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                               "SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on TextureFormat(14)"}));
}

// Compressed levels decode whole blocks: the capacity asked for is the level raised to the
// format's smallest decode, so a 2 x 2 level of a DXT1 texture still needs 16 pixels.
TEST_F(ScriptMadeTexture, GetPixels32OfACompressedLevelNeedsRoomForItsWholeBlock)
{
    // The levels are 16, 8, 4, 2 and 1 pixels wide, so level 2 is exactly one 4 x 4 block and
    // level 3 is smaller than one.
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(16, 16, 10, kMipChain, 1, -1));
    std::vector<ColorRGBA32> pixels(16);
    struct Case
    {
        int mip, capacity;
        const char* error;
    } cases[] = {
        {2, 15, "GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"},
        {3, 15, "GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"},
        // Room enough; this build decodes no blocks, and says so.
        {3, 16, "Failed to decompress texture data for reading its pixels"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // False is expected in each case, so it is the message that tells a buffer that is too
        // small from a decode that failed.
        EXPECT_FALSE(m_Texture->GetPixels32(c.mip, pixels.data(), c.capacity));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.error}) << c.mip << "," << c.capacity;
    }
}

// A level of a compressed family the CPU decodes reads as its decoded pixels: zero ETC2 blocks are
// the individual mode with base 0 and modifier +2 everywhere.
TEST_F(ScriptMadeTexture, GetPixels32OfACompressedLevelDecodesIt)
{
    ASSERT_TRUE(m_Texture->ValidateAndAllocate(16, 16, 45, kMipChain, 1, -1));
    std::memset(const_cast<uint8_t*>(m_Texture->GetImageData()), 0, m_Texture->GetImageDataSize());
    // Level 0 spans many blocks, while levels 3 and 4 are 2 x 2 and 1 x 1, both smaller than a
    // block.
    for (int mip : {0, 3, 4})
    {
        // The buffer side is the level's own for level 0 and one full block for the small levels,
        // matching the capacity rule for compressed levels.
        const int side = mip == 0 ? 16 : 4;
        // The filler 9 differs from the decoded values, so a pixel that was left unwritten would
        // fail the comparison.
        std::vector<ColorRGBA32> pixels(size_t(side * side), ColorRGBA32(9, 9, 9, 9));
        LogCapture log;
        EXPECT_TRUE(m_Texture->GetPixels32(mip, pixels.data(), int(pixels.size()))) << mip;
        EXPECT_EQ(log.Text(), "");
        // The shift binds tighter than the comparison, giving sides 16, 2 and 1. For the small
        // levels only as many pixels as the level really has are checked, not the rest of the
        // block.
        const int expectedSide = 16 >> mip > 0 ? 16 >> mip : 1;
        for (int i = 0; i < expectedSide * expectedSide; ++i)
            EXPECT_EQ((std::vector<int>{pixels[i].r, pixels[i].g, pixels[i].b, pixels[i].a}), (std::vector<int>{2, 2, 2, 255}))
                << "mip " << mip << " pixel " << i;
    }
}

TEST_F(ScriptMadeTexture, AnUnreadableTextureRefusesEveryPixelReadWithOneMessage)
{
    FillIndexed(*m_Texture);
    m_Texture->Apply(false, true);
    LogCapture log;
    // Large enough for the whole of level 0, so the refusals cannot come from the buffer size.
    ColorRGBA32 pixels[16];
    EXPECT_FALSE(m_Texture->GetPixels32(0, pixels, 16));
    EXPECT_FALSE(m_Texture->GetPixels(0, 0, 1, 1, 0, 0, pixels));
    m_Texture->SetPixels32(0, pixels, 16);
    ImageView destination;
    // ExtractImage reports in its own words, so the list holds two messages: one shared by the
    // three pixel calls and this one.
    EXPECT_FALSE(m_Texture->ExtractImage(destination, kImageCopyModeCopy, false, 0));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Texture 'Made' is not readable, the texture memory can not be accessed from scripts. "
                                                      "You can make the texture readable in the Texture Import Settings.",
                                                      "Texture is not accessible."}));
}
}

namespace
{
TEST(NativeTexture, ATextureMadeOnANativeOneBindsItUntilDestroyedAndWarnsOnUpload)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    // Two variables give two distinct addresses, so the checks can tell which native texture is
    // bound.
    int native = 0, other = 0;
    Texture2D* texture = CreateObject<Texture2D>();
    // The handle is read once, before any allocation, and stays valid for the checks through each
    // remake below.
    const uint32_t id = uint32_t(TextureID(texture->GetTextureID()));
    ASSERT_TRUE(texture->ValidateAndAllocate(8, 8, kTexFormatRGBA32, 0, 1, 1, &native, kTexDim2D));
    EXPECT_NE(texture->GetCreationFlags() & Texture2D::kFlagExternalTexture, 0u);
    EXPECT_EQ(GetResource(id), &native);
    EXPECT_EQ(texture->GetImageData(), nullptr) << "the native texture holds the texels";
    // With no pixels of its own, the texture has nothing from which it could be built again.
    EXPECT_FALSE(texture->IsReloadable());

    {
        LogCapture log;
        // The upload is refused with a warning and leaves the texture marked as not uploaded.
        texture->UploadToDevice();
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"You are trying to upload data for texture created with external texture pointer"}));
        ASSERT_EQ(log.Entries().size(), 1u);
        // Masked, so the entry may carry other mode bits beside the warning ones.
        EXPECT_EQ(log.Entries()[0].mode & kScriptingWarning, kScriptingWarning);
        EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
        EXPECT_FALSE(texture->IsUploaded());
    }

    // Made again on another native texture, the handle binds the new one (the old one's release
    // must not take the new registration with it); a refused request leaves it bound.
    ASSERT_TRUE(texture->ValidateAndAllocate(8, 8, kTexFormatRGBA32, 0, 1, 1, &other, kTexDim2D));
    EXPECT_EQ(GetResource(id), &other);
    {
        LogCapture refusal;
        // The width is out of range, and that has to be decided before the current binding is
        // touched: the handle must still lead to the second native texture.
        EXPECT_FALSE(texture->ValidateAndAllocate(16385, 8, kTexFormatRGBA32, 0, 1, 1, &native, kTexDim2D));
    }
    EXPECT_EQ(GetResource(id), &other);

    // Without a pointer the texture owns its pixels again and the native one is let go.
    ASSERT_TRUE(texture->ValidateAndAllocate(8, 8, kTexFormatRGBA32, 0, 1, 1));
    EXPECT_EQ(GetResource(id), nullptr);
    EXPECT_EQ(texture->GetCreationFlags() & Texture2D::kFlagExternalTexture, 0u);
    EXPECT_NE(texture->GetImageData(), nullptr);

    // Bound once more, so that the deletion below has a registration to release.
    ASSERT_TRUE(texture->ValidateAndAllocate(8, 8, kTexFormatRGBA32, 0, 1, 1, &native, kTexDim2D));
    DeleteObject(texture);
    EXPECT_EQ(GetResource(id), nullptr) << "destroying the texture releases the native binding";
    // Counts the three accepted requests that came with a pointer; the refused one registered
    // nothing.
    EXPECT_EQ(device.CountCalls("RegisterNativeTexture"), 3);
}

TEST(NativeTexture, TheUploadsDecoderAnswersAsTheSoftwareDecompressor)
{
    // One ETC1 block of a single colour, and a format no software path decodes.
    const uint8_t etc[8] = {0x8F, 0x4F, 0x2F, 0x02, 0x00, 0x00, 0x00, 0x00};
    // One format that decodes and one that does not, so that agreement is checked for both
    // answers.
    const struct
    {
        int32_t format;
        bool decodes;
    } cases[] = {{34, true}, {10, false}};
    for (const auto& c : cases)
    {
        // Both buffers hold one 4 x 4 RGBA32 image, 64 bytes, and start from the same filler. They
        // can therefore be compared after a refusal as well, and a changed byte shows that
        // something was written.
        std::vector<uint8_t> ours(4 * 4 * 4, 0xAB), theirs(4 * 4 * 4, 0xAB);
        const bool answer = DecompressImage(c.format, 4, 4, etc, kTexFormatRGBA32, 4, 4, ours.data());
        EXPECT_EQ(answer, c.decodes) << c.format;
        EXPECT_EQ(answer, DecompressTextureImage(c.format, 4, 4, etc, kTexFormatRGBA32, 4, 4, theirs.data())) << c.format;
        EXPECT_EQ(ours, theirs) << c.format;
        EXPECT_EQ(ours != std::vector<uint8_t>(4 * 4 * 4, 0xAB), c.decodes) << "a refusal writes nothing";
    }
}
}
