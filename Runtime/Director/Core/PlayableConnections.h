#pragma once
#include <cstdint>
#include "Runtime/Threading/AtomicStack.h"
#include "Runtime/Utilities/DynamicArray.h"

class Playable;

// One input port: the playable it reads, by which of that playable's output ports, at what weight.
struct PlayableInput
{
    float weight;
    Playable* source;
    int32_t sourceOutputPort;
};

// The port record of one playable. Both arrays start with room for 4 << sizeClass entries, held
// in the record's own block right after it (a walk reads the record and its ports together), so the
// ports of a record in its class never allocate; past that room (the largest class only) an array
// moves to storage of its own. Records live in the connection pool between uses.
struct PlayableConnections
{
    AtomicNode link;
    dynamic_array<PlayableInput> inputs;
    dynamic_array<Playable*> outputs;
    int32_t sizeClass = 0;
};

// The pools of port records, one per size class (capacities 4 to 64), refilled once per frame
// ahead of demand so that playables made during a frame do not allocate. Acquire and Release may
// run on any thread; the counters change atomically. Its stacks exist while the director manager
// lives (Initialize and Cleanup are the manager's).
class PlayableConnectionsPool
{
public:
    static constexpr int kSizeClassCount = 5;

    void Initialize();
    void Cleanup();

    PlayableConnections* Acquire(int sizeClass);
    void Release(PlayableConnections* record);
    // Room for more ports: the record of the next class holding the same ports (the old one goes
    // back to its pool), or for the largest class the same record with its capacities doubled.
    PlayableConnections* Grow(PlayableConnections* record);
    // Once per frame: when an acquire found its pool empty, every class that ran dry is given as
    // many new records as it ever allocated (times the refill factor).
    void Refill();

    bool PoolRanDry() const { return __atomic_load_n(&m_PoolRanDry, __ATOMIC_ACQUIRE) != 0; }
    int Allocated(int sizeClass) const { return __atomic_load_n(&m_Allocated[sizeClass], __ATOMIC_ACQUIRE); }
    int InUse(int sizeClass) const { return __atomic_load_n(&m_InUse[sizeClass], __ATOMIC_ACQUIRE); }
    bool IsPoolEmpty(int sizeClass) const { return m_Pools[sizeClass] == nullptr || m_Pools[sizeClass]->IsEmpty(); }

private:
    PlayableConnections* Allocate(int sizeClass);
    static void Free(PlayableConnections* record);

    float m_RefillFactor = 1.0f;
    int32_t m_PoolRanDry = 0;
    int32_t m_Allocated[kSizeClassCount] = {};
    int32_t m_InUse[kSizeClassCount] = {};
    AtomicStack* m_Pools[kSizeClassCount] = {};
};

PlayableConnectionsPool& GetPlayableConnectionsPool();
