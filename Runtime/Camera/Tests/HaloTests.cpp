// The halo list: handles and order, the fade and colour-space decode of a halo's colour, the glow
// fan's vertex strip (its joins between halos degenerate), the job records of 64 halos, the
// camera's culling mask and depth limit, and the draw over the recording device (one strip for
// every halo; none with a replacement shader or without a usable halo shader).
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

namespace halo_tests
{
using Halo = HaloManager::Halo;
using HaloVertex = HaloManager::HaloVertex;

// Copies the handles out in list order, so one comparison of vectors checks both which records
// remain and that they kept their order.
std::vector<int32_t> Handles(const HaloManager& halos)
{
    std::vector<int32_t> handles;
    for (const Halo& halo : halos.GetHalos())
        handles.push_back(halo.handle);
    return handles;
}

// Gives the halo the same point as its view and its world position; a test that must tell the two
// apart overwrites one afterwards. Fields not set here keep the defaults of a new record.
Halo HaloAt(const Vector3f& view, float size, ColorRGBA32 color = ColorRGBA32(200, 100, 50, 255))
{
    Halo halo;
    halo.viewPosition = view;
    halo.position = view;
    halo.size = size;
    halo.color = color;
    return halo;
}

TEST(Halos, HandlesStartAtOneFollowTheLastAndDeletionKeepsTheOthersInOrder)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(0), 2);
    EXPECT_EQ(halos.AddHalo(), 3);
    // Read before any deletion: this reference points into the list itself, and removing a record
    // may move the ones behind it.
    const Halo& fresh = halos.GetHalos()[1];
    EXPECT_EQ(fresh.sourceKind, 0);
    EXPECT_EQ(fresh.transform, nullptr);
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1);
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));

    halos.DeleteHalo(2);
    EXPECT_EQ(Handles(halos), (std::vector<int32_t>{1, 3}));
    // No record has handle 7, so the call must leave the list as it is.
    halos.DeleteHalo(7);
    EXPECT_EQ(Handles(halos), (std::vector<int32_t>{1, 3}));
    // Two records remain, 1 and 3. Counting them would give 3, a handle still in use; the last
    // handle plus one gives 4.
    EXPECT_EQ(halos.AddHalo(), 4) << "the last record's handle + 1, not a count";
    halos.DeleteHalo(4);
    // With 4 deleted, the last record is 3 again, so the next handle is 4 once more. A handle kept
    // after its deletion can therefore come to name a different halo.
    EXPECT_EQ(halos.AddHalo(), 4) << "a freed last handle is handed out again";

    GameObject* object = CreateGameObject("Halo source", false, "Transform", nullptr);
    Transform& transform = *object->QueryComponent<Transform>();
    halos.UpdateHalo(3, transform, ColorRGBA32(1, 2, 3, 4), 8, 2.5f);
    // Handle 9 was never given out: the update must neither add a record for it nor touch another
    // one, which the checks on 9 and 1 confirm.
    halos.UpdateHalo(9, transform, ColorRGBA32(9, 9, 9, 9), 16, 9.0f);
    ASSERT_NE(halos.FindHalo(3), nullptr);
    EXPECT_EQ(halos.FindHalo(3)->transform, &transform);
    EXPECT_EQ(halos.FindHalo(3)->color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(halos.FindHalo(3)->layerMask, 8);
    EXPECT_EQ(halos.FindHalo(3)->size, 2.5f);
    EXPECT_EQ(halos.FindHalo(9), nullptr);
    EXPECT_EQ(halos.FindHalo(1)->transform, nullptr) << "an unknown handle changes no record";
    // The records go before the game object, because record 3 still points at its transform.
    for (int32_t handle : {1, 3, 4})
        halos.DeleteHalo(handle);
    EXPECT_EQ(halos.AddHalo(), 1) << "an emptied list starts again at 1";
    DestroyObjectImmediately(object);
}

