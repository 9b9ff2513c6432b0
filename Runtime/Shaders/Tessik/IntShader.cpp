/*
 * Builds and maintains the runtime model of a shader from its parsed form. Creation fills the
 * default properties, makes the subshaders, appends clones of the fallback's subshaders and then
 * drops those without a supported pass. PostLoad afterwards chooses among the remaining ones by
 * LOD, render pipeline and pass group, and takes the queue and batching settings from the active
 * one. The choices are stored as indexes into m_SubShaders, so a change to that list calls for
 * another PostLoad. The state hash and state object methods serve materials once the model is
 * built.
 */
#include "Runtime/Shaders/Tessik/IntShader.h"
#include <xxhash.h>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/TessikStartup.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace Tessik
{
namespace
{
// Clearing the list after the deletes leaves no dangling pointers, so a second call on the same
// list does nothing.
void DeleteSubShaders(dynamic_array<SubShader*>& list)
{
    for (SubShader*& subShader : list)
        ZELKO_DELETE(subShader, kMemShader);
    list.clear();
}
}

IntShader::IntShader()
    : m_SubShaders(kMemShader), m_RemovedSubShaders(kMemShader), m_ActiveSubShaderIndex(0), m_RenderQueue(kDefaultRenderQueue),
      m_MaximumLOD(-1), m_IgnoreProjector(false), m_DisableBatching(0), m_SubShaderFlags(0), m_StatePropertyIds(kMemDynamicArray),
      m_DefaultProperties(nullptr)
{
    // -1 means that no subshader draws the pass group; it holds until PostLoad makes its choice.
    for (int32_t& entry : m_SubShaderIndexForPassGroup)
        entry = -1;
}

IntShader::~IntShader()
{
    // The sheet is reference counted, so only this model's reference is given up; other holders
    // keep it alive.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    RemoveUnsupportedSubShaders();
    // A subshader is in one of the two lists at a time, because removal moves the pointer, so
    // nothing is deleted twice.
    DeleteSubShaders(m_RemovedSubShaders);
    DeleteSubShaders(m_SubShaders);
}

void IntShader::FillDefaultProperties(const SerializedShader& form)
{
    m_DefaultProperties = ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const SerializedProperty& property : form.m_PropInfo.m_Props)
    {
        FastPropertyName name;
        FastPropertyName::InitByName(name, property.m_Name.c_str());
        const bool gammaBit = (property.m_Flags & kSerializedPropertyFlagGamma) != 0;
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]);
        switch (property.m_Type)
        {
        case kSerializedPropertyColor:
        {
            // Colors count as gamma space unless they carry the linear flag alone: no flags give
            // gamma, linear gives 0, and both flags together give gamma again. Vectors and floats
            // work the other way round and need the gamma flag.
            const bool linearOnly = (property.m_Flags & kSerializedPropertyFlagLinear) != 0 && !gammaBit;
            m_DefaultProperties->SetVector(name, value, linearOnly ? 0 : ShaderPropertySheet::kFlagGammaSpace);
            break;
        }
        case kSerializedPropertyVector:
            m_DefaultProperties->SetVector(name, value, gammaBit ? ShaderPropertySheet::kFlagGammaSpace : 0);
            break;
        case kSerializedPropertyFloat:
        case kSerializedPropertyRange:
            // Floats and ranges use only the first of the four default values.
            m_DefaultProperties->SetFloat(name, gammaBit ? ShaderPropertySheet::kFlagGammaSpace : 0, property.m_DefValue[0]);
            break;
        case kSerializedPropertyTexture:
        {
            ShaderTextureDeclaration declaration;
            declaration.requiredDimension = property.m_DefTexture.m_TexDim;
            FastPropertyName::InitByName(declaration.defaultTextureName, property.m_DefTexture.m_DefaultName.c_str());
            m_DefaultProperties->AddTexture(TexturePropertyName(name), &declaration);
            break;
        }
        default:
            break;
        }
    }
}

