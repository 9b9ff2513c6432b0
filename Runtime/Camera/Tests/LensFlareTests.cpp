// The lens flares: record reuse and the cameras' visibilities (made by the flare layer), handles
// outside the records, the fades toward what the occlusion rays find against box colliders, the
// texture rectangles of the layouts, the elements' colours, the quads of a flare (facing the camera
// in stereo) and the draws per run of flares sharing a texture, once per eye in single-pass stereo,
// over the recording device.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace lens_flare_tests
{
using FlareVertex = FlareManager::FlareVertex;

// A camera at the origin looking along +z, far plane 50, over a 64-pixel square screen.
struct Eye
{
    // These initialisers run in declaration order before the constructor's body, so width and
    // height hold the screen size from before it becomes 64 x 64. With two eyes in one scope the
    // second stores 64 x 64 and the first the real size; destruction in reverse order ends on the
    // real one.
    int width = GetScreenManagerPtr()->GetWidth();
    int height = GetScreenManagerPtr()->GetHeight();
    GameObject* object = CreateGameObject("Flare eye", true, "Transform", "Camera", nullptr);
    // Bound from object, so it has to stay declared after it.
    Camera& camera = *object->QueryComponent<Camera>();
    Eye()
    {
        GetScreenManagerPtr()->SetRenderingSize(64, 64);
        camera.SetFar(50.0f);
    }
    ~Eye()
    {
        DestroyObjectImmediately(object);
        GetScreenManagerPtr()->SetRenderingSize(width, height);
    }
};

// Owns a game object without a parent, so the local position given is also its world position. A
// flare record keeps a pointer to this transform, so the source should live as long as the record
// is updated.
struct Source
{
    GameObject* object = CreateGameObject("Flare source", true, "Transform", nullptr);
    Transform& transform = *object->QueryComponent<Transform>();
    explicit Source(const Vector3f& position) { transform.SetLocalPosition(position); }
    ~Source() { DestroyObjectImmediately(object); }
};

TEST(LensFlares, FreedRecordsAreReusedAndEveryCameraKeepsOneVisibilityPerRecord)
{
    // A manager of the test's own, so handles count from 0 whatever flares other objects have in
    // the global one.
    FlareManager flares;
    Eye a, b;
    EXPECT_EQ(flares.AddFlare(), 0);
    // Added between the first and second record: record 0 is older than the camera's visibilities,
    // 1 and 2 are younger, and both orders have to give one entry per record.
    flares.AddCamera(a.camera);
    // The argument is the record's source kind, read back from sourceKind below.
    EXPECT_EQ(flares.AddFlare(0), 1);
    EXPECT_EQ(flares.AddFlare(), 2);
    Source source(Vector3f(0, 0, 10));
    // The last argument is the fade speed, 2 per second. The null flare asset does not matter
    // here, since visibilities advance without resolving it.
    for (int32_t handle = 0; handle < 3; ++handle)
        flares.UpdateFlare(handle, PPtr<Flare>(0), source.transform, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 2.0f);
    // 0.25 s at speed 2 raises each visibility from 0 to 0.25 x 2 = 0.5.
    flares.Update(a.camera, 0.25f);
    for (int32_t handle = 0; handle < 3; ++handle)
        EXPECT_FLOAT_EQ(flares.GetVisibility(a.camera, handle), 0.5f) << "a camera made before the record fades it in too";
    EXPECT_EQ(flares.GetFlares()[1].sourceKind, 0);

    // The middle record is freed, with 0 and 2 still in use, so that reuse of a gap can be told
    // from appending a record 3.
    flares.DeleteFlare(1);
    EXPECT_EQ(flares.FindFlare(1), nullptr);
    EXPECT_EQ(flares.AddFlare(), 1) << "the first free record";
    EXPECT_EQ(flares.GetFlares().size(), 3u);
    EXPECT_EQ(flares.GetVisibility(a.camera, 1), 0.0f) << "a reused record starts hidden";
    EXPECT_EQ(flares.GetFlares()[1].transform, nullptr);
    // Resetting the reused entry must leave its neighbours' values as they were.
    EXPECT_FLOAT_EQ(flares.GetVisibility(a.camera, 2), 0.5f);

    EXPECT_FALSE(flares.HasCamera(b.camera));
    // One second at speed 2 would bring a registered camera to 1, so the 0 read next shows that
    // the update stored nothing for this one.
    flares.Update(b.camera, 1.0f);
    EXPECT_EQ(flares.GetVisibility(b.camera, 0), 0.0f) << "a camera without visibilities keeps none";
    flares.AddCamera(b.camera);
    EXPECT_EQ(flares.GetVisibility(b.camera, 2), 0.0f);
    flares.AddCamera(a.camera);
    EXPECT_EQ(flares.GetVisibility(a.camera, 2), 0.0f) << "adding again clears";
    flares.RemoveCamera(a.camera);
    EXPECT_FALSE(flares.HasCamera(a.camera));
}

TEST(LensFlares, AFlareLayerGivesItsCameraVisibilitiesWhileEnabled)
{
    // The global manager, because that is where the layer component registers its camera.
    FlareManager& flares = *GetFlareManagerPtr();
    GameObject* object = CreateGameObject("Flare layer eye", true, "Transform", "Camera", "FlareLayer", nullptr);
    const Camera& camera = *object->QueryComponent<Camera>();
    FlareLayer* layer = object->QueryComponent<FlareLayer>();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(flares.HasCamera(camera));
    layer->SetEnabled(false);
    EXPECT_FALSE(flares.HasCamera(camera));
    // Enabled once more before the object goes, so that the last check sees the destruction remove
    // the visibilities and not the earlier disabling.
    layer->SetEnabled(true);
    EXPECT_TRUE(flares.HasCamera(camera));
    DestroyObjectImmediately(object);
    EXPECT_FALSE(flares.HasCamera(camera));
}

TEST(LensFlares, HandlesOutsideTheRecordsChangeNothingAndLogAnError)
{
    FlareManager flares;
    Eye eye;
    flares.AddCamera(eye.camera);
    const int32_t handle = flares.AddFlare();
    Source source(Vector3f(0, 0, 10));
    // With one record the valid handle is 0: -1 lies below the range, 1 is the first past its end
    // and 1000 is far outside.
    for (int32_t bad : {-1, 1, 1000})
    {
        LogCapture log;
        flares.UpdateFlare(bad, PPtr<Flare>(0), source.transform, true, ColorRGBAf(1, 0, 0, 1), 4, 0, 1.0f, 1.0f);
        flares.DeleteFlare(bad);
        // One message from the update and one from the deletion.
        EXPECT_EQ(log.Messages().size(), 2u) << bad;
        EXPECT_NE(log.Text().find("outside the 1 flare records"), std::string::npos) << log.Text();
    }
    ASSERT_NE(flares.FindFlare(handle), nullptr);
    // The bad updates carried a transform, so a null one here shows that none of them was written
    // to the valid record.
    EXPECT_EQ(flares.FindFlare(handle)->transform, nullptr);
    EXPECT_EQ(flares.GetFlares().size(), 1u);
    // Reading is more lenient than writing: a visibility outside the records is 0.
    EXPECT_EQ(flares.GetVisibility(eye.camera, 1000), 0.0f);
}

// The hierarchy system of the given name on the global dispatch, or -1.
int32_t SystemNamed(const char* name)
{
    const TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    // The used systems are a bit mask indexed by id. The bit is tested first, so the name is asked
    // of registered ids alone, and the lowest id with that name wins.
    for (int32_t id = 0; id < TransformHierarchyChangeDispatch::kMaxSystems; ++id)
        if (((dispatch.GetUsedSystems() >> id) & 1) && dispatch.GetSystemName(id) == name)
            return id;
    return -1;
}

bool Marked(Transform& transform, int32_t system)
{
    // The interest is stored in the hierarchy at the transform's index, so the access has to be
    // fetched anew for each question; an exchange of the transform or a new parent can change
    // both.
    const TransformAccess access = transform.GetTransformAccess();
    return TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index, system);
}

