// Light shader data and the forward path's per-object lights: the packing's worked example, the
// importance gap that stops fading, vertex lights spilling into the SH, the main light alone, the
// SH of a local light, vertex lights of base and vertex-lit passes written to the recording
// device's built-in values, the texture matrix per light type, the gamma conversion of the
// shader colour, the occlusion channel of a renderer's probe occlusion, a probe-lit object's blend, a pixel light's texture in
// the pass sheet, and the scissor of a light pass in mono and single-pass stereo.
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Active records over test lights; the list holds a reference on each.
class ForwardScene
{
public:
    // Makes a light and an active record that points at its data, both found later under the same
    // index. Packed blocks hold pointers to these records, so add the lights before packing. Use
    // the returned reference at once, as the tests do, since a later Add may grow the list.
    ActiveLight& Add(int32_t type, const Vector3f& position, int32_t renderMode = 0, float range = 10.0f)
    {
        m_Lights.push_back(std::make_unique<TestLightRecord>(type, position, Vector3f(0, 0, 1), range));
        SharedLightData* data = m_Lights.back()->Get();
        // The render mode goes on the light data and on the record below, so code that reads
        // either of them sees the same value.
        data->m_RenderMode = renderMode;
        data->AddRef();
        ActiveLight& record = active.lights.emplace_back();
        record.lightData = data;
        record.type = type;
        record.renderMode = renderMode;
        record.position = position;
        record.range = range;
        return record;
    }
    SharedLightData& Light(size_t i) { return *m_Lights[i]->Get(); }
    // Gives the record's address, which the tests compare with the pointers in a block: identity
    // counts, because lights in a test can be alike in most values.
    const ActiveLight* Record(size_t i) const { return &active.lights[i]; }

    ActiveLights active;

private:
    // Held through pointers, so growing this vector does not move the test lights that the active
    // records refer to.
    std::vector<std::unique_ptr<TestLightRecord>> m_Lights;
};

// A unit cube at the origin. Its squared half diagonal is 3 x 0.25 = 0.75, the number the local SH
// light test uses as the object's size.
const AABB kObject(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));

// Packs a list for kObject without probe lighting and returns the block at the reported offset.
// The result points into the caller's buffer, which has to live as long as the block is read. Each
// list entry is a record index and a score, listed by falling score.
const ForwardLightsBlock& Pack(dynamic_array<uint8_t>& buffer, const std::vector<ForwardLightInput>& list, const ForwardScene& scene,
                               const ForwardLightSettings& settings, const ShaderPropertySheet* sheet = nullptr, bool filtered = false)
{
    ForwardObjectData object;
    object.worldBounds = &kObject;
    const ForwardPackedLights packed =
        PackForwardObjectLights(buffer, list.data(), int32_t(list.size()), scene.active, object, sheet, filtered, settings, 0.0f, nullptr);
    const ForwardLightsBlock& block = ForwardLightsBlock::At(buffer, packed.offset);
    // The returned count is what the caller picks passes by: it must be the block's.
    EXPECT_EQ(packed.pixelLightCount, block.pixelLightCount);
    return block;
}

// Allows an absolute difference of 1e-5 in each lane, so it suits values around one; the tests
// that need the exact floats use memcmp instead.
void ExpectVector(const Vector4f& actual, const Vector4f& expected, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " lane " << i;
}

// Scales alpha as well, as the pixel and vertex light colours expect. The vertex-lit pass keeps
// alpha at 1, so its test spells the vector out.
Vector4f Scaled(const ColorRGBAf& c, float s)
{
    return Vector4f(c.r * s, c.g * s, c.b * s, c.a * s);
}

void ExpectSHEqual(const Vector4f* actual, const Vector4f* expected, const char* what)
{
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
        ExpectVector(actual[i], expected[i], what);
}
}

TEST(ForwardLights, TwoPixelLightsFadeIntoTheFirstVertexLight)
{
    ForwardScene scene;
    for (int i = 0; i < 4; ++i)
        scene.Add(2, Vector3f(float(i) + 1.0f, 0, 0));
    ForwardLightSettings settings;
    settings.maxPixelLights = 2;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Two pixel slots take lights 0 and 1. Light 1 is the last of them and is faded, so it also
    // takes the first vertex slot in front of lights 2 and 3, which makes three vertex lights out
    // of four lights.
    const ForwardLightsBlock& block = Pack(buffer, {{0, 5.0f}, {1, 4.0f}, {2, 3.0f}, {3, 2.0f}}, scene, settings);

    EXPECT_EQ(block.mainLight, nullptr);
    ASSERT_EQ(block.pixelLightCount, 2);
    ASSERT_EQ(block.vertexLightCount, 3);
    // The scores 5, 4 and 3 give 1 / 2.001, about 0.49975. As light 1 comes closer to light 2's
    // score its pixel share goes to 0, so it does not pop when the two trade places. The 0.001
    // avoids a division by zero when the scores are equal.
    const float fade = (4.0f - 3.0f) / (5.0f - 3.0f + 0.001f);
    EXPECT_FLOAT_EQ(block.lastPixelLightFade, fade);
    // The last vertex light fades only when another light follows it beyond the four slots, and
    // here one slot is still free.
    EXPECT_EQ(block.lastVertexLightFade, 1.0f);
    // Pixel lights come first and vertex lights after them in one array, so light 1 stands at
    // index 1 and again at index 2.
    const ActiveLight* expected[5] = {scene.Record(0), scene.Record(1), scene.Record(1), scene.Record(2), scene.Record(3)};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(block.GetLights()[i], expected[i]) << i;
        EXPECT_EQ(block.GetLightOcclusions()[i], 1.0f) << i;
    }

    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Cleared first, so that the flag checked below can only come from the set-up.
    values.dirty = 0;
    ShaderKeywordSet keywords;
    LightPassState state{&values, &keywords, nullptr};
    SetupVertexLights(block, state, nullptr, nullptr);
    EXPECT_EQ(values.dirty, 1);
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordVertexLightOn));
    // The vertex copy gets the rest of the light, 1 - 0.49975 = 0.50025, so its two shares add up
    // to the full colour.
    ExpectVector(values.vectors[kBuiltinVecLightColor0], Scaled(scene.Light(1).shaderData.color, 1.0f - fade), "the faded-in light");
    ExpectVector(values.vectors[kBuiltinVecLightColor0 + 1], Scaled(scene.Light(2).shaderData.color, 1.0f), "the second");
    // Four lanes are written whatever the count. Without the zero, a light of the previous object
    // would remain in the fourth.
    ExpectVector(values.vectors[kBuiltinVecLightColor0 + 3], Vector4f(0, 0, 0, 0), "the unused lane's colour");
    // One vector holds the x of all four lights, so light 1 at x = 2 is lane 0 and the unused lane
    // is 0.
    ExpectVector(values.vectors[kBuiltinVec4LightPosX0], Vector4f(2, 3, 4, 0), "x positions");
    ExpectVector(values.vectors[kBuiltinVec4LightAtten0], Vector4f(0.25f, 0.25f, 0.25f, 1.0f), "25 / range² and 1 for the unused lane");
    // Without a main light both its colour and its position are written as zero, so nothing stays
    // from an earlier object.
    ExpectVector(values.vectors[kBuiltinVecMainLightColor0], Vector4f(0, 0, 0, 0), "no main light");
    ExpectVector(values.vectors[kBuiltinVecWorldSpaceLightPos0], Vector4f(0, 0, 0, 0), "no main light");
}

