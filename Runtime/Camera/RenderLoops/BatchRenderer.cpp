#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include <bit>
#include <cstddef>
#include <cstring>
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"

namespace
{
// Keyword bits of the two instancing forms in the first keyword word.
constexpr int kInstancingKeyword = 25;
constexpr int kProceduralInstancingKeyword = 26;
// Layout bits: spherical harmonics (3-9), probe occlusion (10), lightmap scale-offsets (11-12).
constexpr uint32_t kLayoutSHBits = 0x3F8u;

void SetRenderType(ShaderKeywordSet& keywords, int variant)
{
    // Mostly the set is so already and is left unwritten: the callers copy it whole at once,
    // and a copy that reads a word just written waits for the store to land.
    if (keywords.IsEnabled(kInstancingKeyword) == (variant == 1) && keywords.IsEnabled(kProceduralInstancingKeyword) == (variant == 2))
        return;
    // SetRenderTypeBits on the first word: at most one of the two forms on.
    keywords.Disable(kInstancingKeyword);
    keywords.Disable(kProceduralInstancingKeyword);
    if (variant == 1)
        keywords.Enable(kInstancingKeyword);
    else if (variant == 2)
        keywords.Enable(kProceduralInstancingKeyword);
}

// A pending-list record: the draw's BatchItem in one four-word block. Made from its words in
// registers: a record put together in memory by two 8-byte stores and read back as one 16-byte
// vector stalls every draw on the failed store forwarding.
Vector4f MakeDrawRecord(uint32_t nodeIndex, int32_t subMeshIndex)
{
    static_assert(sizeof(BatchItem) == sizeof(Vector4f), "a draw record is one four-word block");
    static_assert(offsetof(BatchItem, nodeIndex) == 0 && offsetof(BatchItem, subMeshIndex) == 4 && BatchItem{}.materialIndex == 0 &&
                      BatchItem{}.reserved == 0,
                  "the record's words are the item's, its last two zero");
    return Vector4f(std::bit_cast<float>(nodeIndex), std::bit_cast<float>(uint32_t(subMeshIndex)), 0.0f, 0.0f);
}

bool HasCustomValues(const RenderNodeCustomPropertiesView& custom)
{
    return custom.sheet != nullptr && (custom.sheet->GetPropertyCount() != 0 || custom.sheet->HasDynamicEntries());
}

// The node's instancing flags as the loops pass them in a node-flags word (bits 1 and 2).
uint32_t NodeInstancingFlags(const RenderNode& node)
{
    return (node.typeFlags[0] >> 1) & 3u;
}
}

// A property sheet as a bind read it: its layout stamp and a copy of its value bytes, and the
// value stamp the sheet carried with those bytes. The sheet still carrying that stamp holds them
// still; one written since is compared byte for byte, and when it holds the same bytes its new
// stamp is taken too.
struct SheetSnapshot
{
    uint64_t layout = 0;
    mutable uint64_t valueStamp = 0;
    dynamic_array<uint8_t> values{kMemTempAlloc};

    void Take(const ShaderPropertySheet& sheet)
    {
        // A value stamp is never carried twice: a sheet carrying the two stamps the copy was taken
        // (or found equal) with holds the copy's bytes. A bind that repeats the previous one over
        // the same keyword-state sheet copies nothing.
        if (sheet.GetLayoutStamp() == layout && sheet.GetValueStamp() == valueStamp)
            return;
        layout = sheet.GetLayoutStamp();
        valueStamp = sheet.GetValueStamp();
        const uint8_t* data = sheet.GetValueData();
        values.assign(data, data + sheet.GetValueBytes());
    }
    bool Same(const ShaderPropertySheet& sheet) const
    {
        if (sheet.GetLayoutStamp() != layout)
            return false;
        if (sheet.GetValueStamp() == valueStamp)
            return true;
        if (sheet.GetValueBytes() != values.size() || memcmp(sheet.GetValueData(), values.data(), values.size()) != 0)
            return false;
        valueStamp = sheet.GetValueStamp();
        return true;
    }
};

// What a bind is asked for with: the pass, shader, material record, pass index, the material's
// state key, the keyword set (the material's merged in) and the stencil flag.
struct PassBindRequest
{
    const Tessik::Pass* pass = nullptr;
    const Shader* shader = nullptr;
    const SharedMaterialData* material = nullptr;
    int passIndex = -1;
    uint32_t stateKey = 0;
    ShaderKeywordSet keywords;
    uint8_t applyStencilState = 0;

