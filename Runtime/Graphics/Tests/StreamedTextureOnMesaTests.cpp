#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Tests/StreamedTextureForm.h"
#include "Runtime/Graphics/Tests/TexturesReferences.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

// Streamed textures read from their resource file by the read thread into the upload ring and
// uploaded by the slices to the OpenGL ES device on Mesa; every uploaded level is read back from
// the device and compared, texel for texel, with the bytes the test wrote into the file (or
// their software decoding, for blocks the device is told it cannot sample). The loaded textures
// are also drawn level by level with the data's GUI texture program and compared with their
// reference frame.
namespace
{
constexpr int32_t kETC2RGB = 45;

// Bytes no two levels or faces share, so a level read from the wrong place shows.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 13 + (i >> 7) * 7 + seed);
    return bytes;
}

// A resource file of the given bytes behind a few guard bytes; the range's offset is returned.
std::string WriteResourceFile(TemporaryFolder& folder, const std::vector<uint8_t>& bytes, uint32_t& offset)
{
    offset = 36;
    std::vector<uint8_t> file(offset + bytes.size() + 20, 0xEE);
    std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
    return folder.Write("level0.resS", file.data(), file.size());
}

std::vector<uint8_t> ReadLevel(GfxDeviceGLES& device, const Texture& texture, GLenum target, int level, int face, int width, int height)
{
    const TextureRecordGLES* record = GetTextureRecordGLES(TextureID(texture.GetTextureID()));
    EXPECT_NE(record, nullptr);
    return ReadTextureLevel(device.GetApi(), record != nullptr ? record->name : 0, target, level, face, width, height);
}

// The texture that a scene load makes of source's stored form pointing at the chain in a resource
// file of the folder: read on the read thread, uploaded by the slices, integrated once its upload
// is done. Null (with a failure) when any step does not happen.
Texture2D* LoadStreamedTexture(TemporaryFolder& folder, Texture2D& source, const std::vector<uint8_t>& chain)
{
    uint32_t offset = 0;
    const std::string path = WriteResourceFile(folder, chain, offset);
    Texture2D* texture = CreateObject<Texture2D>();
    ReadObjectBytes(*texture, StreamedTextureForm::Of(source, offset, uint32_t(chain.size()), path));
    const bool streamed = texture->HasStreamedData();
    EXPECT_TRUE(streamed) << "the stored form points at the resource file";
    texture->OnAfterLoadThreaded();
    EXPECT_FALSE(texture->GetAsyncUploadHandle().IsNull()) << "queued to the upload manager";
    texture->OnAfterLoad(kDefaultAwakeFromLoad);
    if (!streamed || !texture->IsAsyncUploadDone())
    {
        ADD_FAILURE() << "the upload did not complete";
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

class StreamedTextureOnMesa : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        m_PendingBefore = AsyncUploadManager::Instance().GetPendingCount();
    }
    void TearDown() override { EXPECT_EQ(AsyncUploadManager::Instance().GetPendingCount(), m_PendingBefore) << "each load waited for its upload"; }

    int m_PendingBefore = 0;
};

