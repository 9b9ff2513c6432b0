/*
 * Collects the lights that cast shadows on a forward list's objects, decides which of them need a
 * shadow map rendered, and binds one light's map for a draw. AddForwardShadowReceiver grows a box
 * per light from the bounds of the nodes it lights; RequestForwardShadowMaps then looks each light
 * up in the cache or turns its box into a request. TakeCachedForwardShadowMap copies a cache hit
 * into its record, so it has to follow the request step, which sets cachedMap. BindForwardShadows
 * reads the finished record. Records are keyed by the light's address and keep that pointer, so
 * the ActiveLight objects must stay in place while the records are used.
 */
#include "Runtime/Camera/RenderLoops/ForwardShadowReceivers.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

namespace
{
constexpr int32_t kDirectionalLight = 1;

// Encapsulating both extreme corners is enough to cover the whole axis-aligned box.
void GrowBy(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetMin());
    bounds.Encapsulate(box.GetMax());
}

// A light without a record yet gets one when it is directional or when the nearest point of its
// reach along the view lies within the shadow distance (nothing of it beyond can be shadowed).
bool MayMakeRecord(const ActiveLight& light, const ShadowCullData& shadow)
{
    if (light.type == kDirectionalLight)
        return true;
    // Depth is measured along the view direction from the shadow position, so a light behind it
    // gives a negative value and passes. With a shadow distance of 50, a light at depth 60 with
    // range 15 passes (60 - 15 = 45), while one with range 5 does not (55).
    const float depth = Dot(light.position - shadow.position, shadow.viewDirection);
    return depth - light.range <= shadow.shadowDistance;
}

// An existing record grows without a second distance test; MayMakeRecord only decides whether a
// new one is made.
void GrowRecord(ForwardShadowReceivers& receivers, const ActiveLight& light, const AABB& nodeBounds, const ShadowCullData& shadow)
{
    if (ForwardShadowedLight* record = receivers.Find(&light))
    {
        GrowBy(record->receiverBounds, nodeBounds);
        return;
    }
    if (!MayMakeRecord(light, shadow))
        return;
    ForwardShadowedLight& record = receivers.additional.emplace_back();
    record.light = &light;
    // A new record starts as exactly this node's box, so nothing from the record's default bounds
    // gets into it.
    record.receiverBounds = MinMaxAABB(nodeBounds);
}

constexpr int32_t kPointLight = 2;

// The built-in slots the binding writes, found by name once (-1 where a table lacks one).
struct ShadowBindingSlots
{
    int worldToShadow[4] = {-1, -1, -1, -1};
    int positionRange = -1;
    int projectionParams = -1;
    int shadowData = -1;
    int lightmapFade = -1;
    int offsets[4] = {-1, -1, -1, -1};

    // The lookups go by name, so the one user keeps this object in a function-local static and
    // pays for them once. A slot whose name isn't found keeps its -1, which the writers test for.
    ShadowBindingSlots()
    {
        const char* const matrices[4] = {"zelko_WorldToShadow0", "zelko_WorldToShadow1", "zelko_WorldToShadow2", "zelko_WorldToShadow3"};
        const char* const offsetNames[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
        for (int i = 0; i < 4; ++i)
        {
            FindBuiltinMatrix(matrices[i], worldToShadow[i]);
            FindBuiltinVector(offsetNames[i], offsets[i]);
        }
        FindBuiltinVector("_LightPositionRange", positionRange);
        FindBuiltinVector("_LightProjectionParams", projectionParams);
        FindBuiltinVector("_LightShadowData", shadowData);
        FindBuiltinVector("zelko_LightmapFade", lightmapFade);
    }
};

void SetVector(BuiltinShaderParamValues& builtins, int slot, const Vector4f& value)
{
    // A slot of -1 would index in front of the array, so a missing parameter is skipped.
    if (slot >= 0)
        builtins.vectors[slot] = value;
}

// Leaves the record in one of three states: a cached map and no request, a request with its
// bounds, or neither when the receiver bounds are not valid. requestBounds is written only in the
// second state, so read it only when requestsMap is set.
void RequestMap(ForwardShadowedLight& record, const ShadowMapCache* cache)
{
    record.cachedMap = cache != nullptr && record.light->lightData != nullptr ? cache->Find(record.light->lightData->lightInstanceID) : nullptr;
    record.requestsMap = false;
    if (record.cachedMap != nullptr || !record.receiverBounds.IsValid())
        return;
    const Vector3f margin(kShadowReceiverMargin, kShadowReceiverMargin, kShadowReceiverMargin);
    // The box is widened by the margin on both sides of each axis; receiverBounds itself stays
    // unwidened, so repeating the request doesn't add the margin twice.
    record.requestBounds = MinMaxAABB(record.receiverBounds.min - margin, record.receiverBounds.max + margin);
    record.requestsMap = true;
}
}

