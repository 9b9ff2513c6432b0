/*
 * Implements the material: a shader reference with its property values, keywords and tags. Values
 * live in two places: the saved properties, which are serialised, and the live sheet in a
 * reference-counted record, which drawing reads. BuildProperties makes the sheet from the shader's
 * defaults and the saved values, and EnsureBuilt runs it at first use. Since others may hold the
 * record, changing it normally starts with UnshareMaterialData. A write to a name that feeds the
 * shadow-caster or state hash marks the hashes dirty, and SetPass or RetainSharedData computes
 * them again before handing the data on.
 */
#include "Runtime/Shaders/Material.h"
#include <algorithm>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/RenderPipelineDefaults.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Material::s_TypeRecord;

namespace
{
// Hide flags of the engine's own materials: not saved, not shown, kept by the asset collection.
constexpr uint32_t kEngineMaterialHideFlags = 61;

Material* s_BlankMaterial = nullptr;
Material* s_StandardMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;
}

// The shared record starts out null and is made on demand, so code that can run early has to allow
// for its absence. The saved properties exist from here to the destructor and are used without a
// null check.
Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ShaderKeywords(kMemString), m_LightmapFlags(4), m_EnableInstancingVariants(false),
      m_DoubleSidedGI(false), m_CustomRenderQueue(-1), m_SavedProperties(ZELKO_NEW(ZelkoPropertySheet, kMemMaterial)()),
      m_SharedData(nullptr), m_Owner(0), m_ChangeCount(0)
{
}

Material::~Material()
{
    // CleanupBeforeDestroy sets the pointer to null after its release, so the reference is not
    // given back twice.
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    ZELKO_DELETE(m_SavedProperties, kMemMaterial);
}

void Material::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_SharedData == nullptr)
        return;
    // Holders of references never read the built flag; the material is done with the record.
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kFlagBuilt);
    m_SharedData->Release();
    m_SharedData = nullptr;
}

// Turns the fields just read into runtime state. The keyword string is parsed into the record, the
// instancing switch is mirrored in its flag, and the live sheet is dropped so that it gets built
// from the values now saved.
void Material::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    EnsureSharedData();
    UnshareMaterialData();
    ShaderKeywordSet::SetFromString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
    // The sheet and the built flag go together: with the flag left on, EnsureBuilt would accept
    // the emptied sheet as finished.
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kFlagBuilt);
    if (m_EnableInstancingVariants)
        m_SharedData->flags |= SharedMaterialData::kFlagInstancing;
    else
        m_SharedData->flags &= uint8_t(~SharedMaterialData::kFlagInstancing);
    // While the material's file is integrated no other object may be loaded: a shader not in
    // memory yet leaves the data unbuilt, and the first use builds it.
    if (m_Shader.GetInstanceID() == 0 || Object::FindObjectInMemory(m_Shader.GetInstanceID()) != nullptr)
        BuildProperties();
    SetChanged();
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(ResolveShader());
}

int64_t Material::GetRuntimeMemorySize() const
{
    int64_t size = Super::GetRuntimeMemorySize();
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        size += int64_t(m_SharedData->properties.GetSerializedSize()) + 152;
    return size;
}

// ---- Stored form ----

