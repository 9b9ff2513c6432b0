// Copies on the OpenGL ES device on Mesa with the data's own copy program: a camera stack that
// renders into an intermediate target reaches its rect of the back buffer (checked pixel by pixel
// against the rect computed here, and against its reference), a four-colour texture copied
// into the back buffer and into another texture keeps every pixel where it was, and a texture
// converted from RGBA32 to RGBAHalf holds on the device the halves of its source's bytes.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Tests/CameraOnMesaScope.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
constexpr int kSide = kMesaScreen;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class ImageFiltersOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shader's model is made before the device, so its codeless programs stay untouched;
        // the pass gets the data's program once the device exists.
        Shader::CleanupBuiltinShaders();
        ImageFilters::CleanupBlitMaterials();
        m_Copy = CreateShaderWithPasses("Hidden/BlitCopy", 1, {"_MainTex"});
        Material::CleanupClass();
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        const std::string program = ReadFile(ZELKO_ASSETS_FOLDER "/Content/Shaders/BlitCopy.glsl");
        ASSERT_FALSE(program.empty());
        Tessik::Pass& pass = *m_Copy->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
        SetMesaOpaqueState(pass.GetState());
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});
        m_Mesa->device->SetBackBufferActive();

        m_World = std::make_unique<CameraOnMesaScope>(kSide);
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
    }
    void TearDown() override
    {
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            RenderManager& manager = GetRenderManager();
            manager.SetCurrentCamera(nullptr);
            manager.SetCurrentCameraStack(nullptr);
            for (GameObject* object : m_Objects)
                DestroyObjectImmediately(object);
            manager.ApplyPendingCameraChanges();
            RenderTexture::SetBackBufferActive();
            GetRenderBufferManager().Cleanup();
            for (RenderTexture* texture : m_Textures)
                DestroyObjectImmediately(texture);
            if (Material* copy = ImageFilters::GetBlitMaterial(ImageFilters::kBlitCopy))
                DestroyObjectImmediately(copy);
            m_World.reset();
        }
        ImageFilters::CleanupBlitMaterials();
        Material::CleanupClass();
        Material::InitializeClass();
        // The shader's render states are the device's: it goes first.
        DestroyObjectImmediately(m_Copy);
        Shader::CleanupBuiltinShaders();
        m_Mesa.reset();
    }

    Camera* MakeCamera(const char* name, float depth, const Rectf& viewport, int clearFlags, const ColorRGBAf& background, bool intermediate)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "Camera", nullptr);
        m_Objects.push_back(object);
        Camera* camera = object->QueryComponent<Camera>();
        camera->SetDepth(depth);
        camera->SetRenderingPath(1);
        camera->SetHDR(false);
        camera->SetAllowMSAA(false);
        camera->SetNormalizedViewportRect(viewport);
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(background);
        camera->SetForceIntoRenderTexture(intermediate);
        object->Activate();
        return camera;
    }
    RenderTexture* Texture()
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = kSide;
        desc.height = kSide;
        desc.colorFormat = kRTFormatARGB32;
        desc.depthFormat = 0;
        desc.flags = 0;
        texture->SetRenderTextureDesc(desc);
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // The active target's pixels, rows bottom-up as GL reads them.
    std::vector<uint8_t> ReadActive()
    {
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
        EXPECT_TRUE((*m_Mesa)->ReadbackImage(0, 0, kSide, kSide, rows.data()));
        return rows;
    }

    Shader* m_Copy = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    std::unique_ptr<CameraOnMesaScope> m_World;
    std::vector<GameObject*> m_Objects;
    std::vector<RenderTexture*> m_Textures;
};

// A rect's edges rounded to whole pixels, as cameras round their viewports.
Rectf RoundToPixels(const Rectf& rect)
{
    const float x = std::floor(rect.x + 0.5f), y = std::floor(rect.y + 0.5f);
    return Rectf(x, y, float(int(rect.x + rect.width + 0.5f)) - x, float(int(rect.y + rect.height + 0.5f)) - y);
}
}