TEST(ForwardLights, AnAlwaysPerPixelLightNeverFadesAgainstAutomaticOnes)
{
    ForwardScene scene;
    scene.Add(2, Vector3f(1, 0, 0), 1);
    for (int i = 0; i < 3; ++i)
        scene.Add(2, Vector3f(float(i) + 2.0f, 0, 0));
    ForwardLightSettings settings;
    settings.maxPixelLights = 2;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The score of 1005 stands far above the automatic 4. Fading by the formula would leave light
    // 1 with (4 - 3) / (1005 - 3 + 0.001), about 0.001 of its strength, though nothing is about to
    // replace it. The gap therefore turns fading off.
    const ForwardLightsBlock& block = Pack(buffer, {{0, 1005.0f}, {1, 4.0f}, {2, 3.0f}, {3, 2.0f}}, scene, settings);
    EXPECT_EQ(block.pixelLightCount, 2);
    EXPECT_EQ(block.vertexLightCount, 2) << "the boundary light is not given to the vertex side";
    EXPECT_EQ(block.lastPixelLightFade, 1.0f);
    // With no fade the vertex side starts at light 2; light 1 is not stored twice.
    EXPECT_EQ(block.GetLights()[2], scene.Record(2));
}

TEST(ForwardLights, AFifthNonPixelLightGoesIntoTheSHAndTheLastVertexLightFades)
{
    ForwardScene scene;
    for (int i = 0; i < 5; ++i)
        scene.Add(2, Vector3f(0, float(i) + 1.0f, 0));
    ForwardLightSettings settings;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const ForwardLightsBlock& block = Pack(buffer, {{0, 5.0f}, {1, 4.0f}, {2, 3.0f}, {3, 2.0f}, {4, 1.0f}}, scene, settings);
    EXPECT_EQ(block.pixelLightCount, 0);
    ASSERT_EQ(block.vertexLightCount, 4);
    // The same formula at the other border: the last vertex light scores 2, the one before it 3
    // and the first one left out 1, so the fade is 1 / 2.001.
    EXPECT_FLOAT_EQ(block.lastVertexLightFade, (2.0f - 1.0f) / (3.0f - 1.0f + 0.001f));

    SphericalHarmonicsL2 expected;
    expected.Clear();
    // The light beyond the slots is added at full weight to an empty SH, because these settings
    // bring no ambient of their own.
    AddLightToSH(kObject, scene.Light(4), expected, 1.0f);
    Vector4f constants[SphericalHarmonicsL2::kShaderConstantCount];
    expected.GetShaderConstants(constants);
    ExpectSHEqual(block.shConstants, constants, "the fifth light alone");
    EXPECT_NE(constants[0].w, 0.0f) << "the light adds something";

    // With no lights left after the vertex lights, nothing but the ambient SH remains.
    ForwardLightSettings ambient;
    ambient.ambientSH.Clear();
    ambient.ambientSH.AddAmbient(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
    // Two lights fit into the four vertex slots, so nothing spills over and the constants must be
    // those of the ambient term alone.
    const ForwardLightsBlock& four = Pack(buffer, {{0, 5.0f}, {1, 4.0f}}, scene, ambient);
    ambient.ambientSH.GetShaderConstants(constants);
    ExpectSHEqual(four.shConstants, constants, "the ambient term");
    EXPECT_EQ(four.lastVertexLightFade, 1.0f);
}

// Past the main light and the four vertex slots every light, and every further directional one
// wherever it stands, adds to the ambient SH in list order; the sums must be the very floats of
// adding them one by one in that order (also for a list longer than the packing's inline room).
TEST(ForwardLights, TheLightsPastTheVertexSlotsAddToTheAmbientSHInListOrder)
{
    // With 9 lights, light 0 is the main one, points 1, 2, 4 and 5 take the vertex slots, and 3,
    // 6, 7 and 8 go into the SH. The longer list takes the same route with more lights left over.
    for (int count : {9, 40})
    {
        ForwardScene scene;
        std::vector<ForwardLightInput> list;
        for (int i = 0; i < count; ++i)
        {
            // Each third light is directional, starting with light 0. The later ones can neither
            // be the main light nor use a vertex slot, so they go to the SH even while slots are
            // free.
            const int32_t type = i % 3 == 0 ? 1 : 2;
            scene.Add(type, Vector3f(float(i % 5) - 2.0f, 1.0f + 0.37f * float(i), float(i % 4)), 0, 4.0f + 0.5f * float(i));
            list.push_back({i, float(count - i)});
        }
        ForwardLightSettings settings;
        settings.ambientSH.Clear();
        settings.ambientSH.AddAmbient(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        const ForwardLightsBlock& block = Pack(buffer, list, scene, settings);
        ASSERT_EQ(block.mainLight, scene.Record(0)) << count << " lights";
        ASSERT_EQ(block.pixelLightCount, 0);
        ASSERT_EQ(block.vertexLightCount, 4);

        // Starts from the ambient term because the packing adds to it; starting from zero and
        // adding the ambient last could round differently.
        SphericalHarmonicsL2 expected = settings.ambientSH;
        int vertexLights = 0;
        for (int i = 1; i < count; ++i)
        {
            // Repeats the packing's choice: a light that is not directional takes a vertex slot
            // until four are used, and the rest falls through to the sum below.
            if (i % 3 != 0 && vertexLights < 4)
            {
                EXPECT_EQ(block.GetLights()[vertexLights], scene.Record(size_t(i))) << count << " lights, vertex light " << vertexLights;
                ++vertexLights;
                continue;
            }
            AddLightToSH(kObject, scene.Light(size_t(i)), expected, 1.0f);
        }
        Vector4f constants[SphericalHarmonicsL2::kShaderConstantCount];
        expected.GetShaderConstants(constants);
        // Compared byte by byte on purpose. Float addition depends on its order, so a changed
        // order can pass a tolerance but not this check.
        EXPECT_EQ(std::memcmp(block.shConstants, constants, sizeof(constants)), 0) << count << " lights";
    }
}

// The main light may stand anywhere in the list: the lights around it still fill the pixel slots
// in list order and, past them, the vertex slots, which an object under a baked lightmap leaves
// empty (its lightmap holds what they would add).
TEST(ForwardLights, TheLightsAroundTheMainLightFillPixelThenVertexSlotsUnlessBaked)
{
    ForwardScene scene;
    for (int i = 0; i < 5; ++i)
        scene.Add(2, Vector3f(float(i) + 1.0f, 0, 0));
    // The directional light is added last, as record 5, but stands second in the list below,
    // between two lights that must fill neighbouring pixel slots.
    scene.Add(1, Vector3f(0, 10, 0));
    struct Case
    {
        bool baked;
        int32_t vertexCount;
    };
    // Unbaked, lights 0 and 1 are pixel lights and 2, 3 and 4 vertex lights. Baked, the last three
    // are dropped entirely: they get no slot and do not go into the SH either, since that would
    // count them twice.
    for (const Case c : {Case{false, 3}, Case{true, 0}})
    {
        ForwardLightSettings settings;
        settings.maxPixelLights = 2;
        settings.flags = c.baked ? ForwardLightSettings::kUsesBakedLightmap : 0u;
        settings.ambientSH.Clear();
        settings.ambientSH.AddAmbient(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        // Scores far apart: nothing fades.
        const ForwardLightsBlock& block =
            Pack(buffer, {{0, 5000.0f}, {5, 4000.0f}, {1, 3000.0f}, {2, 2000.0f}, {3, 1000.0f}, {4, 0.0f}}, scene, settings);
        EXPECT_EQ(block.mainLight, scene.Record(5)) << "baked " << c.baked;
        // The main light does not use up a pixel slot: both remain for lights 0 and 1, around it
        // in the list.
        ASSERT_EQ(block.pixelLightCount, 2) << "baked " << c.baked;
        ASSERT_EQ(block.vertexLightCount, c.vertexCount) << "baked " << c.baked;
        const ActiveLight* expected[5] = {scene.Record(0), scene.Record(1), scene.Record(2), scene.Record(3), scene.Record(4)};
        // The vertex lights follow the two pixel lights, so five entries are compared without a
        // baked lightmap and two with one.
        for (int i = 0; i < 2 + c.vertexCount; ++i)
            EXPECT_EQ(block.GetLights()[i], expected[i]) << "baked " << c.baked << " slot " << i;
        Vector4f constants[SphericalHarmonicsL2::kShaderConstantCount];
        settings.ambientSH.GetShaderConstants(constants);
        ExpectSHEqual(block.shConstants, constants, "no light folds into the ambient term");
    }
}

TEST(ForwardLights, AListOfOnlyTheMainLightPacksTheMainLightAlone)
{
    ForwardScene scene;
    scene.Add(1, Vector3f(0, 0, 0));
    scene.active.hasMainLight = true;
    ForwardLightSettings settings;
    settings.maxPixelLights = 4;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const ForwardLightsBlock& block = Pack(buffer, {{0, 16.0f}}, scene, settings);
    EXPECT_EQ(block.mainLight, scene.Record(0));
    // The main light is held apart from the array, so the light count is 0 although four pixel
    // lights are allowed.
    EXPECT_EQ(block.GetLightCount(), 0);
    EXPECT_EQ(block.mainLightOcclusion, 1.0f);

    // A main light with a cookie is drawn as a pixel light instead.
    scene.active.lights[0].hasCookie = true;
    // With the cookie flag on the record, the same light leaves the main slot and appears as the
    // first entry of the pixel lights.
    const ForwardLightsBlock& cookie = Pack(buffer, {{0, 16.0f}}, scene, settings);
    EXPECT_EQ(cookie.mainLight, nullptr);
    ASSERT_EQ(cookie.pixelLightCount, 1);
    EXPECT_EQ(cookie.GetLights()[0], scene.Record(0));
    scene.active.lights[0].hasCookie = false;

    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    ShaderKeywordSet keywords;
    // Switched on beforehand, so the set-up has to clear it actively; a keyword that was never set
    // would prove nothing.
    keywords.Enable(kLightKeywordVertexLightOn);
    LightPassState state{&values, &keywords, nullptr};
    SetupVertexLights(block, state, nullptr, nullptr);
    EXPECT_FALSE(keywords.IsEnabled(kLightKeywordVertexLightOn)) << "no vertex light clears the keyword";
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordDirectional));
    const Vector3f forward = scene.Light(0).localToWorld.GetAxisZ();
    // A directional light has no position, so the vector holds the direction towards the light
    // with w = 0. Shaders use w to tell it from a local light, which has w = 1.
    ExpectVector(values.vectors[kBuiltinVecWorldSpaceLightPos0], Vector4f(-forward.x, -forward.y, -forward.z, 0), "minus the forward axis");
    ExpectVector(values.vectors[kBuiltinVecMainLightColor0], Scaled(scene.Light(0).shaderData.color, 1.0f), "the main colour");
}

TEST(ForwardLights, FadingOnlyLightsAreDroppedUnlessTheListIsFilteredOrThePassIsVertexLit)
{
    ForwardScene scene;
    // Only the first light is marked, so a vertex count of 1 means it was dropped and a count of 2
    // that it was kept.
    scene.Add(2, Vector3f(1, 0, 0)).fadingOnly = true;
    scene.Add(2, Vector3f(2, 0, 0));
    ForwardLightSettings settings;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    EXPECT_EQ(Pack(buffer, {{0, 2.0f}, {1, 1.0f}}, scene, settings).vertexLightCount, 1);
    // The last argument says that the list is filtered already. The packing then takes it as it
    // stands and keeps the fading light.
    EXPECT_EQ(Pack(buffer, {{0, 2.0f}, {1, 1.0f}}, scene, settings, nullptr, true).vertexLightCount, 2);
    // Vertex-lit passes keep fading lights even in an unfiltered list, which gives 2 once more.
    settings.flags = ForwardLightSettings::kVertexLitPass;
    EXPECT_EQ(Pack(buffer, {{0, 2.0f}, {1, 1.0f}}, scene, settings).vertexLightCount, 2);
}

TEST(ForwardLights, TheFadesReadTheListWithoutItsFadingOnlyLights)
{
    // Records 0-4 in view, 5-7 fading only; the fading ones sit between the others in the list.
    ForwardScene scene;
    for (int i = 0; i < 5; ++i)
        scene.Add(2, Vector3f(float(i) + 1.0f, 0, 0));
    for (int i = 0; i < 3; ++i)
        scene.Add(2, Vector3f(0, float(i) + 1.0f, 0)).fadingOnly = true;
    struct Case
    {
        const char* what;
        int32_t maxPixelLights;
        // Entries are a record index and a score; records 5 to 7 are the fading ones and must
        // leave no trace in the result.
        std::vector<ForwardLightInput> list;
        int32_t pixelLights;
        // The records expected in the block, pixel lights first. A light that fades over the
        // border is listed twice, as record 1 is in the first case.
        std::vector<int> lights;
        float lastPixelFade;
        float lastVertexFade;
    };
    // The fades must come from the neighbours left after dropping. In the first case, taking
    // record 6 at 3.5 as the next light would give 0.5 / 1.501, about 0.33, instead of 1 / 2.001.
    // In the second, taking it at 2.5 as the light before the last would give about 0.67.
    const Case cases[] = {
        {"the boundary between two pixel lights and the vertex lights", 2, {{0, 5.0f}, {5, 4.8f}, {1, 4.0f}, {6, 3.5f}, {2, 3.0f}, {7, 2.5f}, {3, 2.0f}},
         2, {0, 1, 1, 2, 3}, (4.0f - 3.0f) / (5.0f - 3.0f + 0.001f), 1.0f},
        {"the last of four vertex lights", 0, {{0, 5.0f}, {5, 4.5f}, {1, 4.0f}, {2, 3.0f}, {6, 2.5f}, {3, 2.0f}, {4, 1.0f}, {7, 0.5f}},
         0, {0, 1, 2, 3}, 1.0f, (2.0f - 1.0f) / (3.0f - 1.0f + 0.001f)},
    };
    for (const Case& c : cases)
    {
        ForwardLightSettings settings;
        settings.maxPixelLights = c.maxPixelLights;
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        const ForwardLightsBlock& block = Pack(buffer, c.list, scene, settings);
        EXPECT_EQ(block.pixelLightCount, c.pixelLights) << c.what;
        // Asserted before the loop, which would otherwise read past the lights in the block.
        ASSERT_EQ(block.GetLightCount(), int32_t(c.lights.size())) << c.what;
        for (size_t i = 0; i < c.lights.size(); ++i)
            EXPECT_EQ(block.GetLights()[i], scene.Record(size_t(c.lights[i]))) << c.what << ", light " << i;
        EXPECT_FLOAT_EQ(block.lastPixelLightFade, c.lastPixelFade) << c.what;
        EXPECT_FLOAT_EQ(block.lastVertexLightFade, c.lastVertexFade) << c.what;
    }
}

TEST(ForwardLights, ALocalSHLightIsAttenuatedByDistanceAndObjectSize)
{
    TestLightRecord sun(1, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    TestLightRecord point(2, Vector3f(0, 3, 4), Vector3f(0, 0, 1), 10.0f);
    TestLightRecord close(2, Vector3f(0, 0.1f, 0), Vector3f(0, 0, 1), 0.5f);
    struct Case
    {
        const char* what;
        const SharedLightData* light;
        Vector3f direction;
        float scale;
    };
    // d² = 25 against r² = 100; the close light: d² 0.01 below e² = 0.75, and r² 0.25 < e².
    const float e2 = 0.75f;
    // The point light is 5 away in direction (0, 3, 4) / 5, and its scale is 1 / 7.25, about
    // 0.138. The close light uses the object's 0.75 in place of its own 0.01, giving 1 / 76, and
    // is then weakened by 0.25 / 0.75 because its range is smaller than the object: about 0.0044
    // in all. The size term keeps a light inside an object from growing without limit.
    const Case cases[] = {
        {"directional", sun.Get(), Vector3f(0, 1, 0), 1.0f},
        {"point", point.Get(), Vector3f(0, 0.6f, 0.8f), 1.0f / (25.0f * 25.0f / 100.0f + 1.0f)},
        {"inside a large object", close.Get(), Vector3f(0, 1, 0), 1.0f / (25.0f * e2 / 0.25f + 1.0f) * (0.25f / e2)},
    };
    for (const Case& c : cases)
    {
        SphericalHarmonicsL2 actual, expected;
        // Both sums have to start from zero, because the calls below add to what is there.
        actual.Clear();
        expected.Clear();
        // A weight of 0.5 rather than 1 shows that the weight is applied; the expected side
        // multiplies it into the colour.
        AddLightToSH(kObject, *c.light, actual, 0.5f);
        expected.AddDirectionalLight(c.direction, c.light->finalColor * (c.scale * 0.5f));
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            EXPECT_NEAR(actual.sh[i], expected.sh[i], 1e-5f) << c.what << " coefficient " << i;
    }
}

TEST(ForwardLights, VertexLitPassesWriteUpToEightFixedFunctionLightsInViewSpace)
{
    ForwardScene scene;
    ActiveLight& spot = scene.Add(0, Vector3f(1, 2, 3));
    // Set on the record, not on the light: the fade belongs to this view's active list and is
    // multiplied in only at set-up.
    spot.fade = 0.5f;
    scene.Add(1, Vector3f(0, 0, 0));
    for (int i = 0; i < 8; ++i)
        scene.Add(2, Vector3f(float(i), 0, 0));
    std::vector<ForwardLightInput> list;
    for (int i = 0; i < 10; ++i)
        list.push_back({i, 10.0f - float(i)});
    ForwardLightSettings settings;
    // This flag changes how lights are sorted into slots: up to eight vertex lights, no pixel
    // lights and no main light. The directional light is stored like the others, and the last two
    // of the ten are left out.
    settings.flags = ForwardLightSettings::kVertexLitPass;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const ForwardLightsBlock& block = Pack(buffer, list, scene, settings);
    ASSERT_EQ(block.vertexLightCount, 8);
    EXPECT_EQ(block.pixelLightCount, 0);
    EXPECT_EQ(block.mainLight, nullptr);

    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The view matrix must be in place before the set-up, which transforms the lights with it.
    // Moving by -5 along z takes the spot from (1, 2, 3) to (1, 2, -2).
    values.matrices[kBuiltinMatView].SetTranslate(Vector3f(0, 0, -5));
    ShaderKeywordSet keywords;
    // Set beforehand to show that the set-up also clears light keywords that do not apply.
    keywords.Enable(kLightKeywordPointCookie);
    SetupVertexLitDeviceLights(block, values, keywords);
    const LightShaderData& spotData = scene.Light(0).shaderData;
    // The fade scales red, green and blue only, and alpha is forced to 1, unlike in the base pass,
    // which scales all four.
    ExpectVector(values.vectors[kBuiltinVecLightColor0], Vector4f(spotData.color.r * 0.5f, spotData.color.g * 0.5f, spotData.color.b * 0.5f, 1.0f),
                 "colour x fade, alpha 1");
    ExpectVector(values.vectors[kBuiltinVecLightPosition0], Vector4f(1, 2, -2, 1), "the spot light in view space");
    // The light faces +z and the view matrix only moves, so the direction stays (0, 0, 1) and is
    // stored reversed.
    ExpectVector(values.vectors[kBuiltinVecSpotDirection0], Vector4f(0, 0, -1, 0), "minus its view-space direction");
    // The cosines of 15 and 7.5 degrees, 0.96593 and 0.99144. The cone term becomes 1 / 0.02552,
    // about 39.2, and the other two lanes are 25 / range² and range² for a range of 10.
    const float half = std::cos(15.0f * 0.017453292f), quarter = std::cos(7.5f * 0.017453292f);
    ExpectVector(values.vectors[kBuiltinVecLightAtten0], Vector4f(half, 1.0f / (quarter - half), 0.25f, 100.0f), "the spot attenuation");
    const Vector3f sunForward = scene.Light(1).localToWorld.GetAxisZ();
    ExpectVector(values.vectors[kBuiltinVecLightPosition0 + 1], Vector4f(-sunForward.x, -sunForward.y, -sunForward.z, 0), "a direction");
    ExpectVector(values.vectors[kBuiltinVecSpotDirection0 + 1], Vector4f(0, 0, 1, 0), "no spot");
    // A point light has no cone, so -1 and 1 stand where a spot has its cosine and cone factor;
    // the two range lanes are the same.
    ExpectVector(values.vectors[kBuiltinVecLightAtten0 + 2], Vector4f(-1, 1, 0.25f, 100.0f), "a point light");
    ExpectVector(values.vectors[kBuiltinVecVertexLightParams], Vector4f(8, 0, 1, 0), "the count");
    // One spot among the eight is enough to select the spot keyword, even with point lights beside
    // it.
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordSpot));
    EXPECT_FALSE(keywords.IsEnabled(kLightKeywordPointCookie));

    // Two point lights: the other six are cleared, POINT is set.
    const ForwardLightsBlock& two = Pack(buffer, {{2, 2.0f}, {3, 1.0f}}, scene, settings);
    SetupVertexLitDeviceLights(two, values, keywords);
    ExpectVector(values.vectors[kBuiltinVecLightColor0 + 5], Vector4f(0, 0, 0, 0), "a cleared light's colour");
    // A cleared light keeps (0, 0, 1, 0), a valid direction, not a zero vector; with its black
    // colour it adds nothing.
    ExpectVector(values.vectors[kBuiltinVecLightPosition0 + 7], Vector4f(0, 0, 1, 0), "a cleared light's position");
    ExpectVector(values.vectors[kBuiltinVecVertexLightParams], Vector4f(2, 0, 1, 0), "the count");
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordPoint));
    EXPECT_FALSE(keywords.IsEnabled(kLightKeywordSpot));
}

