#pragma once
// The shadow maps of shadowed lights. First the values a map is rendered with that follow from
// the camera, the light and the settings alone: its size within the device's limits, the cascade
// splits of a directional light, the fade of shadows toward the shadow distance, and the records
// of the cascades and casters the map is fitted and drawn with; pure functions of their inputs
// (the sizes read the graphics caps), any thread. Then the map of one light in a camera render:
// its header set up on the main thread, fitted by a job, and drawn into a pooled texture.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ActiveLight;
struct CullResults;
class RenderTexture;
class Shader;
class SharedLightData;
class SharedMaterialData;
struct QualitySetting;

// One cascade (or the one map of a spot light) as the fitting leaves it: the light camera, its
// matrices, the sphere that bounds what it must shadow and the distances it covers. Plain data,
// written by the preparation job and read by the drawing after its fence.
struct ShadowCascadeInfo
{
    uint8_t valid = 0;
    // Columns right, up, direction, position.
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    Vector3f cullSphereCenter;
    float cullSphereRadius = 0.0f;
    Vector2f texelSize;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float lightNear = 0.0f;
    float lightFar = 0.0f;
};

// One caster of a shadow map: its world box, its render node and the cascades it can shadow (bit
// j for cascade j), with the range of its material passes. Plain data.
struct ShadowCasterData
{
    const AABB* worldAABB = nullptr;
    int32_t nodeIndex = -1;
    uint32_t cascadeMask = 1;
    uint64_t partsStart = 0;
    uint64_t partsEnd = 0;
};

// One material pass of a caster: the sub-mesh it draws and the shader, sub-shader and material it
// draws with. Plain data; the material's shared data outlives the map's drawing.
struct ShadowCasterPart
{
    int32_t subMeshIndex = 0;
    int32_t subShaderIndex = 0;
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
};

constexpr int kMaxShadowCascades = 4;

// The cascade splits of a light: cascadeCount cascades between distances[0] (the near clip) and
// distances[cascadeCount] (the shadow distance), as camera-space distances and as fractions of
// the range; the entries after the last are each 1.01 times the one before, so that no distance
// ever selects them.
struct ShadowCascadeSplits
{
    int32_t cascadeCount = 1;
    float distances[kMaxShadowCascades + 1] = {};
    float fractions[kMaxShadowCascades + 1] = {};
};

// Directional lights of a perspective camera get the quality level's cascades (one when the
// tier's cascades are off); every other light and an orthographic camera one split.
void CalculateShadowCascadeSplits(const ShadowCullData& shadow, int32_t lightType, const QualitySetting& quality, bool cascadesEnabled, ShadowCascadeSplits& out);

// The largest side a shadow map of the light type may have on this device (cube maps for point
// lights), by the video memory and the resolution shift; a custom resolution may use the whole
// render-texture (or cube-map) size up to 16384.
int32_t ShadowMapMaxSize(int32_t lightType, int32_t resolutionShift, bool customResolution);

// The side of the light's shadow map: from its custom resolution, or from its screen extent (a
// fraction of the screen per axis; directional lights from the screen alone) and the resolution
// shift, rounded up to a power of two and brought within ShadowMapMaxSize and the least sizes (32
// directional, 16 otherwise). Extents too large for an int saturate and NaN counts as 0, so the
// limits hold for any input.
int32_t CalculateShadowMapSize(const ShadowCullData& shadow, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift, int32_t customResolution);

// The render-texture format of the light type's shadow map on this device, -1 when it has none: a
// native shadow map (3) where the device samples depth with comparison, else depth (1); for point
// lights a cube map (none without cube render textures) of native depth, or depth encoded in
// colour (0) or a float format (14, 12, 15, the first the device renders to).
int32_t ChooseShadowMapFormat(int32_t lightType);

