#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Material::s_TypeRecord;

Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ShaderKeywords(kMemString), m_LightmapFlags(4), m_EnableInstancingVariants(false),
      m_DoubleSidedGI(false), m_CustomRenderQueue(-1), m_SavedProperties(ZELKO_NEW(ZelkoPropertySheet, kMemMaterial)()),
      m_TagSettings(ZELKO_NEW(MaterialTagSettings, kMemMaterial)()), m_Properties(nullptr), m_Owner(0), m_ChangeCount(0)
{
}

Material::~Material()
{
    ZELKO_DELETE(m_Properties, kMemMaterial);
    ZELKO_DELETE(m_SavedProperties, kMemMaterial);
    ZELKO_DELETE(m_TagSettings, kMemMaterial);
}

void Material::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    ZELKO_DELETE(m_Properties, kMemMaterial);
    EnsurePropertySheet();
    SetChanged();
}

// ---- Stored form ----

namespace
{
// Tag overrides are written in byte-wise order of their names (the map's order); read, a later
// pair for a tag replaces an earlier one.
template<class TransferFunction>
void TransferTagOverrides(TransferFunction& transfer, std::map<core::string, core::string>& overrides)
{
    StoredNamedEntries<core::string> stored;
    if constexpr (TransferFunction::kIsWriting)
        for (const auto& entry : overrides)
            stored.emplace_back(entry.first, entry.second);
    transfer.Transfer(stored, "stringTagMap");
    if constexpr (TransferFunction::kIsReading)
    {
        overrides.clear();
        for (auto& entry : stored)
            overrides[entry.first] = entry.second;
    }
}

template<class TransferFunction>
void TransferDisabledPasses(TransferFunction& transfer, dynamic_array<core::string>& passes)
{
    dynamic_array<core::string> stored(kMemTempAlloc);
    if constexpr (TransferFunction::kIsWriting)
        stored = passes;
    transfer.Transfer(stored, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        passes = stored;
}
}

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
    TransferTagOverrides(transfer, m_TagSettings->tagOverrides);
    TransferDisabledPasses(transfer, m_TagSettings->disabledPasses);
    if constexpr (TransferFunction::kIsWriting)
    {
        // A material never built still stores the shader's properties with their defaults.
        if (m_Properties == nullptr && GetShader() != nullptr)
            m_SavedProperties->AddMissingFromSheet(EnsurePropertySheet());
    }
    transfer.Transfer(*m_SavedProperties, "m_SavedProperties");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(Material)

void Material::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    transfer.Transfer(m_Shader, "m_Shader");
    for (auto& entry : m_SavedProperties->m_TexEnvs)
        transfer.Transfer(entry.second.m_Texture, "m_Texture");
}

// ---- Creation ----

Material* Material::CreateFromShader(Shader* shader, uint32_t hideFlags)
{
    Material* material = CreateObject<Material>(kMemMaterial);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetShader(shader);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    return material;
}

Material* Material::GetInstantiatedMaterial(Material* material, const Object& owner)
{
    if (material == nullptr)
        return nullptr;
    if (material->m_Owner == owner.GetInstanceID())
        return material;
    Material* copy = CreateCopy(*material);
    if (copy == nullptr)
        return nullptr;
    copy->SetName(Format("%s (Instance)", material->GetName()).c_str());
    copy->m_Owner = owner.GetInstanceID();
    return copy;
}

Material* Material::CreateCopy(const Material& source)
{
    Material* copy = CreateFromShader(source.GetShader(), source.GetHideFlags());
    if (copy == nullptr)
        return nullptr;
    copy->SetName(source.GetName());
    copy->CopySettingsFrom(source);
    if (source.m_Properties != nullptr)
    {
        ZELKO_DELETE(copy->m_Properties, kMemMaterial);
        copy->m_Properties = ZELKO_NEW(ShaderPropertySheet, kMemMaterial)(kMemMaterial, *source.m_Properties);
    }
    return copy;
}

void Material::CopySettingsFrom(const Material& source)
{
    *m_SavedProperties = *source.m_SavedProperties;
    *m_TagSettings = *source.m_TagSettings;
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_LightmapFlags = source.m_LightmapFlags;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
}

Shader* Material::GetShader() const
{
    Object* shader = Object::IDToPointer(m_Shader.GetInstanceID());
    return shader != nullptr && shader->Is<Shader>() ? static_cast<Shader*>(shader) : nullptr;
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    // The queue and the render type belonged to the old shader; the saved values stay for the new.
    m_CustomRenderQueue = -1;
    m_TagSettings->tagOverrides.erase("RenderType");
    // The sheet's texture slots follow the shader: it is made again on next use.
    ZELKO_DELETE(m_Properties, kMemMaterial);
    SetChanged();
}

void Material::ReplaceShaderInAllMaterials(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(Material::GetTypeStatic(), materials, false);
    const int32_t replaced = shader != nullptr ? shader->GetInstanceID() : 0;
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        material->SetChanged();
        const bool matches = shader != nullptr ? material->m_Shader.GetInstanceID() == replaced : material->GetShader() == nullptr;
        if (!matches)
            continue;
        Shader* error = Shader::GetLoadedErrorShader();
        if (error != nullptr && error != shader)
            material->SetShader(error);
    }
}

int Material::GetActivePassCount() const
{
    Shader* shader = GetShader();
    return shader != nullptr ? shader->GetActivePassCount() : 0;
}

