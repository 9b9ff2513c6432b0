// The forward loop's shadow receivers: which lights get a record and what bounds each collects,
// the maps the records then reuse or ask for, the receiving draw-state bit and the published fade.
#include "Runtime/Camera/RenderLoops/ForwardShadowReceivers.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// A light of the given type and place whose shadows are on (type 1) or off, as the culling would
// have listed it.
struct ShadowTestLight
{
    TestLightRecord data;
    ActiveLight active;
    ShadowTestLight(int32_t type, const Vector3f& position, float range, int32_t shadowType, bool visibleToShadows, int32_t instanceID)
        : data(type, position, Vector3f(0.0f, 0.0f, 1.0f), range)
    {
        data->m_Shadows.m_Type = shadowType;
        data->lightInstanceID = instanceID;
        // The culling entry refers to the record held in data, so a test light has to outlive the
        // receivers that collect it.
        active.lightData = data.Get();
        active.type = type;
        active.position = position;
        active.range = range;
        // Set apart from m_Type: a light may have shadows on and still be left out by shadow
        // culling, and a record needs both. The additive cases turn off one at a time.
        active.castsShadows = visibleToShadows;
    }
};

// A camera at the origin looking along +z with shadows out to 20.
ShadowCullData CameraShadow()
{
    ShadowCullData shadow;
    shadow.position = Vector3f(0.0f, 0.0f, 0.0f);
    shadow.viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    // The depth limit the additive cases work against: a light at z 25 with range 5 starts at 20
    // and is still in, one at 25.5 starts at 20.5 and is out.
    shadow.shadowDistance = 20.0f;
    return shadow;
}

// Compares component by component with non-fatal checks, so one run reports each side that is off.
// EXPECT_FLOAT_EQ allows a few units in the last place, which the sums and margins may need.
void ExpectBounds(const MinMaxAABB& bounds, const Vector3f& min, const Vector3f& max)
{
    EXPECT_FLOAT_EQ(bounds.min.x, min.x);
    EXPECT_FLOAT_EQ(bounds.min.y, min.y);
    EXPECT_FLOAT_EQ(bounds.min.z, min.z);
    EXPECT_FLOAT_EQ(bounds.max.x, max.x);
    EXPECT_FLOAT_EQ(bounds.max.y, max.y);
    EXPECT_FLOAT_EQ(bounds.max.z, max.z);
}

// The boxes are given as centre and half size: this one spans (-1, -1, 4) to (1, 1, 6).
const AABB kBoxA(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
// Spans (3, -2, 7) to (5, 2, 9). It sticks out of kBoxA in +x, both ways in y and in +z, so a
// union that skips an axis gives other numbers.
const AABB kBoxB(Vector3f(4.0f, 0.0f, 8.0f), Vector3f(1.0f, 2.0f, 1.0f));
} // namespace

TEST(ForwardShadowReceiversTest, MainLightCollectsEveryReceiverAndAnotherMainLightGetsItsOwnRecord)
{
    ShadowTestLight sun(1, Vector3f(0, 10, 0), 10.0f, 1, true, 1);
    // Equal to the sun in all but the instance ID, so the moon's own record cannot come from a
    // different type, place or range.
    ShadowTestLight moon(1, Vector3f(0, 10, 0), 10.0f, 1, true, 2);
    ShadowTestLight unshadowed(1, Vector3f(0, 10, 0), 10.0f, 0, true, 3);
    const ShadowCullData shadow = CameraShadow();
    ForwardShadowReceivers receivers;

    // A main light with shadow type 0 leaves the set empty even though a receiver was offered and
    // both switches are on.
    AddForwardShadowReceiver(receivers, kBoxA, &unshadowed.active, nullptr, 0, true, true, shadow);
    EXPECT_FALSE(receivers.HasAny());

    AddForwardShadowReceiver(receivers, kBoxA, &sun.active, nullptr, 0, true, true, shadow);
    AddForwardShadowReceiver(receivers, kBoxB, &sun.active, nullptr, 0, true, true, shadow);
    // The main record is already the sun's, so a second main light does not replace it or widen
    // its bounds; it goes to the additional records.
    AddForwardShadowReceiver(receivers, kBoxB, &moon.active, nullptr, 0, true, true, shadow);
    ASSERT_EQ(receivers.main.light, &sun.active);
    // The union of both boxes: x from A's -1 to B's 5, y from B's -2 to 2, z from A's 4 to B's 9.
    ExpectBounds(receivers.main.receiverBounds, Vector3f(-1, -2, 4), Vector3f(5, 2, 9));
    ASSERT_EQ(receivers.additional.size(), 1u);
    EXPECT_EQ(receivers.additional[0].light, &moon.active);
    // The moon was offered with kBoxB alone, so its bounds are that box and take nothing from the
    // sun's receivers.
    ExpectBounds(receivers.additional[0].receiverBounds, kBoxB.GetMin(), kBoxB.GetMax());
}

