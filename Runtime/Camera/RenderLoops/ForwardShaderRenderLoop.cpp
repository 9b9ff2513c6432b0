#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ReflectionProbeSelection.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderingPath.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/BuiltinValueSheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

namespace
{
constexpr int kOpaqueQueueEnd = 2501;
constexpr int kTransparentQueueEnd = 5000;
constexpr uint16_t kFirstUnlightmappedIndex = 0xFFFE;
// The light type of directional lights, which light the whole screen.
constexpr int32_t kDirectionalLightType = 1;

bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < kFirstUnlightmappedIndex;
}

// 0 lightmapped, 4 blended light probes (when the scene has probes), else 1 ambient only.
int32_t ObjectProbeMode(const AmbientAndLightmapState& ambient, const RenderNode& node)
{
    if (IsLightmapped(node))
        return 0;
    if (node.usesLightProbes != 0 && (ambient.flags & AmbientAndLightmapState::kHasProbes) != 0)
        return 4;
    return 1;
}

const Tessik::SubShader* GetSubShader(const Shader* shader, int index)
{
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return model != nullptr ? model->GetSubShader(index) : nullptr;
}

SharedMaterialData* ObjectMaterial(const RenderNode& node, const RenderLoopObject& object)
{
    const int slot = object.GetMaterialIndex();
    if (slot < 0 || slot >= node.materialCount)
        return nullptr;
    return node.materials[slot].sharedData;
}

// The record of what the object's draws read (its block comes when the slice's buffer is done).
void FillDrawObject(ForwardDrawObject& out, const RenderLoopObject& object, const RenderNode& node, SharedMaterialData* material)
{
    out.material = material;
    // An object without a shader is packed without draws.
    out.shader = object.shader;
    const uint32_t subShaderAndFlags = uint32_t(uint16_t(object.subShader)) | ((node.transformType & 4u) != 0 ? 1u << 15 : 0u) |
                                       (node.lodFade > 0.0f ? 1u << 16 : 0u);
    out.objectWords = uint64_t(render_loop_sort_detail::LightmapWord(node)) << 32 | subShaderAndFlags;
    out.nodeIndex = object.nodeIndex;
    out.subMesh = object.subMesh;
    out.renderQueue = int16_t(object.renderQueue);
    out.typeFlags = node.typeFlags[0];
    out.lodFade = node.lodFade;
    out.proxyVolumeIndex = node.proxyVolumeIndex;
    out.anchorReflectionProbe = node.anchorReflectionProbe;
    const bool hasLightmap = IsLightmapped(node) || node.lightmapIndexDynamic < kFirstUnlightmappedIndex;
    out.lightmapScaleOffsets = hasLightmap && node.subMeshCount == 0 ? 1 : 0;
}

// What one draw job keeps between draws: the last applied draw state and the pass binding, with
// which the objects' submeshes are drawn as they come.
struct ForwardDrawState
{
    const Tessik::Pass* pass = nullptr;
    const Shader* shader = nullptr;
    // The material's values go with its pass: another material binds the pass again.
    const SharedMaterialData* material = nullptr;
    // The subshader index and object flags (bit 15 mirrored, bit 16 fading) in the low half, the
    // lightmap word in the high half: one word, written and compared whole (two halves written
    // apart and compared as one word wait for both stores to land).
    uint64_t objectWords = 0;
    const ForwardLightsBlock* lights = nullptr;
    bool valid = false;
};

bool SameLightBlocks(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount || a->vertexLightCount != b->vertexLightCount)
        return false;
    auto near = [](float x, float y) { return std::abs(x - y) <= 1e-6f; };
    if (!near(a->lastPixelLightFade, b->lastPixelLightFade) || !near(a->lastVertexLightFade, b->lastVertexLightFade))
        return false;
    const int count = a->GetLightCount();
    for (int i = 0; i < count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i] || !near(a->GetLightOcclusions()[i], b->GetLightOcclusions()[i]))
            return false;
    return true;
}

bool SameDrawState(const ForwardDrawState& a, const ForwardDrawState& b)
{
    return a.valid && b.valid && a.pass == b.pass && a.shader == b.shader && a.material == b.material && a.objectWords == b.objectWords &&
           SameLightBlocks(a.lights, b.lights);
}

// The scissor a draw job found, put back after each light that drew under a rectangle of its own.
struct SavedScissor
{
    bool enabled = false;
    GfxDisplayRect rect;

    void Save(const GfxDevice& device)
    {
        enabled = device.IsScissorEnabled();
        rect = device.GetScissorRect();
    }
    void Restore(GfxDevice& device) const { EnableLightScissor(enabled, rect, device); }
};

Rectf ViewportRect(const GfxDevice& device)
{
    const GfxDisplayRect viewport = device.GetViewport();
    return Rectf(float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
}

// The draws the pass filter kept for one subshader, material and object kind (vertex-lit,
// lightmapped, with additive lights): the passes and their draw keys, grab passes never among
// them (each object asks for its grab texture).
struct ForwardPassChoice
{
    static constexpr uint32_t kMaxPasses = 8;
    const Tessik::SubShader* subShader = nullptr;
    const SharedMaterialData* material = nullptr;
    uint32_t flags = 0;
    uint32_t count = 0;
    Tessik::Pass* passes[kMaxPasses];
    uint32_t drawKeys[kMaxPasses];

    bool Add(Tessik::Pass* pass, uint32_t drawKey)
    {
        if (count == kMaxPasses)
            return false;
        passes[count] = pass;
        drawKeys[count++] = drawKey;
        return true;
    }
};

// The last few pass choices of a list: its objects come in runs of few materials, and the filter
// answers alike for every object of one kind.
class ForwardPassChoices
{
public:
    const ForwardPassChoice* Find(const Tessik::SubShader* subShader, const SharedMaterialData* material, uint32_t flags) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const ForwardPassChoice& choice = m_Choices[i];
            if (choice.subShader == subShader && choice.material == material && choice.flags == flags)
                return &choice;
        }
        return nullptr;
    }
    // The slot the next choice is written into; kept only by Keep.
    ForwardPassChoice* Start(const Tessik::SubShader* subShader, const SharedMaterialData* material, uint32_t flags)
    {
        ForwardPassChoice& choice = m_Choices[m_Next];
        choice.subShader = nullptr;
        m_Pending = subShader;
        choice.material = material;
        choice.flags = flags;
        choice.count = 0;
        return &choice;
    }
    void Keep()
    {
        m_Choices[m_Next].subShader = m_Pending;
        m_Next = (m_Next + 1) % kChoices;
        m_Count = m_Count < kChoices ? m_Count + 1 : kChoices;
    }

private:
    static constexpr uint32_t kChoices = 8;
    ForwardPassChoice m_Choices[kChoices];
    const Tessik::SubShader* m_Pending = nullptr;
    uint32_t m_Next = 0;
    uint32_t m_Count = 0;
};

int32_t ProjectorQueue(const RenderNode& node)
{
    return node.customRenderQueue;
}

// Draws the projector nodes from the cursor on whose queue is at most maxQueue (below it when
// strictlyBelow); the cursor moves past them.
void DrawProjectorNodes(RenderNodeQueue& queue, uint32_t& cursor, int32_t maxQueue, bool strictlyBelow, ShaderContext& context)
{
    const uint32_t first = uint32_t(queue.GetPreparedNodeCount());
    const uint32_t end = first + uint32_t(queue.GetProjectorNodeCount());
    RenderNode* nodes = queue.GetNodes();
    if (cursor < first)
        cursor = first;
    while (cursor < end && cursor < uint32_t(queue.GetSize()))
    {
        const RenderNode& node = nodes[cursor];
        const int32_t nodeQueue = ProjectorQueue(node);
        if (strictlyBelow ? nodeQueue >= maxQueue : nodeQueue > maxQueue)
            break;
        if (node.customDraw == 1 && node.singleDrawCallback != nullptr)
        {
            (void)context;
            reinterpret_cast<RenderNodeDrawCallback>(node.singleDrawCallback)(nodes, int(cursor), 0, 0);
        }
        ++cursor;
    }
}