namespace
{
// Tag overrides are written in byte-wise order of their names; read, a later pair for a tag
// replaces an earlier one.
template<class TransferFunction>
void TransferTagOverrides(TransferFunction& transfer, SharedMaterialData* data)
{
    StoredNamedEntries<core::string> stored;
    if constexpr (TransferFunction::kIsWriting)
    {
        // The record is null when a material that never needed one is written; the stored list is
        // then empty.
        if (data != nullptr)
            for (const SharedMaterialData::TagOverride& entry : data->tagOverrides)
                stored.emplace_back(GetShaderTagName(entry.tag), GetShaderTagName(entry.value));
        // In memory the overrides are ordered by tag ID, so the order by name has to be made here.
        std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    transfer.Transfer(stored, "stringTagMap");
    if constexpr (TransferFunction::kIsReading)
    {
        data->tagOverrides.clear();
        for (auto& entry : stored)
        {
            const ShaderTagID tag = GetShaderTagID(entry.first.c_str());
            const ShaderTagID value = GetShaderTagID(entry.second.c_str());
            // Inserting at the position found keeps tagOverrides sorted by tag, which the binary
            // search for the next pair relies on.
            auto it = std::lower_bound(data->tagOverrides.begin(), data->tagOverrides.end(), tag,
                                       [](const SharedMaterialData::TagOverride& e, ShaderTagID key) { return e.tag < key; });
            if (it != data->tagOverrides.end() && it->tag == tag)
                it->value = value;
            else
                data->tagOverrides.insert(it, SharedMaterialData::TagOverride{tag, value});
        }
    }
}

template<class TransferFunction>
void TransferDisabledPasses(TransferFunction& transfer, SharedMaterialData* data)
{
    dynamic_array<core::string> stored(kMemTempAlloc);
    if constexpr (TransferFunction::kIsWriting)
        if (data != nullptr)
            for (ShaderTagID pass : data->disabledPasses)
                stored.push_back(GetShaderTagName(pass));
    transfer.Transfer(stored, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // Emptied first, so that reading into a material already in use replaces its list instead
        // of adding to it.
        data->disabledPasses.clear_dealloc();
        for (const core::string& name : stored)
            data->disabledPasses.push_back(GetShaderTagID(name.c_str()));
    }
}
}

// Reads, writes and describes the stored form through one body; the order of the calls is the
// order of the fields. Reading leaves the keyword set and the live sheet untouched, so OnAfterLoad
// has to follow before the material reflects what was read.
template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Align();
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
    transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
    transfer.Align();
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    if constexpr (TransferFunction::kIsReading)
    {
        // The two helpers below write through the record without a null check when reading, and
        // other holders must not see their changes. So the record has to exist and be private
        // first.
        EnsureSharedData();
        UnshareMaterialData();
    }
    TransferTagOverrides(transfer, m_SharedData);
    TransferDisabledPasses(transfer, m_SharedData);
    if constexpr (TransferFunction::kIsWriting)
    {
        // A material never built still stores its shader's properties with their defaults.
        if (m_SharedData == nullptr || !m_SharedData->IsBuilt())
        {
            Shader* shader = ResolveShader();
            if (shader != nullptr && shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->GetDefaultProperties() != nullptr)
                m_SavedProperties->AddMissingFromSheet(*shader->GetRuntimeShader()->GetDefaultProperties());
        }
    }
    transfer.Transfer(*m_SavedProperties, "m_SavedProperties");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(Material)

void Material::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    // Visits the references to other objects: the shader and the texture of each saved entry. A
    // new reference field would have to be added here, in Transfer and in MarkDependencies.
    transfer.Transfer(m_Shader, "m_Shader");
    for (auto& entry : m_SavedProperties->m_TexEnvs)
        transfer.Transfer(entry.second.m_Texture, "m_Texture");
}

void Material::MarkDependencies(GenericSlowGarbageCollector& collector) const
{
    // Marks the shader and the saved textures as still used. The references are taken from the
    // saved form, so this works on a material whose record was never made.
    MarkUnusedAssetRoot(collector, m_Shader.GetInstanceID());
    for (const auto& entry : m_SavedProperties->m_TexEnvs)
        MarkUnusedAssetRoot(collector, entry.second.m_Texture.GetInstanceID());
}

// ---- Creation ----

Material* Material::NewMaterial(AwakeFromLoadMode mode, MemLabelId label)
{
    Material* material = CreateObject<Material>(label);
    if (material == nullptr)
        return nullptr;
    // Reset comes first because it clears the saved values and switches, from which OnAfterLoad
    // then derives the record. With no shader set, the build falls back to the loaded error
    // shader; if there is none, the record stays unbuilt. The creators below set their shader
    // afterwards and build again.
    material->Reset();
    material->OnAfterLoad(mode);
    return material;
}

