// A cube blend on the OpenGL ES device on Mesa with the data's blend program: two solid cube maps
// blended into a cube render texture at a quarter give, on every face, the blend computed here.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
// Edge of each cube face in texels: a face holds 16 texels and reads back as 64 bytes.
constexpr int kFace = 4;

// The data's program text with the variant's define after its version line.
std::string ProgramWithDefine(const char* define)
{
    std::ifstream file(ZELKO_ASSETS_FOLDER "/Content/Shaders/CubeFilters.glsl");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // GLSL wants the version directive ahead of other code, so the define goes in after the first
    // newline. A file that cannot be opened gives empty text without a newline, and the result is
    // then an empty string.
    const size_t line = text.find('\n');
    return line == std::string::npos ? std::string() : text.substr(0, line + 1) + "#define " + define + " 1\n" + text.substr(line + 1);
}
}

TEST(CubemapFiltersOnMesa, TwoSolidCubesBlendedAtAQuarterGiveTheComputedBlendOnEveryFace)
{
    // The model is made before the device, so its codeless programs stay untouched; the pass gets
    // the data's program once the device exists.
    Shader::CleanupBuiltinShaders();
    Shader* shader = CreateObject<Shader>();
    shader->SetName("Hidden/CubeBlend");
    SerializedShader& form = *shader->GetParsedForm();
    FillShaderFormWithPasses(form, "Hidden/CubeBlend", 1, {"_TexA", "_TexB"});
    // Both textures are declared as cubes before BuildRuntimeModel turns the form into the runtime
    // shader.
    for (SerializedProperty& property : form.m_PropInfo.m_Props)
        property.m_DefTexture.m_TexDim = kShaderTexDimCube;
    BuildRuntimeModel(*shader);
    // CubemapBlend is handed no shader, so it has to find one itself; this entry makes the shader
    // available under its name.
    EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), core::string("Hidden/CubeBlend"));
    Material::CleanupClass();
    {
        MesaDevice mesa;
        if (mesa.device == nullptr)
        {
            // GTEST_SKIP returns from the test, so the material class is set up again and the
            // shader destroyed before it.
            Material::InitializeClass();
            DestroyObjectImmediately(shader);
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << mesa.log.Text();
        }
        const std::string program = ProgramWithDefine("CUBE_BLEND");
        // Stops here when the program file was missing or had no line break, rather than failing
        // later on wrong texels.
        ASSERT_NE(program.find("CUBE_BLEND 1"), std::string::npos);
        Tessik::Pass& pass = *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
        SetMesaOpaqueState(pass.GetState());
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});
        mesa.device->SetBackBufferActive();
        // Remembered so that the end of the test destroys the registry only if this test created
        // it.
        const bool hadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();

        // The colours differ in all four channels, so alpha is checked along with the rest, and
        // exchanging the two cubes would change each expected value.
        const ColorRGBAf colorA(1.0f, 0.0f, 0.2f, 1.0f), colorB(0.0f, 1.0f, 0.6f, 0.2f);
        std::vector<Object*> objects;
        // Each cube is listed for destruction as soon as it exists. The lambda returns a value, so
        // it uses EXPECT, as ASSERT needs a void function.
        auto solidCube = [&](const ColorRGBAf& color) {
            Cubemap* cube = CreateObject<Cubemap>();
            objects.push_back(cube);
            EXPECT_TRUE(cube->ValidateAndAllocate(kFace, kFace, kTexFormatRGBA32, 0, 6, 1));
            const std::vector<ColorRGBAf> pixels(size_t(kFace * kFace), color);
            for (int face = 0; face < 6; ++face)
                cube->SetPixels(0, 0, kFace, kFace, pixels.data(), int(pixels.size()), 0, face);
            cube->Apply(false, false);
            return cube;
        };
        Cubemap* a = solidCube(colorA);
        Cubemap* b = solidCube(colorB);
        RenderTexture* destination = CreateObject<RenderTexture>();
        objects.push_back(destination);
        RenderTextureDescriptor desc;
        desc.width = desc.height = kFace;
        desc.colorFormat = kRTFormatARGB32;
        desc.depthFormat = 0;
        desc.dimension = kTexDimCUBE;
        // No mip flag, so the blend has a single level to draw: six faces.
        desc.flags = 0;
        destination->SetRenderTextureDesc(desc);
        ASSERT_TRUE(destination->Create());

        GfxDeviceGLES& device = *mesa;
        device.BeginFrame();
        ASSERT_TRUE(CubemapBlend(a, b, destination, 0.25f));
        // Linear blend per channel: red 0.75, green 0.25, blue 0.2 + 0.4 * 0.25 = 0.3, alpha 1 -
        // 0.8 * 0.25 = 0.8.
        const float blended[4] = {colorA.r + (colorB.r - colorA.r) * 0.25f, colorA.g + (colorB.g - colorA.g) * 0.25f,
                                  colorA.b + (colorB.b - colorA.b) * 0.25f, colorA.a + (colorB.a - colorA.a) * 0.25f};
        for (int face = 0; face < 6; ++face)
        {
            // The readback takes the active target, so each face is made active before it is read.
            ASSERT_TRUE(RenderTexture::SetActive(destination, 0, face, 0, 0));
            std::vector<uint8_t> texels(size_t(kFace * kFace * 4));
            ASSERT_TRUE(device.ReadbackImage(0, 0, kFace, kFace, texels.data()));
            // i % 4 picks the channel of the byte. The tolerance of one step allows for rounding:
            // blue is expected at 76.5, which a byte can hold only as 76 or 77.
            for (size_t i = 0; i < texels.size(); ++i)
                ASSERT_NEAR(float(texels[i]), blended[i % 4] * 255.0f, 1.0f) << "face " << face << " byte " << i;
        }
        device.EndFrame();
        // The destination is still the active target after the loop, so the back buffer takes over
        // before the textures are destroyed.
        RenderTexture::SetBackBufferActive();
        // The blend leaves its material behind in the filter's own slot. It is destroyed here,
        // ahead of the shader it uses.
        if (Material* material = GetCubeFilterMaterial(kCubeBlendMaterial))
            DestroyObjectImmediately(material);
        for (Object* object : objects)
            DestroyObjectImmediately(object);
        if (!hadRegistry)
            DestroyRenderTextureRegistry();
        // Drops the class-wide material state while the device still exists, then sets it up
        // afresh for the tests that follow.
        Material::CleanupClass();
        Material::InitializeClass();
        // The shader's render states are the device's: it goes first.
        DestroyObjectImmediately(shader);
        Shader::CleanupBuiltinShaders();
    }
}
