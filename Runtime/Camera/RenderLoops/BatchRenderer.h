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
struct PreviousBind;
struct BuiltinShaderParamValues;
struct PerDrawBuiltinIndices;
struct RenderNode;
namespace Tessik
{
class Pass;
struct SubProgramSet;
}

// One bind of a material pass as the render loop asks a batch renderer for it, filled once and
// handed down whole: the keyword state, the material record, its pass and shader (with the pass
// index the device hears of), the node flags the instancing variant is chosen by, and what the
// bind is for (the draws added after it, or one node sub-mesh drawn at once). passValues, when
// set, are the values beside the material the caller changes between its binds (only through
// them and the per-draw sheet); they must live until the next draw. The pointers are the caller's
// and must live until the bind returns.
struct PassBind
{
    enum Form : uint8_t
    {
        // Binds for the draws added after it.
        kForBatch,
        // Binds and draws the node sub-mesh at once (instancing only with node flag bit 3).
        kDrawAlone,
        // kDrawAlone, with the bind and the variant choice left out when the single draw before
        // left out the same bind and nothing changed since (needs passValues).
        kDrawAloneOrAgain
    };

    PassBind(ShaderContext& keywords, const SharedMaterialData& materialRecord, Tessik::Pass& materialPass, Shader* passShader, int index,
             uint32_t flags)
        : keywordState(&keywords), material(&materialRecord), pass(&materialPass), shader(passShader), passIndex(index), nodeFlags(flags)
    {
    }
    // The single-draw forms: the node sub-mesh drawn at once.
    PassBind& Drawing(uint32_t node, int32_t subMesh, Form drawForm = kDrawAlone)
    {
        form = drawForm;
        nodeIndex = node;
        subMeshIndex = subMesh;
        return *this;
    }
    PassBind& WithValues(const ShaderPropertySheet& values)
    {
        passValues = &values;
        return *this;
    }

    ShaderContext* keywordState;
    const SharedMaterialData* material;
    Tessik::Pass* pass;
    Shader* shader;
    int passIndex;
    uint32_t nodeFlags;
    GrabSet* grabSet = nullptr;
    const ShaderPropertySheet* passValues = nullptr;
    // kForBatch only: the object is drawn in several passes, the caller wants probe data.
    bool multiPass = false;
    bool wantsProbeData = false;
    Form form = kForBatch;
    uint32_t nodeIndex = 0;
    int32_t subMeshIndex = 0;
};

// The drawing component a render-loop job owns: the loop binds a material pass through it, then
// adds node sub-meshes; consecutive draws of one identity (draw functions and type flags) and one
// custom property block collect in the pending list and reach the node's batched draw function
// as one batch (instanced through the pass's layout, or batched by the renderer), otherwise each
// is drawn alone through the node's draw function. Per-batch values set through SetBatchProperty
// go to the device before the next draw. A draw with no pass bound is skipped. One per job: it
// writes only to the current device and its own sheet, on the thread that owns it.
// The renderer remembers the one bind it made last and compares each bind with it: binding the
// same pass again (same pass, shader, material sheet layout and values, state key, keywords and
// stencil flag) on a device that records program values hands that bind's subprograms and state
// objects to the device again with only the values beside the material's, unless something
// applied values to the device in between (its own sheets, a node's custom block, an instanced
// draw, or what the owner reports through ForgetBoundPass). An owner that changes the values beside the material
// between binds only through the per-draw sheet and values it hands over with the bind
// (PassBind::passValues) has such a bind of the pass bound last left out altogether: the program
// and states stay and only those values go. A single draw of a mesh node with no bind made since the
// renderer's last mesh draw worked out for the same node, or for a node of the same mesh records,
// channels and sub-mesh, hands the device that draw again: node records must not change while the
// renderer draws.
class BatchRenderer
{
public:
    // Room the pending list reserves once, in draw records.
    static constexpr uint32_t kReservedRecords = 128;
    // Node flags the loops pass with a bind: bit 1 the node may draw instanced, bit 2 it may use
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

    // Binds the material's pass with the keyword state (material keywords merged in for the call)
    // in the instancing variant the node flags allow, records the pass result (-1 when nothing was
    // bound) and the pass flags, and sets up the instancing layout. Draws still pending belong to
    // the pass bound before, so they are flushed first. The grab set (may be null) goes to pass
    // binding. With passValues, when the bind repeats the bind before it and the keyword
    // state's sheet is as that bind read it, the bind is left out and passValues go to the bound
    // program with the next draw's per-draw values instead (the statistics count the apply as a
    // bind). The single-draw forms draw the node sub-mesh at once (see PassBind::Form); the short
    // form makes the same device calls as the full one. Answers the pass result.
    int Bind(const PassBind& bind);
    // Whether a kDrawAloneOrAgain bind of this record would take the short way: the single draw
    // before left out the same bind (same request, keywords and sheets as then), nothing is
    // pending, and the node may not instance its single draw (node flag bit 3).
    bool CanDrawAgain(const PassBind& bind) const;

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
    // Binds that applied the bind before them again, since construction.
    uint32_t GetReappliedBindCount() const { return m_ReappliedBindCount; }
    // Binds with passValues that left the bind out, since construction.
    uint32_t GetHeldBindCount() const { return m_HeldBindCount; }
    // Single draws that took the short way (PassBind::kDrawAloneOrAgain), since construction.
    uint32_t GetDrawnAgainCount() const { return m_DrawnAgainCount; }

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
    // The bind in the chosen variant; the bind's passValues are the values a bind that repeats the
    // one before it may send instead (null: every bind is made).
    int BindPass(const PassBind& bind, int variant, bool multiPass, bool wantsProbeData);
    // The single-draw forms.
    int DrawAlone(const PassBind& bind);
    // The short way of kDrawAloneOrAgain; false, with nothing done on the device, when
    // CanDrawAgain does not hold.
    bool DrawAgain(const PassBind& bind);
    // CanDrawAgain's test.
    bool DrawsAgain(const PassBind& bind) const;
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
    // The batch sheet holds values that are not built-ins: a bind applied again after it is sent
    // would leave the sheet's values where the material's belong.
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
    // The bind made last, what it handed the device and the mesh draw worked out under it (never
    // null).
    PreviousBind* m_Previous;
    uint32_t m_ReappliedBindCount = 0;
    uint32_t m_HeldBindCount = 0;
    uint32_t m_DrawnAgainCount = 0;
    // The values of the bind left out last, sent before the next draw; null when none wait.
    const ShaderPropertySheet* m_PassValuesForDraw = nullptr;
    // The last bind left its bind out (set by BindPass), and the single draw after it drew
    // without instancing under that bind with a pass result: DrawAgain may repeat it.
    uint8_t m_LastBindLeftOut = 0;
    uint8_t m_DrawAgainReady = 0;
};
