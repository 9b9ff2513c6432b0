#include "Runtime/Shaders/Tessik/ShaderState.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedPass.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

namespace Tessik
{
namespace
{
constexpr int32_t kLinkedGlslProgramKind = 6;
// The value-stream bytes of one bind that stay on the stack (a lit pass writes about 1 KiB).
constexpr size_t kInlineStreamBytes = 4096;

// Toward zero, saturating at the i32 limits (NaN gives 0).
int32_t Trunc(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int32_t(value);
}

uint8_t Clamped(float value, int lo, int hi)
{
    return uint8_t(std::clamp(Trunc(value), int32_t(lo), int32_t(hi)));
}

// Each chosen subprogram's GPU program and parameter set, by slot, into a set without stream
// sizes; the other slots stay empty.
void FillStageShaders(const SubProgramSet& chosen, GfxShaderSet& shaders)
{
    for (int s = 0; s < ShaderState::kStageCount; ++s)
        if (SubProgram* subProgram = chosen.subPrograms[s])
        {
            shaders.programs[s] = subProgram->GetGpuProgram();
            shaders.params[s] = &subProgram->GetParameters();
        }
}

// The streams of the stages (bit per slot) that have a parameter set, one after the other in
// bytes, with their sizes in shaders and their starts in streams; the other slots keep no bytes.
// kBesideMaterial leaves out the material's own values (a repeat: the device holds them).
template<bool kBesideMaterial>
void WriteStageStreams(uint32_t stages, GfxShaderSet& shaders, const uint8_t* streams[ShaderState::kStageCount], const ShaderPropertySheet* material,
                       const ShaderPropertySheet* global, dynamic_array<uint8_t>& bytes)
{
    size_t offsets[ShaderState::kStageCount] = {};
    uint32_t streamed = 0;
    for (uint32_t left = stages; left != 0; left &= left - 1)
    {
        const int s = __builtin_ctz(left);
        if (s >= ShaderState::kStageCount || shaders.params[s] == nullptr)
            continue;
        offsets[s] = bytes.size();
        if (kBesideMaterial)
            shaders.params[s]->WriteShaderStateBesideMaterial(material, global, bytes);
        else
            shaders.params[s]->WriteShaderState(material, global, bytes, 0, nullptr, nullptr);
        shaders.streamSizes[s] = uint32_t(bytes.size() - offsets[s]);
        streamed |= 1u << s;
    }
    // The pointers once every stage is written: the buffer may have moved while it grew.
    for (uint32_t left = streamed; left != 0; left &= left - 1)
    {
        const int s = __builtin_ctz(left);
        streams[s] = bytes.data() + offsets[s];
    }
}

// A threadable bind handed over as streams: the chosen programs with the streams of every stage
// that has a parameter set (allStages) or of those among the stages (bit per slot);
// kBesideMaterial leaves out the material's own values. Each slot's bytes follow the previous
// slot's in one buffer the render thread reads as data, so it never touches a property sheet. The
// device copies or applies the bytes before it returns, so a pass's usual streams live on the
// stack: a bind allocates nothing; longer ones move to the heap. Out of line: a device that records
// values takes its binds from the sheets and needs none of this room.
// Hint measured by BM_PassBind_Ours and BM_PassBindOnly (bench/PassBindBench.cpp).
template<bool kBesideMaterial>
[[gnu::noinline]] void BindWithStreams(GfxThreadableDevice& device, bool allStages, uint32_t stages, const GfxShaderSet& chosen,
                                       const ShaderPropertySheet* material, const ShaderContext& context)
{
    alignas(16) uint8_t inlineBytes[kInlineStreamBytes];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.AssignExternal(inlineBytes, 0, sizeof(inlineBytes));
    const uint8_t* streams[ShaderState::kStageCount] = {};
    GfxShaderSet shaders;
    if (allStages)
    {
        StageParameterEntry entries[ShaderState::kStageCount];
        for (int s = 0; s < ShaderState::kStageCount; ++s)
            entries[s] = StageParameterEntry{chosen.programs[s], chosen.params[s]};
        PrepareStageParameterValues(bytes, shaders, streams, entries, material, context, kBesideMaterial);
    }
    else
    {
        shaders = chosen;
        WriteStageStreams<kBesideMaterial>(stages, shaders, streams, material, &context.m_Properties, bytes);
    }
    device.SetShadersThreadable(shaders, streams);
}

ShaderFloatValue FromSerialized(const SerializedShaderFloatValue& value)
{
    // A named value reads its property; the stored number is not used then.
    if (value.name.index != -1)
        return ShaderFloatValue::Property(value.name.index);
    return ShaderFloatValue(value.val);
}

ShaderState::StencilOpValues FromSerialized(const SerializedStencilOp& op)
{
    ShaderState::StencilOpValues block;
    block.comp = FromSerialized(op.comp);
    block.pass = FromSerialized(op.pass);
    block.fail = FromSerialized(op.fail);
    block.zFail = FromSerialized(op.zFail);
    return block;
}

bool InRange(int value, int lo, int hi)
{
    return value >= lo && value <= hi;
}
}

ShaderState::ShaderState(int passType)
    : m_Records(kMemDynamicArray), m_StateProperties(kMemDynamicArray), m_PassType(passType), m_FailedKeys(kMemDynamicArray)
{
}

ShaderState::~ShaderState()
{
    for (Program*& program : m_Programs)
        if (program != nullptr)
        {
            program->Release();
            program = nullptr;
        }
}

// ---- Render state ----

float ShaderState::Evaluate(const ShaderFloatValue& value, const ShaderPropertySheet* a, const ShaderPropertySheet* b) const
{
    if (value.IsFixed())
        return value.val;
    const PropertyValueRef found = LookupFloatValue(a, b, value.nameID);
    return found.value != nullptr ? *static_cast<const float*>(found.value) : 0.0f;
}

template<class Visit>
void ShaderState::VisitValues(Visit&& visit) const
{
    for (int t = 0; t < EvaluatedTargetCount(); ++t)
    {
        const BlendValues& blend = m_Values.rtBlend[t];
        for (const ShaderFloatValue* v : {&blend.srcBlend, &blend.destBlend, &blend.srcBlendAlpha, &blend.destBlendAlpha, &blend.colMask,
                                          &blend.blendOp, &blend.blendOpAlpha})
            visit(*v);
    }
    for (const ShaderFloatValue* v : {&m_Values.alphaToMask, &m_Values.zWrite, &m_Values.zTest, &m_Values.culling, &m_Values.offsetUnits,
                                      &m_Values.offsetFactor, &m_Values.zClip, &m_Values.stencilReadMask, &m_Values.stencilWriteMask})
        visit(*v);
    for (const StencilOpValues* block : {&m_Values.stencilOp, &m_Values.stencilOpFront, &m_Values.stencilOpBack})
        for (const ShaderFloatValue* v : {&block->comp, &block->pass, &block->fail, &block->zFail})
            visit(*v);
}

void ShaderState::InitFromSerialized(const SerializedShaderState& serialized, std::vector<int32_t>& usedProperties)
{
    Values& v = m_Values;
    v.stencilRef = FromSerialized(serialized.stencilRef);
    v.rtSeparateBlend = serialized.rtSeparateBlend ? 1 : 0;
    for (int t = 0; t < EvaluatedTargetCount(); ++t)
    {
        const SerializedShaderRTBlendState& from = serialized.rtBlend[t];
        BlendValues& to = v.rtBlend[t];
        to.srcBlend = FromSerialized(from.srcBlend);
        to.destBlend = FromSerialized(from.destBlend);
        to.srcBlendAlpha = FromSerialized(from.srcBlendAlpha);
        to.destBlendAlpha = FromSerialized(from.destBlendAlpha);
        to.blendOp = FromSerialized(from.blendOp);
        to.blendOpAlpha = FromSerialized(from.blendOpAlpha);
        to.colMask = FromSerialized(from.colMask);
    }
    v.alphaToMask = FromSerialized(serialized.alphaToMask);
    v.zWrite = FromSerialized(serialized.zWrite);
    v.zTest = FromSerialized(serialized.zTest);
    v.culling = FromSerialized(serialized.culling);
    v.offsetUnits = FromSerialized(serialized.offsetUnits);
    v.offsetFactor = FromSerialized(serialized.offsetFactor);
    v.zClip = FromSerialized(serialized.zClip);
    v.stencilReadMask = FromSerialized(serialized.stencilReadMask);
    v.stencilWriteMask = FromSerialized(serialized.stencilWriteMask);
    v.stencilOp = FromSerialized(serialized.stencilOp);
    v.stencilOpFront = FromSerialized(serialized.stencilOpFront);
    v.stencilOpBack = FromSerialized(serialized.stencilOpBack);
    m_GpuProgramID = serialized.gpuProgramID;

    // Shadow casters compiled with the unit offset draw without one: the caster's own bias comes
    // from the shadow settings.
    TagMap::const_iterator lightMode = serialized.m_Tags.tags.find(gShaderTagLightMode);
    if (v.offsetUnits.IsFixed() && v.offsetFactor.IsFixed() && v.offsetUnits.val == 1.0f && v.offsetFactor.val == 1.0f &&
        lightMode != serialized.m_Tags.tags.end() && lightMode->second == gShaderTagShadowCaster)
        v.offsetUnits.val = v.offsetFactor.val = 0.0f;
    if (!v.stencilRef.IsFixed() && !IsBuiltinPropertyName(v.stencilRef.nameID))
        usedProperties.push_back(v.stencilRef.nameID);

    const ShaderPropertySheet* global = &GetGlobalShaderContext().m_Properties;
    AddStateObjects(0, global, global);
}

void ShaderState::EvaluateBlendState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, GfxBlendState& out) const
{
    out = GfxBlendState();
    out.separateMRTBlend = m_Values.rtSeparateBlend;
    for (int t = 0; t < EvaluatedTargetCount(); ++t)
    {
        const BlendValues& from = m_Values.rtBlend[t];
        GfxBlendTargetState& to = out.targets[t];
        to.srcBlend = Clamped(Evaluate(from.srcBlend, a, b), 0, 10);
        to.dstBlend = Clamped(Evaluate(from.destBlend, a, b), 0, 10);
        to.srcBlendAlpha = Clamped(Evaluate(from.srcBlendAlpha, a, b), 0, 10);
        to.dstBlendAlpha = Clamped(Evaluate(from.destBlendAlpha, a, b), 0, 10);
        to.blendOp = Clamped(Evaluate(from.blendOp, a, b), 0, 35);
        to.blendOpAlpha = Clamped(Evaluate(from.blendOpAlpha, a, b), 0, 35);
        to.writeMask = Clamped(Evaluate(from.colMask, a, b), 0, 15);
    }
    out.alphaToMask = Evaluate(m_Values.alphaToMask, a, b) != 0.0f ? 1 : 0;
}