IntShader* IntShader::CreateFromSerializedShader(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked,
                                                 Shader* owner)
{
    // Without baking the list starts empty; with it the caller's entries are left in place for the
    // lookups below.
    if (!baked)
        dependencies.clear();
    IntShader* shader = ZELKO_NEW(IntShader, kMemShader)();
    // A shader that names itself as its fallback is treated as having none, so ResolveFallback
    // returns at once.
    if (!form.m_FallbackName.empty() && form.m_FallbackName != form.m_Name)
        shader->m_FallbackName = form.m_FallbackName;
    shader->m_Name = form.m_Name;
    shader->m_CustomEditorName = form.m_CustomEditorName;
    for (const SerializedShaderDependency& dependency : form.m_Dependencies)
        shader->m_Dependencies.push_back(Dependency{dependency.from, dependency.to});
    shader->FillDefaultProperties(form);
    shader->m_SubShaders.reserve(form.m_SubShaders.size());
    // A subshader that cannot be created is left out, and later indexes count only those that
    // were.
    for (const SerializedSubShader& serialized : form.m_SubShaders)
        if (SubShader* subShader = SubShader::CreateFromSerialized(serialized, dependencies, baked, owner))
            shader->m_SubShaders.push_back(subShader);
    // Materials key their render state by the properties the passes' values read.
    for (SubShader* subShader : shader->m_SubShaders)
        for (int p = 0; p < subShader->GetPassCount(); ++p)
            subShader->GetPass(p)->GetState().CollectStateProperties(*shader->m_DefaultProperties, shader->m_StatePropertyIds);
    // The fallback has to come first: ResolveDependencies ends by removing unsupported subshaders,
    // and the appended clones must go through that too.
    shader->ResolveFallback(form, dependencies, baked);
    shader->ResolveDependencies(form, dependencies, baked);
    return shader;
}

// Tests the list after the fallback was added and the unsupported subshaders were removed, so a
// shader with no usable subshader of its own still succeeds through its fallback. The caller owns
// the returned model.
IntShader* CreateIntShader(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked, Shader* owner)
{
    IntShader* shader = IntShader::CreateFromSerializedShader(form, dependencies, baked, owner);
    if (!shader->GetSubShaders().empty())
        return shader;
    if (!form.m_DisableNoSubshadersMessage)
        PrintfConsole("ERROR: Shader %s\n", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    ZELKO_DELETE(shader, kMemShader);
    return nullptr;
}

void IntShader::PostLoad(const Shader* owner)
{
    // Everything derived is reset before it is computed, so the method can run again, for instance
    // after SetMaximumLOD, without keeping old results.
    m_SubShaderFlags = 0;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->UpdateFlags(owner);
        m_SubShaderFlags |= subShader->GetPerLightGroups();
    }
    // -1 means that the shader sets no limit of its own and the global one applies.
    const int32_t maxLOD = m_MaximumLOD == -1 ? Shader::GetGlobalMaximumLOD() : m_MaximumLOD;
    const core::string& pipeline = GetActiveRenderPipelineName();
    m_ActiveSubShaderIndex = -1;
    // For each pass group the first suitable subshader with a pass in that group wins, as the list
    // is in order of preference.
    for (int g = 0; g < kPassGroupCount; ++g)
    {
        m_SubShaderIndexForPassGroup[g] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            const SubShader& subShader = *m_SubShaders[i];
            if (subShader.GetPassCount() == 0 || subShader.GetLOD() > maxLOD)
                continue;
            const ShaderTagID pipelineTag = FindTag(subShader.GetTags(), gShaderTagRenderPipeline);
            // A subshader without the pipeline tag suits any pipeline; one with the tag must name
            // the active pipeline exactly.
            if (pipelineTag.id != 0 && GetShaderTagName(pipelineTag) != pipeline)
                continue;
            // Set before the pass group is tested, so the active subshader is the first one that
            // passes the LOD and pipeline tests, whichever groups it has.
            if (m_ActiveSubShaderIndex < 0)
                m_ActiveSubShaderIndex = int32_t(i);
            if ((subShader.GetPassGroupMask() & (1u << g)) != 0)
            {
                m_SubShaderIndexForPassGroup[g] = int32_t(i);
                break;
            }
        }
    }
    for (int g = 0; g < kPassGroupCount; ++g)
    {
        // A group is given up when a lower-numbered group found a more preferred subshader. Group
        // indexes of 1, -1, 0, -1, 2, -1 become 1, -1, 0, -1, -1, -1: group 4 loses to group 0,
        // while group 2 keeps index 0. Group 1 is never cleared itself but still counts against
        // later groups.
        if (g == 1 || m_SubShaderIndexForPassGroup[g] < 0)
            continue;
        for (int h = 0; h < g; ++h)
            if (m_SubShaderIndexForPassGroup[h] >= 0 && m_SubShaderIndexForPassGroup[h] < m_SubShaderIndexForPassGroup[g])
            {
                m_SubShaderIndexForPassGroup[g] = -1;
                break;
            }
    }
    // GetActiveSubShader uses the index without a range check, so -1 must not remain. When nothing
    // suited, the first subshader becomes the active one.
    if (m_ActiveSubShaderIndex < 0)
        m_ActiveSubShaderIndex = 0;

    // These defaults stand when the list is empty, and the queue also when the active subshader
    // reports -1 for having none of its own.
    m_RenderQueue = kDefaultRenderQueue;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    const SubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    // The subshader's flags parsed (and reported) its queue.
    if (active->GetRenderQueue() != -1)
        m_RenderQueue = active->GetRenderQueue();
    m_IgnoreProjector = FindTag(active->GetTags(), gShaderTagIgnoreProjector) == gShaderTagTrue;
    const ShaderTagID batching = FindTag(active->GetTags(), gShaderTagDisableBatching);
    // 1 turns batching off, 2 stands for the LOD fading value of the tag, and 0 covers any other
    // value or no tag.
    m_DisableBatching = batching == gShaderTagTrue ? 1 : (batching == gShaderTagLodFading ? 2 : 0);
}

