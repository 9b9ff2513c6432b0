#pragma once
#include <functional>
#include <map>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Utilities/DynamicArray.h"

class PPtrRemapTransfer;

// One asset of the resource folders and the assets it depends on. Plain data.
struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object> > m_Dependencies;

    ResourceManager_Dependency() : m_Dependencies(kMemResource) {}
    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Which assets the build placed in resource folders, by path, and their dependencies (manager-table
// slot 12). Only read, kept, remapped and written: the container keeps equal paths in file order,
// and the dependency list is sorted by the asset's instance ID after every read. Main thread only.
class ResourceManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS
public:
    typedef std::multimap<core::string, PPtr<Object>, std::less<core::string>,
                          StlAllocator<std::pair<const core::string, PPtr<Object> >, kMemResourceId> > Container;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);

    bool HasTrackedTypeAttribute() const override { return true; }
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Container m_Container;
    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
};
