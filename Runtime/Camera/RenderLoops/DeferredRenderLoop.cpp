/*
 * Draws a camera's opaque objects deferred: a sorted copy of the list is split into objects that
 * can fill the G-buffer and objects handed back for forward drawing, the G-buffer is filled by
 * parallel jobs, and reflections and lights are then added into the light buffer.
 * RenderDeferredShading drives the steps. The split job and the G-buffer jobs share one
 * reference-counted DeferredRenderLoop: the split writes its marks, layer table and receiver
 * bounds, so it must have finished before the jobs read them. Job-private state (shader context,
 * lightmap tables) sits in a scratch per job. A high-dynamic-range camera is lit straight into its
 * own target; otherwise a last pass decodes the light buffer into it.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/ReflectionProbeSelection.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/ForwardShadowReceivers.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawRoutines.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

namespace
{
constexpr int kGBufferPassType = 10;
// Passes the lighting material must have: pass 0 draws the lights, pass 1 is the decode that
// RenderDeferredFinalPass uses.
constexpr int kDeferredLightingPasses = 2;
// Lightmap indices from this value up mean "no lightmap", so both 0xFFFE and 0xFFFF count as
// unlightmapped.
constexpr uint16_t kDeferredFirstUnlightmapped = 0xFFFE;
constexpr int kGBufferTargets = 5;
// Indexed by G-buffer target. Entry 3 is not requested for a high-dynamic-range camera, whose own
// target takes that place, and entry 4 is requested just when the shadowmask has a target of its
// own.
constexpr int kGBufferTextureTypes[kGBufferTargets] = {10, 11, 12, 13, 16};
constexpr int kDeferredDepthTextureType = 5;
constexpr int kDepthNormalsTextureType = 4;
constexpr int kReflectionsTextureType = 14;
constexpr int kBeforeReflectionsEvent = 21, kAfterReflectionsEvent = 22;
constexpr int kCubeDimension = 4;
constexpr int kDeferredCompareEqual = 3, kDeferredCompareLessEqual = 4, kDeferredCompareGreater = 5;
constexpr int kDeferredStencilKeep = 0, kDeferredStencilZero = 1;
constexpr int kDeferredCullOff = 0, kDeferredCullFront = 1, kDeferredCullBack = 2;
constexpr int kRTFormatARGB2101010 = 8;
constexpr int kGLESRenderers[2] = {kGfxRendererOpenGLES3x, kGfxRendererOpenGLESExtra};
constexpr int kStereoCubemapKeywordBit = 31;

FastPropertyName DeferredName(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

// The materials the loop makes once and finds by instance ID (the object system owns them).
int32_t s_LightingMaterialID = 0;
int32_t s_ReflectionsMaterialID = 0;
int32_t s_CombineDepthNormalsMaterialID = 0;
InitCleanupRegistry::Node s_DeferredMaterialsNode;
// Puts the three IDs back to their initial 0, so that a later start does not look up a material by
// an ID left from before.
RegisterInitCleanup s_DeferredMaterialsRegistration(s_DeferredMaterialsNode, nullptr, [](void*) {
    s_LightingMaterialID = 0;
    s_ReflectionsMaterialID = 0;
    s_CombineDepthNormalsMaterialID = 0;
}, 0);

// The split, the stencil reference and the G-buffer job share this test, so they agree on which
// objects are lightmapped. Index 0 is a valid lightmap.
bool IsLightmappedDeferredNode(const RenderNode& node)
{
    return node.lightmapIndex < kDeferredFirstUnlightmapped;
}

// Writes a built-in shader vector by name; a name that is not a built-in is dropped silently,
// unlike in SetDeferredGlobalVector, which then falls back to the global property sheet. The dirty
// flag tells the device that the values changed.
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int slot = -1;
    if (!FindBuiltinVector(name, slot))
        return;
    device.GetBuiltinParamValues().vectors[slot] = value;
    device.GetBuiltinParamValues().dirty = 1;
}

void SetDeferredBuiltinCube(GfxDevice& device, const char* name, TextureID texture)
{
    int slot = -1;
    if (!FindBuiltinTexture(name, slot))
        return;
    device.GetBuiltinParamValues().dirty = 1;
    device.SetBuiltinTextureDefault(slot, texture, kCubeDimension);
}

// Both probe slots on the built-in black cube with the plain decode.
void SetBlackDeferredReflectionProbes(GfxDevice& device)
{
    // Before the built-in textures exist the slots get texture 0 instead of the black cube.
    const TextureID black = BuiltinTextures::IsCreated() ? TextureID(BuiltinTextures::BlackCubeID()) : TextureID(0);
    SetDeferredBuiltinCube(device, "zelko_SpecCube0", black);
    SetDeferredBuiltinCube(device, "zelko_SpecCube1", black);
    SetDeferredBuiltinVector(device, "zelko_SpecCube0_HDR", Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    SetDeferredBuiltinVector(device, "zelko_SpecCube1_HDR", Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
}

// Argument of the split job. It lives on the stack of RenderDeferredShading, which therefore has
// to wait for the split's fence before it can return.
struct DeferredSplitJob
{
    DeferredRenderLoop* loop;
    DeferredRenderLoopScratch* scratch;
    const RenderNode* nodes;
};

void RunDeferredSplitJob(void* data)
{
    const DeferredSplitJob& job = *static_cast<const DeferredSplitJob*>(data);
    SplitDeferredObjects(*job.loop, *job.scratch, job.nodes);
}

// One G-buffer job: the "DEFERRED" passes of its range of objects.
void RunDeferredGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratchBase, const GfxDeviceAsyncCommand::Arg* argBase)
{
    // The casts hold because RenderDeferredShading passes DeferredRenderLoopScratch objects and
    // the loop itself to ExecuteAsyncJobs. The loop is const here since several jobs read it at
    // once; what a job changes belongs to its scratch.
    DeferredRenderLoopScratch& scratch = *static_cast<DeferredRenderLoopScratch*>(scratchBase);
    const DeferredRenderLoop& loop = *static_cast<const DeferredRenderLoop*>(argBase);
    if (scratch.device == nullptr || loop.context == nullptr || loop.context->nodes == nullptr)
        return;
    GfxDevice& device = *scratch.device;
    RenderNodeQueue& queue = *loop.context->nodes;
    const RenderNode* nodes = queue.GetNodes();
    ShaderContext& context = scratch.shaderContext;
    BatchRenderer batch(&scratch, queue, (loop.flags & DeferredRenderLoop::kDynamicBatching) != 0, true, false);
    // The per-draw caches below write their values through this target, which can flush the batch
    // first, so draws already gathered keep the values they were added with.
    const PerDrawStateTarget target = PerDrawStateTargetOf(batch);
    LightmapSTCache lightmapST;
    LODFadeCache lodFade;
    SHCache sh;
    ReflectionProbeCache reflectionProbes;
    lightmapST.Init(target);
    lodFade.Init(target);
    sh.Init(target, &context.m_Keywords);
    reflectionProbes.Init(target);
    const bool reflectionsByPass = (loop.flags & DeferredRenderLoop::kDrawsReflections) != 0;
    const int stencilBase = device.GetStencilBaseBits();
    BlendedLightProbes blended;
    int occlusionSlot = -1;
    FindBuiltinVector("zelko_ProbesOcclusion", occlusionSlot);
    // Starts at -1 in the four channels so that the first object's occlusion differs from it and
    // gets written.
    Vector4f lastOcclusion(-1.0f, -1.0f, -1.0f, -1.0f);
    // The reflections pass draws the probes: the objects reflect nothing themselves.
    if (reflectionsByPass)
        SetBlackDeferredReflectionProbes(device);
    // The returned data points into scratch.lightmapTables, so the tables must not be refilled
    // while this job still draws.
    const LightmapBindingData lightmaps = DeferredLightmapBindings(loop.lightmapSettings, scratch.lightmapTables);

    // What the last bind was made for. Draws can share a batch just while these fields stay the
    // same. The null pass at the start forces a bind for the first draw; -1 cannot match a real
    // stencil reference, since those are at least 128.
    struct DrawState
    {
        const Tessik::Pass* pass = nullptr;
        const Shader* shader = nullptr;
        const SharedMaterialData* material = nullptr;
        uint32_t lightmapWord = 0;
        int32_t stencilReference = -1;
        bool mirrored = false;
    } previous;
    // Clamped to the list, so a scratch whose range is empty draws nothing.
    const uint32_t end = std::min(scratch.endObject, uint32_t(loop.objects.size()));
    for (uint32_t i = scratch.firstObject; i < end; ++i)
    {
        const RenderLoopObject& object = loop.objects[i];
        // The marks run parallel to the sorted objects. A marked object is already in the forward
        // list, and drawing it here too would shade it twice.
        if ((loop.forwardMarks[i] & DeferredRenderLoop::kForwardMark) != 0)
            continue;
        const Tessik::SubShader* subShader = DeferredSubShaderOf(object.shader, object.subShader);
        if (subShader == nullptr)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        SharedMaterialData* material = DeferredObjectMaterial(node, object);
        if (material == nullptr)
            continue;

        if (IsLightmappedDeferredNode(node) && node.subMeshCount == 0)
            lightmapST.Set(node.lightmapTilingOffset, node.lightmapTilingOffsetDynamic);
        else
            lightmapST.SetNone();
        lodFade.Set(node.lodFade);
        const int32_t probeMode = GetObjectProbeMode(loop.ambientAndLightmapState, node, false);
        SetDeferredObjectHarmonics(sh, loop.ambientAndLightmapState, node, probeMode, blended);
        const Vector4f occlusion = GetGBufferProbeOcclusion(loop.ambientAndLightmapState, node, probeMode, scratch.shadowmaskMode, nullptr);
        // Gathered draws are flushed before the vector is written, as they would otherwise be
        // drawn with this object's occlusion. Objects with equal occlusion skip the write and can
        // stay in one batch.
        if (occlusionSlot >= 0 && !(occlusion == lastOcclusion))
        {
            target.Flush();
            target.WriteVector(occlusionSlot, occlusion);
            lastOcclusion = occlusion;
        }
        // Without the reflections pass the objects reflect their own probes, so the slots are
        // looked up per node. These reads are why RenderDeferredShading waits for the per-object
        // probe fence in that case.
        if (!reflectionsByPass)
            if (loop.context->scene != nullptr)
            {
                ReflectionProbeSlots probeSlots;
                GetRenderNodeProbeSlots(*loop.context->scene, node, object.nodeIndex, probeSlots);
                reflectionProbes.Set(probeSlots);
            }

        const int32_t reference = DeferredStencilReference(node, probeMode, loop.layerStencil);
        // Packs both lightmap indices into one word to compare and to bind: the baked index in the
        // low 16 bits, the realtime one in the high 16. Baked 2 with realtime 0xFFFF gives
        // 0xFFFF0002.
        const uint32_t lightmapWord = uint32_t(node.lightmapIndex) | uint32_t(node.lightmapIndexDynamic) << 16;
        // A mirrored transform flips the winding of the triangles. It goes into the batch key
        // because the sign is set per batch, not per object.
        const bool mirrored = (node.transformType & 4u) != 0;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            Tessik::Pass* pass = subShader->GetPass(p);
            if (pass == nullptr || pass->GetState().GetPassType() != kGBufferPassType || MaterialDisablesPassType(material, kGBufferPassType))
                continue;
            const bool same = previous.pass == pass && previous.shader == object.shader && previous.material == material &&
                              previous.lightmapWord == lightmapWord && previous.stencilReference == reference && previous.mirrored == mirrored;
            // The order inside matters: the gathered draws go out under the old state first, then
            // the sign, the lightmap bindings and their keywords are set, and the pass is bound
            // last so that it is chosen with those keywords.
            if (!same || batch.BreaksBatch(object.nodeIndex, object.subMesh))
            {
                batch.Flush();
                batch.SetWorldTransformParamsSign(mirrored ? -1.0f : 1.0f);
                SetLightmapBindings(lightmaps, lightmapWord, context.m_Keywords, false);
                if (scratch.shadowmaskMode == DeferredRenderLoopScratch::kShadowmaskTarget)
                    SetShadowMaskTexture(true, lightmaps, lightmapWord, context.m_Keywords, false);
                PassBind bind(context, *material, *pass, object.shader, p, node.typeFlags[0]);
                batch.Bind(bind);
                // The reference carries the object's layer and ambient bits, so a change of it
                // alone starts a new batch. The device's base bits are added to it, as in
                // SetReflectionStencil.
                device.SetStencilState(scratch.gbufferStencil, reference | stencilBase);
                previous = DrawState{pass, object.shader, material, lightmapWord, reference, mirrored};
            }
            batch.AddDraw(object.nodeIndex, object.subMesh);
        }
    }
    // Sends the last batch, which no later state change would flush.
    batch.Flush();
}

RenderSurfaceBase* DeferredCameraColorSurface(const Camera& camera)
{
    if (const RenderTexture* current = camera.GetCurrentTargetTexture())
        return current->GetColorSurface();
    return GetGfxDevice().GetBackBufferColorSurface();
}

// Pass 1 of the lighting material over the camera's target: the light buffer decoded.
void RenderDeferredFinalPass(Camera& camera, Material& lighting, RenderTexture* lightBuffer)
{
    GfxDevice& device = GetGfxDevice();
    BindDeferredCameraTarget(camera);
    const bool wireframe = device.GetWireframe();
    // The quad below has to fill the screen, which it would not do as lines, so wireframe is off
    // for the decode and restored at the end.
    device.SetWireframe(false);
    // 128 is bit 7, the bit DeferredStencilReference sets for G-buffer objects, so the material
    // can tell them from the background.
    lighting.SetFloat(DeferredName("_StencilNonBackground"), 128.0f);
    camera.ClearTarget(true);
    SetDeferredGlobalTexture("_LightBuffer", lightBuffer != nullptr ? static_cast<Texture*>(lightBuffer) : static_cast<Texture*>(BuiltinTextures::White()));
    RunDeferredCameraEvent(camera, 8);
    {
        SavedDeviceMatrices saved;
        saved.Save(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
        const int channels = lighting.SetPassWithShader(1, GetGlobalShaderContext(), lighting.GetShader()->GetActiveSubShaderIndex());
        // Negative channels mean that the pass could not be bound, and the quad is skipped. The
        // distance of 1.001 times the near plane keeps the quad just inside the view volume, where
        // it is not clipped.
        if (channels >= 0)
            DrawLightQuad(device, camera, uint32_t(channels), Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetProjectionNear() * 1.001f);
        saved.Restore();
    }
    RunDeferredCameraEvent(camera, 9);
    device.SetWireframe(wireframe);
}

// Answers 0 without a shader or an active subshader. CompositeDeferredReflections uses the count
// to see whether there is a second pass.
int DeferredActivePassCount(Material& material)
{
    const Shader* shader = material.GetShader();
    const Tessik::SubShader* subShader = shader != nullptr ? DeferredSubShaderOf(shader, shader->GetActiveSubShaderIndex()) : nullptr;
    return subShader != nullptr ? subShader->GetPassCount() : 0;
}

// Equal-compare stencil state of the reflections over the G-buffer pixels.
void SetReflectionStencil(GfxDevice& device, uint32_t reference, uint32_t readMask, uint32_t writeMask, int op)
{
    // Pixels pass when their stencil equals the reference in the bits of readMask. With reference
    // and mask 0x90, a stencil of 0xD3 gives 0x90 and passes, while 0xC3 gives 0x80 and fails. The
    // same operation is used for pass, fail and depth fail, so a zero with write mask 0x10 removes
    // the volume mark wherever the mesh is rasterized, shaded or not.
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = uint8_t(readMask);
    stencil.writeMask = uint8_t(writeMask);
    for (GfxStencilFaceState* face : {&stencil.front, &stencil.back})
    {
        face->stencilFunc = kDeferredCompareEqual;
        face->stencilPass = face->stencilFail = face->stencilZFail = uint8_t(op);
    }
    device.SetStencilState(device.CreateStencilState(stencil), int(reference) | device.GetStencilBaseBits());
}

// Leaves the stencil state to the pass, unlike DrawReflectionQuad. The matrices are saved and
// restored because the full-screen load replaces the camera's.
void DrawDeferredScreenQuad(GfxDevice& device, const Camera& camera, Material& material, int pass)
{
    SavedDeviceMatrices saved;
    saved.Save(device);
    LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
    const int channels = material.SetPassWithShader(pass, GetGlobalShaderContext(), material.GetShader()->GetActiveSubShaderIndex());
    if (channels >= 0)
        DrawLightQuad(device, camera, uint32_t(channels), Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetProjectionNear() * 1.001f);
    saved.Restore();
}

// Pass 0 of the reflections over every G-buffer pixel, as a screen quad at the distance.
void DrawReflectionQuad(GfxDevice& device, const Camera& camera, Material& material, float distance)
{
    SavedDeviceMatrices saved;
    saved.Save(device);
    LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
    const int channels = material.SetPassWithShader(0, GetGlobalShaderContext(), material.GetShader()->GetActiveSubShaderIndex());
    if (channels >= 0)
    {
        // Set after the pass is bound, so that this state is the one the draw uses. It asks for
        // bit 7 and writes nothing.
        SetReflectionStencil(device, 0x80u, 0x80u, 0x00u, kDeferredStencilKeep);
        // The quad faces away from the culling the pass may carry.
        device.SetForceCullMode(kDeferredCullOff);
        DrawLightQuad(device, camera, uint32_t(channels), Rectf(0.0f, 0.0f, 1.0f, 1.0f), distance);
        // -1 lifts the forced mode; left on, it would also override the culling chosen for the
        // probe boxes that are drawn next.
        device.SetForceCullMode(-1);
    }
    saved.Restore();
}

void BindReflectionProbe(GfxDevice& device, TextureID texture, const Vector4f& decode, const Vector3f& boxMin, const Vector3f& boxMax,
                         const Vector3f& position, bool boxProjection, float blendDistance)
{
    SetDeferredBuiltinCube(device, "zelko_SpecCube0", texture);
    SetDeferredBuiltinVector(device, "zelko_SpecCube0_HDR", decode);
    // The w component carries the blend distance with a floor of 0.001, so a probe with distance 0
    // does not hand the shader a zero. The box passed in is already grown by that distance.
    SetDeferredBuiltinVector(device, "zelko_SpecCube0_BoxMin", Vector4f(boxMin.x, boxMin.y, boxMin.z, std::max(blendDistance, 0.001f)));
    SetDeferredBuiltinVector(device, "zelko_SpecCube0_BoxMax", Vector4f(boxMax.x, boxMax.y, boxMax.z, 1.0f));
    // The w component is the box projection switch: 1 on, 0 off.
    SetDeferredBuiltinVector(device, "zelko_SpecCube0_ProbePosition", Vector4f(position.x, position.y, position.z, boxProjection ? 1.0f : 0.0f));
}

// The default reflection's cube map when the probes' manager holds one of its own (not the
// built-in fallback), else null.
Texture* DeferredDefaultReflection(float& intensity)
{
    const ReflectionProbes* probes = ReflectionProbes::Get();
    if (probes == nullptr || probes->GetDefaultReflection() == 0)
        return nullptr;
    // Written once a default reflection is set, even if its texture then turns out not to be
    // loaded; without one the caller's value stays.
    intensity = probes->GetDefaultReflectionIntensity();
    return dynamic_pptr_cast<Texture>(Object::IDToPointer(probes->GetDefaultReflection()));
}

// The reflections of the G-buffer pixels into "Deferred Reflections": the default reflection, then
// each visible probe over its box. Null when the texture cannot be made (no reflections then).
RenderTexture* RenderDeferredReflections(Camera& camera, CameraStackRenderingState& stack, Material& material, RenderSurfaceBase* depthSurface,
                                         const AmbientAndLightmapState& ambient, const dynamic_array<DeferredReflectionProbe>& probes)
{
    GfxDevice& device = GetGfxDevice();
    const RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    // Follows the camera's target, so reflections keep the range of the buffer they are composited
    // into. A camera without a target texture picks the format by its dynamic range.
    const int format = cameraTarget != nullptr ? cameraTarget->GetColorFormat() : (camera.GetHDR() ? kRTFormatDefaultHDR : kRTFormatARGB32);
    RenderTexture* texture = CreateTemporaryBuiltinRenderTexture(stack, kReflectionsTextureType, -1, -1, 0, format, 0, 0, 1);
    if (texture == nullptr || !texture->Create())
        return nullptr;
    texture->SetName("Deferred Reflections");
    RenderSurfaceBase* color = texture->GetColorSurface();
    // The camera's depth surface is bound with the new colour so that the depth and stencil the
    // G-buffer pass left can be tested. The clear after it touches colour alone and keeps both.
    RenderTexture::SetActiveMRT(1, &color, depthSurface, texture, 0, -1, 0, 0);
    device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    RunDeferredCameraEvent(camera, kBeforeReflectionsEvent);

    // The default reflection over every G-buffer pixel, unbounded.
    const float unbounded = std::numeric_limits<float>::infinity();
    float intensity = 1.0f;
    static const char* const kSHNames[SphericalHarmonicsL2::kShaderConstantCount] = {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr",
                                                                                      "zelko_SHBg", "zelko_SHBb", "zelko_SHC"};
    // The ambient constants are loaded again here, because the object draws may have left those of
    // their own light probes in the slots.
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
        SetDeferredBuiltinVector(device, kSHNames[i], ambient.ambientShaderConstants[i]);
    material.SetFloat(DeferredName("_LightAsQuad"), 1.0f);
    material.SetFloat(DeferredName("_SrcBlend"), 1.0f);
    material.SetFloat(DeferredName("_DstBlend"), 0.0f);
    if (Texture* defaultReflection = DeferredDefaultReflection(intensity))
    {
        // An infinite box with box projection off, so the default reflection has no edge at which
        // it could fade. The decode's x is the reflection intensity.
        BindReflectionProbe(device, defaultReflection->GetTextureID(), Vector4f(intensity, 1.0f, 0.0f, 0.0f), Vector3f(-unbounded, -unbounded, -unbounded),
                            Vector3f(unbounded, unbounded, unbounded), Vector3f(0.0f, 0.0f, 0.0f), false, 1.0f);
        DrawReflectionQuad(device, camera, material, camera.GetProjectionNear() * 1.001f);
    }

    // The visible probes blend over it by their weights.
    material.SetFloat(DeferredName("_SrcBlend"), 5.0f);
    material.SetFloat(DeferredName("_DstBlend"), 10.0f);
    // Both planes are pulled in slightly, so that a volume counted as between them is not clipped
    // by rounding. Near 0.3 and far 1000 become 0.3003 and 999.
    const float nearPlane = camera.GetProjectionNear() * 1.001f, farPlane = camera.GetProjectionFar() * 0.999f;
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    for (const DeferredReflectionProbe& probe : probes)
    {
        // A probe without a texture is skipped, and what was drawn before it stays visible.
        if (probe.texture == 0)
            continue;
        const Vector3f blend(probe.blendDistance, probe.blendDistance, probe.blendDistance);
        // The box is grown by the blend distance so that the fade lies outside the probe's own
        // bounds. Bounds from -5 to 5 with a distance of 1 give a box from -6 to 6 and a half size
        // of 6.
        const Vector3f boxMin = probe.bounds.GetMin() - blend, boxMax = probe.bounds.GetMax() + blend;
        const Vector3f centre = (boxMin + boxMax) * 0.5f, halfSize = (boxMax - boxMin) * 0.5f;
        BindReflectionProbe(device, probe.texture, probe.decode, boxMin, boxMax, probe.bounds.m_Center, probe.boxProjection,
                            probe.blendDistance);
        // The camera looks down its negative z axis, so the sign is turned to get a positive depth
        // in front of it.
        const float centreDepth = -worldToCamera.MultiplyPoint3(centre).z;
        // The half diagonal is the radius of the sphere around the box, which makes the choice
        // independent of the direction the camera looks in.
        const DeferredProbeVolume volume = ChooseDeferredProbeVolume(nearPlane, farPlane, centreDepth, Magnitude(halfSize));
        Mesh* cube = DeferredReflectionCubeMesh();
        // The quad also stands in when the cube mesh is missing. _LightAsQuad is set each time
        // since an earlier probe drawn as a cube leaves it at 0.
        if (volume == kDeferredProbeAsQuad || cube == nullptr)
        {
            material.SetFloat(DeferredName("_LightAsQuad"), 1.0f);
            DrawReflectionQuad(device, camera, material, nearPlane);
            continue;
        }
        Matrix4x4f place, scale;
        place.SetTranslate(centre);
        // The full size is twice the half size; it scales a cube with edges of length 1. Scale is
        // applied first, then the move to the centre.
        scale.SetScale(halfSize * 2.0f);
        Matrix4x4f matrix;
        MultiplyMatrices4x4(place, scale, matrix);
        bool marked = false;
        if (volume == kDeferredProbeMarkedCube)
        {
            // The marking has to come before the reflection pass is bound, because it binds a pass
            // of its own. If that pass is not available (-1), the probe is drawn unmarked with the
            // plain depth test.
            const int32_t channels = MarkVolumeInStencil(device, GetGlobalShaderContext(), 0u, 0x80u);
            if (channels >= 0)
            {
                DrawMeshWithMatrix(uint32_t(channels), *cube, matrix, 0);
                marked = true;
            }
        }
        material.SetFloat(DeferredName("_LightAsQuad"), 0.0f);
        const int channels = material.SetPassWithShader(0, GetGlobalShaderContext(), material.GetShader()->GetActiveSubShaderIndex());
        if (channels < 0)
            continue;
        // A marked box shades pixels that have both bit 7 and bit 4, and zeroes bit 4 on the way
        // so that the next volume starts without old marks. An unmarked one asks for bit 7 alone.
        if (marked)
            SetReflectionStencil(device, 0x90u, 0x90u, 0x10u, kDeferredStencilZero);
        else
            SetReflectionStencil(device, 0x80u, 0x80u, 0x00u, kDeferredStencilKeep);
        // The camera inside the box sees its back faces.
        const Vector3f eye = camera.GetCameraToWorldMatrix().GetPosition();
        // From inside, the front faces are behind the camera, so the back faces are drawn with the
        // depth test turned round: a pixel is shaded when its surface lies in front of the far
        // wall. From outside, front faces are drawn where they are not hidden. A marked box lies
        // wholly beyond the near plane, so the camera cannot be inside it.
        const bool inside = !marked && eye.x > boxMin.x && eye.y > boxMin.y && eye.z > boxMin.z && eye.x < boxMax.x && eye.y < boxMax.y && eye.z < boxMax.z;
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = inside ? kDeferredCompareGreater : kDeferredCompareLessEqual;
        device.SetDepthState(device.CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = inside ? kDeferredCullFront : kDeferredCullBack;
        device.SetRasterState(device.CreateRasterState(raster));
        DrawMeshWithMatrix(uint32_t(channels), *cube, matrix, 0);
    }
    // Drops the stencil test before the event, so that commands run there are not limited to the
    // pixels of the last probe.
    device.SetStencilState(nullptr, 0);
    RunDeferredCameraEvent(camera, kAfterReflectionsEvent);
    return texture;
}

// The reflections added into the light buffer with the second pass (a one-pass shader's
// reflections stay uncomposited).
void CompositeDeferredReflections(Camera& camera, Material& material, RenderTexture* reflections, RenderTexture* lightBuffer,
                                  RenderSurfaceBase* lightBufferColor, RenderSurfaceBase* depthSurface, bool hdr)
{
    if (DeferredActivePassCount(material) <= 1)
        return;
    GfxDevice& device = GetGfxDevice();
    // The blend has to be set again here: the probes leave 5 and 10 in these properties, and the
    // material keeps them between draws.
    material.SetFloat(DeferredName("_SrcBlend"), hdr ? 1.0f : 2.0f);
    material.SetFloat(DeferredName("_DstBlend"), hdr ? 1.0f : 0.0f);
    SetDeferredGlobalTexture("_CameraReflectionsTexture", reflections);
    material.SetFloat(DeferredName("_LightAsQuad"), 1.0f);
    RenderSurfaceBase* color = lightBufferColor;
    RenderTexture::SetActiveMRT(1, &color, depthSurface, lightBuffer, 0, -1, 0, 0);
    device.SetRenderSurfaceHint(depthSurface);
    DrawDeferredScreenQuad(device, camera, material, 1);
}
}

// Null for a missing shader, a shader without a runtime form, or a negative index, which is how
// the split records "no deferred subshader". Split and G-buffer job both ask here, so an object
// the one refuses is not drawn by the other.
const Tessik::SubShader* DeferredSubShaderOf(const Shader* shader, int index)
{
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return model != nullptr && index >= 0 ? model->GetSubShader(index) : nullptr;
}

// Null when the object's slot lies outside the node's materials, or the slot holds none; the
// G-buffer job then skips the object.
SharedMaterialData* DeferredObjectMaterial(const RenderNode& node, const RenderLoopObject& object)
{
    const int slot = object.GetMaterialIndex();
    return slot >= 0 && slot < node.materialCount ? node.materials[slot].sharedData : nullptr;
}

// The lightmaps of the snapshot as the bindings read them (tables filled into the scratch's own
// storage, which outlives the job's draws).
LightmapBindingData DeferredLightmapBindings(const SharedLightmapSettingsData* settings, dynamic_array<LightmapTextures>& tables)
{
    // Returned with its defaults when there are no settings, which leaves the bindings without
    // lightmaps.
    LightmapBindingData data;
    if (settings == nullptr)
        return data;
    tables.clear();
    auto add = [&](const LightmapTextureIDs& ids) {
        LightmapTextures entry;
        entry.color = TextureID(ids.lightmap);
        entry.direction = TextureID(ids.directionalLightmap);
        entry.shadowMask = TextureID(ids.shadowMask);
        tables.push_back(entry);
    };
    for (int32_t i = 0; i < settings->m_BakedLightmapCount; ++i)
        add(settings->m_BakedLightmaps[i]);
    for (int32_t i = 0; i < settings->m_RealtimeLightmapCount; ++i)
        add(settings->m_RealtimeLightmaps[i]);
    // The pointers are taken after the last push_back, because growing the array may move it.
    // Baked maps come first and realtime ones follow in the same array: with 3 baked and 2
    // realtime maps the realtime table starts at entry 3.
    data.lightmaps = tables.data();
    data.lightmapCount = settings->m_BakedLightmapCount;
    data.dynamicLightmaps = tables.data() + settings->m_BakedLightmapCount;
    data.dynamicLightmapCount = settings->m_RealtimeLightmapCount;
    data.lightmapsMode = settings->m_LightmapsMode;
    data.directional = settings->m_LightmapsMode != 0;
    return data;
}

// The linear form of a colour channel in linear colour space.
float AmbientChannelToLinear(float v)
{
    // The sRGB curve below 1 and a plain 2.2 power from there on, for colours brighter than 1;
    // both give 1 at 1, so there is no step. 0.5 becomes about 0.214 and 2 about 4.59. Negative
    // values take the linear branch and so do not reach pow.
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    return std::pow(v, 2.2f);
}

void SetDeferredGlobalVector(const char* name, const Vector4f& value)
{
    int slot = -1;
    GfxDevice& device = GetGfxDevice();
    // A built-in name goes to its device slot, another name to the global property sheet, so
    // callers need not know which kind it is.
    if (FindBuiltinVector(name, slot))
    {
        device.GetBuiltinParamValues().vectors[slot] = value;
        device.GetBuiltinParamValues().dirty = 1;
        return;
    }
    GetGlobalShaderContext().m_Properties.SetVector(DeferredName(name), value, 0);
}

// The depth surface the camera draws into: its target texture's, its explicit buffer's, else the
// back buffer's.
RenderSurfaceBase* DeferredCameraDepthSurface(const Camera& camera)
{
    // An explicit depth buffer wins even when the camera also has a target texture.
    if (RenderSurfaceBase* explicitDepth = camera.GetTargetDepthBuffer())
        return explicitDepth;
    if (const RenderTexture* current = camera.GetCurrentTargetTexture())
        return current->GetDepthSurface();
    return GetGfxDevice().GetBackBufferDepthSurface();
}

void BindDeferredCameraTarget(const Camera& camera)
{
    // Without a target texture the surfaces are those of the back buffer, unless the camera has an
    // explicit depth buffer, and the texture argument is null.
    RenderSurfaceBase* color = DeferredCameraColorSurface(camera);
    RenderTexture::SetActiveMRT(1, &color, DeferredCameraDepthSurface(camera), camera.GetCurrentTargetTexture(), 0, -1, 0, 0);
}

void SetDeferredGlobalTexture(const char* name, Texture* texture)
{
    GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(DeferredName(name)), texture);
}

void RunDeferredCameraEvent(Camera& camera, int event)
{
    // The commands of an event get an empty node queue of their own, which is gone when the call
    // returns; the loop's nodes are not touched.
    RenderNodeQueue queue(kMemTempJobAlloc);
    camera.RunEvent(event, GetGlobalShaderContext(), &queue);
}

// The depth-normals texture from the G-buffer through "Hidden/Internal-CombineDepthNormals".
RenderTexture* RenderDeferredDepthNormals(Camera& camera, CameraStackRenderingState& stack)
{
    // The shader is looked up at each render: the material made once outlives a shader a scene
    // change unloads, and is given the one found now.
    Material* material = CachedHiddenMaterial("Hidden/Internal-CombineDepthNormals", s_CombineDepthNormalsMaterialID);
    // Null also leaves the shader globals alone, so they keep the texture they had.
    if (material == nullptr)
        return nullptr;
    RenderTexture* texture = CreateTemporaryBuiltinRenderTexture(stack, kDepthNormalsTextureType, -1, -1, 0, kRTFormatARGB32, 1, 0, 1);
    if (texture == nullptr || !RenderTexture::SetActive(texture))
        return nullptr;
    texture->SetName("Camera DepthNormals");
    GfxDevice& device = GetGfxDevice();
    // The value that remains where the pass writes nothing, and over the whole texture if the pass
    // cannot be bound.
    device.Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    {
        SavedDeviceMatrices saved;
        saved.Save(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
        const int channels = material->SetPassWithShader(0, GetGlobalShaderContext(), material->GetShader()->GetActiveSubShaderIndex());
        if (channels >= 0)
            DrawLightQuad(device, camera, uint32_t(channels), Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetProjectionNear() * 1.001f);
        saved.Restore();
    }
    SetDeferredGlobalTexture("_CameraDepthNormalsTexture", texture);
    SetDeferredGlobalTexture("_LastCameraDepthNormalsTexture", texture);
    return texture;
}

// An object is out of shadow range when even its nearest point along the view direction is beyond
// the shadow distance. At depth 105 with distance 100, an extent of 10 along the view reaches back
// to 95 and still receives; an extent of 3 ends at 102 and does not. The renderer's own receive
// flag must be set as well.
bool ReceivesDeferredShadows(const RenderNode& node, float viewDepth, float shadowDistance, const Vector3f& viewDirection)
{
    const Vector3f& e = node.worldAABB.m_Extent;
    const Vector3f& d = viewDirection;
    // Half the length of the box along the view direction; the absolute values pick the nearest
    // corner whatever the signs of the direction.
    const float projectedExtent = std::abs(e.x * d.x) + std::abs(e.y * d.y) + std::abs(e.z * d.z);
    const bool beyondShadows = viewDepth > shadowDistance && viewDepth - projectedExtent > shadowDistance;
    return !beyondShadows && ((node.rendererFlags >> BaseRenderer::kReceiveShadowsShift) & 1u) != 0;
}

// Picks the ambient light of one object: blended probes for the probe modes, a default for
// lightmapped objects, and the scene's shared ambient constants for the rest. The caller passes
// the same blended object for its whole range, so it serves as working storage.
void SetDeferredObjectHarmonics(SHCache& sh, const AmbientAndLightmapState& state, const RenderNode& node, int32_t probeMode,
                                BlendedLightProbes& blended)
{
    if (probeMode >= kProbeModeProbes2 && probeMode <= kProbeModeProbes)
    {
        Vector4f vectors[SphericalHarmonicsL2::kShaderConstantCount];
        BlendLightProbes(state, GetRenderNodeLightProbeSample(node), probeMode, blended);
        blended.sh.GetShaderConstants(vectors);
        sh.Set(vectors, true);
    }
    else if (probeMode == kProbeModeLightmapped)
        sh.SetDefault(1.0f);
    else
        sh.SetShared(state.ambientShaderConstants, false);
}

const DeviceStencilState* CreateDeferredObjectStencil(GfxDevice& device)
{
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0xFF;
    // 0xCF leaves out bits 5 and 4, so object draws do not touch the volume mark in bit 4. It
    // holds the largest reference exactly: 128 + 64 + 15 = 207 = 0xCF. Failed stencil or depth
    // tests keep the old value, so hidden surfaces leave no layer bits.
    stencil.writeMask = 0xCF;
    stencil.front.stencilFunc = stencil.back.stencilFunc = 8;
    stencil.front.stencilPass = stencil.back.stencilPass = 2;
    stencil.front.stencilFail = stencil.back.stencilFail = 0;
    stencil.front.stencilZFail = stencil.back.stencilZFail = 0;
    return device.CreateStencilState(stencil);
}

// Copies the depth into a texture of its own on the two OpenGL ES renderers. Elsewhere it answers
// null, as it does when the texture cannot be made.
RenderTexture* ResolveDeferredDepth(CameraStackRenderingState& stack)
{
    GfxDevice& device = GetGfxDevice();
    const int renderer = device.GetRenderer();
    if (renderer != kGLESRenderers[0] && renderer != kGLESRenderers[1])
        return nullptr;
    RenderTexture* depth = CreateTemporaryBuiltinRenderTexture(stack, kDeferredDepthTextureType, -1, -1, 2, kRTFormatDepth, 0, 4, 1);
    if (depth == nullptr || !depth->Create())
        return nullptr;
    depth->SetName("Deferred Depth");
    device.ResolveDepthIntoTexture(depth->GetColorSurface(), depth->GetDepthSurface());
    return depth;
}

void CollectDeferredReflectionProbes(const CullResults& results, dynamic_array<DeferredReflectionProbe>& out)
{
    // Empties the list without giving up its storage, so a caller may reuse one array.
    out.resize_uninitialized(0);
    for (const VisibleReflectionProbe& visible : results.visibleReflectionProbes)
    {
        if (visible.visible == 0)
            continue;
        DeferredReflectionProbe& probe = out.emplace_back();
        probe.texture = TextureID(visible.data.textureID);
        probe.decode = visible.data.decode;
        probe.bounds = visible.bounds;
        probe.blendDistance = visible.data.blendDistance;
        probe.boxProjection = visible.data.boxProjection != 0;
        probe.importance = visible.data.importance;
    }
    std::sort(out.begin(), out.end(), [](const DeferredReflectionProbe& a, const DeferredReflectionProbe& b) {
        // Later probes blend over earlier ones, so the one that should win comes last: lower
        // importance first, and at equal importance the larger box first. A room-sized probe is
        // thus drawn before the small one inside it. The order of probes equal in both is
        // unspecified.
        if (a.importance != b.importance)
            return a.importance < b.importance;
        return SqrMagnitude(a.bounds.m_Extent) > SqrMagnitude(b.bounds.m_Extent);
    });
}

// Compares the span of the bounding sphere with the two planes. With planes at 0.3 and 1000,
// centre 10 and radius 2 span 8 to 12 and give the marked cube; centre 1 and radius 3 span -2 to 4
// and give the plain cube; centre 500 and radius 600 cross both planes and give the quad. A sphere
// that just touches a plane is not counted as between them.
DeferredProbeVolume ChooseDeferredProbeVolume(float nearPlane, float farPlane, float centreDepth, float halfDiagonal)
{
    const float front = centreDepth - halfDiagonal, back = centreDepth + halfDiagonal;
    if (front < nearPlane && back > farPlane)
        return kDeferredProbeAsQuad;
    if (front > nearPlane && back < farPlane)
        return kDeferredProbeMarkedCube;
    return kDeferredProbeCube;
}

LayerStencilTable::LayerStencilTable()
{
    // -1 stands for a layer without a stencil bit.
    std::fill(bits, bits + kLayerCount, int8_t(-1));
}

// Gives stencil bits to the layers of the mask in rising order, the highest bit first. Layers 1, 2
// and 5 get bits 3, 2 and 1. Once the bits run out, further layers keep -1 but are still counted,
// so count can exceed the number of bits handed out.
void LayerStencilTable::Build(uint32_t mask)
{
    layerMask = mask;
    count = 0;
    std::fill(bits, bits + kLayerCount, int8_t(-1));
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        if (count < kStencilLayers)
            bits[layer] = int8_t(kStencilLayers - 1 - count);
        ++count;
    }
}

DeferredRenderLoop::DeferredRenderLoop(MemLabelId label)
    : GfxDeviceAsyncCommand::Arg(label), objects(label), forwardMarks(label), indices(label)
{
    lightmapDecodeValues[0] = lightmapDecodeValues[1] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    // Gives back the references RenderDeferredShading took for the loop on the lightmap settings
    // and the context.
    if (lightmapSettings != nullptr)
        lightmapSettings->Release();
    DropRenderLoopContextReference(context);
}

DeferredRenderLoopScratch::DeferredRenderLoopScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label) {}

DeferredRenderLoopScratch::~DeferredRenderLoopScratch()
{
    DropRenderLoopContextReference(context);
}

void DeferredRenderLoopScratch::ThreadedCleanup()
{
    DropRenderLoopContextReference(context);
    GfxDeviceAsyncCommand::ArgScratch::ThreadedCleanup();
}

// Builds the stencil value of an object: 128 marks G-buffer pixels, 64 is added for objects lit by
// plain ambient (no lightmap and no probes), and the low bits name its excluded layer. An
// ambient-lit object on the first excluded layer gets 128 + 64 + 8 = 200; a lightmapped one on a
// layer without a bit gets 128.
int32_t DeferredStencilReference(const RenderNode& node, int32_t probeMode, const LayerStencilTable& table)
{
    int32_t reference = 128;
    if (!IsLightmappedDeferredNode(node) && probeMode < 2)
        reference += 64;
    return reference + int32_t(table.MaskOf(node.layer));
}

// Sorts the objects into deferred and forward in one walk. It must run after the sort, since the
// marks are kept by position and the forward list is filled in sorted order, and before the
// G-buffer jobs, which read the marks, subshader indices and layer table.
void SplitDeferredObjects(DeferredRenderLoop& loop, const DeferredRenderLoopScratch& split, const RenderNode* nodes)
{
    uint32_t usedLayers = 0;
    const size_t count = loop.objects.size();
    loop.forwardMarks.resize_uninitialized(count);
    std::fill(loop.forwardMarks.begin(), loop.forwardMarks.end(), uint8_t(0));
    for (size_t i = 0; i < count; ++i)
    {
        RenderLoopObject& object = loop.objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        // Copied before the subshader index is filled in: the forward list gets the object as it
        // came, because a deferred index would be wrong for the forward loop.
        const RenderLoopObject original = object;
        const Tessik::IntShader* model = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        // A subshader index chosen earlier is kept; -1 after this line means that the shader
        // cannot be drawn deferred.
        if (object.subShader < 0)
            object.subShader = int16_t(model != nullptr ? model->GetDeferredSubShaderIndex() : -1);

        const bool receives = ReceivesDeferredShadows(node, object.viewDepth, split.shadowDistance, split.viewDirection);
        auto growReceivers = [&] {
            // Grows the box that shadow casters are gathered for. It runs for deferred and forward
            // objects alike, as both can show shadows; the answer tells the forward branches that
            // their list holds a receiver.
            if (!receives)
                return false;
            loop.receiverBounds.Encapsulate(node.worldAABB.GetMin());
            loop.receiverBounds.Encapsulate(node.worldAABB.GetMax());
            loop.receiverBoundsGrown = true;
            return true;
        };

        if (DeferredSubShaderOf(object.shader, object.subShader) == nullptr)
        {
            loop.forwardMarks[i] = DeferredRenderLoop::kForwardMark;
            if (growReceivers())
                loop.forwardListHasReceivers = true;
            if (loop.forwardList != nullptr)
                loop.forwardList->push_back(original);
            continue;
        }
        const int32_t probeMode = GetObjectProbeMode(loop.ambientAndLightmapState, node, false);
        const bool lightmapped = IsLightmappedDeferredNode(node);
        // With a main light of mixed mode 1, lightmapped and probe-lit objects go forward; those
        // on plain ambient stay deferred.
        const bool mixedRule = split.mainLightMixedMode1 != 0 && (lightmapped || probeMode >= 2);
        // The objects concerned need a shadowmask, but the device has too few render targets for
        // the fifth one, so they are drawn forward.
        const bool shadowmaskRule = node.lightmapIndex != 0xFFFF && split.shadowmaskMode == DeferredRenderLoopScratch::kShadowmaskUnsupported;
        if (mixedRule || shadowmaskRule)
        {
            loop.forwardMarks[i] = DeferredRenderLoop::kForwardMark;
            if (growReceivers())
                loop.forwardListHasReceivers = true;
            if (loop.forwardList != nullptr)
                loop.forwardList->push_back(original);
            continue;
        }
        growReceivers();
        // The range check keeps the shift below within the table. Objects sent forward do not get
        // here, so their layers use up no stencil bits.
        if (node.layer >= 0 && node.layer < LayerStencilTable::kLayerCount)
            usedLayers |= 1u << node.layer;
    }
    // Just layers that are both used by a deferred object and left out by some light get a bit,
    // since there are few bits to share.
    loop.layerStencil.Build(usedLayers & split.excludedLayers);
}

// Besides drawing, this fills handBack with the objects the forward loop must draw, in sorted
// order, or with the whole opaque list when a target cannot be made. depthTexture is written when
// a sampleable depth is available, and depthNormalsTexture when the camera asks for it; otherwise
// the caller's values stay.
void RenderDeferredShading(RenderLoopContext& context, const RenderLoopObjectList& opaque, RenderLoopObjectList& handBack, CullResults& results,
                           RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, bool& depthTextureIsStandalone)
{
    NotifyRenderLoopStep(kRenderLoopStepDeferredShading, opaque, handBack);

    Camera* const camera = context.camera;
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    ShaderContext& global = GetGlobalShaderContext();
    // 1. The keyword flags come back at the end; without the lighting material nothing is drawn.
    const ShaderKeywordSet savedKeywords = global.m_Keywords;
    Material* lighting = GetBuiltinSlotMaterial(GraphicsSettings::kDeferredShadingShader, s_LightingMaterialID, kDeferredLightingPasses);
    if (camera == nullptr || stack == nullptr || lighting == nullptr || !IsGfxDevice())
    {
        if (camera != nullptr)
            camera->ClearTarget(false);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const RenderNode* nodes = context.nodes != nullptr ? context.nodes->GetNodes() : nullptr;
    SharedRendererScene* scene = context.scene;
    // A named empty set, so that visibleLights can refer to something that lives as long as the
    // function when there is no scene.
    const ActiveLights emptyLights;
    const ActiveLights& visibleLights = scene != nullptr ? scene->visibleLights : emptyLights;

    // 2. The loop with its sorted copy of the list.
    DeferredRenderLoop* loop = ZELKO_NEW(DeferredRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc);
    // Balanced by the loop's destructor, which lets the context outlive this call if a job still
    // holds the loop.
    context.AddRef();
    loop->context = &context;
    if (scene != nullptr && scene->lightmapSettingsData != nullptr)
    {
        scene->lightmapSettingsData->AddRef();
        loop->lightmapSettings = scene->lightmapSettingsData;
    }
    // The loop works on its own copy: sorting and the split change the entries, while opaque keeps
    // its order and serves as the fallback if the G-buffer cannot be made.
    loop->objects.assign(opaque.begin(), opaque.end());
    loop->indices.resize_uninitialized(opaque.size());
    for (size_t i = 0; i < opaque.size(); ++i)
        loop->indices[i] = uint32_t(i);
    const BuildSettings* build = FindBuildSettings();
    if (build != nullptr && build->enableDynamicBatching)
        loop->flags |= DeferredRenderLoop::kDynamicBatching;
    loop->forwardList = &handBack;
    if (scene != nullptr)
        loop->ambientAndLightmapState = scene->ambientAndLightmapState;
    JobFence sortFence;
    if (nodes != nullptr && !loop->objects.empty())
        ScheduleSortRenderLoopEntries(sortFence, loop->objects.begin(), loop->objects.end(),
                                      DeferredObjectOrder{nodes, RenderObjectsSortRoughlyFrontToBack(0, false)});

    // 3. The split job's inputs.
    DeferredRenderLoopScratch* split = ZELKO_NEW(DeferredRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
    const bool shadowmaskLights = visibleLights.isDirectionalLightMixedMode2 || visibleLights.isLocalLightMixedMode2;
    // Mixed lights of mode 2 need a shadowmask. With five render targets it gets the fifth; with
    // fewer, the split sends the objects it concerns forward.
    split->shadowmaskMode = !shadowmaskLights ? DeferredRenderLoopScratch::kShadowmaskNone
                            : caps.maxRenderTargets >= 5 ? DeferredRenderLoopScratch::kShadowmaskTarget
                                                         : DeferredRenderLoopScratch::kShadowmaskUnsupported;
    const ActiveLight* mainLight = visibleLights.GetMainLight();
    split->mainLightMixedMode1 = mainLight != nullptr && mainLight->lightmapState == 1 ? 1 : 0;
    split->excludedLayers = ExcludedLightLayers(visibleLights);
    split->objectCount = uint32_t(loop->objects.size());
    split->shadowDistance = context.shadowCullData.shadowDistance;
    split->viewDirection = context.shadowCullData.viewDirection;
    split->viewPosition = context.shadowCullData.position;
    // Until the split's fence is waited for, the job owns the loop's objects, marks, bounds and
    // layer table as well as handBack. The code in between may change the loop's flags, which the
    // split does not read, but nothing the job uses.
    DeferredSplitJob splitJob{loop, split, nodes};
    JobFence splitFence;
    if (nodes != nullptr)
        ScheduleJobDepends(splitFence, &RunDeferredSplitJob, &splitJob, sortFence);

    // 4. Shadow fade and the ambient colour.
    float fadeValues[2] = {0.0f, 0.0f};
    PublishForwardShadowFade(device, context.shadowCullData, fadeValues);
    if (RenderSettings* settings = GetRenderSettings())
    {
        ColorRGBAf ambient = settings->GetAmbientSkyColor();
        // The shader expects the ambient colour in the working colour space; alpha is passed
        // through unconverted.
        if (GetActiveColorSpace() == kLinearColorSpace)
            ambient = ColorRGBAf(AmbientChannelToLinear(ambient.r), AmbientChannelToLinear(ambient.g), AmbientChannelToLinear(ambient.b), ambient.a);
        SetDeferredGlobalVector("zelko_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    }
    // 5. The reflections pass when its shader is on.
    Material* reflections = GetBuiltinSlotMaterial(GraphicsSettings::kDeferredReflectionsShader, s_ReflectionsMaterialID, 1);
    if (reflections != nullptr)
        loop->flags |= DeferredRenderLoop::kDrawsReflections;
    SetDeferredGlobalVector("zelko_LightmapFade", Vector4f(fadeValues[0], fadeValues[1], 1.0f, 1.0f));

    // 6. The G-buffer.
    const bool hdr = camera->GetHDR();
    RenderTexture* targets[kGBufferTargets] = {};
    // Ten bits per colour channel when the device can render to that format and has at least four
    // targets, else eight.
    const int packedFormat = device.IsRenderTextureSizeSupported(16, 16, kRTFormatARGB2101010, 0) && caps.maxRenderTargets >= 4
                                 ? kRTFormatARGB2101010
                                 : kRTFormatARGB32;
    const int formats[kGBufferTargets] = {kRTFormatARGB32, kRTFormatARGB32, packedFormat, hdr ? kRTFormatDefaultHDR : packedFormat, kRTFormatARGB32};
    const int readWrite[kGBufferTargets] = {0, 0, 1, 1, 1};
    // From here on the marks, the layer table, the receiver bounds and handBack are final and may
    // be read.
    WaitForFence(splitFence);
    const int targetCount = split->shadowmaskMode == DeferredRenderLoopScratch::kShadowmaskTarget ? 5 : 4;
    bool allTargets = true;
    for (int t = 0; t < targetCount; ++t)
    {
        // The camera's own target serves as light buffer here. The entry may be null when the
        // camera draws to the back buffer, so later code takes the surface from colors[3] and does
        // not call through this pointer.
        if (t == 3 && hdr)
        {
            targets[t] = camera->GetCurrentTargetTexture();
            continue;
        }
        targets[t] = CreateTemporaryBuiltinRenderTexture(*stack, kGBufferTextureTypes[t], -1, -1, 0, formats[t], readWrite[t], 0, 1);
        if (targets[t] == nullptr || !targets[t]->Create())
            allTargets = false;
        else
            targets[t]->SetName("Deferred GBuffer");
    }
    // The split may have put some objects into handBack already, so the list is replaced, not
    // appended to, and no object is drawn twice. This path skips the end of the function and so
    // releases its objects and restores the keywords itself.
    if (!allTargets)
    {
        // A target the pool could not make (it logged): this render draws every opaque object
        // forward instead.
        handBack.assign(opaque.begin(), opaque.end());
        camera->ClearTarget(false);
        split->Release();
        loop->Release();
        global.m_Keywords = savedKeywords;
        return;
    }
    RenderSurfaceBase* cameraDepth = DeferredCameraDepthSurface(*camera);
    // The light buffer is the camera's target in this case. It gets the camera's own clear now,
    // since the black clear of the G-buffer further down leaves it out.
    if (hdr)
    {
        BindDeferredCameraTarget(*camera);
        camera->ClearTarget(false);
    }
    // The shadowmask target starts white and the others black. A clear takes one colour for the
    // bound targets, so this one is bound and cleared alone.
    if (targetCount == 5)
    {
        RenderTexture::SetActive(targets[4]);
        device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    }
    RenderSurfaceBase* colors[kGBufferTargets] = {};
    int clearCount = 0;
    // Packs the surfaces to clear without a gap: four targets normally, three when target 3 is the
    // camera's own.
    for (int t = 0; t < 4; ++t)
        if (!(t == 3 && hdr))
            colors[clearCount++] = targets[t]->GetColorSurface();
    RenderTexture::SetActiveMRT(clearCount, colors, cameraDepth, targets[0], 0, -1, 0, 0);
    // With clear flags of 4 the depth and stencil already in the target are kept, and just the
    // colours are cleared.
    device.Clear(camera->GetClearFlags() == 4 ? kGfxClearColor : kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // Fills the array again, now indexed by target. The later passes rely on this: colors[3] is
    // the light buffer's surface in both dynamic ranges.
    for (int t = 0; t < targetCount; ++t)
        colors[t] = t == 3 && hdr ? DeferredCameraColorSurface(*camera) : targets[t]->GetColorSurface();
    RenderTexture::SetActiveMRT(targetCount, colors, cameraDepth, targets[0], 0, -1, 0, 0);

    // 3. (continued) The stencil state of the G-buffer objects.
    const DeviceStencilState* gbufferStencil = CreateDeferredObjectStencil(device);

    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    RunDeferredCameraEvent(*camera, 4);
    // The G-buffer jobs read the per-object probes just when there is no reflections pass, so the
    // wait is skipped otherwise.
    if ((loop->flags & DeferredRenderLoop::kDrawsReflections) == 0 && scene != nullptr)
        WaitForFence(scene->perObjectReflectionProbesFence);
    {
        dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
        const uint32_t objectCount = uint32_t(loop->objects.size());
        const int jobs = std::max(1, device.GetParallelRenderJobCount(int(objectCount)));
        // The + 1 rounds the share up, so there are no more ranges than jobs. 1000 objects over 4
        // jobs give 251 each: 0-251, 251-502, 502-753 and 753-1000. A larger minimum per job gives
        // fewer ranges.
        const uint32_t perJob = std::max<uint32_t>(uint32_t(std::max(1, device.GetMinRenderNodesPerJob(int(objectCount)))), objectCount / uint32_t(jobs) + 1);
        // The second condition makes one scratch even for an empty list, so the device gets at
        // least one job.
        for (uint32_t first = 0; first < objectCount || scratches.empty(); first += perJob)
        {
            DeferredRenderLoopScratch* scratch = ZELKO_NEW(DeferredRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
            // A copy per job, because the jobs switch lightmap and probe keywords while they draw
            // and must not disturb each other or the global context.
            scratch->shaderContext.CopyFrom(global);
            scratch->gbufferStencil = gbufferStencil;
            scratch->firstObject = first;
            scratch->endObject = std::min(objectCount, first + perJob);
            scratch->shadowmaskMode = split->shadowmaskMode;
            context.AddRef();
            scratch->context = &context;
            scratches.push_back(scratch);
            if (objectCount == 0)
                break;
        }
        if (nodes != nullptr)
            device.ExecuteAsyncJobs(int(scratches.size()), &RunDeferredGBufferJob, scratches.data(), loop, JobFence());
        for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
            scratch->Release();
    }
    // The object stencil state would otherwise stay in force for the commands of the event that
    // follows.
    device.SetStencilState(nullptr, 0);
    RunDeferredCameraEvent(*camera, 5);

    // 7. The receivers' bounds grown a little.
    if (loop->receiverBoundsGrown)
    {
        // Gives flat bounds some thickness: a floor at height 0 becomes a box from -0.01 to 0.01.
        // Bounds that no receiver touched are left as they are.
        loop->receiverBounds.min -= Vector3f(0.01f, 0.01f, 0.01f);
        loop->receiverBounds.max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    // 8. The lights and their shadow jobs.
    DeferredLightList lights;
    BuildDeferredLightList(results, context, loop->receiverBounds, lights);

    // 9. The forward objects' depth, for the depth texture or the main light's screen-space shadows.
    if (caps.hasSampleableDepthBuffer && !handBack.empty())
    {
        const bool wantsDepth = (camera->GetDepthTextureMode() & 1u) != 0;
        const bool shadowedSun = mainLight != nullptr && mainLight->type == 1 && mainLight->castsShadows;
        if (wantsDepth || shadowedSun)
        {
            RenderLoopObjectList depthObjects(kMemTempAlloc);
            for (const RenderLoopObject& object : handBack)
            {
                // A wanted depth texture needs the handed-back objects as a whole. For the main
                // light's shadows alone, those that receive shadows and have a forward subshader
                // are enough.
                if (wantsDepth)
                {
                    depthObjects.push_back(object);
                    continue;
                }
                const RenderNode& node = nodes[object.nodeIndex];
                const Tessik::IntShader* model = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
                if (((node.rendererFlags >> BaseRenderer::kReceiveShadowsShift) & 1u) != 0 && model != nullptr && model->GetForwardSubShaderIndex() >= 0)
                    depthObjects.push_back(object);
            }
            RenderDepthPassInLoop(depthObjects, context.scene, context.emptyReplacementShader, context.emptyReplacementTag, false, global);
            // The depth pass leaves its own camera state and targets behind, so the camera is set
            // up again and the G-buffer is bound once more.
            camera->SetupRender(global, camera->GetRenderMatrices(), 4);
            RenderTexture::SetActiveMRT(targetCount, colors, cameraDepth, targets[0], 0, -1, 0, 0);
        }
    }
    // 10. The depth the lights read.
    const int renderer = device.GetRenderer();
    const bool resolves = renderer == kGLESRenderers[0] || renderer == kGLESRenderers[1];
    // On the renderers that resolve, this is a separate copy, made after the forward objects'
    // depth was added so that it includes them. Elsewhere it is the camera's target texture, or
    // null for the back buffer, in which case the globals and the caller's depthTexture stay
    // untouched.
    RenderTexture* depth = resolves ? ResolveDeferredDepth(*stack) : camera->GetCurrentTargetTexture();
    depthTextureIsStandalone = depth != nullptr && resolves;
    if (caps.hasSampleableDepthBuffer && depth != nullptr)
    {
        SetDeferredGlobalTexture("_CameraDepthTexture", depth);
        SetDeferredGlobalTexture("_LastCameraDepthTexture", depth);
        depthTexture = depth;
    }
    // 11. The G-buffer for the shaders.
    static const char* const kGBufferNames[kGBufferTargets] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                                                "_CameraGBufferTexture3", "_CameraGBufferTexture4"};
    for (int t = 0; t < targetCount; ++t)
        SetDeferredGlobalTexture(kGBufferNames[t], targets[t]);

    // 12. The reflections of the default and the visible probes, composited into the light buffer.
    if ((loop->flags & DeferredRenderLoop::kDrawsReflections) != 0)
    {
        dynamic_array<DeferredReflectionProbe> visibleProbes(kMemTempAlloc);
        CollectDeferredReflectionProbes(results, visibleProbes);
        // If the reflections texture cannot be made, the compositing is skipped and the light
        // buffer keeps what the G-buffer passes wrote.
        if (RenderTexture* drawn = RenderDeferredReflections(*camera, *stack, *reflections, cameraDepth, loop->ambientAndLightmapState, visibleProbes))
            CompositeDeferredReflections(*camera, *reflections, drawn, targets[3], colors[3], cameraDepth, hdr);
    }

    // 13. The lights.
    SetDeferredGlobalVector("zelko_LightmapFade", Vector4f(fadeValues[0], fadeValues[1], 0.0f, 0.0f));
    // The fields not set here keep their defaults, which select the normal form of the light pass
    // with no callback. The surface is passed beside the texture because the texture may be null
    // for a high-dynamic-range camera on the back buffer.
    DeferredLightPassInputs inputs;
    inputs.lightingMaterial = lighting;
    inputs.lightBuffer = targets[3];
    inputs.lightBufferColor = colors[3];
    inputs.depthSurface = cameraDepth;
    inputs.normals = targets[2];
    // Points into the loop, so the loop must not be released before the lights are drawn.
    inputs.layerStencil = &loop->layerStencil;
    inputs.shadowFade[0] = fadeValues[0];
    inputs.shadowFade[1] = fadeValues[1];
    inputs.hdr = hdr;
    inputs.forwardListHasReceivers = loop->forwardListHasReceivers;
    RenderDeferredLights(context, lights, inputs);

    // 14. The decode into the camera's target (a high-dynamic-range camera lit its target itself).
    global.m_Keywords.Disable(kStereoCubemapKeywordBit);
    if (hdr)
    {
        // There is no decode here, but both events around it still run, so commands attached to
        // them work in either dynamic range.
        RunDeferredCameraEvent(*camera, 8);
        RunDeferredCameraEvent(*camera, 9);
    }
    else
        RenderDeferredFinalPass(*camera, *lighting, targets[3]);

    // 15. Depth-normals when the camera asks for them.
    if ((camera->GetDepthTextureMode() & 2u) != 0)
        depthNormalsTexture = RenderDeferredDepthNormals(*camera, *stack);

    // 16. Back to the camera's target, its stencil cleared when the camera asks.
    BindDeferredCameraTarget(*camera);
    if (camera->GetClearStencilAfterLightingPass())
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // The light volumes and full-screen quads changed the device's matrices; what is drawn next
    // expects the camera's, with an identity world matrix.
    LoadCameraMatricesToDevice(*camera, true);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // The shadow-map jobs' references go first, then the split and the loop, whose destructor
    // gives back the context and the lightmap settings.
    ReleaseDeferredLightList(lights);
    split->Release();
    loop->Release();
    global.m_Keywords = savedKeywords;
}
