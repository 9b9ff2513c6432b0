/*
 * Turns a stored subprogram into a runtime variant and creates its device program on demand.
 * CreateFromSerialized filters by tier, requirements and program type, then takes the data from
 * the shader's blob record if one can be read, or else from the stored form itself.
 * FillFromSerialized copies channels and parameters into the object and applies the device limits.
 * EnsureGpuProgram hands these, with the code, to the device and publishes the result through the
 * atomic m_GpuProgram, after which the code bytes are dropped.
 */
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include <cstring>
#include <memory>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace Tessik
{
namespace
{
// Channel targets 13 to 28 are kept in m_TexCoordTargets as 0 to 15: source 3 with target 15
// stores 2 in slot 3. Other targets leave the slot as it was.
constexpr int kTexCoordTargetFirst = 13;
constexpr int kTexCoordTargetLast = 28;

int CurrentRendererKind()
{
    return GetGfxDeviceRenderer();
}

bool IsOpenGLFamily(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLESExtra;
}

// The name messages give the shader: its object name, else its shader name.
core::string ShaderNameForMessages(const Shader* shader)
{
    if (shader == nullptr)
        return core::string("<unknown shader>");
    const core::string& objectName = shader->GetObjectName();
    return objectName.empty() ? core::string(shader->GetName()) : objectName;
}

int32_t InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

struct SpecialConstantBuffer
{
    const char* name;
    uint32_t size;
};
const SpecialConstantBuffer kSpecialConstantBuffers[] = {
    {"ZelkoStereoGlobals", 1088}, {"ZelkoStereoEyeIndex", 16}, {"ZelkoStereoEyeIndices", 32}, {"ZelkoDrawCallInfo", 16}};
constexpr const char kInstancingBufferPrefix[] = "ZelkoInstancing";

// Sorts a constant buffer into kind 0, 1 or 2. The name prefix is tested first, so an instancing
// buffer is kind 1 on any renderer. Kind 2 needs one of the renderers tested below, an exact name
// from the table and the exact size.
int ConstantBufferKind(const core::string& name, uint32_t roundedSize, int renderer, const Shader* shader)
{
    const bool instancing = strncmp(name.c_str(), kInstancingBufferPrefix, sizeof(kInstancingBufferPrefix) - 1) == 0;
    if (instancing)
        return 1;
    if (renderer != 2 && renderer != 13 && renderer != kGfxRendererMetal)
        return 0;
    for (const SpecialConstantBuffer& special : kSpecialConstantBuffers)
    {
        if (name != special.name)
            continue;
        // FillFromSerialized has already rounded the size up to 16 bytes, so a ZelkoStereoGlobals
        // of 1080 bytes arrives as 1088 and matches, while one of 1100 arrives as 1104, is logged
        // and gets kind 0.
        if (roundedSize == special.size)
            return 2;
        WarningStringObject(Format("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.",
                                   special.name, int(special.size), int(roundedSize), ShaderNameForMessages(shader).c_str())
                                .c_str(),
                            InstanceIDOf(shader));
        return 0;
    }
    return 0;
}
}

// Decides by number range once the null renderer has been answered: 2 to 8 need an OpenGL renderer
// and the consent of the caps, 23 and 24 need Metal, and 1, 9 to 22 and 25 are refused. Other
// numbers pass, 0 among them.
bool IsGpuProgramTypeUsable(int type)
{
    const int renderer = CurrentRendererKind();
    if (renderer == kGfxRendererNull)
        return true;
    if (type >= 2 && type <= 8)
        return IsOpenGLFamily(renderer) && GraphicsCaps::Instance().AcceptsGLSLProgramType(type);
    if (type >= 15 && type <= 22)
        return false;
    if (type == 23 || type == 24)
        return renderer == kGfxRendererMetal;
    if (type == 1 || (type >= 9 && type <= 14) || type == 25)
        return false;
    return true;
}

// The object owns m_Parameters but only borrows passProperties, which must therefore outlive any
// EnsureGpuProgram call that creates the program. code may be null when codeLength is 0. A value
// of -1 in the mask or in a target means nothing has been set yet, and FillFromSerialized relies
// on that for the mask.
SubProgram::SubProgram(const ShaderKeywordSet& keywords, int programType, const uint8_t* code, size_t codeLength, const char* debugName,
                       UsedPropertyList* passProperties, int32_t ownerInstanceID)
    : m_Parameters(ZELKO_NEW(GpuProgramParameters, kMemShader)()), m_VertexInputMask(-1), m_GpuProgram(nullptr), m_Keywords(keywords),
      m_GpuProgramType(programType), m_Code(kMemShader), m_DebugName(debugName != nullptr ? debugName : ""),
      m_PassProperties(passProperties), m_OwnerInstanceID(ownerInstanceID)
{
    for (int32_t& target : m_TexCoordTargets)
        target = -1;
    if (codeLength > 0)
        m_Code.assign(code, code + codeLength);
}

SubProgram::~SubProgram()
{
    ReleaseGpuProgram();
    ZELKO_DELETE(m_Parameters, kMemShader);
}

void SubProgram::ReleaseGpuProgram()
{
    // The exchange hands the pointer to one caller, so a second call finds null and does nothing.
    GpuProgram* program = m_GpuProgram.exchange(nullptr, std::memory_order_acq_rel);
    if (program == nullptr)
        return;
    // With no device to destroy the program through, it is deleted directly.
    if (IsGfxDevice())
        GetGfxDevice().DestroyGpuProgram(program);
    else
        ZELKO_DELETE(program, kMemGfxDevice);
}

SubProgram* SubProgram::CreateFromSerialized(const SerializedSubProgram& sp, UsedPropertyList* passProperties, const Shader* shader)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // A tier up to 2 must equal the device's own; a higher value fits any device.
    if (sp.m_ShaderHardwareTier <= 2 && sp.m_ShaderHardwareTier != caps.graphicsTier)
        return nullptr;
    // A single required bit the device lacks refuses the variant: required 0b0110 with supported
    // 0b0010 leaves 0b0100.
    if ((uint32_t(sp.m_ShaderRequirements) & ~caps.supportedShaderRequirements) != 0)
        return nullptr;

    if (sp.m_BlobIndex != SerializedSubProgram::kNoBlobIndex)
    {
        if (sp.m_GpuProgramType != 0 && !IsGpuProgramTypeUsable(sp.m_GpuProgramType))
            return nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (shader != nullptr && shader->GetProgramBlobEntry(sp.m_BlobIndex, &data, &length))
        {
            // The record carries its own type, which may differ from the stored form's, so it is
            // tested before the cost of a full parse.
            const uint32_t peeked = PeekGpuProgramType(data, data + length);
            if (peeked != 0 && !IsGpuProgramTypeUsable(int(peeked)))
                return nullptr;
            uint32_t codeOffset = 0;
            std::unique_ptr<ParsedGpuProgram> parsed = ParseGpuProgramRecord(data, data + length, &codeOffset);
            if (parsed)
            {
                // The record carries neither tier nor requirements: the stored form's count.
                SerializedSubProgram& record = parsed->subProgram;
                record.m_BlobIndex = SerializedSubProgram::kNoBlobIndex;
                record.m_ShaderHardwareTier = sp.m_ShaderHardwareTier;
                record.m_ShaderRequirements = sp.m_ShaderRequirements;
                SubProgram* made = nullptr;
                if (IsGpuProgramTypeUsable(record.m_GpuProgramType))
                {
                    // Keywords, type and code come from the record here, not from sp. The
                    // constructor copies the code, so parsed may go away on return.
                    made = ZELKO_NEW(SubProgram, kMemShader)(record.m_KeywordSet, record.m_GpuProgramType, parsed->code.data(),
                                                             parsed->code.size(), shader->GetName(), passProperties, InstanceIDOf(shader));
                    if (!made->FillFromSerialized(record, shader))
                        ZELKO_DELETE(made, kMemShader);
                }
                return made;
            }
            WarningStringObject(Format("Failed to load GpuProgram from binary shader data in '%s'.", ShaderNameForMessages(shader).c_str()).c_str(),
                                InstanceIDOf(shader));
        }
        else if (CurrentRendererKind() != kGfxRendererNull)
        {
            WarningStringObject(Format("Failed to find expected binary shader data in '%s'.", ShaderNameForMessages(shader).c_str()).c_str(),
                                InstanceIDOf(shader));
        }
    }
    // Reached without a blob index, or after a failed lookup or parse. The variant made from here
    // on has the keywords, type and parameters of sp but no code.
    if (!IsGpuProgramTypeUsable(sp.m_GpuProgramType))
        return nullptr;
    SubProgram* made = ZELKO_NEW(SubProgram, kMemShader)(sp.m_KeywordSet, sp.m_GpuProgramType, nullptr, 0,
                                                         shader != nullptr ? shader->GetName() : "", passProperties, InstanceIDOf(shader));
    if (!made->FillFromSerialized(sp, shader))
        ZELKO_DELETE(made, kMemShader);
    return made;
}

