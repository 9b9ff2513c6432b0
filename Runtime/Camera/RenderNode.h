#pragma once
#include <cstddef>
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
//
// The draws visit the nodes in sort order, not in memory order, and wait for memory on each node
// they read: what a draw reads sits in the record's first three lines (the world matrix, then the
// words of the draw, the batch renderer and the mesh's own draw) with the inverse world matrix in
// the fourth, and the draw loop fetches just those (a lightmapped node's draw reads the sixth
// too). The per-object light lists read the bounds, the layer and the lightmap index: the fifth
// line and the third (and the first, for a box test).
struct alignas(64) RenderNode
{
    // Line 0.
    Matrix4x4f worldMatrix;

    // Line 1: the pointers a draw follows.
    RenderNodeMaterial* materials = nullptr;
    ShaderPropertySheet* customProperties = nullptr;
    ShaderPropertySheet** customPropertyList = nullptr;
    // What a renderer with drawing of its own sets: the custom data and callbacks words (a
    // RenderNodeDrawCallback and a RenderNodeCleanupCallback).
    void* customData = nullptr;
    void* singleDrawCallback = nullptr;
    void* batchDrawCallback = nullptr;
    uintptr_t userData = 0;
    uintptr_t batchKey = 0;

    // Line 2: the words a draw and the sort read.
    // Two words owned by the renderer type.
    uint32_t typeFlags[2] = {0, 0};
    // Custom properties: none (count 0), one sheet inline (count 1, customProperties) or one per
    // material (customPropertyList, count entries, each may be null). The hash word holds the
    // array flag in bit 0 and the single sheet's full hash in bits 1-31; the per-entry hashes of
    // a list are in customPropertyHashes (full hash << 1, layout hash; 0 and 0 for a null entry).
    uint32_t customPropertiesHash = 0;
    uint32_t customPropertiesLayoutHash = 0;
    int32_t customPropertyCount = 0;
    int32_t materialCount = 0;
    float lodFade = 0.0f;
    // The proxy volume the node samples (-1 none).
    int32_t proxyVolumeIndex = -1;
    // What the mesh multi-draw groups nodes by: the identity of the mesh the node draws (0 none),
    // which nodes of one combined mesh or one instanced mesh share, and (staticBatch) non-zero
    // when the renderer draws part of a statically combined mesh.
    int32_t meshIdentity = 0;
    // The mesh handle of a mesh renderer (the basic fill copies it or zeroes it).
    uint32_t meshHandle = 0;
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t lightmapIndexDynamic = 0xFFFF;
    // The anchor's reflection probe (-1 when the anchor is none).
    int16_t anchorReflectionProbe = -1;
    uint16_t staticBatch = 0;
    // The renderer's priority word: of objects that tie in a pass's order, the larger draws first.
    uint16_t priority = 0;
    uint8_t rendererType = 0;
    // bit 2: an odd number of negative scales (front faces invert).
    uint8_t transformType = 0;
    // Whether worldInverse holds the world matrix's affine inverse as the devices work it out
    // (the identity where it has none); a node filled by hand may leave it unset, and whoever
    // changes worldMatrix after the fill clears it.
    uint8_t hasWorldInverse = 0;
    // Whether the node blends probes.
    uint8_t usesLightProbes = 0;
    uint8_t lodMask = 0;
    // Room the line has for words the draws do not read (described with the rest below).
    uint8_t lightProbeSampleValid = 0;
    uint8_t customDraw = 0;
    int16_t anchorReflectionProbeImportance = -1;

    // Line 3: what a program reading the inverse world matrix is sent.
    alignas(64) Matrix4x4f worldInverse;

    // Line 4: what the per-object light lists read besides the lightmap index (and the world
    // matrix, for the box of a node that a light's sphere may reach).
    alignas(64) AABB worldAABB;
    AABB localAABB;
    int32_t layer = 0;
    uint32_t rendererFlags = 0;
    uint32_t sortKey = 0;
    uint32_t sortingGroupWord = 0;

    // Line 5: what a lightmapped node's draw reads besides.
    alignas(64) Vector4f lightmapTilingOffset;
    Vector4f lightmapTilingOffsetDynamic;

    // The rest, which the draws do not read.
    Matrix4x4f previousWorldMatrix;
    uint32_t renderingLayerMask = 0;
    int32_t instanceID = 0;
    // The projector draw mark and the depth-sort offset (copied from the renderer or zeroed).
    uint32_t projectorDrawMark = 0;
    float sortDistanceOffset = 0.0f;
    // Probes: the anchor's instance ID (0 none) and the light-probe cell found.
    int32_t probeAnchorID = 0;
    int32_t lightProbeCell = -1;
    uint32_t* customPropertyHashes = nullptr;
    void* cleanupCallback = nullptr;
    // The anchor reflection probe's importance (-1 when the anchor is none; in line 2), the box the
    // reflection probes are chosen with, and the light-probe weights with their valid flag (in
    // line 2).
    AABB probeSamplingBounds;
    float lightProbeWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A node that draws itself through singleDrawCallback instead of by its materials (a
    // projector's; customDraw, in line 2), at the render queue it names.
    int32_t customRenderQueue = 0;
    // The renderer the node was made from (main thread only, for call-backs to the component).
    BaseRenderer* renderer = nullptr;
};

// The bytes at the record's start that every draw reads: the first three lines and the inverse
// world matrix.
constexpr size_t kRenderNodeDrawBytes = 256;
static_assert(offsetof(RenderNode, materials) == 64 && offsetof(RenderNode, batchKey) + sizeof(uintptr_t) <= 128 &&
                  offsetof(RenderNode, typeFlags) == 128 && offsetof(RenderNode, hasWorldInverse) < 192 &&
                  offsetof(RenderNode, worldInverse) + sizeof(Matrix4x4f) == kRenderNodeDrawBytes,
              "what a draw reads stays in the record's first four lines");
static_assert(sizeof(RenderNode) == 512, "a record is eight whole lines");
static_assert(offsetof(RenderNode, worldAABB) == 256 && offsetof(RenderNode, layer) < 320 && offsetof(RenderNode, localAABB) < 320 && offsetof(RenderNode, lightmapTilingOffset) == 320,
              "the light lists' bounds and layer share one line, a lightmapped draw's scale-offsets the next");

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