ShaderPropertySheet& Material::EnsurePropertySheet()
{
    if (m_Properties == nullptr)
    {
        m_Properties = ZELKO_NEW(ShaderPropertySheet, kMemMaterial)(kMemMaterial);
        // Only a shader already in memory: the sheet is also made while the material's file is
        // being loaded, when no other object may be loaded.
        Object* shader = Object::FindObjectInMemory(m_Shader.GetInstanceID());
        if (shader != nullptr && shader->Is<Shader>())
            for (FastPropertyName name : static_cast<Shader*>(shader)->GetTextureProperties())
                m_Properties->AddTexture(TexturePropertyName(name), nullptr);
        for (const auto& [name, value] : m_SavedProperties->m_Floats)
            m_Properties->SetFloat(name, 0, value);
        for (const auto& [name, value] : m_SavedProperties->m_Colors)
            m_Properties->SetVector(name, Vector4f(value.r, value.g, value.b, value.a), 0);
        // Every float and colour is set above; of the textures only those the shader declares.
        m_SavedProperties->AssignDefinedTexturesTo(*m_Properties);
    }
    return *m_Properties;
}

void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties->m_Floats.find(name);
    if (saved != m_SavedProperties->m_Floats.end())
        saved->second = value;
    EnsurePropertySheet().SetFloat(name, 0, value);
    SetChanged();
}

float Material::GetFloat(FastPropertyName name) const
{
    float value = 0.0f;
    if (m_Properties != nullptr)
        m_Properties->GetFloat(name, value);
    else
    {
        auto saved = m_SavedProperties->m_Floats.find(name);
        if (saved != m_SavedProperties->m_Floats.end())
            value = saved->second;
    }
    return value;
}

ColorRGBAf Material::GetColor(FastPropertyName name) const
{
    if (m_Properties == nullptr)
    {
        auto saved = m_SavedProperties->m_Colors.find(name);
        return saved != m_SavedProperties->m_Colors.end() ? saved->second : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const Vector4f* value = m_Properties->FindVector(name);
    return value != nullptr ? ColorRGBAf(value->x, value->y, value->z, value->w) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    auto saved = m_SavedProperties->m_Colors.find(name);
    if (saved != m_SavedProperties->m_Colors.end())
        saved->second = value;
    EnsurePropertySheet().SetVector(name, Vector4f(value.r, value.g, value.b, value.a), 0);
    SetChanged();
}

namespace
{
// The "_ST" companion of the sheet's texture property, or null.
const Vector4f* FindScaleOffset(const ShaderPropertySheet* sheet, FastPropertyName texture)
{
    const Tessik::TextureBinding* binding = sheet != nullptr ? sheet->FindTextureBinding(texture) : nullptr;
    return binding != nullptr ? sheet->GetTextureCompanion(binding->scaleOffsetIndex) : nullptr;
}
}

Vector2f Material::GetTextureOffset(FastPropertyName name) const
{
    const Vector4f* value = FindScaleOffset(m_Properties, name);
    if (value != nullptr)
        return Vector2f(value->z, value->w);
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    return saved != m_SavedProperties->m_TexEnvs.end() ? saved->second.m_Offset : Vector2f(0.0f, 0.0f);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    ShaderPropertySheet& sheet = EnsurePropertySheet();
    const Vector4f* current = FindScaleOffset(&sheet, name);
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    Vector2f scale(1.0f, 1.0f);
    if (current != nullptr)
        scale = Vector2f(current->x, current->y);
    else if (saved != m_SavedProperties->m_TexEnvs.end())
        scale = saved->second.m_Scale;
    if (saved != m_SavedProperties->m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    sheet.SetTextureScaleOffset(TexturePropertyName(name), scale, offset);
    SetChanged();
}

Texture* Material::GetTexture(FastPropertyName name) const
{
    // Texture objects live only in the saved properties; the sheet holds device textures.
    auto saved = m_SavedProperties->m_TexEnvs.find(name);
    if (saved != m_SavedProperties->m_TexEnvs.end())
    {
        Object* texture = Object::IDToPointer(saved->second.m_Texture.GetInstanceID());
        return texture != nullptr && texture->Is<Texture>() ? static_cast<Texture*>(texture) : nullptr;
    }
    Shader* shader = GetShader();
    bool declared = false;
    if (shader != nullptr)
        for (FastPropertyName declaredName : shader->GetTextureProperties())
            declared = declared || declaredName == name;
    if (!declared && (m_Properties == nullptr || m_Properties->FindTextureBinding(name) == nullptr))
    {
        if (shader != nullptr && shader->IsSupported())
            ErrorStringObject(Format("Material doesn't have a texture property '%s'", FastPropertyName::GetName(name.index)).c_str(),
                              GetInstanceID());
    }
    return nullptr;
}

int Material::SetPass(int pass)
{
    Shader* shader = GetShader();
    if (shader == nullptr || pass < 0 || pass >= shader->GetActivePassCount())
        return -1;
    if (IsGfxDevice())
        GetGfxDevice().BindPassForDraw(GfxBoundPass{this, shader, pass, &EnsurePropertySheet()});
    return pass;
}

void Material::RegisterClass()
{
    RegisterObjectClassOf<Material>("Material", "", "Core", 21, kClassFlagNone);
}
