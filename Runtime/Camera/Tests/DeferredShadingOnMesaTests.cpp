// A camera on the deferred shading path rendered on the OpenGL ES device on Mesa, as the player
// renders it: a scene the data builder makes from sources this test writes with the data's own
// programs ("Standard" with its G-buffer pass, the deferred lighting shader, the collector and the
// stencil marking shader): a plane, boxes and a sphere of "Standard" under a shadowed sun, four
// point lights and a spot light, and one box of a shader without a deferred pass. The frame
// matches its reference; trusting none, a plane pixel lit by the sun alone and one lit by the sun
// and a single point light equal the colours computed here from the lights, the ambient colour and
// the attenuation falloff, and the forward-only box's pixels are those the forward path draws.
#include <gtest/gtest.h>
#include "Runtime/Camera/Tests/DeferredTestScene.h"
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderContext.h"

namespace deferred_shading_on_mesa
{
class DeferredShadingOnMesa : public DeferredSceneOnMesa
{
protected:
    // The sun-only plane pixel and the one under the point light equal the colours computed from
    // the lights, the ambient and the attenuation falloff.
    void ExpectThePlaneLitByItsLights(const std::vector<uint8_t>& rows) const
    {
        const std::vector<int> sunOnly = PixelOfWorld(rows, kSunOnly);
        const std::vector<int> underPoint = PixelOfWorld(rows, kUnderPoint);
        // The point light straight above: N.L 1, the falloff at 1 / range² over the squared range.
        const float falloff = ComputeLightFalloff(1.0f / (kPointRange * kPointRange));
        // The lights' colours as their shaders read them (the colour space decides their form).
        const ColorRGBAf sun = LightColor("Sun"), point = LightColor("Point");
        const float sunColor[3] = {sun.r, sun.g, sun.b}, pointColor[3] = {point.r, point.g, point.b};
        for (int c = 0; c < 3; ++c)
        {
            const float ambient = LitTestScene::kAlbedo[c] * LitTestScene::kAmbient[c];
            const float sunTerm = LitTestScene::kAlbedo[c] * LitTestScene::SunNDotL() * sunColor[c];
            EXPECT_NEAR(float(sunOnly[size_t(c)]), LitTestScene::ExpectedByte(ambient + sunTerm), 3.0f) << "channel " << c;
            const float pointTerm = LitTestScene::kAlbedo[c] * pointColor[c] * falloff;
            EXPECT_NEAR(float(underPoint[size_t(c)]), LitTestScene::ExpectedByte(ambient + sunTerm + pointTerm), 4.0f) << "channel " << c;
        }
    }
    // The render texture the global shader property names after a render, or null.
    static RenderTexture* GlobalRenderTexture(const char* name)
    {
        const Tessik::TextureBinding* binding = GetGlobalShaderContext().m_Properties.FindTextureBinding(FastPropertyName(FastPropertyName::Make(name)));
        return binding != nullptr ? dynamic_pptr_cast<RenderTexture>(Texture::FindByTextureID(binding->textureID)) : nullptr;
    }
    // A texture of the scene's side read back on a device frame of its own (rows bottom first),
    // empty when it cannot be read.
    std::vector<uint8_t> ReadBackSquare(RenderTexture& texture)
    {
        GfxDeviceGLES& device = **m_Mesa;
        device.BeginFrame();
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4, 0);
        const bool read = texture.GetWidth() == kSide && RenderTexture::SetActive(&texture) && device.ReadbackImage(0, 0, kSide, kSide, rows.data());
        RenderTexture::SetBackBufferActive();
        device.EndFrame();
        return read ? rows : std::vector<uint8_t>();
    }
    // A 4 x 4 cube map of one colour on every face, owned by the test (null when it cannot be made).
    Cubemap* UniformCube(const ColorRGBAf& color)
    {
        constexpr int kCubeSide = 4;
        Cubemap* cube = CreateObject<Cubemap>();
        m_Owned.push_back(cube);
        if (!cube->ValidateAndAllocate(kCubeSide, kCubeSide, kTexFormatRGBA32, 0, 6, 1))
            return nullptr;
        const std::vector<ColorRGBAf> face(size_t(kCubeSide * kCubeSide), color);
        for (int f = 0; f < 6; ++f)
            cube->SetPixels(0, 0, kCubeSide, kCubeSide, face.data(), int(face.size()), 0, f);
        cube->Apply(false, false);
        return cube;
    }
    // The pixel of a world point, in rows that run bottom up.
    std::vector<int> PixelOfWorld(const std::vector<uint8_t>& rows, const Vector3f& world) const
    {
        const Vector3f screen = m_Camera->WorldToScreen(world);
        return PixelAt(rows, kSide, int(screen.x), int(screen.y));
    }
};
}
using namespace deferred_shading_on_mesa;

