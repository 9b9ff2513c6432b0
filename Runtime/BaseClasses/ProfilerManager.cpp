#include "Runtime/BaseClasses/ProfilerManager.h"
#include <atomic>
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
std::atomic<ProfilerManager*> s_ProfilerManager(nullptr);
std::atomic<ProfilerStats*> s_ProfilerStats(nullptr);

template<class Array, class Function>
void RemoveFirstEqual(Array& callbacks, Function function, void* userData)
{
    for (size_t i = 0; i < callbacks.size(); ++i)
    {
        if (callbacks[i].function == function && callbacks[i].userData == userData)
        {
            for (size_t k = i + 1; k < callbacks.size(); ++k)
                callbacks[k - 1] = callbacks[k];
            callbacks.pop_back();
            return;
        }
    }
}
}

ProfilerManager::ProfilerManager(MemLabelId label)
    : m_MarkerNames(label)
    , m_MarkerCount(0)
    , m_MarkerChunks(label)
    , m_CategoryCallbacks(label)
    , m_MarkerCreatedCallbacks(label)
    , m_FrameCallbacks(label)
    , m_Label(label)
{
}

ProfilerManager::~ProfilerManager()
{
    for (uintptr_t* chunk : m_MarkerChunks)
        ZELKO_FREE(m_Label, chunk);
}

ProfilerMarker* ProfilerManager::RegisterMarker(ProfilerMarker* marker, bool flag, bool reuseExisting)
{
    core::string name(marker->GetName(), m_Label);
    bool assigned = false;
    ProfilerMarker* result = marker;
    {
        ReadLockScope callbacks(m_CallbackLock);
        WriteLockScope markers(m_MarkerLock);
        std::pair<StringHashMap<ProfilerMarker*>::iterator, bool> inserted = m_MarkerNames.Insert(name, marker);
        ProfilerMarker* existing = inserted.first->second;
        if (reuseExisting && !inserted.second && existing->GetCategory() == marker->GetCategory())
        {
            marker->SetId(existing->GetId());
            result = existing;
        }
        else
        {
            int32_t index = m_MarkerCount++;
            marker->SetId(m_MarkerCount);
            if (index % kMarkersPerChunk == 0)
                m_MarkerChunks.push_back(static_cast<uintptr_t*>(ZELKO_MALLOC(m_Label, sizeof(uintptr_t) * kMarkersPerChunk)));
            m_MarkerChunks[index / kMarkersPerChunk][index % kMarkersPerChunk] = reinterpret_cast<uintptr_t>(marker) | (flag ? 1u : 0u);
            assigned = true;
        }
    }
    if (assigned)
    {
        ReadLockScope callbacks(m_CallbackLock);
        for (const CallbackEntry<MarkerCreatedCallback>& entry : m_MarkerCreatedCallbacks)
            entry.function(marker, entry.userData);
    }
    return result;
}

ProfilerMarker* ProfilerManager::GetMarker(int32_t id)
{
    ReadLockScope markers(m_MarkerLock);
    if (id < 1 || id > m_MarkerCount)
        return nullptr;
    int32_t index = id - 1;
    return reinterpret_cast<ProfilerMarker*>(m_MarkerChunks[index / kMarkersPerChunk][index % kMarkersPerChunk] & ~uintptr_t(1));
}

void ProfilerManager::AddCategoryCallback(CategoryCallback callback, void* userData)
{
    WriteLockScope lock(m_CategoryCallbackLock);
    m_CategoryCallbacks.push_back(CallbackEntry<CategoryCallback>{ callback, userData });
    for (const CallbackEntry<CategoryCallback>& entry : m_CategoryCallbacks)
        for (int category = 0; category < kProfilerCategoryCount; ++category)
            entry.function(category, entry.userData);
}

void ProfilerManager::RemoveCategoryCallback(CategoryCallback callback, void* userData)
{
    WriteLockScope lock(m_CategoryCallbackLock);
    RemoveFirstEqual(m_CategoryCallbacks, callback, userData);
}

