#pragma once
// The shadow share of the forward loop's preparation that needs no drawing: which shadowed lights
// the list's receivers see and the bounds of those receivers per light, the shadow maps those
// lights then ask for (or reuse from the camera render's cache), the per-draw state bit of an
// object that receives shadows, and the fade values the loop publishes. Written by the main
// thread while it prepares one list; the records are plain values.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ActiveLight;
struct CachedShadowMap;
struct CullingRegion;
struct ShadowCullData;
class GfxDevice;
class ShadowMapCache;

// The draw-state bit of an object that receives shadows in a list that draws them.
constexpr uint32_t kForwardStateReceivesShadows = 1u << 17;

// The bit when shadows are drawn for the list, the node receives them and its bounds reach the
// camera's shadow region; else 0.
uint32_t ForwardReceiverStateBit(bool drawShadows, bool nodeReceivesShadows, const CullingRegion& shadowRegion, const AABB& nodeBounds);

// One shadowed light of a list: the light, the bounds of the objects that receive its shadows,
// and what its shadow map comes from: the map this camera render already has for it, or the
// bounds a new map is asked for (the receivers grown by a margin on every side).
struct ForwardShadowedLight
{
    const ActiveLight* light = nullptr;
    MinMaxAABB receiverBounds;
    const CachedShadowMap* cachedMap = nullptr;
    bool requestsMap = false;
    MinMaxAABB requestBounds;
};

// The shadowed lights one list's receivers see: the main one (the first shadow-casting main light
// of a receiver's light block; its bounds start empty) and one record per other light, made only
// for a directional light or a light whose nearest reach along the view lies within the shadow
// distance (its bounds start as the first receiver's).
struct ForwardShadowReceivers
{
    ForwardShadowedLight main;
    dynamic_array<ForwardShadowedLight> additional{kMemTempAlloc};

    // The record of the light, or null.
    ForwardShadowedLight* Find(const ActiveLight* light);
    const ForwardShadowedLight* Find(const ActiveLight* light) const;
    bool HasAny() const { return main.light != nullptr || !additional.empty(); }
};

// Whether a light casts shadows by its own settings (a shadow type other than none).
bool LightCastsShadows(const ActiveLight& light);

// Adds one receiver with its light block's main light (null when none) and additive lights: the
// main light when it casts shadows, then, when local lights may cast shadows and the subshader
// draws additive lights, each additive one that casts shadows, is visible to shadow culling and
// is not the main shadowed light. The caller has checked that the node receives shadows and
// reaches the shadow region.
void AddForwardShadowReceiver(ForwardShadowReceivers& receivers, const AABB& nodeBounds, const ActiveLight* mainLight,
                              const ActiveLight* const* additiveLights, int additiveCount, bool localLightShadows,
                              bool additiveSubShader, const ShadowCullData& shadow);

// The margin receiver bounds grow by before a shadow map is asked for them.
constexpr float kShadowReceiverMargin = 0.01f;

// For the main record and each other record: the light's map already in the cache, else a request
// for a new one over the grown receiver bounds (none for empty bounds). The main record is dropped
// when it has neither. True when any record is left, which is when the list draws shadows.
bool RequestForwardShadowMaps(ForwardShadowReceivers& receivers, const ShadowMapCache* cache);

// Publishes the camera's shadow fade centre and type as the built-in
// "zelko_ShadowFadeCenterAndType" and returns its shadow distance and fade distance, the two
// values the loop keeps.
void PublishForwardShadowFade(GfxDevice& device, const ShadowCullData& shadow, float fadeValues[2]);