    bool Is(const Tessik::Pass& p, const Shader* s, const SharedMaterialData& m, int index, const ShaderKeywordSet& k, uint8_t applyStencil) const
    {
        return &p == pass && s == shader && &m == material && index == passIndex && m.stateHash == stateKey && applyStencil == applyStencilState &&
               k == keywords;
    }
    void Set(const Tessik::Pass& p, const Shader* s, const SharedMaterialData& m, int index, const ShaderKeywordSet& k, uint8_t applyStencil)
    {
        pass = &p;
        shader = s;
        material = &m;
        passIndex = index;
        stateKey = m.stateHash;
        keywords = k;
        applyStencilState = applyStencil;
    }
};

// The bind a batch renderer made last, the one place it remembers binds by: the request it was
// made with, the material's sheet and the keyword state's sheet as the bind read them, and what
// the bind handed the device (applied; valid when the same bind may hand it again). A bind asked
// for just so again is compared with it once. When the last bind was left out (a bind with
// passValues), leftOut holds the value stamps of the two sheets that were found equal then: a
// bind asked for again just so, with neither sheet written since and no bind made or forgotten
// in between, is left out again without comparing the snapshots (the additive lights of a list
// ask for one bind light after light). With it the mesh draw of the node drawn alone last by
// DrawNodeAloneOrAgain (its node and sub-mesh, kNone when none may be drawn again) with the
// channels it was worked out for.
struct PreviousBind
{
    PassBindRequest request;
    SheetSnapshot materialSheet;
    SheetSnapshot globalSheet;
    Tessik::AppliedPass applied;

    bool leftOut = false;
    uint64_t materialLayout = 0;
    uint64_t materialValues = 0;
    const ShaderPropertySheet* global = nullptr;
    uint64_t globalLayout = 0;
    uint64_t globalValues = 0;

    static constexpr uint64_t kNone = ~uint64_t(0);
    static uint64_t MeshDrawKey(uint32_t nodeIndex, int32_t subMeshIndex) { return uint64_t(nodeIndex) << 32 | uint32_t(subMeshIndex); }
    uint64_t meshDrawKey = kNone;
    int32_t meshDrawChannels = 0;
    MeshNodeOwnDraw meshDraw;

    bool Matches(const Tessik::Pass& p, const Shader* s, const SharedMaterialData& m, int index, const ShaderKeywordSet& k,
                 uint8_t applyStencil) const
    {
        return applied.valid && request.Is(p, s, m, index, k, applyStencil) && materialSheet.Same(m.properties);
    }
    void Remember(const Tessik::Pass& p, const Shader* s, const SharedMaterialData& m, int index, const ShaderKeywordSet& k, uint8_t applyStencil)
    {
        request.Set(p, s, m, index, k, applyStencil);
        materialSheet.Take(m.properties);
    }
    // The keyword state's sheet as the bind just made read it.
    void RememberGlobals(const ShaderPropertySheet& g) { globalSheet.Take(g); }
    bool SameGlobals(const ShaderPropertySheet& g) const { return globalSheet.Same(g); }

    bool LeftOutAgain(const Tessik::Pass& p, const Shader* s, const SharedMaterialData& m, int index, const ShaderKeywordSet& k, uint8_t applyStencil,
                      const ShaderPropertySheet& g) const
    {
        return leftOut && m.properties.GetValueStamp() == materialValues && m.properties.GetLayoutStamp() == materialLayout && &g == global &&
               g.GetValueStamp() == globalValues && g.GetLayoutStamp() == globalLayout && request.Is(p, s, m, index, k, applyStencil);
    }
    void RememberLeftOut(const SharedMaterialData& m, const ShaderPropertySheet& g)
    {
        leftOut = true;
        materialLayout = m.properties.GetLayoutStamp();
        materialValues = m.properties.GetValueStamp();
        global = &g;
        globalLayout = g.GetLayoutStamp();
        globalValues = g.GetValueStamp();
    }
    void ForgetMeshDraw()
    {
        meshDrawKey = kNone;
        meshDraw.madeForRendering = 0;
    }
};