void ShaderState::EvaluateDepthState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, GfxDepthState& out) const
{
    out = GfxDepthState();
    out.depthWrite = Evaluate(m_Values.zWrite, a, b) != 0.0f ? 1 : 0;
    out.depthFunc = Clamped(Evaluate(m_Values.zTest, a, b), 0, 8);
}

void ShaderState::EvaluateRasterState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, GfxRasterState& out) const
{
    out = GfxRasterState();
    out.cullMode = Clamped(Evaluate(m_Values.culling, a, b), 0, 2);
    out.depthBias = Trunc(Evaluate(m_Values.offsetUnits, a, b));
    out.slopeScaledDepthBias = Evaluate(m_Values.offsetFactor, a, b);
    out.depthClip = Clamped(Evaluate(m_Values.zClip, a, b), 0, 1);
}

bool ShaderState::IsDefaultStencilOp(const StencilOpValues& block)
{
    return block.comp.IsFixed() && block.pass.IsFixed() && block.fail.IsFixed() && block.zFail.IsFixed() && block.comp.val == 8.0f &&
           block.pass.val == 0.0f && block.fail.val == 0.0f && block.zFail.val == 0.0f;
}

void ShaderState::EvaluateStencilState(const ShaderPropertySheet* a, const ShaderPropertySheet* b, const GfxRasterState& raster,
                                       GfxStencilState& out) const
{
    out = GfxStencilState();
    // The masks keep their low 8 bits, unclamped.
    out.readMask = uint8_t(uint32_t(Trunc(Evaluate(m_Values.stencilReadMask, a, b))) & 0xFFu);
    out.writeMask = uint8_t(uint32_t(Trunc(Evaluate(m_Values.stencilWriteMask, a, b))) & 0xFFu);
    const StencilOpValues* front = &m_Values.stencilOpFront;
    const StencilOpValues* back = &m_Values.stencilOpBack;
    if (!IsDefaultStencilOp(m_Values.stencilOp))
    {
        if (raster.cullMode == 0)
            front = back = &m_Values.stencilOp;
        else if (raster.cullMode == 1)
            back = &m_Values.stencilOp;
        else
            front = &m_Values.stencilOp;
    }
    auto evaluateFace = [&](const StencilOpValues& block, GfxStencilFaceState& face) {
        if (IsDefaultStencilOp(block))
            return;
        face.stencilFunc = Clamped(Evaluate(block.comp, a, b), 0, 8);
        face.stencilPass = Clamped(Evaluate(block.pass, a, b), 0, 7);
        face.stencilFail = Clamped(Evaluate(block.fail, a, b), 0, 7);
        face.stencilZFail = Clamped(Evaluate(block.zFail, a, b), 0, 7);
        out.stencilEnable = 1;
    };
    evaluateFace(*front, out.front);
    evaluateFace(*back, out.back);
}