uint32_t ForwardReceiverStateBit(bool drawShadows, bool nodeReceivesShadows, const CullingRegion& shadowRegion, const AABB& nodeBounds)
{
    // The two flags are tested first, so the region test runs only for nodes that could receive
    // shadows at all.
    return drawShadows && nodeReceivesShadows && IntersectsCullingRegion(shadowRegion, nodeBounds) ? kForwardStateReceivesShadows : 0u;
}

CullingRegion ShadowReceiverRegion(const ShadowCullData& shadow)
{
    CullingRegion region;
    if (shadow.useCullSphere != 0)
    {
        region.isSphere = true;
        region.planeOrSphere = Vector4f(shadow.cullSphereCenter.x, shadow.cullSphereCenter.y, shadow.cullSphereCenter.z, shadow.cullSphereRadius);
        return region;
    }
    // Without a cull sphere only the far plane bounds the region, packed as the normal in xyz and
    // the distance in w.
    const Plane& far = shadow.shadowCullPlanes[kPlaneFrustumFar];
    region.planeOrSphere = Vector4f(far.normal.x, far.normal.y, far.normal.z, far.distance);
    return region;
}

ForwardShadowedLight* ForwardShadowReceivers::Find(const ActiveLight* light)
{
    // The cast to const picks the const overload; without it this function would call itself.
    // Casting the result back is sound because this overload runs on a non-const object.
    return const_cast<ForwardShadowedLight*>(static_cast<const ForwardShadowReceivers*>(this)->Find(light));
}

const ForwardShadowedLight* ForwardShadowReceivers::Find(const ActiveLight* light) const
{
    // An unused main record has a null light too, so without this test a null query would return
    // it as a match.
    if (light == nullptr)
        return nullptr;
    if (main.light == light)
        return &main;
    for (const ForwardShadowedLight& record : additional)
        if (record.light == light)
            return &record;
    return nullptr;
}

bool LightCastsShadows(const ActiveLight& light)
{
    return light.lightData != nullptr && light.lightData->m_Shadows.m_Type != 0;
}

// Called per object. The first shadow-casting main light seen takes the list's main record without
// a distance test; an object with a different main light puts that one among the additional
// records. For objects with main lights A, A and B, the main record covers the first two boxes and
// B gets a record of its own if GrowRecord allows it.
void AddForwardShadowReceiver(ForwardShadowReceivers& receivers, const AABB& nodeBounds, const ActiveLight* mainLight,
                              const ActiveLight* const* additiveLights, int additiveCount, bool localLightShadows,
                              bool additiveSubShader, const ShadowCullData& shadow)
{
    if (mainLight != nullptr && LightCastsShadows(*mainLight))
    {
        if (receivers.main.light == nullptr)
            receivers.main.light = mainLight;
        if (receivers.main.light == mainLight)
            GrowBy(receivers.main.receiverBounds, nodeBounds);
        else
            GrowRecord(receivers, *mainLight, nodeBounds, shadow);
    }
    if (!localLightShadows || !additiveSubShader)
        return;
    for (int i = 0; i < additiveCount; ++i)
    {
        const ActiveLight* light = additiveLights[i];
        // Additive lights must also have castsShadows set, which the main light above is not asked
        // for. The list's main light is skipped so that it doesn't get a second record here.
        if (light == nullptr || !LightCastsShadows(*light) || !light->castsShadows || light == receivers.main.light)
            continue;
        GrowRecord(receivers, *light, nodeBounds, shadow);
    }
}

bool RequestForwardShadowMaps(ForwardShadowReceivers& receivers, const ShadowMapCache* cache)
{
    if (receivers.main.light != nullptr)
    {
        RequestMap(receivers.main, cache);
        // A main light with neither a cached map nor a request is reset, so Find stops returning
        // it. Additional records in that state stay in the list.
        if (receivers.main.cachedMap == nullptr && !receivers.main.requestsMap)
            receivers.main = ForwardShadowedLight();
    }
    for (ForwardShadowedLight& record : receivers.additional)
        RequestMap(record, cache);
    return receivers.HasAny();
}