// A light's flare and halo records follow the transform that takes the place of the light's own,
// each time it is exchanged, through the systems of the lights' source kind; a record that leaves
// takes its mark with it.
TEST(LensFlares, ALightsRecordsFollowTheTransformThatReplacesItsOwn)
{
    // One replacement system per record type and source kind makes four names. The lights use kind
    // 1, as the marks checked below show.
    for (const char* format : {"s_HierarchySystemFlareTransformReplacement%d", "s_HierarchySystemHaloTransformReplacement%d"})
        for (int kind : {0, 1})
            EXPECT_NE(SystemNamed(Format(format, kind).c_str()), -1) << Format(format, kind).c_str();
    const int32_t flareSystem = SystemNamed("s_HierarchySystemFlareTransformReplacement1");
    const int32_t haloSystem = SystemNamed("s_HierarchySystemHaloTransformReplacement1");

    GameObject* lamp = CreateGameObject("Replaced lamp", true, "Transform", "Light", nullptr);
    GameObject* parent = CreateGameObject("Lamp holder", true, "Transform", nullptr);
    // The parent serves two ends: the replacement has to take over the place under it, and
    // destroying it at the end takes the lamp along.
    lamp->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    Light& light = *lamp->QueryComponent<Light>();
    light.SetLightType(Light::kPoint);
    light.SetDrawHalo(true);
    // The light's own game object stands for the flare asset: the light only asks that it resolve.
    light.SetFlare(PPtr<Flare>(lamp->GetInstanceID()));
    const int32_t flare = light.GetFlareHandle();
    const int32_t halo = light.GetHaloHandle();
    // The two managers mark "no record" differently: -1 for a flare handle, whose first valid
    // value is 0, and 0 for a halo handle.
    ASSERT_NE(flare, -1);
    ASSERT_NE(halo, 0);
    EXPECT_TRUE(Marked(*lamp->GetTransformPtr(), flareSystem));
    EXPECT_TRUE(Marked(*lamp->GetTransformPtr(), haloSystem));

    // Adding a rect transform exchanges the light's transform; exchanging it back shows that the
    // marks came along.
    for (const char* exchange : {"RectTransform", "Transform"})
    {
        core::string error;
        // Adding the rect transform performs the exchange by itself. The way back has to pass a
        // newly made plain transform to the exchange directly.
        if (std::string(exchange) == "RectTransform")
            ASSERT_NE(AddComponentByName(*lamp, exchange, &error), nullptr) << error.c_str();
        else
            lamp->ReplaceTransform(*CreateObject<Transform>());
        // Fetched again in each round, because the transform of the round before is no longer the
        // lamp's.
        Transform& replacement = *lamp->GetTransformPtr();
        // Makes sure that the exchange took place; without it the pointer comparisons below could
        // pass on a transform that was never replaced.
        ASSERT_STREQ(replacement.GetType()->className, exchange);
        ASSERT_NE(GetFlareManagerPtr()->FindFlare(flare), nullptr);
        ASSERT_NE(GetHaloManagerPtr()->FindHalo(halo), nullptr);
        EXPECT_EQ(GetFlareManagerPtr()->FindFlare(flare)->transform, &replacement) << exchange;
        EXPECT_EQ(GetHaloManagerPtr()->FindHalo(halo)->transform, &replacement) << exchange;
        EXPECT_EQ(replacement.GetParent(), parent->GetTransformPtr());
    }

    // The halo goes first while the flare stays, which shows that each record clears the mark of
    // its own system and leaves the other's alone.
    light.SetDrawHalo(false);
    EXPECT_FALSE(Marked(*lamp->GetTransformPtr(), haloSystem));
    EXPECT_TRUE(Marked(*lamp->GetTransformPtr(), flareSystem));
    light.SetFlare(PPtr<Flare>(0));
    EXPECT_FALSE(Marked(*lamp->GetTransformPtr(), flareSystem));
    DestroyObjectImmediately(parent);
}

