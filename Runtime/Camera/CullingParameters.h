#pragma once
#include <cstdint>
#include "Runtime/Geometry/Plane.h"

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

// What a node must pass: a layer in the culling mask, a scene mask bit in common, and its box in
// front of every culling plane.
struct SceneCullingParameters
{
    static constexpr int kMaxCullingPlanes = 10;

    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    uint64_t sceneMask = 0x8000000000000000ull;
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