BatchRenderer::BatchRenderer(void* callerData, RenderNodeQueue& nodes, bool dynamicBatchingAllowed, bool instancingAllowed, bool batchingDisabled)
    : m_Builtins(GetGfxDevice().GetBuiltinParamValues()), m_Device(GetGfxDevice()), m_BatchSheet(kMemTempAlloc), m_Pending(kMemTempAlloc),
      m_DynamicBatchingAllowed(dynamicBatchingAllowed ? 1 : 0),
      m_InstancingEnabled(instancingAllowed && !batchingDisabled && (GetInstancingOptions() & kInstancingAvailable) != 0 ? 1 : 0),
      m_BatchingDisabled(batchingDisabled ? 1 : 0), m_CallerData(callerData), m_Nodes(nodes), m_Slots(PerDrawBuiltinIndices::Get())
{
    m_Pending.reserve(kReservedRecords);
    m_Previous = ZELKO_NEW(PreviousBind, kMemTempAlloc)();
}

BatchRenderer::~BatchRenderer()
{
    ZELKO_DELETE(m_Previous, kMemTempAlloc);
}

void BatchRenderer::ForgetBoundPass()
{
    m_Previous->applied.valid = false;
    m_Previous->leftOut = false;
    m_PassValuesForDraw = nullptr;
    m_DrawAgainReady = 0;
    m_Previous->ForgetMeshDraw();
}

const InstancingProps* BatchRenderer::GetInstancingLayout() const
{
    return m_Layout.GetMaxInstances() < 0 ? nullptr : &m_Layout;
}

int BatchRenderer::BindPass(const PassBind& bind, int variant, bool multiPass, bool wantsProbeData)
{
    ShaderContext& keywordState = *bind.keywordState;
    const SharedMaterialData& material = *bind.material;
    Tessik::Pass& pass = *bind.pass;
    Shader* const shader = bind.shader;
    const int passIndex = bind.passIndex;
    const ShaderPropertySheet* const valuesInPlaceOfBind = bind.passValues;
    m_InstancingVariant = uint8_t(variant);
    // Values held back for a bind left out belong to that bind's draws, which came before.
    m_PassValuesForDraw = nullptr;
    m_LastBindLeftOut = 0;
    m_DrawAgainReady = 0;
    SetRenderType(keywordState.m_Keywords, variant);
    // The keywords the bind selects by: the material's merged in, as SetPass does.
    ShaderKeywordSet keywords = keywordState.m_Keywords;
    keywords |= material.keywords;
    // The one comparison with the bind before, the one most binds repeat.
    PreviousBind& previous = *m_Previous;
    const ShaderPropertySheet& global = keywordState.m_Properties;
    const uint8_t applyStencil = keywordState.m_ApplyStencilState;
    const bool leftOutAgain = valuesInPlaceOfBind != nullptr && previous.LeftOutAgain(pass, shader, material, passIndex, keywords, applyStencil, global);
    const bool same = leftOutAgain || previous.Matches(pass, shader, material, passIndex, keywords, applyStencil);
    if (same && (leftOutAgain || (valuesInPlaceOfBind != nullptr && previous.SameGlobals(global))))
    {
        if (!leftOutAgain)
            previous.RememberLeftOut(material, global);
        // The program, its states and every value the bind would restate are on the device
        // already but for the caller's values: those go instead of the bind, with the next
        // draw's per-draw values. The bind's statistic still counts, as for every apply. The
        // instancing layout and the flags of the shader and program are those the bind
        // before set up for the same programs; only the caller's flags are new.
        m_Device.AddBatchStatistic();
        m_PassValuesForDraw = valuesInPlaceOfBind;
        m_PassResult = previous.applied.result;
        ++m_HeldBindCount;
        m_LastBindLeftOut = 1;
        if (m_PassResult >= 0)
            m_Device.BindPassForDraw(GfxBoundPass{nullptr, shader, passIndex, &material.properties});
        m_PassFlags = uint8_t((m_PassFlags & ~kPassMultiPass) | (multiPass ? kPassMultiPass : 0));
        SetProbeOcclusionMissing(wantsProbeData);
        return m_PassResult;
    }
    // A bind made: the one left out before is no longer the bind a repeat would leave out, and a
    // mesh draw worked out under the program bound before may differ under this one (a
    // tessellating program draws quads and strips converted), for its node and for any node of
    // its records.
    previous.leftOut = false;
    previous.ForgetMeshDraw();
    Tessik::SubProgramSet bound;
    if (same)
    {
        // The programs still hold this material's values: only the values beside them go again.
        m_PassResult = pass.GetState().ApplyAgain(previous.applied, &material.properties, keywordState);
        previous.RememberGlobals(global);
        ++m_ReappliedBindCount;
        bound = previous.applied.programs;
    }
    else
    {
        m_PassResult = SharedMaterialData::SetPass(material, keywordState, shader, pass, bind.grabSet, &bound, nullptr, &previous.applied);
        if (previous.applied.valid)
        {
            previous.Remember(pass, shader, material, passIndex, keywords, applyStencil);
            previous.RememberGlobals(global);
        }
    }
    // The device hears of the bind as after every material bind; the material object itself is
    // not looked up here, where a job may be drawing.
    if (m_PassResult >= 0)
        m_Device.BindPassForDraw(GfxBoundPass{nullptr, shader, passIndex, &material.properties});

    // The pass result is the bound vertex program's input mask: its lowest bit (positions read)
    // is what lets the renderers combine the draws.
    const int disableBatching = shader != nullptr ? shader->GetDisableBatching() : 0;
    m_PassFlags = uint8_t((m_PassResult >= 0 && (m_PassResult & 1) != 0 ? kPassAllowsBatching : 0) | (multiPass ? kPassMultiPass : 0) |
                          ((disableBatching & 3) << kPassDisableBatchingShift));

    if (m_PassResult >= 0 && keywordState.m_Keywords.IsEnabled(kInstancingKeyword))
        SetUpInstancingLayout(material, bound);
    else
    {
        m_Layout.Reset();
        for (const GpuProgramParameters*& program : m_LastPrograms)
            program = nullptr;
    }

    SetProbeOcclusionMissing(wantsProbeData);
    return m_PassResult;
}