// The light shadow values: x = 1 - strength; y = camera far / shadow distance; z and w the fade
// saturate(distance * z + w) over the last fifth of the shadow distance before fadeDistance. No
// fade (y = +infinity, z = 0, w = 1) without a fade or shadow distance.
void ComputeShadowFadeValues(float cameraFar, Vector4f& lightShadowData, float strength, float shadowDistance, float fadeDistance);

// The fade's centre and type (the cull sphere's centre, type 1 for a stable fit), the shadow
// distance, and the distance shadows fade out at (the sphere's radius for a stable fit).
void GetShadowFadeCenterAndType(const ShadowCullData& shadow, Vector4f& centerAndType, float& shadowDistance, float& fadeDistance);

// What fitting a light's shadow map reads and writes: the map's size and cascades, the camera's
// shadow record and stable-fit matrices, the light copied at the start of the fit, the casters
// and their bounds, and the cascades, tiles, matrices and spheres the fit leaves. One per
// shadowed light per camera render; the fit is its only writer while it runs.
struct ShadowMapFit
{
    const MinMaxAABB* receiverBounds = nullptr;
    int32_t shadowProjection = 1;
    int32_t width = 0;
    int32_t height = 0;
    float nearPlaneOffset = 0.0f;
    Matrix4x4f stableProjection = Matrix4x4f::identity;
    Matrix4x4f stableCameraToWorld = Matrix4x4f::identity;
    MinMaxAABB casterBounds;
    ShadowCullData shadowCullData;
    dynamic_array<ShadowCasterData> casters{kMemTempJobAlloc};
    dynamic_array<ShadowCasterPart> casterParts{kMemTempJobAlloc};
    uint8_t reversedDepth = 0;

    // The light, as the fit copies it.
    int32_t lightType = 1;
    float range = 0.0f;
    int32_t shadowType = 0;
    float shadowBias = 0.0f;
    float shadowNormalBias = 0.0f;
    float shadowNearPlane = 0.0f;
    Vector3f lightPosition;
    Vector3f lightDirection;
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    Matrix4x4f lightWorldToLocal = Matrix4x4f::identity;
    float spotCotangent = 1.0f;

    int32_t cascadeCount = 1;
    float splitFractions[kMaxShadowCascades + 1] = {};
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    ShadowCascadeInfo cascades[kMaxShadowCascades];
    // Centre in xyz, squared radius in w.
    Vector4f splitSpheres[kMaxShadowCascades];
    int32_t tileColumns = 1;
    int32_t tileRows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    Matrix4x4f cubeFaceViews[6];
    Matrix4x4f cubeFaceProjections[6];
    Vector3f cubeFaceAxes[6];
    Matrix4x4f spotView = Matrix4x4f::identity;
    Matrix4x4f spotProjection = Matrix4x4f::identity;
};

// The casters of the fit from the prepared render nodes: per node the material slots whose shader
// (under the cull's replacement shader and tag) has a shadow-caster pass become its parts, a
// statically batched node's slots mapped into its batch; nodes without parts are left out. The
// casters' bounds are those of the casters in the camera frustum for a directional light (of all
// casters when none is), of every caster otherwise. The nodes must outlive the fit's drawing.
void CollectShadowCasters(ShadowMapFit& fit, const RenderNodeQueue& nodes);

// Copies the light's values the fit reads.
void CopyShadowLightValues(const SharedLightData& light, ShadowMapFit& fit);

// How far along the view a stable fit's cascades reach, as a multiple of the shadow distance:
// the depth at which the frustum's corner ray leaves the stable cull sphere. 1 when the stable
// projection has no finite far corner.
float CalculateStableFitSliceScale(const Matrix4x4f& stableProjection, float projectionFar, bool orthographic, float fieldOfView);

// The near plane of a local light's shadow: its own, but no nearer than a hundredth of its range
// up to 0.1.
float CalculateLocalShadowNearPlane(float shadowNearPlane, float range);

