#pragma once
// The state block of a pass: its fixed-function render state as numbers that may each name a
// material property, the device state objects made from them per material state key, the six
// stage programs (slot 0 unused by the stored form, one reference held on each) and the keyword
// sets whose variants failed on the device.
// Render-state values are evaluated against two sheets (the material's, then the global one) into
// the device's four descriptors, clamped into the device's numbering. Records are made on the
// main thread when a key is first seen, at most kMaxStateRecords of them; keys past that, and
// states that read properties their shader does not declare, build their objects at each bind
// (the device's state caches keep that to four lookups).
// Threads: the failed keys are guarded by the state's lock, taken before a program's lock; the
// rest is main-thread data, and one pass is bound from one thread at a time.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class Shader;
class ShaderContext;
class ShaderPropertySheet;
struct SerializedShaderFloatValue;
struct SerializedShaderState;
struct SerializedStencilOp;

namespace Tessik
{
class Pass;
class Program;
class SubProgram;

// A number of the render state: the fixed value when nameID is -1, else the named property's.
struct ShaderFloatValue
{
    float val = 0.0f;
    int32_t nameID = -1;

    ShaderFloatValue() = default;
    explicit ShaderFloatValue(float v) : val(v) {}
    static ShaderFloatValue Property(int32_t id)
    {
        ShaderFloatValue value;
        value.nameID = id;
        return value;
    }
    bool IsFixed() const { return nameID == -1; }
};

// The device objects of one material state key; the objects belong to the device's caches.
struct DeviceStates
{
    int32_t stateKey = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// The subprogram chosen per stage slot for one draw, null for an empty slot.
struct SubProgramSet
{
    SubProgram* subPrograms[6] = {};
};

// What a bind handed to a device that records each program's values itself (GfxThreadableDevice::
// GetRecordedValueStages): the chosen subprograms, the device state objects, the bind's answer and
// the stages whose streams the device reads.
// Filled by ApplyForDraw, valid only for a bind that can be handed again as it was (a normal
// selection, no override, state objects from a record). The caller keeps it: one that sees the
// same bind again (same state, material sheet layout and values, keyword set and stencil flag)
// with nothing applied to the device's program in between hands it to ApplyAgain. shaders holds
// each chosen subprogram's GPU program and parameter set as the bind handed them (no stream
// sizes), so a repeat reads them without visiting the subprograms.
struct AppliedPass
{
    SubProgramSet programs;
    GfxShaderSet shaders;
    DeviceStates states;
    int result = -1;
    uint32_t streamStages = 0;
    bool valid = false;
};

class ShaderState
{
public:
    static constexpr int kStageCount = 6;
    static constexpr int kRenderTargetCount = 8;
    static constexpr size_t kMaxStateRecords = 64;
    static constexpr int kMaxSelectionRetries = 10;

    struct BlendValues
    {
        ShaderFloatValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
    };
    // Comparison first (the stored form keeps it last).
    struct StencilOpValues
    {
        ShaderFloatValue comp{8.0f}, pass, fail, zFail;
    };
    struct Values
    {
        ShaderFloatValue stencilRef;
        BlendValues rtBlend[kRenderTargetCount];
        ShaderFloatValue alphaToMask;
        uint8_t rtSeparateBlend = 0;
        ShaderFloatValue zWrite, zTest, culling;
        ShaderFloatValue offsetUnits, offsetFactor;
        ShaderFloatValue zClip{1.0f};
        ShaderFloatValue stencilReadMask{255.0f}, stencilWriteMask{255.0f};
        StencilOpValues stencilOp, stencilOpFront, stencilOpBack;
    };

    explicit ShaderState(int passType = 0);
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // ---- Render state ----
    Values& GetValues() { return m_Values; }
    const Values& GetValues() const { return m_Values; }
    // The stored state's values, with the shadow caster's unit depth offset dropped; a stencil
    // reference named by a material property joins the pass's used-property list. Then the key-0
    // record is made from the global context's sheet.
    void InitFromSerialized(const SerializedShaderState& serialized, std::vector<int32_t>& usedProperties);