void ShaderState::CreateStateObjects(GfxDevice& device, const ShaderPropertySheet* a, const ShaderPropertySheet* b, DeviceStates& out) const
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    EvaluateBlendState(a, b, blend);
    EvaluateDepthState(a, b, depth);
    EvaluateRasterState(a, b, raster);
    EvaluateStencilState(a, b, raster, stencil);
    out.blend = device.CreateBlendState(blend);
    out.depth = device.CreateDepthState(depth);
    out.raster = device.CreateRasterState(raster);
    out.stencil = device.CreateStencilState(stencil);
}

const DeviceStates* ShaderState::FindStateObjects(int32_t stateKey) const
{
    for (const DeviceStates& record : m_Records)
        if (record.stateKey == stateKey)
            return &record;
    return nullptr;
}

bool ShaderState::AddStateObjects(int32_t stateKey, const ShaderPropertySheet* a, const ShaderPropertySheet* b)
{
    // A property animated every frame would otherwise add a record per value for the pass's
    // whole life; keys past the cap build their objects at bind time.
    if (FindStateObjects(stateKey) != nullptr || m_Records.size() >= kMaxStateRecords || !IsGfxDevice())
        return false;
    DeviceStates record;
    CreateStateObjects(GetGfxDevice(), a, b, record);
    record.stateKey = stateKey;
    m_Records.push_back(record);
    return true;
}

