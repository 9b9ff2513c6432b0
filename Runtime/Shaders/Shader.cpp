/*
 * Carries a shader asset from its stored form to the model it draws with. A read fills the parsed
 * form, the program blob and the dependencies and marks the shader for parsing. The after-load
 * step, or an earlier lookup by another shader, then builds the runtime model, frees the source
 * data and recomputes what is derived from the model. A shader whose model cannot be built borrows
 * one shared error model, so releasing a model must tell borrowed from owned. Shaders whose
 * programs fail while drawing are queued and moved to the error model in one later pass.
 */
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Runtime/GfxDevice/DrawTrace.h"
#include "Runtime/Utilities/RunBeforeMain.h"

RTTI Shader::s_TypeRecord;

namespace
{
// Process-wide state of the shader asset: the built-in error and clear shaders, the error model,
// the global maximum LOD and the two queues of shaders whose programs failed while drawing.
// Main thread.
Shader* s_ErrorShader = nullptr;
// Shared by many shaders at once. A shader giving up its model merely forgets this one;
// CleanupBuiltinShaders is the place that deletes it.
Tessik::IntShader* s_ErrorRuntimeShader = nullptr;
Shader* s_ClearShader = nullptr;
bool s_MaximumLODInitialized = false;
// The largest signed 32-bit value, so no LOD number can exceed it.
int32_t s_GlobalMaximumLOD = 2147483647;
// Both queues hold instance IDs rather than pointers: a shader may be destroyed while it waits,
// and an ID that no longer resolves is skipped.
dynamic_array<int32_t>* s_ReplacementList = nullptr;
dynamic_array<int32_t>* s_RecheckList = nullptr;

void CreateQueueLists(void*)
{
    s_ReplacementList = ZELKO_NEW(dynamic_array<int32_t>, kMemShader)(kMemShader);
    s_RecheckList = ZELKO_NEW(dynamic_array<int32_t>, kMemShader)(kMemShader);
}

void DestroyQueueLists(void*)
{
    ZELKO_DELETE(s_ReplacementList, kMemShader);
    ZELKO_DELETE(s_RecheckList, kMemShader);
}
InitCleanupRegistry::Node s_QueueNode;
RegisterInitCleanup s_QueueRegistration(s_QueueNode, &CreateQueueLists, &DestroyQueueLists, 0);

void InitializeMaximumLOD()
{
    if (s_MaximumLODInitialized)
        return;
    s_MaximumLODInitialized = true;
    s_GlobalMaximumLOD = 2147483647;
}

Shader* FetchBuiltinShader(const char* name)
{
    return GetBuiltinResourceManager().GetResource<Shader>(core::string(name));
}

Shader* ResolveShader(int32_t instanceID)
{
    return dynamic_pptr_cast<Shader>(Object::IDToPointer(instanceID));
}

// Clearing alone would keep the capacity; shrinking gives the memory back while the list object
// stays usable for the next failures.
void FreeList(dynamic_array<int32_t>* list)
{
    if (list == nullptr)
        return;
    list->clear();
    list->shrink_to_fit();
}
}

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RuntimeShader(s_ErrorRuntimeShader), m_ShadowCasterPass(nullptr), m_ShadowCasterPassIndex(0),
      m_ProgramBlob(kMemShader), m_Dependencies(kMemShader), m_ShaderIsBaked(false), m_NeedsParse(false), m_BuildingRuntimeModel(false),
      m_ParsedForm(ZELKO_NEW_ALIGNED(SerializedShader, kMemShader, 16)()), m_TextureProperties(kMemShader)
{
    // Null here means that no error model has been set yet, as for shaders made before the error
    // shader itself.
    if (m_RuntimeShader == nullptr)
    {
        InitializeMaximumLOD();
        m_RuntimeShader = s_ErrorRuntimeShader;
    }
    // A shader created off the main thread keeps an empty texture list and no shadow caster pass
    // until UpdateDerivedState runs for it later.
    if (mode != kCreateObjectFromNonMainThread)
        UpdateDerivedState();
    else
        UpdateHashInputIds();
}