// The decode of one channel as the colour space's definition gives it, to the nearest byte.
uint8_t Decoded(uint8_t channel)
{
    // Example: 128 is 0.502 of full scale, which the power curve takes to 0.216, or byte 55.
    // Channel 10 lies on the straight part near black: 0.0392 / 12.92 * 255 = 0.77, which rounds
    // to 1. Full scale skips the power and stays exactly 255.
    const double c = channel / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : (c < 1.0 ? std::pow((c + 0.055) / 1.055, 2.4) : 1.0);
    return uint8_t(std::lround(linear * 255.0));
}

TEST(Halos, TheColourFadesWithinTwiceTheSizeAndIsDecodedToLinearWhenAsked)
{
    const ColorRGBA32 colour(200, 100, 51, 255);
    struct Case
    {
        float depth, size;
        // Worked for depth -2 and size 1.9: 255 * 2 / 1.9 - 255 + 0.5 = 13.9, floor 13, plus one
        // is 14. At exactly twice the size the same sum is 255.5, which gives 256, the factor that
        // changes nothing.
        int k;  // the scale in 256ths
    } const cases[] = {
        {-3.0f, 2.0f, 129},   // -255 * -3 / 2 - 255 + 0.5 = 128, floor plus one
        {-4.0f, 2.0f, 256},   // exactly twice the size: untouched
        {-40.0f, 2.0f, 256},  // far: untouched
        {-2.0f, 1.9f, 14},    // near the camera plane: almost nothing
        {-1.2f, 1.0f, 52},    // -255 * -1.2 - 255 + 0.5 = 51.5
    };
    for (const Case& c : cases)
    {
        // The products are formed as int and the division drops the fraction: with k = 129, red
        // 200 becomes 25800 / 256 = 100 and alpha 255 becomes 128. Alpha fades along with the
        // colour.
        const ColorRGBA32 expected(uint8_t(colour.r * c.k / 256), uint8_t(colour.g * c.k / 256), uint8_t(colour.b * c.k / 256),
                                   uint8_t(colour.a * c.k / 256));
        EXPECT_EQ(HaloManager::FadedHaloColor(colour, c.depth, c.size, false), expected) << c.depth << " " << c.size;
        // The decode applies to the bytes already faded and truncated, not to the original colour,
        // and it leaves out alpha.
        const ColorRGBA32 linear(Decoded(expected.r), Decoded(expected.g), Decoded(expected.b), expected.a);
        const ColorRGBA32 got = HaloManager::FadedHaloColor(colour, c.depth, c.size, true);
        EXPECT_EQ(got.a, linear.a) << "alpha stays as it is";
        // A difference of one is allowed, since the tested decode may round differently from the
        // double-precision curve in Decoded.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(int((&got.r)[i]), int((&linear.r)[i]), 1) << c.depth << " channel " << i;
    }
    // Depth 10 is far beyond twice the size, so only the decode acts: 255 and 0 are its fixed
    // ends, 10 becomes 1 and alpha 7 passes through. Here the match must be exact.
    EXPECT_EQ(HaloManager::FadedHaloColor(ColorRGBA32(255, 10, 0, 7), -10.0f, 1.0f, true), ColorRGBA32(255, 1, 0, 7));
}