void IntShader::ResolveFallback(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked)
{
    if (m_FallbackName.empty())
        return;
    // A fallback that is missing or has no model is only reported; the shader goes on with its own
    // subshaders.
    Shader* fallback = FindUsePassShader(m_FallbackName.c_str(), dependencies, baked);
    if (fallback == nullptr)
    {
        PrintfConsole("Shader '%s': fallback shader '%s' not found\n", form.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    const IntShader* model = fallback->GetRuntimeShader();
    if (model == nullptr)
    {
        PrintfConsole("Shader '%s': failed to set fallback shader '%s'\n", form.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    // Appending puts the fallback's subshaders after the shader's own, so the choice in PostLoad
    // prefers the shader's own when both suit.
    m_SubShaders.reserve(m_SubShaders.size() + model->m_SubShaders.size());
    for (const SubShader* subShader : model->m_SubShaders)
    {
        // Cloned because each model deletes the subshaders in its lists; a shared pointer would be
        // deleted twice.
        SubShader* copy = subShader->Clone();
        copy->MarkFromFallback();
        m_SubShaders.push_back(copy);
    }
}

void IntShader::ResolveDependencies(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked)
{
    // A dependency that is not found costs a console line and does not stop the load.
    for (const Dependency& dependency : m_Dependencies)
        if (FindUsePassShader(dependency.to.c_str(), dependencies, baked) == nullptr)
            PrintfConsole("Shader '%s': dependency '%s' shader '%s' not found\n", form.m_Name.c_str(), dependency.from.c_str(),
                          dependency.to.c_str());
    // Removal and deletion go together here, so the removed list is empty again when creation
    // ends.
    RemoveUnsupportedSubShaders();
    DeleteSubShaders(m_RemovedSubShaders);
}

void IntShader::RemoveUnsupportedSubShaders()
{
    // Walks from the back, so that an erase shifts only entries already visited. If B and C of A,
    // B, C are unsupported, the removed list receives C and then B.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses(m_Name))
            continue;
        m_RemovedSubShaders.push_back(m_SubShaders[i]);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
    // Keeps the active index inside the shortened list. The pass group indexes are not adjusted
    // here; PostLoad computes them anew.
    if (m_ActiveSubShaderIndex >= int32_t(m_SubShaders.size()))
        m_ActiveSubShaderIndex = 0;
}

// Searches all subshaders in order, not just the active one. The index is the pass's place within
// its own subshader, and it is 0 when nothing is found as well, so callers have to test the
// pointer.
Pass* IntShader::FindShadowCasterPass(int& index) const
{
    for (const SubShader* subShader : m_SubShaders)
        for (int p = 0; p < subShader->GetPassCount(); ++p)
            if (FindTag(subShader->GetPass(p)->GetTags(), gShaderTagLightMode) == gShaderTagShadowCaster)
            {
                index = p;
                return subShader->GetPass(p);
            }
    index = 0;
    return nullptr;
}

ShaderTagID IntShader::GetTag(ShaderTagID name, bool activeSubShaderOnly) const
{
    if (activeSubShaderOnly)
    {
        const SubShader* active = GetActiveSubShader();
        return active != nullptr ? FindTag(active->GetTags(), name) : ShaderTagID();
    }
    // The first subshader that has the tag decides, so a later one with another value is not seen.
    for (const SubShader* subShader : m_SubShaders)
    {
        TagMap::const_iterator it = subShader->GetTags().find(name);
        if (it != subShader->GetTags().end())
            return it->second;
    }
    return ShaderTagID();
}

int32_t IntShader::GetRenderQueue(int subShaderIndex) const
{
    // A subshader's own queue comes first. An index outside the list, or a queue of -1, gives the
    // shader's queue chosen in PostLoad.
    if (subShaderIndex >= 0 && size_t(subShaderIndex) < m_SubShaders.size() && m_SubShaders[size_t(subShaderIndex)]->GetRenderQueue() != -1)
        return m_SubShaders[size_t(subShaderIndex)]->GetRenderQueue();
    return m_RenderQueue;
}

ShaderPropertySheet* IntShader::CreateDefaultPropertySheet(MemLabelId label) const
{
    if (m_DefaultProperties == nullptr)
        return ZELKO_NEW(ShaderPropertySheet, label)(label);
    return ZELKO_NEW(ShaderPropertySheet, label)(label, *m_DefaultProperties);
}

uint32_t IntShader::ComputeStateHash(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const
{
    const size_t count = m_StatePropertyIds.size();
    if (count == 0)
        return 0;
    // Up to 499 values stay on the stack; more go to a temporary heap array, which may start
    // uninitialized because the loop below writes every element.
    constexpr size_t kOnStack = 499;
    float onStack[kOnStack];
    dynamic_array<float> onHeap(kMemTempAlloc);
    float* values = onStack;
    if (count > kOnStack)
    {
        onHeap.resize_uninitialized(count);
        values = onHeap.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        const PropertyValueRef found = LookupFloatValue(material, global, m_StatePropertyIds[i]);
        // A property that neither sheet supplies counts as 0, so the hash never reads an unset
        // element.
        values[i] = found.value != nullptr ? *static_cast<const float*>(found.value) : 0.0f;
    }
    // Hashes the bytes of the floats in the fixed order of m_StatePropertyIds, so equal values
    // give equal keys. 0.0 and -0.0 differ in their bytes and give different keys.
    return XXH32(values, count * sizeof(float), 0x8F37154Bu);
}

void IntShader::PrepareStateObjects(int32_t stateKey, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    // Covers all subshaders in the list, so the objects are in place when PostLoad later picks
    // another active one.
    for (SubShader* subShader : m_SubShaders)
        for (int p = 0; p < subShader->GetPassCount(); ++p)
            subShader->GetPass(p)->GetState().AddStateObjects(stateKey, material, global);
}
}