void SkipProjectorNodesBelow(const RenderNodeQueue& queue, uint32_t& cursor, int32_t queueValue)
{
    const uint32_t first = uint32_t(queue.GetPreparedNodeCount());
    const uint32_t end = std::min(first + uint32_t(queue.GetProjectorNodeCount()), uint32_t(queue.GetSize()));
    if (cursor < first)
        cursor = first;
    while (cursor < end && ProjectorQueue(queue.GetNode(int32_t(cursor))) < queueValue)
        ++cursor;
}

// What an object's additive lights draw with besides the object itself: the job's device, batch,
// saved scissor and light state, and the viewport their scissors are placed in.
struct ForwardAddLights
{
    GfxDevice& device;
    ShaderContext& context;
    BatchRenderer& batch;
    const SavedScissor& scissor;
    LightPassState& lightState;
    TextureBindingInfo* spotCookie;
    TextureBindingInfo* attenuation;
    BuiltinValueSheet& pixelLightValues;
    GrabSet* grabs;
    int32_t targetWidth;
    // The list's shadowed lights and the values their shadows bind with.
    const ForwardShadowReceivers& shadows;
    const ForwardShadowBindValues& shadowValues;
    // The viewport the light scissors are placed in; only the projector nodes' draws may change it.
    Rectf viewport = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    bool viewportKnown = false;
};

// One draw of the object alone per additive light, a light that is not directional scissored to
// its rectangle on the screen. Answers whether the device's scissor is left a light's.
bool DrawAdditiveLights(ForwardAddLights& add, const ForwardLightsBlock& block, bool lightScissorSet,
                                                  SharedMaterialData& material, const ForwardDrawEntry& draw, Shader* shader,
                                                  const ForwardDrawObject& object)
{
    const bool receivesShadows = (object.objectWords & kForwardStateReceivesShadows) != 0;
    for (int32_t j = 0; j < block.pixelLightCount; ++j)
    {
        const ActiveLight* light = block.GetLights()[j];
        if (light == nullptr || light->lightData == nullptr)
            continue;
        float fade = block.GetLightOcclusions()[j];
        if (j == block.pixelLightCount - 1)
            fade *= block.lastPixelLightFade;
        SetupPixelLightShaderParams(*light->lightData, add.lightState, add.spotCookie, add.attenuation, fade);
        // A receiver takes the light's shadows when the light has a map this list samples.
        const ForwardShadowedLight* shadowed = receivesShadows && light->castsShadows ? add.shadows.Find(light) : nullptr;
        BindForwardShadows(shadowed, add.shadowValues, *add.lightState.builtins, add.context.m_Keywords, add.context.m_Properties);
        add.pixelLightValues.Refresh(*add.lightState.builtins);
        if (light->type != kDirectionalLightType)
        {
            if (!add.viewportKnown)
            {
                add.viewport = ViewportRect(add.device);
                add.viewportKnown = true;
            }
            SetLightScissorRect(light->screenRects, true, add.viewport, add.targetWidth, add.device, add.lightState);
            lightScissorSet = true;
        }
        else if (lightScissorSet)
        {
            add.scissor.Restore(add.device);
            lightScissorSet = false;
        }
        // Light after light and object after object of one material the pass stays
        // bound: the short way when the batch renderer finds it so.
        PassBind bind(add.context, material, *draw.pass, shader, draw.GetPassIndex(), object.typeFlags);
        bind.grabSet = add.grabs;
        add.batch.Bind(bind.Drawing(object.nodeIndex, object.subMesh, PassBind::kDrawAloneOrAgain).WithValues(add.pixelLightValues));
    }
    return lightScissorSet;
}

// How many draws ahead the draw loop fetches an object, and its light block (whose address is in
// the object, so fewer draws ahead, once the object's line has come).
constexpr uint32_t kDrawObjectLookahead = 8;
constexpr uint32_t kLightsBlockLookahead = 4;

// The lines of a light block the draw reads: its harmonics, main light, counts and first lights.
void PrefetchLightsBlock(const ForwardLightsBlock* block)
{
    if (block == nullptr)
        return;
    const char* bytes = reinterpret_cast<const char*>(block);
    for (size_t line = 0; line < sizeof(ForwardLightsBlock) + 64; line += 64)
        __builtin_prefetch(bytes + line);
}

// The node's lines a draw reads: the world matrix, the draw's words and the inverse world matrix.
void PrefetchDrawnNodeLines(const RenderNode* node)
{
    const char* bytes = reinterpret_cast<const char*>(node);
    for (size_t line = 0; line < offsetof(RenderNode, worldInverse) + sizeof(Matrix4x4f); line += 64)
        __builtin_prefetch(bytes + line);
}

void RunForwardDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratchBase, const GfxDeviceAsyncCommand::Arg* argBase)
{
    ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(scratchBase);
    const ForwardShaderRenderLoop& loop = *static_cast<const ForwardShaderRenderLoop*>(argBase);
    if (scratch.device == nullptr || loop.context == nullptr || loop.context->nodes == nullptr)
        return;
    GfxDevice& device = *scratch.device;
    RenderNodeQueue& queue = *loop.context->nodes;
    const RenderNode* nodes = queue.GetNodes();
    ShaderContext& context = scratch.shaderContext;
    GrabSet* grabs = (loop.flags & ForwardShaderRenderLoop::kHasGrabPass) != 0 ? const_cast<GrabSet*>(&loop.grabs) : nullptr;

    SavedScissor scissor;
    scissor.Save(device);
    BatchRenderer batch(&scratch, queue, (loop.flags & ForwardShaderRenderLoop::kDynamicBatching) != 0,
                        (loop.flags & ForwardShaderRenderLoop::kInstancing) != 0, false);
    const PerDrawStateTarget target = PerDrawStateTargetOf(batch);
    LightmapSTCache lightmapST;
    LODFadeCache lodFade;
    SHCache sh;
    ReflectionProbeCache reflectionProbes;
    ProxyVolumeCache proxyVolume;
    MainLightColorCache mainLightColor;
    lightmapST.Init(target);
    lodFade.Init(target);
    sh.Init(target, &context.m_Keywords);
    reflectionProbes.Init(target);
    // The volumes' records of the frame the snapshot took; its default record names the default
    // 3D texture.
    const SharedRendererScene* frameScene = loop.context->scene;
    proxyVolume.Init(target, frameScene != nullptr ? frameScene->proxyVolumeParams.data() : nullptr,
                     frameScene != nullptr ? int32_t(frameScene->proxyVolumeParams.size()) : 0,
                     frameScene != nullptr ? &frameScene->proxyVolumeDefault : nullptr);
    mainLightColor.Init(target);

    TextureBindingInfo spotCookie, attenuation;
    spotCookie.textureID = loop.spotCookieTexture;
    spotCookie.dimension = 2;
    attenuation.textureID = loop.attenuationTexture;
    attenuation.dimension = 2;
    LightPassState lightState;
    lightState.builtins = &device.GetBuiltinParamValues();
    lightState.keywords = &context.m_Keywords;
    lightState.properties = &context.m_Properties;
    // The light values beside the material other than the draw caches' of an additive light and
    // of a base pass: the pass bound before stays bound when nothing else differs, and takes these.
    BuiltinValueSheet pixelLightValues(kMemTempAlloc);
    AddPixelLightValues(pixelLightValues);
    BuiltinValueSheet vertexLightValues(kMemTempAlloc);
    AddVertexLightValues(vertexLightValues);

    const bool projectorsDisabled = loop.context->hasReplacement;
    uint32_t projectorCursor = scratch.projectorCursor;
    int32_t currentQueue = scratch.currentQueue;
    // Projector nodes of an earlier queue belong to an earlier list.
    SkipProjectorNodesBelow(queue, projectorCursor, currentQueue);
    ForwardDrawState previous;
    bool previousWasAdd = false;
    // The main light whose values (and keywords and texture) the built-ins hold as a base pass set
    // them up, with the occlusion they were scaled by; null when not known so. Base pass after base
    // pass sets up the same main light: only another light's set-up, the vertex-lit lights or a
    // projector node's draw put other values there in between.
    const ActiveLight* heldMainLight = nullptr;
    uint32_t heldMainOcclusion = 0;
    // The device's scissor is the last additive light's, put back before any other draw.
    bool lightScissorSet = false;
    ForwardShadowBindValues shadowValues;
    shadowValues.cameraFar = loop.shadowCameraFar;
    shadowValues.fadeValues[0] = loop.shadowFadeParams[0];
    shadowValues.fadeValues[1] = loop.shadowFadeParams[1];
    shadowValues.shadowProjection = loop.shadowProjection;
    shadowValues.softShadows = (loop.flags & ForwardShaderRenderLoop::kSoftShadows) != 0;
    ForwardAddLights add{device, context, batch, scissor, lightState, &spotCookie, &attenuation, pixelLightValues, grabs, scratch.targetWidth,
                         loop.shadows, shadowValues};
    // The job's lists, read once: the calls below cannot be shown to leave the loop alone.
    const ForwardDrawEntry* const draws = loop.draws.data();
    const ForwardDrawObject* const drawObjects = loop.drawObjects.data();
    const bool hasProbes = (loop.ambientAndLightmapState.flags & AmbientAndLightmapState::kHasProbes) != 0;

    const uint32_t endDraw = std::min(scratch.endDraw, uint32_t(loop.draws.size()));
    for (uint32_t d = scratch.firstDraw; d < endDraw; ++d)
    {
        // The packing jobs wrote the objects and their light blocks on other cores, and the sort
        // order visits them out of place: each draw waited for its object's line and then for its
        // block's. Fetched ahead, the object a few draws before its block, whose address it holds.
        if (d + kDrawObjectLookahead < endDraw)
            __builtin_prefetch(&drawObjects[draws[d + kDrawObjectLookahead].position]);
        if (d + kLightsBlockLookahead < endDraw)
        {
            const ForwardDrawObject& ahead = drawObjects[draws[d + kLightsBlockLookahead].position];
            PrefetchLightsBlock(ahead.lights);
            if (nodes != nullptr)
                PrefetchDrawnNodeLines(nodes + ahead.nodeIndex);
        }
        const ForwardDrawEntry& draw = draws[d];
        const ForwardDrawObject& object = drawObjects[draw.position];
        const int32_t objectQueue = object.renderQueue;
        const int passType = draw.GetPassType();
        // Additive lights one after the other each set their own scissor; every other draw
        // finds the job's.
        if (lightScissorSet && (passType != kForwardPassForwardAdd || objectQueue > currentQueue))
        {
            scissor.Restore(device);
            lightScissorSet = false;
        }
        if (objectQueue > currentQueue)
        {
            batch.Flush();
            if (!projectorsDisabled)
            {
                DrawProjectorNodes(queue, projectorCursor, objectQueue, false, context);
                previous.valid = false;
                heldMainLight = nullptr;
                // Their draw functions bind and apply what they need on the device.
                batch.ForgetBoundPass();
                add.viewportKnown = false;
            }
            currentQueue = objectQueue;
        }
        SharedMaterialData* material = object.material;
        if (material == nullptr || draw.pass == nullptr)
            continue;

        const ForwardLightsBlock* block = object.lights;
        Shader* shader = object.shader;

        ForwardDrawState state;
        state.pass = draw.pass;
        state.shader = shader;
        state.material = material;
        state.objectWords = object.objectWords;
        state.lights = block;
        state.valid = true;
        const bool applyAgain = passType == kForwardPassForwardAdd || previousWasAdd || !SameDrawState(state, previous) ||
                                batch.BreaksBatch(object.nodeIndex, object.subMesh);

        // Per-object values for every draw; a changed one draws what is pending first.
        if (object.lightmapScaleOffsets != 0)
        {
            const RenderNode& node = nodes[object.nodeIndex];
            lightmapST.Set(node.lightmapTilingOffset, node.lightmapTilingOffsetDynamic);
        }
        else
            lightmapST.SetNone();
        lodFade.Set(object.lodFade);
        if (passType == kForwardPassForwardBase && block != nullptr)
        {
            mainLightColor.Set(*block);
            if (block->shFromAmbient != 0)
                sh.SetShared(loop.ambientSHConstants, block->probeMode != 0);
            else
                sh.Set(block->shConstants, block->probeMode != 0);
        }
        else
            sh.SetDefault(block != nullptr ? block->mainLightOcclusion : 1.0f);
        if (hasProbes)
            proxyVolume.Set(object.proxyVolumeIndex, block != nullptr ? block->probeMode : 1);
        if (frameScene != nullptr)
        {
            // Most nodes take the snapshot's defaults: set from the record itself, uncopied.
            const RenderNode& node = nodes[object.nodeIndex];
            if (const ReflectionProbeSlots* defaults = FindRenderNodeDefaultProbeSlots(*frameScene, node, int32_t(object.nodeIndex)))
                reflectionProbes.SetShared(*defaults);
            else
            {
                ReflectionProbeSlots probeSlots;
                GetRenderNodeProbeSlots(*frameScene, node, object.nodeIndex, probeSlots);
                reflectionProbes.Set(probeSlots);
            }
        }

        if (passType == kForwardPassForwardAdd)
        {
            // The light values below are not those of the draws still pending.
            batch.Flush();
            // One draw of the object alone per additive light, a light that is not directional
            // scissored to its rectangle on the screen.
            if (block != nullptr)
                lightScissorSet = DrawAdditiveLights(add, *block, lightScissorSet, *material, draw, shader, object);
            heldMainLight = nullptr;
            previous.valid = false;
            previousWasAdd = true;
            continue;
        }

        if (applyAgain)
        {
            // What follows changes built-ins the pending draws were added under.
            batch.Flush();
            batch.SetWorldTransformParamsSign((object.objectWords & (1u << 15)) != 0 ? -1.0f : 1.0f);
            if (passType == kForwardPassForwardBase && block != nullptr)
            {
                SetupBaseVertexLights(*block, lightState);
                uint32_t occlusion;
                std::memcpy(&occlusion, &block->mainLightOcclusion, sizeof(occlusion));
                if (block->mainLight == nullptr || block->mainLight != heldMainLight || occlusion != heldMainOcclusion)
                {
                    SetupBaseMainLight(*block, lightState, &spotCookie, &attenuation);
                    heldMainLight = block->mainLight;
                    heldMainOcclusion = occlusion;
                }
                else
                    lightState.builtins->dirty = 1;
                // The main light's shadows for a receiver, when the list samples a map of it.
                const bool receives = (object.objectWords & kForwardStateReceivesShadows) != 0;
                BindForwardShadows(receives ? loop.shadows.Find(block->mainLight) : nullptr, shadowValues, *lightState.builtins,
                                   context.m_Keywords, context.m_Properties);
            }
            else if ((passType == kForwardPassVertex || passType == kForwardPassVertexLM) && block != nullptr)
            {
                SetupVertexLitDeviceLights(*block, device.GetBuiltinParamValues(), context.m_Keywords);
                heldMainLight = nullptr;
            }
            const bool wantsProbeData = passType == kForwardPassForwardBase && block != nullptr && block->probeMode == 4;
            const bool multiPass = (draw.drawKey & ForwardDrawEntry::kMultiPass) != 0;
            PassBind bind(context, *material, *draw.pass, shader, draw.GetPassIndex(), object.typeFlags);
            bind.grabSet = grabs;
            bind.multiPass = multiPass;
            bind.wantsProbeData = wantsProbeData;
            if (passType == kForwardPassForwardBase && block != nullptr)
            {
                vertexLightValues.Refresh(*lightState.builtins);
                bind.WithValues(vertexLightValues);
            }
            batch.Bind(bind);
            previous = state;
        }
        previousWasAdd = false;
        batch.AddDraw(object.nodeIndex, object.subMesh);
    }
    batch.Flush();
    scissor.Restore(device);
    ClearShadowKeywords(context.m_Keywords);

    if (scratch.isLastJob != 0 && !projectorsDisabled)
        DrawProjectorNodes(queue, projectorCursor, scratch.queueEnd, true, context);
}

