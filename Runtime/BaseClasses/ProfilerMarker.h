#pragma once
#include <cstdint>

enum ProfilerMarkerFlags : uint16_t
{
    kProfilerMarkerFlagStatistics = 8
};

enum
{
    kProfilerCategoryCount = 27,
    kProfilerCategoryOverhead = 17,
    kProfilerCategoryInternal = 22
};

// A named point that a profiler back end can show. Declared as a static by the code it marks;
// the constructor pushes it on the global list (last constructed first) and registers it when a
// manager is installed. Constructed during static initialization on one thread.
class ProfilerMarker
{
public:
    ProfilerMarker(uint16_t category, const char* name, uint16_t flags = 0);
    // Leaves the global list (at process exit for the statics it is meant for).
    ~ProfilerMarker();
    ProfilerMarker(const ProfilerMarker&) = delete;
    ProfilerMarker& operator=(const ProfilerMarker&) = delete;

    int32_t GetId() const { return m_Id; }
    uint16_t GetFlags() const { return m_Flags; }
    uint16_t GetCategory() const { return m_Category; }
    const char* GetName() const { return m_MarkerName; }
    ProfilerMarker* GetNext() const { return m_Next; }
    void SetId(int32_t id) { m_Id = id; }

    static ProfilerMarker* GetFirstMarker();

private:
    [[maybe_unused]] uint64_t m_Value;
    int32_t m_Id;
    uint16_t m_Flags;
    uint16_t m_Category;
    const char* m_MarkerName;
    [[maybe_unused]] uint64_t m_Data;
    ProfilerMarker* m_Next;
};

const char* GetProfilerCategoryName(int index);
// Four bytes: red, green, blue, alpha. Null outside the table.
const uint8_t* GetProfilerCategoryColor(int index);
// The same colour as one 0xRRGGBBAA word; 0 outside the table.
uint32_t GetProfilerCategoryColorWord(int index);
