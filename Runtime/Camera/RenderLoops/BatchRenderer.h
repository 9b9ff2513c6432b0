#pragma once
#include <cstdint>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class GpuProgramParameters;
class GrabSet;
class RenderNodeQueue;
class Shader;
class ShaderContext;
class SharedMaterialData;
struct KeptPassBinding;
struct KeptPassBindings;
struct MeshDrawAgain;
struct BuiltinShaderParamValues;
struct PerDrawBuiltinIndices;
struct RenderNode;
namespace Tessik
{
class Pass;
struct SubProgramSet;
}

// The drawing component a render-loop job owns: the loop binds a material pass through it, then
// adds node sub-meshes; consecutive draws of one identity (draw functions and type flags) and one
// custom property block collect in the pending list and reach the node's batched draw function
// as one batch (instanced through the pass's layout, or batched by the renderer), otherwise each
// is drawn alone through the node's draw function. Per-batch values set through SetBatchProperty
// go to the device before the next draw. A draw with no pass bound is skipped. One per job: it
// writes only to the current device and its own sheet, on the thread that owns it.
// Binding one of the last few passes it bound once more (same pass, shader, material sheet layout
// and values, state key, keywords and stencil flag) on a device that keeps program values keeps
// that bind's subprograms and state objects and hands over only the values beside the material's,
// unless something applied values to the device in between (its own sheets, a node's custom block,
// an instanced draw, or what the owner reports through ForgetBoundPass) or a bind since put another
// material's values into the same programs. An owner that changes the values beside the material
// between binds only through the per-draw sheet and values it hands over with the apply
// (ApplyPassOrValues) has such a bind of the pass bound last left out altogether: the program and
// states stay and only those values go. A single draw of a mesh node with no bind made since the
// renderer's last mesh draw worked out for the same node, or for a node of the same mesh records,
// channels and sub-mesh, hands the device that draw again: node records must not change while the
// renderer draws.
class BatchRenderer
{
public:
    // Room the pending list reserves once, in draw records.
    static constexpr uint32_t kReservedRecords = 128;
    // Binds kept for a repeat: an object's passes and the variants a list switches between.
    static constexpr uint32_t kKeptBindings = 4;
    // Node flags the loops pass to ApplyPass: bit 1 the node may draw instanced, bit 2 it may use
    // the second (procedural) instancing form, bit 3 the single draw may use instancing at all.
    enum NodeFlags : uint32_t
    {
        kNodeAllowsInstancing = 1u << 1,
        kNodeAllowsProceduralInstancing = 1u << 2,
        kNodeAllowsSingleDrawInstancing = 1u << 3
    };
    // The flag of SetBatchProperty that marks the value as a colour.
    enum BatchPropertyFlags : uint32_t
    {
        kBatchPropertyColor = 1u << 0
    };
    // Pass flags: the vertex program allows batching, the object is drawn in several passes, the
    // shader's "DisableBatching" value (0 off, 1 on, 2 only while fading) in bits 2-3.
    enum PassFlags : uint8_t
    {
        kPassAllowsBatching = 1u << 0,
        kPassMultiPass = 1u << 1,
        kPassDisableBatchingShift = 2
    };
    // Batch state flags.
    enum BatchFlags : uint8_t
    {
        kBatchInstancingVariant = 1u << 0,
        kBatchProceduralSupported = 1u << 1,
        kBatchProbeOcclusionMissing = 1u << 3,
        kBatchNodeInstancingShift = 4,
        kBatchCustomAllPerInstance = 1u << 6
    };

    // callerData is the owning job's, handed on to pass binding; nodes must outlive the renderer.
    // Instancing is enabled only when instancingAllowed, batching is not disabled and the global
    // instancing option says it is available.
    BatchRenderer(void* callerData, RenderNodeQueue& nodes, bool dynamicBatchingAllowed, bool instancingAllowed, bool batchingDisabled);
    // Flushes nothing: the owner calls Flush before its draws must be done.
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Chooses the instancing variant, binds the material's pass with the keyword state (material
    // keywords merged in for the call), records the pass result (-1 when nothing was bound) and
    // the pass flags, and sets up the instancing layout. Draws still pending belong to the pass
    // bound before, so they are flushed first. grabSet and outputBinding go to pass binding
    // (either may be null). Answers the pass result.
    int ApplyPass(ShaderContext& keywordState, const SharedMaterialData& material, Tessik::Pass& pass, Shader* shader, int passIndex,
                  uint32_t nodeFlags, bool multiPass, bool wantsProbeData, GrabSet* grabSet, Tessik::SubProgramSet* outputBinding);
    // The single-draw variant (additive lights): flushes what is pending, binds the pass like
    // ApplyPass (instancing only with node flag bit 3) and draws the one node sub-mesh at once.
    // Answers the pass result.
    int ApplyPassAndDraw(ShaderContext& keywordState, const SharedMaterialData& material, Tessik::Pass& pass, Shader* shader, int passIndex,
                         uint32_t nodeFlags, uint32_t nodeIndex, int32_t subMeshIndex, GrabSet* grabSet, Tessik::SubProgramSet* outputBinding);
    // ApplyPass and ApplyPassAndDraw for a caller that changes values beside the material between
    // its binds only through the per-draw sheet and passValues, which holds the current value of
    // each one it may change so: when the bind would keep the bind before it and the keyword
    // state's sheet is as that bind read it, the bind is left out and passValues go to the bound
    // program with the next draw's per-draw values instead (the statistics count the apply as a
    // bind). passValues must live until that draw.
    int ApplyPassOrValues(ShaderContext& keywordState, const SharedMaterialData& material, Tessik::Pass& pass, Shader* shader, int passIndex,
                          uint32_t nodeFlags, bool multiPass, bool wantsProbeData, GrabSet* grabSet, const ShaderPropertySheet& passValues);
    int ApplyPassOrValuesAndDraw(ShaderContext& keywordState, const SharedMaterialData& material, Tessik::Pass& pass, Shader* shader,
                                 int passIndex, uint32_t nodeFlags, uint32_t nodeIndex, int32_t subMeshIndex, GrabSet* grabSet,
                                 const ShaderPropertySheet& passValues);