Material* Material::CreateFromShader(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewMaterial(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    // The ID and the record's pointer are set as a pair, because CurrentShader trusts the pointer
    // only while its instance ID equals the stored one.
    material->m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    material->UnshareMaterialData();
    material->m_SharedData->shader = shader;
    material->BuildProperties();
    return material;
}

Material* Material::CreateFromMaterial(const Material& source, uint32_t hideFlags)
{
    Material* material = NewMaterial(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->UnshareMaterialData();
    material->m_SharedData->shader = source.ResolveShader();
    // Merged before the build, because the build adds the shader's defaults for names still absent
    // from the saved form and then copies the saved values into the live sheet.
    material->m_SavedProperties->MergeMissing(*source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

// Takes over the settings but neither the shader nor the property values. The settings that exist
// both as a field and in the record, such as the keywords, are copied in both places so that the
// two agree.
void Material::CopySettingsFrom(const Material& source)
{
    EnsureBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    UnshareMaterialData();
    // A source without a record has no parsed keywords, tags or disabled passes to give, so this
    // material's record keeps its own.
    if (source.m_SharedData == nullptr)
        return;
    m_SharedData->keywords = source.m_SharedData->keywords;
    m_SharedData->tagOverrides = source.m_SharedData->tagOverrides;
    m_SharedData->disabledPasses = source.m_SharedData->disabledPasses;
    // Only the instancing bit comes from the source. The built flag describes this material's own
    // sheet and must not be taken from another.
    m_SharedData->flags = uint8_t((m_SharedData->flags & ~SharedMaterialData::kFlagInstancing) |
                                  (source.m_SharedData->flags & SharedMaterialData::kFlagInstancing));
}

Material* Material::GetRendererInstance(Material* material, const Object& owner)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    // The copy made below carries its owner's ID, so a second call for the same owner returns that
    // copy instead of copying it again. Another owner, or a material without one, leads to a new
    // copy.
    if (material->m_Owner == owner.GetInstanceID())
        return material;
    // The source's record is duplicated below, so it must exist, and its sheet should be filled
    // before it is copied.
    material->EnsureBuilt();
    Material* copy = NewMaterial(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->SetName(Format("%s (Instance)", material->GetName()).c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = owner.GetInstanceID();
    // NewMaterial already gave the copy a record, whose reference must be returned before the
    // pointer is replaced. Duplicating the source's record also carries over live values without a
    // saved entry, such as matrices, which a build from the saved form could not restore.
    copy->m_SharedData->Release();
    copy->m_SharedData = SharedMaterialData::CopyConstruct(*material->m_SharedData);
    // The duplicate still names the source as its owning material until this line.
    copy->m_SharedData->owningMaterial = copy->GetInstanceID();
    copy->CopySettingsFrom(*material);
    *copy->m_SavedProperties = *material->m_SavedProperties;
    return copy;
}

void Material::CreateBlankMaterial()
{
    if (s_BlankMaterial != nullptr && Object::FindObjectInMemory(s_BlankMaterial->GetInstanceID()) == s_BlankMaterial)
        return;
    s_BlankMaterial = NewMaterial(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (s_BlankMaterial != nullptr)
        s_BlankMaterial->SetHideFlags(kEngineMaterialHideFlags);
}

Material* Material::GetBlankMaterial()
{
    return s_BlankMaterial;
}

namespace
{
// The cached engine material of the named shader (the error shader when the data lacks it),
// made again when it was destroyed.
Material* GetCachedShaderMaterial(Material*& cache, const char* shaderName)
{
    if (cache != nullptr && Object::FindObjectInMemory(cache->GetInstanceID()) == cache)
        return cache;
    // If the error shader is absent too, CreateFromShader still makes a material, with no shader
    // and an empty name.
    Shader* shader = ScriptMapper::LookupShader(shaderName);
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    cache = Material::CreateFromShader(shader, kEngineMaterialHideFlags);
    return cache;
}
}

Material* Material::GetStandardMaterial()
{
    return GetCachedShaderMaterial(s_StandardMaterial, "Standard");
}

Material* Material::GetStencilWriteMaterial()
{
    return GetCachedShaderMaterial(s_StencilWriteMaterial, "Hidden/Internal-StencilWrite");
}

Material* Material::GetDefaultMaterial()
{
    // The render pipeline's default takes precedence; the \"Standard\" material is created only
    // when there is none.
    if (Material* pipelineDefault = GetRenderPipelineDefaultMaterial())
        return pipelineDefault;
    return GetStandardMaterial();
}

void Material::InitializeClass()
{
    // Registered rather than called, so the blank material is made when the engine's graphics are
    // initialised.
    GetGlobalCallbacks().initEngineGraphics.Register(&Material::CreateBlankMaterial);
}

void Material::CleanupClass()
{
    if (GetGlobalCallbacks().initEngineGraphics.IsRegistered(&Material::CreateBlankMaterial))
        GetGlobalCallbacks().initEngineGraphics.Unregister(&Material::CreateBlankMaterial);
    // Their objects belong to the object registry, which destroys them with the rest.
    s_BlankMaterial = nullptr;
    s_StandardMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
}

// ---- Shader ----

Shader* Material::ResolveShader() const
{
    // The stored ID may name nothing, or an object of another class; both give null, which callers
    // have to handle.
    Object* shader = Object::IDToPointer(m_Shader.GetInstanceID());
    return shader != nullptr && shader->Is<Shader>() ? static_cast<Shader*>(shader) : nullptr;
}

Shader* Material::CurrentShader() const
{
    // The record's pointer stays valid: a shader going away repoints every material's record.
    // Hint measured by bench/MaterialBench.cpp (MaterialSetFloat).
    if (m_SharedData != nullptr && m_SharedData->shader != nullptr && m_SharedData->shader->GetInstanceID() == m_Shader.GetInstanceID()) [[likely]]
        return m_SharedData->shader;
    return ResolveShader();
}

// Falls back to the loaded error shader, so a material whose shader is missing can still be drawn.
// The result is null only when that shader is not loaded either. CurrentShader and ResolveShader
// do not fall back.
Shader* Material::GetShader() const
{
    // Every pass bind asks: the record's pointer spares the instance-ID lookup.
    Shader* shader = CurrentShader();
    return shader != nullptr ? shader : Shader::GetLoadedErrorShader();
}

bool Material::IsShaderMissingOrUnsupported() const
{
    // Asks ResolveShader, because GetShader would return the error shader and so hide that the
    // material's own is missing.
    Shader* shader = ResolveShader();
    return shader == nullptr || !shader->IsSupported();
}

// Changes the shader but keeps the saved properties, so a value whose name both shaders declare
// survives the change. Until the build replaces it, the record still points to the former shader;
// CurrentShader notices the differing instance ID and looks up the new one.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    ResetShaderDependentState();
    SetChanged();
}

void Material::ResetShaderDependentState()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID(""));
    UnshareMaterialData();
    // Parsed before the build, because BuildProperties runs UpdateHashes, which reads these
    // keywords.
    ShaderKeywordSet::SetFromString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
    BuildProperties();
}

// Starts over, where SetShader carries on: the saved values are cleared along with the live ones.
// The stored reference m_Shader is left as it is, so a caller passes the shader which that
// reference names.
void Material::ResetWithShader(Shader* shader)
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kFlagBuilt);
    m_SavedProperties->Clear();
    m_SharedData->shader = shader;
    // With neither this shader nor the error shader there is nothing to build from. The record
    // stays unbuilt and the switches below keep their values.
    if (shader == nullptr && Shader::GetLoadedErrorShader() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ResetShaderDependentState();
}

// Moves every material's record off the given shader, so that no cached pointer to it remains. The
// stored reference m_Shader is not touched: CurrentShader sees that its ID differs from the error
// shader's and resolves it anew. If no error shader is loaded the pointer becomes null, which
// makes EnsureBuilt build again at the next use.
void Material::ReplaceShaderInAllMaterials(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(Material::GetTypeStatic(), materials, false);
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        material->SetChanged();
        if (material->m_SharedData == nullptr)
            continue;
        material->UnshareMaterialData();
        if (material->m_SharedData->shader == shader)
            material->m_SharedData->shader = Shader::GetLoadedErrorShader();
    }
}

int Material::GetActivePassCount() const
{
    Shader* shader = GetShader();
    return shader != nullptr ? shader->GetActivePassCount() : 0;
}

// ---- Render data ----

void Material::EnsureSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = ZELKO_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial);
}