Shader::~Shader()
{
    // Forgetting the pointer makes the next GetErrorShader fetch the shader again instead of
    // handing out a destroyed one. The shared model is left alone, because other shaders may still
    // borrow it.
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    ReleaseRuntimeShader();
    ReleaseParsedForm();
}

void Shader::ReleaseRuntimeShader()
{
    // Deleting the error model here would pull it from under the other shaders that borrow it.
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_ErrorRuntimeShader)
        ZELKO_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    // With model and pass both null this empties the ID list, so no IDs of the released model
    // remain.
    UpdateHashInputIds();
}

void Shader::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    ReleaseRuntimeShader();
    ReleaseParsedForm();
    Material::ReplaceShaderInAllMaterials(this);
}

void Shader::ReleaseParsedForm()
{
    if (m_ParsedForm != nullptr)
        ZELKO_DELETE(m_ParsedForm, kMemShader);
}

// The parsed name wins while the form exists. CreateFromParsedForm copies it to m_Name before
// freeing the form, so the answer stays the same across the build.
const core::string& Shader::GetShaderName() const
{
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        return m_ParsedForm->m_Name;
    return m_Name;
}

namespace
{
// The compressed per-platform program tables. A loaded shader keeps none of them: they live for
// one transfer and are written empty.
template<class TransferFunction>
void TransferProgramBlobTables(TransferFunction& transfer, ShaderProgramBlobTables& tables)
{
    transfer.Transfer(tables.platforms, "platforms");
    transfer.Align();
    transfer.Transfer(tables.offsets, "offsets");
    transfer.Align();
    transfer.Transfer(tables.compressedLengths, "compressedLengths");
    transfer.Align();
    transfer.Transfer(tables.decompressedLengths, "decompressedLengths");
    transfer.Align();
    transfer.Transfer(tables.compressedBlob, "compressedBlob");
    transfer.Align();
}

// The renderer whose programs a read keeps: the executing device's, the null renderer's without one.
int RendererOfRealDevice()
{
    return IsGfxDevice() && IsRealGfxDevicePresent() ? GetRealGfxDevice().GetRenderer() : int(kGfxRendererNull);
}
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (m_ParsedForm != nullptr)
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
    else if constexpr (TransferFunction::kTransferKind == kTransferKindTypeTree)
    {
        // Describing the fields attaches nothing: a released form stays released until written.
        SerializedShader described;
        transfer.Transfer(described, "m_ParsedForm");
    }
    else
    {
        // Copying writes the shader and reads it back; its source is gone once the runtime model
        // exists, so the copy gets an empty form and, with no subshaders, the error shader.
        if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryWrite)
            ErrorStringObject(Format("Trying to clone shader (%s) at runtime.\nAs we unload shader source data after loading it, we cannot "
                                     "create a copy, so error shader will be used instead.",
                                     GetShaderName().c_str())
                                  .c_str(),
                              GetInstanceID());
        // Reads need this too: the form was freed when the model was built, so loading the same
        // object again must have a new one to read into.
        m_ParsedForm = ZELKO_NEW_ALIGNED(SerializedShader, kMemShader, 16)();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
    }
    ShaderProgramBlobTables tables;
    TransferProgramBlobTables(transfer, tables);
    // The parsed form has been transferred by now, so GetShaderName can already give the incoming
    // name. The kept programs stay in m_ProgramBlob until CreateFromParsedForm has built the
    // model.
    if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryRead || TransferFunction::kTransferKind == kTransferKindSafeRead)
        ReadShaderProgramBlob(tables, RendererOfRealDevice(), GetShaderName(), m_ProgramBlob);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_NonModifiableTextures, "m_NonModifiableTextures");
    // A written shader is always baked: its names are resolved as stored.
    bool baked = TransferFunction::kIsWriting ? true : m_ShaderIsBaked;
    // Going through a local lets a write store true without changing this shader's own flag.
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        m_ShaderIsBaked = baked;
        // What was read becomes the runtime model at the next after-load step.
        m_NeedsParse = true;
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(Shader)

