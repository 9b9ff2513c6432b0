#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

// The light lookups as the OpenGL ES device on Mesa holds them: the built-in attenuation row and
// halo falloff are uploaded to the device, drawn texel for texel into a render texture of the
// engine (a grey level per texel, the attenuation row repeated over a few lines so that it can be
// looked at) and read back. Each frame is compared with its reference, and every texel read also
// with the value the test computes itself: the light manager's falloff at the texel's normalised
// squared distance (the last texel none, so that a clamped lookup past the range gives no light)
// and the halo's 1 - d^2 from the square's centre.
namespace
{
// Texel (x, min(y, last row)) of the source as grey: its red channel or, for an alpha-only
// texture, its alpha.
const char kFragmentSource[] = R"(#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D source;
uniform int useAlpha;
out vec4 color;
void main()
{
    ivec2 size = textureSize(source, 0);
    ivec2 at = ivec2(gl_FragCoord.xy);
    at.y = min(at.y, size.y - 1);
    vec4 texel = texelFetch(source, at, 0);
    float v = useAlpha != 0 ? texel.a : texel.r;
    color = vec4(v, v, v, 1.0);
}
)";

int ToByte(double v)
{
    return int(std::floor(v * 255.0 + 0.5));
}

int AttenuationExpected(int x, int, int width, int)
{
    return x == width - 1 ? 0 : ToByte(ComputeLightFalloff(float(x) / float(width)));
}

int HaloExpected(int x, int y, int width, int height)
{
    const double dx = (x - width / 2 + 0.5) / (width / 2), dy = (y - height / 2 + 0.5) / (height / 2);
    const double d = dx * dx + dy * dy;
    return ToByte(1.0 - (d < 1.0 ? d : 1.0));
}

struct LookupCase
{
    const char* name;
    Texture2D* (*texture)();
    int targetWidth, targetHeight;
    int (*expected)(int x, int y, int width, int height);
    const char* reference;
};
const LookupCase kLookups[] = {
    {"ZelkoAttenuation", &BuiltinTextures::Attenuation, 1024, 8, &AttenuationExpected, "AttenuationTexture.png"},
    {"ZelkoHalo", &BuiltinTextures::Halo, 64, 64, &HaloExpected, "HaloTexture.png"},
};

class LightTexturesOnMesa : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        // The engine the tests start made the built-in textures (while another device was current).
        ASSERT_TRUE(BuiltinTextures::IsCreated());
    }
    void TearDown() override
    {
        RenderTexture::SetBackBufferActive();
        for (Object* object : m_Objects)
            DeleteObject(object);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    RenderTexture* Target(int width, int height)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        m_Objects.push_back(texture);
        RenderTextureDescriptor d;
        d.width = width;
        d.height = height;
        d.colorFormat = kRTFormatARGB32;
        d.depthFormat = 0;
        d.antiAliasing = 1;
        texture->SetRenderTextureDesc(d);
        texture->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return texture;
    }

    std::vector<Object*> m_Objects;
    bool m_HadRegistry = false;
};

TEST_F(LightTexturesOnMesa, TheAttenuationAndHaloLookupsMatchTheirReferencesAndTheirComputedTexels)
{
    const GLuint program = BuildTestProgram(kViewportQuadVertexSource, kFragmentSource);
    ASSERT_NE(program, 0u);

    for (const LookupCase& lookup : kLookups)
    {
        SCOPED_TRACE(lookup.name);
        Texture2D* source = lookup.texture();
        ASSERT_NE(source, nullptr);
        EXPECT_STREQ(source->GetName(), lookup.name);
        // Onto this device: the object was made while another device was current.
        source->Apply(false, false);
        const TextureRecordGLES* sourceRecord = GetTextureRecordGLES(TextureID(source->GetTextureID()));
        ASSERT_NE(sourceRecord, nullptr);
        const int width = source->GetDataWidth(), height = source->GetDataHeight();
        ASSERT_EQ(width, lookup.targetWidth);

        RenderTexture* target = Target(lookup.targetWidth, lookup.targetHeight);
        ASSERT_TRUE(RenderTexture::SetActive(target)) << device.log.Text();
        ASSERT_TRUE(target->IsCreated());
        // Through the device, which binds the texture's framebuffer for the draw that follows.
        device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        const bool alphaOnly = source->GetTextureFormat() == kTexFormatAlpha8;
        DrawSourceQuad(program, sourceRecord->name, lookup.targetWidth, lookup.targetHeight,
                       [&](GLuint used) { glUniform1i(glGetUniformLocation(used, "useAlpha"), alphaOnly ? 1 : 0); });
        RenderTexture::SetBackBufferActive();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        const TextureRecordGLES* targetRecord = GetTextureRecordGLES(target->GetColorSurface()->textureID);
        ASSERT_NE(targetRecord, nullptr);
        const std::vector<uint8_t> frame =
            ReadTextureLevel(device->GetApi(), targetRecord->name, GL_TEXTURE_2D, 0, 0, lookup.targetWidth, lookup.targetHeight);
        ASSERT_EQ(frame.size(), size_t(lookup.targetWidth) * size_t(lookup.targetHeight) * 4);

        // Every texel against the value computed here: one step of rounding apart at most (the
        // attenuation is stored in 16 or 8 bits and read back in 8).
        int mismatches = 0;
        for (int y = 0; y < lookup.targetHeight; ++y)
            for (int x = 0; x < lookup.targetWidth; ++x)
            {
                const int expected = lookup.expected(x, y < height ? y : height - 1, width, height);
                const std::vector<int> pixel = PixelAt(frame, lookup.targetWidth, x, y);
                if ((std::abs(pixel[0] - expected) > 1 || pixel[0] != pixel[1] || pixel[1] != pixel[2] || pixel[3] != 255) && ++mismatches <= 5)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") reads " << pixel[0] << "," << pixel[1] << "," << pixel[2] << ","
                                  << pixel[3] << ", computed " << expected;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(lookup.targetWidth, lookup.targetHeight, frame.data()),
                                     std::string(ZELKO_LIGHTING_REFERENCES_FOLDER "/") + lookup.reference));
    }
    // The rows' ends as the lookups promise them: full light at the source, none past the range;
    // the halo brightest at its centre and dark in its corners.
    EXPECT_EQ(AttenuationExpected(0, 0, 1024, 1), 255);
    EXPECT_EQ(AttenuationExpected(1023, 0, 1024, 1), 0);
    EXPECT_GE(HaloExpected(32, 32, 64, 64), 254);
    EXPECT_EQ(HaloExpected(0, 0, 64, 64), 0);

    glDeleteProgram(program);
    EXPECT_TRUE(EndedCleanly(device));
}
}