namespace
{
// Every setter asks: the data held by this material alone is the case to be quick, without a call.
inline bool HeldAlone(const SharedMaterialData* data)
{
    return data != nullptr && data->GetRefCount() == 1;
}
}

// Copy on write. When another holder has a reference, this material moves to a copy and the holder
// keeps the old record unchanged: a count of 2 falls to 1 on the old one. Any reference into the
// sheet taken before the call may then point to the old record, so take it afterwards.
void Material::UnshareMaterialData()
{
    if (HeldAlone(m_SharedData))
        return;
    if (m_SharedData == nullptr)
    {
        EnsureSharedData();
        return;
    }
    // Copied before the release, because the old record must not be read once this material has
    // given up its reference.
    SharedMaterialData* copy = SharedMaterialData::CopyConstruct(*m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// Afterwards the record exists, but it need not be built: without a shader that has a runtime
// form, BuildProperties only makes sure of the record. Callers may therefore use m_SharedData, yet
// still have to ask IsBuilt where it matters.
void Material::EnsureBuilt()
{
    // Hint measured by bench/MaterialBench.cpp (MaterialSetFloat).
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->shader == nullptr) [[unlikely]]
        BuildProperties();
}

// Builds the live sheet in layers: the shader's defaults, then its texture slots still missing,
// then the saved values on top. For a float with default 0.5, a saved 0.8 makes the live value
// 0.8; without a saved entry, 0.5 is added to the saved form and stays live. Values that were set
// only in the live sheet are lost.
void Material::BuildProperties()
{
    Shader* shader = ResolveShader();
    if (shader == nullptr)
        shader = Shader::GetLoadedErrorShader();
    Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
    {
        EnsureSharedData();
        return;
    }
    UnshareMaterialData();
    // Bound after the unshare, which may have replaced the record.
    ShaderPropertySheet& sheet = m_SharedData->properties;
    if (const ShaderPropertySheet* defaults = runtime->GetDefaultProperties())
        sheet.CopyFrom(*defaults);
    else
        sheet.Clear(true);
    // Texture slots the model declares that its default sheet lacks.
    for (FastPropertyName name : shader->GetTextureProperties())
        if (sheet.FindTextureValueOffset(name) < 0)
            sheet.AddTexture(TexturePropertyName(name), nullptr);
    // The saved form is completed first, leaving entries it already has alone, and only then
    // copied to the sheet. The setters rely on this: they update saved entries that exist and add
    // none.
    m_SavedProperties->AddMissingFromSheet(sheet);
    m_SavedProperties->AssignDefinedPropertiesTo(sheet);
    // The shader and the built flag must be set before the two steps below. UpdateHashes stops
    // early on an unbuilt record, and SetTexture calls EnsureBuilt, which would otherwise enter
    // this method again without end.
    m_SharedData->shader = shader;
    m_SharedData->flags |= SharedMaterialData::kFlagBuilt;
    m_SharedData->owningMaterial = GetInstanceID();
    UpdateHashes();
    // Textures that the shader fixes go in last, over any saved choice. An ID that does not lead
    // to a texture clears the slot. SetTexture marks the hashes dirty again if one of these names
    // feeds them.
    for (const auto& [name, texture] : shader->GetNonModifiableTextures())
    {
        FastPropertyName property;
        FastPropertyName::InitByName(property, name.c_str());
        Object* object = Object::IDToPointer(texture.GetInstanceID());
        SetTexture(property, object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr);
    }
}

void Material::UpdateHashes()
{
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedData;
    // The flag and both hashes are reset before the early return, so a material without a usable
    // shader ends with hashes of 0 and no dirty flag.
    data.flags &= uint8_t(~SharedMaterialData::kFlagHashesDirty);
    data.shadowCasterHash = 0;
    data.stateHash = 0;
    Shader* shader = CurrentShader();
    if (shader == nullptr || !data.IsBuilt() || shader->GetRuntimeShader() == nullptr)
        return;
    const ShaderContext& global = GetGlobalShaderContext();
    if (Tessik::Pass* caster = shader->GetShadowCasterPass())
    {
        // A copy, because the instancing keywords added below count only for this hash and must
        // not stay in the material's own set.
        ShaderKeywordSet keywords = data.keywords;
        if (GetInstancingOptionsBit0() != 0)
        {
            // INSTANCING_ON takes both the material's switch and a variant in the pass. If either
            // is lacking, a procedural variant is enough for the other keyword, whatever the
            // switch says.
            if ((data.flags & SharedMaterialData::kFlagInstancing) != 0 && caster->HasInstancingVariant())
                keywords.Enable(GetShaderKeywordIndex("INSTANCING_ON"));
            else if (caster->HasProceduralInstancingVariant())
                keywords.Enable(GetShaderKeywordIndex("PROCEDURAL_INSTANCING_ON"));
        }
        data.shadowCasterHash = caster->ComputeValuesHash(keywords, data.properties);
    }
    Tessik::IntShader& runtime = *shader->GetRuntimeShader();
    data.stateHash = runtime.ComputeStateHash(&data.properties, &global.m_Properties);
    // Prepared under the same hash that SetPass later gives to BindForDraw, so both calls have to
    // use data.stateHash.
    runtime.PrepareStateObjects(int32_t(data.stateHash), &data.properties, &global.m_Properties);
}

inline void Material::MarkHashesIfRead(FastPropertyName name)
{
    // Built and held alone: the callers saw to both.
    Shader* shader = CurrentShader();
    // Hint measured by bench/MaterialBench.cpp (MaterialSetFloat).
    if (shader == nullptr) [[unlikely]]
        return;
    // Keeps the pointer in step with the stored ID, so that the next CurrentShader call needs no
    // lookup.
    m_SharedData->shader = shader;
    // One search answers both questions: does the shadow caster's pass read the name, does the
    // render state.
    if (shader->FeedsMaterialHashes(name.index))
        m_SharedData->flags |= SharedMaterialData::kFlagHashesDirty;
}

// For callers that changed a property themselves. An unbuilt record needs no mark, since the build
// computes the hashes anyway.
void Material::OnPropertyChanged(FastPropertyName name)
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return;
    UnshareMaterialData();
    MarkHashesIfRead(name);
}

