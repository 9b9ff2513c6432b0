/*
 * Runs lighting updates on one worker thread that is fed through a command ring. The update
 * manager keeps its own maps of systems and probe sets, and sends changes as commands that the
 * worker applies to its separate sorted lists in the order written. An update pass is itself a
 * command: it fills the systems that are due with the environment's mean colour, then does the
 * same for the probe sets, sharing the tasks out over the engine's threads if there are any.
 * Objects added to the manager belong to the worker, which destroys them on removal or at
 * shutdown.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitInternal.h"

namespace gikit
{
namespace Enlighten
{
namespace
{
constexpr size_t kRingAlignment = 16;
// Larger than EntryHeader itself, so that the command after the header starts on a 16-byte
// boundary like the ring's memory.
constexpr size_t kEntryHeaderSize = 16;
constexpr uint32_t kEntryCommand = 0;
constexpr uint32_t kEntryWrap = 1;
constexpr const char* kSystemTag = "CpuSystem";
constexpr const char* kProbeSetTag = "BaseProbeSet";
constexpr const char* kSolutionSpaceTag = "SystemSolutionSpace";
constexpr const char* kInputLightingTag = "InputLighting";
constexpr int32_t kProbeFloats = 27;

struct EntryHeader
{
    // Bytes from this header to the next one, with header slot and padding counted; the reader
    // adds it to its read count.
    uint32_t size;
    uint32_t kind;
};

size_t AlignUp(size_t value, size_t alignment)
{
    // Works for powers of two only, as the mask relies on it. AlignUp(20, 16) is 35 with the low
    // four bits cleared, so 32; a value already aligned stays as it is.
    return (value + alignment - 1) & ~(alignment - 1);
}

template<class T>
T* Find(const std::vector<std::pair<Geo::GeoGuid, T*>>& list, const Geo::GeoGuid& id)
{
    // The binary search needs the list sorted by id, which holds as long as entries go in through
    // Insert.
    auto found = std::lower_bound(list.begin(), list.end(), id, [](const std::pair<Geo::GeoGuid, T*>& entry, const Geo::GeoGuid& key) {
        return entry.first < key;
    });
    return found != list.end() && found->first == id ? found->second : nullptr;
}

template<class T>
void Insert(std::vector<std::pair<Geo::GeoGuid, T*>>& list, const Geo::GeoGuid& id, T* object)
{
    // Duplicates are not looked for: a second entry with the same id would land in front of the
    // first. Ids stay unique because AddSystem and AddProbeSet refuse an id that the manager's
    // maps already hold.
    auto at = std::lower_bound(list.begin(), list.end(), id, [](const std::pair<Geo::GeoGuid, T*>& entry, const Geo::GeoGuid& key) {
        return entry.first < key;
    });
    list.insert(at, {id, object});
}

template<class T>
T* Erase(std::vector<std::pair<Geo::GeoGuid, T*>>& list, const Geo::GeoGuid& id)
{
    // Takes the entry out without destroying the object, which passes to the caller. An unknown id
    // gives null, and the Destroy functions accept that.
    auto at = std::lower_bound(list.begin(), list.end(), id, [](const std::pair<Geo::GeoGuid, T*>& entry, const Geo::GeoGuid& key) {
        return entry.first < key;
    });
    if (at == list.end() || at->first != id)
        return nullptr;
    T* object = at->second;
    list.erase(at);
    return object;
}

void DestroySystem(BaseSystem* system)
{
    if (system == nullptr)
        return;
    // The system was built by placement new, so it is destroyed by hand and its block freed with
    // the alignment and tag that CreateSystem used. The live count is lowered by the destructor,
    // not here.
    system->~BaseSystem();
    Geo::GeoAlignedFree(system, alignof(CpuSystem), kSystemTag);
}

void DestroyProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return;
    probeSet->~BaseProbeSet();
    Geo::GeoAlignedFree(probeSet, alignof(BaseProbeSet), kProbeSetTag);
    // Balances the count raised in AllocateProbeSet; unlike BaseSystem, the constructor shown for
    // BaseProbeSet does not count itself.
    Geo::CountLiveObject(-1);
}

// The kit format a solution space's output expects for its output format (5: shared exponent).
int32_t ExpectedTextureFormat(int32_t outputFormat, int outputIndex)
{
    // Only output 0 can be shared exponent: format 5 gives RGB9E5 for output 0 but RGBM for output
    // 1.
    return outputIndex == 0 && outputFormat == 5 ? kTextureFormatRGB9E5 : kTextureFormatRGBM;
}

struct StoredLight
{
    // Tells which union member is in use: 0 spot, 1 point, 2 directional, and -1 before
    // UpdateLight fills it.
    int32_t type;
    union
    {
        DirectionalLight directional;
        Spotlight spot;
        PointLight point;
    };
    StoredLight() : type(-1), point() {}
};
} // namespace

// ---- Command ring ----

struct CommandRingBuffer::State
{
    // Guards the counts and flag below. The condition variable serves both directions: the worker
    // waits on it for commands, writers wait for room, and FlushCommands waits for an empty ring.
    std::mutex mutex;
    std::condition_variable changed;
    // Total bytes written and read, which grow without being wrapped. The place in the ring is the
    // count modulo the capacity, so equal counts mean empty and a difference equal to the capacity
    // means full.
    uint64_t write = 0;
    uint64_t read = 0;
    uint64_t reserved = 0; // bytes of the write in progress
    bool stop = false;
};

// The capacity is rounded up to a multiple of 16 and is at least 32 bytes. With entries also
// multiples of 16, there are at least 16 bytes left before the end at any position, enough for a
// wrap header.
CommandRingBuffer::CommandRingBuffer(size_t capacity)
    : m_State(new State), m_Capacity(AlignUp(std::max<size_t>(capacity, 2 * kEntryHeaderSize), kRingAlignment))
{
    m_Bytes = static_cast<uint8_t*>(Geo::GeoAlignedMalloc(m_Capacity, kRingAlignment, "CommandRingBuffer"));
}

CommandRingBuffer::~CommandRingBuffer()
{
    Geo::GeoAlignedFree(m_Bytes, kRingAlignment, "CommandRingBuffer");
    delete m_State;
}

// Reserves room for one command and returns where to build it, or null if it could never fit. The
// command stays invisible to the worker until EndWrite. There is one reserved count, so a second
// BeginWrite must not start before the first write has ended.
void* CommandRingBuffer::BeginWrite(size_t size)
{
    const size_t total = kEntryHeaderSize + AlignUp(size, kRingAlignment);
    if (m_Bytes == nullptr || total > m_Capacity)
    {
        Geo::GeoReport(Geo::eSeverityError, "CommandRingBuffer: a command of %zu bytes does not fit a ring of %zu bytes", size, m_Capacity);
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(m_State->mutex);
    for (;;)
    {
        // An empty ring starts again at its beginning, so that any command that fits it fits.
        if (m_State->read == m_State->write && m_State->write % m_Capacity != 0)
        {
            // Without this a large command could wait forever. With a capacity of 64, both counts
            // at 48 and a total of 64, 16 bytes remain before the end and 80 would be needed;
            // moving both counts to 64 puts the position at 0, where 64 suffice.
            const uint64_t start = (m_State->write / m_Capacity + 1) * m_Capacity;
            m_State->read = m_State->write = start;
        }
        const size_t position = size_t(m_State->write % m_Capacity);
        const size_t contiguous = m_Capacity - position;
        // An entry is never split, so the skipped tail has to be free too. With a capacity of
        // 1024, position 992 and a total of 64, 32 bytes remain before the end and 96 must be
        // free.
        const size_t needed = contiguous >= total ? total : contiguous + total;
        const uint64_t free = m_Capacity - (m_State->write - m_State->read);
        if (free >= needed)
        {
            if (contiguous < total)
            {
                // The entry would run past the end: the rest of the ring is skipped.
                const EntryHeader wrap{uint32_t(contiguous), kEntryWrap};
                std::memcpy(m_Bytes + position, &wrap, sizeof(wrap));
                // Moves to a multiple of the capacity, so the position computed again below is 0.
                m_State->write += contiguous;
            }
            break;
        }
        // Full: wait for the worker to run what is unread, never overwrite it.
        m_State->changed.wait(lock);
    }
    const size_t position = size_t(m_State->write % m_Capacity);
    const EntryHeader header{uint32_t(total), kEntryCommand};
    std::memcpy(m_Bytes + position, &header, sizeof(header));
    m_State->reserved = total;
    return m_Bytes + position + kEntryHeaderSize;
}

void CommandRingBuffer::EndWrite()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        // Publishes the entry. The command must be fully built by now, since the worker may run it
        // as soon as the mutex is free.
        m_State->write += m_State->reserved;
        m_State->reserved = 0;
    }
    m_State->changed.notify_all();
}

// ---- Objects ----

BaseSystem::BaseSystem(const InputWorkspace* workspace)
    : m_Id(workspace != nullptr ? workspace->m_SystemId : Geo::GeoGuid::Invalid()), m_InputWorkspace(workspace)
{
    Geo::CountLiveObject(1);
}

BaseSystem::~BaseSystem()
{
    // The input lighting buffer belongs to the system; RunNextTask allocates it with this same
    // alignment and tag.
    Geo::GeoAlignedFree(m_InputLighting, 16, kInputLightingTag);
    Geo::CountLiveObject(-1);
}

// Does nothing here. RunNextTask calls it for outputs 0 and 1 on whichever thread ran the system's
// task, even when no texture was there to write.
void BaseSystem::OnOutputWritten(int32_t)
{
}

void BaseSystem::SetAlbedoData(const SystemAlbedoData* data)
{
    // Null leaves the earlier data in place.
    if (data != nullptr)
        m_AlbedoData = *data;
}

SystemSolutionSpace* BaseSystem::GetSolutionSpace() const
{
    return m_CurrentSolutionSpace >= 0 && m_CurrentSolutionSpace < m_SolutionSpaceCount ? m_SolutionSpaces[m_CurrentSolutionSpace] : nullptr;
}

void BaseSystem::SetSolutionSpaces(SystemSolutionSpace** spaces, int32_t count)
{
    // A count of 3 is cut to 2, and a count of 0 clears both slots, after which GetSolutionSpace
    // returns null because index 0 is no longer below the count. The spaces are referenced, not
    // owned: the system's destructor does not release them.
    m_SolutionSpaceCount = std::clamp(count, 0, 2);
    for (int32_t i = 0; i < 2; ++i)
        m_SolutionSpaces[i] = i < m_SolutionSpaceCount ? spaces[i] : nullptr;
    m_CurrentSolutionSpace = 0;
}

BaseProbeSet::BaseProbeSet(const RadProbeSetCore* core, float* output, int32_t outputBytes)
    : m_Output(output), m_OutputBytes(outputBytes), m_Id(core != nullptr ? core->m_ProbeSetId : Geo::GeoGuid::Invalid()), m_Core(core)
{
}

// ---- Worker ----

struct BaseWorker::Impl
{
    BaseUpdateManager* manager;
    // The worker's own lists, sorted by id and changed by commands without a lock. The manager's
    // maps can be ahead of them while commands are still queued.
    std::vector<std::pair<Geo::GeoGuid, BaseSystem*>> systems;
    std::vector<std::pair<Geo::GeoGuid, BaseProbeSet*>> probeSets;
    std::map<Geo::GeoGuid, StoredLight> lights;
    Geo::GeoGuid environment = Geo::GeoGuid::Invalid();
    float environmentMean[3] = {0, 0, 0};
    UpdateManagerWorkerProperties properties;

    // The running phase: one task per system or probe set, taken in order by any thread.
    std::vector<BaseSystem*> phaseSystems;
    std::vector<BaseProbeSet*> phaseProbeSets;
    // Index of the next unclaimed task, counted through phaseSystems first and phaseProbeSets
    // after it.
    std::atomic<size_t> nextTask{0};

    std::thread thread;
    std::atomic<bool> threaded{false};
    // Passes sent but not finished, counting the one that is running; Update uses it to limit the
    // queue.
    std::atomic<int32_t> queuedPasses{0};
    std::atomic<int32_t> completedPasses{0};
};

BaseWorker::BaseWorker(BaseUpdateManager* manager)
    : m_Impl(new Impl), m_Ring(manager->GetProperties().m_CommandRingSize > 0 ? size_t(manager->GetProperties().m_CommandRingSize)
                                                                               : CommandRingBuffer::kDefaultCapacity)
{
    m_Impl->manager = manager;
}

BaseWorker::~BaseWorker()
{
    // Destroys whatever was added and not removed. The worker thread must have ended before this,
    // as its commands use the same lists.
    for (auto& entry : m_Impl->systems)
        DestroySystem(entry.second);
    for (auto& entry : m_Impl->probeSets)
        DestroyProbeSet(entry.second);
    delete m_Impl;
}

bool BaseWorker::IsThreaded() const
{
    return m_Impl->threaded.load(std::memory_order_acquire);
}

void BaseWorker::SignalCommandEvent()
{
    // Changes no state: the waiters wake, test their conditions again and sleep on if nothing has
    // changed.
    m_Ring.m_State->changed.notify_all();
}

BaseSystem* BaseWorker::FindSystem(const Geo::GeoGuid& id) const
{
    // Reads the list without a lock, so it belongs on the worker thread or in a phase task, where
    // no command is changing the list.
    return Find(m_Impl->systems, id);
}

BaseProbeSet* BaseWorker::FindProbeSet(const Geo::GeoGuid& id) const
{
    return Find(m_Impl->probeSets, id);
}

void BaseWorker::UpdateLight(const InputLightUpdate& light)
{
    if (light.light == nullptr)
        return;
    int32_t type;
    // The light structures are told apart by an integer in their first four bytes, which therefore
    // has to stay their first member.
    std::memcpy(&type, light.light, sizeof(type));
    StoredLight stored;
    stored.type = type;
    if (type == 2)
        std::memcpy(&stored.directional, light.light, sizeof(DirectionalLight));
    else if (type == 0)
        std::memcpy(&stored.spot, light.light, sizeof(Spotlight));
    else if (type == 1)
        std::memcpy(&stored.point, light.light, sizeof(PointLight));
    else
    {
        Geo::GeoReport(Geo::eSeverityError, "UpdateLight: unknown light type %d", type);
        // An unknown type leaves an earlier light under this key unchanged.
        return;
    }
    m_Impl->lights[light.key] = stored;
}

void BaseWorker::RemoveLight(const Geo::GeoGuid& key)
{
    m_Impl->lights.erase(key);
}

const void* BaseWorker::FindLight(const Geo::GeoGuid& key, int32_t* type) const
{
    auto found = m_Impl->lights.find(key);
    if (found == m_Impl->lights.end())
        return nullptr;
    if (type != nullptr)
        *type = found->second.type;
    // The union's members share one address, so this serves all three kinds and the caller picks
    // the structure by type. The pointer stays valid until the key is removed, as a map does not
    // move its entries.
    return &found->second.point;
}

void BaseWorker::CopyInputLighting(const CopyInputLightingBufferInfo* info)
{
    if (info == nullptr || info->m_Destination == nullptr)
        return;
    // The destination is the address of a float pointer. It is set to null first, so a missing
    // system, lighting not yet valid or a failed allocation all read as null to the caller.
    float*& destination = *static_cast<float**>(info->m_Destination);
    destination = nullptr;
    BaseSystem* system = FindSystem(info->m_SystemId);
    if (system == nullptr || !system->m_InputLightingValid || system->m_InputLightingPoints == 0)
        return;
    const size_t bytes = size_t(system->m_InputLightingPoints) * 3 * sizeof(float);
    // The copy passes to the receiver and must be freed with alignment 16 and this tag. At three
    // floats a point, 100 points take 1200 bytes.
    destination = static_cast<float*>(Geo::GeoAlignedMalloc(bytes, 16, "InputLightingCopy"));
    if (destination != nullptr)
        std::memcpy(destination, system->m_InputLighting, bytes);
}

namespace
{
void WriteSystemOutput(BaseSystem& system, const float mean[3])
{
    SystemSolutionSpace* space = system.GetSolutionSpace();
    if (space != nullptr && space->m_Core != nullptr)
    {
        const int32_t width = space->m_Core->m_OutputWidth;
        const int32_t height = space->m_Core->m_OutputHeight;
        for (int output = 0; output < 2; ++output)
        {
            IGpuTexture* texture = space->m_Textures[output];
            IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
            uint8_t* address = updater != nullptr ? static_cast<uint8_t*>(updater->GetTextureAddress()) : nullptr;
            // An output without a texture, an updater or an address is passed over and its valid
            // flag is left alone; the other output is still written.
            if (address == nullptr || width <= 0 || height <= 0)
                continue;
            uint32_t texel = 0xff808080u; // (128, 128, 128, 255)
            // The packing follows the format the texture really has, not the space's
            // m_OutputFormat.
            if (output == 0)
                texel = updater->IsFormat(kTextureFormatRGB9E5) ? PackRGB9E5(mean[0], mean[1], mean[2]) : PackRGBM(mean[0], mean[1], mean[2]);
            const int32_t pitch = updater->GetRowPitch();
            for (int32_t y = 0; y < height; ++y)
            {
                // The pitch is in bytes and may exceed width * 4, so rows are stepped on the byte
                // address before the cast.
                uint32_t* row = reinterpret_cast<uint32_t*>(address + ptrdiff_t(y) * pitch);
                for (int32_t x = 0; x < width; ++x)
                    std::memcpy(row + x, &texel, sizeof(texel));
            }
            space->m_OutputValid[output] = true;
        }
    }
}
} // namespace

bool BaseWorker::RunNextTask(int32_t)
{
    Impl& impl = *m_Impl;
    // Each caller gets a different index, so threads can share a phase without a lock. Relaxed
    // order is enough because the index carries no other data; the phase lists must be filled
    // before the tasks are handed out.
    const size_t index = impl.nextTask.fetch_add(1, std::memory_order_relaxed);
    if (index < impl.phaseSystems.size())
    {
        BaseSystem& system = *impl.phaseSystems[index];
        WriteSystemOutput(system, impl.environmentMean);
        const int32_t points = GetNumberOfPointsInInputWorkspace(system.m_InputWorkspace);
        // The buffer is reallocated only when the point count changes. If the allocation fails,
        // the count becomes 0, so the fill below is skipped and the lighting is marked invalid.
        if (points > 0 && points != system.m_InputLightingPoints)
        {
            Geo::GeoAlignedFree(system.m_InputLighting, 16, kInputLightingTag);
            system.m_InputLighting = static_cast<float*>(Geo::GeoAlignedMalloc(size_t(points) * 3 * sizeof(float), 16, kInputLightingTag));
            system.m_InputLightingPoints = system.m_InputLighting != nullptr ? points : 0;
        }
        for (int32_t i = 0; i < system.m_InputLightingPoints; ++i)
            std::memcpy(system.m_InputLighting + size_t(i) * 3, impl.environmentMean, 3 * sizeof(float));
        system.m_InputLightingValid = system.m_InputLighting != nullptr;
        system.OnOutputWritten(0);
        system.OnOutputWritten(1);
        return true;
    }
    // With 3 systems, index 3 is probe set 0. Below 3 the branch above has already returned, so
    // the subtraction does not wrap.
    const size_t probeIndex = index - impl.phaseSystems.size();
    if (index >= impl.phaseSystems.size() && probeIndex < impl.phaseProbeSets.size())
    {
        BaseProbeSet& probeSet = *impl.phaseProbeSets[probeIndex];
        const int32_t probes = probeSet.GetCore() != nullptr ? probeSet.GetCore()->m_NumProbes : 0;
        // A buffer too small for all the probes is not written at all. Each probe takes 27 floats,
        // so 10 probes need 1080 bytes; the product is taken in 64 bits to keep it from
        // overflowing.
        if (probeSet.m_Output != nullptr && probes > 0 && int64_t(probeSet.m_OutputBytes) >= int64_t(probes) * kProbeFloats * 4)
        {
            for (int32_t p = 0; p < probes; ++p)
            {
                float* probe = probeSet.m_Output + size_t(p) * kProbeFloats;
                std::memset(probe, 0, kProbeFloats * sizeof(float));
                // Each colour channel has nine floats in a row, starting at 0, 9 and 18. Only the
                // first of each nine is set and the rest stay zero.
                probe[0] = impl.environmentMean[0];
                probe[9] = impl.environmentMean[1];
                probe[18] = impl.environmentMean[2];
            }
        }
        ++probeSet.m_UpdateCounter;
        return true;
    }
    return false;
}

// ---- Update manager ----

struct BaseUpdateManager::MainThreadState
{
    // The manager's view of what has been added, changed as soon as a command is about to be sent.
    // FindSystem can thus return a system that the worker has not inserted yet. There is no lock,
    // so these maps are for one thread.
    std::map<Geo::GeoGuid, BaseSystem*> systems;
    std::map<Geo::GeoGuid, BaseProbeSet*> probeSets;
};

namespace
{
// The commands the update manager sends itself, run on the worker in the order written.
class AddSystemCommand : public Command
{
public:
    explicit AddSystemCommand(BaseSystem* system) : m_System(system) {}
    void Execute(BaseWorker* worker) override;
    BaseSystem* m_System;
};

class RemoveSystemCommand : public Command
{
public:
    explicit RemoveSystemCommand(const Geo::GeoGuid& id) : m_Id(id) {}
    void Execute(BaseWorker* worker) override;
    Geo::GeoGuid m_Id;
};

class AddProbeSetCommand : public Command
{
public:
    explicit AddProbeSetCommand(BaseProbeSet* probeSet) : m_ProbeSet(probeSet) {}
    void Execute(BaseWorker* worker) override;
    BaseProbeSet* m_ProbeSet;
};

class RemoveProbeSetCommand : public Command
{
public:
    explicit RemoveProbeSetCommand(const Geo::GeoGuid& id) : m_Id(id) {}
    void Execute(BaseWorker* worker) override;
    Geo::GeoGuid m_Id;
};

class RemoveLightCommand : public Command
{
public:
    explicit RemoveLightCommand(const Geo::GeoGuid& key) : m_Key(key) {}
    void Execute(BaseWorker* worker) override { worker->RemoveLight(m_Key); }
    Geo::GeoGuid m_Key;
};

class EnvironmentCommand : public Command
{
public:
    EnvironmentCommand(const Geo::GeoGuid& id, const float mean[3], bool remove) : m_Id(id), m_Remove(remove)
    {
        // Copied because the command runs later, when the caller's array may be gone.
        std::memcpy(m_Mean, mean, sizeof(m_Mean));
    }
    void Execute(BaseWorker* worker) override;
    Geo::GeoGuid m_Id;
    float m_Mean[3];
    bool m_Remove;
};

class WorkerPropertiesCommand : public Command
{
public:
    explicit WorkerPropertiesCommand(const UpdateManagerWorkerProperties& properties) : m_Properties(properties) {}
    void Execute(BaseWorker* worker) override;
    UpdateManagerWorkerProperties m_Properties;
};

class UpdateCountersCommand : public Command
{
public:
    explicit UpdateCountersCommand(int32_t counter) : m_Counter(counter) {}
    void Execute(BaseWorker* worker) override;
    int32_t m_Counter;
};

class UpdatePassCommand : public Command
{
public:
    void Execute(BaseWorker* worker) override;
};
} // namespace

// What the internal commands reach of the worker.
struct WorkerAccess
{
    static BaseWorker::Impl& Of(BaseWorker* worker) { return *worker->m_Impl; }
};

namespace
{
void AddSystemCommand::Execute(BaseWorker* worker)
{
    Insert(WorkerAccess::Of(worker).systems, m_System->GetId(), m_System);
}

void RemoveSystemCommand::Execute(BaseWorker* worker)
{
    // Runs in ring order, so a pass sent before the removal still finds the system alive.
    DestroySystem(Erase(WorkerAccess::Of(worker).systems, m_Id));
}

void AddProbeSetCommand::Execute(BaseWorker* worker)
{
    Insert(WorkerAccess::Of(worker).probeSets, m_ProbeSet->GetId(), m_ProbeSet);
}

void RemoveProbeSetCommand::Execute(BaseWorker* worker)
{
    DestroyProbeSet(Erase(WorkerAccess::Of(worker).probeSets, m_Id));
}

void EnvironmentCommand::Execute(BaseWorker* worker)
{
    BaseWorker::Impl& impl = WorkerAccess::Of(worker);
    if (m_Remove)
    {
        // Removing an environment that has since been replaced must not blacken the current one.
        if (impl.environment != m_Id)
            return;
        impl.environment = Geo::GeoGuid::Invalid();
        std::memset(impl.environmentMean, 0, sizeof(impl.environmentMean));
        return;
    }
    impl.environment = m_Id;
    std::memcpy(impl.environmentMean, m_Mean, sizeof(m_Mean));
}

void WorkerPropertiesCommand::Execute(BaseWorker* worker)
{
    WorkerAccess::Of(worker).properties = m_Properties;
}

void UpdateCountersCommand::Execute(BaseWorker* worker)
{
    BaseWorker::Impl& impl = WorkerAccess::Of(worker);
    // Reaches the objects the worker holds at this point in the command order; systems added by
    // later commands keep their own counter.
    for (auto& entry : impl.systems)
        entry.second->m_UpdateCounter = m_Counter;
    for (auto& entry : impl.probeSets)
        entry.second->m_UpdateCounter = m_Counter;
}
} // namespace

namespace
{
// Runs the tasks of the phase set up in the worker: on the engine's threads when it lent some,
// else here.
void RunPhase(BaseWorker* worker, IThreadGroup* group, ITaskLimiter* limiter, const char* phaseName)
{
    BaseWorker::Impl& impl = WorkerAccess::Of(worker);
    // Must come before any task runs: the previous phase left the index past the end of its list.
    impl.nextTask.store(0, std::memory_order_relaxed);
    const int32_t threads = group != nullptr ? group->GetNumThreads() : 0;
    if (threads <= 0)
    {
        while (worker->RunNextTask(0))
        {
        }
        return;
    }
    // One record per thread, not per task. The records and the phase lists are used by the group's
    // threads, so Execute must not return before those threads are done with them.
    std::vector<TaskRecord> tasks(static_cast<size_t>(threads));
    for (int32_t i = 0; i < threads; ++i)
        tasks[size_t(i)] = TaskRecord{worker, limiter, i};
    group->Execute(tasks.data(), phaseName);
}

void UpdatePassCommand::Execute(BaseWorker* worker)
{
    BaseWorker::Impl& impl = WorkerAccess::Of(worker);
    impl.phaseSystems.clear();
    impl.phaseProbeSets.clear();
    for (auto& entry : impl.systems)
    {
        BaseSystem* system = entry.second;
        // A counter of 0 skips the system, a positive one is used up pass by pass and a negative
        // one never runs out. A counter of 2 therefore gives two passes and -1 gives all of them.
        if (system->m_UpdateCounter == 0)
            continue;
        if (system->m_UpdateCounter > 0)
            --system->m_UpdateCounter;
        impl.phaseSystems.push_back(system);
    }
    IThreadGroup* group = impl.manager->GetProperties().m_ThreadGroup;
    ITaskLimiter* limiter = impl.manager->GetProperties().m_Limiter;
    RunPhase(worker, group, limiter, "SolveSystems");
    // RunNextTask counts systems before probe sets, so systems left in the list would be solved
    // again in the probe phase.
    impl.phaseSystems.clear();
    // Probe sets run in each pass, whatever their counter.
    for (auto& entry : impl.probeSets)
        impl.phaseProbeSets.push_back(entry.second);
    RunPhase(worker, group, limiter, "SolveProbeSets");
    impl.phaseProbeSets.clear();
    // Raised before the queue count drops, so a caller that sees a free place in the queue also
    // sees this pass counted.
    impl.completedPasses.fetch_add(1, std::memory_order_release);
    impl.queuedPasses.fetch_sub(1, std::memory_order_acq_rel);
}

// The worker thread: lends the engine's threads, then runs the commands in the order written
// until told to stop with none left.
void WorkerThreadMain(BaseWorker* worker, CommandRingBuffer::State& state, uint8_t* bytes, size_t capacity, IThreadGroup* group)
{
    if (group != nullptr)
        group->CreateThreads();
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;)
    {
        // Stop does not end the loop by itself: the worker leaves when the ring is empty, so
        // commands written before the stop still run.
        state.changed.wait(lock, [&] { return state.read != state.write || state.stop; });
        if (state.read == state.write)
            break;
        const size_t position = size_t(state.read % capacity);
        EntryHeader header;
        std::memcpy(&header, bytes + position, sizeof(header));
        if (header.kind == kEntryCommand)
        {
            Command* command = reinterpret_cast<Command*>(bytes + position + kEntryHeaderSize);
            // The mutex is released while the command runs, so writers can go on queuing. The
            // entry's bytes stay protected because the read count has not moved past them yet.
            lock.unlock();
            command->Execute(worker);
            // Commands live inside the ring's memory, so they are destroyed in place and not
            // deleted.
            command->~Command();
            lock.lock();
        }
        // Done last, for wrap entries as well. At position 992 of 1024 a wrap of 32 bytes brings
        // the count to a multiple of the capacity, and the next entry is read from the start.
        state.read += header.size;
        state.changed.notify_all();
    }
    lock.unlock();
    if (group != nullptr)
        group->StopThreads();
}
} // namespace

// BaseWorker's constructor asks this manager for its properties to size the ring, so m_Properties
// must be declared before m_Worker in the class.
BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties), m_Worker(new BaseWorker(this)), m_Main(new MainThreadState)
{
    Geo::CountLiveObject(1);
}

BaseUpdateManager::~BaseUpdateManager()
{
    // The thread has to finish first: it drains the remaining commands, which use the worker's
    // lists and the thread group that are let go below.
    StopThreads();
    delete m_Worker;
    delete m_Main;
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->Release();
    Geo::CountLiveObject(-1);
}

void BaseUpdateManager::Release()
{
    // The counterpart of CreateMultithreadCpuUpdateManager, with the same alignment and tag. The
    // manager must have been made there, and the pointer is dead afterwards.
    this->~BaseUpdateManager();
    Geo::GeoAlignedFree(this, alignof(MultithreadCpuUpdateManager), "UpdateManager");
}

MultithreadCpuUpdateManager* CreateMultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(MultithreadCpuUpdateManager), alignof(MultithreadCpuUpdateManager), "UpdateManager");
    return memory != nullptr ? new (memory) MultithreadCpuUpdateManager(properties) : nullptr;
}

void BaseUpdateManager::StartThread()
{
    BaseWorker::Impl& impl = *m_Worker->m_Impl;
    CommandRingBuffer& ring = m_Worker->GetCommandRing();
    // A second call while the thread runs does nothing, and without ring memory no thread is
    // started.
    if (impl.threaded.load(std::memory_order_acquire) || ring.m_Bytes == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(ring.m_State->mutex);
        // Cleared so that the thread can be started again after StopThreads.
        ring.m_State->stop = false;
    }
    impl.thread = std::thread(&WorkerThreadMain, m_Worker, std::ref(*ring.m_State), ring.m_Bytes, ring.m_Capacity, m_Properties.m_ThreadGroup);
    impl.threaded.store(true, std::memory_order_release);
}

void BaseUpdateManager::Update()
{
    StartThread();
    BaseWorker::Impl& impl = *m_Worker->m_Impl;
    // Over the limit the update is dropped, not delayed.
    if (IsQueuedUpdateLimitReached())
        return;
    // Counted before sending; otherwise the worker could finish the pass and lower the count
    // before it was raised.
    impl.queuedPasses.fetch_add(1, std::memory_order_acq_rel);
    Send(UpdatePassCommand());
}

bool BaseUpdateManager::IsQueuedUpdateLimitReached() const
{
    // The limit is at least 1. With m_MaxQueuedUpdates at 0, an Update made while a pass is queued
    // or running is dropped.
    return m_Worker->m_Impl->queuedPasses.load(std::memory_order_acquire) >= std::max(1, m_WorkerProperties.m_MaxQueuedUpdates);
}

int32_t BaseUpdateManager::GetCompletedPassCount() const
{
    return m_Worker->m_Impl->completedPasses.load(std::memory_order_acquire);
}

void BaseUpdateManager::FlushCommands()
{
    if (!m_Worker->IsThreaded())
        return;
    CommandRingBuffer::State& state = *m_Worker->GetCommandRing().m_State;
    std::unique_lock<std::mutex> lock(state.mutex);
    // The read count moves after a command has run, so an empty ring means the last one is
    // finished, not just fetched. A command must not call this: its own entry is still unread and
    // the wait would never end.
    state.changed.wait(lock, [&] { return state.read == state.write; });
}

void BaseUpdateManager::StopThreads()
{
    BaseWorker::Impl& impl = *m_Worker->m_Impl;
    if (!impl.threaded.load(std::memory_order_acquire))
        return;
    CommandRingBuffer::State& state = *m_Worker->GetCommandRing().m_State;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep.
        state.stop = true;
    }
    state.changed.notify_all();
    // Returns once the worker has run all that was queued, which can include whole passes.
    impl.thread.join();
    impl.threaded.store(false, std::memory_order_release);
}

BaseSystem* BaseUpdateManager::CreateSystem(const InputWorkspace* workspace)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(CpuSystem), alignof(CpuSystem), kSystemTag);
    if (memory == nullptr)
        return nullptr;
    return new (memory) CpuSystem(workspace);
}

BaseSystem* BaseUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void*, int32_t)
{
    if (workspace == nullptr)
        return nullptr;
    return CreateSystem(workspace);
}

void BaseUpdateManager::ReleaseSystem(BaseSystem* system)
{
    // For systems that were never added or that AddSystem refused; an added one is destroyed by
    // the worker.
    DestroySystem(system);
}

bool BaseUpdateManager::AddSystem(BaseSystem* system)
{
    // On false, for null or an id already present, the system stays with the caller. On true it
    // passes to the worker.
    if (system == nullptr || !m_Main->systems.emplace(system->GetId(), system).second)
        return false;
    Send(AddSystemCommand(system));
    return true;
}

BaseSystem* BaseUpdateManager::FindSystem(const Geo::GeoGuid& id) const
{
    auto found = m_Main->systems.find(id);
    return found != m_Main->systems.end() ? found->second : nullptr;
}

void BaseUpdateManager::RemoveSystem(const Geo::GeoGuid& id, int32_t)
{
    // The system leaves the map at once but is destroyed when the worker reaches the command, so
    // the caller should drop its pointer here.
    if (m_Main->systems.erase(id) != 0)
        Send(RemoveSystemCommand(id));
}

SystemSolutionSpace* BaseUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const textures[4], int32_t outputFormat)
{
    if (core == nullptr)
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(sizeof(SystemSolutionSpace), alignof(SystemSolutionSpace), kSolutionSpaceTag);
    if (memory == nullptr)
        return nullptr;
    Geo::CountLiveObject(1);
    SystemSolutionSpace* space = new (memory) SystemSolutionSpace();
    space->m_Core = core;
    space->m_OutputFormat = outputFormat;
    for (int i = 0; i < 4 && textures != nullptr; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        // Outputs 0 and 1 are written: their textures must hold the format the output expects.
        if (i < 2 && !CheckGpuTextureFormat(textures[i], ExpectedTextureFormat(outputFormat, i)))
            continue;
        space->m_Textures[i] = textures[i];
    }
    return space;
}

void BaseUpdateManager::ReleaseSystemSolutionSpaces(SystemSolutionSpace** spaces, int32_t count)
{
    for (int32_t i = 0; i < count && spaces != nullptr; ++i)
    {
        if (spaces[i] == nullptr)
            continue;
        spaces[i]->~SystemSolutionSpace();
        Geo::GeoAlignedFree(spaces[i], alignof(SystemSolutionSpace), kSolutionSpaceTag);
        Geo::CountLiveObject(-1);
        // Clears the caller's array, so releasing it twice does no harm. Systems keep their own
        // copies of these pointers and must have been given other spaces first.
        spaces[i] = nullptr;
    }
}

BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, void*, const void*, int32_t, float* output, int32_t outputBytes)
{
    // The output buffer is referenced, not copied, so it has to outlive the passes that write to
    // it.
    if (core == nullptr)
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(sizeof(BaseProbeSet), alignof(BaseProbeSet), kProbeSetTag);
    if (memory == nullptr)
        return nullptr;
    Geo::CountLiveObject(1);
    return new (memory) BaseProbeSet(core, output, outputBytes);
}

void BaseUpdateManager::ReleaseProbeSet(BaseProbeSet* probeSet)
{
    DestroyProbeSet(probeSet);
}

bool BaseUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr || !m_Main->probeSets.emplace(probeSet->GetId(), probeSet).second)
        return false;
    Send(AddProbeSetCommand(probeSet));
    return true;
}

BaseProbeSet* BaseUpdateManager::FindProbeSet(const Geo::GeoGuid& id) const
{
    auto found = m_Main->probeSets.find(id);
    return found != m_Main->probeSets.end() ? found->second : nullptr;
}

void BaseUpdateManager::RemoveProbeSet(const Geo::GeoGuid& id, int32_t)
{
    if (m_Main->probeSets.erase(id) != 0)
        Send(RemoveProbeSetCommand(id));
}

void BaseUpdateManager::RemoveLight(const Geo::GeoGuid& key)
{
    Send(RemoveLightCommand(key));
}

void BaseUpdateManager::UpdateEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* values)
{
    double sum[3] = {0, 0, 0};
    // Six square faces of four floats a texel: a resolution of 16 gives 1536 texels. No values or
    // no resolution gives zero texels and a black mean.
    const int64_t texels = resolution > 0 && values != nullptr ? int64_t(resolution) * resolution * 6 : 0;
    for (int64_t i = 0; i < texels; ++i)
    {
        for (int c = 0; c < 3; ++c)
            sum[c] += values[i * 4 + c];
    }
    float mean[3] = {0, 0, 0};
    for (int c = 0; c < 3 && texels > 0; ++c)
        mean[c] = float(sum[c] / double(texels));
    // The averaging is done on the calling thread, so the values need not outlive this call.
    Send(EnvironmentCommand(id, mean, false));
}

void BaseUpdateManager::RemoveEnvironment(const Geo::GeoGuid& id)
{
    const float black[3] = {0, 0, 0};
    Send(EnvironmentCommand(id, black, true));
}

void BaseUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    // The manager keeps a copy for its own queue limit, which applies at once; the worker's copy
    // changes when the command runs.
    m_WorkerProperties = properties;
    Send(WorkerPropertiesCommand(properties));
}

void BaseUpdateManager::SetAllObjectsToFullUpdate()
{
    Send(UpdateCountersCommand(-1));
}

void BaseUpdateManager::SetAllUpdateCounters(int32_t counter)
{
    Send(UpdateCountersCommand(counter));
}

uint32_t PackRGB9E5(float r, float g, float b)
{
    constexpr int kMantissaBits = 9;
    constexpr int kBias = 15;
    constexpr int kMaxExponent = 31;
    // 511 / 512 * 2^16 = 65408, the largest value the format can hold.
    const float largest = float(0x1ff) / 512.0f * std::ldexp(1.0f, kMaxExponent - kBias);
    // Written as !(v > 0) so that NaN becomes 0 along with the negatives.
    const auto clampChannel = [&](float v) { return !(v > 0.0f) ? 0.0f : std::min(v, largest); };
    const float rc = clampChannel(r);
    const float gc = clampChannel(g);
    const float bc = clampChannel(b);
    const float maximum = std::max(rc, std::max(gc, bc));
    // Picks the exponent from the largest channel. For 1.0 the logarithm is 0, the exponent 16 and
    // the scale 2^-8, so the mantissa is 256. The floor of 1e-30 keeps log2 off zero, and black
    // ends with exponent 0.
    int exponent = std::max(-kBias - 1, int(std::floor(std::log2(std::max(maximum, 1e-30f))))) + 1 + kBias;
    exponent = std::clamp(exponent, 0, kMaxExponent);
    float scale = std::ldexp(1.0f, exponent - kBias - kMantissaBits);
    // Rounding can push the largest mantissa to 512, one more than nine bits hold. 1.999 at a
    // scale of 1/256 rounds to 512, so the exponent goes up and it is stored as 256 at 1/128.
    if (int(std::floor(maximum / scale + 0.5f)) == (1 << kMantissaBits) && exponent < kMaxExponent)
    {
        ++exponent;
        scale *= 2.0f;
    }
    const auto mantissa = [&](float v) { return std::min(uint32_t(std::floor(v / scale + 0.5f)), 0x1ffu); };
    return mantissa(rc) | (mantissa(gc) << 9) | (mantissa(bc) << 18) | (uint32_t(exponent) << 27);
}

uint32_t PackRGBM(float r, float g, float b)
{
    constexpr float kRange = 8.0f;
    const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const float rs = unit(r / kRange);
    const float gs = unit(g / kRange);
    const float bs = unit(b / kRange);
    // The small floor keeps the divisions below away from zero: black gets a multiplier byte of 1
    // and colour bytes of 0.
    float m = std::max(std::max(rs, gs), std::max(bs, 1e-6f));
    // Rounded up to a whole byte step so that no channel divided by it exceeds 1. For white at 1.0
    // each channel is 0.125, the multiplier becomes 32 / 255 and the colour bytes 254, which
    // decodes to almost exactly 1.0.
    m = std::ceil(m * 255.0f) / 255.0f;
    const auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(rs / m) | (byte(gs / m) << 8) | (byte(bs / m) << 16) | (byte(m) << 24);
}
} // namespace Enlighten
} // namespace gikit