void BatchRenderer::SetProbeOcclusionMissing(bool wantsProbeData)
{
    const InstancingProps* layout = GetInstancingLayout();
    const bool occlusionMissing = wantsProbeData && layout != nullptr && (layout->GetBuiltinMask() & kLayoutSHBits) != 0 &&
                                  !layout->HasBuiltin(kInstancedProbesOcclusion);
    m_BatchFlags = uint8_t((m_BatchFlags & ~kBatchProbeOcclusionMissing) | (occlusionMissing ? kBatchProbeOcclusionMissing : 0));
}

void BatchRenderer::SetUpInstancingLayout(const SharedMaterialData& material, const Tessik::SubProgramSet& programs)
{
    const GpuProgramParameters* parameters[6] = {};
    bool changed = false;
    for (int stage = 0; stage < 6; ++stage)
    {
        const Tessik::SubProgram* subProgram = programs.subPrograms[stage];
        parameters[stage] = subProgram != nullptr ? &subProgram->GetParameters() : nullptr;
        changed = changed || parameters[stage] != m_LastPrograms[stage];
    }
    if (changed || m_Layout.GetMaxInstances() < 0)
    {
        m_Layout.Clear();
        m_Layout.InitFromPrograms(parameters);
        for (int stage = 0; stage < 6; ++stage)
            m_LastPrograms[stage] = parameters[stage];
    }
    m_Layout.materialSheet = &material.properties;
}

int BatchRenderer::ChooseInstancingVariant(const SharedMaterialData& material, const Tessik::Pass& pass, uint32_t nodeFlags)
{
    int variant = 0;
    if (m_InstancingEnabled != 0 && (material.flags & SharedMaterialData::kFlagInstancing) != 0 && pass.HasInstancingVariant() &&
        (nodeFlags & kNodeAllowsInstancing) != 0)
        variant = 1;
    else if ((nodeFlags & kNodeAllowsProceduralInstancing) != 0 && pass.HasProceduralInstancingVariant())
        variant = 2;
    m_BatchFlags = uint8_t((variant == 1 ? kBatchInstancingVariant : 0) | (pass.HasProceduralInstancingVariant() ? kBatchProceduralSupported : 0) |
                           (((nodeFlags >> 1) & 3u) << kBatchNodeInstancingShift));
    return variant;
}

int BatchRenderer::Bind(const PassBind& bind)
{
    if (bind.form == PassBind::kForBatch)
    {
        Flush();
        const int variant = ChooseInstancingVariant(*bind.material, *bind.pass, bind.nodeFlags);
        return BindPass(bind, variant, bind.multiPass, bind.wantsProbeData);
    }
    if (bind.form == PassBind::kDrawAloneOrAgain && DrawAgain(bind))
        return m_PassResult;
    return DrawAlone(bind);
}