    // The short form of ApplyPassOrValuesAndDraw for the single draw that asks for the bind the
    // single draw before it left out, with nothing pending: the checks that would leave the bind
    // out again hold (same request, keywords and sheets as then), so the bind is left out without
    // choosing the variant and the layout again, passValues go to the bound program and the node
    // sub-mesh is drawn. The same device calls as ApplyPassOrValuesAndDraw. False, with nothing
    // done on the device, when that is not so or the node may instance its single draw (node flag
    // bit 3): the caller applies through ApplyPassOrValuesAndDraw then.
    bool DrawAgainWithValues(ShaderContext& keywordState, const SharedMaterialData& material, const Tessik::Pass& pass, Shader* shader,
                             int passIndex, uint32_t nodeFlags, uint32_t nodeIndex, int32_t subMeshIndex, const ShaderPropertySheet& passValues);

    void AddDraw(uint32_t nodeIndex, int32_t subMeshIndex);
    // Draws what is pending; most calls find nothing pending and cost no call.
    void Flush()
    {
        if (m_PendingDrawCount != 0)
            FlushPending();
        else
            m_Pending.clear();
    }

    // Writes a float4 into the per-batch sheet; a colour (flags bit 0, or a property stored as a
    // colour) is converted from gamma to linear in linear colour space.
    void SetBatchProperty(FastPropertyName id, const Vector4f& value, uint32_t flags);
    // Writes a built-in vector (by built-in index) into the per-batch sheet as it stands: the
    // per-object values the draw caches changed, which the device holds in its built-in block too.
    void SetBatchBuiltinVector(int builtinIndex, const Vector4f& value);
    // The w of "zelko_WorldTransformParams": -1 for inverted winding, 1 otherwise; a change goes
    // into the per-draw sheet too.
    void SetWorldTransformParamsSign(float sign);

    // The break test for an unchanged pass: whether adding this draw with the bound pass kept
    // must start a new batch (the loop flushes first when it does). With the instancing variant
    // in use, a node whose instancing flags (bits 1-2 of its first type-flag word, what the loops
    // pass as node flags) differ from those the pass was applied with breaks it; the pending
    // custom block keeps it; without an instancing layout any other block breaks it; with one, a
    // block carried wholly per instance keeps it when the pending block is carried so too.
    bool BreaksBatch(uint32_t nodeIndex, int32_t subMeshIndex) const;
    // The owner applied values or bound programs on the device outside this renderer (draw
    // callbacks of its own): the next bind is a full one.
    void ForgetBoundPass();