// The opaque sort as a job over the loop: the keys of the objects, then packed keys of the draws
// (or of the objects, for the usual layout of their passes), whose comparisons read one record;
// a list with a statically batched object goes by the object keys (and the full order for two
// batched ones).
// The shadow share of an opaque list's preparation, once its objects are packed: the bounds of
// the objects that receive shadows per shadowed light, the maps this camera render has for those
// lights, and, when any light keeps a record, the receiving bit of each receiver's draw state, the
// loop's shadow flags and the published fade.
// The map of a record that asks for one, drawn now: a directional light's cascades are collected
// into the screen-space texture when the tier's cascades are on, and what results is kept in the
// camera render's cache, whose record the list's draws then take. A record whose map cannot be
// made is left without one (its receivers draw unshadowed).
void RenderForwardShadowMap(ForwardShadowedLight& record, CullResults& results, Camera& camera, ShaderContext& context, int32_t shadowProjection,
                            float cameraFar, const float fadeValues[2])
{
    ShadowMapCache* cache = camera.GetShadowMapCache();
    if (!record.requestsMap || cache == nullptr || record.light == nullptr || record.light->lightData == nullptr)
        return;
    record.requestsMap = false;
    ShadowMapJobHeader* header = SetupShadowMapJobHeader(results, *record.light, &record.requestBounds);
    if (header == nullptr)
        return;
    const SharedLightData& light = *record.light->lightData;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* map = RenderShadowMap(*header, context);
    CachedShadowMap stored;
    const ShadowMapFit& fit = header->fit;
    for (int i = 0; i < CachedShadowMap::kMaxCascades; ++i)
    {
        stored.worldToShadow[i] = fit.worldToShadow[i];
        stored.splitData[i] = fit.splitSpheres[i];
    }
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const bool screenSpace = light.m_Type == kDirectionalLightType && graphics != nullptr &&
                             graphics->GetTierSettings(GraphicsCaps::Instance().graphicsTier).useCascadedShadowMaps;
    if (map != nullptr && screenSpace)
    {
        SetCascadedShadowValues(fit.worldToShadow, fit.cascadeCount, header->splitDistances, fit.splitSpheres, context);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        int slot = -1;
        if (FindBuiltinMatrix("zelko_WorldToShadow0", slot))
            builtins.matrices[slot] = fit.worldToShadow[0];
        Vector4f fade;
        ComputeShadowFadeValues(cameraFar, fade, light.m_Shadows.m_Strength, fadeValues[0], fadeValues[1]);
        if (FindBuiltinVector("_LightShadowData", slot))
            builtins.vectors[slot] = fade;
        builtins.dirty = 1;
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        map = RenderScreenSpaceShadows(camera, &light.commandBuffers, map, light.m_Shadows.m_Type, shadowProjection, context, 0);
        stored.screenSpace = true;
    }
    header->Release();
    if (map == nullptr)
        return;
    stored.shadowMap = map;
    if (!cache->Store(stored, light.lightInstanceID))
        GetRenderBufferManager().ReleaseTempBuffer(map);
    record.cachedMap = cache->Find(light.lightInstanceID);
}

void CollectForwardShadows(ForwardShaderRenderLoop& loop, const RenderNode* nodes, const ShadowCullData& shadow, Camera& camera, CullResults& results)
{
    const BuildSettings* build = FindBuildSettings();
    const bool localLightShadows = build != nullptr && build->hasLocalLightShadows;
    const CullingRegion region = ShadowReceiverRegion(shadow);
    dynamic_array<uint32_t> receivers(kMemTempAlloc);
    for (uint32_t i = 0; i < loop.objectCount; ++i)
    {
        const ForwardDrawObject& object = loop.drawObjects[i];
        const ForwardLightsBlock* block = object.lights;
        if (object.material == nullptr || block == nullptr)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        if (((node.rendererFlags >> BaseRenderer::kReceiveShadowsShift) & 1u) == 0 || !IntersectsCullingRegion(region, node.worldAABB))
            continue;
        const Tessik::SubShader* subShader = GetSubShader(object.shader, int(uint16_t(object.objectWords & 0x7FFFu)));
        AddForwardShadowReceiver(loop.shadows, node.worldAABB, block->mainLight, block->GetLights(), block->pixelLightCount, localLightShadows,
                                 subShader != nullptr && subShader->HasForwardAdd(), shadow);
        receivers.push_back(i);
    }
    if (!RequestForwardShadowMaps(loop.shadows, camera.GetShadowMapCache()))
        return;
    if (IsGfxDevice())
    {
        // The fade centre is this camera's before any map is drawn: the screen-space collector
        // fades by it, and a value left by an earlier camera render made a frame depend on the
        // frames drawn before it.
        PublishForwardShadowFade(GetGfxDevice(), shadow, loop.shadowFadeParams);
        // The maps are drawn with a copy of the global context, so that the keywords they set
        // stay with them; the camera's target and matrices come back afterwards.
        const float* fade = loop.shadowFadeParams;
        ShaderContext shadowContext;
        shadowContext.CopyFrom(GetGlobalShaderContext());
        bool drew = false;
        auto render = [&](ForwardShadowedLight& record) {
            drew = drew || record.requestsMap;
            RenderForwardShadowMap(record, results, camera, shadowContext, loop.shadowProjection, camera.GetFar(), fade);
        };
        if (loop.shadows.main.light != nullptr)
            render(loop.shadows.main);
        for (ForwardShadowedLight& record : loop.shadows.additional)
            render(record);
        if (drew)
            camera.SetupRender(GetGlobalShaderContext(), camera.GetRenderMatrices(), Camera::kRenderFlagSetViewport);
    }
    TakeCachedForwardShadowMap(loop.shadows.main);
    for (ForwardShadowedLight& record : loop.shadows.additional)
        TakeCachedForwardShadowMap(record);
    for (uint32_t i : receivers)
        loop.drawObjects[i].objectWords |= kForwardStateReceivesShadows;
    loop.flags |= ForwardShaderRenderLoop::kDrawShadows;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (build != nullptr && quality != nullptr &&
        SoftShadowsEnabled(build->hasShadows, build->hasSoftShadows, quality->GetCurrent().shadows, quality->GetCurrentShadowDistance()))
        loop.flags |= ForwardShaderRenderLoop::kSoftShadows;
    loop.shadowCameraFar = camera.GetFar();
}

void SortOpaqueDraws(void* data)
{
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(data);
    const RenderNode* nodes = loop.opaqueSortNodes;
    const bool rough = loop.opaqueSortRough;
    loop.sortKeys.resize_uninitialized(loop.objectCount);
    MakeForwardOpaqueSortKeys(loop.objects, loop.objectCount, nodes, rough, loop.sortKeys.data());
    if (!SortForwardOpaqueDrawsByPackedKeys(loop.draws, loop.sortKeys.data(), loop.sortKeys.size(), loop.drawKeys, loop.compactDrawKeys,
                                            loop.unsortedDraws))
        SortRenderLoopEntries(loop.draws.begin(), loop.draws.end(), loop.draws.size(),
                              ForwardOpaqueKeyedOrder{loop.sortKeys.data(), ForwardOpaqueObjectOrder{loop.objects, nodes, rough}});
}