// The deferred frame: its reference, and at two plane pixels the colours the lights give.
TEST_F(DeferredShadingOnMesa, TheFrameLightsThePlaneAsItsLightsAndAmbientComputeAndMatchesItsReference)
{
    const std::vector<uint8_t> rows = RenderFrame(3);
    ASSERT_FALSE(HasFailure());
    ExpectThePlaneLitByItsLights(rows);
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/DeferredShadingScene.png"));
}

// The box of the forward-only shader is drawn by the forward loop after the deferred objects (or
// the light pre-pass's): its pixels are the forward path's.
TEST_F(DeferredShadingOnMesa, TheForwardOnlyBoxDrawsAsOnTheForwardPath)
{
    const std::vector<uint8_t> forward = RenderFrame(1);
    for (int path : {3, 2})
    {
        const std::vector<uint8_t> deferred = RenderFrame(path);
        ASSERT_FALSE(HasFailure());
        const Vector3f top = kForwardBox + Vector3f(0.0f, 0.5f, 0.0f);
        for (float dx : {-0.3f, 0.0f, 0.3f})
            for (float dz : {-0.3f, 0.0f, 0.3f})
            {
                const Vector3f at = top + Vector3f(dx, 0.0f, dz);
                EXPECT_EQ(PixelOfWorld(deferred, at), PixelOfWorld(forward, at)) << "path " << path << ": " << dx << ", " << dz;
            }
    }
}

// A high-dynamic-range camera lights straight into its own target (the lights add) and decodes
// nothing: the plane pixels hold ambient plus the sun's term, and the point light's above it, as
// floats.
TEST_F(DeferredShadingOnMesa, AHighDynamicRangeCameraAddsItsLightsIntoItsOwnTarget)
{
    RenderTexture* target = CreateSquareRenderTexture(kSide, kRTFormatDefaultHDR, 2);
    m_Owned.push_back(target);
    m_Camera->SetTargetTexture(target);
    m_Camera->SetHDR(true);
    m_Camera->SetRenderingPath(3);
    GfxDeviceGLES& device = **m_Mesa;
    BeginFrameWithOffscreenCameras();
    std::vector<float> texels(size_t(kSide) * kSide * 4, -1.0f);
    ImageView image;
    image.Init(kSide, kSide, kSide * 16, kTexFormatRGBAFloat, reinterpret_cast<uint8_t*>(texels.data()));
    const bool read = RenderTexture::SetActive(target) && device.ReadPixels(&image, 0, 0, kSide, kSide, 0, 0);
    RenderTexture::SetBackBufferActive();
    device.EndFrame();
    ASSERT_TRUE(read);
    auto texelOf = [&](const Vector3f& world) {
        const Vector3f screen = m_Camera->WorldToScreen(world);
        return &texels[(size_t(int(screen.y)) * kSide + size_t(int(screen.x))) * 4];
    };
    const float* sunOnly = texelOf(kSunOnly);
    const float* underPoint = texelOf(kUnderPoint);
    const float falloff = ComputeLightFalloff(1.0f / (kPointRange * kPointRange));
    const ColorRGBAf sun = LightColor("Sun"), point = LightColor("Point");
    const float sunColor[3] = {sun.r, sun.g, sun.b}, pointColor[3] = {point.r, point.g, point.b};
    for (int c = 0; c < 3; ++c)
    {
        const float lit = LitTestScene::kAlbedo[c] * (LitTestScene::kAmbient[c] + LitTestScene::SunNDotL() * sunColor[c]);
        EXPECT_NEAR(sunOnly[c], lit, lit / 256.0f) << "channel " << c;
        const float withPoint = lit + LitTestScene::kAlbedo[c] * pointColor[c] * falloff;
        EXPECT_NEAR(underPoint[c], withPoint, withPoint / 128.0f) << "channel " << c;
    }
}

