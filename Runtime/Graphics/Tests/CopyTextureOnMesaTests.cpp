#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <vector>
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

// The four copy forms on the OpenGL ES device on Mesa: after each, every level the device holds
// of the destination reads back texel for texel as the destination's CPU data, which the copy kept
// in step; the textures start with different bytes, so a copy the device skipped shows.
namespace
{
class CopyTextureOnMesa : public MesaDeviceTest
{
protected:
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DeleteObject(texture);
    }

    // An 8 x 8 RGBA32 chain whose every byte is (index * seed + 1) & 255, uploaded.
    Texture2D* Made(int seed)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->ValidateAndAllocate(8, 8, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1));
        uint8_t* bytes = const_cast<uint8_t*>(texture->GetImageData());
        for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
            bytes[i] = uint8_t(i * size_t(seed) + 1);
        texture->SetFilterMode(kTexFilterNearest);
        texture->m_IsReadable = true;
        texture->Apply(false, false);
        return texture;
    }

    // Whether every level on the device equals the CPU bytes of that level.
    ::testing::AssertionResult DeviceMatchesData(const Texture2D& texture)
    {
        const TextureRecordGLES* record = GetTextureRecordGLES(TextureID(texture.GetTextureID()));
        if (record == nullptr)
            return ::testing::AssertionFailure() << "no device texture";
        for (int level = 0; level < texture.GetMipCount(); ++level)
        {
            const int side = std::max(1, 8 >> level);
            const std::vector<uint8_t> read = ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, level, 0, side, side);
            const uint8_t* data = texture.GetImageData() + ComputeMipChainByteSize(8, 8, kTexFormatRGBA32, level);
            if (!std::equal(read.begin(), read.end(), data))
                return ::testing::AssertionFailure() << "level " << level << " differs";
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<Texture2D*> m_Textures;
};

TEST_F(CopyTextureOnMesa, EachFormLeavesTheDeviceTextureEqualToTheDataItKeptInStep)
{
    Texture2D* source = Made(3);
    ASSERT_TRUE(DeviceMatchesData(*source));

    Texture2D* whole = Made(5);
    EXPECT_TRUE(CopyTexture(source, whole));
    EXPECT_TRUE(DeviceMatchesData(*whole));

    Texture2D* element = Made(7);
    EXPECT_TRUE(CopyTextureElement(source, 0, element, 0));
    EXPECT_TRUE(DeviceMatchesData(*element));

    // One level only: the others keep their own bytes on both sides.
    Texture2D* mip = Made(9);
    EXPECT_TRUE(CopyTextureMip(source, 0, 1, mip, 0, 1));
    EXPECT_TRUE(DeviceMatchesData(*mip));
    EXPECT_FALSE(std::equal(mip->GetImageData(), mip->GetImageData() + 256, source->GetImageData()));

    // A 3 x 2 rectangle from (4, 1) placed at (1, 5) of level 0, and a 1 x 1 one of level 2.
    Texture2D* rect = Made(11);
    EXPECT_TRUE(CopyTextureRect(source, 0, 0, 4, 1, 3, 2, rect, 0, 0, 1, 5));
    EXPECT_TRUE(CopyTextureRect(source, 0, 2, 1, 0, 1, 1, rect, 0, 2, 0, 1));
    EXPECT_TRUE(DeviceMatchesData(*rect));
    EXPECT_EQ(rect->GetImageData()[(5 * 8 + 1) * 4], source->GetImageData()[(1 * 8 + 4) * 4]);
    EXPECT_TRUE(EndedCleanly(device));
}
} // namespace
