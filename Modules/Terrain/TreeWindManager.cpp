/*
 * Blows the wind zones' wind onto the listed trees, one step of the player loop at a time. The
 * initializer creates the single manager before it installs the step, and the cleanup removes the
 * step before it deletes the manager. Each step sums the zones at most once per time value and
 * passes every listed object through Drive. Drive clears the dirty flag, so an object gets wind
 * again only after its flag is set again.
 */
#include "Modules/Terrain/TreeWindManager.h"
#include <cmath>
#include <limits>
#include "Modules/Terrain/TerrainRemnants.h"
#include "Modules/Wind/WindManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemPoolAlloc.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/RunBeforeMain.h"

static_assert(sizeof(LocalTreeWind) <= 1904, "a local wind object fits a block of its pool");

namespace
{
TreeWindManager* s_TreeWindManager = nullptr;

void CreateTreeWindManager(void*)
{
    s_TreeWindManager = ZELKO_NEW(TreeWindManager, kMemTerrain)(kMemTerrain);
    ComputeWindPropertySheetHashes();
    InstallPlayerLoopStep(kPlayerLoopPreUpdateWindUpdate, &TreeWindUpdate);
}

void DestroyTreeWindManager(void*)
{
    InstallPlayerLoopStep(kPlayerLoopPreUpdateWindUpdate, nullptr);
    ZELKO_DELETE(s_TreeWindManager, kMemTerrain);
}

InitCleanupRegistry::Node s_TreeWindManagerNode;
RegisterInitCleanup s_TreeWindManagerRegistration(s_TreeWindManagerNode, &CreateTreeWindManager, &DestroyTreeWindManager, 1);
// The terrain's share of the engine's small-block pool, registered once with the GUI's.
RunBeforeMain s_RegisterSmallBlocks(&MemPoolAlloc::Register);
}

TreeWindManager* GetTreeWindManagerPtr()
{
    return s_TreeWindManager;
}

void TreeWindUpdate()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (s_TreeWindManager != nullptr && time != nullptr)
        s_TreeWindManager->Update(time->GetCurTime());
}

// The local pool asks for bubbles of 20 blocks, 20 * 1904 = 38080 bytes, which the pool rounds up
// to 40960.
TreeWindManager::TreeWindManager(MemLabelId label)
    : m_Entries(label)
    , m_LocalWinds(label)
    , m_LocalWindPool(label, false, "SpeedTreeLocalWind", 1904, 38080, 16)
    , m_GlobalWindTime(std::numeric_limits<double>::quiet_NaN())
    , m_LastUpdateTime(0.0)
    , m_GlobalWindComputations(0)
{
}

void TreeWindManager::Drive(TreeWind& wind, bool& dirty, const Vector3f& force, double time)
{
    if (!dirty)
    {
        wind.SetLastTime(time);
        return;
    }
    const float strength = Magnitude(force);
    // A force this small has no usable direction, and dividing by its length could yield
    // infinities or NaN, so the old direction stays.
    if (strength <= 0.000001f)
        wind.SetDirectionAndStrength(wind.GetCurrentDirection(), 0.0f);
    else
        wind.SetDirectionAndStrength(force / strength, strength);
    wind.Advance(true, time);
    dirty = false;
}

void TreeWindManager::Update(double time)
{
    // A NaN cached time differs from every time, so the first update always sums.
    if (!(time == m_GlobalWindTime))
    {
        m_GlobalWind = ComputeTotalWind(GetWindZoneList(), AABB(), 0);
        m_GlobalWindTime = time;
        ++m_GlobalWindComputations;
    }
    for (Entry& entry : m_Entries)
        Drive(*entry.wind, entry.dirty, m_GlobalWind, time);
    for (LocalTreeWind* local : m_LocalWinds)
    {
        // A clean object's force goes unused in Drive, so the walk over the zones is spared.
        const Vector3f force = local->dirty ? m_GlobalWind + ComputeTotalWind(GetWindZoneList(), local->bounds, 1) : m_GlobalWind;
        Drive(local->wind, local->dirty, force, time);
    }
    m_LastUpdateTime = time;
}