TEST(Halos, EachHaloIsAFanOfEightTrianglesWhoseJoinsToTheNextAreDegenerate)
{
    const Halo halo = HaloAt(Vector3f(1.0f, 2.0f, -10.0f), 0.5f);
    // Two halos are written back to back, as they lie in a shared strip, so that the triangles
    // between them can be examined.
    HaloVertex v[2 * HaloManager::kVerticesPerHalo];
    HaloManager::BuildHaloVertices(halo, Vector3f(0, 0, 0), false, false, v);
    HaloManager::BuildHaloVertices(HaloAt(Vector3f(-3.0f, 0.0f, -6.0f), 1.0f), Vector3f(0, 0, 0), false, false,
                                   v + HaloManager::kVerticesPerHalo);
    // Q, the tip of the fan, stands in front of the halo's centre by 0.333 of its size. The view
    // looks along -z, so toward the camera means adding: -10 + 0.1665 = -9.8335.
    const Vector3f q(1.0f, 2.0f, -10.0f + 0.333f * 0.5f);
    // The rim in fan order and its texture coordinates.
    const float rim[9][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    // A halo's 21 vertices run Q, Q, R0, Q, R1, Q, up to R8, Q, Q. The doubled Q at each end is
    // what makes the joins collapse.
    for (int i : {0, 1, 20})
    {
        EXPECT_EQ(v[i].position, q) << i;
        EXPECT_EQ(v[i].uv, Vector2f(0.5f, 0.5f)) << i;
    }
    // Nine rim points bound eight triangles, the last point repeating the first to close the ring.
    // Texture coordinates map -1..1 to 0..1, so the rim point (-1, 0) gets (0, 0.5).
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_EQ(v[2 + 2 * k].position, Vector3f(1.0f + 0.5f * rim[k][0], 2.0f + 0.5f * rim[k][1], -10.0f)) << k;
        EXPECT_EQ(v[2 + 2 * k].uv, Vector2f(0.5f + 0.5f * rim[k][0], 0.5f + 0.5f * rim[k][1])) << k;
        EXPECT_EQ(v[3 + 2 * k].position, q) << k;
    }
    // Both halos are farther away than twice their size (10 against 1, 6 against 2), so no fade
    // touches their alpha.
    for (const HaloVertex& vertex : v)
        EXPECT_EQ(vertex.color.a, 255);
    // Strip triangle t is (t, t + 1, t + 2): those of a halo's own fan have an area; every triangle
    // reaching across the join repeats a vertex.
    int fan = 0;
    // 42 vertices give 40 strip triangles, t = 0 to 39.
    for (int t = 0; t + 2 < 2 * HaloManager::kVerticesPerHalo; ++t)
    {
        const Vector3f& a = v[t].position;
        const Vector3f& b = v[t + 1].position;
        const Vector3f& c = v[t + 2].position;
        // Within a fan, the triangles starting at a rim point are R, Q, next R and have an area;
        // those between them are Q, R, Q and have none.
        const bool degenerate = a == b || b == c || a == c;
        // The second halo starts at vertex 21, so just t = 19 and t = 20 mix the two. They read Q,
        // Q, Q' and Q, Q', Q', where Q' is the second halo's tip.
        const bool across = t <= 20 && t + 2 >= 21;
        if (across)
        {
            EXPECT_TRUE(degenerate) << t;
        }
        fan += degenerate ? 0 : 1;
    }
    EXPECT_EQ(fan, 2 * 8) << "eight triangles around Q per halo";
}

TEST(Halos, InStereoTheFanIsBuiltInWorldSpaceFacingTheCamera)
{
    Halo halo = HaloAt(Vector3f(0.0f, 0.0f, -5.0f), 1.0f);
    // The world position now differs from the view position, so a fan built around the wrong one
    // misses the expected centre.
    halo.position = Vector3f(4.0f, 0.0f, 0.0f);
    HaloVertex v[HaloManager::kVerticesPerHalo];
    HaloManager::BuildHaloVertices(halo, Vector3f(4.0f, 0.0f, 10.0f), true, false, v);
    // The camera stands at z = 10 straight in front of the halo, so the tip moves 0.333 of size 1
    // along +z.
    EXPECT_EQ(v[0].position, Vector3f(4.0f, 0.0f, 0.333f));
    for (int k = 0; k < 9; ++k)
    {
        const Vector3f& r = v[2 + 2 * k].position;
        EXPECT_FLOAT_EQ(r.z, 0.0f) << "the rim lies in the plane facing the camera";
        // The rim is a square: at each of its points the larger of the two offsets equals the
        // size. This holds whichever way round the points run.
        EXPECT_NEAR(std::max(std::fabs(r.x - 4.0f), std::fabs(r.y)), 1.0f, 1e-6f) << k;
    }
}