// A camera asking for depth-normals gets them from its G-buffer: the plane seen straight from above
// packs the view normal (0, 0, 1) as (0.5, 0.5) and its distance over the far plane (10 / 100) in
// two 8-bit halves.
TEST_F(DeferredShadingOnMesa, ADepthNormalsCameraPacksThePlanesNormalAndDistanceFromTheGBuffer)
{
    m_Camera->SetDepthTextureMode(2);
    const std::vector<uint8_t> frame = RenderFrame(3);
    ASSERT_FALSE(HasFailure());
    RenderTexture* depthNormals = GlobalRenderTexture("_CameraDepthNormalsTexture");
    ASSERT_NE(depthNormals, nullptr);
    const std::vector<uint8_t> rows = ReadBackSquare(*depthNormals);
    ASSERT_FALSE(rows.empty());
    const std::vector<int> texel = PixelOfWorld(rows, kSunOnly);
    EXPECT_NEAR(texel[0], 128, 1);
    EXPECT_NEAR(texel[1], 128, 1);
    const float distance = float(texel[2]) / 255.0f + float(texel[3]) / (255.0f * 255.0f);
    EXPECT_NEAR(distance, 10.0f / 100.0f, 1.0f / 255.0f);
    m_Camera->SetDepthTextureMode(0);
}

// Every pixel the G-buffer filled carries stencil bit 7 when the frame is done; the forward-only
// box (with nothing deferred behind it once the plane is off) and the background do not.
TEST_F(DeferredShadingOnMesa, GBufferPixelsCarryStencilBitSevenAndTheForwardOnlyBoxDoesNot)
{
    m_Level.Find("Plane")->QueryComponent<MeshRenderer>()->SetEnabled(false);
    const std::vector<uint8_t> rows = RenderFrame(3, true);
    m_Level.Find("Plane")->QueryComponent<MeshRenderer>()->SetEnabled(true);
    ASSERT_FALSE(HasFailure());
    const std::vector<int> magenta = {255, 0, 255, 255};
    const Vector3f ballTop(0.0f, 1.5f, -0.5f), boxTop(-1.5f, 1.0f, 1.5f);
    EXPECT_EQ(PixelOfWorld(rows, ballTop), magenta);
    EXPECT_EQ(PixelOfWorld(rows, boxTop), magenta);
    for (float d : {-0.3f, 0.0f, 0.3f})
        EXPECT_NE(PixelOfWorld(rows, kForwardBox + Vector3f(d, 0.5f, d)), magenta) << d;
    EXPECT_NE(PixelOfWorld(rows, kSunOnly), magenta) << "the background";

    // A camera that asks for it finds its stencil cleared once the lights are drawn.
    m_Camera->SetClearStencilAfterLightingPass(true);
    const std::vector<uint8_t> cleared = RenderFrame(3, true);
    m_Camera->SetClearStencilAfterLightingPass(false);
    EXPECT_NE(PixelOfWorld(cleared, ballTop), magenta);
    EXPECT_EQ(PixelOfWorld(cleared, kUnderPoint), PixelOfWorld(RenderFrame(3), kUnderPoint));
}

// A camera that clears nothing (clear flags 4) clears only the G-buffer's colours: the depth and
// stencil of the frame before stay, so the plane's pixels keep stencil bit 7 once the plane is
// switched off; a camera clearing to its colour clears them with the colours.
TEST_F(DeferredShadingOnMesa, ACameraClearingNothingClearsOnlyTheGBuffersColours)
{
    const std::vector<int> magenta = {255, 0, 255, 255};
    MeshRenderer* plane = m_Level.Find("Plane")->QueryComponent<MeshRenderer>();
    for (int clearFlags : {int(Camera::kClearNothing), int(Camera::kClearSolidColor)})
    {
        RenderFrame(3);
        plane->SetEnabled(false);
        m_Camera->SetClearFlags(clearFlags);
        const std::vector<uint8_t> rows = RenderFrame(3, true);
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        plane->SetEnabled(true);
        ASSERT_FALSE(HasFailure());
        if (clearFlags == Camera::kClearNothing)
            EXPECT_EQ(PixelOfWorld(rows, kSunOnly), magenta) << "the stencil the plane left";
        else
            EXPECT_NE(PixelOfWorld(rows, kSunOnly), magenta) << "the stencil cleared";
        EXPECT_EQ(PixelOfWorld(rows, Vector3f(0.0f, 1.5f, -0.5f)), magenta) << "the ball drawn into the G-buffer, clear flags " << clearFlags;
    }
}

