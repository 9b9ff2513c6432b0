#pragma once
// Which renderers can throw a shadow into what a camera shows: the per-cull shadow record, the
// planes that bound every possible caster of a light, the caster tests by light type, the
// per-light caster records with their culling jobs, and the cascade masks of directional
// casters. The pure functions may run on any thread; scheduling runs on the main thread or inside
// the light-culling job, as each says.
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class SharedLightData;
class Shader;
struct CullResults;
struct SceneNode;
struct ShadowCascadeInfo;
struct ShadowCasterData;

// What every shadow pass of one camera cull reads of the camera: its matrices and planes, the
// shadow distance and the cull sphere of a stable fit. Filled once per cull by
// SetupShadowCullData, from temporary job memory aligned to 16, and read-only afterwards (jobs
// read it while it lives, until the culling results are destroyed).
struct ShadowCullData
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    // The camera's world-to-clip matrix, or a regular perspective one when the camera's frustum
    // does not widen from its position.
    Matrix4x4f cullWorldToClip = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f implicitProjection = Matrix4x4f::identity;
    Matrix4x4f cullingMatrix = Matrix4x4f::identity;
    uint32_t cullingMask = 0;
    Vector3f position;
    Vector3f viewDirection;
    Vector3f velocity;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    uint8_t stereoCulling = 0;
    uint8_t orthographic = 0;
    float orthographicSize = 0.0f;
    float pixelHeight = 0.0f;
    // Dot product of the position and the forward axis: the far planes' distance before the far
    // distance is added.
    float baseFarDistance = 0.0f;
    Plane cameraCullPlanes[6];
    // The camera planes with the far plane at the shadow distance.
    Plane shadowCullPlanes[6];
    Vector3f cullSphereCenter;
    float cullSphereRadius = 0.0f;
    float cullSphereRadiusSquared = 0.0f;
    uint8_t useCullSphere = 0;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float fieldOfView = 0.0f;
    float aspect = 0.0f;
    float shadowRangeFraction = 0.0f;
    float farPlaneWorldLength = 0.0f;
    float layerShadowCullDistances[SceneCullingParameters::kLayerCount] = {};
    uint8_t layerCullSpherical = 0;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    SceneCullingParameters* sceneCullingParameters = nullptr;
};

// The planes that bound every point able to cast a shadow into a volume: at most the capacity of
// the culling parameters' plane array. A plain value.
struct ShadowCasterPlanes
{
    static constexpr int kMaxPlanes = SceneCullingParameters::kMaxCullingPlanes;
    Plane planes[kMaxPlanes];
    int32_t count = 0;
};

// The casters of one shadowed visible light, one list per renderer kind. Appended by camera
// culling (directional lights first) and by the light-culling job (point and spot lights); the
// lists, the bounds and the culling parameters belong to the caster-culling jobs until fence
// completes, and are read-only afterwards. The lists come from the temporary job allocator and
// are freed with the culling results.
struct LightShadowCasterCulling
{
    int32_t lightIndex = -1;
    MinMaxAABB casterBounds;
    IndexList casterLists[kVisibleListCount];
    JobFence fence;
    SceneCullingParameters cullingParameters;
};

// The camera's values the shadow record copies, gathered by the camera at the start of its cull.
// A plain value.
struct CameraCullingParameters
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f cullingMatrix = Matrix4x4f::identity;
    // The camera frustum planes (left, right, bottom, top, near, far), normals inwards.
    Plane cameraPlanes[6];
    Vector3f position;
    Vector3f velocity;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    bool stereoCulling = false;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    int32_t pixelHeight = 0;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float farPlaneWorldLength = 0.0f;
    float layerCullDistances[SceneCullingParameters::kLayerCount] = {};
    bool layerCullSpherical = false;
};

// The shader and tag that replace the materials' shaders in a cull (null and 0 for none).
struct ReplacementShaderInfo
{
    Shader* shader = nullptr;
    int32_t tag = 0;
};

// Fills shadow from the camera's values: the copied fields, both sets of frustum planes, the
// shadow range fraction, and the cull sphere of a stable fit (shadowProjection not 0) or the
// unbounded one of a close fit. shadowDistance is min(camera far, the quality level's distance).
void SetupShadowCullData(const CameraCullingParameters& camera, const ReplacementShaderInfo& replacement, SceneCullingParameters* sceneCullingParameters,
    int32_t shadowProjection, ShadowCullData& shadow, float shadowDistance);