bool Shader::GetProgramBlobEntry(uint32_t index, const uint8_t** data, uint32_t* length) const
{
    // The blob is filled by a read and emptied at the end of CreateFromParsedForm, so entries have
    // to be fetched between the two.
    return FindProgramBlobEntry(m_ProgramBlob, index, data, length);
}

// Visits just the references. Sending a remap through Transfer would allocate an empty parsed form
// for a shader whose form has been freed.
void Shader::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    for (auto& entry : m_NonModifiableTextures)
        transfer.Transfer(entry.second, "second");
}

void Shader::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // This is the usual case for a shader that another one named first: PrepareForUse has already
    // built it, and building again would find no parsed form.
    if (!m_NeedsParse && m_RuntimeShader != nullptr)
        return;
    CreateFromParsedForm();
    UpdateDerivedState();
}

void Shader::OnAfterLoadThreaded()
{
    Super::OnAfterLoadThreaded();
    // The error model borrowed in the constructor is only forgotten, not freed. A null model also
    // makes OnAfterLoad go on to build, as its early return needs a model.
    if (m_RuntimeShader != nullptr && m_RuntimeShader == s_ErrorRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        UpdateHashInputIds();
        m_NeedsParse = true;
    }
}

void Shader::CreateFromParsedForm()
{
    // Cleared up front, so a failed build is not tried again: the source is freed below and the
    // shader stays on the error model until new data is read.
    m_NeedsParse = false;
    ReleaseRuntimeShader();
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        m_Name = m_ParsedForm->m_Name;
    Tessik::IntShader* created = nullptr;
    if (m_ParsedForm != nullptr)
    {
        // The flag must span the whole call, since looking up fallbacks, use passes and
        // dependencies can lead back to this shader, and PrepareForUse refuses it while the flag
        // is set.
        m_BuildingRuntimeModel = true;
        created = Tessik::CreateIntShader(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, this);
        m_BuildingRuntimeModel = false;
    }
    // The source goes whether or not the build succeeded. A second call without a fresh read
    // therefore has no form, creates nothing and puts the shader on the error model.
    ReleaseParsedForm();
    m_ProgramBlob.clear();
    m_ProgramBlob.shrink_to_fit();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (created != nullptr)
    {
        m_RuntimeShader = created;
        UpdateHashInputIds();
        return;
    }
    PrintfConsole("WARNING: Shader Unsupported: '%s' - Setting to default shader.\n", m_Name.c_str());
    // Borrowed, and possibly null if no error model has been set; the query methods below answer
    // for a null model.
    m_RuntimeShader = s_ErrorRuntimeShader;
    UpdateHashInputIds();
}

void Shader::UpdateDerivedState()
{
    m_TextureProperties.clear();
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPassIndex = 0;
        m_ShadowCasterPass = nullptr;
        UpdateHashInputIds();
        return;
    }
    // The error model was finished by its own shader; it is shared, never recomputed.
    if (m_RuntimeShader != s_ErrorRuntimeShader || s_ErrorShader == this)
        m_RuntimeShader->PostLoad(this);
    // Comes after PostLoad so that the pass is taken from the finished model.
    FindShadowCasterPass();
    if (const ShaderPropertySheet* defaults = m_RuntimeShader->GetDefaultProperties())
        for (int i = defaults->GetRangeBegin(kShaderPropTexture); i < defaults->GetRangeEnd(kShaderPropTexture); ++i)
            m_TextureProperties.push_back(defaults->GetName(i));
}

void Shader::FindShadowCasterPass()
{
    int index = 0;
    m_ShadowCasterPass = m_RuntimeShader != nullptr ? m_RuntimeShader->FindShadowCasterPass(index) : nullptr;
    m_ShadowCasterPassIndex = index;
    UpdateHashInputIds();
}