// A sun mixing its light with a shadowmask makes the fifth G-buffer target, cleared to white
// before the objects draw: the pixels no object covers stay white.
TEST_F(DeferredShadingOnMesa, ShadowmaskLightsAddAFifthTargetClearedToWhite)
{
    ASSERT_GE(GraphicsCaps::Instance().maxRenderTargets, 5);
    Light* sun = m_Level.Find("Sun")->QueryComponent<Light>();
    const LightBakingOutput realtime = sun->GetBakingOutput();
    LightBakingOutput shadowmask = realtime;
    shadowmask.lightmapBakeMode.lightmapBakeType = 1;
    shadowmask.lightmapBakeMode.mixedLightingMode = 2;
    shadowmask.occlusionMaskChannel = 0;
    sun->SetBakingOutput(shadowmask);
    const std::vector<uint8_t> frame = RenderFrame(3);
    sun->SetBakingOutput(realtime);
    ASSERT_FALSE(HasFailure());
    RenderTexture* fifth = GlobalRenderTexture("_CameraGBufferTexture4");
    ASSERT_NE(fifth, nullptr);
    EXPECT_STREQ(fifth->GetName(), "Deferred GBuffer");
    const std::vector<uint8_t> rows = ReadBackSquare(*fifth);
    ASSERT_FALSE(rows.empty());
    // The corners lie beyond the plane's edges.
    const std::vector<int> white = {255, 255, 255, 255};
    for (const auto& [x, y] : {std::pair<int, int>{1, 1}, {kSide - 2, 1}, {1, kSide - 2}, {kSide - 2, kSide - 2}})
    {
        EXPECT_EQ(PixelAt(rows, kSide, x, y), white) << x << ", " << y;
        EXPECT_EQ(PixelAt(frame, kSide, x, y), (std::vector<int>{51, 102, 153, 255})) << "the background colour at " << x << ", " << y;
    }
}

namespace deferred_shading_on_mesa
{
constexpr int kRTFormatARGB2101010 = 8;
// The pool's stand-in for a device without packed 10-bit targets (those of G-buffer targets 2 and 3).
bool RefusePackedTargets(const RenderTextureDescriptor& desc, void*)
{
    return desc.colorFormat == kRTFormatARGB2101010;
}
}

// A G-buffer target the pool cannot make (it logs why) leaves the G-buffer unfilled for that
// render: every opaque object is drawn by the forward loop, as on the forward path; the next
// render, with every target made, is the deferred frame again.
TEST_F(DeferredShadingOnMesa, AGBufferTargetThePoolCannotMakeHandsEveryObjectToTheForwardLoop)
{
    GfxDeviceGLES& device = **m_Mesa;
    ASSERT_TRUE(device.IsRenderTextureSizeSupported(16, 16, kRTFormatARGB2101010, 0)) << "the G-buffer's normals take packed targets here";
    const std::vector<uint8_t> deferred = RenderFrame(3);
    const std::vector<uint8_t> forward = RenderFrame(1);
    std::vector<uint8_t> refused;
    std::vector<std::string> messages;
    {
        LogCapture log;
        GetRenderBufferManager().SetTextureRequestRefusal(&RefusePackedTargets, nullptr);
        refused = RenderFrame(3);
        GetRenderBufferManager().SetTextureRequestRefusal(nullptr, nullptr);
        messages = log.Messages();
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("Failed to create temporary builtin render texture (type 12"), std::string::npos) << messages[0];
    EXPECT_NE(refused, deferred);
    for (const Vector3f& at : {kSunOnly, kUnderPoint, kForwardBox + Vector3f(0.0f, 0.5f, 0.0f), Vector3f(0.0f, 1.5f, -0.5f), Vector3f(-1.5f, 1.0f, 1.5f)})
        EXPECT_EQ(PixelOfWorld(refused, at), PixelOfWorld(forward, at)) << at.x << ", " << at.y << ", " << at.z;
    EXPECT_EQ(RenderFrame(3), deferred);
}