int32_t RenderTargetDimension(const Camera* camera, bool width)
{
    if (camera == nullptr)
        return 0;
    if (const RenderTexture* target = camera->GetCurrentTargetTexture())
        return width ? target->GetWidth() : target->GetHeight();
    const Rectf rect = camera->GetScreenViewportRect();
    return int32_t(width ? rect.width : rect.height);
}

// Below this many objects a list is packed on the calling thread, where a job's hand-over would
// cost more than it saves; a longer one in slices of about kObjectsPerPackSlice objects, which
// the job threads take as they come free, so that they end within a short slice of each other.
constexpr uint32_t kMinimumObjectsToPackAsJobs = 512;
constexpr uint32_t kObjectsPerPackSlice = 128;
// At most this many slices a job thread: with fewer threads a slice's own costs (its buffers, its
// run of the sort and the merge's share of it) outweigh what evening out the threads gains.
constexpr uint32_t kPackSlicesPerThread = 4;
// Objects per part of the opaque sort's merge, which is cut into one part a job thread at most.
constexpr uint32_t kObjectsPerMergePart = 256;

// One slice of a list's objects as one job packs it: the loop's buffer its light blocks go into,
// their offsets while the buffer grows, and its draws, which the join appends to the loop's in
// slice order, the order one pass over the list makes; and whether a draw is of a grab pass.
struct ForwardPackSlice
{
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
    uint32_t first = 0;
    uint32_t end = 0;
    dynamic_array<uint8_t>* lightBlocks = nullptr;
    dynamic_array<uint32_t> blockOffsets{kMemTempJobAlloc};
    dynamic_array<ForwardDrawEntry> draws{kMemTempJobAlloc};
    bool hasGrab = false;
    // The slice's draws as the opaque sort's run, prepared by the slice's job.
    ForwardOpaqueDrawRun sortRun;
};

// What the packing of one list reads, its slices and, after the join, whether a draw is of a grab
// pass. The slices write disjoint objects of the loop (and of the caller's list) and nothing
// else shared; the slice that ends last joins them or plans the merge of their sorted runs, whose
// parts run after every slice.
struct ForwardPackJob
{
    static constexpr int kMaxSlices = ForwardShaderRenderLoop::kMaxPackSlices;
    ForwardShaderRenderLoop* loop = nullptr;
    RenderLoopObject* callerObjects = nullptr;
    size_t callerCount = 0;
    const RenderNode* nodes = nullptr;
    const SharedRendererScene* scene = nullptr;
    const ActiveLights* visibleLights = nullptr;
    ForwardLightSettings settings;
    bool vertexLitPath = false;
    bool softVegetation = false;
    bool opaque = true;
    bool rough = false;
    int sliceCount = 0;
    ForwardPackSlice slices[kMaxSlices];
    bool hasGrab = false;
    // Whether each slice's job makes its objects' sort keys and its draws' run of the opaque sort
    // (into the loop's key lists, objectDraws and laterTally, sized for the list), which the
    // merge's parts then sort without joining the slices first.
    bool sortsRuns = false;
    dynamic_array<uint32_t> objectDraws{kMemTempJobAlloc};
    dynamic_array<uint32_t> laterTally{kMemTempJobAlloc};
    std::atomic<int> slicesDone{0};
    int mergeParts = 1;
    // The later-pass tallies only a merge in more than one part reads.
    uint32_t* LaterTally() { return mergeParts > 1 ? laterTally.data() : nullptr; }
    ForwardOpaqueDrawRun runs[kMaxSlices];
    // No part to run unless the slices' runs are merged.
    ForwardOpaqueRunMerge merge;
};
static_assert(ForwardPackJob::kMaxSlices <= kMaxForwardOpaqueDrawRuns, "a slice is one run of the opaque sort");

// Chooses the subshaders and passes of the slice's objects and packs their lights.
void PackSlice(ForwardPackJob& job, ForwardPackSlice& slice)
{
    ForwardShaderRenderLoop* const loop = job.loop;
    const RenderNode* const nodes = job.nodes;
    const bool vertexLitPath = job.vertexLitPath;
    const bool softVegetation = job.softVegetation;
    ForwardLightSettings settings = job.settings;
    // Room for a block per object with its pixel and vertex lights, so that packing rarely grows
    // (and copies) the buffer; more lights grow it as they come. A draw or two an object.
    constexpr size_t kLightsPerBlock = 2 + ForwardLightsBlock::kMaxForwardVertexLights;
    const size_t count = slice.end - slice.first;
    // The light blocks and draws grow in arrays of this thread's own and are handed to the slice
    // at the end: the loop's buffers and the slices sit side by side, so growing them in place
    // would write lines that the other slices' threads write too, object by object.
    dynamic_array<uint8_t> blocks(kMemTempJobAlloc);
    blocks.swap(*slice.lightBlocks);
    dynamic_array<ForwardDrawEntry> draws(kMemTempJobAlloc);
    draws.swap(slice.draws);
    blocks.reserve(count * (sizeof(ForwardLightsBlock) + 8 + kLightsPerBlock * (sizeof(const ActiveLight*) + sizeof(float))));
    draws.reserve(count * 2);
    slice.blockOffsets.resize_uninitialized(count);
    ForwardPassChoices passChoices;
    BlendedLightProbes blendedProbes;
    for (size_t i = slice.first; i < slice.end; ++i)
    {
        uint32_t& blockOffset = slice.blockOffsets[i - slice.first];
        blockOffset = ForwardPackSlice::kNoBlock;
        ForwardDrawObject& drawObject = loop->drawObjects[i];
        drawObject = ForwardDrawObject();
        RenderLoopObject& object = loop->objects[i];
        if (nodes == nullptr || object.shader == nullptr)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        const bool lightmapped = IsLightmapped(node);
        bool vertexLit = vertexLitPath;
        if (object.subShader < 0)
        {
            const int chosen = ChooseForwardSubShader(*object.shader, vertexLitPath, lightmapped, vertexLit);
            if (chosen < 0)
                continue;
            object.subShader = int16_t(chosen);
            // The dispatcher's entry learns the choice too.
            if (i < job.callerCount)
                job.callerObjects[i].subShader = int16_t(chosen);
        }
        const Tessik::SubShader* subShader = GetSubShader(object.shader, object.subShader);
        if (subShader == nullptr)
            continue;

        settings.flags = (lightmapped ? ForwardLightSettings::kUsesBakedLightmap : 0u) |
                         (vertexLit ? ForwardLightSettings::kVertexLitPass : 0u) |
                         (uint32_t(ObjectProbeMode(loop->ambientAndLightmapState, node)) << ForwardLightSettings::kProbeModeShift);
        if (!vertexLit && !subShader->HasForwardAdd())
            settings.flags |= ForwardLightSettings::kNoPixelAdditionalLights;

        const PerObjectLighting lighting = job.scene != nullptr ? GetPerObjectLighting(*job.scene, int32_t(object.nodeIndex)) : PerObjectLighting();
        ForwardObjectData objectData;
        objectData.worldBounds = &node.worldAABB;
        objectData.layer = node.layer;
        const RenderNodeCustomPropertiesView custom = GetRenderNodeCustomProperties(node, object.subMesh);
        // A probe-lit object takes the blend of the probes around it in place of the ambient term.
        ForwardProbeLighting probeLighting;
        const int32_t probeMode = settings.GetProbeMode();
        if (probeMode >= kProbeModeProbes2 && probeMode <= kProbeModeProbes)
        {
            BlendLightProbes(loop->ambientAndLightmapState, GetRenderNodeLightProbeSample(node), probeMode, blendedProbes);
            probeLighting.blend = &blendedProbes;
        }
        const ForwardPackedLights packed =
            PackForwardObjectLights(blocks, lighting.lights, lighting.lightCount, *job.visibleLights, objectData, custom.sheet,
                                    !lighting.hasOutsideViewLights, settings, 0.0f, probeLighting.blend != nullptr ? &probeLighting : nullptr);
        blockOffset = uint32_t(packed.offset);
        const bool hasAdditive = packed.pixelLightCount > 0;

        SharedMaterialData* material = ObjectMaterial(node, object);
        FillDrawObject(drawObject, object, node, material);
        const uint32_t passChoiceFlags = (vertexLit ? 1u : 0u) | (lightmapped ? 2u : 0u) | (hasAdditive ? 4u : 0u);
        if (const ForwardPassChoice* known = passChoices.Find(subShader, material, passChoiceFlags))
        {
            for (uint32_t k = 0; k < known->count; ++k)
            {
                ForwardDrawEntry entry;
                entry.pass = known->passes[k];
                entry.position = uint32_t(i);
                entry.drawKey = known->drawKeys[k];
                draws.push_back(entry);
            }
            continue;
        }
        ForwardPassChoice* choice = passChoices.Start(subShader, material, passChoiceFlags);
        // The filter runs once a pass: its answers for the first 64 passes are kept for the
        // emission, which asks again only past them.
        const int passCount = subShader->GetPassCount();
        uint64_t drawnPasses = 0;
        int kept = 0;
        for (int p = 0; p < passCount; ++p)
            if (ForwardPassIsDrawn(*subShader->GetPass(p), material, vertexLit, lightmapped, hasAdditive, softVegetation))
            {
                if (p < 64)
                    drawnPasses |= uint64_t(1) << p;
                ++kept;
            }
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            Tessik::Pass* pass = subShader->GetPass(p);
            const bool drawn = p < 64 ? ((drawnPasses >> p) & 1u) != 0
                                      : ForwardPassIsDrawn(*pass, material, vertexLit, lightmapped, hasAdditive, softVegetation);
            if (!drawn)
                continue;
            ForwardDrawEntry entry;
            entry.pass = pass;
            entry.position = uint32_t(i);
            entry.drawKey = uint32_t(p & 0xFF) | (uint32_t(pass->GetState().GetPassType() & 0xFF) << 8) |
                        (first ? ForwardDrawEntry::kFirstPass : 0u) | (kept > 1 ? ForwardDrawEntry::kMultiPass : 0u);
            if (pass->GetKind() == Tessik::Pass::kKindGrab)
            {
                // A grab pass asks for its texture object by object, on the main thread.
                choice = nullptr;
                slice.hasGrab = true;
            }
            if (choice != nullptr && !choice->Add(pass, entry.drawKey))
                choice = nullptr;
            draws.push_back(entry);
            first = false;
        }
        if (choice != nullptr)
            passChoices.Keep();
    }
    // The buffer grows no more: the blocks' places.
    slice.lightBlocks->swap(blocks);
    slice.draws.swap(draws);
    for (size_t i = slice.first; i < slice.end; ++i)
    {
        const uint32_t offset = slice.blockOffsets[i - slice.first];
        loop->drawObjects[i].lights = offset != ForwardPackSlice::kNoBlock ? &ForwardLightsBlock::At(*slice.lightBlocks, offset) : nullptr;
    }
}

