/*
 * Moves the resource table between memory and stored data through one templated Transfer, so reads
 * and writes visit the same fields in the same order. A read also sorts the dependency records by
 * instance ID. A separate remap pass visits just the object references held in both containers.
 */
#include "Runtime/Misc/ResourceManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI ResourceManager::s_TypeRecord;

template<class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DependentAssets(label)
{
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // Decided at compile time, so a write outputs the records in the order they are held. After a
    // read, IDs stored as 30, 10, 20 end up as 10, 20, 30, and the stable sort leaves records with
    // equal IDs in their stored order.
    if constexpr (TransferFunction::kIsReading)
    {
        // The stored order is not relied on.
        std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                         [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
                             return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                         });
    }
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(ResourceManager)

void ResourceManager::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    // Only the values are remapped: the keys are paths, and the map's order depends on them.
    for (auto& entry : m_Container)
        transfer.Transfer(entry.second, "second");
    for (ResourceManager_Dependency& dependency : m_DependentAssets)
    {
        transfer.Transfer(dependency.m_Object, "m_Object");
        for (PPtr<Object>& reference : dependency.m_Dependencies)
            transfer.Transfer(reference, "data");
    }
}

void ResourceManager::RegisterClass()
{
    RegisterObjectClassOf<ResourceManager>("ResourceManager", "", "Core", 147, kClassFlagNone, ObjectClassCallbacks(),
                                           GetTrackedAssetAttribute(), 1);
}