// A light whose culling mask leaves out the plane's layer (the first excluded layer, stencil bit
// 3) does not light the plane: the sun-only pixel keeps the ambient alone and the pixel under the
// point light the ambient and the point light, while the boxes of layer 0 stay in the sun.
TEST_F(DeferredShadingOnMesa, ALightLeavingOutTheLayerOfThePlaneDoesNotLightIt)
{
    constexpr uint32_t kPlaneLayer = 8;
    const std::vector<uint8_t> lit = RenderFrame(3);
    GameObject* plane = m_Level.Find("Plane");
    Light* sunLight = m_Level.Find("Sun")->QueryComponent<Light>();
    plane->SetLayer(kPlaneLayer);
    sunLight->SetCullingMask(~(1u << kPlaneLayer));
    const std::vector<uint8_t> rows = RenderFrame(3);
    sunLight->SetCullingMask(0xFFFFFFFFu);
    plane->SetLayer(0);
    ASSERT_FALSE(HasFailure());
    const float falloff = ComputeLightFalloff(1.0f / (kPointRange * kPointRange));
    const ColorRGBAf point = LightColor("Point");
    const float pointColor[3] = {point.r, point.g, point.b};
    const std::vector<int> sunOnly = PixelOfWorld(rows, kSunOnly), underPoint = PixelOfWorld(rows, kUnderPoint);
    for (int c = 0; c < 3; ++c)
    {
        const float ambient = LitTestScene::kAlbedo[c] * LitTestScene::kAmbient[c];
        EXPECT_NEAR(float(sunOnly[size_t(c)]), LitTestScene::ExpectedByte(ambient), 3.0f) << "channel " << c;
        const float pointTerm = LitTestScene::kAlbedo[c] * pointColor[c] * falloff;
        EXPECT_NEAR(float(underPoint[size_t(c)]), LitTestScene::ExpectedByte(ambient + pointTerm), 4.0f) << "channel " << c;
    }
    const Vector3f boxTop(3.5f, 1.0f, 0.5f);
    EXPECT_EQ(PixelOfWorld(rows, boxTop), PixelOfWorld(lit, boxTop)) << "the box of layer 0 keeps its sun";
}

// A shadowed point light above the ball's side draws its cube shadow map and shadows the plane
// behind the ball on both deferred paths: a point of the plane in the ball's shadow is lit as
// with the light switched off (strength 1), while a point the light reaches unhindered is lit as
// with the light's shadows off.
TEST_F(DeferredShadingOnMesa, APointLightsCubeShadowDarkensThePlaneBehindTheBall)
{
    // The level's managers hold no build settings object: the light pass reads this one.
    ManagerScope<BuildSettings> buildScope{kBuildSettingsSlot};
    BuildSettings* build = FindBuildSettings();
    ASSERT_NE(build, nullptr);
    build->hasLocalLightShadows = true;
    GameObject* pointObject = m_Level.Find("Point");
    Light* point = pointObject->QueryComponent<Light>();
    Transform* place = pointObject->QueryComponent<Transform>();
    const Vector3f position = place->GetPosition();
    place->SetLocalPosition(Vector3f(-2.0f, 1.8f, -0.5f));
    point->SetRange(6.0f);
    point->SetShadowStrength(1.0f);
    point->SetIntensity(5.0f);
    // Behind the ball as the light sees it, and under the light with nothing in between.
    const Vector3f shadowed(1.6f, 0.0f, -0.5f), unhindered(-2.0f, 0.0f, -2.0f);
    for (int path : {3, 2})
    {
        SCOPED_TRACE(path == 3 ? "deferred shading" : "light pre-pass");
        point->SetShadows(Light::kShadowHard);
        const std::vector<uint8_t> withShadows = RenderFrame(path);
        point->SetShadows(Light::kShadowNone);
        const std::vector<uint8_t> withoutShadows = RenderFrame(path);
        point->SetEnabled(false);
        const std::vector<uint8_t> withoutLight = RenderFrame(path);
        point->SetEnabled(true);
        ASSERT_FALSE(HasFailure());
        const std::vector<int> inShadow = PixelOfWorld(withShadows, shadowed), dark = PixelOfWorld(withoutLight, shadowed),
                               bright = PixelOfWorld(withoutShadows, shadowed);
        const std::vector<int> reached = PixelOfWorld(withShadows, unhindered), unshadowed = PixelOfWorld(withoutShadows, unhindered),
                               unlit = PixelOfWorld(withoutLight, unhindered);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(inShadow[size_t(c)], dark[size_t(c)], 2) << "channel " << c;
            EXPECT_NEAR(reached[size_t(c)], unshadowed[size_t(c)], 2) << "channel " << c;
        }
        EXPECT_GT(bright[0], dark[0] + 8) << "the light reaches the shadowed point without its shadows";
        EXPECT_GT(unshadowed[0], unlit[0] + 8) << "the light reaches the unhindered point";
    }
    point->SetShadows(Light::kShadowNone);
    point->SetRange(kPointRange);
    point->SetIntensity(2.0f);
    place->SetLocalPosition(position);
}