bool SubProgram::FillFromSerialized(const SerializedSubProgram& sp, const Shader* shader)
{
    const int renderer = CurrentRendererKind();
    // Renderer 13 creates the program before any stored parameter is added, so the device is given
    // an empty parameter set, and the stored parameters are then added to whatever set it left. An
    // unsupported program refuses the variant at once.
    if (renderer == 13)
    {
        EnsureGpuProgram();
        GpuProgram* program = GetGpuProgram();
        if (program != nullptr && !program->IsSupported())
            return false;
    }

    // Sources come from files: a channel outside the fourteen vertex inputs binds nothing.
    for (const ShaderBindChannel& channel : sp.m_Channels.m_Channels)
        if (channel.source >= 0 && channel.source < kVertexInputChannelCount && channel.target >= kTexCoordTargetFirst &&
            channel.target <= kTexCoordTargetLast)
            m_TexCoordTargets[channel.source] = channel.target - kTexCoordTargetFirst;
    // The mask is no longer -1 if EnsureGpuProgram above took one from the device, and that one is
    // then kept.
    if (m_VertexInputMask == -1)
    {
        // These renderers get a mask rebuilt from the bound channels, one bit per source: sources
        // 0 and 3 give 1 | 8 = 9. The others take the stored m_SourceMap unchanged.
        if (renderer == 2 || renderer == 14 || renderer == 18 || renderer == 23)
        {
            int32_t mask = 0;
            for (const ShaderBindChannel& channel : sp.m_Channels.m_Channels)
                if (channel.target != -1 && channel.source >= 0 && channel.source < kVertexInputChannelCount)
                    mask |= int32_t(1) << channel.source;
            m_VertexInputMask = mask;
        }
        else
            m_VertexInputMask = sp.m_Channels.m_SourceMap;
    }

    GpuProgramParameters& params = *m_Parameters;
    UsedPropertyList* used = m_PassProperties;
    // The two indices before the property list say where a parameter lives: -1 and -1 outside any
    // buffer, cbIndex and -1 directly in a buffer, both set for a struct member. That is why a
    // buffer or struct is added before its contents.
    for (const VectorParameter& p : sp.m_VectorParams)
        params.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, -1, -1, used);
    for (const MatrixParameter& p : sp.m_MatrixParams)
        params.AddMatrixParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4, -1, -1, used);
    for (const ConstantBuffer& cb : sp.m_ConstantBuffers)
    {
        // Rounds up to a multiple of 16: 20 becomes 32, 32 stays 32, and a negative size counts as
        // 0.
        const uint32_t size = (uint32_t(cb.m_Size < 0 ? 0 : cb.m_Size) + 15u) & ~15u;
        // Stays -1 when no binding has the buffer's name; otherwise the first match counts.
        int bindIndex = -1;
        for (const BufferBinding& binding : sp.m_ConstantBufferBindings)
            if (binding.m_Name == cb.m_Name)
            {
                bindIndex = binding.m_Index;
                break;
            }
        const int cbIndex = params.AddConstantBuffer(cb.m_Name.c_str(), size, bindIndex, ConstantBufferKind(cb.m_Name, size, renderer, shader));
        if (IsGfxDevice())
            GetGfxDevice().UpdateConstantBuffer(FastPropertyName::Make(cb.m_Name.c_str()), nullptr, int(size));
        for (const MatrixParameter& p : cb.m_MatrixParams)
            params.AddMatrixParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4, cbIndex, -1, used);
        for (const VectorParameter& p : cb.m_VectorParams)
            params.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, cbIndex, -1, used);
        for (const StructParameter& s : cb.m_StructParams)
        {
            const int structIndex = params.AddStruct(cbIndex, s.m_Name.c_str(), s.m_Index, s.m_StructSize, s.m_ArraySize);
            for (const VectorParameter& p : s.m_VectorMembers)
                params.AddVectorParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, cbIndex, structIndex, used);
            for (const MatrixParameter& p : s.m_MatrixMembers)
                params.AddMatrixParam(p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4, cbIndex, structIndex, used);
        }
    }
    for (const TextureParameter& p : sp.m_TextureParams)
        params.AddTextureParam(p.m_Name.c_str(), p.m_Index, p.m_SamplerIndex, p.m_MultiSampled, p.m_Dim, used);
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // A count equal to the limit still passes; one more refuses the variant. CreateFromSerialized
    // then deletes the object, so the parameters already added need no undoing.
    if (int(sp.m_TextureParams.size()) > caps.maxTextureUnits)
    {
        LogMessageOnce(Format("Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.",
                           ShaderNameForMessages(shader).c_str(), int(sp.m_TextureParams.size()), caps.maxTextureUnits),
                    kScriptingWarning, InstanceIDOf(shader));
        return false;
    }
    for (const UAVParameter& p : sp.m_UAVParams)
        params.AddUAVParam(p.m_Name.c_str(), p.m_Index, used, p.m_OriginalIndex);
    if (int(sp.m_UAVParams.size()) > caps.maxRandomWriteTargets)
    {
        LogMessageOnce(Format("Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.",
                           ShaderNameForMessages(shader).c_str(), int(sp.m_UAVParams.size()), caps.maxRandomWriteTargets),
                    kScriptingWarning, InstanceIDOf(shader));
        return false;
    }
    for (const SamplerParameter& sampler : sp.m_Samplers)
        params.AddSampler(sampler.sampler, uint32_t(sampler.bindPoint));
    for (const BufferBinding& p : sp.m_BufferParams)
        params.AddBufferParam(p.m_Name.c_str(), p.m_Index, 1, used);
    // Comes last, once the parameters are all in.
    params.PrepareLayout();
    return true;
}