void ShaderState::CollectStateProperties(const ShaderPropertySheet& shaderDefaults, dynamic_array<int32_t>& shaderStateProperties)
{
    m_StateProperties.clear();
    m_ReadsUndeclaredProperties = 0;
    VisitValues([&](const ShaderFloatValue& value) {
        // Fixed values (-1) and built-in names have a top bit set.
        if ((value.nameID & kBuiltinNameTagMask) != 0)
            return;
        if (std::find(m_StateProperties.begin(), m_StateProperties.end(), value.nameID) == m_StateProperties.end())
            m_StateProperties.push_back(value.nameID);
        if (shaderDefaults.FindFloatValueOffset(FastPropertyName(value.nameID)) == -1)
            m_ReadsUndeclaredProperties = 1;
    });
    for (int32_t id : m_StateProperties)
        if (std::find(shaderStateProperties.begin(), shaderStateProperties.end(), id) == shaderStateProperties.end())
            shaderStateProperties.push_back(id);
}

bool ShaderState::IsBlendSupported() const
{
    if (m_Invalid != 0)
        return false;
    if (m_Records.empty() || m_Records[0].blend == nullptr)
        return true;
    const GfxBlendState& blend = m_Records[0].blend->sourceState;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (blend.separateMRTBlend && !caps.hasIndependentBlend)
        return false;
    const int count = blend.separateMRTBlend ? kRenderTargetCount : 1;
    for (int t = 0; t < count; ++t)
    {
        const int c = blend.targets[t].blendOp;
        const int a = blend.targets[t].blendOpAlpha;
        if ((InRange(c, 3, 4) || InRange(a, 3, 4)) && !caps.hasBlendMinMax)
            return false;
        if (InRange(c, 5, 20) && !caps.hasBlendLogicOps)
            return false;
        if (InRange(c, 21, 35) && (!caps.hasBlendAdvanced || a != c))
            return false;
        if (a != c && InRange(a, 21, 35))
            return false;
    }
    return true;
}