namespace deferred_shading_on_mesa
{
// The camera events a render fires, in order.
void RecordCameraEvent(const RenderLoopStep& step, void* data)
{
    if (step.kind == kRenderLoopStepCameraEvent)
        static_cast<std::vector<int>*>(data)->push_back(step.value);
}
}

// The deferred render fires the G-buffer's events around its fill, the reflections' around theirs,
// the lights' around the light pass, then the final pass's; a high-dynamic-range camera fires the final pass's events alone.
TEST_F(DeferredShadingOnMesa, TheDeferredRenderFiresItsCameraEventsInOrder)
{
    for (bool hdr : {false, true})
    {
        std::vector<int> events;
        m_Camera->SetHDR(hdr);
        SetRenderLoopStepObserver(&RecordCameraEvent, &events);
        RenderFrame(3);
        SetRenderLoopStepObserver(nullptr, nullptr);
        m_Camera->SetHDR(false);
        std::vector<int> deferredEvents;
        for (int event : events)
            if ((event >= 4 && event <= 9) || event == 21 || event == 22)
                deferredEvents.push_back(event);
        EXPECT_EQ(deferredEvents, (std::vector<int>{4, 5, 21, 22, 6, 7, 8, 9})) << (hdr ? "HDR" : "LDR");
    }
}

// A deferred camera without a target texture renders straight into the back buffer: its frame is
// the one it renders into a texture.
TEST_F(DeferredShadingOnMesa, ACameraWithoutATargetDrawsTheSameFrameIntoTheBackBuffer)
{
    const std::vector<uint8_t> intoTexture = RenderFrame(3);
    RenderTexture* target = m_Camera->GetTargetTexture();
    // The camera moves from the render manager's list of offscreen cameras to the screen's, whose
    // back buffer takes the screen's size.
    ZelkoRecreateSystemFramebufferGLES(kSide, kSide, false);
    m_Camera->SetTargetTexture(nullptr);
    GetRenderManager().AddCamera(m_Camera);
    const std::vector<uint8_t> intoBackBuffer = RenderFrame(3);
    m_Camera->SetTargetTexture(target);
    GetRenderManager().AddCamera(m_Camera);
    ZelkoRecreateSystemFramebufferGLES(kMesaScreen, kMesaScreen, false);
    ASSERT_FALSE(HasFailure());
    for (const Vector3f& at : {kSunOnly, kUnderPoint, kForwardBox + Vector3f(0.0f, 0.5f, 0.0f), Vector3f(0.0f, 1.5f, -0.5f)})
    {
        const std::vector<int> a = PixelOfWorld(intoTexture, at), b = PixelOfWorld(intoBackBuffer, at);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[size_t(c)], b[size_t(c)], 1) << at.x << ", " << at.z << " channel " << c;
    }
}

// With a default reflection of its own the reflections pass lights every G-buffer pixel by its
// highlight strength: the boxes (strength 0.5) gain half the cube's colour, the plane (strength 0)
// nothing; without one, or with a reflections shader lacking its composite pass, the frame is the
// one without reflections.
TEST_F(DeferredShadingOnMesa, TheDefaultReflectionAddsTheCubesColourByTheHighlightStrength)
{
    const std::vector<uint8_t> plain = RenderFrame(3);
    const ColorRGBAf cubeColor(0.4f, 0.2f, 0.1f, 1.0f);
    Cubemap* cube = UniformCube(cubeColor);
    ASSERT_NE(cube, nullptr);
    ReflectionProbes::SetDefaultReflection(cube->GetInstanceID(), 1.0f);
    const std::vector<uint8_t> reflected = RenderFrame(3);
    ReflectionProbes::SetDefaultReflection(0, 1.0f);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(PixelOfWorld(reflected, kSunOnly), PixelOfWorld(plain, kSunOnly)) << "the plane reflects nothing";
    const Vector3f boxTop(-1.5f, 1.0f, 1.5f);
    const std::vector<int> before = PixelOfWorld(plain, boxTop), after = PixelOfWorld(reflected, boxTop);
    const float cubeChannels[3] = {cubeColor.r, cubeColor.g, cubeColor.b};
    for (int c = 0; c < 3; ++c)
    {
        const float expected = std::min(255.0f, float(before[size_t(c)]) + 0.5f * cubeChannels[c] * 255.0f);
        EXPECT_NEAR(float(after[size_t(c)]), expected, 4.0f) << "channel " << c;
    }
    EXPECT_EQ(RenderFrame(3), plain) << "without a default reflection of its own nothing is reflected";

    // A reflections shader of one pass draws them but does not composite them.
    Shader* onePass = LoadedShader("Test/One Pass Reflections");
    ASSERT_NE(onePass, nullptr);
    const BuiltinShaderSettings twoPasses = GetGraphicsSettingsPtr()->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflectionsShader);
    BuiltinShaderSettings settings;
    settings.m_Mode = 1;
    settings.m_Shader = PPtr<Shader>(onePass->GetInstanceID());
    GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(GraphicsSettings::kDeferredReflectionsShader, settings);
    ReflectionProbes::SetDefaultReflection(cube->GetInstanceID(), 1.0f);
    const std::vector<uint8_t> uncomposited = RenderFrame(3);
    ReflectionProbes::SetDefaultReflection(0, 1.0f);
    GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(GraphicsSettings::kDeferredReflectionsShader, twoPasses);
    EXPECT_EQ(uncomposited, plain);
}

