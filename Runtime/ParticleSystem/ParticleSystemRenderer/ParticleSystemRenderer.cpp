#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI ParticleSystemRenderer::s_TypeRecord;

int ParticleSystemRenderer::GetMeshCount() const
{
    int count = 0;
    for (const PPtr<Mesh>& mesh : m_Meshes)
        count += Object::IDToPointer(mesh.GetInstanceID()) != nullptr ? 1 : 0;
    return count;
}

void ParticleSystemRenderer::SetMesh(int slot, Mesh* mesh)
{
    if (slot >= 0 && slot < kMeshSlotCount)
        m_Meshes[slot] = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)

void ParticleSystemRenderer::RegisterClass()
{
    RegisterObjectClassOf<ParticleSystemRenderer>("ParticleSystemRenderer", "", "ParticleSystem", 199, kClassFlagSealed);
}
