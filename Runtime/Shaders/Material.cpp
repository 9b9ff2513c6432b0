#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Material::s_TypeRecord;

Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Properties(nullptr), m_Owner(0), m_ChangeCount(0)
{
}

Material::~Material()
{
    ZELKO_DELETE(m_Properties, kMemMaterial);
}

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
    if (source.m_Properties != nullptr)
        copy->m_Properties = ZELKO_NEW(ShaderPropertySheet, kMemMaterial)(*source.m_Properties);
    return copy;
}

Shader* Material::GetShader() const
{
    Object* shader = Object::FindObjectInMemory(m_Shader.GetInstanceID());
    return shader != nullptr && shader->Is<Shader>() ? static_cast<Shader*>(shader) : nullptr;
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    // The sheet's texture slots follow the shader: it is made again on next use.
    ZELKO_DELETE(m_Properties, kMemMaterial);
    SetChanged();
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
        m_Properties->SetMadeForShader();
        if (Shader* shader = GetShader())
            for (FastPropertyName name : shader->GetTextureProperties())
                m_Properties->AddTextureSlot(name);
    }
    return *m_Properties;
}

void Material::SetFloat(FastPropertyName name, float value)
{
    EnsurePropertySheet().SetFloat(name, value);
    SetChanged();
}

ColorRGBAf Material::GetColor(FastPropertyName name) const
{
    const Vector4f* value = m_Properties != nullptr ? m_Properties->FindVector(name) : nullptr;
    return value != nullptr ? ColorRGBAf(value->x, value->y, value->z, value->w) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    EnsurePropertySheet().SetVector(name, Vector4f(value.r, value.g, value.b, value.a));
    SetChanged();
}

namespace
{
FastPropertyName ScaleOffsetName(FastPropertyName texture)
{
    FastPropertyName name;
    FastPropertyName::InitByName(name, Format("%s_ST", FastPropertyName::GetName(texture.index)).c_str());
    return name;
}
}

Vector2f Material::GetTextureOffset(FastPropertyName name) const
{
    const Vector4f* value = m_Properties != nullptr ? m_Properties->FindVector(ScaleOffsetName(name)) : nullptr;
    return value != nullptr ? Vector2f(value->z, value->w) : Vector2f(0.0f, 0.0f);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    const FastPropertyName scaleOffset = ScaleOffsetName(name);
    ShaderPropertySheet& sheet = EnsurePropertySheet();
    const Vector4f* current = sheet.FindVector(scaleOffset);
    const Vector4f value(current != nullptr ? current->x : 1.0f, current != nullptr ? current->y : 1.0f, offset.x, offset.y);
    sheet.SetTextureScaleAndOffset(scaleOffset, value);
    SetChanged();
}

Texture* Material::GetTexture(FastPropertyName name) const
{
    const int32_t id = m_Properties != nullptr ? m_Properties->GetTextureInstanceID(name) : 0;
    Shader* shader = GetShader();
    bool declared = false;
    if (shader != nullptr)
        for (FastPropertyName declaredName : shader->GetTextureProperties())
            declared = declared || declaredName == name;
    if (!declared && (m_Properties == nullptr || !m_Properties->HasTexture(name)))
    {
        if (shader != nullptr && shader->IsSupported())
            ErrorStringObject(Format("Material doesn't have a texture property '%s'", FastPropertyName::GetName(name.index)).c_str(),
                              GetInstanceID());
        return nullptr;
    }
    Object* texture = Object::FindObjectInMemory(id);
    return texture != nullptr && texture->Is<Texture>() ? static_cast<Texture*>(texture) : nullptr;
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