// The two floats written to fadeValues are an output for the caller and are filled even when the
// built-in slot is missing.
void PublishForwardShadowFade(GfxDevice& device, const ShadowCullData& shadow, float fadeValues[2])
{
    // A name the tables lack leaves the slot at -1 and nothing is published.
    static const int s_Slot = [] {
        int slot = -1;
        FindBuiltinVector("zelko_ShadowFadeCenterAndType", slot);
        return slot;
    }();
    Vector4f centerAndType;
    GetShadowFadeCenterAndType(shadow, centerAndType, fadeValues[0], fadeValues[1]);
    if (s_Slot >= 0)
        device.GetBuiltinParamValues().vectors[s_Slot] = centerAndType;
}

void TakeCachedForwardShadowMap(ForwardShadowedLight& record)
{
    const CachedShadowMap* cached = record.cachedMap;
    // The remaining map fields are written only when there is a map; otherwise they keep their old
    // contents, so readers must test hasMap first.
    record.hasMap = cached != nullptr && cached->shadowMap != nullptr;
    record.mapIsScreenSpace = record.hasMap && cached->screenSpace;
    if (!record.hasMap)
        return;
    RenderTexture& map = *cached->shadowMap;
    record.mapTextureID = uint32_t(map.GetTextureID());
    record.mapDimension = map.GetDimension();
    record.mapWidth = map.GetWidth();
    record.mapHeight = map.GetHeight();
    for (int i = 0; i < 4; ++i)
        record.worldToShadow[i] = cached->worldToShadow[i];
}

void BindForwardShadows(const ForwardShadowedLight* record, const ForwardShadowBindValues& values, BuiltinShaderParamValues& builtins,
                        ShaderKeywordSet& keywords, ShaderPropertySheet& properties)
{
    if (record == nullptr || !record->hasMap || record->light == nullptr || record->light->lightData == nullptr)
    {
        // The keywords are cleared so that a draw without a map doesn't keep the shadow variant of
        // an earlier one. The constants and the texture are left as they are.
        ClearShadowKeywords(keywords);
        return;
    }
    static const ShadowBindingSlots s_Slots;
    static const FastPropertyName s_ShadowMapTexture(FastPropertyName::Make("_ShadowMapTexture"));
    const ActiveLight& light = *record->light;
    const SharedLightData& data = *light.lightData;
    builtins.dirty = 1;
    for (int i = 0; i < 4; ++i)
        if (s_Slots.worldToShadow[i] >= 0)
            builtins.matrices[s_Slots.worldToShadow[i]] = record->worldToShadow[i];
    properties.SetTextureWithID(s_ShadowMapTexture, record->mapTextureID, record->mapDimension, 0);
    // Only point lights get these two vectors; for other types the slots keep their previous
    // values.
    if (light.type == kPointLight)
    {
        Vector4f positionRange, projectionParams;
        ComputePointShadowParams(light.position, light.range, data.m_Shadows.m_NearPlane, data.m_Shadows.m_Bias, positionRange, projectionParams);
        SetVector(builtins, s_Slots.positionRange, positionRange);
        SetVector(builtins, s_Slots.projectionParams, projectionParams);
    }
    Vector4f fade;
    // One vector, computed from the camera's far distance, the light's shadow strength and the two
    // fade values, goes to both slots below.
    ComputeShadowFadeValues(values.cameraFar, fade, data.m_Shadows.m_Strength, values.fadeValues[0], values.fadeValues[1]);
    SetVector(builtins, s_Slots.shadowData, fade);
    SetVector(builtins, s_Slots.lightmapFade, fade);
    // Half a texel in texture coordinates: a 1024 wide map gives 0.5 / 1024, about 0.000488. The
    // four offsets are the sign combinations of w and h, the corners of a one-texel square around
    // the sample. A size of zero gives zero offsets instead of a division by zero.
    const float w = record->mapWidth > 0 ? 0.5f / float(record->mapWidth) : 0.0f;
    const float h = record->mapHeight > 0 ? 0.5f / float(record->mapHeight) : 0.0f;
    SetVector(builtins, s_Slots.offsets[0], Vector4f(-w, -h, 0.0f, 0.0f));
    SetVector(builtins, s_Slots.offsets[1], Vector4f(w, -h, 0.0f, 0.0f));
    SetVector(builtins, s_Slots.offsets[2], Vector4f(-w, h, 0.0f, 0.0f));
    SetVector(builtins, s_Slots.offsets[3], Vector4f(w, h, 0.0f, 0.0f));
    // The keyword follows the texture bound, not the light's kind alone: a directional light's map
    // that was not collected (the tier's cascades off) is a depth map, and reading it as the
    // collector's texture at the pixel's place on screen would draw a wrong shadow.
    SetShadowKeywords(keywords, light.type, data.m_Shadows.m_Type, values.shadowProjection,
                      light.type == kDirectionalLight && record->mapIsScreenSpace, values.softShadows);
}
