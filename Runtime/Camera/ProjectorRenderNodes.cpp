/*
 * Projects a material onto render nodes already in a queue, by adding one custom-draw node that
 * draws those receivers again with the projector's passes. Adding computes the matrices, culls the
 * earlier nodes against the projector's frustum and stores the surviving indices in allocator
 * memory hung on the node's custom data. Drawing reads that data back through the same node array,
 * so the receivers must keep their indices between the two steps. The node holds a reference on
 * the shared material data from queueing until its cleanup callback runs.
 */
#include "Runtime/Camera/ProjectorRenderNodes.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include <algorithm>
#include <cstring>
#include <new>

namespace
{
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

Matrix4x4f ScaleMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f TranslateMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Null for a missing shader, one without a runtime shader, or one with no subshaders; both callers
// turn that into a pass count of zero.
Tessik::SubShader* FirstSubShader(const Shader* shader)
{
    Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaders().empty())
        return nullptr;
    return runtime->GetSubShaders()[0];
}

// A receiver's material slot takes the projection unless its shader says to ignore projectors.
bool SlotReceivesProjection(const RenderNodeMaterial& slot)
{
    const Shader* shader = slot.sharedData != nullptr ? slot.sharedData->shader : nullptr;
    const Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // A slot without material data or a runtime shader has nothing to opt out with, so it counts
    // as receiving.
    return runtime == nullptr || !runtime->GetIgnoreProjector();
}
}

// Returns false before writing anything to out. On success the receiver list and the material data
// reference are still unset; AddProjectorRenderNode fills them in.
bool ComputeProjectorMatrices(const ProjectorSettings& projector, Material& material, ProjectorNodeData& out)
{
    const float zNear = projector.nearClipPlane;
    // The far distance is a divisor below, so zero is refused even when it exceeds a negative near
    // distance, such as near -5 and far 0.
    const float zFar = projector.farClipPlane;
    // Written so that NaN distances fail too.
    if (!(zFar > zNear) || zFar == 0.0f)
        return false;

    Matrix4x4f projection;
    if (projector.orthographic)
    {
        const float halfWidth = projector.orthographicSize * projector.aspectRatio;
        projection.SetOrtho(-halfWidth, halfWidth, -projector.orthographicSize, projector.orthographicSize, zNear, zFar);
    }
    else
        projection.SetPerspective(projector.fieldOfView, projector.aspectRatio, zNear, zFar);

    const Matrix4x4f& view = projector.worldToProjector;
    // Only the projection gets the negated z. The distance and clip matrices below use the view's
    // own z, which grows from near to far.
    const Matrix4x4f flipZ = ScaleMatrix(1.0f, 1.0f, -1.0f);
    const Matrix4x4f viewProjection = Product(projection, Product(flipZ, view));
    out.viewProjection = viewProjection;
    // The rightmost factor applies first. Halving view x and y halves the projected coordinates,
    // and the final translation adds half of w, so after the divide -1 lands on 0 and 1 lands on
    // 1.
    out.textureMatrix =
        Product(TranslateMatrix(0.5f, 0.5f, 0.0f), Product(projection, Product(flipZ, Product(ScaleMatrix(0.5f, 0.5f, 1.0f), view))));

    // D puts the z of its input into x.
    Matrix4x4f zIntoX = Matrix4x4f::identity;
    zIntoX.Get(0, 0) = 0.0f;
    zIntoX.Get(0, 2) = 1.0f;
    const float inverseFar = 1.0f / zFar;
    // x becomes view z divided by the far distance, reaching 1 at the far plane.
    out.distanceMatrix = Product(zIntoX, Product(ScaleMatrix(inverseFar, inverseFar, inverseFar), view));
    const float s = 1.0f / (zFar - zNear);
    // x becomes (z - near) / (far - near): with near 2 and far 10, a point at z 6 gives 4 / 8 =
    // 0.5.
    out.clipMatrix =
        Product(zIntoX, Product(ScaleMatrix(s, s, s), Product(TranslateMatrix(-zNear, -zNear, -zNear), view)));

    out.material = &material;
    out.subShaderIndex = 0;
    const Tessik::SubShader* subShader = FirstSubShader(material.GetShader());
    out.passCount = subShader != nullptr ? subShader->GetPassCount() : 0;
    return true;
}