// Returns a record that is ready to use, with a reference the caller has to release. The hashes
// are updated before the count goes up; updating them afterwards would unshare the record and
// leave the holder with the outdated one.
SharedMaterialData* Material::RetainSharedData()
{
    EnsureBuilt();
    if (m_SharedData->HashesNeedUpdate())
        UpdateHashes();
    m_SharedData->AddRef();
    return m_SharedData;
}

// Does no building or hashing: it gives null while either is outstanding, where RetainSharedData
// would do the work. On success the caller owns a reference.
SharedMaterialData* Material::TryRetainSharedData()
{
    SharedMaterialData* data = TryBorrowSharedData();
    if (data != nullptr)
        data->AddRef();
    return data;
}

// The pointer comes without a reference. It is good only while the material keeps this record, and
// a later write can replace the record when somebody else holds it.
SharedMaterialData* Material::TryBorrowSharedData() const
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->HashesNeedUpdate())
        return nullptr;
    return m_SharedData;
}

// Gives write access to a private sheet. Writes made through the reference mark no hashes, so
// follow them with OnPropertyChanged, and do not keep the reference across calls that may unshare
// the record.
ShaderPropertySheet& Material::EnsurePropertySheet()
{
    EnsureBuilt();
    UnshareMaterialData();
    return m_SharedData->properties;
}

