/*
 * Draws one camera's opaque objects by a light pre-pass, with RenderLegacyDeferredLighting driving
 * the steps in a fixed order. It copies and sorts the objects, then draws normals and stencil
 * marks, accumulates the lights against those marks, and draws the same objects again reading the
 * light result. The steps share a PrePassContext, the camera's depth and stencil surface, and the
 * global shader context, whose keywords and stencil flag are put back afterwards. The normals step
 * also decides which objects are handed back, and gathers the shadow receiver bounds from which
 * the light list is built, so it has to run before the lights.
 */
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include <algorithm>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/ReflectionProbeSelection.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShadowReceivers.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

namespace
{
constexpr int kPrePassBasePassType = 6;
constexpr int kPrePassFinalPassType = 7;
constexpr int kPrePassLightingPasses = 2;
constexpr int kNormalsSpecTextureType = 7;
constexpr int kLightBufferTextureType = 8;
constexpr int kFakeLightBufferSide = 16;
// Lightmap indices from this value up (0xFFFE and 0xFFFF) mean that the node has no lightmap;
// anything below is a real index.
constexpr uint16_t kPrePassFirstUnlightmapped = 0xFFFE;

// The pre-pass lighting material, kept by instance ID (the object system owns it).
int32_t s_PrePassLightingMaterialID = 0;
InitCleanupRegistry::Node s_PrePassMaterialNode;
// There is no init callback, only a cleanup one. It zeroes the cached ID so that an ID from before
// the cleanup is not used again afterwards.
RegisterInitCleanup s_PrePassMaterialRegistration(s_PrePassMaterialNode, nullptr, [](void*) { s_PrePassLightingMaterialID = 0; }, 0);

// The object's pre-pass subshader: its replacement's, else its shader's.
const Tessik::SubShader* PrePassSubShaderOf(const RenderLoopObject& object)
{
    // A replacement's index wins when it is zero or more. Otherwise the runtime shader names its
    // own pre-pass subshader, and without a shader or runtime shader the index stays -1. Both
    // object passes choose through this function, so they agree on which objects belong to the
    // pre-pass.
    const Tessik::IntShader* model = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    const int index = object.subShader >= 0 ? object.subShader : (model != nullptr ? model->GetLightPrePassSubShaderIndex() : -1);
    return DeferredSubShaderOf(object.shader, index);
}


// Everything that has to match for two consecutive draws to share one pass bind. Both object
// passes keep the last bound state in one of these and rebind when the next draw differs.
struct PrePassDrawState
{
    const Tessik::Pass* pass = nullptr;
    const Shader* shader = nullptr;
    const SharedMaterialData* material = nullptr;
    uint32_t stateWord = 0;
    // Holds the stencil mark in the normals pass. The final pass sets no stencil mark and stores
    // its packed lightmap indices here instead, so a change of lightmap breaks the batch in the
    // same way.
    uint32_t stencilReference = 0;
    bool valid = false;

