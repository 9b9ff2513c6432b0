#pragma once
// The shadow share of the forward loop's preparation that needs no drawing: which shadowed lights
// the list's receivers see and the bounds of those receivers per light, the shadow maps those
// lights then ask for (or reuse from the camera render's cache), the per-draw state bit of an
// object that receives shadows, and the fade values the loop publishes. Written by the main
// thread while it prepares one list; the records are plain values.
#include <cstdint>
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ActiveLight;
struct BuiltinShaderParamValues;
struct CachedShadowMap;
struct ShadowCullData;
class GfxDevice;
class ShaderKeywordSet;
class ShaderPropertySheet;
class ShadowMapCache;

// The draw-state bit of an object that receives shadows in a list that draws them.
constexpr uint32_t kForwardStateReceivesShadows = 1u << 17;

// The bit when shadows are drawn for the list, the node receives them and its bounds reach the
// camera's shadow region; else 0.
uint32_t ForwardReceiverStateBit(bool drawShadows, bool nodeReceivesShadows, const CullingRegion& shadowRegion, const AABB& nodeBounds);

// The region whose receivers can show a shadow: a stable fit's cull sphere, else the side of the
// far plane at the shadow distance that faces the camera.
CullingRegion ShadowReceiverRegion(const ShadowCullData& shadow);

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

    // The map the list's draws sample once the loop has one for the light, copied so that the
    // draw jobs read no cache: its texture (a cube map for a point light; for a directional light
    // the screen-space texture collected from its cascades where the tier collects them, else its
    // depth map), whether it is that collected texture, its size and world-to-shadow matrices.
    bool hasMap = false;
    bool mapIsScreenSpace = false;
    uint32_t mapTextureID = 0;
    int32_t mapDimension = 2;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    Matrix4x4f worldToShadow[4];
};

// The shadowed lights one list's receivers see: the main one (the first shadow-casting main light
// of a receiver's light block; its bounds start empty) and one record per other light, made only
// for a directional light or a light whose nearest reach along the view lies within the shadow
// distance (its bounds start as the first receiver's).
struct ForwardShadowReceivers
{
    ForwardShadowedLight main;
    dynamic_array<ForwardShadowedLight> additional;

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

// Takes the record's cached map (when it has one) as the map its draws sample.
void TakeCachedForwardShadowMap(ForwardShadowedLight& record);

// The values the draws of one list bind a light's shadows with besides the record: the camera's
// far distance and its two fade values, the quality level's shadow projection and whether soft
// shadows are on.
struct ForwardShadowBindValues
{
    float cameraFar = 0.0f;
    float fadeValues[2] = {0.0f, 0.0f};
    int32_t shadowProjection = 0;
    bool softShadows = false;
};

// Binds the record's shadows for the light's lit pass: the world-to-shadow matrices and, for a
// point light, its position, range and face projection in the built-ins; "_ShadowMapTexture" in
// the sheet; the fade values, the filter offsets of the map's texels and the shadow keywords (the
// screen-space one only for a collected texture: a directional light's depth map is compared as
// a depth map). A record without a map clears the keywords instead. The built-ins are marked dirty.
void BindForwardShadows(const ForwardShadowedLight* record, const ForwardShadowBindValues& values, BuiltinShaderParamValues& builtins,
                        ShaderKeywordSet& keywords, ShaderPropertySheet& properties);