    void EvaluateBlendState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, GfxBlendState& out) const;
    void EvaluateDepthState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, GfxDepthState& out) const;
    void EvaluateRasterState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, GfxRasterState& out) const;
    // Picks the faces' blocks by the evaluated cull mode.
    void EvaluateStencilState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, const GfxRasterState& raster,
                              GfxStencilState& out) const;
    void CreateStateObjects(GfxDevice& device, const ShaderPropertySheet* a, const ShaderPropertySheet* b, DeviceStates& out) const;
    // False when the key has a record already, or the records are full; else makes one with the
    // current device.
    bool AddStateObjects(int32_t stateKey, const ShaderPropertySheet* a, const ShaderPropertySheet* b);
    // The record of the key; null when there is none.
    const DeviceStates* FindStateObjects(int32_t stateKey) const;
    const dynamic_array<DeviceStates>& GetStateRecords() const { return m_Records; }
    // Lists the material properties the values read (into this state and, without repeats, the
    // shader's list) and marks the state when one of them is not declared by the shader.
    void CollectStateProperties(const ShaderPropertySheet& shaderDefaults, dynamic_array<int32_t>& shaderStateProperties);
    const dynamic_array<int32_t>& GetStateProperties() const { return m_StateProperties; }
    bool ReadsUndeclaredProperties() const { return m_ReadsUndeclaredProperties != 0; }
    static bool IsDefaultStencilOp(const StencilOpValues& block);
    // Whether the device can blend as the key-0 record asks (separate blending, min/max, logical
    // and advanced operations); an invalid state is not supported.
    bool IsBlendSupported() const;

    // ---- Stage programs ----
    // Keeps the program (one reference of its own) when it has subprograms, after taking its
    // failed keys; a program without any leaves the slot empty and marks the state invalid.
    void SetProgram(int stage, Program* program);
    Program* GetProgram(int stage) const { return m_Programs[stage]; }
    bool IsInvalid() const { return m_Invalid != 0; }
    int GetPassType() const { return m_PassType; }
    void SetPassType(int passType) { m_PassType = passType; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }

    void MergeFailedKeywords(const Program& program);
    bool HasFailedVariants() const;
    // Removes the variants of every failed set from every stage; a stage left empty marks the
    // state invalid.
    void RemoveFailedVariants();
    size_t GetFailedKeywordCount() const;

    // ---- Binding ----
    // Picks each stage's variant for the context's keywords, retrying past variants the device
    // refuses; falls back to the error shader's pass (and queues the shader) when none is left.
    void SelectSubPrograms(Shader* shader, SubProgramSet& out, const ShaderContext& context);
    // Hands the chosen programs with their parameter bytes and the four state objects to the
    // current device (one that records values gets the bytes of its recorded stages only, the
    // only ones it reads); the answer is the vertex subprogram's input mask, -1 without one.
    // applied, when given, receives what the bind handed the device (valid false when a repeat
    // may not hand it again).
    int ApplyForDraw(int32_t stateKey, const ShaderPropertySheet* material, const ShaderContext& context, Shader* shader, SubProgramSet* out,
                     const RenderStateOverride* stateOverride, AppliedPass* applied = nullptr);
    // The bind of applied made again: its subprograms with the values beside the material's (the
    // device still holds those), its state objects; the answer ApplyForDraw gave. Counts the
    // bind in the frame statistics as BindForDraw does.
    int ApplyAgain(const AppliedPass& applied, const ShaderPropertySheet* material, const ShaderContext& context);

private:
    // SelectSubPrograms; true when the error shader's pass was taken instead.
    bool SelectOrFallBack(Shader* shader, SubProgramSet& out, const ShaderContext& context);
    void ApplyStates(const DeviceStates& states, const ShaderPropertySheet* material, const ShaderContext& context,
                     const RenderStateOverride* stateOverride) const;
    float Evaluate(const ShaderFloatValue& value, const ShaderPropertySheet* a, const ShaderPropertySheet* b) const;
    int EvaluatedTargetCount() const { return m_Values.rtSeparateBlend ? kRenderTargetCount : 1; }
    template<class Visit>
    void VisitValues(Visit&& visit) const;

    dynamic_array<DeviceStates> m_Records;
    Values m_Values;
    Program* m_Programs[kStageCount] = {};
    // A bit per slot of m_Programs that holds a program (a slot is never emptied again).
    uint8_t m_ProgramStages = 0;
    uint8_t m_Invalid = 0;
    dynamic_array<int32_t> m_StateProperties;
    uint8_t m_ReadsUndeclaredProperties = 0;
    int m_PassType;
    int32_t m_GpuProgramID = -1;
    dynamic_array<ShaderKeywordSet> m_FailedKeys;
    mutable ReadWriteSpinLock m_Lock;
};
}