// The occlusion rays against a box between the eye and the source.
class FlareOcclusionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers whether the physics manager is the fixture's own, so that TearDown removes it
        // only in that case and leaves an existing one in its slot.
        m_OwnPhysics = GetPhysicsManager() == nullptr;
        if (m_OwnPhysics)
            SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
        m_Flares.AddCamera(m_Eye.camera);
    }
    void TearDown() override
    {
        // The box goes before the physics manager, while the world that holds its collider still
        // exists.
        if (m_Box != nullptr)
            DestroyObjectImmediately(m_Box);
        if (m_OwnPhysics)
        {
            // The object is looked up through the slot, so it has to be deleted before the slot is
            // cleared.
            DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
            SetManagerInTable(kPhysicsManagerSlot, nullptr);
        }
    }
    // Makes the box on first use and afterwards moves the same one, so a test has at most one
    // occluder. The layer is set on each call, falling back to 0 when not given.
    void PlaceBox(const Vector3f& position, int layer = 0)
    {
        if (m_Box == nullptr)
            m_Box = CreateGameObject("Occluder", true, "Transform", "BoxCollider", nullptr);
        m_Box->SetLayer(layer);
        m_Box->GetTransformPtr()->SetPosition(position);
        // The rays query the physics world and no simulation step runs here, so the new position
        // has to be pushed to the colliders by hand.
        if (PhysicsManager* physics = GetPhysicsManager())
            physics->SyncTransforms();
    }
    // Here ignore is a mask with one bit per layer; colliders on those layers do not occlude the
    // source.
    int32_t AddSource(Source& source, float fadeSpeed, bool directional = false, uint32_t ignore = 0)
    {
        const int32_t handle = m_Flares.AddFlare();
        m_Flares.UpdateFlare(handle, PPtr<Flare>(0), source.transform, directional, ColorRGBAf(1, 1, 1, 1), 1, ignore, 1.0f, fadeSpeed);
        return handle;
    }
    // Runs count updates of dt seconds and returns the visibility after each. Visibilities carry
    // over between calls, so a test's expectations continue from where the last call ended.
    std::vector<float> Steps(int32_t handle, int count, float dt)
    {
        std::vector<float> seen;
        for (int i = 0; i < count; ++i)
        {
            m_Flares.Update(m_Eye.camera, dt);
            // Rounded to thousandths so that accumulated sums compare equal to literals: a value
            // just off 0.6 becomes 600 / 1000, the same float as 0.6f.
            seen.push_back(std::round(m_Flares.GetVisibility(m_Eye.camera, handle) * 1000.0f) / 1000.0f);
        }
        return seen;
    }

    Eye m_Eye;
    FlareManager m_Flares;
    GameObject* m_Box = nullptr;
    bool m_OwnPhysics = false;
};