TEST(ForwardLights, TheLightTextureMatrixFollowsTheLightType)
{
    const Vector3f position(1, 2, 3);
    struct Case
    {
        const char* what;
        int32_t type;
        bool cookie;
        // Whether the function computes a matrix at all. When it returns false, the output must be
        // left alone.
        bool written;
        // A world point and where the matrix puts it (homogeneous).
        Vector3f point;
        Vector4f mapped;
    };
    // The light at (1, 2, 3) facing +z, range 4; a cookie size of 10.
    TestLightRecord probe(0, position, Vector3f(0, 0, 1), 4.0f);
    // Read from a spot light built like the one in the table, so the expected value follows the
    // test light's own cone.
    const float cot = probe->spotCotangent;
    // The point is 2 to the side of the light, and 2 / 4 = 0.5. The cookie's point is 5 to the
    // side, 5 / 10 plus a half gives 1, and the centre line lands on 0.5. The spot's point is 4 in
    // front: z is 4 / 4 = 1 and w grows with the distance, so that dividing by it spreads the
    // texture over the cone.
    const Case cases[] = {
        {"point: scaled by 1 / range", 2, false, true, Vector3f(3, 2, 3), Vector4f(0.5f, 0, 0, 1)},
        {"directional without cookie", 1, false, false, Vector3f(), Vector4f()},
        {"directional cookie", 1, true, true, Vector3f(6, 2, 3), Vector4f(1.0f, 0.5f, 0, 1)},
        {"spot: projected", 0, false, true, Vector3f(1, 2, 7), Vector4f(0, 0, 1, 2.0f / cot)},
        {"area", 3, false, false, Vector3f(), Vector4f()},
    };
    for (const Case& c : cases)
    {
        TestLightRecord light(c.type, position, Vector3f(0, 0, 1), 4.0f);
        if (c.cookie)
            light->m_Cookie = PPtr<Texture>(77);
        Matrix4x4f out = Matrix4x4f::identity;
        // A value the identity does not have, so an untouched output can be told from a rewritten
        // one.
        out.Get(0, 0) = 9.0f;
        ASSERT_EQ(ComputeLightTextureMatrix(*light, out), c.written) << c.what;
        if (!c.written)
        {
            EXPECT_EQ(out.Get(0, 0), 9.0f) << c.what << ": left as it was";
            continue;
        }
        ExpectVector(out.MultiplyVector4(Vector4f(c.point.x, c.point.y, c.point.z, 1.0f)), c.mapped, c.what);
    }

    // The pixel-light set-up leaves "zelko_WorldToLight" alone for a directional light without cookie.
    TestLightRecord sun(1, position, Vector3f(0, 0, 1));
    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The same kind of mark inside the built-in values, because the pixel light set-up writes
    // straight into them.
    values.matrices[kBuiltinMatWorldToLight].Get(0, 0) = 9.0f;
    ShaderKeywordSet keywords;
    LightPassState state{&values, &keywords, nullptr};
    SetupPixelLightShaderParams(*sun, state, nullptr, nullptr, 1.0f);
    EXPECT_EQ(values.matrices[kBuiltinMatWorldToLight].Get(0, 0), 9.0f);
}

