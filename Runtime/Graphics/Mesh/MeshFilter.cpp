#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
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

void MeshFilter::RegisterClass()
{
    RegisterObjectClassOf<MeshFilter>("MeshFilter", "", "Core", 33, kClassFlagNone);
}
