#pragma once
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;
class ShaderPropertySheet;
class SharedMaterialData;

// One material of a render node: the material's shared data with one reference the node holds
// (null for an empty slot) and its render queue.
struct RenderNodeMaterial
{
    SharedMaterialData* sharedData;
    int32_t renderQueue;
};

// The render loops' per-renderer record, filled from a visible renderer once per camera render
// and read by the drawing jobs without touching the component. Plain data: it holds one reference
// on each material's shared data and on each custom property sheet it names (released by
// ReleaseRenderNode); its arrays come from the frame's page allocator and go with its pages.
struct RenderNode
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    Vector4f lightmapTilingOffset;
    Vector4f lightmapTilingOffsetDynamic;
    uint32_t rendererFlags = 0;
    uint32_t sortKey = 0;
    uint32_t sortingGroupWord = 0;
    uint32_t renderingLayerMask = 0;
    float lodFade = 0.0f;
    int32_t instanceID = 0;
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t lightmapIndexDynamic = 0xFFFF;
    // The renderer's priority word: of objects that tie in a pass's order, the larger draws first.
    uint16_t priority = 0;
    uint8_t rendererType = 0;
    // bit 2: an odd number of negative scales (front faces invert).
    uint8_t transformType = 0;
    uint8_t lodMask = 0;

    // Custom properties: none (count 0), one sheet inline (count 1, customProperties) or one per
    // material (customPropertyList, count entries, each may be null). The hash word holds the
    // array flag in bit 0 and the single sheet's full hash in bits 1-31; the per-entry hashes of
    // a list are in customPropertyHashes (full hash << 1, layout hash; 0 and 0 for a null entry).
    int32_t customPropertyCount = 0;
    ShaderPropertySheet* customProperties = nullptr;
    ShaderPropertySheet** customPropertyList = nullptr;
    uint32_t customPropertiesHash = 0;
    uint32_t customPropertiesLayoutHash = 0;
    uint32_t* customPropertyHashes = nullptr;

    // What the basic fill copies from the renderer or zeroes: the projector draw mark, the
    // game-object layer, the mesh handle of a mesh renderer, the depth-sort offset.
    uint32_t projectorDrawMark = 0;
    int32_t layer = 0;
    uint32_t meshHandle = 0;
    float sortDistanceOffset = 0.0f;

    int32_t materialCount = 0;
    RenderNodeMaterial* materials = nullptr;

    // Probes: the anchor's instance ID (0 none), the light-probe cell found, the proxy volume
    // (-1 none) and whether the node blends probes.
    int32_t probeAnchorID = 0;
    int32_t lightProbeCell = -1;
    int32_t proxyVolumeIndex = -1;
    uint8_t usesLightProbes = 0;
    // The anchor's reflection probe and its importance (-1 when the anchor is none), the box the
    // reflection probes are chosen with, and the light-probe weights with their valid flag.
    int16_t anchorReflectionProbe = -1;
    int16_t anchorReflectionProbeImportance = -1;
    AABB probeSamplingBounds;
    float lightProbeWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t lightProbeSampleValid = 0;

    // A node that draws itself through singleDrawCallback instead of by its materials (a
    // projector's), at the render queue it names.
    uint8_t customDraw = 0;
    int32_t customRenderQueue = 0;
    // What a renderer with drawing of its own sets: the custom data and callbacks words (a
    // RenderNodeDrawCallback and a RenderNodeCleanupCallback).
    void* customData = nullptr;
    void* singleDrawCallback = nullptr;
    void* batchDrawCallback = nullptr;
    void* cleanupCallback = nullptr;
    uintptr_t userData = 0;
    uintptr_t batchKey = 0;
    // Two words owned by the renderer type.
    uint32_t typeFlags[2] = {0, 0};
    // The renderer the node was made from (main thread only, for call-backs to the component).
    BaseRenderer* renderer = nullptr;

    // What the mesh multi-draw groups nodes by: non-zero when the renderer draws part of a
    // statically combined mesh, and the identity of the mesh the node draws (0 none), which
    // nodes of one combined mesh or one instanced mesh share.
    uint16_t staticBatch = 0;
    int32_t meshIdentity = 0;
};

// A node's own draw of one sub-mesh with the pass bound (the vertex channels it reads), and the
// release of what its custom data holds, run when the node queue is cleared.
typedef void (*RenderNodeDrawCallback)(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex);
typedef void (*RenderNodeCleanupCallback)(RenderNode* nodes, int nodeIndex);
// Work on the run of nodes nodes[begin .. end) at once (a run's cleanup, the taking of a run's
// references).
typedef void (*RenderNodeRunCallback)(RenderNode* nodes, int begin, int end);

// The custom properties a sub-mesh of the node draws with: the single sheet, or the list entry of
// (sub-mesh index - static batch first sub-mesh); an index outside the list gives none (null
// sheet, both hash words 0).
struct RenderNodeCustomPropertiesView
{
    ShaderPropertySheet* sheet = nullptr;
    uint32_t hash = 0;
    uint32_t layoutHash = 0;
};
// Inline: the draw loops ask it several times a draw, and nearly every node holds no list.
inline RenderNodeCustomPropertiesView GetRenderNodeCustomProperties(const RenderNode& node, int subMeshIndex)
{
    RenderNodeCustomPropertiesView view;
    if (__builtin_expect(node.customPropertyList == nullptr, 1))
    {
        view.sheet = node.customProperties;
        view.hash = node.customPropertiesHash;
        view.layoutHash = node.customPropertiesLayoutHash;
        return view;
    }
    const int entry = subMeshIndex - int(node.firstSubMesh);
    if (entry < 0 || entry >= node.customPropertyCount)
        return view;
    view.sheet = node.customPropertyList[entry];
    view.hash = node.customPropertyHashes[2 * entry];
    view.layoutHash = node.customPropertyHashes[2 * entry + 1];
    return view;
}

// Gives back every reference the node holds and empties its material and property entries.
void ReleaseRenderNode(RenderNode& node);
// Takes the references of the material entries of nodes[begin .. end) that were filled without
// them (borrowed while their materials keep the shared data alive), one change of each shared
// data's count for the run.
void TakeRenderNodeMaterialReferences(const RenderNode* nodes, int begin, int end);