TEST_F(FlareOcclusionTest, FlaresFadeInOverOneOverTheFadeSpeedAndOutAtHalfThatRateBehindACollider)
{
    Source source(Vector3f(0, 0, 10));
    const int32_t handle = AddSource(source, 4.0f);
    // Each step adds 4 x 0.05 = 0.2.
    EXPECT_EQ(Steps(handle, 5, 0.05f), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f, 1.0f})) << "a quarter of a second at speed 4";
    // A further step does not go past 1.
    EXPECT_EQ(Steps(handle, 1, 0.05f), (std::vector<float>{1.0f}));
    PlaceBox(Vector3f(0, 0, 5));
    // Fading out takes half the rate, 4 x 0.05 / 2 = 0.1 a step.
    EXPECT_EQ(Steps(handle, 3, 0.05f), (std::vector<float>{0.9f, 0.8f, 0.7f}));
    PlaceBox(Vector3f(0, 0, 5), 4);
    // Updating the record changes its mask but keeps the visibility, so the next step continues
    // from 0.7 with 0.7 + 0.2 = 0.9.
    m_Flares.UpdateFlare(handle, PPtr<Flare>(0), source.transform, false, ColorRGBAf(1, 1, 1, 1), 1, 1u << 4, 1.0f, 4.0f);
    EXPECT_EQ(Steps(handle, 1, 0.05f), (std::vector<float>{0.9f})) << "an ignored layer occludes nothing";
    // Back on layer 0, since the mask still ignores layer 4: what lets the flare through this time
    // is the distance, 15 against the source's 10.
    PlaceBox(Vector3f(0, 0, 15), 0);
    EXPECT_EQ(Steps(handle, 1, 0.05f), (std::vector<float>{1.0f})) << "a collider beyond the source occludes nothing";
}

TEST_F(FlareOcclusionTest, BeyondTheFarPlaneOrOutsideTheOpenViewportSquareCountsAsOccluded)
{
    struct Case
    {
        Vector3f position;
        const char* what;
    } const cases[] = {
        {Vector3f(0, 0, 60), "beyond the far plane of 50"},
        {Vector3f(200, 0, 10), "right of the viewport"},
        {Vector3f(0, -200, 10), "below the viewport"},
    };
    for (const Case& c : cases)
    {
        Source source(c.position);
        const int32_t handle = AddSource(source, 1.0f);
        // One second at speed 1 would bring an unoccluded flare to full visibility, so a 0 means
        // that the case was judged occluded.
        m_Flares.Update(m_Eye.camera, 1.0f);
        EXPECT_EQ(m_Flares.GetVisibility(m_Eye.camera, handle), 0.0f) << c.what;
        // The record points at the source's transform, which goes at the end of this round.
        m_Flares.DeleteFlare(handle);
    }
    // A directional source is never beyond the far plane; it tests 10000 units against its direction.
    Source sun(Vector3f(0, 0, 0));
    // The angles are radians: half a turn about y makes the light shine along -z, so its flare
    // appears ahead of the camera, along +z.
    sun.transform.SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 3.14159265f, 0.0f)));
    const int32_t handle = AddSource(sun, 1.0f, true);
    m_Flares.Update(m_Eye.camera, 0.5f);
    EXPECT_FLOAT_EQ(m_Flares.GetVisibility(m_Eye.camera, handle), 0.5f);
    // Far beyond the camera's far plane of 50 but within the 10000 units of the ray, so the box
    // still occludes.
    PlaceBox(Vector3f(0, 0, 9000));
    m_Flares.Update(m_Eye.camera, 0.5f);
    // Half a second at half the speed takes 0.25 off the 0.5 reached before.
    EXPECT_FLOAT_EQ(m_Flares.GetVisibility(m_Eye.camera, handle), 0.25f) << "a collider 9000 units along the light's opposite";
}