// Tests the pointer without the lock, then again under the mutex, so threads racing here make one
// program and later calls stay cheap. If there is no device, or creation gives null, the members
// are left as they were and the code is kept, so a later call can try again.
void SubProgram::EnsureGpuProgram()
{
    if (m_GpuProgram.load(std::memory_order_acquire) != nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_CreateMutex);
    // Relaxed order is enough here, because the mutex already makes another creator's store
    // visible.
    if (m_GpuProgram.load(std::memory_order_relaxed) != nullptr)
        return;
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    GpuProgramCreateRecord record;
    record.parameters = *m_Parameters;
    record.debugName = m_DebugName;
    for (int w = 0; w < 4; ++w)
        record.keywords[w] = m_Keywords.GetWord(w);
    record.vertexInputWord = m_VertexInputMask;
    // The byte count is that of the destination, so m_TexCoordTargets must be at least as large.
    memcpy(record.vertexInputs, m_TexCoordTargets, sizeof(record.vertexInputs));
    // The range test protects the shift: shifting a 32-bit value by a negative count or by 32 and
    // more is undefined.
    record.compilerExtension = m_GpuProgramType >= 0 && m_GpuProgramType < 32 && IsShaderCompilerExtensionProgramTypeSupported(1u << m_GpuProgramType);
    // The code's bytes as stored (a Metal blob holds zeros); the copy ends in a zero byte, so
    // a text program also ends at the text's end.
    core::string code;
    if (!m_Code.empty())
        code.assign(reinterpret_cast<const char*>(m_Code.data()), m_Code.size());
    GpuProgram* program = device.CreateGpuProgram(m_GpuProgramType, code.c_str(), code.size(), record);
    if (program == nullptr)
        return;
    // An unsupported program is stored too, only without a name. A non-null GetGpuProgram
    // therefore does not mean the program can run; IsSupported tells.
    if (program->IsSupported())
        device.SetGpuProgramName(program, record.debugName.c_str());
    memcpy(program->m_VertexInputs, m_TexCoordTargets, sizeof(program->m_VertexInputs));
    m_DebugName = record.debugName;
    // Appended as reported, without looking for ids the list already holds.
    if (m_PassProperties != nullptr)
        m_PassProperties->insert(m_PassProperties->end(), record.reportedPropertyIDs.begin(), record.reportedPropertyIDs.end());
    // Replaces the whole parameter set when the device supplies one; nothing is merged, so earlier
    // entries survive only if that set has them.
    if (record.createdParameters != nullptr)
        *m_Parameters = *record.createdParameters;
    if (record.vertexInputWord != -1)
        m_VertexInputMask = record.vertexInputWord;
    m_Code.clear();
    m_Code.shrink_to_fit();
    m_DebugName.clear();
    m_DebugName.shrink_to_fit();
    // Published last and with release order, so a thread whose acquire load sees the pointer also
    // sees the parameters, the mask and the emptied code written above. An earlier store would let
    // it read them in the middle of the change.
    m_GpuProgram.store(program, std::memory_order_release);
}
}

void GfxDevice::DestroySubProgram(Tessik::SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    // Emptying the pointer first means the destructor, run by the delete below, finds null and
    // does not destroy the program a second time.
    GpuProgram* program = subProgram->m_GpuProgram.exchange(nullptr, std::memory_order_acq_rel);
    DestroyGpuProgram(program);
    ZELKO_DELETE(subProgram, kMemShader);
}
