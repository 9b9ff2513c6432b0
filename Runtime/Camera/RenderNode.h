#pragma once
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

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
    uint8_t rendererType = 0;
    // bit 2: an odd number of negative scales (front faces invert).
    uint8_t transformType = 0;
    uint8_t lodMask = 0;

    // Custom properties: none (count 0), one sheet inline (count 1, customProperties) or one per
    // material (customPropertyList, count entries, each may be null).
    int32_t customPropertyCount = 0;
    ShaderPropertySheet* customProperties = nullptr;
    ShaderPropertySheet** customPropertyList = nullptr;

    int32_t materialCount = 0;
    RenderNodeMaterial* materials = nullptr;

    // Probes: the anchor's instance ID (0 none), the light-probe cell found, the proxy volume
    // (-1 none) and whether the node blends probes.
    int32_t probeAnchorID = 0;
    int32_t lightProbeCell = -1;
    int32_t proxyVolumeIndex = -1;
    uint8_t usesLightProbes = 0;

    // What a renderer with drawing of its own sets: the custom data and callbacks words.
    void* customData = nullptr;
    void* singleDrawCallback = nullptr;
    void* batchDrawCallback = nullptr;
    void* cleanupCallback = nullptr;
    uintptr_t userData = 0;
    uintptr_t batchKey = 0;
};

// Gives back every reference the node holds and empties its material and property entries.
void ReleaseRenderNode(RenderNode& node);
