/*
 * Fills a motion-vector texture in two layers: a full-screen quad for the motion the camera
 * causes, then separate draws for objects the quad cannot stand for. RenderMotionVectors reads the
 * camera into a template entry, copies it for each chosen object, and hands the entries to a sort
 * job and then to drawing jobs. Each drawing job walks one contiguous range with its own shader
 * context and shares the loop object read-only. The quad comes first because setting its matrices
 * replaces the material data the objects use. Finally the camera's target is bound again, the
 * texture published and the view-projection stored.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoopSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/TextureBinding.h"

namespace
{
constexpr int kMotionVectorsSlot = 5;
// The full-screen quad uses pass 1 or 2, so a shader with fewer than three passes has to be turned
// away before anything is drawn.
constexpr int kMotionVectorsMinimumPasses = 3;
constexpr int kMotionVectorTextureType = 15;
constexpr int kMotionVectorColorFormat = 13;
constexpr int kMotionVectorDepthFormat = 2;
constexpr uint32_t kLastPositionDataBit = 1u << 9;
constexpr uint32_t kForceNoMotionMode = 2;
// An absolute limit per matrix element, not scaled by the object's size or its distance from the
// origin.
constexpr float kUnmovedElementChange = 0.00001f;
constexpr int32_t kMinimumEntriesPerJob = 128;
// Eyes 0 and 1 are the stereo eyes, so 2 is free to mean the mono camera.
constexpr int kMonoEye = 2;

// The hidden material's instance ID; the material is the object system's, this only finds it.
int32_t s_HiddenMaterialID = 0;
InitCleanupRegistry::Node s_HiddenMaterialNode;
// Cleanup resets the remembered ID, so the next lookup starts again from 0. The node is declared
// first because the registration takes it, and statics of one file are initialised in order.
RegisterInitCleanup s_HiddenMaterialRegistration(s_HiddenMaterialNode, nullptr, [](void*) { s_HiddenMaterialID = 0; }, 0);

// The properties the step sets, interned on use (the table answers a known name at once).
FastPropertyName MotionVectorPropertyName(const char* name) { return FastPropertyName(FastPropertyName::Make(name)); }

// The first pass of the shader's active subshader of the motion-vector type, with its index.
Tessik::Pass* FindMotionVectorPass(const Shader* shader, int& passIndex)
{
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tessik::SubShader* subShader = model != nullptr ? model->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return nullptr;
    // The search stops at the first match. passIndex is written on a match alone, so on null the
    // caller keeps the value it passed in.
    for (int i = 0; i < subShader->GetPassCount(); ++i)
        if (subShader->GetPass(i)->GetPassType() == kShaderPassMotionVectors)
        {
            passIndex = i;
            return subShader->GetPass(i);
        }
    return nullptr;
}

// Compares all 16 elements, so rotation and scale count as well as position. One element that
// changed by 0.00002 is enough to report movement, while changes of 0.000005 in every element are
// not.
bool MovedSinceLastFrame(const RenderNode& node)
{
    const float* now = node.worldMatrix.GetPtr();
    const float* before = node.previousWorldMatrix.GetPtr();
    for (int i = 0; i < 16; ++i)
        if (std::fabs(now[i] - before[i]) > kUnmovedElementChange)
            return true;
    return false;
}

void SetEntryMatrices(ShaderPropertySheet& sheet, const MotionVectorEntry& entry, bool singlePassStereo)
{
    // Sends one pair or the other, never both: the two-element arrays for single-pass stereo, the
    // plain matrices otherwise. The names match those set on the material for the full-screen
    // quad.
    if (singlePassStereo)
    {
        sheet.SetArray(MotionVectorPropertyName("_StereoNonJitteredVP"), kShaderPropMatrix, entry.stereoNonJitteredViewProjection, 2);
        sheet.SetArray(MotionVectorPropertyName("_StereoPreviousVP"), kShaderPropMatrix, entry.stereoPreviousViewProjection, 2);
    }
    else
    {
        sheet.SetMatrix(MotionVectorPropertyName("_NonJitteredVP"), entry.nonJitteredViewProjection, 0);
        sheet.SetMatrix(MotionVectorPropertyName("_PreviousVP"), entry.previousViewProjection, 0);
    }
}

// Draws the pending motion-vector jobs' entries: the sort job, the scratch objects over the split
// entries, the device jobs, then the release of the scratch objects.
void ExecuteMotionVectorLoop(MotionVectorRenderLoop& loop, ShaderContext& context)
{
    dynamic_array<int32_t> firsts(kMemTempAlloc);
    const int32_t count = int32_t(loop.entries.size());
    const int32_t jobs = SplitMotionVectorEntries(count, GetJobQueueThreadCount(), firsts);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
    for (int32_t i = 0; i < jobs; ++i)
    {
        // Every job gets its own copy of the shader context, because the job writes keywords and
        // properties for each entry. The context reference added here is given back by the scratch
        // object's cleanup or destructor.
        MotionVectorRenderLoopScratch* scratch = ZELKO_NEW(MotionVectorRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
        scratch->shaderContext.CopyFrom(context);
        loop.context->AddRef();
        scratch->context = loop.context;
        scratch->firstEntry = firsts[size_t(i)];
        // A range ends where the next begins and the last one ends at count. With 300 entries and
        // 4 workers the starts are 0, 128 and 256, giving [0,128), [128,256) and [256,300).
        scratch->endEntry = i + 1 == jobs ? count : firsts[size_t(i) + 1];
        scratches.push_back(scratch);
    }
    // The sort fence goes along with the jobs because they must read the entries in sorted order.
    GetGfxDevice().ExecuteAsyncJobs(jobs, &RunMotionVectorJob, scratches.data(), &loop, loop.sortFence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        scratch->Release();
}
}

MotionVectorRenderLoop::MotionVectorRenderLoop(MemLabelId label) : GfxDeviceAsyncCommand::Arg(label), objects(label), entries(label) {}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    // The sort job writes into the entries, so it has to finish before the arrays are freed.
    SyncFence(sortFence);
    if (hiddenMaterial != nullptr)
        hiddenMaterial->Release();
}

MotionVectorRenderLoopScratch::~MotionVectorRenderLoopScratch()
{
    // Covers a scratch object whose ThreadedCleanup did not run; after that call the pointer is
    // null and nothing is released twice.
    if (context != nullptr)
        context->Release();
}

void MotionVectorRenderLoopScratch::ThreadedCleanup()
{
    GfxDeviceAsyncCommand::ArgScratch::ThreadedCleanup();
    if (context != nullptr)
        context->Release();
    // Cleared so that the destructor does not drop the same reference again.
    context = nullptr;
}

bool MotionVectorsSupported()
{
    const Shader* shader = GetBuiltinSlotShader(kMotionVectorsSlot);
    return shader != nullptr && shader->IsSupported() && SupportsMotionVectors();
}

Matrix4x4f GetNonJitteredViewProjection(const Camera& camera, int eye)
{
    Matrix4x4f projection = eye == kMonoEye ? camera.GetNonJitteredProjectionMatrix() : camera.GetStereoNonJitteredProjectionMatrix(eye);
    // The projection is converted to the device's convention before the view is multiplied in on
    // the right; the conversion applies to a projection alone, not to the combined matrix.
    GetGfxDevice().CalculateDeviceProjection(projection, GraphicsCaps::Instance().clipDepthMinusOneToOne, false);
    projection *= eye == kMonoEye ? camera.GetWorldToCameraMatrix() : camera.GetStereoViewMatrix(eye);
    return projection;
}

int32_t SplitMotionVectorEntries(int32_t entryCount, int32_t workers, dynamic_array<int32_t>& firsts)
{
    // The added 1 keeps the job count within the worker count despite the rounded-down division.
    // For 1002 entries and 4 workers, 250 a job would need five jobs, while 251 gives the starts
    // 0, 251, 502 and 753.
    const int32_t perJob = std::max(kMinimumEntriesPerJob, entryCount / std::max(workers, 1) + 1);
    firsts.resize_uninitialized(0);
    firsts.push_back(0);
    for (int32_t first = perJob; first < entryCount; first += perJob)
        firsts.push_back(first);
    return int32_t(firsts.size());
}

void RenderMotionVectors(RenderLoopContext& context)
{
    // Reported before the early returns, so the step is announced even when nothing gets drawn.
    NotifyRenderLoopStep(kRenderLoopStepMotionVectors, 0);
    if (context.camera == nullptr || context.scene == nullptr)
        return;
    Camera& camera = *context.camera;
    // Both bits of the mask must be set: a mode of 1 or 4 alone leaves the step out, and 5 lets it
    // run.
    if ((camera.GetDepthTextureMode() & 5u) != 5u || !MotionVectorsSupported())
        return;
    Shader* shader = GetBuiltinSlotShader(kMotionVectorsSlot);
    if (shader == nullptr || !shader->IsSupported() || shader->GetActivePassCount() < kMotionVectorsMinimumPasses)
        return;
    Material* material = GetBuiltinSlotMaterial(kMotionVectorsSlot, s_HiddenMaterialID, kMotionVectorsMinimumPasses);
    if (material == nullptr)
        return;
    // This reference must be released on every exit until the loop object takes it over.
    SharedMaterialData* hidden = material->RetainSharedData();
    if (hidden == nullptr)
        return;

    const bool singlePassStereo = camera.GetSinglePassStereo() != 0;
    // The template holds what all entries share. Objects that use the hidden material change just
    // their index and previous model matrix.
    MotionVectorEntry model = {};
    // The camera keeps one previous view-projection: every eye reads it.
    model.previousViewProjection = camera.GetPreviousViewProjection();
    model.nonJitteredViewProjection = GetNonJitteredViewProjection(camera, kMonoEye);
    for (int eye = 0; eye < 2; ++eye)
    {
        model.stereoPreviousViewProjection[eye] = camera.GetPreviousViewProjection();
        // Without single-pass stereo both slots repeat the mono matrix, so the entry is fully
        // filled although the arrays are not sent.
        model.stereoNonJitteredViewProjection[eye] = singlePassStereo ? GetNonJitteredViewProjection(camera, eye) : model.nonJitteredViewProjection;
    }
    int hiddenPassIndex = 0;
    Tessik::Pass* hiddenPass = FindMotionVectorPass(shader, hiddenPassIndex);
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    if (hiddenPass == nullptr || stack == nullptr)
    {
        hidden->Release();
        return;
    }
    model.material = hidden;
    model.shader = shader;
    model.pass = hiddenPass;
    model.passIndex = hiddenPassIndex;

    // The target: a multisampled or back-buffer camera target gives no depth the texture can share.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // A target with 1 sample shares its depth, one with 2 or more does not. The flag also picks
    // the quad's pass further down.
    const bool ownDepth = target == nullptr || target->GetAntiAliasing() >= 2;
    RenderTexture* texture = CreateTemporaryBuiltinRenderTexture(*stack, kMotionVectorTextureType, -1, -1, ownDepth ? kMotionVectorDepthFormat : 0,
                                                                 kMotionVectorColorFormat, 0, 0, 1);
    if (texture == nullptr || !texture->Create())
    {
        hidden->Release();
        return;
    }
    const bool explicitBuffers = camera.GetTargetColorBufferCount() > 0;
    // Explicit target buffers win over both other sources. Reading the target's depth in the last
    // case needs no null check, since a null target has already set ownDepth.
    RenderSurfaceBase* depth = explicitBuffers ? camera.GetTargetDepthBuffer() : ownDepth ? texture->GetDepthSurface() : target->GetDepthSurface();
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderTexture::SetActiveMRT(1, &color, depth, texture, 0, -1, 0, 0);

    // The camera's own motion over the whole view.
    GfxDevice& device = GetGfxDevice();
    {
        // The quad needs its own orthographic matrices; the saved ones are put back before any
        // object is drawn.
        SavedDeviceMatrices saved;
        saved.Save(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
        if (singlePassStereo)
        {
            material->SetMatrixArray(MotionVectorPropertyName("_StereoPreviousVP"), model.stereoPreviousViewProjection, 2);
            material->SetMatrixArray(MotionVectorPropertyName("_StereoNonJitteredVP"), model.stereoNonJitteredViewProjection, 2);
        }
        else
        {
            material->SetMatrix(MotionVectorPropertyName("_PreviousVP"), model.previousViewProjection);
            material->SetMatrix(MotionVectorPropertyName("_NonJitteredVP"), model.nonJitteredViewProjection);
        }
        const int channels = material->SetPassWithShader(ownDepth ? 2 : 1, GetGlobalShaderContext(), shader->GetActiveSubShaderIndex());
        // A negative result means the pass could not be set. That drops the quad alone, and the
        // objects are still drawn.
        if (channels >= 0)
            DrawFullScreenQuadAtNearPlane(camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetProjectionNear(), uint32_t(channels));
        saved.Restore();
    }
    // Setting the matrices gave the material new shared data: the one taken first still holds the
    // last frame's matrices, and a material's values win over an entry's, so an object drawn with
    // it would measure its motion against the last frame's view. The objects take the new one.
    if (SharedMaterialData* current = material->RetainSharedData())
    {
        // The new reference is already held when the old one is dropped. The template is updated
        // too, because the entries below are copied from it.
        hidden->Release();
        hidden = current;
        model.material = hidden;
    }

    // The objects that moved or insist on their own motion.
    MotionVectorRenderLoop* loop = ZELKO_NEW_ALIGNED(MotionVectorRenderLoop, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
    loop->context = &context;
    // The reference on the hidden data now belongs to the loop object, whose destructor releases
    // it, so this function must not release it again.
    loop->hiddenMaterial = hidden;
    loop->singlePassStereo = singlePassStereo;
    const BuildSettings* build = FindBuildSettings();
    loop->dynamicBatching = build != nullptr && build->enableDynamicBatching;
    loop->objects = context.opaque;
    // An object yields at most one entry, so the reserve keeps these large records from being
    // moved while the array grows.
    loop->entries.reserve(loop->objects.size());
    const RenderNode* nodes = context.scene->renderNodes.GetNodes();
    const uint32_t nodeCount = uint32_t(context.scene->renderNodes.GetSize());
    for (size_t i = 0; i < loop->objects.size(); ++i)
    {
        const RenderLoopObject& object = loop->objects[i];
        if (object.nodeIndex >= nodeCount)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        const uint32_t flags = node.rendererFlags;
        // A two-bit field. Mode 0 leaves the object out altogether, whatever its matrices say.
        const uint32_t mode = (flags >> BaseRenderer::kMotionVectorsShift) & 3u;
        if (mode == 0)
            continue;
        int ownPassIndex = 0;
        Tessik::Pass* ownPass = FindMotionVectorPass(object.shader, ownPassIndex);
        // An object is skipped when nothing asks for a draw of its own: no last-position data, no
        // motion-vector pass in its shader, no forced mode and no movement. For such a mode 1
        // object the quad's camera motion is already the full answer.
        if ((flags & kLastPositionDataBit) == 0 && ownPass == nullptr && mode != kForceNoMotionMode && !MovedSinceLastFrame(node))
            continue;
        MotionVectorEntry entry = model;
        entry.objectIndex = int32_t(i);
        entry.previousModel = node.previousWorldMatrix;
        // An index past the node's materials gives null, and the entry then keeps the hidden
        // material even if the object's shader has a suitable pass.
        const SharedMaterialData* own = object.GetMaterialIndex() < node.materialCount ? node.materials[object.GetMaterialIndex()].sharedData : nullptr;
        if (ownPass != nullptr && own != nullptr)
        {
            // These four change together, because the pass and its index belong to that shader and
            // the material supplies its values.
            entry.material = own;
            entry.shader = object.shader;
            entry.pass = ownPass;
            entry.passIndex = ownPassIndex;
        }
        loop->entries.push_back(entry);
    }
    // Taken after the last push_back, since growing the array could move the entries. The sort
    // also reads the object copy and the scene's nodes, so none of these may change until the
    // fence is passed.
    MotionVectorEntry* first = loop->entries.data();
    ScheduleSortRenderLoopEntries(loop->sortFence, first, first + loop->entries.size(), MotionVectorEntryOrder{loop->objects.data(), nodes});
    ExecuteMotionVectorLoop(*loop, GetGlobalShaderContext());
    // The sort reads scene nodes the loop object does not own, so it must be over before this
    // function returns.
    SyncFence(loop->sortFence);
    loop->Release();

    // Puts the camera's target back the way it was described: explicit buffers need the colour and
    // depth surfaces named, otherwise the target texture is enough.
    if (explicitBuffers)
    {
        RenderSurfaceBase* targetColor = target != nullptr ? target->GetColorSurface() : device.GetBackBufferColorSurface();
        RenderTexture::SetActiveMRT(1, &targetColor, camera.GetTargetDepthBuffer(), target, 0, -1, 0, 0);
    }
    else
        RenderTexture::SetActive(target);
    // Published after the target switch, so the texture is no longer being rendered to when later
    // draws sample it.
    GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(MotionVectorPropertyName("_CameraMotionVectorsTexture")), texture);
    // Stored last, because the template above still had to read the previous frame's matrix.
    camera.SetViewProjection(model.nonJitteredViewProjection);
}

void RunMotionVectorJob(GfxDeviceAsyncCommand::ArgScratch* scratchBase, const GfxDeviceAsyncCommand::Arg* argBase)
{
    MotionVectorRenderLoopScratch& scratch = *static_cast<MotionVectorRenderLoopScratch*>(scratchBase);
    const MotionVectorRenderLoop& loop = *static_cast<const MotionVectorRenderLoop*>(argBase);
    // Without a device or scene there is nothing to draw with, and the job ends before it builds a
    // batch.
    if (scratch.device == nullptr || loop.context == nullptr || loop.context->scene == nullptr)
        return;
    RenderNodeQueue& queue = loop.context->scene->renderNodes;
    const RenderNode* nodes = queue.GetNodes();
    ShaderContext& context = scratch.shaderContext;
    ShaderPropertySheet& sheet = context.m_Properties;
    BatchRenderer batch(&scratch, queue, false, false, false);
    for (int32_t e = scratch.firstEntry; e < scratch.endEntry; ++e)
    {
        // Draws still pending in the batch depend on the current keywords and properties, so they
        // go out before this entry changes them.
        batch.Flush();
        const MotionVectorEntry& entry = loop.entries[size_t(e)];
        const RenderLoopObject& object = loop.objects[size_t(entry.objectIndex)];
        const RenderNode& node = nodes[object.nodeIndex];
        SetDeviceLODFade(batch.GetBuiltins(), context.m_Keywords, node.lodFade);
        // Bit 2 of the transform type carries the sign: a type of 4 sets it, a type of 3 does not.
        SetOddNegativeScaleSign(batch, ((node.transformType >> 2) & 1) != 0);
        const uint32_t mode = (node.rendererFlags >> BaseRenderer::kMotionVectorsShift) & 3u;
        sheet.SetFloat(MotionVectorPropertyName("_HasLastPositionData"), 0, (node.rendererFlags & kLastPositionDataBit) != 0 ? 1.0f : 0.0f);
        // A forced object is drawn even when it stands still, and this value tells the shader to
        // treat it differently from one that moved.
        sheet.SetFloat(MotionVectorPropertyName("_ForceNoMotion"), 0, mode == kForceNoMotionMode ? 1.0f : 0.0f);
        sheet.SetFloat(MotionVectorPropertyName("_MotionVectorDepthBias"), 0, loop.dynamicBatching ? -0.001f : 0.0f);
        SetEntryMatrices(sheet, entry, loop.singlePassStereo);
        sheet.SetMatrix(MotionVectorPropertyName("_PreviousM"), entry.previousModel, 0);
        batch.Bind(PassBind(context, *entry.material, *entry.pass, entry.shader, entry.passIndex, node.typeFlags[0]).Drawing(object.nodeIndex, object.subMesh));
    }
    // The loop flushes at the start of an entry, so the last entry's draw may still be waiting
    // here.
    batch.Flush();
}