// Builds the sorted union of the property IDs used by the shadow caster pass and by the model's
// states. Pass IDs 7, 3 and state IDs 3, 9 are joined to 7, 3, 3, 9, sorted to 3, 3, 7, 9 and
// reduced to 3, 7, 9. Sorting must come first because std::unique drops only neighbouring
// duplicates. Code that changes the model or the pass has to call this again.
void Shader::UpdateHashInputIds()
{
    m_HashInputIds.clear();
    if (m_ShadowCasterPass != nullptr)
        m_HashInputIds = m_ShadowCasterPass->GetUsedPropertyIds();
    if (m_RuntimeShader != nullptr)
        m_HashInputIds.insert(m_HashInputIds.end(), m_RuntimeShader->GetStatePropertyIds().begin(), m_RuntimeShader->GetStatePropertyIds().end());
    std::sort(m_HashInputIds.begin(), m_HashInputIds.end());
    m_HashInputIds.erase(std::unique(m_HashInputIds.begin(), m_HashInputIds.end()), m_HashInputIds.end());
}

bool Shader::IsSupported() const
{
    // A plain pointer comparison, so the error shader itself answers false: the shared model is
    // its own.
    return m_RuntimeShader != s_ErrorRuntimeShader;
}

int Shader::GetActivePassCount() const
{
    const Tessik::SubShader* active = m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShader() : nullptr;
    return active != nullptr ? active->GetPassCount() : 0;
}

int Shader::GetActiveSubShaderIndex() const
{
    // Without a model this gives 0, not the -1 of the two queries below, so 0 alone does not prove
    // that a subshader exists; GetActivePassCount is 0 in that case.
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShaderIndex() : 0;
}

int Shader::GetForwardSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetForwardSubShaderIndex() : -1;
}

int Shader::GetVertexLitSubShaderIndex(bool lightmapped) const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetVertexLitSubShaderIndex(lightmapped) : -1;
}

int Shader::GetDisableBatching() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetDisableBatching() : 0;
}

// The order of the tests is the priority: a subshader tagged to force no shadow casting yields
// null even if it has such a pass, then its own pass is used, then the one found for the whole
// shader. With two subshaders, index 2 or -1 yields null and passIndex 0.
Tessik::Pass* Shader::GetShadowCasterPass(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || size_t(subShaderIndex) >= m_RuntimeShader->GetSubShaders().size())
        return nullptr;
    const Tessik::SubShader& subShader = *m_RuntimeShader->GetSubShaders()[size_t(subShaderIndex)];
    if (Tessik::FindTag(subShader.GetTags(), gShaderTagForceNoShadowCasting) == gShaderTagTrue)
        return nullptr;
    if (subShader.GetShadowCasterPassIndex() >= 0)
    {
        passIndex = subShader.GetShadowCasterPassIndex();
        return subShader.GetPass(passIndex);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

// Returns the first subshader in list order whose tag has exactly this value, or -1 when none
// matches or there is no model.
int Shader::FindSubShaderWithTag(ShaderTagID name, ShaderTagID value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    const dynamic_array<Tessik::SubShader*>& subShaders = m_RuntimeShader->GetSubShaders();
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        const Tessik::TagMap& tags = subShaders[i]->GetTags();
        Tessik::TagMap::const_iterator it = tags.find(name);
        if (it != tags.end() && it->second == value)
            return int(i);
    }
    return -1;
}

// Without a model the caller still gets a sheet, newly made under its own label and the caller's
// to free.
ShaderPropertySheet* Shader::MakeDefaultPropertySheet(MemLabelId label) const
{
    if (m_RuntimeShader == nullptr)
        return ZELKO_NEW(ShaderPropertySheet, label)(label);
    return m_RuntimeShader->CreateDefaultPropertySheet(label);
}

// ---- Process-wide ----

Shader* Shader::GetErrorShader()
{
    // A failed fetch is not remembered, so each later call tries again until the shader is found.
    if (s_ErrorShader == nullptr)
        if (Shader* found = FetchBuiltinShader("Internal-ErrorShader.shader"))
            SetErrorShader(found);
    return s_ErrorShader;
}

void Shader::SetErrorShader(Shader* shader)
{
    // A new error shader's model replaces the old one, which no shader may keep borrowing.
    if (shader != nullptr && s_ErrorRuntimeShader != nullptr && shader->m_RuntimeShader != s_ErrorRuntimeShader)
        CleanupBuiltinShaders();
    // Must follow the cleanup above, which resets this pointer. The cleanup is skipped for a
    // shader already on the shared model, since it would delete the very model about to be kept.
    s_ErrorShader = shader;
    if (shader != nullptr && shader->m_RuntimeShader != nullptr)
        s_ErrorRuntimeShader = shader->m_RuntimeShader;
}