// One light pass state sets up more lights than it remembers matrices for, in an order that
// comes back to lights it has forgotten and to ones it still holds (and a directional light,
// which has none): each setup must leave that light's own texture matrix, position and colour
// (times the fade of that setup) in the block.
TEST(ForwardLights, EachPixelLightSetupOfAStateWritesThatLightsOwnValues)
{
    std::vector<std::unique_ptr<TestLightRecord>> lights;
    // Three more lights than the state remembers force it to drop some. Points and spots
    // alternate, and position, range and colour all differ, so another light's matrix or colour
    // would not match.
    for (int i = 0; i < LightPassState::kRememberedMatrices + 3; ++i)
    {
        lights.push_back(std::make_unique<TestLightRecord>(i % 2 == 0 ? 2 : 0, Vector3f(float(i), 1.0f, -float(i)), Vector3f(0, 0, 1),
                                                           4.0f + float(i)));
        (*lights.back())->m_Color = ColorRGBAf(0.05f * float(i), 1.0f - 0.05f * float(i), 0.5f, 1.0f);
        // The colour was changed after the record was made, so the values derived from it are
        // brought up to date before the test reads them.
        lights.back()->Refresh();
    }
    TestLightRecord sun(1, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    ShaderKeywordSet keywords;
    LightPassState state{&values, &keywords, nullptr};
    const int count = int(lights.size());
    std::vector<int> order;
    // The first and last rounds step through the lights by five and the middle one runs backwards.
    // Its first lights were therefore set up not long before, while others come back after a long
    // gap.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < count; ++i)
            order.push_back(round == 1 ? count - 1 - i : (i * 5) % count);
    for (int which : order)
    {
        SCOPED_TRACE(testing::Message() << "light " << which);
        const SharedLightData& light = **lights[size_t(which)];
        // A different fade for each light, 0.53 for light 3, shows that the colour is scaled anew
        // and not remembered with the matrix.
        const float fade = 0.5f + 0.01f * float(which);
        SetupPixelLightShaderParams(light, state, nullptr, nullptr, fade);
        Matrix4x4f expected;
        ASSERT_TRUE(ComputeLightTextureMatrix(light, expected));
        // A remembered matrix must be the very bytes of a computed one, so no tolerance is
        // allowed.
        EXPECT_EQ(memcmp(values.matrices[kBuiltinMatWorldToLight].GetPtr(), expected.GetPtr(), sizeof(Matrix4x4f)), 0);
        ExpectVector(values.vectors[kBuiltinVecWorldSpaceLightPos0], Vector4f(float(which), 1.0f, -float(which), 1.0f), "position");
        ExpectVector(values.vectors[kBuiltinVecMainLightColor0], Scaled(light.shaderData.color, fade), "colour");
        // Spoils the matrix in the block after each light. The sun must leave the mark, and the
        // next light must write over it, even when the state still remembers that light's matrix.
        values.matrices[kBuiltinMatWorldToLight].Get(0, 0) = 9.0f;
        SetupPixelLightShaderParams(*sun, state, nullptr, nullptr, 1.0f);
        EXPECT_EQ(values.matrices[kBuiltinMatWorldToLight].Get(0, 0), 9.0f) << "the sun has no matrix";
    }
}

// A pixel light's texture goes into the pass sheet whatever the sheet held since the last light
// set it: another texture set in between, the sheet cleared, the texture of another light.
TEST(ForwardLights, APixelLightsTextureIsInThePassSheetAfterEachSetup)
{
    TestLightRecord point(2, Vector3f(1, 2, 3));
    TestLightRecord spot(0, Vector3f(1, 2, 3));
    RecordingGfxDevice device;
    ShaderKeywordSet keywords;
    ShaderPropertySheet sheet(kMemTempAlloc);
    LightPassState state{&device.GetBuiltinParamValues(), &keywords, &sheet};
    // The IDs differ, so the bound one tells which texture was chosen: the attenuation texture,
    // 22, for a point light and the spot cookie, 11, for a spot light without a cookie of its own.
    TextureBindingInfo spotCookie, attenuation;
    spotCookie.textureID = 11;
    spotCookie.dimension = 2;
    attenuation.textureID = 22;
    attenuation.dimension = 2;
    const FastPropertyName name(FastPropertyName::Make("_LightTexture0"));
    // Gives 0 when nothing is bound, which matches neither expected ID, so a missing binding fails
    // the check instead of crashing it.
    auto boundID = [&] {
        const Tessik::TextureBinding* binding = sheet.FindTextureBinding(name);
        return binding != nullptr ? binding->textureID : 0u;
    };
    struct Step
    {
        const char* what;
        const SharedLightData& light;
        // What happens to the sheet just before the set-up, or null for nothing.
        void (*before)(ShaderPropertySheet&, FastPropertyName);
        uint32_t expected;
    };
    // The steps share one state and one sheet, so their order matters. The state may skip a write
    // only while the sheet still holds its texture: a foreign texture, 99, and a cleared sheet
    // both break that, and the set-up has to notice.
    const Step steps[] = {
        {"a point light", *point, nullptr, 22},
        {"the same light again", *point, nullptr, 22},
        {"after another texture was set", *point, [](ShaderPropertySheet& s, FastPropertyName n) { s.SetTextureWithID(n, 99, 2, 0); }, 22},
        {"a spot light", *spot, nullptr, 11},
        {"after the sheet was cleared", *spot, [](ShaderPropertySheet& s, FastPropertyName) { s.Clear(true); }, 11},
        {"after a property was added", *point, [](ShaderPropertySheet& s, FastPropertyName) { s.SetFloat(FastPropertyName(FastPropertyName::Make("_Other")), 0, 1.0f); }, 22},
    };
    for (const Step& step : steps)
    {
        if (step.before != nullptr)
            step.before(sheet, name);
        SetupPixelLightShaderParams(step.light, state, &spotCookie, &attenuation, 1.0f);
        EXPECT_EQ(boundID(), step.expected) << step.what;
    }
}

TEST(ForwardLights, TheShaderColourIsConvertedToGammaOnlyInGammaSpace)
{
    TestLightRecord light(2, Vector3f(0, 0, 0));
    // One value for each branch of the conversion: 0.5 takes the sRGB curve, 2.0 lies above one
    // and takes the plain power 1 / 2.2, and 0.001 takes the linear part, 0.001 x 12.92 = 0.01292.
    // Alpha passes through unchanged.
    light->finalColor = ColorRGBAf(0.5f, 2.0f, 0.001f, 0.3f);
    LightShaderData gamma, linear;
    // The second argument is the colour space: 0 converts to gamma, 1 keeps the linear values.
    FillLightShaderData(*light, 0, gamma);
    FillLightShaderData(*light, 1, linear);
    EXPECT_NEAR(gamma.color.r, 0.7353570f, 1e-6f);
    EXPECT_NEAR(gamma.color.g, std::pow(2.0f, 0.45454547f), 1e-6f);
    EXPECT_NEAR(gamma.color.b, 0.01292f, 1e-6f);
    EXPECT_EQ(gamma.color.a, 0.3f);
    EXPECT_EQ(linear.color.r, 0.5f);
    EXPECT_EQ(linear.type, 2);
    // 25 / range² for a range of 10. The spot angle below is -1, as for any light without a cone.
    EXPECT_FLOAT_EQ(linear.attenuation, 0.25f);
    EXPECT_EQ(linear.spotAngle, -1.0f);
}

TEST(ForwardLights, ARenderersOcclusionChannelOutsideZeroToThreeGivesFullLight)
{
    ForwardScene scene;
    // Channels 0 and 3 pick x and w of the occlusion vector set below, 0.1 and 0.4. The others
    // name no lane and must read as 1, not as memory beside the vector.
    const int32_t channels[] = {-1, 0, 3, 4, 7, -5};
    const float expected[] = {1.0f, 0.1f, 0.4f, 1.0f, 1.0f, 1.0f};
    for (int32_t channel : channels)
        scene.Add(2, Vector3f(1, 0, 0)).bakingOutput[1] = channel;
    // Created on the heap because the sheet is reference counted; the Release at the end gives
    // back the reference made here.
    ShaderPropertySheet* sheet = ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    sheet->SetVector(MakeBuiltinVectorName(kBuiltinVecProbesOcclusion), Vector4f(0.1f, 0.2f, 0.3f, 0.4f), 0);
    ForwardLightSettings settings;
    // The vertex-lit flag gives all six lights a slot without any fading, and the probe mode
    // shifted in beside it makes the packing read the occlusion from the renderer's sheet.
    settings.flags = ForwardLightSettings::kVertexLitPass | (uint32_t(ForwardLightSettings::kProbeModeFromRenderer) << ForwardLightSettings::kProbeModeShift);
    std::vector<ForwardLightInput> list;
    for (int i = 0; i < 6; ++i)
        list.push_back({i, 1.0f});
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const ForwardLightsBlock& block = Pack(buffer, list, scene, settings, sheet);
    ASSERT_EQ(block.vertexLightCount, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(block.GetLightOcclusions()[i], expected[i]) << "channel " << channels[i];
    sheet->Release();
}

// A probe-lit object's block: its SH is the blend's (no ambient term, nothing from lights that
// all went to pixels), and each light's occlusion is the blend's for its probe-occlusion index
// when the probes carry occlusion; without the probe-occlusion flag every light reads 1.
TEST(ForwardLights, AProbeLitObjectTakesTheBlendsSHAndOcclusions)
{
    ForwardScene scene;
    // Slot 0 of the baking output is the light's probe-occlusion index: 7, 3 and -1 here. Render
    // mode 1 marks the lights as always per pixel.
    scene.Add(2, Vector3f(1, 0, 0), 1).bakingOutput[0] = 7;
    scene.Add(2, Vector3f(0, 1, 0), 1).bakingOutput[0] = 3;
    scene.Add(2, Vector3f(0, 0, 1), 1).bakingOutput[0] = -1;
    BlendedLightProbes blend;
    blend.sh.Clear();
    blend.sh.sh[0] = 0.25f;
    blend.sh.sh[9] = 0.5f;
    // The blend holds one entry: lights with index 7 get 0.3. Index 3 has no entry and -1 means no
    // index, so both read as 1.
    blend.occlusionLightIndices[0] = 7;
    blend.occlusions[0] = 0.3f;
    blend.occlusionLightCount = 1;
    ForwardProbeLighting probes;
    probes.blend = &blend;
    ForwardLightSettings settings;
    settings.maxPixelLights = 4;
    settings.ambientSH.Clear();
    // A large ambient value, so that adding it to the blend's SH by mistake could not go
    // unnoticed.
    settings.ambientSH.sh[0] = 9.0f;
    settings.flags = uint32_t(4) << ForwardLightSettings::kProbeModeShift;
    const std::vector<ForwardLightInput> list = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}};
    ForwardObjectData object;
    object.worldBounds = &kObject;
    for (bool occlusionAvailable : {true, false})
    {
        settings.probeFlags = occlusionAvailable ? ForwardLightSettings::kProbeOcclusionAvailable : 0u;
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        // Called directly, since the Pack helper passes no probe lighting.
        const ForwardPackedLights packed = PackForwardObjectLights(buffer, list.data(), int32_t(list.size()), scene.active, object, nullptr,
                                                                   false, settings, 0.0f, &probes);
        const ForwardLightsBlock& block = ForwardLightsBlock::At(buffer, packed.offset);
        // Three lights in four pixel slots: none is left over, so nothing but the blend can reach
        // the SH compared below.
        ASSERT_EQ(block.pixelLightCount, 3);
        Vector4f expected[SphericalHarmonicsL2::kShaderConstantCount];
        blend.sh.GetShaderConstants(expected);
        ExpectSHEqual(block.shConstants, expected, "the blend's SH alone");
        float occlusions[3] = {1.0f, 1.0f, 1.0f};
        for (int i = 0; i < 3; ++i)
        {
            const ActiveLight* light = block.GetLights()[i];
            const float of = light == scene.Record(0) && occlusionAvailable ? 0.3f : 1.0f;
            occlusions[i] = block.GetLightOcclusions()[i];
            EXPECT_FLOAT_EQ(occlusions[i], of) << "light " << i << (occlusionAvailable ? "" : " without the flag");
        }
    }
}