// The slice's objects' keys of the opaque order and its draws' run of the sort, while the
// objects are in this thread's cache; a slice with a grab pass is sorted after the join.
void PrepareSliceSortRun(ForwardPackJob& job, ForwardPackSlice& slice, uint32_t sliceIndex)
{
    ForwardShaderRenderLoop& loop = *job.loop;
    MakeForwardOpaqueSortKeys(loop.objects + slice.first, slice.end - slice.first, job.nodes, job.rough, loop.sortKeys.data() + slice.first);
    ForwardOpaqueDrawRun& run = slice.sortRun;
    run.draws = slice.draws.data();
    run.drawCount = uint32_t(slice.draws.size());
    run.firstObject = slice.first;
    run.endObject = slice.end;
    PrepareForwardOpaqueDrawRun(run, sliceIndex, loop.sortKeys.data(), loop.drawKeys.data(), loop.compactDrawKeys.data(), job.objectDraws.data(),
                                job.LaterTally());
}

void FinishPacking(ForwardPackJob& job);

void PackSliceJob(void* data, unsigned index)
{
    ForwardPackJob& job = *static_cast<ForwardPackJob*>(data);
    ForwardPackSlice& slice = job.slices[index];
    PackSlice(job, slice);
    if (job.sortsRuns && !slice.hasGrab)
        PrepareSliceSortRun(job, slice, index);
    // Whichever thread ends the last slice finishes the packing, so none of them is kept for it.
    if (job.slicesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == job.sliceCount)
        FinishPacking(job);
}

// Appends the slices' draws to the loop's in slice order; a single slice's become the loop's as
// they are. The light blocks stay in the slices' buffers.
void JoinSlices(ForwardPackJob& job)
{
    ForwardShaderRenderLoop& loop = *job.loop;
    if (job.sliceCount == 1)
    {
        ForwardPackSlice& slice = job.slices[0];
        loop.draws.swap(slice.draws);
        job.hasGrab = slice.hasGrab;
        return;
    }
    size_t drawCount = 0;
    for (int s = 0; s < job.sliceCount; ++s)
        drawCount += job.slices[s].draws.size();
    loop.draws.resize_uninitialized(0);
    loop.draws.reserve(drawCount);
    for (int s = 0; s < job.sliceCount; ++s)
    {
        const ForwardPackSlice& slice = job.slices[s];
        job.hasGrab |= slice.hasGrab;
        loop.draws.insert(loop.draws.end(), slice.draws.begin(), slice.draws.end());
    }
}

// Sorts the loop's draws: the opaque order through the packed keys, or back to front.
void SortDraws(ForwardPackJob& job)
{
    ForwardShaderRenderLoop& loop = *job.loop;
    if (loop.draws.size() <= 1 || job.nodes == nullptr)
        return;
    if (job.opaque)
    {
        loop.opaqueSortNodes = job.nodes;
        loop.opaqueSortRough = job.rough;
        SortOpaqueDraws(&loop);
    }
    else
        SortRenderLoopEntries(loop.draws.begin(), loop.draws.end(), loop.draws.size(),
                              ForwardTransparentObjectOrder{loop.objects, job.nodes, job.rough});
}

void SortJob(void* data)
{
    SortDraws(*static_cast<ForwardPackJob*>(data));
}

// The merge of the slices' prepared runs straight into the loop's draws, in the order the join
// and the sort give, planned for the merge's parts; false when a slice has a grab pass or the runs
// cannot be sorted apart.
bool PlanSliceRunMerge(ForwardPackJob& job)
{
    if (!job.sortsRuns)
        return false;
    size_t drawCount = 0;
    for (int s = 0; s < job.sliceCount; ++s)
    {
        if (job.slices[s].hasGrab)
            return false;
        job.runs[s] = job.slices[s].sortRun;
        drawCount += job.slices[s].draws.size();
    }
    // The sort leaves a single draw as it is.
    if (drawCount <= 1)
        return false;
    ForwardShaderRenderLoop& loop = *job.loop;
    loop.opaqueSortNodes = job.nodes;
    loop.opaqueSortRough = job.rough;
    return PlanForwardOpaqueRunMerge(job.runs, job.sliceCount, loop.sortKeys.data(), loop.drawKeys.data(), loop.compactDrawKeys.data(),
                                     job.objectDraws.data(), job.LaterTally(), job.mergeParts, loop.draws, job.merge);
}