// ---- Stage programs ----

void ShaderState::SetProgram(int stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kStageCount)
        return;
    if (!program->HasSubPrograms())
    {
        m_Invalid = 1;
        return;
    }
    MergeFailedKeywords(*program);
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    m_ProgramStages = uint8_t(m_ProgramStages | (1u << stage));
    program->UpdateShadowVariantFlag();
}

void ShaderState::MergeFailedKeywords(const Program& program)
{
    // The state's lock first, then the program's: always in this order.
    WriteSpinLockScope lock(m_Lock);
    const dynamic_array<ShaderKeywordSet>& failed = program.LockFailedKeywordsForRead();
    for (const ShaderKeywordSet& set : failed)
        m_FailedKeys.push_back(set);
    program.UnlockFailedKeywords();
}

bool ShaderState::HasFailedVariants() const
{
    ReadSpinLockScope lock(m_Lock);
    if (m_FailedKeys.empty())
        return false;
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasVariantIn(m_FailedKeys))
            return true;
    return false;
}

void ShaderState::RemoveFailedVariants()
{
    if (!HasFailedVariants())
        return;
    ReadSpinLockScope lock(m_Lock);
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(m_FailedKeys);
        if (!program->HasSubPrograms())
            m_Invalid = 1;
    }
}

size_t ShaderState::GetFailedKeywordCount() const
{
    ReadSpinLockScope lock(m_Lock);
    return m_FailedKeys.size();
}

// ---- Binding ----

void ShaderState::SelectSubPrograms(Shader* shader, SubProgramSet& out, const ShaderContext& context)
{
    SelectOrFallBack(shader, out, context);
}