// A light's rects become the pass's scissor: in pixels of the viewport (its origin added,
// rounded as viewports are), the current eye's alone without single-pass stereo, the union of
// both eyes' (an empty eye left out; side by side moved by half the caller's width) for both eyes
// with it.
TEST(LightScissor, TheLightsRectsBecomeThePixelScissorOfItsPass)
{
    struct Case
    {
        const char* what;
        int stereoMode;
        // One rect for each eye, as x, y, width and height in fractions of the viewport.
        Vector4f rects[2];
        Rectf viewport;
        int width;
        GfxDisplayRect expected;
    };
    // The first case is x = 10 + 0.25 x 200 = 60, y = 20 + 0.5 x 100 = 70, size 100 x 25; the
    // second eye's full rect must not count in mono. In the second, the right edge 0.433 x 101 =
    // 43.7 becomes 44 and the left 10.1 becomes 10, a width of 34. In the united case the eyes
    // reach 50 and 75, so the rect ends at 75; side by side then adds 200 / 2 = 100 to x.
    const Case cases[] = {
        {"mono, the viewport's origin added", kSinglePassStereoNone, {Vector4f(0.25f, 0.5f, 0.5f, 0.25f), Vector4f(0, 0, 1, 1)},
         Rectf(10, 20, 200, 100), 200, {60, 70, 100, 25}},
        {"mono, edges rounded", kSinglePassStereoNone, {Vector4f(0.1f, 0.1f, 0.333f, 0.333f), Vector4f(0, 0, 0, 0)}, Rectf(0, 0, 101, 101), 101,
         {10, 10, 34, 34}},
        {"instanced stereo, both eyes united", kSinglePassStereoInstancing, {Vector4f(0, 0, 0.5f, 0.5f), Vector4f(0.25f, 0.25f, 0.5f, 0.5f)},
         Rectf(0, 0, 100, 100), 100, {0, 0, 75, 75}},
        {"instanced stereo, an empty eye does not widen", kSinglePassStereoInstancing, {Vector4f(0, 0, 0, 0), Vector4f(0.5f, 0.5f, 0.25f, 0.25f)},
         Rectf(0, 0, 100, 100), 100, {50, 50, 25, 25}},
        {"side by side, moved by half the width", kSinglePassStereoSideBySide, {Vector4f(0, 0, 0.5f, 0.5f), Vector4f(0.25f, 0.25f, 0.5f, 0.5f)},
         Rectf(0, 0, 100, 100), 200, {100, 0, 75, 75}},
        {"side by side, a width under one moves nothing", kSinglePassStereoSideBySide, {Vector4f(0, 0, 0.5f, 0.5f), Vector4f(0, 0, 0, 0)},
         Rectf(0, 0, 100, 100), -4, {0, 0, 50, 50}},
    };
    auto same = [](const GfxDisplayRect& a, const GfxDisplayRect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingGfxDevice device;
        device.SetSinglePassStereoMode(c.stereoMode);
        const GfxDisplayRect set = SetLightScissorRect(c.rects, true, c.viewport, c.width, device);
        EXPECT_TRUE(same(set, c.expected)) << set.x << " " << set.y << " " << set.width << " " << set.height;
        // A state that remembers the rect gives the same one the first time and the next.
        LightPassState state;
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_TRUE(same(SetLightScissorRect(c.rects, true, c.viewport, c.width, device, state), c.expected)) << "remembered, pass " << pass;
        // Without single-pass stereo the rect goes to the device's own scissor; with it, to the
        // scissor of each eye, and both eyes get the same united rect.
        if (c.stereoMode == kSinglePassStereoNone)
        {
            EXPECT_TRUE(device.IsScissorEnabled());
            EXPECT_TRUE(same(device.GetScissorRect(), c.expected));
        }
        else
            for (int eye = 0; eye < 2; ++eye)
                EXPECT_TRUE(same(device.GetSinglePassStereo().GetEyeScissorRect(eye), c.expected)) << "eye " << eye;
    }

    // The same light rects on another viewport are another pixel rect.
    {
        RecordingGfxDevice device;
        LightPassState state;
        const Vector4f rects[2] = {Vector4f(0.25f, 0.5f, 0.5f, 0.25f), Vector4f(0, 0, 1, 1)};
        EXPECT_TRUE(same(SetLightScissorRect(rects, true, Rectf(10, 20, 200, 100), 200, device, state), GfxDisplayRect{60, 70, 100, 25}));
        // The state has just stored these light rects for the other viewport. Had it looked only
        // at the light it would return 60, 70, 100, 25 again; here 0.25 and 0.5 of 100 give 25 and
        // 50.
        EXPECT_TRUE(same(SetLightScissorRect(rects, true, Rectf(0, 0, 100, 100), 100, device, state), GfxDisplayRect{25, 50, 50, 25}));
        EXPECT_TRUE(same(device.GetScissorRect(), GfxDisplayRect{25, 50, 50, 25}));
    }

    RecordingGfxDevice device;
    EnableLightScissor(true, GfxDisplayRect{1, 2, 3, 4}, device);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_TRUE(same(device.GetScissorRect(), GfxDisplayRect{1, 2, 3, 4}));
    // Disabling takes a rect as well, but only switches the scissor off.
    EnableLightScissor(false, GfxDisplayRect{1, 2, 3, 4}, device);
    EXPECT_FALSE(device.IsScissorEnabled());
}

