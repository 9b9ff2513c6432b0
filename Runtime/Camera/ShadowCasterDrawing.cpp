/*
 * Builds a sort key for each part of the casters in one split, sorts the parts by it and draws
 * them through one batch renderer. RenderShadowCastersJob counts the parts, fills and sorts the
 * entries, then walks them and starts a new batch only where neighbours can't share one. The key's
 * bits below 39 only order the draws, while those from 39 up also decide where a batch ends. Draws
 * wait in the batch renderer, so a flush comes before each change of state between batches.
 */
#include "Runtime/Camera/ShadowCasterDrawing.h"
#include <algorithm>
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/IntroSort.h"

uint64_t CalculateShadowCasterSortKey(const ShadowCasterKeyInput& input)
{
    const bool staticBatched = input.staticBatchSubMeshCount != 0;
    uint64_t low;
    if (staticBatched)
        low = input.staticBatchFirstSubMesh;
    else
    {
        // NaN sorts as the nearest depth.
        const float depth = input.depth > 0.0f ? std::min(input.depth, 1.0f) : 0.0f;
        // Truncated to 14 bits: depth 0.5 gives 8191, and anything at or past 1 gives 16383.
        low = uint64_t(int32_t(depth * 16383.0f));
    }
    // Wraps at 256, which can only affect the order: the draw itself uses the part's full index.
    const uint64_t subMesh = staticBatched ? 0u : uint64_t(uint32_t(input.subMeshIndex) & 0xFFu);
    const uint64_t mesh = input.meshHandle & 0x7FFFu;
    const uint64_t negativeScale = (input.transformType >> 2) & 1u;
    const uint64_t material = input.materialKey & 0x3FFFFFu;
    const uint64_t twoSided = input.castShadows == 2 ? 1u : 0u;
    // With depth 0.5, sub-mesh 2, mesh handle 3 and all else 0, the key is 0x1FFF + 0x20000 +
    // 0x3000000 = 0x3021FFF. The fields are cut to their widths first, so a large handle can't
    // spill into its neighbour.
    return low | (subMesh << 16) | (mesh << 24) | (negativeScale << 39) | (material << 40) | (twoSided << 63);
}

void SortShadowCasterEntries(ShadowCasterSortEntry* entries, int32_t count)
{
    // Only keys are compared, so entries with equal keys may come out in any order.
    if (count > 1)
        IntroSort(entries, entries + count, [](const ShadowCasterSortEntry& a, const ShadowCasterSortEntry& b) { return a.key < b.key; });
}

namespace
{
constexpr uint32_t kCasterRendererTypeBits = 0x3Fu;
constexpr uint32_t kCasterCastShadowsShift = 6;
constexpr int kCasterCullOff = 0;
constexpr int kCasterCullNormal = -1;
// Entries kept on the stack below this many bytes.
constexpr size_t kCasterStackSortBytes = 2000;

// The z / w of a point under a world-to-clip matrix.
float CasterClipDepth(const Matrix4x4f& worldToClip, const Vector3f& p)
{
    const float z = worldToClip.Get(2, 0) * p.x + worldToClip.Get(2, 1) * p.y + worldToClip.Get(2, 2) * p.z + worldToClip.Get(2, 3);
    const float w = worldToClip.Get(3, 0) * p.x + worldToClip.Get(3, 1) * p.y + worldToClip.Get(3, 2) * p.z + worldToClip.Get(3, 3);
    return z / w;
}

bool CasterDrawsWithoutNormalBias(const RenderNode& node)
{
    const uint32_t type = node.rendererFlags & kCasterRendererTypeBits;
    return type >= 5 && type <= 8;
}
}