// A camera at the origin looking along +z (view depth = -z), current in the render manager.
class HaloRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        // The settings manager must exist before UseShader, which writes the halo shader's slot
        // into it.
        m_Graphics = std::make_unique<ManagerScope<GraphicsSettings>>(kGraphicsSettingsSlot);
        m_Eye = CreateGameObject("Halo eye", false, "Transform", "Camera", nullptr);
        m_Camera = m_Eye->QueryComponent<Camera>();
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Shader = CreateShaderWithPasses("Hidden/Halo Test", 1);
        UseShader(m_Shader);
    }
    // Taken down from user to used: the records point at the transforms of m_Objects, the material
    // uses a shader, and the render manager holds the camera. Each is released before the thing it
    // refers to is destroyed.
    void TearDown() override
    {
        for (int32_t handle : m_Handles)
            m_Halos.DeleteHalo(handle);
        // Null when the test never got as far as making a material.
        if (Material* material = m_Halos.GetHaloMaterial())
            DestroyObjectImmediately(material);
        GetRenderManager().SetCurrentCamera(nullptr);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        DestroyObjectImmediately(m_Eye);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
        DestroyObjectImmediately(m_Shader);
        m_Graphics.reset();
    }
    // Passing null stores instance ID 0, a reference to no shader, which is how a test sets up the
    // missing halo shader.
    void UseShader(Shader* shader)
    {
        BuiltinShaderSettings slot;
        slot.m_Mode = 1;
        slot.m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(HaloManager::kHaloBuiltinShader, slot);
    }
    // Each halo gets a game object of its own without a parent, so the local position is also the
    // world position. The handle and the object are both remembered for TearDown.
    int32_t AddHaloAt(const Vector3f& world, float size, int32_t layerMask = 1)
    {
        GameObject* object = CreateGameObject("Halo source", false, "Transform", nullptr);
        m_Objects.push_back(object);
        Transform& transform = *object->QueryComponent<Transform>();
        transform.SetLocalPosition(world);
        const int32_t handle = m_Halos.AddHalo();
        m_Halos.UpdateHalo(handle, transform, ColorRGBA32(255, 255, 255, 255), layerMask, size);
        m_Handles.push_back(handle);
        return handle;
    }
    // Without results, a default CullResults stands in, which carries no replacement shader. The
    // view always comes from the fixture's camera.
    void Render(const CullResults* results = nullptr)
    {
        CullResults plain;
        m_Halos.RenderHalos(results != nullptr ? results : &plain, m_Context, m_Camera->GetWorldToCameraMatrix());
    }

    RecordingGfxDevice m_Device;
    // Declared after the device it refers to, so it is also destroyed before it.
    GfxDeviceScope m_Scope{m_Device};
    std::unique_ptr<ManagerScope<GraphicsSettings>> m_Graphics;
    HaloManager m_Halos;
    ShaderContext m_Context;
    GameObject* m_Eye = nullptr;
    Camera* m_Camera = nullptr;
    Shader* m_Shader = nullptr;
    std::vector<Shader*> m_Shaders;
    std::vector<GameObject*> m_Objects;
    std::vector<int32_t> m_Handles;
};