    // An invalid state equals nothing, not even another invalid one. The default-constructed state
    // that each pass starts with therefore forces a bind at the first draw.
    bool operator==(const PrePassDrawState& other) const
    {
        return valid && other.valid && pass == other.pass && shader == other.shader && material == other.material && stateWord == other.stateWord &&
               stencilReference == other.stencilReference;
    }
};

// Subshader, mirrored sign and LOD fade in one word, as the draw state compares them.
uint32_t PrePassStateWord(const RenderLoopObject& object, const RenderNode& node)
{
    const uint32_t mirrored = (node.transformType & 4u) != 0 ? 1u : 0u;
    // Only whether the object fades goes into bit 16, not how far: fades of 0.3 and 0.6 give the
    // same bit, while 0 clears it. The amount itself goes through LODFadeCache.
    return uint32_t(uint16_t(object.subShader)) | mirrored << 15 | (node.lodFade > 0.0f ? 1u : 0u) << 16;
}

// "LOD_FADE_CROSSFADE" for the draws of a state whose object fades (its state word's bit 16).
void SetPrePassLODFadeKeyword(ShaderContext& global, uint32_t stateWord)
{
    const int crossFade = GetShaderKeywordIndex("LOD_FADE_CROSSFADE");
    if ((stateWord & (1u << 16)) != 0)
        global.m_Keywords.Enable(crossFade);
    else
        global.m_Keywords.Disable(crossFade);
}

struct FakeLightBufferRequest
{
    CameraStackRenderingState* stack;
    RenderSurfaceBase* depthSurface;
    RenderTexture** lightBuffer;
    bool hdr;
};

// The stand-in light buffer of a run that drew no light.
void MakeFakeLightBuffer(void* data)
{
    // Runs as the afterLights callback of the deferred light pass. When a real light buffer was
    // made, the pointer is already set and the callback leaves it alone.
    FakeLightBufferRequest& request = *static_cast<FakeLightBufferRequest*>(data);
    if (*request.lightBuffer != nullptr)
        return;
    RenderTexture* fake = CreateTemporaryBuiltinRenderTexture(*request.stack, kLightBufferTextureType, kFakeLightBufferSide, kFakeLightBufferSide, 0,
                                                              kRTFormatARGB32, 1, 0, 1);
    // On failure the caller's pointer stays null, and the final pass then falls back to a built-in
    // texture of the same colour.
    if (fake == nullptr || !fake->Create() || !RenderTexture::SetActive(fake))
        return;
    fake->SetName("Fake Light Buffer");
    GfxDevice& device = GetGfxDevice();
    // No light is 0 in high dynamic range and 1 otherwise. The real light buffer's clear and the
    // final pass's fallback texture follow the same convention, so all three must change together.
    const float clear = request.hdr ? 0.0f : 1.0f;
    device.Clear(kGfxClearColor, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0);
    device.SetRenderSurfaceHint(request.depthSurface);
    *request.lightBuffer = fake;
}
}

uint32_t PrePassStencilReference(const RenderNode& node, int32_t probeMode, const LayerStencilTable& channels)
{
    // Example: a node with probe mode 1, lightmap index 0xFFFF and a layer mask of 0x2 gets 0x80 |
    // 0x40 | 0x02 = 0xC2. With lightmap index 3 it gets 0x82, because bit 6 needs both conditions.
    uint32_t reference = 0x80u;
    if (probeMode < 2 && node.lightmapIndex >= kPrePassFirstUnlightmapped)
        reference |= 0x40u;
    return reference | channels.MaskOf(node.layer);
}