TEST(LensFlares, ImageRectanglesFollowTheLayout)
{
    // The inset taken off the edges of an image's cell. Image 0 of layout 0 covers 0 to 1 by 0 to
    // 0.5, which leaves 0.01 to 0.99 by 0.02 to 0.48.
    const Vector2f ht(0.01f, 0.02f);
    struct Case
    {
        int32_t layout, image;
        // The corner of low coordinates in x and y, the opposite one in z and w. In layout 1 the
        // first three images keep their low edges without the inset, while the later ones are
        // inset on each side: image 3, in the cell 0.5 to 0.75 by 0.5 to 0.625, gives 0.51 to 0.74
        // by 0.52 to 0.605.
        Vector4f rect;
    } const cases[] = {
        {0, 0, Vector4f(0.01f, 0.02f, 0.99f, 0.48f)},
        {0, 1, Vector4f(0.01f, 0.52f, 0.49f, 0.73f)},
        {0, 2, Vector4f(0.51f, 0.52f, 0.99f, 0.73f)},
        {0, 3, Vector4f(0.01f, 0.77f, 0.49f, 0.98f)},
        {1, 0, Vector4f(0.0f, 0.0f, 0.99f, 0.48f)},
        {1, 1, Vector4f(0.0f, 0.5f, 0.49f, 0.73f)},
        {1, 2, Vector4f(0.0f, 0.75f, 0.49f, 0.98f)},
        {1, 3, Vector4f(0.51f, 0.52f, 0.74f, 0.605f)},
        {1, 4, Vector4f(0.76f, 0.52f, 0.99f, 0.605f)},
        {1, 5, Vector4f(0.51f, 0.645f, 0.74f, 0.73f)},
        // A grid of two by two cells.
        {3, 0, Vector4f(0.01f, 0.02f, 0.49f, 0.48f)},
        {3, 1, Vector4f(0.51f, 0.02f, 0.99f, 0.48f)},
        {3, 2, Vector4f(0.01f, 0.52f, 0.49f, 0.98f)},
        {3, 3, Vector4f(0.51f, 0.52f, 0.99f, 0.98f)},
    };
    for (const Case& c : cases)
    {
        // The function takes the image before the layout, the reverse of the order in the table.
        const Vector4f got = FlareManager::FlareImageRect(c.image, c.layout, ht);
        EXPECT_NEAR(got.x, c.rect.x, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(got.y, c.rect.y, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(got.z, c.rect.z, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(got.w, c.rect.w, 1e-6f) << c.layout << " " << c.image;
    }
}

TEST(LensFlares, ElementColoursTakeTheLightsColourAndTheFadeAsAsked)
{
    const ColorRGBAf light(1.0f, 0.5f, 0.25f, 1.0f);
    Flare::Element element;
    element.color = ColorRGBAf(0.8f, 0.8f, 0.4f, 1.0f);
    // The fade factor. It is left out in one case, light colour without fade: 0.8 x 0.5 = 0.4 for
    // green. An element that ignores the light's colour is scaled by it whatever its fade flag
    // says, so the last two cases expect the same colour.
    const float g = 0.5f;
    struct Case
    {
        bool useLight, fade;
        ColorRGBAf expected;
    } const cases[] = {
        {true, true, ColorRGBAf(0.4f, 0.2f, 0.05f, 0.5f)},
        {true, false, ColorRGBAf(0.8f, 0.4f, 0.1f, 1.0f)},
        {false, true, ColorRGBAf(0.4f, 0.4f, 0.2f, 0.5f)},
        {false, false, ColorRGBAf(0.4f, 0.4f, 0.2f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        element.useLightColor = c.useLight;
        element.fade = c.fade;
        // Rounds to the nearest byte: 0.05 x 255 = 12.75 becomes 13.
        const ColorRGBA32 expected(uint8_t(c.expected.r * 255.0f + 0.5f), uint8_t(c.expected.g * 255.0f + 0.5f),
                                   uint8_t(c.expected.b * 255.0f + 0.5f), uint8_t(c.expected.a * 255.0f + 0.5f));
        EXPECT_EQ(FlareManager::FlareElementColor(element, light, g, false), expected) << c.useLight << c.fade;
    }
    element.useLightColor = false;
    // One channel per branch of the conversion to linear: red at the top end, green on the power
    // curve, blue on the straight part near 0, and an alpha above 1 for the clamp.
    element.color = ColorRGBAf(1.0f, 0.5f, 0.02f, 2.0f);
    const ColorRGBA32 linear = FlareManager::FlareElementColor(element, light, 1.0f, true);
    EXPECT_EQ(linear.r, 255);
    // The expectation starts from the byte 128, not from 0.5, and comes to about 55; a difference
    // of one is allowed for the rounding.
    EXPECT_NEAR(int(linear.g), int(std::lround(std::pow((128.0 / 255.0 + 0.055) / 1.055, 2.4) * 255.0)), 1);
    EXPECT_EQ(linear.b, uint8_t(std::lround(5.0 / 255.0 / 12.92 * 255.0)));
    EXPECT_EQ(linear.a, 255) << "clamped, and alpha stays";
    EXPECT_FLOAT_EQ(FlareManager::GammaBrightness(0.0f), 0.0f);
    // Small values lie on the straight part of the sRGB curve, with slope 12.92.
    EXPECT_FLOAT_EQ(FlareManager::GammaBrightness(0.002f), 0.002f * 12.92f);
    EXPECT_FLOAT_EQ(FlareManager::GammaBrightness(1.0f), 1.0f);
    EXPECT_NEAR(FlareManager::GammaBrightness(0.5f), 1.055 * std::pow(0.5, 1.0 / 2.4) - 0.055, 1e-6);
    // Above 1 a plain power of 1 / 2.2 takes over: 4 gives about 1.88, where the sRGB formula
    // would give about 1.82.
    EXPECT_NEAR(FlareManager::GammaBrightness(4.0f), std::pow(4.0, 1.0 / 2.2), 1e-5);
}

// A white flare of full brightness at a camera-space position, seen through an identity view, in layout 3.
FlareManager::GeometryInput IdentityViewInput(const Vector3f& position, const Flare::Element* elements, int32_t count)
{
    FlareManager::GeometryInput in;
    // With identity matrices camera space and world space coincide, so expected corners can be
    // written directly. Ahead of the camera is -z here.
    in.view.SetIdentity();
    in.inverseView.SetIdentity();
    in.brightness = 1.0f;
    in.color = ColorRGBAf(1, 1, 1, 1);
    in.textureLayout = 3;
    in.position = position;
    // A pointer to the caller's array, which has to outlive the input.
    in.elements = elements;
    in.elementCount = count;
    return in;
}

TEST(LensFlares, EachElementIsAQuadAlongTheLineThroughTheViewAxis)
{
    Flare::Element elements[2];
    // The position moves an element along the line from the source through the view axis, scaling
    // x and y by 1 - position: 0 stays on the source at (3, 4), 1 would lie on the axis, and 2
    // lands on (-3, -4).
    elements[0].position = 0.0f;
    elements[0].size = 50.0f;
    elements[1].position = 2.0f;
    elements[1].size = 20.0f;
    elements[1].rotate = true;
    const FlareManager::GeometryInput in = IdentityViewInput(Vector3f(3.0f, 4.0f, -10.0f), elements, 2);
    FlareVertex v[8];
    FlareManager::BuildFlareVertices(in, v);
    // Element 0 on the source, half size -10 x 50 x 0.01 = -5 (the depth is negative).
    const Vector3f p0(3.0f, 4.0f, -10.0f);
    EXPECT_EQ(v[0].position, p0 + Vector3f(5.0f, 5.0f, 0.0f));
    EXPECT_EQ(v[1].position, p0 + Vector3f(-5.0f, 5.0f, 0.0f));
    EXPECT_EQ(v[2].position, p0 + Vector3f(-5.0f, -5.0f, 0.0f));
    EXPECT_EQ(v[3].position, p0 + Vector3f(5.0f, -5.0f, 0.0f));
    // Image 0 of layout 3 is the cell 0 to 0.5 both ways, here without inset. The vertical
    // coordinate is flipped, so the cell's 0 to 0.5 becomes 1 to 0.5.
    EXPECT_EQ(v[0].uv, Vector2f(0.5f, 1.0f));
    EXPECT_EQ(v[2].uv, Vector2f(0.0f, 0.5f));
    // Element 1 mirrored through the axis, turned along the line: s = 1.4 x -2 x (0.6, 0.8).
    const Vector3f p1(-3.0f, -4.0f, -10.0f);
    // The half size is -10 x 20 x 0.01 = -2 and (0.6, 0.8) is the direction of (3, 4). The factor
    // 1.4, close to the square root of 2, turns a half side into a half diagonal, giving s =
    // (-1.68, -2.24).
    const Vector2f s(1.4f * -2.0f * 0.6f, 1.4f * -2.0f * 0.8f);
    // Corners 0 and 2 of a turned quad lie on the line itself, 1 and 3 across it.
    EXPECT_NEAR(Magnitude(v[4].position - (p1 - Vector3f(s.x, s.y, 0.0f))), 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(v[5].position - (p1 + Vector3f(s.y, -s.x, 0.0f))), 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(v[6].position - (p1 + Vector3f(s.x, s.y, 0.0f))), 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(v[7].position - (p1 + Vector3f(-s.y, s.x, 0.0f))), 0.0f, 1e-5f);
    // Without stereo the quads stay parallel to the view plane, at the source's depth.
    for (const FlareVertex& vertex : v)
        EXPECT_EQ(vertex.position.z, -10.0f);
}

TEST(LensFlares, InStereoEachQuadFacesTheCameraAroundItsWorldPoint)
{
    // A source on the view axis 10 m ahead; a plain element of half size 5 or a turning one of 2.8 (h = (1, 0)).
    struct Case
    {
        Vector3f cameraPosition;
        Vector3f cameraUp;
        bool rotate;
        Vector3f first;
        Vector3f second;
        const char* what;
    };
    // In the third case the camera stands at (0, 10, -10), right above the point (0, 0, -10). The
    // line to it is the world's up, which cannot orient the quad, so the corners spread along x
    // and z and the quad lies flat.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), false, Vector3f(5, -5, -10), Vector3f(5, 5, -10), "a plain element keeps the camera's up"},
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), true, Vector3f(2.8f, 0, -10), Vector3f(0, 2.8f, -10), "a turning one takes the world's up"},
        {Vector3f(0, 10, -10), Vector3f(1, 0, 0), true, Vector3f(-2.8f, 0, -10), Vector3f(0, 0, -7.2f),
         "the world's forward when the camera is straight above"},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 1), false, Vector3f(5, 5, -10), Vector3f(-5, 5, -10),
         "an up along the line to the camera still gives a quad"},
    };
    for (const Case& c : cases)
    {
        Flare::Element element;
        // At depth 10 a size of 50 gives the half size 5, and 20 gives 2, times 1.4 for a turning
        // element = 2.8.
        element.size = c.rotate ? 20.0f : 50.0f;
        element.rotate = c.rotate;
        FlareManager::GeometryInput in = IdentityViewInput(Vector3f(0.0f, 0.0f, -10.0f), &element, 1);
        in.stereo = true;
        in.cameraPosition = c.cameraPosition;
        in.cameraUp = c.cameraUp;
        FlareVertex v[4];
        FlareManager::BuildFlareVertices(in, v);
        EXPECT_NEAR(Magnitude(v[0].position - c.first), 0.0f, 1e-5f) << c.what;
        EXPECT_NEAR(Magnitude(v[1].position - c.second), 0.0f, 1e-5f) << c.what;
        // Corners 0 and 2 are opposite, so their sum is twice the centre: the quad turns about its
        // point without moving it.
        EXPECT_NEAR(Magnitude(v[0].position + v[2].position - 2.0f * Vector3f(0, 0, -10)), 0.0f, 1e-5f) << c.what;
    }
}