int BatchRenderer::DrawAlone(const PassBind& bind)
{
    Flush();
    const uint32_t nodeFlags = bind.nodeFlags;
    const uint32_t nodeIndex = bind.nodeIndex;
    const int32_t subMeshIndex = bind.subMeshIndex;
    // The single draw may not use instancing at all unless the node says so.
    const uint32_t flags = (nodeFlags & kNodeAllowsSingleDrawInstancing) != 0 ? nodeFlags : nodeFlags & ~(kNodeAllowsInstancing | kNodeAllowsProceduralInstancing);
    const int variant = ChooseInstancingVariant(*bind.material, *bind.pass, flags);
    const int result = BindPass(bind, variant, false, false);
    if (!PushPendingProperties() || nodeIndex >= uint32_t(m_Nodes.GetSize()))
        return result;
    const RenderNode& node = m_Nodes.GetNodes()[nodeIndex];
    UpdateBatchIdentity(node);
    const RenderNodeCustomPropertiesView custom = GetRenderNodeCustomProperties(node, subMeshIndex);
    m_PendingCustomHash = custom.hash;
    if (GetInstancingLayout() == nullptr)
    {
        // One draw without instancing is what a flush of one record makes: drawn here, without
        // the record.
        if (HasCustomValues(custom))
            ForgetBoundPass();
        // A bind left out that nothing forgot since: the next single draw of the same may
        // leave it out again the short way.
        m_DrawAgainReady = m_LastBindLeftOut != 0 && variant == 0 && m_Previous->leftOut ? 1 : 0;
        DrawNodeAloneOrAgain(nodeIndex, subMeshIndex);
        return result;
    }
    m_Pending.push_back(MakeDrawRecord(nodeIndex, subMeshIndex));
    ++m_PendingDrawCount;
    // An instanced draw applies its values to the bound program.
    ForgetBoundPass();
    AppendInstanceBuiltins();
    Flush();
    return result;
}

bool BatchRenderer::PushPendingProperties()
{
    if (m_PassResult < 0)
    {
        // Merged first so that the additions still waiting go with the rest.
        m_BatchSheet.Flush();
        m_BatchSheet.Clear(true);
        m_PassValuesForDraw = nullptr;
        return false;
    }
    // The values of a bind left out go first.
    if (m_PassValuesForDraw != nullptr)
    {
        m_Device.SetShaderProperties(*m_PassValuesForDraw);
        m_PassValuesForDraw = nullptr;
    }
    PushBatchSheet();
    return true;
}

// Most draws find the sheet empty: the test is made in line, the sending out of line. An empty
// sheet is not sent for built-ins changed alone: a bind reads the built-in block as it binds, and
// every built-in that changes under a bound pass reaches the sheet too (the draw caches, the
// world-transform sign) or goes with the values held in place of a bind, so such a sheet would
// carry nothing any program reads and would only push the device's last sheet look-up aside.
inline void BatchRenderer::PushBatchSheet()
{
    if (m_BatchSheet.GetPropertyCount() != 0 || m_BatchSheet.HasDynamicEntries())
        SendBatchSheet();
}

// Hint measured by BM_LevelFrame_Ours and BM_ManyCubesFrame_Ours (bench/SceneFrameBench.cpp).
[[gnu::noinline]] void BatchRenderer::SendBatchSheet()
{
    m_BatchSheet.Flush();
    // Values of the sheet now sit in the bound program: a bind again must restate them. A bind
    // applied again restates the built-ins itself, from the block that holds the same values.
    if (m_BatchSheet.GetPropertyCount() != 0 && m_SheetHasOwnValues != 0)
        ForgetBoundPass();
    m_Device.SetShaderProperties(m_BatchSheet);
    m_BatchSheet.Clear(true);
    m_SheetHasOwnValues = 0;
}

inline void BatchRenderer::DrawNodeAlone(uint32_t nodeIndex, int32_t subMeshIndex)
{
    const RenderNode* nodes = m_Nodes.GetNodes();
    const RenderNode& node = nodes[nodeIndex];
    ApplyRenderNodeWorldMatrix(m_Device, node);
    const RenderNodeDrawCallback draw = reinterpret_cast<RenderNodeDrawCallback>(node.singleDrawCallback);
    if (draw != nullptr)
        draw(nodes, int(nodeIndex), uint32_t(m_PassResult), subMeshIndex);
}