Shader* Shader::GetLoadedErrorShader()
{
    return s_ErrorShader;
}

Tessik::IntShader* Shader::GetErrorRuntimeShader()
{
    return s_ErrorRuntimeShader;
}

Shader* Shader::GetClearShader()
{
    if (s_ClearShader == nullptr)
        s_ClearShader = FetchBuiltinShader("Internal-Clear.shader");
    return s_ClearShader;
}

void Shader::SetClearShader(Shader* shader)
{
    s_ClearShader = shader;
}

void Shader::CleanupBuiltinShaders()
{
    if (s_ErrorRuntimeShader != nullptr)
    {
        // Shaders still borrowing the model forget it, so none frees it again later.
        dynamic_array<Object*> shaders(kMemTempAlloc);
        // The borrowers have to be detached before the delete below; afterwards their comparison
        // with the shared pointer could no longer tell borrowed from owned, and they would free
        // the model again.
        Object::FindObjectsOfType(Shader::GetTypeStatic(), shaders, false);
        for (Object* object : shaders)
        {
            Shader* shader = static_cast<Shader*>(object);
            if (shader->m_RuntimeShader == s_ErrorRuntimeShader)
            {
                shader->m_RuntimeShader = nullptr;
                shader->m_ShadowCasterPass = nullptr;
                shader->m_ShadowCasterPassIndex = 0;
                shader->UpdateHashInputIds();
            }
        }
        ZELKO_DELETE(s_ErrorRuntimeShader, kMemShader);
    }
    // The built-in shaders are not destroyed here, just forgotten; their getters fetch them again
    // on demand.
    s_ErrorShader = nullptr;
    s_MaximumLODInitialized = false;
    s_ClearShader = nullptr;
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

void Shader::QueueForReplacement()
{
    // Duplicates do no harm: by the second visit the shader is on the error model and is skipped.
    if (s_ReplacementList != nullptr)
        s_ReplacementList->push_back(GetInstanceID());
}

void Shader::QueueForRecheck()
{
    if (s_RecheckList != nullptr)
        s_RecheckList->push_back(GetInstanceID());
}

void Shader::ProcessQueuedShaders()
{
    if (s_ReplacementList == nullptr || s_RecheckList == nullptr || (s_ReplacementList->empty() && s_RecheckList->empty()))
        return;
    // Rechecks run first because they can add to the replacement list. A shader whose two
    // subshaders both turn out unsupported ends with none, is appended and gets the error model in
    // this same call.
    for (int32_t id : *s_RecheckList)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == s_ErrorRuntimeShader)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        // The remembered pass may have belonged to a subshader just removed, so it is looked up
        // again before anyone uses it.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        if (shader->m_RuntimeShader->GetSubShaders().empty())
            s_ReplacementList->push_back(id);
    }
    FreeList(s_RecheckList);
    for (int32_t id : *s_ReplacementList)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == s_ErrorRuntimeShader)
            continue;
        // The old model must be released before the pointer is overwritten, or nothing would be
        // left to free it by.
        shader->ReleaseRuntimeShader();
        shader->m_RuntimeShader = s_ErrorRuntimeShader;
        shader->UpdateHashInputIds();
    }
    FreeList(s_ReplacementList);
    // Called once after the whole batch, when the replaced shaders already have their new model.
    Material::ReplaceShaderInAllMaterials(nullptr);
}

void Shader::RegisterClass()
{
    RegisterObjectClassOf<Shader>("Shader", "", "Core", 48, kClassFlagNone);
}

namespace
{
// The draw trace names the bound pass's shader: the device knows shaders only by address.
const RunBeforeMain s_DrawTraceShaderNamerInstaller([] { SetDrawTraceShaderNamer([](const Shader* shader) { return shader->GetName(); }); });
}