// Flares drawn for the render manager's current camera over the recording device.
class FlareDrawTest : public ::testing::Test
{
protected:
    // Stands in for the lookup by instance ID, so the tests can use made-up ids. An unknown id
    // gives null, as a missing asset would. The pointers stay valid while assets are added,
    // because a map does not move its elements.
    static const Flare* Resolve(int32_t id)
    {
        auto found = s_Assets.find(id);
        return found != s_Assets.end() ? &found->second : nullptr;
    }
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Graphics = std::make_unique<ManagerScope<GraphicsSettings>>(kGraphicsSettingsSlot);
        m_Shader = CreateShaderWithPasses("Hidden/Flare Test", 1, {"_FlareTexture"});
        BuiltinShaderSettings slot;
        // Mode 1 with a shader supplies one for the flares; a test below sets mode 0 to take it
        // away.
        slot.m_Mode = 1;
        slot.m_Shader = PPtr<Shader>(m_Shader->GetInstanceID());
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(FlareManager::kFlareBuiltinShader, slot);
        for (Texture2D*& texture : m_Textures)
        {
            texture = CreateObject<Texture2D>();
            ASSERT_TRUE(texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
        }
        // RenderFlares receives a view matrix and no camera, so the visibilities it uses are those
        // of the current camera set here.
        GetRenderManager().SetCurrentCamera(&m_Eye.camera);
        m_Flares.AddCamera(m_Eye.camera);
        m_Flares.SetFlareResolver(&Resolve);
    }
    void TearDown() override
    {
        // The map is static and outlives the fixture, so leftovers would shift the ids of the next
        // test.
        s_Assets.clear();
        GetRenderManager().SetCurrentCamera(nullptr);
        // Null when nothing was drawn, as the manager makes the material when it needs it. It goes
        // before the shader it uses.
        if (Material* material = m_Flares.GetFlareMaterial())
            DestroyObjectImmediately(material);
        for (Texture2D* texture : m_Textures)
            DestroyObjectImmediately(texture);
        DestroyObjectImmediately(m_Shader);
        m_Graphics.reset();
    }
    // A visible flare of the texture with the given number of elements, on the view axis.
    int32_t AddVisibleFlare(int texture, int elementCount, float fadeSpeed = 1.0f)
    {
        // Ids follow the number of assets, which is unique because assets are not removed within a
        // test; deleting a flare leaves its asset in the map.
        const int32_t id = 5000 + int32_t(s_Assets.size());
        Flare& asset = s_Assets[id];
        asset.m_FlareTexture = PPtr<Texture>(m_Textures[texture]->GetInstanceID());
        asset.m_UseFog = false;
        asset.m_Elements.resize(size_t(elementCount));
        const int32_t handle = m_Flares.AddFlare();
        m_Flares.UpdateFlare(handle, PPtr<Flare>(id), m_Source.transform, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, fadeSpeed);
        return handle;
    }
    std::vector<size_t> DrawnVertexCounts()
    {
        std::vector<size_t> counts;
        for (const RecordingGfxDevice::DynamicDraw& draw : m_Device.GetDynamicDraws())
            counts.push_back(draw.vertices.size() / sizeof(FlareVertex));
        return counts;
    }