// After the last slice: the merge's plan, or else the join, and the sort unless a grab pass waits
// for the main thread.
void FinishPacking(ForwardPackJob& job)
{
    if (PlanSliceRunMerge(job))
        return;
    JoinSlices(job);
    if (!job.hasGrab)
        SortDraws(job);
}

void MergePartJob(void* data, unsigned index)
{
    const ForwardPackJob& job = *static_cast<const ForwardPackJob*>(data);
    MergeForwardOpaqueRunPart(job.merge, int(index));
}
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop(MemLabelId label)
    : GfxDeviceAsyncCommand::Arg(label), copiedObjects(label), drawObjects(label), draws(label), sortKeys(label),
      drawKeys(label), compactDrawKeys(label), unsortedDraws(label), grabs(label)
{
    for (dynamic_array<uint8_t>& buffer : lightBlockBuffers)
        buffer.set_memory_label(label);
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    if (lightmapSettings != nullptr)
        lightmapSettings->Release();
    DropRenderLoopContextReference(context);
}

ForwardShaderRenderLoopScratch::ForwardShaderRenderLoopScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label) {}

ForwardShaderRenderLoopScratch::~ForwardShaderRenderLoopScratch()
{
    DropRenderLoopContextReference(context);
}

void ForwardShaderRenderLoopScratch::ThreadedCleanup()
{
    DropRenderLoopContextReference(context);
    GfxDeviceAsyncCommand::ArgScratch::ThreadedCleanup();
}

void ComputeForwardJobSlices(uint32_t drawCount, int jobCountAnswer, int minimumPerJob, bool hasGrabPass, dynamic_array<ForwardJobSlice>& out)
{
    out.resize_uninitialized(0);
    // A device answering no jobs (or fewer) still gets its draws: one job.
    const uint32_t jobs = hasGrabPass ? 1u : uint32_t(std::max(jobCountAnswer, 1));
    const uint32_t perJob = std::max(uint32_t(std::max(minimumPerJob, 1)), drawCount / jobs + 1);
    uint32_t first = 0;
    do
    {
        const uint32_t end = std::min(drawCount, first + perJob);
        out.push_back(ForwardJobSlice{first, end});
        first = end;
    } while (first < drawCount);
}

int ChooseForwardSubShader(const Shader& shader, bool vertexLitPath, bool lightmapped, bool& vertexLit)
{
    vertexLit = false;
    const int forward = shader.GetForwardSubShaderIndex();
    if (!vertexLitPath && forward >= 0)
        return forward;
    const int vertex = shader.GetVertexLitSubShaderIndex(lightmapped);
    if (vertex < 0)
        return -1;
    vertexLit = true;
    return vertex;
}