// DrawNodeAlone for every single draw without instancing: a mesh node's common draw is worked out
// once for its sub-mesh and channels under the bound program and handed to the device again as it
// stands, light after light of one object by the node alone, and object after object of one mesh
// (base pass after base pass, the first light of each) by the records the draw was made for.
inline void BatchRenderer::DrawNodeAloneOrAgain(uint32_t nodeIndex, int32_t subMeshIndex)
{
    const RenderNode* nodes = m_Nodes.GetNodes();
    const RenderNode& node = nodes[nodeIndex];
    if (node.singleDrawCallback != reinterpret_cast<void*>(&DrawMeshRenderNode))
        return DrawNodeAlone(nodeIndex, subMeshIndex);
    PreviousBind& again = *m_Previous;
    const uint64_t key = PreviousBind::MeshDrawKey(nodeIndex, subMeshIndex);
    if (again.meshDrawKey != key || again.meshDrawChannels != m_PassResult)
    {
        // Another node of the records the draw was worked out for draws the same, as the node's
        // line tells without the call: GetMeshNodeOwnDraw's own first test.
        const bool sameRecords = node.customData != nullptr && GetRenderNodeCustomProperties(node, subMeshIndex).sheet == nullptr &&
                                 again.meshDraw.MadeFor(node.userData, node.batchKey, uint32_t(m_PassResult), subMeshIndex);
        const bool drawn = sameRecords || GetMeshNodeOwnDraw(nodes, int(nodeIndex), uint32_t(m_PassResult), subMeshIndex, m_Device, again.meshDraw);
        again.meshDrawKey = drawn ? key : PreviousBind::kNone;
        again.meshDrawChannels = m_PassResult;
        if (!drawn)
            return DrawNodeAlone(nodeIndex, subMeshIndex);
    }
    // What DrawMeshRenderNode does for the common draw without custom properties.
    ApplyRenderNodeWorldMatrix(m_Device, node);
    const MeshNodeOwnDraw& draw = again.meshDraw;
    m_Device.DrawBuffers(draw.indexBuffer, draw.streams, draw.streamCount, &draw.range, 1, draw.declaration, uint32_t(m_PassResult));
}

// The test itself, in line in DrawAgain: light after light the short way makes it once per draw.
// Hint measured by BM_ManyCubesCpu_Ours (bench/SceneFrameBench.cpp).
[[gnu::always_inline]] inline bool BatchRenderer::DrawsAgain(const PassBind& bind) const
{
    // Without single-draw instancing the variant is none, as for the draw that made the bind.
    if (m_DrawAgainReady == 0 || bind.passValues == nullptr || (bind.nodeFlags & kNodeAllowsSingleDrawInstancing) != 0 || m_PendingDrawCount != 0 ||
        bind.nodeIndex >= uint32_t(m_Nodes.GetSize()) || m_Previous->applied.result < 0)
        return false;
    // What BindPass would compare: the keywords with no render type, the material's merged in.
    const ShaderContext& keywordState = *bind.keywordState;
    ShaderKeywordSet keywords = keywordState.m_Keywords;
    SetRenderType(keywords, 0);
    keywords |= bind.material->keywords;
    return m_Previous->LeftOutAgain(*bind.pass, bind.shader, *bind.material, bind.passIndex, keywords, keywordState.m_ApplyStencilState,
                                    keywordState.m_Properties);
}

bool BatchRenderer::CanDrawAgain(const PassBind& bind) const
{
    return DrawsAgain(bind);
}

bool BatchRenderer::DrawAgain(const PassBind& bind)
{
    if (!DrawsAgain(bind))
        return false;
    const SharedMaterialData& material = *bind.material;
    const uint32_t nodeIndex = bind.nodeIndex;
    const int32_t subMeshIndex = bind.subMeshIndex;
    SetRenderType(bind.keywordState->m_Keywords, 0);
    // The bind left out again, as BindPass leaves it out: the statistic, the device's note of
    // the pass, the flags of a single draw of variant none.
    m_Device.AddBatchStatistic();
    m_PassResult = m_Previous->applied.result;
    ++m_HeldBindCount;
    ++m_DrawnAgainCount;
    m_Device.BindPassForDraw(GfxBoundPass{nullptr, bind.shader, bind.passIndex, &material.properties});
    m_PassFlags = uint8_t(m_PassFlags & ~kPassMultiPass);
    m_BatchFlags = bind.pass->HasProceduralInstancingVariant() ? kBatchProceduralSupported : 0;
    // The values in place of the bind, then what the batch sheet holds.
    m_PassValuesForDraw = nullptr;
    m_Device.SetShaderProperties(*bind.passValues);
    PushBatchSheet();
    const RenderNode& node = m_Nodes.GetNodes()[nodeIndex];
    UpdateBatchIdentity(node);
    const RenderNodeCustomPropertiesView custom = GetRenderNodeCustomProperties(node, subMeshIndex);
    m_PendingCustomHash = custom.hash;
    if (HasCustomValues(custom))
        ForgetBoundPass();
    DrawNodeAloneOrAgain(nodeIndex, subMeshIndex);
    return true;
}