// Walks the sorted objects once, sending each either to the batch renderer or to handBack.
// Consecutive draws with equal state gather in one batch, which is flushed before any state
// changes.
RenderTexture* RenderNormalsSpecularPass(PrePassContext& pre, RenderTexture* target, const LayerStencilTable& channels,
                                         RenderLoopObjectList& handBack, bool& forwardShadow, MinMaxAABB& receiverBounds)
{
    RenderLoopContext& context = *pre.context;
    Camera& camera = *context.camera;
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    GfxDevice& device = GetGfxDevice();
    RenderTexture* normals =
        stack != nullptr ? CreateTemporaryBuiltinRenderTexture(*stack, kNormalsSpecTextureType, -1, -1, 0, kRTFormatARGB32, 1, 0, 1) : nullptr;
    if (normals == nullptr || !normals->Create() || context.nodes == nullptr)
    {
        // Here assign replaces whatever handBack held, while the loop below appends to it. This
        // exit comes before any target is bound, so camera events 4 and 5 do not fire.
        handBack.assign(pre.objects.begin(), pre.objects.end());
        return nullptr;
    }
    normals->SetName("Deferred NormalsSpec");
    const DeviceStencilState* stencil = CreateDeferredObjectStencil(device);
    RenderSurfaceBase* color = normals->GetColorSurface();
    // The normals are drawn against the camera's own depth and stencil, not a private surface,
    // because the light pass later reads the marks left there.
    RenderSurfaceBase* depthSurface = target != nullptr ? target->GetDepthSurface() : DeferredCameraDepthSurface(camera);
    RenderTexture::SetActiveMRT(1, &color, depthSurface, normals, 0, -1, 0, 0);
    const bool clearsNothing = camera.GetClearFlags() == Camera::kClearNothing;
    // The normals texture is temporary, so its colour is cleared even when the camera clears
    // nothing. Depth and stencil are spared in that case, which keeps what was drawn there before.
    device.Clear(clearsNothing ? kGfxClearColor : kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(context.viewMatrix);
    RunDeferredCameraEvent(camera, 4);

    // Reserves room for one object in sixteen being handed back, so 1600 objects reserve 100 more
    // slots. It is only an estimate, and push_back still grows the list beyond it.
    handBack.reserve(handBack.size() + pre.objects.size() / 16);
    RenderNodeQueue& queue = *context.nodes;
    const RenderNode* nodes = queue.GetNodes();
    ShaderContext& global = GetGlobalShaderContext();
    BatchRenderer batch(nullptr, queue, false, true, false);
    const PerDrawStateTarget perDraw = PerDrawStateTargetOf(batch);
    LODFadeCache lodFade;
    ReflectionProbeCache reflectionProbes;
    lodFade.Init(perDraw);
    reflectionProbes.Init(perDraw);
    const int stencilBase = device.GetStencilBaseBits();
    const ShadowCullData& shadow = context.shadowCullData;
    PrePassDrawState previous;
    // Adds both corners of the node's world box. The bounds come in empty from the caller and stay
    // invalid if no object receives shadows.
    auto growReceivers = [&](const RenderNode& node) {
        receiverBounds.Encapsulate(node.worldAABB.GetMin());
        receiverBounds.Encapsulate(node.worldAABB.GetMax());
    };
    for (uint32_t index : pre.indices)
    {
        const RenderLoopObject& object = pre.objects[index];
        const RenderNode& node = nodes[object.nodeIndex];
        // Worked out before the subshader test because handed-back objects count as receivers too.
        const bool receives = ReceivesDeferredShadows(node, object.viewDepth, shadow.shadowDistance, shadow.viewDirection);
        const Tessik::SubShader* subShader = PrePassSubShaderOf(object);
        SharedMaterialData* material = DeferredObjectMaterial(node, object);
        // Such an object cannot be drawn in the pre-pass. If it receives shadows it still widens
        // the bounds, and forwardShadow tells the light pass that the forward list will need them.
        if (subShader == nullptr || material == nullptr)
        {
            if (receives)
            {
                growReceivers(node);
                forwardShadow = true;
            }
            handBack.push_back(object);
            continue;
        }
        lodFade.Set(node.lodFade);
        if (context.scene != nullptr)
        {
            ReflectionProbeSlots probeSlots;
            GetRenderNodeProbeSlots(*context.scene, node, object.nodeIndex, probeSlots);
            reflectionProbes.Set(probeSlots);
        }
        const int32_t probeMode = GetObjectProbeMode(pre.ambientAndLightmapState, node, false);
        // The mark depends on the node alone, so it is computed once and shared by all of the
        // object's passes.
        const uint32_t reference = PrePassStencilReference(node, probeMode, channels);
        const bool mirrored = (node.transformType & 4u) != 0;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            Tessik::Pass* pass = subShader->GetPass(p);
            if (pass == nullptr || pass->GetState().GetPassType() != kPrePassBasePassType || MaterialDisablesPassType(material, kPrePassBasePassType))
                continue;
            PrePassDrawState state{pass, object.shader, material, PrePassStateWord(object, node), reference, true};
            // A node's custom property block of its own breaks the batch as well.
            if (!(state == previous) || batch.BreaksBatch(object.nodeIndex, object.subMesh))
            {
                // The gathered draws belong to the previous state, so they must go out before the
                // keyword, the pass or the stencil reference changes.
                batch.Flush();
                previous = state;
                // The keyword is set before PassBind is built, since PassBind works from the
                // global context that holds the keywords.
                SetPrePassLODFadeKeyword(global, state.stateWord);
                batch.SetWorldTransformParamsSign(mirrored ? -1.0f : 1.0f);
                PassBind bind(global, *material, *pass, object.shader, p, node.typeFlags[0]);
                batch.Bind(bind);
                // Comes after the bind, so that the object's mark, combined with the device's base
                // bits, is the stencil reference in force for the batch.
                device.SetStencilState(stencil, int(reference) | stencilBase);
            }
            batch.AddDraw(object.nodeIndex, object.subMesh);
        }
        if (receives)
            growReceivers(node);
    }
    // Sends the last batch while its keyword and stencil state still apply; the resets below would
    // otherwise change how it draws.
    batch.Flush();
    // A state word of 0 has bit 16 clear, so this switches the keyword off. It is global and would
    // otherwise carry over from a fading last object into later drawing.
    SetPrePassLODFadeKeyword(global, 0);
    device.SetStencilState(nullptr, 0);
    RunDeferredCameraEvent(camera, 5);
    return normals;
}