void ProfilerManager::AddMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData)
{
    WriteLockScope callbacks(m_CallbackLock);
    m_MarkerCreatedCallbacks.push_back(CallbackEntry<MarkerCreatedCallback>{ callback, userData });
    ReadLockScope markers(m_MarkerLock);
    for (int32_t index = 0; index < m_MarkerCount; ++index)
    {
        ProfilerMarker* marker = reinterpret_cast<ProfilerMarker*>(m_MarkerChunks[index / kMarkersPerChunk][index % kMarkersPerChunk] & ~uintptr_t(1));
        for (const CallbackEntry<MarkerCreatedCallback>& entry : m_MarkerCreatedCallbacks)
            entry.function(marker, entry.userData);
    }
}

void ProfilerManager::RemoveMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData)
{
    WriteLockScope callbacks(m_CallbackLock);
    RemoveFirstEqual(m_MarkerCreatedCallbacks, callback, userData);
}

void ProfilerManager::AddFrameCallback(FrameCallback callback, void* userData)
{
    MutexLock lock(m_FrameCallbackMutex);
    m_FrameCallbacks.push_back(CallbackEntry<FrameCallback>{ callback, userData });
}

void ProfilerManager::RemoveFrameCallback(FrameCallback callback, void* userData)
{
    MutexLock lock(m_FrameCallbackMutex);
    RemoveFirstEqual(m_FrameCallbacks, callback, userData);
}

void ProfilerManager::InvokeFrameCallbacks()
{
    MutexLock lock(m_FrameCallbackMutex);
    for (size_t i = 0; i < m_FrameCallbacks.size(); ++i)
        m_FrameCallbacks[i].function(m_FrameCallbacks[i].userData);
}

ProfilerManager* GetProfilerManager()
{
    return s_ProfilerManager.load(std::memory_order_acquire);
}

void InstallProfilerManager(ProfilerManager* manager)
{
    s_ProfilerManager.store(manager, std::memory_order_release);
    if (manager == nullptr)
        return;
    // Registered oldest first, so that ids follow construction order.
    dynamic_array<ProfilerMarker*> markers(kMemTempAlloc);
    for (ProfilerMarker* marker = ProfilerMarker::GetFirstMarker(); marker != nullptr; marker = marker->GetNext())
        markers.push_back(marker);
    for (size_t i = markers.size(); i-- > 0;)
        manager->RegisterMarker(markers[i], true, true);
}

ProfilerStats::ProfilerStats(MemLabelId label) : m_Entries(label), m_Callbacks(label)
{
}

void ProfilerStats::AddStatistic(uint32_t identifier, const char* name, const char* secondName, const char* nameOverride)
{
    WriteLockScope lock(m_EntriesLock);
    m_Entries.push_back(Entry{ ProfilerStatsInfo{ identifier, name, secondName }, nameOverride });
}

void ProfilerStats::AddStatsCallback(StatsCallback callback, void* userData)
{
    {
        MutexLock lock(m_CallbackMutex);
        m_Callbacks.push_back(CallbackEntry{ callback, userData });
    }
    ReadLockScope lock(m_EntriesLock);
    for (const Entry& entry : m_Entries)
    {
        ProfilerStatsInfo info = entry.info;
        if (entry.nameOverride != nullptr)
            info.name = entry.nameOverride;
        callback(info, userData);
    }
}

void ProfilerStats::RemoveStatsCallback(StatsCallback callback, void* userData)
{
    MutexLock lock(m_CallbackMutex);
    RemoveFirstEqual(m_Callbacks, callback, userData);
}

ProfilerStats* GetProfilerStats()
{
    return s_ProfilerStats.load(std::memory_order_acquire);
}

void InstallProfilerStats(ProfilerStats* stats)
{
    s_ProfilerStats.store(stats, std::memory_order_release);
}
