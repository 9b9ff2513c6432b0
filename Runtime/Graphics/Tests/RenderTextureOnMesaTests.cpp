#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Graphics/Tests/TexturesReferences.h"

// Render textures on the OpenGL ES device on Mesa: each made active, cleared whole and then in a
// sub-rectangle through the scissor, read back into a 2D texture and compared with its reference;
// the check that trusts no reference compares every pixel with the two clear colours.
namespace
{
constexpr int kRenderTextureSide = 32;
const ColorRGBAf kBackground(0.0f, 0.25f, 0.5f, 1.0f);
const ColorRGBAf kInside(1.0f, 0.5f, 0.0f, 1.0f);
const GfxDisplayRect kInner{4, 8, 16, 12};

std::vector<int> ColorBytes(const ColorRGBAf& c)
{
    auto b = [](float v) { return int(v * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

class RenderTextureOnMesa : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        CreateRenderTextureRegistry();
    }
    void TearDown() override
    {
        RenderTexture::SetBackBufferActive();
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    RenderTexture* Make(int colorFormat, int depthFormat, int samples, bool mips)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        m_Objects.push_back(texture);
        RenderTextureDescriptor d;
        d.width = d.height = kRenderTextureSide;
        d.colorFormat = colorFormat;
        d.depthFormat = depthFormat;
        d.antiAliasing = samples;
        d.flags = (mips ? kRTFlagUseMipMap : 0u) | kRTFlagVerticalFlip;
        texture->SetRenderTextureDesc(d);
        texture->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return texture;
    }
    // Clears the texture whole, then the inner rectangle through the viewport, and reads the
    // colour that the texture samples (the resolve of a multisampled one) into RGBA8 bytes.
    std::vector<uint8_t> ClearAndRead(RenderTexture* texture)
    {
        ShaderContext context;
        EXPECT_TRUE(RenderTexture::SetActive(texture));
        EXPECT_EQ(RenderTexture::GetActive(0), texture);
        GraphicsHelper::ClearTarget(kGfxClearColor | kGfxClearDepth, kBackground, 1.0f, 0, context);
        device->SetViewport(kInner);
        GraphicsHelper::ClearTarget(kGfxClearColor, kInside, 1.0f, 0, context);
        if (texture->GetResolveSurface() != nullptr)
        {
            // Switching away resolves; the texture the resolve surface holds is then read.
            RenderTexture::SetBackBufferActive();
            const TextureRecordGLES* record = GetTextureRecordGLES(texture->GetResolveSurface()->textureID);
            EXPECT_NE(record, nullptr);
            return record != nullptr ? ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, 0, 0, kRenderTextureSide, kRenderTextureSide) : std::vector<uint8_t>();
        }
        Texture2D* read = CreateObject<Texture2D>();
        m_Objects.push_back(read);
        EXPECT_TRUE(read->ValidateAndAllocate(kRenderTextureSide, kRenderTextureSide, kTexFormatRGBA32, 0, 1, 1));
        read->ReadPixels(0, 0, 0, kRenderTextureSide, kRenderTextureSide, 0, 0, 0);
        const uint8_t* bytes = read->GetImageData();
        return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size_t(kRenderTextureSide) * kRenderTextureSide * 4) : std::vector<uint8_t>();
    }

    std::vector<Object*> m_Objects;
};

TEST_F(RenderTextureOnMesa, ClearedTexturesMatchTheirReferencesAndHoldExactlyTheirTwoColours)
{
    GraphicsCaps::Instance().hasScissoredClear = true;
    struct Case
    {
        const char* reference;
        int colorFormat;
        int depthFormat;
        int samples;
        bool mips;
    };
    const Case cases[] = {{"RenderTextureARGB32.png", 0, 2, 1, false},
                          {"RenderTextureHalf.png", 2, 0, 1, false},
                          {"RenderTextureMSAA.png", 0, 2, 4, false},
                          {"RenderTextureMips.png", 0, 1, 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference);
        RenderTexture* texture = Make(c.colorFormat, c.depthFormat, c.samples, c.mips);
        ASSERT_TRUE(texture->Create()) << device.log.Text();
        if (c.samples > 1)
        {
            EXPECT_GE(texture->GetColorSurface()->samples, 2u);
        }
        const std::vector<uint8_t> pixels = ClearAndRead(texture);
        ASSERT_EQ(pixels.size(), size_t(kRenderTextureSide) * kRenderTextureSide * 4);
        // Trusting no reference: each pixel is one of the two clear colours, by where it is.
        int wrong = 0;
        for (int y = 0; y < kRenderTextureSide; ++y)
            for (int x = 0; x < kRenderTextureSide; ++x)
            {
                const bool inside = x >= kInner.x && x < kInner.x + kInner.width && y >= kInner.y && y < kInner.y + kInner.height;
                const std::vector<int> expected = ColorBytes(inside ? kInside : kBackground);
                const uint8_t* p = &pixels[(size_t(y) * kRenderTextureSide + size_t(x)) * 4];
                for (int k = 0; k < 4; ++k)
                    if (std::abs(int(p[k]) - expected[size_t(k)]) > 1)
                    {
                        ++wrong;
                        break;
                    }
            }
        EXPECT_EQ(wrong, 0) << "first pixel " << int(pixels[0]) << "," << int(pixels[1]) << "," << int(pixels[2]) << "," << int(pixels[3]);
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kRenderTextureSide, kRenderTextureSide, pixels.data()), TexturesReference(c.reference)));
    }
    EXPECT_TRUE(EndedCleanly(device));
}
}
