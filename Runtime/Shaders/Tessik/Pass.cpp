/*
 * Builds passes from serialized shader data, classifies them by their tags and binds them for
 * draws. CreateFromSerialized copies state and tags, derives the pass type, then makes one Program
 * for each stage in the mask and hands it to the pass's ShaderState, which later does the binding
 * of a normal pass. Grab passes get no programs and work through the function pointers in
 * PassHooks. The pass type and flags are derived from the tag map and stored, so after an edit of
 * the tags they stay as they were until UpdatePassType runs.
 */
#include "Runtime/Shaders/Tessik/Pass.h"
#include <cstring>
#include <xxhash.h>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedPass.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace Tessik
{
namespace
{
// Indexed by pass type, so the order must match PassLightModeTagIDs, whose index GetPassType
// returns. Types 2 and 3 share group 1, and the deferred type 10 is alone in group 4.
const int kPassGroups[kShaderPassTypeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5, 6, 6};
constexpr int kPassTypeDeferred = 10;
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
        // AddSubProgram can reject only a variant whose GPU program already exists, which is why
        // this call comes before it. A variant without one is accepted untested and checked when a
        // lookup first chooses it. Entries that gave null do not use up the first turn.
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
    // The count starts at 1 for the creator. With two AddRef calls it stands at 3, and the third
    // Release deletes the pass, after which no member may be touched.
    if (--m_RefCount > 0)
        return;
    Pass* self = this;
    ZELKO_DELETE(self, kMemShader);
}

Pass* Pass::CreateFromSerialized(const SerializedPass& serialized, const Shader* shader)
{
    const TagMap& stateTags = serialized.m_State.m_Tags.tags;
    // Tested before anything is allocated, so the null return leaves nothing to free.
    if (!GraphicsCaps::Instance().hasDeferredShading && FindTag(stateTags, gShaderTagLightMode) == PassLightModeTagIDs[kPassTypeDeferred])
        return nullptr;
    Pass* pass = ZELKO_NEW(Pass, kMemShader)(kKindNormal, 0);
    pass->m_State.InitFromSerialized(serialized.m_State, pass->m_UsedPropertyIds);
    pass->m_Tags = stateTags;
    // A lit pass without the tag gets the vertex value. This must precede the type computation
    // below, which would otherwise find no tag and fall back to 0. Only the pass's copy of the
    // tags changes, not the serialized data.
    if (serialized.m_State.lighting && FindTag(pass->m_Tags, gShaderTagLightMode).id == 0)
        pass->m_Tags[gShaderTagLightMode] = gShaderTagVertex;
    pass->m_State.SetPassType(Tessik::GetPassType(pass->m_Tags, 0));
    pass->m_HasInstancingVariant = serialized.m_HasInstancingVariant;
    pass->m_HasProceduralInstancingVariant = serialized.m_HasProceduralInstancingVariant;
    pass->m_Name = serialized.m_State.m_Name;
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
    {
        // Bit n of the mask stands for stage n: a mask of 6 builds stages 1 and 2, the vertex and
        // fragment programs, and leaves the other slots without one.
        if ((serialized.m_ProgramMask & (1u << stage)) == 0)
            continue;
        Program* program = CreateProgram(serialized.m_Programs[stage], stage, serialized.m_State.gpuProgramID, pass->m_UsedPropertyIds, shader);
        pass->m_State.SetProgram(stage, program);
        // Gives up the builder's own reference; from here the state's slot is what holds the
        // program.
        program->Release();
    }
    // Has to wait until every stage is in place, because a keyword set that failed in one stage is
    // taken out of the others too.
    pass->m_State.RemoveFailedVariants();
    return pass;
}

// Flags are rebuilt from zero, so a word removed from a tag also clears its flag. The create
// functions leave the flags at 0; they are set only here.
void Pass::UpdatePassType()
{
    m_State.SetPassType(Tessik::GetPassType(m_Tags, 0));
    auto tagContains = [this](ShaderTagID name, const char* word) {
        const ShaderTagID value = FindTag(m_Tags, name);
        if (value.id == 0)
            return false;
        core::string text = GetShaderTagName(value);
        // Folding ASCII letters to upper case makes the match ignore case, so the words passed in
        // must be upper case. The search accepts the word anywhere in the value: "OnlyDirectional"
        // matches, and so does a longer text containing it.
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return text.find(word) != core::string::npos;
    };
    m_Flags = 0;
    if (tagContains(gShaderTagRequireOptions, "SOFTVEGETATION"))
        m_Flags |= kFlagSoftVegetation;
    if (tagContains(gShaderTagPassFlags, "ONLYDIRECTIONAL"))
        m_Flags |= kFlagOnlyDirectional;
}

uint32_t Pass::ComputeValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& sheet)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The address itself is hashed, so two passes with equal values still feed different bytes. It
    // also means the result is meaningful only within this run and while the pass lives.
    const Pass* self = this;
    bytes.resize_uninitialized(sizeof(self) + sizeof(keywords));
    memcpy(bytes.data(), &self, sizeof(self));
    memcpy(bytes.data() + sizeof(self), &keywords, sizeof(keywords));
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
    {
        // Stages are visited in fixed order and share one buffer, so equal inputs give equal
        // bytes. The lookup may create a GPU program and fill the program's cache, so the
        // threading rule for lookups applies here as well.
        Program* program = m_State.GetProgram(stage);
        if (program == nullptr)
            continue;
        int status = Program::kStatusOK;
        if (SubProgram* subProgram = program->GetMatchingSubProgram(keywords, nullptr, status))
            subProgram->GetParameters().FillValues(sheet, bytes);
    }
    return XXH32(bytes.data(), bytes.size(), 0x8F37154Bu);
}

