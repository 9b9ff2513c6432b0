#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"

RTTI Renderer::s_TypeRecord;
RTTI MeshRenderer::s_TypeRecord;
RTTI TrailRenderer::s_TypeRecord;

Transform* Renderer::GetTransform() const
{
    return m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
}

Material* Renderer::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return nullptr;
    Object* object = Object::FindObjectInMemory(m_Materials[size_t(index)].GetInstanceID());
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

void Renderer::SetMaterialCount(int count)
{
    m_Materials.resize_initialized(size_t(count < 0 ? 0 : count), PPtr<Material>());
}

void Renderer::SetMaterial(Material* material, int index)
{
    if (index < 0 || index >= GetMaterialCount())
        return;
    m_Materials[size_t(index)] = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
}

Material* Renderer::GetAndAssignInstantiatedMaterial(int index)
{
    Material* material = GetMaterial(index);
    if (material == nullptr)
        return nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, *this);
    if (instance == nullptr)
        return material; // the copy failed (and logged why): the shared material stays
    if (instance != material)
        m_Materials[size_t(index)] = PPtr<Material>(instance->GetInstanceID());
    return instance;
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaBit0);
    transfer.Transfer(m_Materials, "m_Materials");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Renderer)

void Renderer::RegisterClass()
{
    RegisterObjectClassOf<Renderer>("Renderer", "", "Core", 25, kClassFlagAbstract);
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(MeshRenderer)

void MeshRenderer::RegisterClass()
{
    RegisterObjectClassOf<MeshRenderer>("MeshRenderer", "", "Core", 23, kClassFlagSealed);
}

void TrailRenderer::RegisterClass()
{
    RegisterObjectClassOf<TrailRenderer>("TrailRenderer", "", "Core", 96, kClassFlagNone);
}
