#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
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

namespace
{
// Older data stored the mesh under another name.
void AllowFormerMeshFieldName()
{
    RegisterAllowedFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
}
}

void MeshFilter::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &AllowFormerMeshFieldName;
    RegisterObjectClassOf<MeshFilter>("MeshFilter", "", "Core", 33, kClassFlagNone, callbacks);
}
