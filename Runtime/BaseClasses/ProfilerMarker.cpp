/*
 * Keeps the live profiler markers on an intrusive linked list and holds a fixed table of category
 * names and colours. A marker links itself in when constructed, so it can be reached through
 * GetFirstMarker and GetNext even when no manager was installed at that moment, and unlinks itself
 * when destroyed. The category lookups are separate from the list: they check an index and read
 * the constant table.
 */
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/BaseClasses/ProfilerManager.h"

namespace
{
// Constant-initialized to null, so it is ready before the constructor of any static marker runs,
// whichever source file that marker is in.
ProfilerMarker* s_FirstMarker = nullptr;

struct ProfilerCategory
{
    const char* name;
    uint32_t colorWord;
    uint8_t color[4];
};

// The casts to unsigned come before the shifts because 204 << 24 would not fit a signed int.
// Render (123, 158, 5, 255) gives 0x7B9E05FF.
#define ZELKO_CATEGORY(name, r, g, b, a) { name, (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | uint32_t(a), { r, g, b, a } }
// Row position is the category number: Overhead must stay at index 17 and Internal at 22 to match
// the enum.
const ProfilerCategory kCategories[kProfilerCategoryCount] = {
    ZELKO_CATEGORY("Render", 123, 158, 5, 255),
    ZELKO_CATEGORY("Scripts", 52, 136, 167, 255),
    ZELKO_CATEGORY("Managed Jobs", 52, 136, 167, 255),
    ZELKO_CATEGORY("Vinto Jobs", 52, 136, 167, 255),
    ZELKO_CATEGORY("GUI", 122, 123, 30, 255),
    ZELKO_CATEGORY("Physics", 204, 112, 0, 255),
    ZELKO_CATEGORY("Animation", 90, 178, 188, 255),
    ZELKO_CATEGORY("AI", 122, 123, 30, 255),
    ZELKO_CATEGORY("Audio", 122, 123, 30, 255),
    ZELKO_CATEGORY("Video", 122, 123, 30, 255),
    ZELKO_CATEGORY("Particles", 122, 123, 30, 255),
    ZELKO_CATEGORY("Gi", 136, 40, 7, 255),
    ZELKO_CATEGORY("Network", 122, 123, 30, 255),
    ZELKO_CATEGORY("Loading", 122, 123, 30, 255),
    ZELKO_CATEGORY("Other", 122, 123, 30, 255),
    ZELKO_CATEGORY("GC", 114, 104, 12, 255),
    ZELKO_CATEGORY("VSync", 197, 162, 6, 255),
    ZELKO_CATEGORY("Overhead", 122, 123, 30, 255),
    ZELKO_CATEGORY("PlayerLoop", 122, 123, 30, 255),
    ZELKO_CATEGORY("Director", 122, 123, 30, 255),
    ZELKO_CATEGORY("VR", 122, 123, 30, 255),
    ZELKO_CATEGORY("NativeMem", 178, 25, 76, 255),
    ZELKO_CATEGORY("Internal", 100, 100, 100, 191),
    ZELKO_CATEGORY("FileIO", 122, 123, 30, 255),
    ZELKO_CATEGORY("UI Layout", 97, 73, 133, 255),
    ZELKO_CATEGORY("UI Render", 97, 73, 133, 255),
    ZELKO_CATEGORY("Build Interface", 78, 201, 176, 255),
};
#undef ZELKO_CATEGORY
}

// The core's own statistics markers.
static ProfilerMarker s_FrameTimeMarker(kProfilerCategoryInternal, "FrameTime", kProfilerMarkerFlagStatistics);
static ProfilerMarker s_CollectGlobalStatsMarker(kProfilerCategoryOverhead, "Profiler.CollectGlobalStats", kProfilerMarkerFlagStatistics);
static ProfilerMarker s_CollectAudioStatsMarker(kProfilerCategoryOverhead, "Profiler.CollectAudioStats", kProfilerMarkerFlagStatistics);
static ProfilerMarker s_CollectGPUSamplesMarker(kProfilerCategoryOverhead, "CollectGPUSamples", kProfilerMarkerFlagStatistics);

// Takes the old head as its successor before the body makes this marker the new head. The name
// pointer is kept without a copy, so the text must outlive the marker.
ProfilerMarker::ProfilerMarker(uint16_t category, const char* name, uint16_t flags)
    : m_Value(0), m_Id(-1), m_Flags(flags), m_Category(category), m_MarkerName(name), m_Data(0), m_Next(s_FirstMarker)
{
    s_FirstMarker = this;
    if (ProfilerManager* manager = GetProfilerManager())
        manager->RegisterMarker(this, true, true);
}

ProfilerMarker::~ProfilerMarker()
{
    // Walks the links rather than the markers, so removing the head needs no case of its own: the
    // matching link, s_FirstMarker or some m_Next, is pointed past this marker.
    for (ProfilerMarker** link = &s_FirstMarker; *link != nullptr; link = &(*link)->m_Next)
    {
        if (*link == this)
        {
            *link = m_Next;
            return;
        }
    }
}

ProfilerMarker* ProfilerMarker::GetFirstMarker()
{
    return s_FirstMarker;
}

const char* GetProfilerCategoryName(int index)
{
    return index >= 0 && index < kProfilerCategoryCount ? kCategories[index].name : nullptr;
}

const uint8_t* GetProfilerCategoryColor(int index)
{
    return index >= 0 && index < kProfilerCategoryCount ? kCategories[index].color : nullptr;
}

uint32_t GetProfilerCategoryColorWord(int index)
{
    return index >= 0 && index < kProfilerCategoryCount ? kCategories[index].colorWord : 0;
}