TEST(ForwardShadowReceiversTest, AdditiveLightsGetRecordsOnlyWhereTheyCanShadowTheReceivers)
{
    const ShadowCullData shadow = CameraShadow();
    struct Case
    {
        const char* what;
        int32_t type;
        Vector3f position;
        float range;
        int32_t shadowType;
        bool visibleToShadows;
        bool localLightShadows;
        bool additiveSubShader;
        bool expectRecord;
    };
    // The first row meets every condition and the rows that expect no record each break one. The
    // reach is the light's depth less its range: 25 - 5 = 20 equals the shadow distance and
    // counts, 25.5 - 5 = 20.5 does not. The directional row would start at 499 by that sum and
    // still gets its record, so the depth limit does not apply to type 1.
    const Case cases[] = {
        {"a point light in view", 2, Vector3f(0, 0, 10), 5.0f, 1, true, true, true, true},
        {"its reach starting at the shadow distance", 2, Vector3f(0, 0, 25), 5.0f, 1, true, true, true, true},
        {"its reach starting beyond the shadow distance", 2, Vector3f(0, 0, 25.5f), 5.0f, 1, true, true, true, false},
        {"a directional light at any depth", 1, Vector3f(0, 0, 500), 1.0f, 1, true, true, true, true},
        {"a light without shadows", 2, Vector3f(0, 0, 10), 5.0f, 0, true, true, true, false},
        {"a light shadow culling left out", 2, Vector3f(0, 0, 10), 5.0f, 1, false, true, true, false},
        {"local-light shadows off", 2, Vector3f(0, 0, 10), 5.0f, 1, true, false, true, false},
        {"a subshader without additive lights", 2, Vector3f(0, 0, 10), 5.0f, 1, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case next to the receivers, whose records hold a pointer to its
        // active entry.
        ShadowTestLight light(c.type, c.position, c.range, c.shadowType, c.visibleToShadows, 7);
        const ActiveLight* additive[] = {&light.active};
        ForwardShadowReceivers receivers;
        AddForwardShadowReceiver(receivers, kBoxA, nullptr, additive, 1, c.localLightShadows, c.additiveSubShader, shadow);
        // The second receiver has to find the record the first one made and grow it; a record per
        // call would make the size 2.
        AddForwardShadowReceiver(receivers, kBoxB, nullptr, additive, 1, c.localLightShadows, c.additiveSubShader, shadow);
        EXPECT_EQ(receivers.main.light, nullptr);
        // Fatal on a mismatch, because the bounds check below indexes record 0.
        ASSERT_EQ(receivers.additional.size(), c.expectRecord ? 1u : 0u);
        if (c.expectRecord)
            ExpectBounds(receivers.additional[0].receiverBounds, Vector3f(-1, -2, 4), Vector3f(5, 2, 9));
    }
}

TEST(ForwardShadowReceiversTest, TheMainShadowedLightAmongTheAdditiveOnesKeepsOneRecord)
{
    ShadowTestLight sun(1, Vector3f(0, 10, 0), 10.0f, 1, true, 1);
    ShadowTestLight lamp(2, Vector3f(0, 0, 10), 5.0f, 1, true, 2);
    // The sun is both the main light and an additive one, and the lamp is listed twice. Three
    // entries thus come down to the main record and a single additional one.
    const ActiveLight* additive[] = {&sun.active, &lamp.active, &lamp.active};
    ForwardShadowReceivers receivers;
    AddForwardShadowReceiver(receivers, kBoxA, &sun.active, additive, 3, true, true, CameraShadow());
    EXPECT_EQ(receivers.main.light, &sun.active);
    ASSERT_EQ(receivers.additional.size(), 1u);
    EXPECT_EQ(receivers.additional[0].light, &lamp.active);
    // Comparing addresses shows that Find returns the stored record itself, whether it is the main
    // one or an additional one, so a caller can write through it.
    EXPECT_EQ(receivers.Find(&lamp.active), &receivers.additional[0]);
    EXPECT_EQ(receivers.Find(&sun.active), &receivers.main);
}

TEST(ForwardShadowReceiversTest, RecordsReuseCachedMapsAndAskForOthersOverGrownBounds)
{
    ShadowTestLight sun(1, Vector3f(0, 10, 0), 10.0f, 1, true, 11);
    ShadowTestLight cached(2, Vector3f(0, 0, 10), 5.0f, 1, true, 12);
    ShadowTestLight fresh(2, Vector3f(0, 0, 12), 5.0f, 1, true, 13);
    // The cache is keyed by the light's instance ID: storing under 12 below serves the light
    // called cached, while 11 and 13 find nothing.
    ShadowMapCache* cache = ShadowMapCache::Create();
    CachedShadowMap stored;
    // A marker value, read back through the record to show that the map found is the one stored
    // here.
    stored.valueA = 5;
    ASSERT_TRUE(cache->Store(stored, 12));

    const ActiveLight* additive[] = {&cached.active, &fresh.active};
    ForwardShadowReceivers receivers;
    AddForwardShadowReceiver(receivers, kBoxA, &sun.active, additive, 2, true, true, CameraShadow());
    // True because at least one record still needs a map; here the sun and the fresh light ask
    // while the cached one does not.
    EXPECT_TRUE(RequestForwardShadowMaps(receivers, cache));

    EXPECT_EQ(receivers.main.cachedMap, nullptr);
    EXPECT_TRUE(receivers.main.requestsMap);
    // The margin widens the request on both sides of each axis, so the box asked for is larger by
    // twice the margin in x, y and z.
    const Vector3f m(kShadowReceiverMargin, kShadowReceiverMargin, kShadowReceiverMargin);
    ExpectBounds(receivers.main.requestBounds, kBoxA.GetMin() - m, kBoxA.GetMax() + m);
    // The grown box goes into requestBounds; the collected bounds stay as they were.
    ExpectBounds(receivers.main.receiverBounds, kBoxA.GetMin(), kBoxA.GetMax());
    ASSERT_EQ(receivers.additional.size(), 2u);
    // Fatal when null, since the next check reads through the pointer.
    ASSERT_NE(receivers.additional[0].cachedMap, nullptr);
    EXPECT_EQ(receivers.additional[0].cachedMap->valueA, 5u);
    EXPECT_FALSE(receivers.additional[0].requestsMap);
    EXPECT_EQ(receivers.additional[1].cachedMap, nullptr);
    EXPECT_TRUE(receivers.additional[1].requestsMap);
    // Comes after the last read through a cachedMap pointer, as the records do not own the maps
    // they found.
    ShadowMapCache::Destroy(cache);
}

TEST(ForwardShadowReceiversTest, AMainLightWithoutReceiversAsksForNoMapAndIsDropped)
{
    ShadowTestLight sun(1, Vector3f(0, 10, 0), 10.0f, 1, true, 21);
    ForwardShadowReceivers receivers;
    // Set by hand instead of through AddForwardShadowReceiver, so the record has a light but its
    // bounds never took in a box.
    receivers.main.light = &sun.active;
    // No cache is needed here: neither a main light without receivers nor the empty set below has
    // a map to look up.
    EXPECT_FALSE(RequestForwardShadowMaps(receivers, nullptr));
    EXPECT_EQ(receivers.main.light, nullptr);
    EXPECT_FALSE(receivers.main.requestsMap);

    ForwardShadowReceivers none;
    EXPECT_FALSE(RequestForwardShadowMaps(none, nullptr));
}

TEST(ForwardShadowReceiversTest, TheReceivingBitNeedsDrawnShadowsAReceiverAndTheShadowRegion)
{
    CullingRegion region;
    region.isSphere = true;
    // A sphere centred in kBoxA with radius 2, so it reaches z 7 at most; the outside box begins
    // at z 49.
    region.planeOrSphere = Vector4f(0.0f, 0.0f, 5.0f, 2.0f);
    const AABB inside = kBoxA;
    const AABB outside(Vector3f(0.0f, 0.0f, 50.0f), Vector3f(1.0f, 1.0f, 1.0f));
    struct Case
    {
        bool drawShadows;
        bool receives;
        // A pointer to one of the two boxes above, which lets the failure message tell them apart
        // by address.
        const AABB* bounds;
        uint32_t expected;
    };
    // The first row meets all three conditions and each later row breaks exactly one, so a dropped
    // condition fails in a row of its own.
    const Case cases[] = {
        {true, true, &inside, kForwardStateReceivesShadows},
        {false, true, &inside, 0u},
        {true, false, &inside, 0u},
        {true, true, &outside, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForwardReceiverStateBit(c.drawShadows, c.receives, region, *c.bounds), c.expected)
            << c.drawShadows << c.receives << (c.bounds == &inside);
    // Pins the bit's place as well as its name: the cases above would still pass if the constant
    // moved to another bit.
    EXPECT_EQ(kForwardStateReceivesShadows, 1u << 17);
}

TEST(ForwardShadowReceiversTest, TheFadeCentreAndTypeArePublishedAndTheFadeValuesReturned)
{
    int slot = -1;
    // Fatal when the name is unknown, because slot stays unusable as an index into the published
    // vectors.
    ASSERT_TRUE(FindBuiltinVector("zelko_ShadowFadeCenterAndType", slot));
    struct Case
    {
        bool stable;
        Vector4f expectedCenterAndType;
        float expectedFade;
    };
    // With the cull sphere in use, w is 1 and the second fade value is the sphere's radius, 7.5;
    // without it w is 0 and the value is the shadow distance, 20. The centre is published in both
    // cases.
    const Case cases[] = {
        {true, Vector4f(1.0f, 2.0f, 3.0f, 1.0f), 7.5f},
        {false, Vector4f(1.0f, 2.0f, 3.0f, 0.0f), 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stable);
        // A new device for each case, so a value published by the case before cannot satisfy this
        // one.
        RecordingGfxDevice device;
        ShadowCullData shadow = CameraShadow();
        shadow.cullSphereCenter = Vector3f(1.0f, 2.0f, 3.0f);
        shadow.cullSphereRadius = 7.5f;
        shadow.useCullSphere = c.stable ? 1 : 0;
        // Neither expected value is negative, so an entry that was not written shows up as -1.
        float fade[2] = {-1.0f, -1.0f};
        PublishForwardShadowFade(device, shadow, fade);
        const Vector4f& published = device.GetBuiltinParamValues().vectors[slot];
        EXPECT_EQ(published.x, c.expectedCenterAndType.x);
        EXPECT_EQ(published.y, c.expectedCenterAndType.y);
        EXPECT_EQ(published.z, c.expectedCenterAndType.z);
        EXPECT_EQ(published.w, c.expectedCenterAndType.w);
        EXPECT_EQ(fade[0], 20.0f);
        EXPECT_EQ(fade[1], c.expectedFade);
    }
}

// What a light's lit pass binds from a record with a map: the matrices, the map in the sheet
// (a cube map for a point light), the fade with the light's strength, the texel offsets of the
// map's size, the point light's position, range and face projection, and the keyword of the
// light's kind; a record without a map (or none) only clears the keywords.
TEST(ForwardShadowReceiversTest, BindingALightsShadowsSetsItsMapValuesAndTheKeywordOfItsKind)
{
    struct Case
    {
        const char* what;
        int32_t lightType;
        bool hasMap;
        bool collected;
        int32_t dimension;
        // -1 stands for no keyword: it matches no index in the loop below, so all of the kinds are
        // then expected to be off.
        int keyword;
    };
    const Case cases[] = {
        {"directional: the collected texture", 1, true, true, 2, kShaderKeywordShadowsScreen},
        // Where the tier's cascades are off nothing was collected: the bound map is the light's
        // depth map, which a receiver must compare at its own coordinate, not read on screen.
        {"directional: its depth map, not collected", 1, true, false, 2, kShaderKeywordShadowsDepth},
        {"spot: its depth map", 0, true, false, 2, kShaderKeywordShadowsDepth},
        {"point: its cube map", 2, true, false, 4, kShaderKeywordShadowsCube},
        {"a record without a map", 0, false, false, 2, -1},
    };
    const FastPropertyName shadowMapName(FastPropertyName::Make("_ShadowMapTexture"));
    // Looks a built-in vector up by name. The lambda returns a reference, which rules out a fatal
    // ASSERT, so an unknown name is reported and slot 0 is used to keep the index in bounds.
    auto builtin = [](BuiltinShaderParamValues& values, const char* name) -> Vector4f& {
        int slot = -1;
        EXPECT_TRUE(FindBuiltinVector(name, slot)) << name;
        return values.vectors[slot < 0 ? 0 : slot];
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShadowTestLight light(c.lightType, Vector3f(1, 2, 3), 10.0f, 1, true, 7);
        light.data->m_Shadows.m_Strength = 0.75f;
        light.data->m_Shadows.m_Bias = 0.05f;
        light.data->m_Shadows.m_NearPlane = 0.2f;
        ForwardShadowedLight record;
        record.light = &light.active;
        record.hasMap = c.hasMap;
        record.mapIsScreenSpace = c.collected;
        record.mapTextureID = 42;
        record.mapDimension = c.dimension;
        // Width and height differ so that swapped texel offsets give other numbers.
        record.mapWidth = 256;
        record.mapHeight = 128;
        // Only matrix 1 is given a translation here, with three different components, so a wrong
        // matrix or a wrong row does not read back as 6.
        record.worldToShadow[1].SetTranslate(Vector3f(5, 6, 7));
        ForwardShadowBindValues values;
        values.cameraFar = 100.0f;
        values.fadeValues[0] = 40.0f;
        values.fadeValues[1] = 40.0f;
        values.shadowProjection = 1;

        RecordingGfxDevice device;
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        // Cleared before the bind, so the 1 expected below can only come from BindForwardShadows
        // marking the values it wrote.
        builtins.dirty = 0;
        ShaderKeywordSet keywords;
        // Switched on beforehand to tell the two paths apart: binding a map leaves it on, while a
        // record without a map clears it.
        keywords.Enable(kShaderKeywordShadowsSingleCascade);
        ShaderPropertySheet sheet(kMemTempAlloc);
        BindForwardShadows(&record, values, builtins, keywords, sheet);
        // The screen keyword is checked because its index lies between the depth and cube ones.
        // Each kind is compared, so a second keyword left on fails too.
        for (int k = kShaderKeywordShadowsDepth; k <= kShaderKeywordShadowsCube; ++k)
            EXPECT_EQ(keywords.IsEnabled(k), k == c.keyword) << k;
        // The single-cascade keyword is the map's own choice: only clearing turns it off.
        EXPECT_EQ(keywords.IsEnabled(kShaderKeywordShadowsSingleCascade), c.hasMap);
        const int offset = sheet.FindTextureValueOffset(shadowMapName);
        // Without a map the sheet gets no texture, which a negative offset shows, and the values
        // checked further down are not bound.
        if (!c.hasMap)
        {
            EXPECT_LT(offset, 0);
            continue;
        }
        EXPECT_EQ(builtins.dirty, 1);
        ASSERT_GE(offset, 0);
        EXPECT_EQ(sheet.GetTextureBindingAt(offset).textureID, 42u);
        EXPECT_EQ(sheet.GetTextureBindingAt(offset).dimension, c.dimension);
        int matrix = -1;
        ASSERT_TRUE(FindBuiltinMatrix("zelko_WorldToShadow1", matrix));
        // Row 1, column 3 holds the y part of the translation (5, 6, 7).
        EXPECT_EQ(builtins.matrices[matrix].Get(1, 3), 6.0f);
        Vector4f fade;
        // Uses the same far plane, strength and fade values as the bind, so both built-ins must
        // hold this very vector. The check on x pins the result by number: 1 - 0.75 = 0.25.
        ComputeShadowFadeValues(100.0f, fade, 0.75f, 40.0f, 40.0f);
        EXPECT_EQ(builtin(builtins, "_LightShadowData"), fade);
        EXPECT_EQ(builtin(builtins, "zelko_LightmapFade"), fade);
        EXPECT_FLOAT_EQ(fade.x, 0.25f);
        // Half a texel along each axis: 0.5 / 256 = 0.001953125 and 0.5 / 128 = 0.00390625. Offset
        // 0 is negative in both axes and offset 3 positive in both, opposite corners of one texel.
        EXPECT_EQ(builtin(builtins, "_ShadowOffsets0"), Vector4f(-0.5f / 256.0f, -0.5f / 128.0f, 0.0f, 0.0f));
        EXPECT_EQ(builtin(builtins, "_ShadowOffsets3"), Vector4f(0.5f / 256.0f, 0.5f / 128.0f, 0.0f, 0.0f));
        if (c.lightType == 2)
        {
            // far 10.1, near the light's own 0.2 (above its tenth of a metre's floor).
            const float f = 10.1f, n = 0.2f;
            // The last component is the reciprocal of the range, 1 / 10 = 0.1, not the range
            // itself.
            EXPECT_EQ(builtin(builtins, "_LightPositionRange"), Vector4f(1.0f, 2.0f, 3.0f, 0.1f));
            const Vector4f projection = builtin(builtins, "_LightProjectionParams");
            // With these numbers x is 10.1 / -9.9, about -1.0202, and y is 2.02 / -9.9, about
            // -0.2040. For a distance d, y / d - x is then 0 at the near plane 0.2 and 1 at the
            // far plane 10.1.
            EXPECT_FLOAT_EQ(projection.x, f / (n - f));
            EXPECT_FLOAT_EQ(projection.y, f * n / (n - f));
            // The light's own shadow bias, set to 0.05 above.
            EXPECT_FLOAT_EQ(projection.z, 0.05f);
            EXPECT_FLOAT_EQ(projection.w, 0.97f);
        }
    }
}

// The cached record says whether its map was collected, and the record the draws read takes that
// with the map: a collected sun binds the screen-space keyword, the sun's own depth map the
// depth-map keyword, each with its own texture.
TEST(ForwardShadowReceiversTest, ACachedSunMapBindsTheScreenKeywordOnlyWhenItWasCollected)
{
    // Remembered so that the end of the test takes the registry down only if it was not there
    // before, leaving the process as other tests expect it.
    const bool hadRegistry = IsRenderTextureRegistryCreated();
    CreateRenderTextureRegistry();
    for (const bool collected : {true, false})
    {
        SCOPED_TRACE(collected ? "collected" : "the depth map");
        RenderTexture* texture = CreateObject<RenderTexture>();
        CachedShadowMap stored;
        stored.shadowMap = texture;
        stored.screenSpace = collected;
        ShadowTestLight sun(1, Vector3f(0, 10, 0), 10.0f, 1, true, 11);
        ForwardShadowedLight record;
        record.light = &sun.active;
        record.cachedMap = &stored;
        // Has to run before the bind, which works from the record's own map fields: the test above
        // binds records that never had a cachedMap.
        TakeCachedForwardShadowMap(record);
        EXPECT_TRUE(record.hasMap);
        EXPECT_EQ(record.mapIsScreenSpace, collected);

        RecordingGfxDevice device;
        ShaderKeywordSet keywords;
        ShaderPropertySheet sheet(kMemTempAlloc);
        // Default bind values are enough, as only the keywords and the texture are checked here.
        BindForwardShadows(&record, ForwardShadowBindValues(), device.GetBuiltinParamValues(), keywords, sheet);
        EXPECT_EQ(keywords.IsEnabled(kShaderKeywordShadowsScreen), collected);
        EXPECT_EQ(keywords.IsEnabled(kShaderKeywordShadowsDepth), !collected);
        const int offset = sheet.FindTextureValueOffset(FastPropertyName(FastPropertyName::Make("_ShadowMapTexture")));
        ASSERT_GE(offset, 0);
        EXPECT_EQ(sheet.GetTextureBindingAt(offset).textureID, uint32_t(texture->GetTextureID()));
        // Destroyed after the last check, which still asks the texture for its ID; stored and
        // record keep their pointers to the end of the pass but are not read again.
        DestroyObjectImmediately(texture);
    }
    if (!hadRegistry)
        DestroyRenderTextureRegistry();
}