// A probe the camera sees, boxed around one box, draws its cube into the reflections there: that
// box gains half the cube's colour (its highlight strength), the other box and the plane nothing.
TEST_F(DeferredShadingOnMesa, AVisibleProbeReflectsItsCubeInsideItsBoxOnly)
{
    const std::vector<uint8_t> plain = RenderFrame(3);
    const ColorRGBAf cubeColor(0.1f, 0.3f, 0.5f, 1.0f);
    Cubemap* cube = UniformCube(cubeColor);
    ASSERT_NE(cube, nullptr);
    GameObject* owner = CreateGameObject("Probe", false, "Transform", "ReflectionProbe", nullptr);
    ReflectionProbe* probe = owner->QueryComponent<ReflectionProbe>();
    owner->GetTransformPtr()->SetPosition(Vector3f(-1.5f, 0.5f, 1.5f));
    probe->SetMode(2);
    probe->SetCustomBakedTexture(PPtr<Texture>(cube->GetInstanceID()));
    probe->SetBoxSize(Vector3f(1.6f, 1.6f, 1.6f));
    probe->SetBlendDistance(0.0f);
    probe->SetHDR(false);
    owner->Activate();
    // The frame's probe data, as the manager rebuilds it after the cameras of each frame.
    ReflectionProbes::Get()->RebuildProbeData();
    const std::vector<uint8_t> reflected = RenderFrame(3);
    DestroyObjectImmediately(owner);
    ASSERT_FALSE(HasFailure());
    const Vector3f boxTop(-1.5f, 1.0f, 1.5f), otherBoxTop(3.5f, 1.0f, 0.5f);
    EXPECT_EQ(PixelOfWorld(reflected, otherBoxTop), PixelOfWorld(plain, otherBoxTop)) << "the box outside the probe's";
    EXPECT_EQ(PixelOfWorld(reflected, kSunOnly), PixelOfWorld(plain, kSunOnly)) << "the plane reflects nothing";
    const std::vector<int> before = PixelOfWorld(plain, boxTop), after = PixelOfWorld(reflected, boxTop);
    const float cubeChannels[3] = {cubeColor.r, cubeColor.g, cubeColor.b};
    for (int c = 0; c < 3; ++c)
    {
        const float expected = std::min(255.0f, float(before[size_t(c)]) + 0.5f * cubeChannels[c] * 255.0f);
        EXPECT_NEAR(float(after[size_t(c)]), expected, 4.0f) << "channel " << c;
    }
}

// The light pre-pass frame: its reference, and at two plane pixels the colours the lights give
// (the plane has no highlight, so its light is the lights' diffuse terms over the ambient).
TEST_F(DeferredShadingOnMesa, TheLightPrePassFrameLightsThePlaneAsItsLightsComputeAndMatchesItsReference)
{
    const std::vector<uint8_t> rows = RenderFrame(2);
    ASSERT_FALSE(HasFailure());
    ExpectThePlaneLitByItsLights(rows);
    EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, rows.data()), ZELKO_CAMERA_REFERENCES_FOLDER "/PrePassScene.png"));
}