// Returns 1 when a node was written at nodeIndex and 0 when nothing was queued. An index equal to
// the array size appends; a larger one would leave a gap and is refused.
int AddProjectorRenderNode(int32_t queueValue, int32_t nodeIndex, const ProjectorSettings& projector,
                           dynamic_array<RenderNode>& nodes, PagedLinearAllocator& allocator)
{
    if (nodeIndex < 0 || size_t(nodeIndex) > nodes.size())
        return 0;
    Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(projector.material.GetInstanceID()));
    if (material == nullptr)
        return 0;
    if (const Camera* camera = GetRenderManager().GetCurrentCamera())
    {
        // Masking the layer with 31 keeps the shift within the 32-bit mask.
        if ((camera->GetCullingMask() & (1u << (uint32_t(projector.layer) & 31u))) == 0)
            return 0;
        if (camera->GetReplacementShader() != nullptr)
            return 0;
    }

    ProjectorNodeData data;
    if (!ComputeProjectorMatrices(projector, *material, data))
        return 0;
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(data.viewProjection, planes);

    dynamic_array<int32_t> receivers(kMemTempAlloc);
    // Only nodes before the projector's own index are candidates, so it can't receive itself or
    // anything queued after it.
    for (int32_t i = 0; i < nodeIndex; ++i)
    {
        const RenderNode& node = nodes[size_t(i)];
        if ((projector.ignoreLayers & (1u << (uint32_t(node.layer) & 31u))) != 0)
            continue;
        if (IntersectAABBPlanes(node.worldAABB, planes, kPlaneFrustumNum))
            receivers.push_back(i);
    }
    if (receivers.empty())
        return 0;

    // The temporary list dies with this call, so the indices are copied into memory from the
    // caller's allocator, which must outlive the node's draw and cleanup.
    void* receiverMemory = allocator.Allocate(receivers.size() * sizeof(int32_t));
    void* dataMemory = receiverMemory != nullptr ? allocator.Allocate(sizeof(ProjectorNodeData)) : nullptr;
    if (dataMemory == nullptr)
        return 0;
    data.receivers = static_cast<int32_t*>(receiverMemory);
    std::memcpy(data.receivers, receivers.data(), receivers.size() * sizeof(int32_t));
    data.receiverCount = receivers.size();
    // Taken after the last early return, so no failure path has a reference to give back.
    data.materialData = material->RetainSharedData();
    ProjectorNodeData* stored = new (dataMemory) ProjectorNodeData(data);

    if (size_t(nodeIndex) == nodes.size())
        nodes.emplace_back();
    // Fetched after the append, which may move the array's storage.
    RenderNode& node = nodes[size_t(nodeIndex)];
    node = RenderNode();
    node.customDraw = 1;
    node.customRenderQueue = queueValue;
    node.singleDrawCallback = reinterpret_cast<void*>(&DrawProjectorNode);
    node.cleanupCallback = reinterpret_cast<void*>(&ReleaseProjectorNode);
    node.customData = stored;
    return 1;
}

void DrawProjectorNode(const RenderNode* nodes, int nodeIndex, uint32_t, int)
{
    const ProjectorNodeData& data = *static_cast<const ProjectorNodeData*>(nodes[nodeIndex].customData);
    if (!IsGfxDevice() || data.materialData == nullptr)
        return;
    GfxRenderStateInterface& device = GetGfxRenderStateInterface();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    Shader* shader = data.materialData->shader;
    Tessik::SubShader* subShader = FirstSubShader(shader);
    // The pass count from queueing is capped by what the shader has now: 3 stored and 2 present
    // draws 2, keeping GetPass in range.
    const int passCount = subShader != nullptr ? std::min(data.passCount, subShader->GetPassCount()) : 0;
    ShaderContext& context = GetGlobalShaderContext();

    for (uint64_t r = 0; r < data.receiverCount; ++r)
    {
        const int receiverIndex = data.receivers[r];
        const RenderNode& receiver = nodes[receiverIndex];
        // Multiplying by the receiver's world matrix lets the three projector matrices take
        // object-space positions directly, so they must be set again for each receiver.
        device.SetBuiltinMatrixParam(kShaderMatProjector, Product(data.textureMatrix, receiver.worldMatrix));
        device.SetBuiltinMatrixParam(kShaderMatProjectorDistance, Product(data.distanceMatrix, receiver.worldMatrix));
        device.SetBuiltinMatrixParam(kShaderMatProjectorClip, Product(data.clipMatrix, receiver.worldMatrix));
        ApplyObjectToWorldMatrix(receiver.worldMatrix, receiver.transformType);
        // The receiver's own callback issues the geometry, under the projector pass bound below.
        const RenderNodeDrawCallback draw = reinterpret_cast<RenderNodeDrawCallback>(receiver.singleDrawCallback);

        for (int p = 0; p < passCount; ++p)
        {
            const int channels = SharedMaterialData::SetPass(*data.materialData, context, shader, *subShader->GetPass(p), nullptr, nullptr,
                                                             nullptr);
            GetGfxDrawInterface().BindPassForDraw(GfxBoundPass{data.material, shader, p, &data.materialData->properties});
            if (channels < 0 || draw == nullptr || receiver.materialCount <= 0)
                continue;
            // Slots past the receiver's sub-meshes draw on its last one.
            const int lastSubMesh = receiver.subMeshCount > 0 ? receiver.subMeshCount - 1 : receiver.materialCount - 1;
            for (int slot = 0; slot < receiver.materialCount; ++slot)
            {
                if (!SlotReceivesProjection(receiver.materials[slot]))
                    continue;
                // With 2 sub-meshes starting at 4 and 3 slots, the slots draw 4, 5 and 5. A
                // receiver reporting no sub-meshes uses the slot number unclamped.
                draw(nodes, receiverIndex, uint32_t(channels), std::min(slot, lastSubMesh) + receiver.firstSubMesh);
            }
        }
    }
    // The loop replaces the world matrix per receiver, so the state saved on entry is put back for
    // whatever draws next.
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
}

void ReleaseProjectorNode(RenderNode* nodes, int nodeIndex)
{
    ProjectorNodeData* data = static_cast<ProjectorNodeData*>(nodes[nodeIndex].customData);
    if (data == nullptr || data->materialData == nullptr)
        return;
    data->materialData->Release();
    // Clearing the pointer makes a second cleanup do nothing and a later draw return early. The
    // block itself stays with the allocator.
    data->materialData = nullptr;
}