const ShaderPropertySheet* Material::GetPropertySheet() const
{
    return m_SharedData != nullptr ? &m_SharedData->properties : nullptr;
}

// Drops the live values only. The saved ones stay, and the next EnsureBuilt makes the sheet from
// them again.
void Material::ClearPropertySheet()
{
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= uint8_t(~SharedMaterialData::kFlagBuilt);
}

void Material::SetShaderKeywords(const core::string& keywords)
{
    m_ShaderKeywords = keywords;
    UnshareMaterialData();
    ShaderKeywordSet::SetFromString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
    SetChanged();
}

void Material::SetEnableInstancingVariants(bool enable)
{
    m_EnableInstancingVariants = enable;
    UnshareMaterialData();
    if (enable)
        m_SharedData->flags |= SharedMaterialData::kFlagInstancing;
    else
        m_SharedData->flags &= uint8_t(~SharedMaterialData::kFlagInstancing);
    // UpdateHashes picks the shadow caster's instancing keyword by this switch, so the hash must
    // be computed again even though no property changed.
    m_SharedData->flags |= SharedMaterialData::kFlagHashesDirty;
}

void Material::SetOverrideTag(ShaderTagID tag, ShaderTagID value)
{
    UnshareMaterialData();
    m_SharedData->SetTagOverride(tag, value);
}

ShaderTagID Material::GetOverrideTag(ShaderTagID tag) const
{
    return m_SharedData != nullptr ? m_SharedData->FindTagOverride(tag) : ShaderTagID();
}

void Material::SetDisabledPasses(const dynamic_array<ShaderTagID>& passes)
{
    UnshareMaterialData();
    m_SharedData->disabledPasses = passes;
}

// ---- Properties ----

template<class Write>
void Material::WriteLiveProperty(FastPropertyName name, Write&& write)
{
    // May replace the record or start its sheet over, so it has to come before the write, not
    // after it.
    EnsureBuilt();
    WriteBuiltLiveProperty(name, write);
}

// Expects EnsureBuilt to have run, so that the record exists. The order matters: unshare, write,
// then mark the hashes on the record that took the value. Without a usable shader the record may
// still be unbuilt; the value is then written, but a later build starts the sheet over.
template<class Write>
void Material::WriteBuiltLiveProperty(FastPropertyName name, Write&& write)
{
    // The data is unshared once; the change check then needs no second look. Setters run per
    // draw on built data of their own: that path is laid out straight.
    // Hint measured by bench/MaterialBench.cpp (MaterialSetFloat).
    if (!HeldAlone(m_SharedData)) [[unlikely]]
        UnshareMaterialData();
    write(m_SharedData->properties);
    if (m_SharedData->IsBuilt()) [[likely]]
        MarkHashesIfRead(name);
    SetChanged();
}

void Material::SetFloat(FastPropertyName name, float value)
{
    // Built first: the build adds the shader's names to the saved form, which then takes the value.
    EnsureBuilt();
    // An absent name is not added to the saved form: its value then lives in the sheet alone and
    // lasts until the next build.
    auto saved = m_SavedProperties->m_Floats.find(name);
    // Hint measured by bench/MaterialBench.cpp (MaterialSetFloat).
    if (saved != m_SavedProperties->m_Floats.end()) [[likely]]
        saved->second = value;
    WriteBuiltLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetFloat(name, 0, value); });
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    EnsureBuilt();
    auto saved = m_SavedProperties->m_Colors.find(name);
    if (saved != m_SavedProperties->m_Colors.end())
        saved->second = value;
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetVector(name, Vector4f(value.r, value.g, value.b, value.a), 0); });
}

void Material::SetColorIndexed(FastPropertyName name, int component, float value)
{
    // Tested before anything is written, so a bad index changes neither the saved colour nor the
    // live one.
    ZELKO_FAIL_IF_OBJECT_VOID(component < 0 || component > 3, GetInstanceID(),
                              "Material '%s': colour component %d of '%s' is outside 0 to 3", GetName(), component,
                              FastPropertyName::GetName(name.index));
    EnsureBuilt();
    auto saved = m_SavedProperties->m_Colors.find(name);
    if (saved != m_SavedProperties->m_Colors.end())
        saved->second[component] = value;
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetVectorComponent(name, component, Vector4f(0, 0, 0, 0), 0, value); });
}

void Material::SetVector(FastPropertyName name, const Vector4f& value)
{
    // Goes to the live sheet alone, as do the matrix and array setters below. Such values are not
    // part of the stored form, and BuildProperties does not bring them back.
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetVector(name, value, 0); });
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetMatrix(name, value, 0); });
}

void Material::SetFloatArray(FastPropertyName name, const float* values, int count)
{
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetArray(name, kShaderPropFloat, values, count); });
}

