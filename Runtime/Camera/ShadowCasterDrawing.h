#pragma once
// The order shadow casters are drawn in: a 64-bit key per caster part that puts the draws of one
// material, mesh and winding together (depth or static-batch position below them, two-sided casters
// last), and the sort of a drawing job's entries by it. Pure functions: any thread.
#include <cstdint>

// What a caster part's key is made of.
struct ShadowCasterKeyInput
{
    // The node's static-batch first sub-mesh and count (count 0: not statically batched).
    uint16_t staticBatchFirstSubMesh = 0;
    uint16_t staticBatchSubMeshCount = 0;
    // z / w of the caster's bounds centre under the camera's culling world-to-clip matrix.
    float depth = 0.0f;
    int32_t subMeshIndex = 0;
    uint32_t meshHandle = 0;
    uint32_t transformType = 0;
    // The part's shared material data's key word.
    uint32_t materialKey = 0;
    // The node's shadow casting mode (2: two-sided).
    uint32_t castShadows = 1;
};

// Bits 0-15 static-batch first sub-mesh or depth (0..1 in 14 bits), 16-23 sub-mesh (0 when
// statically batched), 24-38 mesh handle, 39 odd negative scale, 40-61 material key, 63 two-sided.
uint64_t CalculateShadowCasterSortKey(const ShadowCasterKeyInput& input);

// The bits that decide whether a draw can join the previous one's batch without a new pass.
constexpr uint64_t kShadowCasterBatchKeyMask = ~((uint64_t(1) << 39) - 1);

// One part of one caster to draw, ordered by key.
struct ShadowCasterSortEntry
{
    uint64_t key = 0;
    int32_t casterIndex = 0;
    int32_t partIndex = 0;
};

void SortShadowCasterEntries(ShadowCasterSortEntry* entries, int32_t count);

class RenderNodeQueue;
class ShaderContext;
struct ShadowCasterData;
struct ShadowCasterPart;
struct ShadowCullData;

// Draws the casters of one split of a shadow map (cascade, cube face or the spot's one view) into
// the active target with the shadow-caster pass of each part's material, in key order through
// one batch renderer: the casters whose mask (masks[i] when given, else their cascade mask) has
// bit splitIndex. Renderer types 5 to 8 draw with the light's "zelko_LightShadowBias" without its
// normal-bias term. The device's depth bias, cull mode, view and world matrices and the context's
// keywords are set only when something is drawn, and put back after. On the device's job
// thread; reads its inputs only.
void RenderShadowCastersJob(int splitIndex, const ShadowCullData& shadowCullData, ShaderContext& passContext, const ShadowCasterData* casters,
                            int32_t casterCount, const ShadowCasterPart* parts, RenderNodeQueue& renderNodes, bool batching,
                            const uint8_t* masks);