// Consecutive draws mostly come from nodes of one identity: the compare is made in line, the
// adoption (with its flush) out of line.
inline void BatchRenderer::UpdateBatchIdentity(const RenderNode& node)
{
    if (node.singleDrawCallback == m_DrawFunction && node.batchDrawCallback == m_BatchDrawFunction && node.typeFlags[0] == m_TypeFlags[0] &&
        node.typeFlags[1] == m_TypeFlags[1])
        return;
    AdoptBatchIdentity(node);
}

// Hint measured by BM_LevelFrame_Ours and BM_ManyCubesFrame_Ours (bench/SceneFrameBench.cpp).
[[gnu::noinline]] void BatchRenderer::AdoptBatchIdentity(const RenderNode& node)
{
    Flush();
    m_DrawFunction = node.singleDrawCallback;
    m_BatchDrawFunction = node.batchDrawCallback;
    m_TypeFlags[0] = node.typeFlags[0];
    m_TypeFlags[1] = node.typeFlags[1];
}

bool BatchRenderer::DrawsAlone(const RenderNode& node) const
{
    if (m_BatchingDisabled != 0)
        return true;
    if (GetInstancingLayout() != nullptr)
        return false;
    const int disableBatching = (m_PassFlags >> kPassDisableBatchingShift) & 3;
    return (m_PassFlags & kPassAllowsBatching) == 0 || (node.typeFlags[0] & 1u) == 0 || disableBatching == 1 || disableBatching == 3 ||
           (disableBatching == 2 && node.lodFade != 0.0f);
}

void BatchRenderer::AppendInstanceBuiltins()
{
    const InstancingProps& layout = m_Layout;
    const uint32_t mask = layout.GetBuiltinMask();
    auto append = [&](int vector) { m_Pending.push_back(vector >= 0 ? m_Builtins.vectors[vector] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f)); };
    if ((mask & kLayoutSHBits) != 0)
        for (int vector : m_Slots.sh)
            append(vector);
    if (layout.HasBuiltin(kInstancedProbesOcclusion))
        append(m_Slots.probesOcclusion);
    if (layout.HasBuiltin(kInstancedLightmapST) || layout.HasBuiltin(kInstancedDynamicLightmapST))
    {
        append(m_Slots.lightmapST);
        append(m_Slots.dynamicLightmapST);
    }
}

void BatchRenderer::AddDraw(uint32_t nodeIndex, int32_t subMeshIndex)
{
    if (!PushPendingProperties())
        return;
    ZELKO_FAIL_IF_VOID(nodeIndex >= uint32_t(m_Nodes.GetSize()), "A batch draw names a render node outside the node queue.");
    const RenderNode& node = m_Nodes.GetNodes()[nodeIndex];
    const RenderNodeCustomPropertiesView custom = GetRenderNodeCustomProperties(node, subMeshIndex);
    UpdateBatchIdentity(node);

    const Vector4f record = MakeDrawRecord(nodeIndex, subMeshIndex);

    const InstancingProps* layout = GetInstancingLayout();
    // The node's draw applies its block, an instanced draw its values, to the bound program.
    if (HasCustomValues(custom) || layout != nullptr)
        ForgetBoundPass();
    if (DrawsAlone(node))
    {
        Flush();
        m_Pending.push_back(record);
        m_PendingDrawCount = 1;
        Flush();
        m_PendingCustomHash = custom.hash;
        return;
    }
    if (m_PendingDrawCount == 0)
    {
        m_PendingCustomHash = custom.hash;
        m_PendingCustomCount = 0;
        m_BatchFlags &= uint8_t(~kBatchCustomAllPerInstance);
        if (layout != nullptr && custom.sheet != nullptr)
        {
            m_PendingCustomCount = custom.sheet->GetPropertyCount();
            if (m_PendingCustomCount != 0)
            {
                if (layout->IsSheetCompatible(*custom.sheet))
                    m_BatchFlags |= kBatchCustomAllPerInstance;
                else
                    m_Device.SetShaderPropertiesShared(*custom.sheet);
            }
        }
    }
    m_Pending.push_back(record);
    ++m_PendingDrawCount;
    if (layout != nullptr)
        AppendInstanceBuiltins();
}

