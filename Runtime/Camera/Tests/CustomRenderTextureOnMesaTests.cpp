// A custom render texture driven by its manager on the OpenGL ES device on Mesa: initialized with
// the data's copy program from a four-colour texture, then updated by a material whose colour
// covers the texture's centre half. The corners keep the copied colours, the centre is the
// material's colour exactly, and the whole texture matches its reference.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/CustomRenderTextureManager.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

// Named: the test programs compile their sources together.
namespace custom_render_texture_on_mesa
{
constexpr int kSide = kMesaScreen;

// Six vertices of one zone: two triangles over the middle half of the target, in the colour.
const char* const kUpdateProgram = "#version 300 es\n"
                                   "#ifdef VERTEX\n"
                                   "void main() {\n"
                                   "    int corner = gl_VertexID % 6;\n"
                                   "    vec2 p = vec2(corner == 1 || corner == 2 || corner == 4 ? 0.5 : -0.5,\n"
                                   "                  corner == 2 || corner == 4 || corner == 5 ? 0.5 : -0.5);\n"
                                   "    gl_Position = vec4(p, 0.0, 1.0);\n"
                                   "}\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "precision highp float;\n"
                                   "uniform highp vec4 _Color;\n"
                                   "layout(location = 0) out highp vec4 SV_Target0;\n"
                                   "void main() { SV_Target0 = _Color; }\n"
                                   "#endif\n";

// A custom render texture initialized from a texture and updated on request.
struct MesaCustomTexture : CustomRenderTextureSource
{
    int32_t GetUpdateMode() const override { return 0; }
    int32_t GetInitializationMode() const override { return 0; }
};

RenderTexture* Target()
{
    RenderTexture* texture = CreateObject<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = desc.height = kSide;
    desc.colorFormat = kRTFormatARGB32;
    desc.depthFormat = 0;
    desc.flags = 0;
    texture->SetRenderTextureDesc(desc);
    EXPECT_TRUE(texture->Create());
    return texture;
}

TEST(CustomRenderTextureOnMesa, AnInitializedTextureUpdatedByAColourMatchesItsReference)
{
    // The models are made before the device, so their codeless programs stay untouched; the
    // passes get their programs once the device exists.
    Shader::CleanupBuiltinShaders();
    Shader* copy = CreateShaderWithPasses("Hidden/BlitCopy", 1, {"_MainTex"});
    Shader* update = CreateShaderWithPasses("Test/CustomTextureColour", 1);
    Material::CleanupClass();
    CleanupCustomRenderTextureManager();
    InitializeCustomRenderTextureManager();
    {
        MesaDevice mesa;
        if (mesa.device == nullptr)
        {
            Material::InitializeClass();
            DestroyObjectImmediately(update);
            DestroyObjectImmediately(copy);
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << mesa.log.Text();
        }
        const std::string copyProgram = ReadAssetText("Content/Shaders/BlitCopy.glsl");
        ASSERT_FALSE(copyProgram.empty());
        SetMesaFirstPassProgram(*copy, copyProgram);
        SetMesaFirstPassProgram(*update, kUpdateProgram);
        mesa.device->SetBackBufferActive();
        const bool hadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        const int savedFrame = GetTimeManager().GetFrameCount();

        GfxDeviceGLES& device = *mesa;
        device.BeginFrame();
        RenderTexture* source = Target();
        ASSERT_TRUE(RenderTexture::SetActive(source));
        const ColorRGBAf colours[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 1)};
        for (int quadrant = 0; quadrant < 4; ++quadrant)
        {
            device.SetScissorRect(GfxDisplayRect{(quadrant & 1) * kSide / 2, (quadrant >> 1) * kSide / 2, kSide / 2, kSide / 2});
            device.Clear(kGfxClearColor, colours[quadrant], 1.0f, 0);
        }
        device.DisableScissor();
        RenderTexture::SetBackBufferActive();

        Material* material = Material::CreateFromShader(update, 0);
        const ColorRGBAf colour(0.2f, 0.4f, 0.6f, 1.0f);
        material->SetColor(FastPropertyName(FastPropertyName::Make("_Color")), colour);
        MesaCustomTexture texture;
        texture.state.texture = Target();
        texture.state.initializationTexture = source;
        texture.state.updateMaterial = material;
        CustomRenderTextureManager& manager = *CustomRenderTextureManager::Get();
        manager.AddTexture(&texture);
        manager.QueueInitialization(&texture);
        GetTimeManager().SetFrameCount(savedFrame + 1);
        manager.Update(false);
        EXPECT_EQ(texture.state.updateCount, 1) << "the new material queued one update after the initialization";

        ASSERT_TRUE(RenderTexture::SetActive(texture.state.texture));
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
        ASSERT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
        device.EndFrame();
        EXPECT_EQ(PixelAt(rows, kSide, kSide / 2, kSide / 2), (std::vector<int>{51, 102, 153, 255})) << "the update's colour";
        const std::vector<uint8_t> quadrants = MakeQuadrants(kSide);
        for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}})
            EXPECT_EQ(PixelAt(rows, kSide, x, y), PixelAt(quadrants, kSide, x, y)) << "the initialization's copy at " << x << ", " << y;
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()),
                                     ZELKO_CAMERA_REFERENCES_FOLDER "/CustomRenderTextureUpdated.png"));
        EXPECT_EQ(mesa.log.Text(), "");

        manager.RemoveTexture(&texture);
        RenderTexture::SetBackBufferActive();
        if (Material* blit = manager.GetBlitMaterial())
            DestroyObjectImmediately(blit);
        CleanupCustomRenderTextureManager();
        InitializeCustomRenderTextureManager();
        DestroyObjectImmediately(material);
        DestroyObjectImmediately(texture.state.texture);
        DestroyObjectImmediately(source);
        GetTimeManager().SetFrameCount(savedFrame);
        if (!hadRegistry)
            DestroyRenderTextureRegistry();
        Material::CleanupClass();
        Material::InitializeClass();
        // The shaders' render states are the device's: they go first.
        DestroyObjectImmediately(update);
        DestroyObjectImmediately(copy);
        Shader::CleanupBuiltinShaders();
    }
}
}
