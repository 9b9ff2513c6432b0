/*
 * Serializes the list of assets a shared-assets file wants loaded first, with its dependency names
 * and layout flag. One Transfer template serves writing, reading and type tree building, so the
 * order of its calls is the stored layout, while the remap walk visits the references alone. A
 * reader installed before main lets the loader get the asset instance IDs without knowing this
 * class.
 */
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/RunBeforeMain.h"

RTTI PreloadData::s_TypeRecord;

namespace
{
bool ReadPreloadAssetList(Object& object, dynamic_array<int32_t>& assets)
{
    PreloadData* preload = dynamic_pptr_cast<PreloadData>(&object);
    // An object of another class yields false and leaves the caller's list untouched.
    if (preload == nullptr)
        return false;
    preload->GetAssetInstanceIDs(assets);
    return true;
}

// The manager loader reads the preload object through this reader, installed before main.
const RunBeforeMain s_ReaderInstaller([] { SetPreloadAssetListReader(&ReadPreloadAssetList); });
}

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    // Dependency names are shared constant strings in memory and plain strings when stored.
    dynamic_array<core::string> dependencies(kMemTempAlloc);
    // A read skips this fill, so the temporary list starts empty and receives the stored names.
    if constexpr (TransferFunction::kIsWriting || TransferFunction::kTransferKind == kTransferKindTypeTree)
    {
        for (const ConstantString& name : m_Dependencies)
            dependencies.emplace_back(name.c_str(), kMemTempAlloc);
    }
    transfer.Align();
    transfer.Transfer(dependencies, "m_Dependencies");
    if constexpr (TransferFunction::kIsReading)
    {
        // Clearing first makes a repeated read replace the names instead of appending to them.
        m_Dependencies.clear();
        for (const core::string& name : dependencies)
            m_Dependencies.emplace_back(name.c_str(), GetMemoryLabel());
    }
    transfer.Align();
    transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(PreloadData)

// The name holds no references: the walk needs only the assets.
void PreloadData::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    transfer.Transfer(m_Assets, "m_Assets");
}

void PreloadData::GetAssetInstanceIDs(dynamic_array<int32_t>& out) const
{
    // Drops whatever the caller's list held; the loop then writes each slot, so none stays
    // uninitialized.
    out.resize_uninitialized(m_Assets.size());
    for (size_t i = 0; i < m_Assets.size(); ++i)
        out[i] = m_Assets[i].GetInstanceID();
}

void PreloadData::RegisterClass()
{
    RegisterObjectClassOf<PreloadData>("PreloadData", "", "Core", 150, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
