/*
 * Holds the one asset-bundle manager in a lazy static and hands it out through a getter.
 */
#include "Runtime/PreloadManager/AssetBundleManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
LazyStaticObject<AssetBundleManager> s_AssetBundleManager(kMemManager, "Managers", "AssetBundleManager");
}

AssetBundleManager::AssetBundleManager()
    : m_NamedValues(kMemManager), m_Counter(0), m_Bundles(kMemManager), m_Paths(kMemManager), m_Names(kMemManager),
      m_SecondCounter(0)
{
    // Each Create is paired with a Destroy in the destructor, so a semaphore added here needs
    // both.
    m_LoadSemaphore.Create();
    m_UnloadSemaphore.Create();
}

AssetBundleManager::~AssetBundleManager()
{
    m_LoadSemaphore.Destroy();
    m_UnloadSemaphore.Destroy();
}

AssetBundleManager* GetAssetBundleManager()
{
    return s_AssetBundleManager.Get();
}
