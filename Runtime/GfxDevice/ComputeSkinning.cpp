// Skinning through the built-in compute shader: the base device's bodies of SkinOnGPUCompute and
// UpdateSkinBonePosesCompute, for every device that runs compute.
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Property ids of the shader's inputs; -1 until ResolveSkinning has made them.
struct SkinningNames
{
    int32_t bones = -1;
    int32_t sourceVertices = -1;
    int32_t sourceSkin = -1;
    int32_t outputVertices = -1;
    int32_t vertexCount = -1;
};

// Found once per process under the device mutex, and forgotten at cleanup.
bool s_SkinningResolved = false;
// Null both before the lookup and when no shader was found; s_SkinningResolved tells the two
// apart.
void* s_SkinningShader = nullptr;
SkinningNames s_SkinningNames;

void ResetSkinningState(void*)
{
    ForgetComputeSkinningShader();
}
// No init callback is registered, since the lookup happens at first use; only the cleanup is
// needed.
InitCleanupRegistry::Node s_SkinningNode;
const RegisterInitCleanup s_SkinningRegistration(s_SkinningNode, nullptr, &ResetSkinningState, 0);

// The shader and the property names, resolved at first use.
void* ResolveSkinning(SkinningNames& names)
{
    // Held during the findShader hook as well, so the hook must not take the device mutex itself:
    // a std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(GetGfxDeviceMutex());
    if (!s_SkinningResolved)
    {
        // Set even if no shader turns up, so a failed lookup is not repeated until
        // ForgetComputeSkinningShader.
        s_SkinningResolved = true;
        ComputeSkinningHooks& hooks = GetComputeSkinningHooks();
        s_SkinningShader = hooks.findShader != nullptr ? hooks.findShader() : nullptr;
        s_SkinningNames.bones = FastPropertyName::Make("g_mBones");
        s_SkinningNames.sourceVertices = FastPropertyName::Make("g_SourceVBO");
        s_SkinningNames.sourceSkin = FastPropertyName::Make("g_SourceSkin");
        s_SkinningNames.outputVertices = FastPropertyName::Make("g_MeshVertsOut");
        s_SkinningNames.vertexCount = FastPropertyName::Make("g_VertCount");
    }
    // Copied out under the lock, so the caller can use the ids after it is released.
    names = s_SkinningNames;
    return s_SkinningShader;
}

uint32_t SkinningBufferHandle(const GfxBuffer* buffer)
{
    return buffer != nullptr ? buffer->desc.id : 0;
}
}

ComputeSkinningHooks& GetComputeSkinningHooks()
{
    static ComputeSkinningHooks hooks;
    return hooks;
}

void ForgetComputeSkinningShader()
{
    std::lock_guard<std::mutex> lock(GetGfxDeviceMutex());
    s_SkinningResolved = false;
    s_SkinningShader = nullptr;
}

int GetComputeSkinningKernel(int bonesPerVertex, uint32_t channels)
{
    // The shader has kernels for 1, 2 and 4 bones only; any other count would index past them.
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return -1;
    // Position is required, and any bit above tangents is refused.
    if ((channels & 1u) == 0 || (channels & ~7u) != 0)
        return -1;
    // The bone count picks a block of four kernels (1 gives 0, 2 gives 4, 4 gives 8), and the
    // normal and tangent bits pick one inside it. With 4 bones and channels 7 that is 8 + 3 = 11.
    return ((2 * bonesPerVertex) & ~3) + int((channels >> 1) & 3u);
}

void GfxDevice::UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData)
{
    if (skinData == nullptr)
        return;
    // The matrices may be read only once the fence has completed.
    if (!skinData->fence.IsEmpty())
        SyncFence(skinData->fence);
    if (poseBuffer != nullptr && skinData->matrices != nullptr)
        SetComputeBufferData(poseBuffer, skinData->matrices, size_t(skinData->count) * sizeof(Matrix4x4f), 0);
    // Runs even if the upload was skipped, so the caller gives up skinData in either case.
    ReleaseMatrixArrayJobOutput(skinData);
}

void GfxDevice::SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount,
                                 int bonesPerVertex, uint32_t channels)
{
    SkinningNames names;
    void* shader = ResolveSkinning(names);
    if (shader == nullptr)
        return;
    const int kernel = GetComputeSkinningKernel(bonesPerVertex, channels);
    // No vertices: nothing to dispatch (a group count of 0 is refused with an error).
    if (kernel < 0 || vertexCount <= 0)
        return;
    const ComputeSkinningHooks& hooks = GetComputeSkinningHooks();
    const uint32_t count = uint32_t(vertexCount);
    // The hooks are called without null checks: whoever provides findShader must provide these
    // too.
    hooks.setValue(shader, names.vertexCount, 4, &count);
    hooks.setBuffer(shader, kernel, names.bones, SkinningBufferHandle(poseBuffer));
    hooks.setBuffer(shader, kernel, names.sourceVertices, SkinningBufferHandle(mesh.vertexBuffer));
    hooks.setBuffer(shader, kernel, names.sourceSkin, SkinningBufferHandle(mesh.skinBuffer));
    hooks.setBuffer(shader, kernel, names.outputVertices, SkinningBufferHandle(destination));
    // Rounds up to groups of 64 vertices: 64 vertices take 1 group, 65 take 2.
    hooks.dispatch(shader, kernel, int((count + 63) / 64), 1, 1);
}