// Without a light the pre-pass clears the 16 x 16 "Fake Light Buffer" to white and the final
// pass reads it: the plane holds the ambient light alone.
TEST_F(DeferredShadingOnMesa, WithoutALightThePrePassReadsAWhiteFakeLightBuffer)
{
    std::vector<Light*> lights;
    for (const char* name : {"Sun", "Point", "PointB", "PointC", "PointD", "Spot"})
    {
        lights.push_back(m_Level.Find(name)->QueryComponent<Light>());
        lights.back()->SetEnabled(false);
    }
    const std::vector<uint8_t> rows = RenderFrame(2);
    for (Light* light : lights)
        light->SetEnabled(true);
    ASSERT_FALSE(HasFailure());
    RenderTexture* fake = GlobalRenderTexture("_LightBuffer");
    ASSERT_NE(fake, nullptr);
    EXPECT_STREQ(fake->GetName(), "Fake Light Buffer");
    EXPECT_EQ(fake->GetWidth(), 16);
    EXPECT_EQ(fake->GetHeight(), 16);
    const std::vector<int> plane = PixelOfWorld(rows, kSunOnly);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(float(plane[size_t(c)]), LitTestScene::ExpectedByte(LitTestScene::kAlbedo[c] * LitTestScene::kAmbient[c]), 3.0f) << "channel " << c;
}

namespace
{
// The global shader context's stencil flag at each of the deferred camera events 4 to 9.
void RecordStencilFlagAtEvent(const RenderLoopStep& step, void* data)
{
    if (step.kind == kRenderLoopStepCameraEvent && step.value >= 4 && step.value <= 9)
        static_cast<std::vector<std::pair<int, int>>*>(data)->emplace_back(step.value, GetGlobalShaderContext().m_ApplyStencilState);
}
}

// While the pre-pass draws its normals and its lights it owns the stencil state (pass binds set
// only their reference): the context's flag is 0 from the normals pass to the light buffer's end,
// 1 again for the final pass and after; the deferred shading path leaves it at 1 throughout.
TEST_F(DeferredShadingOnMesa, ThePrePassOwnsTheStencilStateFromItsNormalsToItsLightBuffer)
{
    using Seen = std::vector<std::pair<int, int>>;
    for (const auto& [path, expected] : {std::pair<int, Seen>{2, Seen{{4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 1}, {9, 1}}},
                                         std::pair<int, Seen>{3, Seen{{4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}}})
    {
        Seen seen;
        SetRenderLoopStepObserver(&RecordStencilFlagAtEvent, &seen);
        RenderFrame(path);
        SetRenderLoopStepObserver(nullptr, nullptr);
        EXPECT_EQ(seen, expected) << "path " << path;
        EXPECT_EQ(GetGlobalShaderContext().m_ApplyStencilState, 1) << "path " << path;
    }
}

// A renderer's own property block on the pre-pass path: the box that has one draws as a copy of
// the material with the block's colour draws it, through both passes, and the box that shares the
// material without a block is drawn as before.
TEST_F(DeferredShadingOnMesa, ThePrePassDrawsARenderersPropertyBlockAsAMaterialOfItsOwn)
{
    const std::vector<uint8_t> plain = RenderFrame(2);
    MeshRenderer* boxB = m_Level.Find("BoxB")->QueryComponent<MeshRenderer>();
    ASSERT_NE(boxB, nullptr);
    Material* shared = boxB->GetMaterial(0);
    ASSERT_NE(shared, nullptr);
    const FastPropertyName colorName(FastPropertyName::Make("_Color"));
    const ColorRGBAf tint(0.7f, 0.2f, 0.3f, 1.0f);
    Material* own = Material::CreateFromMaterial(*shared, 0);
    own->SetColor(colorName, tint);
    boxB->SetMaterial(own, 0);
    const std::vector<uint8_t> ownMaterial = RenderFrame(2);
    boxB->SetMaterial(shared, 0);
    boxB->GetOrCreateCustomProperties().SetVector(colorName, Vector4f(tint.r, tint.g, tint.b, tint.a), 0);
    const std::vector<uint8_t> block = RenderFrame(2);
    boxB->ReleaseCustomProperties();
    DestroyObjectImmediately(own);
    ASSERT_FALSE(HasFailure());
    const Vector3f boxATop(-1.5f, 1.0f, 1.5f), boxBTop(3.5f, 1.0f, 0.5f);
    EXPECT_NE(PixelOfWorld(ownMaterial, boxBTop), PixelOfWorld(plain, boxBTop)) << "the tint shows";
    EXPECT_EQ(PixelOfWorld(block, boxBTop), PixelOfWorld(ownMaterial, boxBTop));
    EXPECT_EQ(PixelOfWorld(block, boxATop), PixelOfWorld(plain, boxATop)) << "the box without the block";
}
