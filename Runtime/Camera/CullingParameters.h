#pragma once
#include <cstdint>
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class AABB;
struct SceneNode;

// The records that camera culling hands to its jobs. Plain data: the jobs read the parameters and
// node lists and write only their own part of the outputs.

// A list of int32 node indices: size used of reservedSize allocated.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t reservedSize = 0;

    IndexList() = default;
    IndexList(int32_t* storage, int32_t used, int32_t reserved) : indices(storage), size(used), reservedSize(reserved) {}
};

// The five renderer-node lists a camera culls: 0 static renderers of the renderer scene, 1 its
// dynamic renderers, 2 the scene's second node set, 3 the camera's intermediate renderers, 4
// renderers of a terrain interface (always empty here).
constexpr int kVisibleListCount = 5;

// The visible node indices of each list; list 0 and 1 are what RendererScene::NotifyVisible reads.
struct CullingOutput
{
    IndexList visible[kVisibleListCount];
};

// One list's nodes and their world boxes, same index.
struct RendererCullData
{
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    int32_t rendererCount = 0;
};

// A level-of-detail data set as culling reads it: one byte per LOD group, the group's active
// level mask for this camera (group index 0 is "no group").
struct CullingLODDataSet
{
    const uint8_t* activeLODMasks = nullptr;
    int32_t groupCount = 0;
    const float* lodFades = nullptr;
};

// Layer-distance modes of the culling parameters.
enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2
};

// What a node must pass, filled by the camera's culling: a layer in the culling mask, a scene
// mask bit in common, the LOD data set's active level, the layer's far distance and its box in
// front of every culling plane; with the camera values the rest of culling reads.
// Plain data: jobs read it while the main thread waits.
struct SceneCullingParameters
{
    static constexpr int kMaxCullingPlanes = 10;
    static constexpr int kLayerCount = 32;
    // Flag bits as the culling request has them.
    static constexpr uint32_t kCullShadows = 0x4;
    static constexpr uint32_t kCullReflectionProbes = 0x8;
    static constexpr uint32_t kCullStereo = 0x10;

    // LOD parameters of the camera.
    bool lodIsOrthographic = false;
    Vector3f lodPosition;
    float lodFieldOfView = 60.0f;
    float lodOrthoSize = 5.0f;
    int32_t lodCameraPixelHeight = 0;

    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    uint64_t sceneMask = 0x8000000000000000ull;

    // Per layer: planar, the far plane's distance term (far reference plus the layer's
    // distance); spherical, the distance from the culling position (0: unlimited).
    float layerFarCullDistances[kLayerCount] = {};
    int32_t layerCullMode = kLayerCullNone;

    Matrix4x4f cullingMatrix{};
    Vector3f position;

    bool useShadowMask = false;
    uint32_t cullFlags = 0;
    int32_t word256 = 256;
    int32_t renderingPath = 0;

    // The LOD data sets that nodes name by their collection index; null: every level passes.
    const CullingLODDataSet* lodDataSets = nullptr;
    int32_t lodDataSetCount = 0;
    const void* occlusionData = nullptr;
    const void* rendererSceneData = nullptr;
    void* customCullingCallback = nullptr;
    void* customCullingUserData = nullptr;

    // The far culling plane (index 5 of a camera's six), whose normal the planar layer test uses.
    static constexpr int kFarPlaneIndex = 5;
};

// Called by each culling range job with its list, the list's nodes, the range's visible indices
// and the context's user data; it may drop indices by shortening the output.
typedef void (*SceneCullingCallback)(const RendererCullData& list, const SceneNode* nodes, IndexList& rangeOutput, void* userData);

// A camera's culling of the renderer lists: each list's nodes, the occlusion-culling switch and
// an optional callback run on every range's output.
struct CameraCullingContext
{
    RendererCullData renderers[kVisibleListCount];
    bool useOcclusionCulling = false;
    SceneCullingCallback cullingCallback = nullptr;
    void* cullingCallbackUserData = nullptr;
};
