// A trail with the ball prefab's shape behind a transform the test moves a fixed step per frame,
// recorded by the trail type's transform job, built by the camera render's geometry jobs into the
// OpenGL ES device's dynamic vertex buffer and drawn through the trail's render node with the
// game's vertex-colour program into a 128 x 128 back buffer on Mesa. Besides the reference: the
// vertex count of the live points, the clear colour where no ribbon is, and the blend of the
// gradient's colour at the middle of the ribbon, all computed here.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

// A namespace of its own, the test with it: the test program compiles its files in batches, beside
// other frame tests' constants of the same names.
namespace trail_on_mesa
{
constexpr int kSide = 128;
// The view: world x and y from -4 to 4, one pixel 1/16 of a unit, the ribbon at z = -5.
constexpr float kHalfView = 4.0f;
constexpr float kPixel = 2.0f * kHalfView / kSide;
const ColorRGBAf kClear(0.1f, 0.1f, 0.15f, 1.0f);
// 20 frames at 30 per second, a quarter unit each, along x on a row's centre; the start puts the
// ribbon's middle on a column's centre.
constexpr int kFrames = 20;
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr float kStep = 0.25f;
constexpr float kStartX = -3.0f + 0.5f * kPixel;
constexpr float kPathY = -0.5f * kPixel;
constexpr float kPathZ = -5.0f;

// The ball prefab's trail (Assets/Content/Prefabs/Ball0.prefab): 0.35 seconds, 0.05 apart, 0.6
// wide narrowing to a fifth, warm white at 0.85 alpha fading to clear orange.
constexpr float kTime = 0.35f;
constexpr float kMinVertexDistance = 0.05f;
constexpr float kWidth = 0.6f;
const ColorRGBAf kHeadColor(1.0f, 0.9f, 0.55f, 0.85f);
const ColorRGBAf kTailColor(1.0f, 0.55f, 0.15f, 0.0f);

void ApplyBallTrailShape(TrailRenderer& trail)
{
    trail.SetTime(kTime);
    trail.SetMinVertexDistance(kMinVertexDistance);
    LineParameters& shape = trail.GetWritableParameters();
    shape.widthMultiplier = kWidth;
    shape.widthCurve.m_Curve.clear();
    for (const Vector2f& key : {Vector2f(0.0f, 1.0f), Vector2f(1.0f, 0.2f)})
    {
        Keyframe k(key.x, key.y);
        k.inSlope = k.outSlope = -0.8f;
        shape.widthCurve.AddKey(k);
    }
    shape.widthCurve.cache.Invalidate();
    shape.widthCurve.clampCache.Invalidate();
    const GradientColorKey colors[2] = {{ColorRGBAf(kHeadColor.r, kHeadColor.g, kHeadColor.b, 1.0f), 0.0f},
                                        {ColorRGBAf(kTailColor.r, kTailColor.g, kTailColor.b, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[2] = {{kHeadColor.a, 0.0f}, {kTailColor.a, 1.0f}};
    shape.colorGradient.SetColorKeys(colors, 2);
    shape.colorGradient.SetAlphaKeys(alphas, 2);
}

// The pixel (column, row from the top) where the view puts a world point.
void PixelOf(float x, float y, int& column, int& row)
{
    column = int(std::floor((x + kHalfView) / kPixel));
    row = int(std::floor((kHalfView - y) / kPixel));
}

TEST(TrailOnMesa, ABallsTrailBehindAStraightMoveMatchesItsReferenceAndTheGradientsBlend)
{
    // The shader's model is made before the device, so that its pass makes its device states
    // only once it has the data's blending.
    Shader* shader = CreateShaderWithPasses("Unlit/Vertex Color", 1);
    glsltest::GlslMesaDevice device(kZelkoApiOpenGLES3, kSide);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    const std::string program = ReadAssetText("Content/Shaders/UnlitVertexColor.glsl");
    ASSERT_FALSE(program.empty());
    Tessik::Pass& pass = *shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
    // As the data's pass: alpha blended over what is behind.
    SetMesaOpaqueState(pass.GetState());
    pass.GetState().GetValues().rtBlend[0].srcBlend = pass.GetState().GetValues().rtBlend[0].srcBlendAlpha = Tessik::ShaderFloatValue(5.0f);
    pass.GetState().GetValues().rtBlend[0].destBlend = pass.GetState().GetValues().rtBlend[0].destBlendAlpha = Tessik::ShaderFloatValue(10.0f);
    SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});
    Material* material = Material::CreateFromShader(shader, 0);

    TimeManager* clock = CreateObject<TimeManager>();
    GameManager* engineClock = GetManagerFromTable(kTimeManagerSlot);
    SetManagerInTable(kTimeManagerSlot, clock);
    GameObject* object = CreateGameObject("trail", true, "Transform", "TrailRenderer", nullptr);
    TrailRenderer& trail = *object->QueryComponent<TrailRenderer>();
    trail.Reset();
    ApplyBallTrailShape(trail);
    trail.SetMaterial(material, 0);
    Transform& transform = *object->GetTransformPtr();
    RendererTypeRegistry& registry = GetRendererTypeRegistry();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        clock->SetFrameTime(frame * kFrameSeconds);
        transform.SetLocalPosition(Vector3f(kStartX + kStep * float(frame), kPathY, kPathZ));
        registry.AdvanceFrame();
        RenderManager::UpdateAllRenderers();
    }
    const float now = float((kFrames - 1) * kFrameSeconds);

    // The camera render of the last frame: the trail type's geometry, then the trail's node.
    Matrix4x4f projection;
    projection.SetOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView, 0.1f, 100.0f);
    device->BeginFrame();
    device->SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, kClear, 1.0f, 0);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetProjectionMatrix(projection);
    CameraViewData view;
    view.worldToCamera.SetIdentity();
    BaseRenderer* visible[1] = {&trail};
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTrail].Invoke(visible, 1, &view);
    RenderNodeQueue queue;
    queue.ReserveNodes(1);
    const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererTrail);
    ASSERT_TRUE(callbacks.prepare(trail, queue.GetNodes(), 0, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1));
    queue.SetSize(1);
    const int channels = material->SetPassWithShader(0, GetGlobalShaderContext(), 0);
    ASSERT_GE(channels, 0);
    const int drawsBefore = device->GetFrameStats().drawCalls;
    DrawLineRenderNode(queue.GetNodes(), 0, uint32_t(channels), 0);
    EXPECT_EQ(device->GetFrameStats().drawCalls - drawsBefore, 1);
    device->EndFrame();
    const RGBAImage frame = device.ReadScreen();
    EXPECT_TRUE(MatchesReference(frame, std::string(ZELKO_RENDERERS_REFERENCES_FOLDER "/TrailOnMesa.png")));

    // The live points by the expiry rule (the oldest goes once its successor is older than the
    // trail's time), and the vertices of a ribbon through them and the head without corners or caps.
    int oldest = 0;
    while (oldest + 1 < kFrames && float((oldest + 1) * kFrameSeconds) + kTime < now)
        ++oldest;
    const int live = kFrames - oldest;
    EXPECT_EQ(trail.GetPointCount(), live);
    EXPECT_EQ(trail.GetGeometry().vertexCount, size_t(2 * (live + 1)));

    // Where no ribbon is, the clear colour exactly.
    const uint8_t clear[4] = {glsltest::Byte(kClear.r), glsltest::Byte(kClear.g), glsltest::Byte(kClear.b), 255};
    EXPECT_TRUE(glsltest::PixelIs(frame, 2, 2, clear));

    // Halfway along the ribbon, from the head to the tail that slid between the two oldest
    // points, the gradient's middle blended over the clear colour by its alpha.
    const float headX = kStartX + kStep * float(kFrames - 1);
    const float slide = (now - kTime - float(oldest * kFrameSeconds)) / float(kFrameSeconds);
    const float tailX = kStartX + kStep * (float(oldest) + std::clamp(slide, 0.0f, 1.0f));
    int column = 0, row = 0;
    PixelOf(0.5f * (headX + tailX), kPathY, column, row);
    const float alpha = 0.5f * (kHeadColor.a + kTailColor.a);
    const float middle[3] = {0.5f * (kHeadColor.r + kTailColor.r), 0.5f * (kHeadColor.g + kTailColor.g), 0.5f * (kHeadColor.b + kTailColor.b)};
    const float behind[3] = {kClear.r, kClear.g, kClear.b};
    const uint8_t* pixel = frame.At(column, row);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(pixel[c]), int(std::lround(255.0f * (middle[c] * alpha + behind[c] * (1.0f - alpha)))), 3)
            << "channel " << c << " at column " << column << ", row " << row;

    queue.Clear(false);
    DestroyObjectImmediately(object);
    SetManagerInTable(kTimeManagerSlot, engineClock);
    DestroyObjectImmediately(clock);
    DestroyObjectImmediately(material);
    DestroyObjectImmediately(shader);
}
} // namespace trail_on_mesa
