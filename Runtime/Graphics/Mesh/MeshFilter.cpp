/*
 * Hands the mesh reference kept here to the MeshRenderer of the same game object and announces the
 * change to that object. Loading, setting the mesh and the added-component message all lead to
 * OnMeshChanged, which updates the renderer before it sends kMeshFilterChanged, so receivers find
 * the new mesh in place. Destruction runs the same two steps with mesh ID 0.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI MeshFilter::s_TypeRecord;

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(MeshFilter)

void MeshFilter::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    OnMeshChanged();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Setting the mesh it already has is not filtered out: a renderer that shows it is left alone,
    // but the message goes out again.
    m_Mesh = mesh;
    OnMeshChanged();
}

void MeshFilter::OnMeshChanged()
{
    // Without a game object there is nobody to tell; m_Mesh keeps its value for the next call.
    if (m_GameObject == nullptr)
        return;
    MeshRenderer* renderer = m_GameObject->QueryComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMeshInstanceID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    MessageData data;
    m_GameObject->SendMessage(kMeshFilterChanged, data);
}

void MeshFilter::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    MeshRenderer* renderer = m_GameObject != nullptr ? m_GameObject->QueryComponent<MeshRenderer>() : nullptr;
    // Clears whatever mesh the renderer shows, even one that differs from m_Mesh.
    if (renderer != nullptr && renderer->GetSharedMeshInstanceID() != 0)
        renderer->SetSharedMesh(0);
    if (m_GameObject != nullptr)
    {
        MessageData data;
        m_GameObject->SendMessage(kMeshFilterChanged, data);
    }
}

namespace
{
void OnComponentAdded(Object* receiver, int32_t, MessageData*)
{
    // The cast holds because InitializeMeshFilterClass registers this handler for the MeshFilter
    // type.
    static_cast<MeshFilter*>(receiver)->OnMeshChanged();
}

void InitializeMeshFilterClass()
{
    // Older data stored the mesh under another name.
    RegisterAllowedFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    // A mesh renderer added after the filter gets the filter's mesh.
    GetMessageDispatchTable().AddHandler(*MeshFilter::GetTypeStatic(), kDidAddComponent, &OnComponentAdded, kDidAddComponent.parameterType);
}
}

void MeshFilter::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &InitializeMeshFilterClass;
    RegisterObjectClassOf<MeshFilter>("MeshFilter", "", "Core", 33, kClassFlagNone, callbacks);
}