// Prepares the target and inputs, then leaves the drawing to RenderDeferredLights. lightBuffer is
// an in-out reference: it is null on entry and may be filled either here or by the callback.
void RenderLightBuffer(PrePassContext& pre, DeferredLightList& lights, RenderTexture* target, RenderTexture* depth, RenderTexture* normals,
                       RenderTexture*& lightBuffer, const float shadowFade[2], const LayerStencilTable& channels, bool forwardShadow)
{
    RenderLoopContext& context = *pre.context;
    Camera& camera = *context.camera;
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    Material* lighting = GetBuiltinSlotMaterial(GraphicsSettings::kLegacyDeferredShader, s_PrePassLightingMaterialID, kPrePassLightingPasses);
    // Leaves lightBuffer null, so the final pass draws with its fallback texture and the objects
    // still appear, without these lights.
    if (lighting == nullptr || stack == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    if (GraphicsCaps::Instance().hasNativeDepthTexture && depth != nullptr)
    {
        SetDeferredGlobalTexture("_CameraDepthTexture", depth);
        SetDeferredGlobalTexture("_LastCameraDepthTexture", depth);
    }
    device.SetInvertFrontFace(false);
    const bool hdr = camera.GetHDR();
    RenderSurfaceBase* depthSurface = target != nullptr ? target->GetDepthSurface() : DeferredCameraDepthSurface(camera);
    // The light buffer of the first light, cleared to no light.
    const bool anyLight = !lights.lights.empty() || lights.mainLight.light != nullptr;
    // The main light is held apart from the list, so both must be checked: a scene with just a
    // main light has an empty list but still needs a full-size buffer.
    if (anyLight)
    {
        const int format = hdr ? device.GetDefaultHDRRenderTextureFormat() : kRTFormatARGB32;
        RenderTexture* buffer = CreateTemporaryBuiltinRenderTexture(*stack, kLightBufferTextureType, -1, -1, 0, format, 1, 0, 1);
        if (buffer != nullptr && buffer->Create())
        {
            buffer->SetName("Light Buffer");
            RenderSurfaceBase* color = buffer->GetColorSurface();
            // Binds the same depth surface the normals pass used, and the clear below touches
            // colour only, so the depth and the stencil marks survive for the lights to test.
            RenderTexture::SetActiveMRT(1, &color, depthSurface, buffer, 0, -1, 0, 0);
            const float clear = hdr ? 0.0f : 1.0f;
            device.Clear(kGfxClearColor, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0);
            lightBuffer = buffer;
        }
    }
    FakeLightBufferRequest fake{stack, depthSurface, &lightBuffer, hdr};
    DeferredLightPassInputs inputs;
    inputs.lightingMaterial = lighting;
    // The inputs copy the buffer pointer and its colour surface, so they have to be filled after
    // the buffer has been created.
    inputs.lightBuffer = lightBuffer;
    inputs.lightBufferColor = lightBuffer != nullptr ? lightBuffer->GetColorSurface() : nullptr;
    inputs.depthSurface = depthSurface;
    inputs.normals = normals;
    inputs.layerStencil = &channels;
    inputs.shadowFade[0] = shadowFade[0];
    inputs.shadowFade[1] = shadowFade[1];
    inputs.hdr = hdr;
    inputs.forwardListHasReceivers = forwardShadow;
    inputs.prePass = true;
    inputs.afterLights = &MakeFakeLightBuffer;
    inputs.afterLightsData = &fake;
    DeferredLightList none;
    RenderDeferredLights(context, lightBuffer != nullptr ? lights : none, inputs);
    SetDeferredGlobalVector("zelko_LightmapFade", Vector4f(shadowFade[0], shadowFade[1], 1.0f, 1.0f));
}

// Walks the same sorted objects as the normals pass, this time for their final passes. Lightmaps,
// probes and proxy volumes are set up here, as the normals pass had no use for them.
void RenderLegacyDeferredFinalPass(PrePassContext& pre, RenderTexture* target, RenderTexture* lightBuffer, bool hdr)
{
    RenderLoopContext& context = *pre.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertFrontFace(false);
    RenderSurfaceBase* color = target != nullptr ? target->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderTexture::SetActiveMRT(1, &color, DeferredCameraDepthSurface(camera), target, 0, -1, 0, 0);
    camera.ClearTarget(true);
    Texture* fallback = hdr ? static_cast<Texture*>(BuiltinTextures::Black()) : static_cast<Texture*>(BuiltinTextures::White());
    SetDeferredGlobalTexture("_LightBuffer", lightBuffer != nullptr ? static_cast<Texture*>(lightBuffer) : fallback);
    RunDeferredCameraEvent(camera, 8);
    if (context.nodes == nullptr)
    {
        // Event 9 still fires, so commands attached to it run even when there is nothing to draw.
        RunDeferredCameraEvent(camera, 9);
        return;
    }
    RenderNodeQueue& queue = *context.nodes;
    const RenderNode* nodes = queue.GetNodes();
    ShaderContext& global = GetGlobalShaderContext();
    BatchRenderer batch(nullptr, queue, false, true, false);
    const PerDrawStateTarget perDraw = PerDrawStateTargetOf(batch);
    SHCache sh;
    LODFadeCache lodFade;
    LightmapSTCache lightmapST;
    ProxyVolumeCache proxyVolume;
    sh.Init(perDraw, &global.m_Keywords);
    lodFade.Init(perDraw);
    lightmapST.Init(perDraw);
    const SharedRendererScene* scene = context.scene;
    proxyVolume.Init(perDraw, scene != nullptr ? scene->proxyVolumeParams.data() : nullptr,
                     scene != nullptr ? int32_t(scene->proxyVolumeParams.size()) : 0, scene != nullptr ? &scene->proxyVolumeDefault : nullptr);
    BlendedLightProbes blended;
    dynamic_array<LightmapTextures> lightmapTables(kMemTempAlloc);
    const LightmapBindingData lightmaps =
        DeferredLightmapBindings(context.scene != nullptr ? context.scene->lightmapSettingsData : nullptr, lightmapTables);
    PrePassDrawState previous;
    for (uint32_t index : pre.indices)
    {
        const RenderLoopObject& object = pre.objects[index];
        const RenderNode& node = nodes[object.nodeIndex];
        const Tessik::SubShader* subShader = PrePassSubShaderOf(object);
        SharedMaterialData* material = DeferredObjectMaterial(node, object);
        // The same test as in the normals pass, where these objects went to handBack. If the two
        // tests drifted apart, an object could be drawn twice or not at all.
        if (subShader == nullptr || material == nullptr)
            continue;
        // The lightmap scale and offset are set per object only for a lightmapped node whose
        // subMeshCount is 0. Every other node gets the cache's none setting, so it does not keep
        // the previous object's values.
        if (node.lightmapIndex < kPrePassFirstUnlightmapped && node.subMeshCount == 0)
            lightmapST.Set(node.lightmapTilingOffset, node.lightmapTilingOffsetDynamic);
        else
            lightmapST.SetNone();
        lodFade.Set(node.lodFade);
        const int32_t probeMode = GetObjectProbeMode(pre.ambientAndLightmapState, node, false);
        SetDeferredObjectHarmonics(sh, pre.ambientAndLightmapState, node, probeMode, blended);
        // The proxy volume's values are written only when the volume or the mode changes.
        proxyVolume.Set(node.proxyVolumeIndex, probeMode);
        const bool mirrored = (node.transformType & 4u) != 0;
        // Static index in the low half, dynamic index in the high half: a static index of 3 with a
        // dynamic index of 0xFFFF gives 0xFFFF0003.
        const uint32_t lightmapWord = uint32_t(node.lightmapIndex) | uint32_t(node.lightmapIndexDynamic) << 16;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            Tessik::Pass* pass = subShader->GetPass(p);
            if (pass == nullptr || pass->GetState().GetPassType() != kPrePassFinalPassType || MaterialDisablesPassType(material, kPrePassFinalPassType))
                continue;
            PrePassDrawState state{pass, object.shader, material, PrePassStateWord(object, node), lightmapWord, true};
            if (!(state == previous) || batch.BreaksBatch(object.nodeIndex, object.subMesh))
            {
                batch.Flush();
                previous = state;
                SetPrePassLODFadeKeyword(global, state.stateWord);
                batch.SetWorldTransformParamsSign(mirrored ? -1.0f : 1.0f);
                // Takes the keyword set as well as the lightmap word, so it has to come before
                // PassBind, like the fade keyword above.
                SetLightmapBindings(lightmaps, lightmapWord, global.m_Keywords, false);
                PassBind bind(global, *material, *pass, object.shader, p, node.typeFlags[0]);
                batch.Bind(bind);
            }
            batch.AddDraw(object.nodeIndex, object.subMesh);
        }
    }
    batch.Flush();
    SetPrePassLODFadeKeyword(global, 0);
    RunDeferredCameraEvent(camera, 9);
}

