#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/ReaderWriterLock.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/StringHashMap.h"

class ProfilerMarker;

// The profiler back end's directory of markers and its listeners. Installed only by a back end
// (this program has none, so GetProfilerManager answers null). Any thread: the name map and the
// marker list change under the marker lock, the callback arrays under their locks (callback lock
// before marker lock), the frame callbacks under the mutex.
class ProfilerManager
{
public:
    typedef void (*CategoryCallback)(int category, void* userData);
    typedef void (*MarkerCreatedCallback)(ProfilerMarker* marker, void* userData);
    typedef void (*FrameCallback)(void* userData);

    explicit ProfilerManager(MemLabelId label = kMemProfiler);
    ~ProfilerManager();
    ProfilerManager(const ProfilerManager&) = delete;
    ProfilerManager& operator=(const ProfilerManager&) = delete;

    // Ids are 1, 2, 3 ... in registration order. With reuseExisting, a marker whose name and
    // category match an earlier one takes its id, and the listeners hear nothing.
    ProfilerMarker* RegisterMarker(ProfilerMarker* marker, bool flag, bool reuseExisting);
    int32_t GetMarkerCount() const { return m_MarkerCount; }
    // The marker with this id, or null.
    ProfilerMarker* GetMarker(int32_t id);

    void AddCategoryCallback(CategoryCallback callback, void* userData);
    void RemoveCategoryCallback(CategoryCallback callback, void* userData);
    void AddMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData);
    void RemoveMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData);
    void AddFrameCallback(FrameCallback callback, void* userData);
    void RemoveFrameCallback(FrameCallback callback, void* userData);
    // A back end's end of a profiler frame: calls the frame callbacks in registration order.
    void InvokeFrameCallbacks();

private:
    template<class Function>
    struct CallbackEntry
    {
        Function function;
        void* userData;
    };
    static const int32_t kMarkersPerChunk = 1024;

    ReaderWriterLock m_MarkerLock;
    ReaderWriterLock m_CallbackLock;
    ReaderWriterLock m_CategoryCallbackLock;
    StringHashMap<ProfilerMarker*> m_MarkerNames;
    int32_t m_MarkerCount;
    // Chunks of kMarkersPerChunk entries; bit 0 of an entry marks a marker registered by its constructor.
    dynamic_array<uintptr_t*> m_MarkerChunks;
    dynamic_array<CallbackEntry<CategoryCallback> > m_CategoryCallbacks;
    dynamic_array<CallbackEntry<MarkerCreatedCallback> > m_MarkerCreatedCallbacks;
    Mutex m_FrameCallbackMutex;
    dynamic_array<CallbackEntry<FrameCallback> > m_FrameCallbacks;
    MemLabelId m_Label;
};

ProfilerManager* GetProfilerManager();
// Installs a back end's manager (null removes it) and registers every marker constructed so far.
void InstallProfilerManager(ProfilerManager* manager);

// One statistics entry as the statistics listeners hear of it.
struct ProfilerStatsInfo
{
    uint32_t identifier;
    const char* name;
    const char* secondName;
};

// The statistics side of a profiler back end: entries and their listeners. Installed only by a
// back end. Any thread: entries under the reader/writer lock, callbacks under the mutex.
class ProfilerStats
{
public:
    typedef void (*StatsCallback)(const ProfilerStatsInfo& info, void* userData);

    explicit ProfilerStats(MemLabelId label = kMemProfiler);

    // A back end's entry; nameOverride (kept outside the entry, may be null) is reported in place of name.
    void AddStatistic(uint32_t identifier, const char* name, const char* secondName, const char* nameOverride = nullptr);
    // Appends the callback, then reports every existing entry to it.
    void AddStatsCallback(StatsCallback callback, void* userData);
    void RemoveStatsCallback(StatsCallback callback, void* userData);

private:
    struct Entry
    {
        ProfilerStatsInfo info;
        const char* nameOverride;
    };
    struct CallbackEntry
    {
        StatsCallback function;
        void* userData;
    };

    ReaderWriterLock m_EntriesLock;
    dynamic_array<Entry> m_Entries;
    Mutex m_CallbackMutex;
    dynamic_array<CallbackEntry> m_Callbacks;
};

ProfilerStats* GetProfilerStats();
void InstallProfilerStats(ProfilerStats* stats);