// The first camera clears the whole screen red straight into the back buffer; the next two share
// an intermediate target over the centre (the first clears it blue, the second only its depth).
// The stack's copy puts the blue exactly into the centre rect and leaves the red around it.
TEST_F(ImageFiltersOnMesa, AStackRenderedThroughAnIntermediateReachesItsRectOfTheBackBuffer)
{
    const Rectf centre(0.25f, 0.25f, 0.5f, 0.5f);
    MakeCamera("Red", -1.0f, Rectf(0, 0, 1, 1), Camera::kClearSolidColor, ColorRGBAf(1, 0, 0, 1), false);
    MakeCamera("Blue", 0.0f, centre, Camera::kClearSolidColor, ColorRGBAf(0, 0, 1, 1), true);
    MakeCamera("Over", 1.0f, centre, Camera::kClearDepth, ColorRGBAf(0, 1, 0, 1), false);

    GfxDeviceGLES& device = **m_Mesa;
    device.BeginFrame();
    RenderManager& manager = GetRenderManager();
    manager.RenderOffscreenCameras();
    RenderTexture::SetActive(nullptr);
    manager.RenderOnscreenCameras(0, nullptr);
    RenderTexture::SetBackBufferActive();
    const std::vector<uint8_t> frame = ReadActive();
    device.EndFrame();
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u) << "the intermediate went back to the pool";

    const Rectf inner = RoundToPixels(Rectf(centre.x * kSide, centre.y * kSide, centre.width * kSide, centre.height * kSide));
    ASSERT_GT(inner.width, 0.0f);
    const std::vector<int> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const bool inside = x >= inner.x && x < inner.x + inner.width && y >= inner.y && y < inner.y + inner.height;
            const std::vector<int> pixel = PixelAt(frame, kSide, x, y);
            if (pixel != (inside ? blue : red) && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(pixel[0]) + ", " +
                        std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]);
        }
    EXPECT_EQ(wrong, 0) << "first wrong pixel " << first;
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, frame.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/StackThroughIntermediate.png"));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Four quadrants (red bottom left, green bottom right, blue top left, white top right) cleared
// into a texture, then copied: the back buffer and a second texture hold the same quadrants.
TEST_F(ImageFiltersOnMesa, ACopyKeepsEveryPixelOfTheSourceWhereItWas)
{
    GfxDeviceGLES& device = **m_Mesa;
    device.BeginFrame();
    RenderTexture* source = Texture();
    RenderTexture* copy = Texture();
    ASSERT_TRUE(RenderTexture::SetActive(source));
    const ColorRGBAf colours[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 1)};
    for (int quadrant = 0; quadrant < 4; ++quadrant)
    {
        device.SetScissorRect(GfxDisplayRect{(quadrant & 1) * kSide / 2, (quadrant >> 1) * kSide / 2, kSide / 2, kSide / 2});
        device.Clear(kGfxClearColor, colours[quadrant], 1.0f, 0);
    }
    device.DisableScissor();
    const std::vector<uint8_t> expected = MakeQuadrants(kSide);
    EXPECT_EQ(ReadActive(), expected) << "the source holds the quadrants";

    struct Case
    {
        const char* what;
        RenderTexture* destination;
    };
    const Case cases[] = {{"into the back buffer", nullptr}, {"into a texture", copy}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ImageFilters::Blit(GetGlobalShaderContext(), source, c.destination, 0, Vector2f(1, 1), Vector2f(0, 0), ImageFilters::kBlitSetTarget);
        EXPECT_EQ(RenderTexture::GetActive(), c.destination);
        EXPECT_TRUE(ReadActive() == expected);
    }
    device.EndFrame();
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

namespace
{
// Conversion draws through the same copy program; its textures go before the fixture's device.
class CopyTextureOnMesa : public ImageFiltersOnMesa
{
protected:
    void TearDown() override
    {
        for (Texture2D* texture : m_Converted)
            DestroyObjectImmediately(texture);
        ImageFiltersOnMesa::TearDown();
    }
    Texture2D* Made(int32_t format)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        m_Converted.push_back(texture);
        EXPECT_TRUE(texture->ValidateAndAllocate(8, 8, format, 0, 1, -1));
        texture->SetFilterMode(kTexFilterNearest);
        texture->m_IsReadable = true;
        return texture;
    }
    std::vector<Texture2D*> m_Converted;
};

// The halves on the device as the float-to-half table makes them from the source's bytes over
// 255, or one step toward zero where the device truncates; the destination starts all zero, so
// a conversion that copied nothing shows, and the log stays empty (the pooled temporary is
// taken as it comes).
TEST_F(CopyTextureOnMesa, ConvertingRGBA32ToRGBAHalfGivesTheHalvesOfTheSourceBytes)
{
    GfxDeviceGLES& device = **m_Mesa;
    device.BeginFrame();
    Texture2D* source = Made(kTexFormatRGBA32);
    uint8_t* bytes = const_cast<uint8_t*>(source->GetImageData());
    for (size_t i = 0; i < source->GetImageDataSize(); ++i)
        bytes[i] = uint8_t(i * 37 + 11);
    source->Apply(false, false);
    Texture2D* destination = Made(kTexFormatRGBAHalf);
    std::fill_n(const_cast<uint8_t*>(destination->GetImageData()), destination->GetImageDataSize(), uint8_t(0));
    destination->Apply(false, false);

    ASSERT_TRUE(::ConvertTexture(source, 0, destination, 0)) << m_Mesa->log.Text();
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u) << "the temporary went back to the pool";

    const TextureRecordGLES* record = GetTextureRecordGLES(TextureID(destination->GetTextureID()));
    ASSERT_NE(record, nullptr);
    GLESApiLayer& api = device.GetApi();
    const GLESContextBoundName previous = api.GetBoundFramebuffer(1);
    GLESContextBoundName framebuffer = api.GenerateFramebuffer();
    api.BindFramebuffer(1, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    std::vector<float> read(8 * 8 * 4, -1.0f);
    glReadPixels(0, 0, 8, 8, GL_RGBA, GL_FLOAT, read.data());
    api.BindFramebuffer(1, previous);
    api.DeleteFramebuffer(framebuffer, previous);
    device.EndFrame();

    int wrong = 0;
    std::string first;
    for (size_t i = 0; i < read.size(); ++i)
    {
        const uint16_t expected = FloatToHalf(float(bytes[i]) / 255.0f), got = FloatToHalf(read[i]);
        // The table rounds to nearest; the rasteriser may drop the bits below the half's
        // precision instead, which leaves the next half toward zero (all values are positive).
        if (got != expected && got + 1 != expected && wrong++ == 0)
            first = "channel " + std::to_string(i) + " is " + std::to_string(got) + ", not " + std::to_string(expected);
    }
    EXPECT_EQ(wrong, 0) << "first wrong " << first;
    EXPECT_EQ(m_Mesa->log.Text(), "");
}
} // namespace
