#pragma once
#include <cstdint>
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/StringHashMap.h"

// The process-wide asset-bundle bookkeeping object. The player loads no bundles, so nothing
// reads or changes it after creation; it exists from the init pass of the runtime to its
// cleanup pass. Main thread.
class AssetBundleManager
{
public:
    struct NamedValue
    {
        ConstantString name;
        uint64_t value;
    };

    AssetBundleManager();
    ~AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

private:
    dynamic_array<NamedValue> m_NamedValues;
    [[maybe_unused]] int32_t m_Counter;
    StringHashMap<int32_t> m_Bundles;
    StringHashMap<core::string> m_Paths;
    StringHashMap<core::string> m_Names;
    [[maybe_unused]] int32_t m_SecondCounter;
    PlatformSemaphore m_LoadSemaphore;
    PlatformSemaphore m_UnloadSemaphore;
};

// Null before the runtime's init pass and after its cleanup pass.
AssetBundleManager* GetAssetBundleManager();
