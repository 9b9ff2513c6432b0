#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedPass.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"

namespace Tessik
{
namespace
{
const int kPassGroups[kShaderPassTypeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5, 6, 6};
constexpr int kPassTypeNeverExecuted = 13;

// Creates the stage program with every variant this device can use; the first variant made gets
// its GPU program at once so an unsupported first variant is caught at load.
Program* CreateProgram(const SerializedProgram& serialized, int stage, int gpuProgramID, std::vector<int32_t>& used, const Shader* shader)
{
    Program* program = ZELKO_NEW(Program, kMemShader)(kMemShader, int(serialized.m_SubPrograms.size()), stage);
    program->SetGpuProgramID(gpuProgramID);
    bool first = true;
    for (const SerializedSubProgram& sp : serialized.m_SubPrograms)
    {
        SubProgram* subProgram = SubProgram::CreateFromSerialized(sp, &used, shader);
        if (subProgram == nullptr)
            continue;
        if (first)
            subProgram->EnsureGpuProgram();
        first = false;
        program->AddSubProgram(subProgram);
    }
    program->UpdateShadowVariantFlag();
    return program;
}
}

int GetPassType(const TagMap& tags, int def)
{
    const ShaderTagID value = FindTag(tags, gShaderTagLightMode);
    if (value.id == 0)
        return def;
    for (int i = 0; i < kShaderPassTypeCount; ++i)
        if (PassLightModeTagIDs[i] == value)
            return i;
    return kPassTypeNeverExecuted;
}

int GetPassGroup(int passType)
{
    return passType >= 0 && passType < kShaderPassTypeCount ? kPassGroups[passType] : 6;
}

ShaderTagID FindTag(const TagMap& tags, ShaderTagID name)
{
    TagMap::const_iterator it = tags.find(name);
    return it != tags.end() ? it->second : ShaderTagID();
}

Pass::Pass(Kind kind, int passType)
    : m_State(passType), m_Name(kMemString), m_Kind(kind), m_RefCount(1), m_Flags(0), m_HasInstancingVariant(false),
      m_HasProceduralInstancingVariant(false)
{
}

void Pass::Release()
{
    if (--m_RefCount > 0)
        return;
    Pass* self = this;
    ZELKO_DELETE(self, kMemShader);
}

Pass* Pass::CreateFromSerialized(const SerializedPass& serialized, const Shader* shader)
{
    TagMap tags = serialized.m_State.m_Tags.tags;
    if (serialized.m_State.lighting && FindTag(tags, gShaderTagLightMode).id == 0)
        tags[gShaderTagLightMode] = gShaderTagVertex;
    Pass* pass = ZELKO_NEW(Pass, kMemShader)(kKindNormal, GetPassType(tags, 0));
    pass->m_Tags = tags;
    pass->m_HasInstancingVariant = serialized.m_HasInstancingVariant;
    pass->m_HasProceduralInstancingVariant = serialized.m_HasProceduralInstancingVariant;
    pass->m_Name = serialized.m_State.m_Name;
    pass->m_State.SetGpuProgramID(serialized.m_State.gpuProgramID);
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
    {
        if ((serialized.m_ProgramMask & (1u << stage)) == 0)
            continue;
        Program* program = CreateProgram(serialized.m_Programs[stage], stage, serialized.m_State.gpuProgramID, pass->m_UsedPropertyIds, shader);
        pass->m_State.SetProgram(stage, program);
        program->Release();
    }
    return pass;
}

Pass* Pass::CreateGrabPass(const SerializedPass& serialized)
{
    Pass* pass = ZELKO_NEW(Pass, kMemShader)(kKindGrab, GetPassType(serialized.m_Tags.tags, 0));
    pass->m_Name = serialized.m_Name;
    pass->m_Tags = serialized.m_Tags.tags;
    if (!serialized.m_TextureName.empty())
        pass->m_GrabTextureName = FastPropertyName(FastPropertyName::Make(serialized.m_TextureName.c_str()));
    return pass;
}
}