    static std::map<int32_t, Flare> s_Assets;
    RecordingGfxDevice m_Device;
    // Declared after the device it refers to and before the eye, the source and the flares, so
    // these are destroyed while the recording device is still in place.
    GfxDeviceScope m_Scope{m_Device};
    std::unique_ptr<ManagerScope<GraphicsSettings>> m_Graphics;
    Shader* m_Shader = nullptr;
    Texture2D* m_Textures[2] = {};
    Eye m_Eye;
    Source m_Source{Vector3f(0, 0, 10)};
    FlareManager m_Flares;
};
std::map<int32_t, Flare> FlareDrawTest::s_Assets;

TEST_F(FlareDrawTest, ConsecutiveFlaresSharingATextureAreOneDrawOfFourVerticesPerElement)
{
    AddVisibleFlare(0, 2);
    AddVisibleFlare(0, 3);
    AddVisibleFlare(1, 1);
    const int32_t hidden = AddVisibleFlare(1, 4);
    m_Flares.Update(m_Eye.camera, 1.0f);
    // Deleted after the update brought it to full visibility, so nothing but the deletion keeps
    // its 16 vertices out of the second draw.
    m_Flares.DeleteFlare(hidden);
    m_Flares.RenderFlares(m_Eye.camera.GetWorldToCameraMatrix());
    // Textures 0, 0, 1: the first run has 2 + 3 elements, 5 x 4 = 20 vertices, and the second has
    // 4.
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<size_t>{20, 4})) << "a deleted flare draws nothing";
    // Quads, drawn as two triangles each where the device has none.
    for (const RecordingGfxDevice::DynamicDraw& draw : m_Device.GetDynamicDraws())
        EXPECT_EQ(draw.indices.size(), draw.vertices.size() / sizeof(FlareVertex) / 4 * 6);

    m_Device.ClearRecords();
    // Fade speed 0 keeps it at 0 whatever time the render's update sees.
    const int32_t late = AddVisibleFlare(0, 1, 0.0f);
    m_Flares.RenderFlares(m_Eye.camera.GetWorldToCameraMatrix());
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<size_t>{20, 4})) << "a flare whose visibility is 0 makes no geometry";
    // The id works out to that of the asset added last. The new fade speed of 1 lets the next
    // update show the flare.
    m_Flares.UpdateFlare(late, PPtr<Flare>(5000 + int32_t(s_Assets.size()) - 1), m_Source.transform, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f,
                         1.0f);
    m_Flares.Update(m_Eye.camera, 1.0f);
    m_Device.ClearRecords();
    m_Flares.RenderFlares(m_Eye.camera.GetWorldToCameraMatrix());
    // Runs join neighbouring records and do not sort by texture, so the last flare gets a draw of
    // its own although it shares texture 0 with the first two.
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<size_t>{20, 4, 4})) << "textures 0, 0, 1, 0: three runs";
}