TEST_F(HaloRenderTest, HalosBeyondTheirSizeInTheCullingMaskMakeJobsOf64AndOneStrip)
{
    // One halo more than a job holds. Depth 3 lies between the size 2 and twice the size, so these
    // halos are kept but faded.
    for (int i = 0; i < 65; ++i)
        AddHaloAt(Vector3f(0.1f * float(i), 0.0f, 3.0f), 2.0f);
    AddHaloAt(Vector3f(0.0f, 0.0f, 1.5f), 2.0f);          // the sprite reaches the camera plane
    AddHaloAt(Vector3f(0.0f, 0.0f, 9.0f), 2.0f, 1 << 5);  // a layer the camera leaves out
    m_Camera->SetCullingMask(~(1u << 5));

    std::vector<HaloManager::HaloJob> jobs;
    m_Halos.CollectHaloJobs(m_Camera->GetCullingMask(), m_Camera->GetWorldToCameraMatrix(), Vector3f(0, 0, 0), false, jobs);
    // Of the 67 halos added, 65 remain: one is too near and one is on the excluded layer.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].count, 64);
    EXPECT_EQ(jobs[1].count, 1);
    // Handles count up from 1 in the order of adding, so handle 65 shows that the overflow went
    // into the second job in order.
    EXPECT_EQ(jobs[1].halos[0].handle, 65);
    EXPECT_FLOAT_EQ(jobs[0].halos[0].viewPosition.z, -3.0f);

    // Set on the device first, so that there is a known matrix to compare with after the draws.
    const Matrix4x4f view = m_Camera->GetWorldToCameraMatrix();
    m_Device.SetViewMatrix(view);
    // Every halo at depth 3 with size 2 is drawn at 129/256 of its white (255 * 129 / 256 = 128),
    // decoded in the linear colour space.
    const struct
    {
        int space;
        uint8_t rgb;
    } spaces[] = {{kGammaColorSpace, 128}, {kLinearColorSpace, Decoded(128)}};
    for (const auto& space : spaces)
    {
        ColorSpaceScope scope(space.space);
        // Draws pile up over both colour spaces, so each pass checks for exactly one more than
        // before.
        const size_t before = m_Device.GetDynamicDraws().size();
        Render();
        ASSERT_EQ(m_Device.GetDynamicDraws().size(), before + 1);
        const RecordingGfxDevice::DynamicDraw& draw = m_Device.GetDynamicDraws().back();
        EXPECT_EQ(draw.topology, kDynamicVBOTriangleStrip);
        EXPECT_EQ(draw.vertexStride, sizeof(HaloVertex));
        // 65 halos of 21 vertices are 1365 vertices in one draw: the split into jobs does not
        // split the strip.
        ASSERT_EQ(draw.vertices.size(), 65u * 21u * sizeof(HaloVertex));
        for (size_t i = 0; i < 65u * 21u; ++i)
        {
            HaloVertex vertex;
            std::memcpy(&vertex, draw.vertices.data() + i * sizeof(HaloVertex), sizeof(vertex));
            // Alpha is 128 in both spaces, while the colour channels drop to 55 in the linear one.
            ASSERT_EQ(vertex.color, ColorRGBA32(space.rgb, space.rgb, space.rgb, 128)) << space.space << " " << i;
        }
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetViewMatrix()[i], view[i]) << "the view comes back after the camera-space strip";

    m_Camera->SetCullingMask(1u << 5);
    // The vector still holds the two jobs from before; a size of 1 afterwards shows that
    // collecting replaces its contents.
    m_Halos.CollectHaloJobs(m_Camera->GetCullingMask(), m_Camera->GetWorldToCameraMatrix(), Vector3f(0, 0, 0), false, jobs);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].count, 1) << "only the halo of the camera's layer";
}

TEST_F(HaloRenderTest, AReplacementRenderOrAMissingOrPasslessShaderDrawsNone)
{
    // This halo would be drawn under normal conditions, so an empty draw list below can only come
    // from the shader.
    AddHaloAt(Vector3f(0.0f, 0.0f, 5.0f), 1.0f);
    CullResults replaced;
    replaced.replacementShader = m_Shader;
    EXPECT_FALSE(m_Halos.HasHalos(&replaced));
    Render(&replaced);
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty());

    UseShader(nullptr);
    Render();
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty());

    // A shader object made this way has no passes. It is kept in m_Shaders so that TearDown
    // destroys it after the halo material.
    Shader* passless = CreateObject<Shader>();
    m_Shaders.push_back(passless);
    UseShader(passless);
    {
        LogCapture log;
        Render();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"This custom render path shader needs to have at least 1 passes."});
    }
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty());

    UseShader(m_Shader);
    Render();
    // One draw in total also shows that the earlier failures left nothing behind that blocks a
    // later render.
    EXPECT_EQ(m_Device.GetDynamicDraws().size(), 1u) << "the halo shader back, the halo draws";
}
} // namespace halo_tests