// A mip chain of RGBA32 texels and one of ETC2 blocks under caps that lack ETC2 (the blocks are
// decoded on the CPU before the device gets them): each level on the device is its range's bytes,
// or the software decoding of its blocks.
TEST_F(StreamedTextureOnMesa, EachUploadedLevelReadsBackAsTheBytesInTheResourceFile)
{
    struct Case
    {
        const char* what;
        int32_t format;
        int width, height;
    } cases[] = {{"RGBA32 chain", kTexFormatRGBA32, 64, 32}, {"ETC2 chain decoded on the CPU", kETC2RGB, 32, 32}};
    const int32_t etc2 = GetGraphicsFormatForTextureFormat(kETC2RGB, false);
    device.caps.Caps().formatUsage[etc2] = 0;
    ASSERT_FALSE(GraphicsCaps::Instance().IsFormatSupported(etc2, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* source = CreateObject<Texture2D>();
        source->SetName("Tex");
        ASSERT_TRUE(source->ValidateAndAllocate(c.width, c.height, c.format, Texture2D::kFlagMipChain, 1, -1));
        source->m_IsReadable = false;
        const int mips = source->GetMipCount();
        const std::vector<uint8_t> chain = Pattern(ComputeMipChainByteSize(c.width, c.height, c.format, mips), uint8_t(c.format));
        TemporaryFolder folder("streamed-on-mesa");
        Texture2D* texture = LoadStreamedTexture(folder, *source, chain);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetSharedTextureData(), nullptr) << "no CPU copy stays";
        size_t at = 0;
        for (int level = 0; level < mips; ++level)
        {
            SCOPED_TRACE(level);
            const int w = std::max(1, c.width >> level), h = std::max(1, c.height >> level);
            const size_t levelBytes = ComputeImageByteSize(w, h, c.format);
            ASSERT_LE(at + levelBytes, chain.size());
            std::vector<uint8_t> expected(chain.begin() + long(at), chain.begin() + long(at + levelBytes));
            if (c.format == kETC2RGB)
            {
                expected.assign(size_t(w * h * 4), 0);
                ASSERT_TRUE(DecompressTextureImage(c.format, w, h, chain.data() + at, kTexFormatRGBA32, w, h, expected.data()));
            }
            EXPECT_EQ(ReadLevel(*device.device, *texture, GL_TEXTURE_2D, level, 0, w, h), expected);
            at += levelBytes;
        }
        EXPECT_EQ(at, chain.size()) << "every level read";
        DeleteObject(texture);
        DeleteObject(source);
    }
    EXPECT_TRUE(EndedCleanly(device));
}

// A 32 x 32 cube map with six levels per face uploaded with two levels skipped (no top level under
// 8 pixels is made, so the cube is large enough for both): the relayout job moves each face's chain
// from its 8 x 8 level to the front, and the device's faces read back as those levels of their own
// face.
TEST_F(StreamedTextureOnMesa, ACubeWithTwoLevelsSkippedReadsBackEachFacesChainFromTheQuarterSize)
{
    constexpr int kSide = 32, kSkip = 2;
    Cubemap* source = CreateObject<Cubemap>();
    source->SetName("Tex");
    ASSERT_TRUE(source->ValidateAndAllocate(kSide, kSide, kTexFormatRGBA32, Texture2D::kFlagMipChain, 6, -1));
    source->m_IsReadable = false;
    const int mips = source->GetMipCount();
    ASSERT_EQ(mips, 6);
    const size_t faceSize = size_t(source->GetImageSize());
    const std::vector<uint8_t> faces = Pattern(faceSize * 6, 3);
    TemporaryFolder folder("streamed-cube-on-mesa");
    uint32_t offset = 0;
    const std::string path = WriteResourceFile(folder, faces, offset);

    Cubemap* cube = CreateObject<Cubemap>();
    std::vector<uint8_t> stored = StreamedTextureForm::Of(*source, offset, uint32_t(faces.size()), path);
    stored.resize(stored.size() + 4, 0); // the cube map's list of source textures: none
    ReadObjectBytes(*cube, stored);
    ASSERT_TRUE(cube->HasStreamedData());
    ASSERT_TRUE(cube->UploadAsync(kSkip));
    cube->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(cube->IsAsyncUploadDone());
    for (int face = 0; face < 6; ++face)
    {
        size_t at = size_t(face) * faceSize;
        for (int level = 0; level < mips; ++level)
        {
            const int side = kSide >> level;
            const size_t levelBytes = size_t(side * side * 4);
            if (level >= kSkip)
            {
                SCOPED_TRACE(::testing::Message() << "face " << face << " device level " << level - kSkip);
                const std::vector<uint8_t> expected(faces.begin() + long(at), faces.begin() + long(at + levelBytes));
                EXPECT_EQ(ReadLevel(*device.device, *cube, GL_TEXTURE_CUBE_MAP, level - kSkip, face, side, side), expected);
            }
            at += levelBytes;
        }
    }
    GLint width = 0;
    const TextureRecordGLES* record = GetTextureRecordGLES(TextureID(cube->GetTextureID()));
    ASSERT_NE(record, nullptr);
    glBindTexture(GL_TEXTURE_CUBE_MAP, record->name);
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(width, kSide >> kSkip) << "the device's first level is the quarter size";
    DeleteObject(cube);
    DeleteObject(source);
    EXPECT_TRUE(EndedCleanly(device));
}
}