TEST_F(FlareDrawTest, AMissingTextureAssetOrShaderSkipsTheFlare)
{
    AddVisibleFlare(0, 1);
    const int32_t orphan = m_Flares.AddFlare();
    // No asset has this id, so the resolver answers null.
    m_Flares.UpdateFlare(orphan, PPtr<Flare>(4999), m_Source.transform, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 1.0f);
    // An asset with an element to draw but no texture.
    s_Assets[6000].m_Elements.resize(1);
    const int32_t untextured = m_Flares.AddFlare();
    m_Flares.UpdateFlare(untextured, PPtr<Flare>(6000), m_Source.transform, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 1.0f);
    m_Flares.Update(m_Eye.camera, 1.0f);
    m_Flares.RenderFlares(m_Eye.camera.GetWorldToCameraMatrix());
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<size_t>{4}));
    m_Device.ClearRecords();
    BuiltinShaderSettings off;
    off.m_Mode = 0;
    // The material already exists from the render above, so an empty result shows that the shader
    // setting is consulted again on later renders.
    GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(FlareManager::kFlareBuiltinShader, off);
    m_Flares.RenderFlares(m_Eye.camera.GetWorldToCameraMatrix());
    EXPECT_TRUE(m_Device.GetDynamicDraws().empty());
}
TEST_F(FlareDrawTest, InSinglePassStereoAFlareLayerDrawsOncePerEyeAndPutsTheEyeMaskBack)
{
    // The layer draws through the global manager, not the fixture's, so the resolver, the flare
    // and the material set up on it have to be undone at the end.
    FlareManager& flares = *GetFlareManagerPtr();
    flares.SetFlareResolver(&Resolve);
    GameObject* object = CreateGameObject("Flare stereo eye", true, "Transform", "Camera", "FlareLayer", nullptr);
    Camera& camera = *object->QueryComponent<Camera>();
    GetRenderManager().SetCurrentCamera(&camera);
    s_Assets[7000].m_FlareTexture = PPtr<Texture>(m_Textures[0]->GetInstanceID());
    // On the view axis: each eye's axis passes the source elsewhere, so the two eyes' quads differ.
    s_Assets[7000].m_Elements.resize(1);
    // Position 1 puts the quad on the view axis of whichever eye draws it, rather than on the
    // source, which would be the same point for both.
    s_Assets[7000].m_Elements[0].position = 1.0f;
    const int32_t handle = flares.AddFlare();
    flares.UpdateFlare(handle, PPtr<Flare>(7000), m_Source.transform, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 1.0f);
    flares.Update(camera, 1.0f);
    // Both eyes' bits. Drawing one eye at a time has to change the mask, and the check in each
    // round sees that it is restored.
    m_Device.SetStereoEyeMask(3);
    for (int singlePass : {0, 2})
    {
        SCOPED_TRACE("single-pass mode " + std::to_string(singlePass));
        camera.SetStereoRendering(singlePass != 0, singlePass);
        m_Device.ClearCalls();
        m_Device.ClearRecords();
        camera.RenderFlaresOfLayer();
        // One draw of four vertices without stereo, two in single-pass mode.
        EXPECT_EQ(DrawnVertexCounts(), std::vector<size_t>(singlePass == 0 ? 1 : 2, 4));
        const std::vector<RecordingGfxDevice::DynamicDraw>& draws = m_Device.GetDynamicDraws();
        // Guards the indexing: the round without stereo has a single draw, and so might a failed
        // one.
        if (draws.size() == 2)
        {
            EXPECT_NE(draws[0].vertices, draws[1].vertices) << "each eye draws with its own view";
        }
        EXPECT_EQ(m_Device.GetStereoEyeMask(), 3);
    }
    flares.DeleteFlare(handle);
    flares.SetFlareResolver(nullptr);
    // The fixture's TearDown destroys the material of its own manager alone, so this one has to go
    // here, while the shader still exists.
    if (Material* material = flares.GetFlareMaterial())
        DestroyObjectImmediately(material);
    // Put back before the stereo camera is destroyed, so that the render manager is not left
    // pointing at it.
    GetRenderManager().SetCurrentCamera(&m_Eye.camera);
    DestroyObjectImmediately(object);
}
} // namespace lens_flare_tests
