#pragma once
// A projector throws its material onto the renderers inside its frustum: one custom render node,
// appended after a camera's renderer nodes, draws every receiver once more per pass of the
// material's first subshader, with matrices that map the receiver's vertices into the
// projector's texture space, normalized distance and clip range. No component registers
// projectors with the render manager; these are the operations one would use. Main thread for
// adding a node; its draw runs where the camera's nodes are drawn.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
class PagedLinearAllocator;
class SharedMaterialData;
struct RenderNode;

// What a projector object holds that its node reads.
struct ProjectorSettings
{
    // The projector transform's world-to-local matrix without scale.
    Matrix4x4f worldToProjector;
    // The projector game object's layer.
    int32_t layer = 0;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    // Degrees, vertical.
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    // Renderers on these layers receive nothing.
    uint32_t ignoreLayers = 0;
    PPtr<Material> material;
};

// The custom data of a projector node, in the camera's per-frame allocator next to its receiver
// list. Holds one reference on materialData, dropped by ReleaseProjectorNode.
struct ProjectorNodeData
{
    SharedMaterialData* materialData;
    // World to projector texture space, to normalized distance along the projector (in x), and
    // to the position between the near and far clip distances (in x).
    Matrix4x4f textureMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
    // World to projector clip space: what receivers are chosen by.
    Matrix4x4f viewProjection;
    Material* material;
    int32_t subShaderIndex;
    // Passes of the first subshader of the material's shader.
    int32_t passCount;
    uint64_t receiverCount;
    // Render-node indices, in node order.
    int32_t* receivers;
};

// The matrices and the material part (material, subshader 0, its pass count) of the node data;
// materialData and the receivers are left alone. False, with out untouched, when the far clip
// distance is 0 or not above the near one: the matrices would divide by zero or flip.
bool ComputeProjectorMatrices(const ProjectorSettings& projector, Material& material, ProjectorNodeData& out);

// Appends the projector's node at nodeIndex (the end of nodes, or an existing slot there, which
// is overwritten) when the material resolves, the render manager's current camera (if any) sees
// the projector's layer and renders without a replacement shader, and at least one of the nodes
// before nodeIndex is inside its frustum and not on an ignored layer. The node draws at
// queueValue; its receiver list and data come from allocator. Returns 1 when it added the node,
// else 0 (nothing changed, no reference taken).
int AddProjectorRenderNode(int32_t queueValue, int32_t nodeIndex, const ProjectorSettings& projector,
                           dynamic_array<RenderNode>& nodes, PagedLinearAllocator& allocator);

// The node's draw callback: per receiver the three projector matrices times its object-to-world
// matrix and that matrix itself, then per pass of the material every receiver material slot not
// marked to ignore projectors, through the receiver's own draw callback. The device's world and
// view matrices are as before when it returns.
void DrawProjectorNode(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex);
// The node's release callback: drops the material data reference.
void ReleaseProjectorNode(RenderNode* nodes, int nodeIndex);