bool ShaderState::SelectOrFallBack(Shader* shader, SubProgramSet& out, const ShaderContext& context)
{
    const ShaderKeywordSet& requested = context.m_Keywords;
    // One hash serves every stage and every retry: the request does not change.
    const VariantCacheKey requestKey = Program::MakeCacheKey(requested);
    int retries = 0;
    bool failed = false;
    bool exhausted = false;
    bool recheck = false;
    bool fallback = false;
    for (;;)
    {
        // Only the slots that hold a program are asked; the others stay empty.
        out = SubProgramSet();
        for (uint32_t left = m_ProgramStages; left != 0;)
        {
            const int s = __builtin_ctz(left);
            left &= left - 1;
            Program* program = m_Programs[s];
            ShaderKeywordSet failedVariant;
            int status = Program::kStatusOK;
            out.subPrograms[s] = program->GetMatchingSubProgram(requestKey, &failedVariant, status);
            if (status != Program::kStatusFailed)
                continue;
            // Every stage remembers the request and the refused variant's set, so the variants of
            // that set go from all stages together.
            for (Program* other : m_Programs)
                if (other != nullptr)
                {
                    other->AddFailedKeywords(requested);
                    other->AddFailedKeywords(failedVariant);
                }
            out = SubProgramSet();
            ++retries;
            failed = true;
            if (retries < kMaxSelectionRetries)
                left = m_ProgramStages;
            else
                exhausted = true;
        }
        if (!failed)
        {
            fallback = exhausted;
            break;
        }
        for (Program* program : m_Programs)
            if (program != nullptr)
                MergeFailedKeywords(*program);
        if (HasFailedVariants())
        {
            RemoveFailedVariants();
            if (m_Invalid != 0)
                exhausted = true;
            if (retries < kMaxSelectionRetries)
                continue;
            recheck = true;
            fallback = true;
            break;
        }
        recheck = true;
        fallback = m_Invalid != 0 || exhausted;
        break;
    }

    if (!fallback)
    {
        SubProgram* vertex = out.subPrograms[1];
        SubProgram* fragment = out.subPrograms[2];
        GpuProgram* fragmentProgram = fragment != nullptr ? fragment->GetGpuProgram() : nullptr;
        if (vertex != nullptr || fragmentProgram == nullptr || fragmentProgram->m_Kind != kLinkedGlslProgramKind)
            return false;
    }

    // The error shader's pass draws instead; a missing error shader or one without passes binds
    // nothing.
    out = SubProgramSet();
    Shader* errorShader = Shader::GetErrorShader();
    const IntShader* errorModel = errorShader != nullptr ? errorShader->GetRuntimeShader() : nullptr;
    if (errorModel == nullptr)
        errorModel = Shader::GetErrorRuntimeShader();
    const SubShader* errorSubShader = errorModel != nullptr ? errorModel->GetActiveSubShader() : nullptr;
    const Pass* errorPass = errorSubShader != nullptr && errorSubShader->GetPassCount() > 0 ? errorSubShader->GetPass(0) : nullptr;
    if (errorPass != nullptr && &errorPass->GetState() != this)
        for (int s = 0; s < kStageCount; ++s)
        {
            Program* program = errorPass->GetState().GetProgram(s);
            if (program == nullptr || program->GetSubProgramCount() == 0)
                continue;
            SubProgram* first = program->GetSubProgram(0);
            first->EnsureGpuProgram();
            out.subPrograms[s] = first;
        }
    if (shader != nullptr)
    {
        if (recheck)
            shader->QueueForRecheck();
        else
            shader->QueueForReplacement();
    }
    return true;
}