void RenderShadowCastersJob(int splitIndex, const ShadowCullData& shadowCullData, ShaderContext& passContext, const ShadowCasterData* casters,
                            int32_t casterCount, const ShadowCasterPart* parts, RenderNodeQueue& renderNodes, bool batching,
                            const uint8_t* masks)
{
    const RenderNode* nodes = renderNodes.GetNodes();
    const uint32_t splitBit = 1u << splitIndex;
    size_t entryCount = 0;
    // The mask test has to match the one in the filling loop, since this count decides how much
    // room the entries get.
    for (int32_t i = 0; i < casterCount; ++i)
        if (((masks != nullptr ? uint32_t(masks[i]) : casters[i].cascadeMask) & splitBit) != 0)
            entryCount += size_t(casters[i].partsEnd - casters[i].partsStart);
    GfxDevice& device = GetGfxDevice();
    // No device state has been changed yet, so there is nothing to put back.
    if (entryCount == 0)
        return;

    ShadowCasterSortEntry stackEntries[kCasterStackSortBytes / sizeof(ShadowCasterSortEntry)];
    dynamic_array<ShadowCasterSortEntry> heapEntries(kMemTempAlloc);
    ShadowCasterSortEntry* entries = stackEntries;
    // An entry takes 16 bytes, so up to 124 parts are sorted on the stack, while 125, exactly 2000
    // bytes, already go to the heap.
    if (entryCount * sizeof(ShadowCasterSortEntry) >= kCasterStackSortBytes)
    {
        heapEntries.resize_uninitialized(entryCount);
        entries = heapEntries.data();
    }
    size_t n = 0;
    for (int32_t i = 0; i < casterCount; ++i)
    {
        const ShadowCasterData& caster = casters[i];
        if (((masks != nullptr ? uint32_t(masks[i]) : caster.cascadeMask) & splitBit) == 0)
            continue;
        const RenderNode& node = nodes[caster.nodeIndex];
        ShadowCasterKeyInput input;
        input.staticBatchFirstSubMesh = node.subMeshCount != 0 ? node.firstSubMesh : 0;
        input.staticBatchSubMeshCount = node.subMeshCount;
        input.depth = CasterClipDepth(shadowCullData.cullWorldToClip, caster.worldAABB != nullptr ? caster.worldAABB->m_Center : node.worldAABB.m_Center);
        input.meshHandle = node.meshHandle;
        input.transformType = node.transformType;
        input.castShadows = (node.rendererFlags >> kCasterCastShadowsShift) & 3u;
        for (uint64_t p = caster.partsStart; p < caster.partsEnd; ++p)
        {
            input.subMeshIndex = parts[p].subMeshIndex;
            // A part without a material still gets a key, with 0 as its material bits.
            input.materialKey = parts[p].material != nullptr ? parts[p].material->shadowCasterHash : 0;
            entries[n++] = ShadowCasterSortEntry{CalculateShadowCasterSortKey(input), i, int32_t(p)};
        }
    }
    SortShadowCasterEntries(entries, int32_t(n));
    device.AddShadowCasterStatistic(int32_t(n));

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const ShaderKeywordSet savedKeywords = passContext.m_Keywords;
    device.SetGlobalDepthBias(1.0f, 1.0f);
    BatchRenderer batch(nullptr, renderNodes, batching, true, false);
    LODFadeCache lodFade;
    lodFade.Init(PerDrawStateTargetOf(batch));
    int biasIndex = -1;
    FindBuiltinVector("zelko_LightShadowBias", biasIndex);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const Vector4f lightBias = biasIndex >= 0 ? builtins.vectors[biasIndex] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f flatBias(lightBias.x, lightBias.y, 0.0f, lightBias.w);
    const int lodFadeKeyword = GetShaderKeywordIndex("LOD_FADE_CROSSFADE");

    uint64_t previousKey = 0;
    int previousBias = -1;
    int previousFade = -1;
    int previousTwoSided = 0;
    Tessik::Pass* pass = nullptr;
    int passIndex = 0;
    for (size_t e = 0; e < n; ++e)
    {
        const ShadowCasterSortEntry& entry = entries[e];
        const ShadowCasterData& caster = casters[entry.casterIndex];
        const ShadowCasterPart& part = parts[entry.partIndex];
        const RenderNode& node = nodes[caster.nodeIndex];
        lodFade.Set(node.lodFade);
        const int fade = node.lodFade > 0.0f ? 1 : 0;
        const int bias = CasterDrawsWithoutNormalBias(node) ? 1 : 0;
        // Drops bits 0 to 38: parts that differ in mesh, sub-mesh or depth still count as the same
        // key, while a different material key, winding or two-sidedness doesn't.
        const uint64_t batchBits = entry.key & kShadowCasterBatchKeyMask;
        // The first entry's batch bits can be 0, the starting value of previousKey, so it is ruled
        // out by its index.
        const bool sameKey = e != 0 && batchBits == previousKey;
        // Bias and fade are not part of the key and are compared on their own; after that the
        // batch renderer can still refuse the draw.
        if (sameKey && bias == previousBias && fade == previousFade && !batch.BreaksBatch(uint32_t(caster.nodeIndex), part.subMeshIndex))
        {
            batch.AddDraw(uint32_t(caster.nodeIndex), part.subMeshIndex);
            continue;
        }
        // Waiting draws belong to the old bias, keywords and cull mode, so they go out before any
        // of these change.
        batch.Flush();
        const bool biasChanged = bias != previousBias;
        if (biasChanged && biasIndex >= 0)
        {
            builtins.vectors[biasIndex] = bias != 0 ? flatBias : lightBias;
            builtins.dirty = 1;
        }
        if (fade != 0)
            passContext.m_Keywords.Enable(lodFadeKeyword);
        else
            passContext.m_Keywords.Disable(lodFadeKeyword);
        batch.SetWorldTransformParamsSign(((entry.key >> 39) & 1u) != 0 ? -1.0f : 1.0f);
        const int twoSided = ((entry.key >> 63) & 1u) != 0 ? 1 : 0;
        // Two-sided entries carry the top key bit and sort last, so the mode switches at most once
        // in this loop.
        if (twoSided != previousTwoSided)
            device.SetForceCullMode(twoSided != 0 ? kCasterCullOff : kCasterCullNormal);
        // A change of fade alone, or a break asked for by the batch renderer, keeps the pass
        // already found.
        if (!sameKey || biasChanged || pass == nullptr)
            pass = part.shader != nullptr ? part.shader->GetShadowCasterPass(part.subShaderIndex, passIndex) : nullptr;
        previousKey = batchBits;
        previousBias = bias;
        previousFade = fade;
        previousTwoSided = twoSided;
        if (pass != nullptr && part.material != nullptr)
            batch.Bind(PassBind(passContext, *part.material, *pass, part.shader, passIndex, node.typeFlags[0]));
        batch.AddDraw(uint32_t(caster.nodeIndex), part.subMeshIndex);
    }
    // The last batch is still waiting and needs the state set for it, so it goes out before
    // anything is restored.
    batch.Flush();
    passContext.m_Keywords = savedKeywords;
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    // Depth bias and cull mode go back to fixed values, not to saved ones as the matrices and
    // keywords do.
    device.SetForceCullMode(kCasterCullNormal);
}
