#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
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

MessageDefinition kBecameVisible("OnBecameVisible", kMessageSendToScripts);
MessageDefinition kBecameInvisible("OnBecameInvisible", kMessageSendToScripts);

Transform* Renderer::GetTransform() const
{
    return m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
}

// ---- Renderer scene registration ----

void Renderer::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    RefreshSceneRegistration();
}

void Renderer::OnDeactivate(int mode)
{
    Super::OnDeactivate(mode);
    if (IsInScene())
        RemoveFromScene();
    else if (RendererScene* scene = GetRendererSceneIfCreated())
        scene->RemoveFromPendingAdd(this);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    UpdateSceneRegistration();
}

void Renderer::UpdateSceneRegistration()
{
    if (!m_Enabled || m_GameObject == nullptr)
    {
        if (IsInScene())
            RemoveFromScene();
        return;
    }
    const bool active = m_GameObject->IsActive();
    if (active && !IsInScene())
        AddToScene();
    else if (!active && IsInScene())
        RemoveFromScene();
}

void Renderer::RefreshSceneRegistration()
{
    UpdateSceneRegistration();
    if (IsInScene())
        WriteShadowFieldsToNode();
}

void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    m_SceneHandle = scene.AddRenderer(*this);
    if (m_SceneHandle == -1)
        return; // the scene completes the addition through RefreshSceneRegistration
    SceneNode& node = scene.GetNodes()[m_SceneHandle];
    WriteShadowFieldsToNode();
    node.sceneCullingMask = m_GameObject->GetCullSceneMask();
    // The next transform update then also sets the previous matrix: a new renderer has no motion.
    m_TransformUpdateStamp = -1;
}

void Renderer::RemoveFromScene()
{
    const bool wasVisible = IsVisibleInScene();
    const int32_t handle = m_SceneHandle;
    m_SceneHandle = -1;
    GetRendererScene().RemoveRenderer(handle);
    if (wasVisible)
        BecameInvisible();
}

void Renderer::WriteShadowFieldsToNode()
{
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    node.SetCastShadows(GetCastShadows());
    node.dynamicOccludee = GetDynamicOccludee() ? 1 : 0;
}

void Renderer::CleanupBeforeDestroy()
{
    // Every destruction path passes here on the main thread before the memory goes: neither the
    // node nor a deferred addition may keep this renderer's address.
    if (RendererScene* scene = GetRendererSceneIfCreated())
    {
        if (IsInScene())
        {
            const int32_t handle = m_SceneHandle;
            m_SceneHandle = -1;
            scene->RemoveRenderer(handle);
        }
        scene->RemoveFromPendingAdd(this);
        // A removal queued while the scene is walked leaves the node in place until the pending
        // lists are applied; the walk must not reach the freed renderer through it.
        scene->ForgetRemovedRenderer(this);
    }
    Super::CleanupBeforeDestroy();
}

void Renderer::BecameVisible()
{
    m_RendererFlags |= kVisibleBit;
    InstanceID self = GetInstanceID();
    Object::InvokeEvent(this, kBecameVisibleEvent);
    if (Object::FindObjectInMemory(self) != this || m_GameObject == nullptr)
        return;
    MessageData data;
    m_GameObject->SendMessage(kBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    m_RendererFlags &= ~kVisibleBit;
    InstanceID self = GetInstanceID();
    if (m_GameObject != nullptr)
    {
        MessageData data;
        m_GameObject->SendMessage(kBecameInvisible, data);
    }
    if (Object::FindObjectInMemory(self) == this)
        Object::InvokeEvent(this, kBecameInvisibleEvent);
}

int Renderer::GetLayer() const
{
    return m_GameObject != nullptr ? int(m_GameObject->GetLayer()) : 0;
}

void Renderer::SetCastShadows(uint32_t mode)
{
    m_RendererFlags = (m_RendererFlags & ~kCastShadowsMask) | ((mode & 3u) << kCastShadowsShift);
    if (IsInScene())
        WriteShadowFieldsToNode();
}

void Renderer::SetDynamicOccludee(bool occludee)
{
    m_RendererFlags = occludee ? (m_RendererFlags | kDynamicOccludeeBit) : (m_RendererFlags & ~kDynamicOccludeeBit);
    if (IsInScene())
        WriteShadowFieldsToNode();
}

// ---- Materials ----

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