void BatchRenderer::FlushPending()
{
    const RenderNode* nodes = m_Nodes.GetNodes();
    const BatchItem* items = reinterpret_cast<const BatchItem*>(m_Pending.data());
    InstancingProps* layout = m_Layout.GetMaxInstances() < 0 ? nullptr : &m_Layout;
    const uint32_t channelMask = uint32_t(m_PassResult);
    const RenderNodeBatchDrawCallback batchDraw = reinterpret_cast<RenderNodeBatchDrawCallback>(m_BatchDrawFunction);
    if (m_PendingDrawCount == 1 && layout == nullptr)
        DrawNodeAloneOrAgain(items[0].nodeIndex, int32_t(items[0].subMeshIndex));
    else if (batchDraw != nullptr)
    {
        const bool multiPass = (m_PassFlags & kPassMultiPass) != 0;
        DrawBatchSettings settings;
        settings.dynamicBatchingAllowed = m_DynamicBatchingAllowed != 0 && !multiPass ? 1 : 0;
        settings.reserved = 0;
        settings.singlePass = multiPass ? 0 : 1;
        settings.probeOcclusionMissing = (m_BatchFlags & kBatchProbeOcclusionMissing) != 0 ? 1 : 0;
        settings.instancing = layout;
        BatchDescription batch;
        batch.items = items;
        batch.count = m_PendingDrawCount;
        batch.settings = &settings;
        batchDraw(m_Nodes, batch, channelMask);
    }
    else if (layout == nullptr)
    {
        // A node kind without a batched draw still draws every pending sub-mesh, one at a time.
        for (uint32_t i = 0; i < m_PendingDrawCount; ++i)
        {
            const RenderNode& node = nodes[items[i].nodeIndex];
            const RenderNodeDrawCallback draw = reinterpret_cast<RenderNodeDrawCallback>(node.singleDrawCallback);
            if (draw == nullptr)
                continue;
            ApplyRenderNodeWorldMatrix(m_Device, node);
            draw(nodes, int(items[i].nodeIndex), channelMask, int(items[i].subMeshIndex));
        }
    }
    m_Pending.clear();
    m_PendingDrawCount = 0;
}

void BatchRenderer::SetBatchProperty(FastPropertyName id, const Vector4f& value, uint32_t flags)
{
    m_BatchSheet.SetVector(id, value, (flags & kBatchPropertyColor) != 0 ? ShaderPropertySheet::kFlagGammaSpace : 0);
    if (!IsBuiltinPropertyName(id.index))
        m_SheetHasOwnValues = 1;
}

void BatchRenderer::SetBatchBuiltinVector(int builtinIndex, const Vector4f& value)
{
    Assert(builtinIndex >= 0 && builtinIndex < kBuiltinVectorCount);
    m_BatchSheet.SetVector(MakeBuiltinVectorName(builtinIndex), value, 0);
}

void BatchRenderer::SetWorldTransformParamsSign(float sign)
{
    const int slot = m_Slots.worldTransformParams;
    if (slot < 0)
        return;
    Vector4f& params = m_Builtins.vectors[slot];
    const float w = sign < 0.0f ? -1.0f : 1.0f;
    if (params.w == w)
        return;
    params.w = w;
    m_Builtins.dirty = 1;
    // A changed value, as the draw caches': a bind left out takes it through the sheet.
    SetBatchBuiltinVector(slot, params);
}

bool BatchRenderer::BreaksBatch(uint32_t nodeIndex, int32_t subMeshIndex) const
{
    if (nodeIndex >= uint32_t(m_Nodes.GetSize()))
        return true;
    const RenderNode& node = m_Nodes.GetNodes()[nodeIndex];
    if ((m_BatchFlags & kBatchInstancingVariant) != 0 && NodeInstancingFlags(node) != ((m_BatchFlags >> kBatchNodeInstancingShift) & 3u))
        return true;
    const RenderNodeCustomPropertiesView custom = GetRenderNodeCustomProperties(node, subMeshIndex);
    if (custom.hash == m_PendingCustomHash)
        return false;
    const InstancingProps* layout = GetInstancingLayout();
    if (layout == nullptr)
        return true;
    // Values carried per instance may differ between the draws; values pushed once for the
    // batch may not, so a pending block that went to the device shared breaks it too.
    const bool pendingPerInstance = m_PendingCustomCount == 0 || (m_BatchFlags & kBatchCustomAllPerInstance) != 0;
    const bool blockPerInstance = custom.sheet == nullptr || custom.sheet->GetPropertyCount() == 0 || layout->IsSheetCompatible(*custom.sheet);
    return !(pendingPerInstance && blockPerInstance);
}