void Material::SetVectorArray(FastPropertyName name, const Vector4f* values, int count)
{
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetArray(name, kShaderPropVector, values, count); });
}

void Material::SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count)
{
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetArray(name, kShaderPropMatrix, values, count); });
}

void Material::NotifyTextureStreaming()
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
        streaming->NotifyMaterialTextureChanged(*this);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    // The saved entry is updated ahead of EnsureBuilt, so a build started below already finds the
    // new texture in it.
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    if (saved != m_SavedProperties->m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    Shader* shader = CurrentShader();
    // Without a runtime shader no sheet can be built, and the texture is kept only in the saved
    // entry, if there is one.
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
    {
        EnsureBuilt();
        UnshareMaterialData();
        m_SharedData->properties.SetTexture(TexturePropertyName(name), texture);
    }
    // Can be called even if the branch above was skipped, because it accepts a record that is
    // missing or unbuilt.
    OnPropertyChanged(name);
    NotifyTextureStreaming();
    SetChanged();
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    EnsureBuilt();
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    if (saved != m_SavedProperties->m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetTextureScaleOffset(TexturePropertyName(name), scale, offset); });
}

void Material::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value)
{
    ZELKO_FAIL_IF_OBJECT_VOID(component < 0 || component > 3, GetInstanceID(),
                              "Material '%s': scale-and-offset component %d of '%s' is outside 0 to 3", GetName(), component,
                              FastPropertyName::GetName(name.index));
    EnsureBuilt();
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    if (saved != m_SavedProperties->m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's. Component 3, for
        // example, selects the offset, and as 3 % 2 is 1, its y.
        Vector2f& pair = component < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        (component % 2 == 0 ? pair.x : pair.y) = value;
    }
    WriteLiveProperty(name, [&](ShaderPropertySheet& sheet) { sheet.SetTextureScaleOffsetComponent(TexturePropertyName(name), component, value); });
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    // Scale and offset are written together, so the present scale is read back first. For a name
    // that is not found it reads as 1, 1.
    const Vector4f current = GetTextureScaleAndOffset(name);
    SetTextureScaleAndOffset(name, Vector2f(current.x, current.y), offset);
}

void Material::LogMissingProperty(const char* format, FastPropertyName name) const
{
    // Stays silent when the shader is missing or unsupported, since an absent property then says
    // nothing about the name asked for.
    if (!IsShaderMissingOrUnsupported())
        ErrorStringObject(Format(format, FastPropertyName::GetName(name.index)).c_str(), GetInstanceID());
}

