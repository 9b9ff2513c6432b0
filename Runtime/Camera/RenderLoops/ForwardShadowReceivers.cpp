#include "Runtime/Camera/RenderLoops/ForwardShadowReceivers.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr int32_t kDirectionalLight = 1;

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
    const float depth = Dot(light.position - shadow.position, shadow.viewDirection);
    return depth - light.range <= shadow.shadowDistance;
}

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
    record.receiverBounds = MinMaxAABB(nodeBounds);
}

void RequestMap(ForwardShadowedLight& record, const ShadowMapCache* cache)
{
    record.cachedMap = cache != nullptr && record.light->lightData != nullptr ? cache->Find(record.light->lightData->lightInstanceID) : nullptr;
    record.requestsMap = false;
    if (record.cachedMap != nullptr || !record.receiverBounds.IsValid())
        return;
    const Vector3f margin(kShadowReceiverMargin, kShadowReceiverMargin, kShadowReceiverMargin);
    record.requestBounds = MinMaxAABB(record.receiverBounds.min - margin, record.receiverBounds.max + margin);
    record.requestsMap = true;
}
}

uint32_t ForwardReceiverStateBit(bool drawShadows, bool nodeReceivesShadows, const CullingRegion& shadowRegion, const AABB& nodeBounds)
{
    return drawShadows && nodeReceivesShadows && IntersectsCullingRegion(shadowRegion, nodeBounds) ? kForwardStateReceivesShadows : 0u;
}

ForwardShadowedLight* ForwardShadowReceivers::Find(const ActiveLight* light)
{
    return const_cast<ForwardShadowedLight*>(static_cast<const ForwardShadowReceivers*>(this)->Find(light));
}

const ForwardShadowedLight* ForwardShadowReceivers::Find(const ActiveLight* light) const
{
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
        if (receivers.main.cachedMap == nullptr && !receivers.main.requestsMap)
            receivers.main = ForwardShadowedLight();
    }
    for (ForwardShadowedLight& record : receivers.additional)
        RequestMap(record, cache);
    return receivers.HasAny();
}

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