// The planes around every caster of a light (type 1 directional with lightVector its direction,
// otherwise lightVector is its position) for the volume of six planes (left, right, bottom, top,
// near, far): the volume planes that face the light, then the silhouette edges between facing
// and averted planes, never more than ShadowCasterPlanes::kMaxPlanes. A plane whose mask entry is
// not 0 is not written. nearFraction and farFraction pull the edges' end points (from clipToWorld)
// toward the camera on a perspective camera.
void CalculateShadowCasterCullingPlanes(bool orthographic, const Plane volumePlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
    int32_t lightType, const Vector3f& lightVector, ShadowCasterPlanes& out, const uint8_t planeMask[6], float nearFraction, float farFraction);

// True when the light's casters that are lightmapped cast no realtime shadow: a baked light, a
// mixed light in mode 1, or by the light's caster mode when its shadows are in the occlusion mask.
bool ExcludesLightmappedCasters(const SharedLightData& light, bool shadowMaskFlag);

// What the caster tests of one light share.
struct ShadowCasterCandidateContext
{
    const ShadowCullData* shadowCullData = nullptr;
    const float* layerDistances = nullptr;
    uint32_t mask = 0;
    bool excludeLightmapped = false;
};

// The node casts shadows, is not excluded as lightmapped, its layer is in the mask and its box is
// within its layer's shadow distance (0: no limit).
bool IsShadowCasterCandidate(const ShadowCasterCandidateContext& context, const SceneNode& node, const AABB& bounds);

// How far a caster's shadow reaches along the light: the ray from the box centre to the nearest
// plane it leaves through, lengthened by the caster's radius at the plane's slant; 0 when the ray
// leaves through none.
float CalculateShadowExtrusionLength(const Vector3f& lightDirection, const AABB& bounds, const Plane planes[6], float radius);

// The record's culling parameters: the camera's, with the light's caster planes, the camera's
// culling mask, the default scene mask and no layer test (the caster test measures layer
// distances itself), and its five lists allocated for the kinds' node counts by the caller.
void SetupLightShadowCasterCulling(LightShadowCasterCulling& record, const SceneCullingParameters& sceneCullingParameters, const ShadowCullData& shadow,
    const SharedLightData& light);

// What one light's caster test of a block reads: the record's culling parameters, the light, its
// bounding sphere (centre, range), the shared candidate values with the layer distances (the
// camera's, bounded by a directional light's own), a spot light's frustum planes and, for a
// directional light, the culling callback. Set up once per light and kind; read-only in the jobs.
struct ShadowCasterCullingContext
{
    const SceneCullingParameters* cullingParameters = nullptr;
    const SharedLightData* light = nullptr;
    Vector4f lightSphere;
    ShadowCasterCandidateContext candidate;
    float layerDistances[SceneCullingParameters::kLayerCount] = {};
    Plane spotPlanes[6];
    SceneCullingCallback cullingCallback = nullptr;
    void* cullingCallbackUserData = nullptr;
};

void SetupShadowCasterCullingContext(ShadowCasterCullingContext& out, const LightShadowCasterCulling& record, const ShadowCullData& shadow,
    const SharedLightData& light, const Vector4f& lightSphere, const CameraCullingContext& cullingContext, bool shadowMaskFlag);

// One block of one kind: the nodes in [first, end) that pass the node culling with the light's
// parameters, then the light type's refinement (point: the light's sphere; spot: its frustum, by
// world and by turned local box; directional: the culling callback), written from the start of
// output. Any thread; output has room for end - first indices.
void CullShadowCastersBlock(IndexList& output, const ShadowCasterCullingContext& context, const RendererCullData& nodes, int32_t first, int32_t end);

// The camera's culling of casters for records [firstRecord, firstRecord + lightCount) of the
// results: builds each light's culling parameters and schedules its block and combine jobs after
// dependsOn, setting each record's fence. Main thread (directional lights, from camera culling)
// or the light-culling job (point and spot lights). Nothing when the rendering path is 0 or every
// renderer list is empty.
void ScheduleShadowCasterCulling(int32_t firstRecord, int32_t lightCount, const SceneCullingParameters& sceneCullingParameters, CullResults& results,
    const JobFence& dependsOn);

// Appends a record for each visible light whose shadows are on in this view and whose light has
// a shadow type, lights of type 1 first, and sets each light's shadow index; returns the number
// of directional records.
int32_t AppendShadowCasterCullingRecords(CullResults& results);

// Gives each caster of a directional light the mask of the cascades it can shadow: with a stable
// fit by the capsule its shadow sweeps against each cascade's sphere (in light space, lightRotation
// holding the light's right, up and direction axes), and with more than one cascade by the
// planes around each cascade's slice of the view. One cascade without a stable fit keeps every
// mask as it is.
void AssignCastersToCascades(ShadowCasterData* casters, int32_t casterCount, const ShadowCascadeInfo* cascades, int32_t cascadeCount,
    const Matrix4x4f& lightRotation, const Vector3f& lightDirection, const ShadowCullData& shadowCullData, bool stableFit);