// A namespace of its own: the test program compiles its files in batches, beside other frame
// tests' constants of the same names.
namespace streamed_texture_frame
{
constexpr int kWidth = 168, kHeight = 96;
constexpr int kMargin = 8, kGap = 4;
const ColorRGBAf kClear(0.2f, 0.4f, 0.6f, 1.0f);

// Level k of an RGBA32 chain: red across, green up, blue by the level, opaque.
std::vector<uint8_t> GradientLevel(int width, int height, int level)
{
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* t = &texels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            t[0] = uint8_t(32 + x * 192 / width);
            t[1] = uint8_t(32 + y * 192 / height);
            t[2] = uint8_t(40 * level);
            t[3] = 255;
        }
    return texels;
}

// The 5-bit channels of ETC2 block (column, row) of level k: one colour a block, red across,
// green up, blue by the level.
void BlockChannels(int column, int row, int level, int channels[3])
{
    channels[0] = 4 + 3 * column;
    channels[1] = 4 + 3 * row;
    channels[2] = 6 * level;
}

// An ETC2 block of one colour: differential mode with no difference, codeword 0 and every pixel
// index 0, so every texel is the widened base colour plus 2.
void WriteOneColourBlock(uint8_t* block, const int channels[3])
{
    for (int c = 0; c < 3; ++c)
        block[c] = uint8_t(channels[c] << 3);
    block[3] = 0x02;
    std::memset(block + 4, 0, 4);
}

uint8_t DecodedChannel(int fiveBits)
{
    return uint8_t(std::min(255, ((fiveBits << 3) | (fiveBits >> 2)) + 2));
}

// The level's texel the drawing shows at (x, y), row 0 at the bottom.
std::vector<int> ExpectedTexel(bool blocks, int width, int height, int level, int x, int y)
{
    if (!blocks)
    {
        const std::vector<uint8_t> texels = GradientLevel(width, height, level);
        const uint8_t* t = &texels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {t[0], t[1], t[2], t[3]};
    }
    int channels[3];
    BlockChannels(x / 4, y / 4, level, channels);
    return {DecodedChannel(channels[0]), DecodedChannel(channels[1]), DecodedChannel(channels[2]), 255};
}