float Material::GetFloat(FastPropertyName name)
{
    EnsureBuilt();
    float value = 0.0f;
    if (!m_SharedData->properties.GetFloat(name, value))
        LogMissingProperty("Material doesn't have a float or range property '%s'", name);
    return value;
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    EnsureBuilt();
    const int index = m_SharedData->properties.FindPropertyInRange(name, kShaderPropVector);
    if (index < 0)
    {
        LogMissingProperty("Material doesn't have a color property '%s'", name);
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Gamma-marked values come back in the space they were set in.
    const Vector4f value = m_SharedData->properties.GetVector(index);
    return ColorRGBAf(value.x, value.y, value.z, value.w);
}

Texture* Material::GetTexture(FastPropertyName name)
{
    EnsureBuilt();
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    if (saved == m_SavedProperties->m_TexEnvs.end())
    {
        LogMissingProperty("Material doesn't have a texture property '%s'", name);
        return nullptr;
    }
    // The stored reference may name an object of another class.
    Object* texture = Object::IDToPointer(saved->second.m_Texture.GetInstanceID());
    return texture != nullptr && texture->Is<Texture>() ? static_cast<Texture*>(texture) : nullptr;
}

Vector4f Material::GetTextureScaleAndOffset(FastPropertyName name)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    // The live sheet is asked first, then the saved entry, and a name found in neither gives scale
    // 1, 1 and offset 0, 0. The vector packs scale x, scale y, offset x and offset y in that
    // order.
    if (const Tessik::TextureBinding* binding = sheet.FindTextureBinding(name))
    {
        const Vector4f* st = sheet.GetTextureCompanion(binding->scaleOffsetIndex);
        // A texture slot without a scale-and-offset vector of its own counts as untransformed.
        return st != nullptr ? *st : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    if (saved != m_SavedProperties->m_TexEnvs.end())
        return Vector4f(saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x, saved->second.m_Offset.y);
    LogMissingProperty("Material doesn't have a texture property '%s'", name);
    return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    const Vector4f st = GetTextureScaleAndOffset(name);
    return Vector2f(st.z, st.w);
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsureBuilt();
    return m_SharedData->properties.HasProperty(name);
}

// Sums up the shader, the keywords and the saved textures, floats and colours. Values that exist
// only in the live sheet do not count. Shader and textures enter by instance ID and names by
// index, so the result depends on those numbers as well as on the content.
uint32_t Material::ComputeCRC()
{
    // The keywords are read from the record, so it has to exist; it need not be built, as the
    // values come from the saved form.
    EnsureSharedData();
    uint32_t crc = CRC32Init();
    const int32_t shaderID = m_Shader.GetInstanceID();
    crc = CRC32Update(crc, &shaderID, sizeof(shaderID));
    uint64_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = m_SharedData->keywords.GetWord(i);
    crc = CRC32Update(crc, words, sizeof(words));
    for (const auto& [name, env] : m_SavedProperties->m_TexEnvs)
    {
        const int32_t textureID = env.m_Texture.GetInstanceID();
        // Gathered in a plain array, so that just these four floats in this order enter the sum,
        // whatever the layout of the entry.
        const float values[4] = {env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y};
        crc = CRC32Update(crc, &name.index, sizeof(name.index));
        crc = CRC32Update(crc, values, sizeof(values));
        crc = CRC32Update(crc, &textureID, sizeof(textureID));
    }
    for (const auto& [name, value] : m_SavedProperties->m_Floats)
    {
        crc = CRC32Update(crc, &name.index, sizeof(name.index));
        crc = CRC32Update(crc, &value, sizeof(value));
    }
    for (const auto& [name, value] : m_SavedProperties->m_Colors)
    {
        const float rgba[4] = {value.r, value.g, value.b, value.a};
        crc = CRC32Update(crc, &name.index, sizeof(name.index));
        crc = CRC32Update(crc, rgba, sizeof(rgba));
    }
    return CRC32Finalize(crc);
}

// ---- Pass set-up ----

int Material::SetPass(Tessik::Pass& pass, ShaderContext& context, Shader* shader, int passIndex)
{
    // Its destructor puts the context's keywords back on every way out, so this material's
    // keywords do not reach the next draw. The copy is taken here, before the keywords are merged
    // below.
    struct KeywordRestore
    {
        ShaderContext& context;
        ShaderKeywordSet saved;
        ~KeywordRestore() { context.m_Keywords = saved; }
    } restore{context, context.m_Keywords};
    EnsureBuilt();
    // Must precede the bind, which is given stateHash: a dirty hash would stand for the render
    // state before the last property change.
    if (m_SharedData->HashesNeedUpdate())
        UpdateHashes();
    // Merged, not replaced: with A set in the context and B in the material, the pass is bound
    // with A and B, and the context has only A again afterwards.
    context.m_Keywords |= m_SharedData->keywords;
    Tessik::SubProgramSet chosen;
    const int result = pass.BindForDraw(int32_t(m_SharedData->stateHash), &m_SharedData->properties, context, shader, nullptr,
                                        &chosen, nullptr);
    // Devices that record or trace what is drawn learn the material behind the bound programs.
    GetGfxDrawInterface().BindPassForDraw(GfxBoundPass{this, shader, passIndex, &m_SharedData->properties});
    return result;
}

int Material::SetPassWithShader(int passIndex, ShaderContext& context, int subShaderIndex)
{
    Shader* shader = GetShader();
    Tessik::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const dynamic_array<Tessik::SubShader*>* subShaders = runtime != nullptr ? &runtime->GetSubShaders() : nullptr;
    // The null test comes first because the later terms index the list, and the negative test
    // precedes the cast, which would turn -1 into a huge number. A failed check reports the
    // material and returns -1.
    ZELKO_FAIL_IF_OBJECT(subShaders == nullptr || subShaderIndex < 0 || size_t(subShaderIndex) >= subShaders->size() || passIndex < 0 ||
                         passIndex >= (*subShaders)[size_t(subShaderIndex)]->GetPassCount(), -1, GetInstanceID(),
                         "Material '%s' has no pass %d in subshader %d of shader '%s'", GetName(), passIndex, subShaderIndex,
                         shader != nullptr ? shader->GetName() : "");
    Tessik::Pass* pass = (*subShaders)[size_t(subShaderIndex)]->GetPass(passIndex);
    return SetPass(*pass, context, shader, passIndex);
}

int Material::SetPass(int passIndex)
{
    // Without a graphics device nothing is bound and the result is -1.
    if (!IsGfxDevice())
        return -1;
    Shader* shader = GetShader();
    // The pass index counts within the shader's active subshader. A null shader goes on with
    // subshader 0, so that the check in SetPassWithShader reports it.
    return SetPassWithShader(passIndex, GetGlobalShaderContext(), shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
}

void Material::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // The two callbacks belong together: the first registers CreateBlankMaterial, the second
    // unregisters it and forgets the cached engine materials.
    callbacks.initialize = &Material::InitializeClass;
    callbacks.cleanup = &Material::CleanupClass;
    RegisterObjectClassOf<Material>("Material", "", "Core", 21, kClassFlagNone, callbacks);
}
