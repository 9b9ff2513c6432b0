#pragma once
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/TreeWind.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Utilities/DynamicArray.h"

// A tree source's wind state that also takes the wind of the zones reaching its bounds. Its blocks
// come from the manager's "SpeedTreeLocalWind" pool.
struct LocalTreeWind
{
    TreeWind wind;
    AABB bounds;
    bool dirty;
};

// Keeps the wind of the tree sources current: once per frame it sums the directional wind zones
// into the global wind (only when the time moved), hands a dirty object the wind's direction and
// strength and advances it, and lets a clean one only record the time. The lists belong to the tree
// renderers that fill them (none exist in this program); the manager does not own the objects.
// Made by the registry's initializer pass with its pool and its "PreUpdate/WindUpdate" step, gone
// after the cleanup pass. Main thread only.
class TreeWindManager
{
public:
    struct Entry
    {
        TreeWind* wind;
        bool dirty;
    };

    explicit TreeWindManager(MemLabelId label);

    // One frame at time t (seconds).
    void Update(double time);

    dynamic_array<Entry>& GetEntries() { return m_Entries; }
    dynamic_array<LocalTreeWind*>& GetLocalWinds() { return m_LocalWinds; }
    MemoryPool& GetLocalWindPool() { return m_LocalWindPool; }
    const Vector3f& GetGlobalWind() const { return m_GlobalWind; }
    // How many times the global wind was summed, for telling an update that reused it.
    int GetGlobalWindComputations() const { return m_GlobalWindComputations; }
    double GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    static void Drive(TreeWind& wind, bool& dirty, const Vector3f& force, double time);

    dynamic_array<Entry> m_Entries;
    dynamic_array<LocalTreeWind*> m_LocalWinds;
    MemoryPool m_LocalWindPool;
    Vector3f m_GlobalWind;
    double m_GlobalWindTime;
    double m_LastUpdateTime;
    int m_GlobalWindComputations;
};

// The manager, or null outside the engine's initialized span.
TreeWindManager* GetTreeWindManagerPtr();

// The step "PreUpdate/WindUpdate": the manager's update at the time manager's current time.
void TreeWindUpdate();