// An RGBA32 chain and an ETC2 chain (decoded on the CPU: the device is told it lacks the format)
// loaded from their resource file, then drawn one level per quad through the GUI's texture drawing
// with the data's GUI texture program, each quad the level's size so that it samples that level
// texel for texel. Besides the reference: every pixel of every quad is the texel the test wrote
// there (or its block's decoding, computed here), and the background the clear colour.
TEST_F(StreamedTextureOnMesa, TheLoadedTexturesDrawnWithTheGUITextureProgramShowEachLevelTexelForTexel)
{
    // The shader's model is made while no device is current, as if before the device: its
    // codeless programs are never given to the device, which gets the data's program instead.
    SetGfxDevice(nullptr);
    Shader* shader = CreateShaderWithPasses("Hidden/Internal-GUITexture", 1, {"_MainTex"});
    SetGfxDevice(device.device);
    ZelkoRecreateSystemFramebufferGLES(kWidth, kHeight, false);
    device->SetBackBufferActive();
    {
        const std::string program = ReadAssetText("Content/Shaders/GUITexture.glsl");
        ASSERT_FALSE(program.empty());
        Tessik::Pass& pass = *shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
        // The texels are opaque: the data's alpha blend writes them as they are, as this state does.
        SetMesaOpaqueState(pass.GetState());
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});
        ResetGUITextureDrawing();

        const int32_t etc2 = GetGraphicsFormatForTextureFormat(kETC2RGB, false);
        device.caps.Caps().formatUsage[etc2] = 0;
        struct Row
        {
            const char* what;
            int32_t format;
            int width, height;
            int top;
        } rows[] = {{"RGBA32 chain", kTexFormatRGBA32, 64, 32, kMargin}, {"ETC2 chain", kETC2RGB, 32, 32, kMargin + 32 + 2 * kGap + 4}};
        TemporaryFolder folder("streamed-frame-on-mesa");
        std::vector<Texture2D*> textures;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.what);
            Texture2D* source = CreateObject<Texture2D>();
            source->SetName("Tex");
            ASSERT_TRUE(source->ValidateAndAllocate(row.width, row.height, row.format, Texture2D::kFlagMipChain, 1, -1));
            source->m_IsReadable = false;
            std::vector<uint8_t> chain;
            for (int level = 0; level < source->GetMipCount(); ++level)
            {
                const int w = std::max(1, row.width >> level), h = std::max(1, row.height >> level);
                if (row.format == kTexFormatRGBA32)
                {
                    const std::vector<uint8_t> texels = GradientLevel(w, h, level);
                    chain.insert(chain.end(), texels.begin(), texels.end());
                    continue;
                }
                for (int by = 0; by < (h + 3) / 4; ++by)
                    for (int bx = 0; bx < (w + 3) / 4; ++bx)
                    {
                        int channels[3];
                        BlockChannels(bx, by, level, channels);
                        uint8_t block[8];
                        WriteOneColourBlock(block, channels);
                        chain.insert(chain.end(), block, block + 8);
                    }
            }
            ASSERT_EQ(chain.size(), ComputeMipChainByteSize(row.width, row.height, row.format, source->GetMipCount()));
            Texture2D* texture = LoadStreamedTexture(folder, *source, chain);
            DeleteObject(source);
            ASSERT_NE(texture, nullptr);
            texture->SetFilterMode(kTexFilterNearest);
            textures.push_back(texture);
        }

        device->BeginFrame();
        device->SetViewport(GfxDisplayRect{0, 0, kWidth, kHeight});
        device->Clear(kGfxClearColor | kGfxClearDepthStencil, kClear, 1.0f, 0);
        // GUI pixels, y down, as the GUI loads them.
        LoadOrthoForRect(Rectf(0, kHeight, kWidth, -kHeight), *device, true);
        device->SetWorldMatrix(Matrix4x4f::identity);
        const Vector4f none(0, 0, 0, 0);
        for (size_t r = 0; r < textures.size(); ++r)
            for (int level = 0, left = kMargin; level < textures[r]->GetMipCount(); ++level)
            {
                const int w = std::max(1, rows[r].width >> level), h = std::max(1, rows[r].height >> level);
                DrawGUITextureFull(Rectf(float(left), float(rows[r].top), float(w), float(h)), textures[r], Rectf(0, 0, 1, 1), 0, 0, 0, 0,
                                   ColorRGBA32(255, 255, 255, 255), none, none, nullptr, -1);
                left += w + kGap;
            }
        device->EndFrame();
        int width = 0, height = 0;
        std::vector<uint8_t> bottomUp;
        ASSERT_TRUE(ZelkoReadSystemFramebufferGLES(&width, &height, bottomUp));
        const RGBAImage frame = RGBAImage::FromBottomUpRows(width, height, bottomUp.data());
        ASSERT_EQ(width, kWidth);

        for (size_t r = 0; r < textures.size(); ++r)
        {
            SCOPED_TRACE(rows[r].what);
            for (int level = 0, left = kMargin; level < textures[r]->GetMipCount(); ++level)
            {
                SCOPED_TRACE(level);
                const int w = std::max(1, rows[r].width >> level), h = std::max(1, rows[r].height >> level);
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        const uint8_t* p = frame.At(left + x, rows[r].top + y);
                        const std::vector<int> drawn = {p[0], p[1], p[2], p[3]};
                        const std::vector<int> expected = ExpectedTexel(rows[r].format != kTexFormatRGBA32, w, h, level, x, h - 1 - y);
                        if (drawn != expected && wrong++ == 0)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ") of the quad: " << ::testing::PrintToString(drawn) << ", wrote "
                                          << ::testing::PrintToString(expected);
                    }
                EXPECT_EQ(wrong, 0) << "pixels of the quad unlike the level's texels";
                left += w + kGap;
            }
        }
        const uint8_t* corner = frame.At(kWidth - 2, kHeight - 2);
        EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2], corner[3]}), (std::vector<int>{51, 102, 153, 255})) << "the clear colour";
        EXPECT_TRUE(MatchesReference(frame, TexturesReference("StreamedTextureLevels.png")));

        for (Texture2D* texture : textures)
            DeleteObject(texture);
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        ResetGUITextureDrawing();
        EXPECT_TRUE(EndedCleanly(device));
        // The shader's render states are the device's: it goes first.
        DeleteObject(shader);
        shader = nullptr;
    }
    if (shader != nullptr)
        DeleteObject(shader);
}
}