// A point light's cube shadow values for its receivers: "_LightPositionRange" (the position and
// 1 / range, 0 for a range of 0) and "_LightProjectionParams" (the cube faces' depth projection
// from the light's shadow near plane to 1.01 x its range, the bias, 0.97).
void ComputePointShadowParams(const Vector3f& position, float range, float shadowNearPlane, float bias, Vector4f& positionRange,
                              Vector4f& projectionParams);

// The fit of the light's map from its casters: the reset world-to-shadow matrices, then by light
// type the cascades in their atlas tiles with the casters' cascade masks (directional), the spot's
// view and projection, or the six cube faces (point). Nothing beyond the reset without casters.
void FitShadowMap(ShadowMapFit& fit);

// ---- One light's map in a camera render ----

// One shadowed light's map for one camera render: the light (one reference), the casters' render
// nodes, the map's size, format and splits, and the fit the preparation job fills. Made by
// SetupShadowMapJobHeader on the main thread; the preparation job is its only writer until
// preparationFence completes, after which the drawing jobs only read it. Reference counted; the
// render loop drops its reference after lighting, and the last holder destroys it.
class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit ShadowMapJobHeader(MemLabelId label);
    ~ShadowMapJobHeader() override;

    SharedLightData* light = nullptr;
    RenderNodeQueue renderNodes;
    JobFence preparationFence;
    ShadowMapFit fit;
    float splitDistances[kMaxShadowCascades + 1] = {};
    int32_t resolutionShift = 0;
    int32_t customResolution = 0;
    int32_t format = -1;
    int32_t depthBits = 1;
    uint8_t isPointLight = 0;
    uint8_t cascadesEnabled = 0;
    uint8_t hasShadows = 0;
    uint8_t hasSoftShadows = 0;
    uint8_t batching = 0;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;
};

// One drawing job of a map: its split (cascade, cube face or 0), its run of the casters and its
// own copy of the loop's pass context without the stereo keywords.
class ShadowMapJobHeaderScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit ShadowMapJobHeaderScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label) {}

    ShaderContext passContext;
    int32_t splitIndex = 0;
    int32_t firstCaster = 0;
    int32_t casterCount = 0;
};

// The header of the visible light's map, its preparation job scheduled; null when nothing
// receives its shadows (empty receiver bounds), it has no caster culling record, no caster becomes
// a render node or the device has no format for it. receiverBounds must outlive the header's
// preparation. Main thread.
ShadowMapJobHeader* SetupShadowMapJobHeader(CullResults& results, const ActiveLight& light, const MinMaxAABB* receiverBounds);
// The preparation job: the light's values, the casters and the fit.
void PrepareShadowMapJob(void* header);
// Draws the header's map into a pooled "Shadowmap" texture (an atlas of cascade tiles, a spot map
// or a cube map) after its preparation, with the light's built-in values set; null when the pool
// gives no texture. The caller gives the texture back to the pool.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, const ShaderContext& passContext);
// After a directional light's map is drawn, the values its cascades are sampled with: the
// world-to-shadow matrices of cascades 1 to 3 (the loop sets cascade 0's itself), the split
// distances, spheres and squared radii, each cascade's scale against the first, and the
// single-cascade keyword in the pass context. Main thread.
void SetCascadedShadowValues(const Matrix4x4f worldToShadow[kMaxShadowCascades], int32_t cascadeCount,
                             const float splitDistances[kMaxShadowCascades + 1], const Vector4f splitSpheres[kMaxShadowCascades],
                             ShaderContext& passContext);
// A drawing job: the scratch's casters of its split; a point light's face keeps the casters not
// behind its side planes.
void RunShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* header);

// The view rotations of the six cube faces (+X, -X, +Y, -Y, +Z, -Z) as rows: right, up and the
// negated viewing direction of each face. Point-light shadow maps and cube map captures share them.
extern const Vector3f kCubeFaceAxes[6][3];
Matrix4x4f CubeFaceRotation(int face);
