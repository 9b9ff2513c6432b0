#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Tests/StreamedTextureForm.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// Streamed textures read from their resource file by the read thread into the upload ring and
// uploaded by the slices to the OpenGL ES device on Mesa; every uploaded level is read back from
// the device and compared, texel for texel, with the bytes the test wrote into the file (or
// their software decoding, for blocks the device is told it cannot sample).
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
        uint32_t offset = 0;
        const std::string path = WriteResourceFile(folder, chain, offset);

        Texture2D* texture = CreateObject<Texture2D>();
        ReadObjectBytes(*texture, StreamedTextureForm::Of(*source, offset, uint32_t(chain.size()), path));
        ASSERT_TRUE(texture->HasStreamedData());
        texture->OnAfterLoadThreaded();
        ASSERT_FALSE(texture->GetAsyncUploadHandle().IsNull()) << "queued to the upload manager";
        texture->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->IsAsyncUploadDone());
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