// A state that remembers light scissors is asked for more light rects than it remembers, each on
// two viewports, in an order that comes back to pairs it holds (one light rect held on both
// viewports, the later one asked for first) and to ones it has forgotten, with no light set up
// through it, with each rect's own light set up just before (as an additive light's pass does) and
// with another light set up just before: each call must give the pixel rect the light's rect makes
// on that viewport.
TEST(LightScissor, ARememberedLightScissorIsThatOfItsLightRectOnItsViewport)
{
    // The state also keeps what pixel light set-ups leave in it, so the three choices test whether
    // a set-up just before can mislead the scissor lookup.
    enum SetUpBefore
    {
        kNoLight,
        kItsLight,
        kAnotherLight
    };
    std::vector<std::array<Vector4f, 2>> lights;
    std::vector<std::unique_ptr<TestLightRecord>> records;
    for (int i = 0; i < LightPassState::kRememberedScissors + 3; ++i)
    {
        // Position and width change with i, from (0, 0.5, 0.25) to (0.05, 0.47, 0.26) and so on,
        // so two lights do not share a rect and a wrong match shows in the pixels.
        lights.push_back({Vector4f(0.05f * float(i), 0.5f - 0.03f * float(i), 0.25f + 0.01f * float(i), 0.125f), Vector4f(0, 0, 1, 1)});
        records.push_back(std::make_unique<TestLightRecord>(2, Vector3f(float(i), 0, 0)));
    }
    const Rectf viewports[2] = {Rectf(10, 20, 200, 100), Rectf(0, 0, 640, 480)};
    const int count = int(lights.size());
    for (SetUpBefore before : {kNoLight, kItsLight, kAnotherLight})
    {
        // A new device and state for each choice, so nothing remembered under one of them helps or
        // harms the next.
        RecordingGfxDevice device;
        ShaderKeywordSet keywords;
        LightPassState state{&device.GetBuiltinParamValues(), &keywords, nullptr};
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 2 * count; ++i)
            {
                // The middle round goes from the last light to the first and asks for each twice
                // in a row, since (2 * count - 1 - i) / 2 gives the same light for i = 0 and 1.
                // The other rounds jump by two and three: 0, 2, 5, 7, 10, wrapped at the count.
                const int which = round == 1 ? (2 * count - 1 - i) / 2 : (i * 5 / 2) % count;
                // Neighbouring calls alternate between the viewports, so in the middle round one
                // light is asked for on both in succession. Adding the round swaps which of them
                // comes first.
                const Rectf& viewport = viewports[(i + round) % 2];
                SCOPED_TRACE(testing::Message() << "set-up " << before << ", round " << round << ", light " << which << ", viewport " << (i + round) % 2);
                if (before != kNoLight)
                    SetupPixelLightShaderParams(**records[size_t(before == kItsLight ? which : (which + i + 1) % count)], state, nullptr, nullptr, 1.0f);
                // The call without a state computes the rect from scratch and serves as the
                // reference for the remembering call after it, with the same arguments.
                const GfxDisplayRect expected = SetLightScissorRect(lights[size_t(which)].data(), true, viewport, 640, device);
                const GfxDisplayRect set = SetLightScissorRect(lights[size_t(which)].data(), true, viewport, 640, device, state);
                EXPECT_EQ(set.x, expected.x);
                EXPECT_EQ(set.y, expected.y);
                EXPECT_EQ(set.width, expected.width);
                EXPECT_EQ(set.height, expected.height);
                EXPECT_EQ(device.GetScissorRect().x, expected.x);
                EXPECT_EQ(device.GetScissorRect().width, expected.width);
            }
    }
}