int ShaderState::ApplyForDraw(int32_t stateKey, const ShaderPropertySheet* material, const ShaderContext& context, Shader* shader,
                              SubProgramSet* out, const RenderStateOverride* stateOverride, AppliedPass* applied)
{
    SubProgramSet chosen;
    // Every chosen stage's program and parameter set as they are now (a stream writer adds the
    // stream sizes).
    GfxShaderSet chosenShaders;
    const bool fellBack = SelectOrFallBack(shader, chosen, context);
    FillStageShaders(chosen, chosenShaders);
    const int result = chosen.subPrograms[1] != nullptr ? chosen.subPrograms[1]->GetVertexInputMask() : -1;
    if (out != nullptr)
        *out = chosen;

    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet* global = &context.m_Properties;
    // Every path hands the device the chosen shaders; the applied record holds them without sizes.
    const bool threadable = device.IsThreadable();
    uint32_t recordedStages = 0;
    if (threadable)
    {
        GfxThreadableDevice& threadableDevice = static_cast<GfxThreadableDevice&>(device);
        recordedStages = threadableDevice.GetRecordedValueStages();
        // A device that records values reads only the streams of its recorded stages (a linked
        // program's one stage), mostly from the sheets themselves: the others' programs still go,
        // with no bytes, as on a repeat.
        if (recordedStages == 0 || !threadableDevice.SetShadersFromSheets(chosenShaders, recordedStages, material, global, false))
            BindWithStreams<false>(threadableDevice, recordedStages == 0, recordedStages, chosenShaders, material, context);
    }
    else
        device.SetShadersMainThread(chosenShaders, material, global);
    device.SetBuiltinTransformResendMask(0);

    DeviceStates fresh;
    const DeviceStates* states = nullptr;
    if (m_ReadsUndeclaredProperties == 0)
    {
        states = FindStateObjects(stateKey);
        if (states == nullptr && m_Records.size() < kMaxStateRecords && !m_Records.empty())
            states = &m_Records[0];
    }
    // Objects made from the sheets now would have to be made again on a repeat.
    const bool statesFromRecord = states != nullptr;
    if (states == nullptr)
    {
        CreateStateObjects(device, material, global, fresh);
        states = &fresh;
    }
    ApplyStates(*states, material, context, stateOverride);

    if (applied != nullptr)
    {
        applied->streamStages = recordedStages;
        applied->valid = !fellBack && statesFromRecord && stateOverride == nullptr && applied->streamStages != 0;
        applied->programs = chosen;
        applied->shaders = chosenShaders;
        applied->states = *states;
        applied->result = result;
    }
    return result;
}

int ShaderState::ApplyAgain(const AppliedPass& applied, const ShaderPropertySheet* material, const ShaderContext& context)
{
    GfxDevice& device = GetGfxDevice();
    device.AddBatchStatistic();
    // Only the stages whose streams the device reads get one (a linked program's stage, mostly);
    // the others' programs still go, with no bytes.
    GfxThreadableDevice& threadableDevice = static_cast<GfxThreadableDevice&>(device);
    if (!threadableDevice.SetShadersFromSheets(applied.shaders, applied.streamStages, material, &context.m_Properties, true))
        BindWithStreams<true>(threadableDevice, false, applied.streamStages, applied.shaders, material, context);
    device.SetBuiltinTransformResendMask(0);
    ApplyStates(applied.states, material, context, nullptr);
    return applied.result;
}

void ShaderState::ApplyStates(const DeviceStates& states, const ShaderPropertySheet* material, const ShaderContext& context,
                              const RenderStateOverride* stateOverride) const
{
    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet* global = &context.m_Properties;
    const DeviceBlendState* blend = states.blend;
    const DeviceDepthState* depth = states.depth;
    const DeviceRasterState* raster = states.raster;
    const DeviceStencilState* stencil = states.stencil;
    int stencilRef = Trunc(Evaluate(m_Values.stencilRef, material, global));
    if (stateOverride != nullptr)
    {
        const int32_t mask = stateOverride->mask;
        if (mask & RenderStateOverride::kBlend)
            blend = stateOverride->blendState;
        if (mask & RenderStateOverride::kRaster)
            raster = stateOverride->rasterState;
        if (mask & RenderStateOverride::kDepth)
            depth = stateOverride->depthState;
        if (mask & RenderStateOverride::kStencil)
        {
            stencil = stateOverride->stencilState;
            stencilRef = stateOverride->stencilRef;
        }
    }
    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    if (context.m_ApplyStencilState != 0)
        device.SetStencilState(stencil, stencilRef);
    else
        device.SetStencilRef(stencilRef);
}
}