void RenderLegacyDeferredLighting(RenderLoopContext& context, const RenderLoopObjectList& opaque, RenderLoopObjectList& handBack, CullResults& results,
                                  RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, bool& depthTextureIsStandalone)
{
    NotifyRenderLoopStep(kRenderLoopStepLegacyDeferredLighting, opaque, handBack);

    // 1. The outputs start empty.
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthTextureIsStandalone = false;
    Camera* const camera = context.camera;
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    // Nothing has been allocated by this point, so there is nothing to release. The target is
    // cleared if there is a camera, and handBack keeps what it came with.
    if (camera == nullptr || stack == nullptr || context.nodes == nullptr || !IsGfxDevice())
    {
        if (camera != nullptr)
            camera->ClearTarget(false);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    SharedRendererScene* scene = context.scene;
    PrePassContext pre;
    pre.context = &context;
    // The sort works on a copy, so the caller's list keeps its order. The indices are filled
    // before the sort and are not moved by it: index 0 then means the first object in sorted
    // order.
    pre.objects.assign(opaque.begin(), opaque.end());
    pre.indices.resize_uninitialized(opaque.size());
    for (size_t i = 0; i < opaque.size(); ++i)
        pre.indices[i] = uint32_t(i);
    if (scene != nullptr)
        pre.ambientAndLightmapState = scene->ambientAndLightmapState;

    // 2. The legacy deferred order.
    if (!pre.objects.empty())
    {
        JobFence sortFence;
        ScheduleSortRenderLoopEntries(sortFence, pre.objects.begin(), pre.objects.end(),
                                      LegacyDeferredObjectOrder{context.nodes->GetNodes(), RenderObjectsSortRoughlyFrontToBack(0, false)});
        // The sort runs as a job, but every later step reads pre.objects, so it must have finished
        // before going on.
        WaitForFence(sortFence);
    }

    // 3-4. Shadow fade and the ambient colour.
    float fadeValues[2] = {0.0f, 0.0f};
    PublishForwardShadowFade(device, context.shadowCullData, fadeValues);
    if (RenderSettings* settings = GetRenderSettings())
    {
        ColorRGBAf ambient = settings->GetAmbientSkyColor();
        // Only the three colour channels are converted; alpha passes through unchanged.
        if (GetActiveColorSpace() == kLinearColorSpace)
            ambient = ColorRGBAf(AmbientChannelToLinear(ambient.r), AmbientChannelToLinear(ambient.g), AmbientChannelToLinear(ambient.b), ambient.a);
        SetDeferredGlobalVector("zelko_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    }

    // 5. The target and the light-culling channels.
    RenderTexture* target = camera->GetCurrentTargetTexture();
    // Creates the target's surfaces up front, since the steps below ask for its depth and colour
    // surfaces.
    if (target != nullptr)
        target->Create();
    // A named local, so that the reference below has something to refer to for the whole function
    // when there is no scene.
    const ActiveLights emptyLights;
    const ActiveLights& visibleLights = scene != nullptr ? scene->visibleLights : emptyLights;
    LayerStencilTable channels;
    LightStencilChannels(visibleLights, channels);

    // While the normals and the lights draw, the loop owns the stencil state: a pass bind sets only
    // its reference (the context's flag byte, back to 1 once the light buffer is done).
    ShaderContext& global = GetGlobalShaderContext();
    global.m_ApplyStencilState = 0;

    // 6. Normals and smoothness with their stencil marks; the receivers' bounds grown a little.
    MinMaxAABB receiverBounds;
    bool forwardShadow = false;
    RenderTexture* normals = RenderNormalsSpecularPass(pre, target, channels, handBack, forwardShadow, receiverBounds);
    depthTexture = normals;
    // With no receivers the bounds are still empty and are left so. Otherwise each side moves out
    // by 0.01: a box from 1 to 2 becomes 0.99 to 2.01.
    if (receiverBounds.IsValid())
    {
        receiverBounds.min -= Vector3f(0.01f, 0.01f, 0.01f);
        receiverBounds.max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    // 7. The lights and their shadow jobs.
    DeferredLightList lights;
    BuildDeferredLightList(results, context, receiverBounds, lights);

    // 8. The depth the lights read: resolved on the OpenGL ES devices, else the target's.
    RenderTexture* depth = ResolveDeferredDepth(*stack);
    // A resolved depth replaces the normals texture as the depthTexture output and is flagged as
    // standalone. Without one the lights read the camera target, which may be null when drawing to
    // the back buffer.
    if (depth != nullptr)
    {
        depthTexture = depth;
        depthTextureIsStandalone = true;
    }
    else
        depth = target;

    // 9-11. The light buffer, the stencil cleared when the camera asks, the final pass.
    RenderTexture* lightBuffer = nullptr;
    // Null normals mean every object is already in handBack, so both the light buffer and the
    // final pass are skipped.
    if (normals != nullptr)
        RenderLightBuffer(pre, lights, target, depth, normals, lightBuffer, fadeValues, channels, forwardShadow);
    global.m_ApplyStencilState = 1;
    if (camera->GetClearStencilAfterLightingPass())
    {
        // The light step leaves its own target bound, so the camera's must be bound again before
        // its stencil is cleared. Colour and depth are not touched.
        BindDeferredCameraTarget(*camera);
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
    if (normals != nullptr)
        RenderLegacyDeferredFinalPass(pre, target, lightBuffer, camera->GetHDR());

    // 12. Depth-normals from the normals texture, which packs its normal as the G-buffer does.
    if ((camera->GetDepthTextureMode() & 2u) != 0 && normals != nullptr)
    {
        SetDeferredGlobalTexture("_CameraGBufferTexture2", normals);
        depthNormalsTexture = RenderDeferredDepthNormals(*camera, *stack);
        // The depth-normals step draws into its own texture, so the camera target is bound again
        // for whatever draws next.
        BindDeferredCameraTarget(*camera);
    }

    // 13. The camera's matrices back, the lights released.
    LoadCameraMatricesToDevice(*camera, true);
    device.SetInvertFrontFace(false);
    // Released last, after the light pass has used the list. The list is built even when the
    // normals failed, so this must run on that path too.
    ReleaseDeferredLightList(lights);
}