bool ForwardPassIsDrawn(const Tessik::Pass& pass, const SharedMaterialData* material, bool vertexLitPath, bool lightmapped,
                        bool hasAdditiveLights, bool softVegetation)
{
    if ((pass.GetFlags() & Tessik::Pass::kFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    const int type = pass.GetState().GetPassType();
    bool drawn;
    if (vertexLitPath)
        drawn = type == kForwardPassAlways || (type == kForwardPassVertex && !lightmapped) || (type == kForwardPassVertexLM && lightmapped);
    else
        drawn = type == kForwardPassAlways || type == kForwardPassForwardBase || (type == kForwardPassForwardAdd && hasAdditiveLights);
    return drawn && !MaterialDisablesPassType(material, type);
}

void RenderForwardShaderLoop(RenderLoopContext& context, const RenderLoopObjectList& objects, CullResults& results, uint32_t loopFlags,
                             uint32_t renderFlags)
{
    const bool opaque = (loopFlags & kForwardLoopOpaque) != 0;
    const bool noDynamicBatching = (loopFlags & kForwardLoopNoDynamicBatching) != 0;
    const bool clearCameraTarget = (loopFlags & kForwardLoopClearCameraTarget) != 0;
    RenderLoopStep step;
    step.kind = kRenderLoopStepForward;
    step.value = int32_t(renderFlags);
    step.opaque = opaque;
    step.noDynamicBatching = noDynamicBatching;
    step.clearTarget = clearCameraTarget;
    step.objects = &objects;
    NotifyRenderLoopStep(step);

    Camera* camera = context.camera;
    SharedRendererScene* scene = context.scene;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool vertexLitPath = results.sceneCullParameters.renderingPath == kRenderingPathVertexLit;
    const int32_t pixelLightCount = vertexLitPath || quality == nullptr ? 0 : quality->GetCurrent().pixelLightCount;
    const bool softVegetation = quality != nullptr && quality->GetCurrent().softVegetation;

    ForwardShaderRenderLoop* loop = ZELKO_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc);
    context.AddRef();
    loop->context = &context;
    if (scene != nullptr && scene->lightmapSettingsData != nullptr)
    {
        scene->lightmapSettingsData->AddRef();
        loop->lightmapSettings = scene->lightmapSettingsData;
    }
    // The context's lists live as long as the loop's reference to it; another list may not, and
    // the loop draws a copy of it.
    ForwardPackJob* pack = ZELKO_NEW(ForwardPackJob, kMemTempJobAlloc)();
    if (&objects == &context.opaque || &objects == &context.transparent)
        loop->objects = const_cast<RenderLoopObject*>(objects.data());
    else
    {
        loop->copiedObjects.assign(objects.begin(), objects.end());
        loop->objects = loop->copiedObjects.data();
        // The copy's subshader choices go back to the caller's entries.
        pack->callerObjects = const_cast<RenderLoopObject*>(objects.data());
        pack->callerCount = objects.size();
    }
    loop->objectCount = uint32_t(objects.size());
    loop->drawObjects.resize_uninitialized(objects.size());
    loop->shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    if (scene != nullptr)
        loop->ambientAndLightmapState = scene->ambientAndLightmapState;

    if (scene != nullptr)
    {
        WaitForFence(scene->perObjectLightsFence);
        WaitForFence(scene->perObjectReflectionProbesFence);
    }
    const RenderNode* nodes = context.nodes != nullptr ? context.nodes->GetNodes() : nullptr;
    const ActiveLights emptyLights;
    const ActiveLights& visibleLights = scene != nullptr ? scene->visibleLights : emptyLights;

    // What every object's lights start from; the flags are the object's own. The ambient probe's
    // shader vectors serve every object whose lights add nothing to it.
    ForwardLightSettings settings;
    settings.maxPixelLights = pixelLightCount;
    settings.ambientSH = loop->ambientAndLightmapState.ambientProbe;
    settings.ambientSH.GetShaderConstants(loop->ambientSHConstants);
    settings.ambientSHConstants = loop->ambientSHConstants;
    if (loop->ambientAndLightmapState.bakedLightOcclusion != nullptr)
        settings.probeFlags |= ForwardLightSettings::kProbeOcclusionAvailable;

    // The objects are packed in slices, a job each when there are enough of them; the last
    // slice's job joins the slices and sorts the draws or plans the merge of their sorted runs,
    // whose parts follow as jobs, while this thread clears the target and runs the camera's
    // event. A short list is packed here and sorted as a job.
    pack->loop = loop;
    pack->nodes = nodes;
    pack->scene = scene;
    pack->visibleLights = &visibleLights;
    pack->settings = settings;
    pack->vertexLitPath = vertexLitPath;
    pack->softVegetation = softVegetation;
    pack->opaque = opaque;
    // Cameras keep no opaque sort mode of their own (mode 0) and no device of this system removes
    // hidden surfaces itself: the camera's opaque sort mode 1 sorts front to back roughly, 2 does
    // not, 0 does unless the device removes hidden surfaces itself.
    pack->rough = RenderObjectsSortRoughlyFrontToBack(0, false);
    const uint32_t objectCount = loop->objectCount;
    const uint32_t jobThreads = uint32_t(std::max(GetJobQueueThreadCount(), 0)) + 1;
    pack->sliceCount = objectCount < kMinimumObjectsToPackAsJobs
                           ? 1
                           : int(std::min({uint32_t(ForwardPackJob::kMaxSlices), objectCount / kObjectsPerPackSlice, kPackSlicesPerThread * jobThreads}));
    JobFence sortFence;
    if (pack->sliceCount >= 2)
    {
        for (int s = 0; s < pack->sliceCount; ++s)
        {
            pack->slices[s].first = uint32_t(uint64_t(objectCount) * uint32_t(s) / uint32_t(pack->sliceCount));
            pack->slices[s].end = uint32_t(uint64_t(objectCount) * uint32_t(s + 1) / uint32_t(pack->sliceCount));
            pack->slices[s].lightBlocks = &loop->lightBlockBuffers[s];
        }
        if (opaque && nodes != nullptr)
        {
            pack->sortsRuns = true;
            loop->sortKeys.resize_uninitialized(objectCount);
            loop->drawKeys.resize_uninitialized(objectCount);
            loop->compactDrawKeys.resize_uninitialized(objectCount);
            pack->objectDraws.resize_uninitialized(size_t(objectCount) * 2);
            pack->mergeParts = int(std::clamp<uint32_t>(objectCount / kObjectsPerMergePart, 1, jobThreads));
            if (pack->mergeParts > 1)
                pack->laterTally.resize_uninitialized(objectCount);
        }
        JobFence packFence;
        ScheduleJobForEach(packFence, &PackSliceJob, pack, pack->sliceCount, nullptr, kScheduleJobsImmediately);
        if (pack->sortsRuns)
            ScheduleJobForEachDepends(sortFence, &MergePartJob, pack, pack->mergeParts, nullptr, packFence, kScheduleJobsImmediately);
        else
            sortFence = packFence;
    }
    else
    {
        pack->sliceCount = 1;
        pack->slices[0].first = 0;
        pack->slices[0].end = objectCount;
        pack->slices[0].lightBlocks = &loop->lightBlockBuffers[0];
        PackSlice(*pack, pack->slices[0]);
        JoinSlices(*pack);
        // A list of one draw or none has nothing to sort (SortDraws leaves it as it is): no job,
        // whose hand-over to a worker woken for it would cost more than the whole list.
        if (!pack->hasGrab && loop->draws.size() > 1)
            ScheduleJob(sortFence, &SortJob, pack);
    }

    // Shadows are collected for the opaque list alone, from its packed objects, when a visible
    // light casts them (else the packing and sort go on beside the clear as they do without).
    const bool anyLightCastsShadows = std::any_of(visibleLights.lights.begin(), visibleLights.lights.end(),
                                                  [](const ActiveLight& light) { return LightCastsShadows(light); });
    if (opaque && !vertexLitPath && camera != nullptr && nodes != nullptr && results.shadowCullData != nullptr && anyLightCastsShadows &&
        AreShadowsRenderedWithDistance())
    {
        WaitForFence(results.shadowCullDataFence);
        WaitForFence(sortFence);
        CollectForwardShadows(*loop, nodes, *results.shadowCullData, *camera, results);
    }

    // Execute: the target's clear, camera event 10 or 16, the jobs, event 11 or 17.
    if (clearCameraTarget && camera != nullptr)
        camera->ClearTarget(false);
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();
    ShaderContext& globalContext = GetGlobalShaderContext();
    if (camera != nullptr)
    {
        RenderNodeQueue eventQueue(kMemTempJobAlloc);
        camera->RunEvent(opaque ? Camera::kCameraEventBeforeOpaqueObjects : Camera::kCameraEventBeforeTransparentObjects, globalContext, &eventQueue);
    }
    const BuildSettings* build = FindBuildSettings();
    if (build != nullptr && build->enableDynamicBatching && !noDynamicBatching)
        loop->flags |= ForwardShaderRenderLoop::kDynamicBatching;
    if (camera == nullptr || camera->GetCameraType() != 4)
        loop->flags |= ForwardShaderRenderLoop::kInstancing;
    if (RenderSettings* settings = GetRenderSettings())
        if (Texture2D* cookie = settings->GetSpotCookie())
            loop->spotCookieTexture = uint32_t(cookie->GetTextureID());
    if (Texture2D* attenuation = BuiltinTextures::Attenuation())
        loop->attenuationTexture = uint32_t(attenuation->GetTextureID());

    // The draws are known (and sorted) only now; grab textures are the main thread's to prepare,
    // in the order one pass over the list meets them, and the draws wait for them to be sorted.
    WaitForFence(sortFence);
    if (pack->hasGrab)
    {
        for (ForwardDrawEntry& entry : loop->draws)
        {
            if (entry.pass->GetKind() != Tessik::Pass::kKindGrab)
                continue;
            if (camera != nullptr && GrabPass::PrepareGrabTexture(loop->grabs, *entry.pass, *camera))
            {
                entry.drawKey |= ForwardDrawEntry::kPreparedGrab;
                loop->flags |= ForwardShaderRenderLoop::kHasGrabPass;
            }
        }
        SortDraws(*pack);
    }
    ZELKO_DELETE(pack, kMemTempJobAlloc);

    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        const uint32_t drawCount = uint32_t(loop->draws.size());
        dynamic_array<ForwardJobSlice> slices(kMemTempAlloc);
        ComputeForwardJobSlices(drawCount, device.GetParallelRenderJobCount(int(drawCount)), device.GetMinRenderNodesPerJob(int(drawCount)),
                                (loop->flags & ForwardShaderRenderLoop::kHasGrabPass) != 0, slices);
        dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
        const int32_t queueStart = opaque ? 0 : kOpaqueQueueEnd;
        const int32_t queueEnd = opaque ? kOpaqueQueueEnd : kTransparentQueueEnd;
        const QualitySettings* q = quality;
        for (size_t s = 0; s < slices.size(); ++s)
        {
            ForwardShaderRenderLoopScratch* scratch = ZELKO_NEW(ForwardShaderRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
            scratch->shaderContext.CopyFrom(globalContext);
            context.AddRef();
            scratch->context = &context;
            scratch->firstDraw = slices[s].first;
            scratch->endDraw = slices[s].end;
            scratch->queueStart = scratch->currentQueue = queueStart;
            scratch->queueEnd = queueEnd;
            scratch->projectorCursor = context.nodes != nullptr ? uint32_t(context.nodes->GetPreparedNodeCount()) : 0;
            scratch->targetWidth = RenderTargetDimension(camera, true);
            scratch->targetHeight = RenderTargetDimension(camera, false);
            scratch->isLastJob = s + 1 == slices.size() ? 1 : 0;
            scratch->noShadowmask = q != nullptr && q->GetCurrent().shadowmaskMode == 0 ? 1 : 0;
            scratches.push_back(scratch);
        }
        // With several jobs each starts from the projector nodes and queue its first draw finds.
        if (scratches.size() > 1 && context.nodes != nullptr && context.nodes->GetProjectorNodeCount() > 0)
        {
            for (GfxDeviceAsyncCommand::ArgScratch* base : scratches)
            {
                ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(base);
                if (scratch.firstDraw >= drawCount)
                    continue;
                const RenderLoopObject& object = loop->objects[loop->draws[scratch.firstDraw].position];
                scratch.currentQueue = std::max(scratch.currentQueue, int32_t(int16_t(object.renderQueue)));
            }
        }
        device.ExecuteAsyncJobs(int(scratches.size()), &RunForwardDrawJob, scratches.data(), loop, JobFence());
        for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
            scratch->Release();
    }

    if (camera != nullptr)
    {
        RenderNodeQueue eventQueue(kMemTempJobAlloc);
        camera->RunEvent(opaque ? Camera::kCameraEventAfterOpaqueObjects : Camera::kCameraEventAfterTransparentObjects, globalContext, &eventQueue);
    }
    loop->Release();
}