bool Pass::IsSupported(const core::string& shaderName) const
{
    if (m_Kind == kKindUse)
        return false;
    if (m_Kind == kKindGrab)
        return GraphicsCaps::Instance().npotRenderTextureSupport > 0;
    // Answered before the program check, so a pass with an unknown light mode counts as supported
    // and prints no warning even without programs.
    if (m_State.GetPassType() == kPassTypeNeverExecuted)
        return true;
    // Stage 1 is vertex and stage 2 fragment. When both are absent only the vertex one is
    // reported.
    const char* missing = m_State.GetProgram(1) == nullptr ? "vertex" : (m_State.GetProgram(2) == nullptr ? "fragment" : nullptr);
    if (missing != nullptr)
    {
        PrintfConsole("WARNING: Shader ");
        PrintfConsole("Unsupported: '%s' - Pass '%s' has no %s shader\n", shaderName.c_str(), m_Name.c_str(), missing);
        return false;
    }
    return m_State.IsBlendSupported();
}

int Pass::BindForDraw(int32_t stateKey, const ShaderPropertySheet* material, ShaderContext& context, Shader* shader, GrabSet* grabSet,
                      SubProgramSet* out, const RenderStateOverride* stateOverride, AppliedPass* applied)
{
    GetGfxDevice().AddBatchStatistic();
    if (m_Kind == kKindNormal)
        return m_State.ApplyForDraw(stateKey, material, context, shader, out, stateOverride, applied);
    // From here on the pass is not a normal one, so a record left by an earlier bind must not be
    // taken for this one.
    if (applied != nullptr)
        applied->valid = false;
    // A grab pass copies the target for the passes after it: with the render loop's prepared
    // grabs, or at once for the current camera. Like other kinds it binds no programs.
    if (m_Kind == kKindGrab)
    {
        const PassHooks& hooks = GetPassHooks();
        if (grabSet != nullptr)
        {
            if (hooks.bindPreparedGrab != nullptr)
                hooks.bindPreparedGrab(m_GrabTextureName, context, *grabSet);
        }
        else if (hooks.grabNow != nullptr)
            hooks.grabNow(m_GrabTextureName, context);
    }
    // Cleared so that the caller does not go on with the programs of the previous draw.
    if (out != nullptr)
        *out = SubProgramSet();
    return -1;
}

PassHooks& GetPassHooks()
{
    // A function-local static is constructed on the first call, so hooks can be installed from
    // static initialisers in any order before main.
    static PassHooks hooks;
    return hooks;
}

Pass* Pass::CreateGrabPass(const SerializedPass& serialized)
{
    Pass* pass = ZELKO_NEW(Pass, kMemShader)(kKindGrab, Tessik::GetPassType(serialized.m_Tags.tags, 0));
    pass->m_Name = serialized.m_Name;
    pass->m_Tags = serialized.m_Tags.tags;
    // An unnamed grab keeps the default-constructed name, which is what the hooks then receive.
    if (!serialized.m_TextureName.empty())
        pass->m_GrabTextureName = FastPropertyName(FastPropertyName::Make(serialized.m_TextureName.c_str()));
    return pass;
}
}