    // ---- What callers and tests read ----
    int GetPassResult() const { return m_PassResult; }
    uint8_t GetPassFlags() const { return m_PassFlags; }
    uint8_t GetBatchFlags() const { return m_BatchFlags; }
    // The instancing variant of the last pass applied: 0 none, 1 instancing, 2 procedural.
    int GetInstancingVariant() const { return m_InstancingVariant; }
    bool IsInstancingEnabled() const { return m_InstancingEnabled != 0; }
    // Null when the pass applied last has no instancing layout.
    const InstancingProps* GetInstancingLayout() const;
    // Draw records pending (instance blocks not counted).
    uint32_t GetPendingDrawCount() const { return m_PendingDrawCount; }
    DynamicPropertySheet& GetBatchSheet()
    {
        m_SheetHasOwnValues = 1;
        return m_BatchSheet;
    }
    BuiltinShaderParamValues& GetBuiltins() const { return m_Builtins; }
    void* GetCallerData() const { return m_CallerData; }
    RenderNodeQueue& GetNodes() const { return m_Nodes; }
    // Binds that kept the bind before them, since construction.
    uint32_t GetKeptBindCount() const { return m_KeptBindCount; }
    // Applies that left the bind out (ApplyPassOrValues, ApplyPassOrValuesAndDraw), since construction.
    uint32_t GetHeldBindCount() const { return m_HeldBindCount; }

private:
    // Flush with draws pending.
    void FlushPending();
    // Sends the held values and the batch sheet before a draw; false when no pass is bound.
    bool PushPendingProperties();
    // The part of PushPendingProperties after the held values: the batch sheet when it holds
    // anything.
    void PushBatchSheet();
    // PushBatchSheet's sending once it found something to send.
    void SendBatchSheet();
    // The single draw without instancing of a node whose identity is adopted: its world matrix,
    // then its draw function.
    void DrawNodeAlone(uint32_t nodeIndex, int32_t subMeshIndex);
    // DrawNodeAlone, for a mesh node with the mesh draw worked out last when it was for the same
    // node and sub-mesh, or the same records and sub-mesh, and the same channels under the same bind.
    void DrawNodeAloneOrAgain(uint32_t nodeIndex, int32_t subMeshIndex);
    // Adopts the node's draw identity, flushing first when it differs from the current one.
    void UpdateBatchIdentity(const RenderNode& node);
    // UpdateBatchIdentity for a node of another identity: the flush and the adoption.
    void AdoptBatchIdentity(const RenderNode& node);
    bool DrawsAlone(const RenderNode& node) const;
    void AppendInstanceBuiltins();
    // The instancing variant for the node flags (0 none, 1 instancing, 2 procedural), with the
    // batch flags that go with it.
    int ChooseInstancingVariant(const SharedMaterialData& material, const Tessik::Pass& pass, uint32_t nodeFlags);
    // valuesInPlaceOfBind: the values a bind that would keep the one before it may send instead
    // (null: every bind is made).
    int BindPass(ShaderContext& keywordState, const SharedMaterialData& material, Tessik::Pass& pass, Shader* shader, int passIndex,
                 int variant, bool multiPass, bool wantsProbeData, GrabSet* grabSet, Tessik::SubProgramSet* outputBinding,
                 const ShaderPropertySheet* valuesInPlaceOfBind);
    int DrawAlone(ShaderContext& keywordState, const SharedMaterialData& material, Tessik::Pass& pass, Shader* shader, int passIndex,
                  uint32_t nodeFlags, uint32_t nodeIndex, int32_t subMeshIndex, GrabSet* grabSet, Tessik::SubProgramSet* outputBinding,
                  const ShaderPropertySheet* passValues);
    void SetUpInstancingLayout(const SharedMaterialData& material, const Tessik::SubProgramSet& programs);
    // Batch flag bit 3 for the layout bound now and whether the caller wants probe data.
    void SetProbeOcclusionMissing(bool wantsProbeData);

    BuiltinShaderParamValues& m_Builtins;
    GfxDevice& m_Device;
    DynamicPropertySheet m_BatchSheet;
    // Four-word records: a BatchItem, then with instancing the per-instance built-in blocks.
    dynamic_array<Vector4f> m_Pending;
    uint32_t m_PendingDrawCount = 0;
    uint8_t m_DynamicBatchingAllowed;
    uint8_t m_InstancingEnabled;
    uint8_t m_BatchingDisabled;
    // The batch sheet holds values that are not built-ins: a bind kept after it is sent would
    // leave the sheet's values where the material's belong.
    uint8_t m_SheetHasOwnValues = 0;
    void* m_CallerData;
    RenderNodeQueue& m_Nodes;
    void* m_DrawFunction = nullptr;
    void* m_BatchDrawFunction = nullptr;
    uint32_t m_TypeFlags[2] = {0, 0};
    int32_t m_PassResult = -1;
    uint8_t m_PassFlags = 0;
    uint32_t m_PendingCustomHash = 0;
    const GpuProgramParameters* m_LastPrograms[6] = {};
    InstancingProps m_Layout;
    int32_t m_PendingCustomCount = 0;
    uint8_t m_BatchFlags = 0;
    uint8_t m_InstancingVariant = 0;
    // The device's built-in vector slots (found once a process): the instanced draws copy the
    // spherical-harmonics vectors, probe occlusion and the two lightmap scale-offsets per instance;
    // the world-transform parameters' sign is set here.
    const PerDrawBuiltinIndices& m_Slots;
    // The last binds and what a repeat of each keeps (kKeptBindings of them, never null); the one
    // bound last (-1 before the first), and the one the next bind replaces when all are kept.
    KeptPassBindings* m_KeptStorage;
    KeptPassBinding* m_Kept;
    MeshDrawAgain* m_MeshDrawAgain;
    int m_BoundKept = -1;
    uint32_t m_NextKept = 0;
    uint32_t m_KeptBindCount = 0;
    uint32_t m_HeldBindCount = 0;
    // The values of the bind left out last, sent before the next draw; null when none wait.
    const ShaderPropertySheet* m_HeldValues = nullptr;
    // The last bind left its bind out (set by BindPass), and the single draw after it drew
    // without instancing under that bind with a pass result: DrawAgainWithValues may repeat it.
    uint8_t m_LastBindHeld = 0;
    uint8_t m_DrawAgainReady = 0;
};
