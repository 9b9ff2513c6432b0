#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/AwakeFromLoadMode.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RTTI;

struct LoadedObjectAwakeItem
{
    Object* object;
    int32_t instanceID;
    const RTTI* type;
};

// Objects waiting for their OnAfterLoad, sorted by class into 18 queues awakened queue 0 first:
// managers, game objects, transforms, textures, shaders, materials, other assets, ..., script
// components last. Items name their object by instance ID, so an object destroyed by an earlier
// call is skipped. The queue owns only its arrays. Not locked: one thread fills it and the main
// thread awakens it.
class LoadedObjectAwakeQueue
{
public:
    static constexpr int kQueueCount = 18;

    explicit LoadedObjectAwakeQueue(MemLabelId label);
    ~LoadedObjectAwakeQueue();
    LoadedObjectAwakeQueue(const LoadedObjectAwakeQueue&) = delete;
    LoadedObjectAwakeQueue& operator=(const LoadedObjectAwakeQueue&) = delete;

    // Capacity of queues 1 to 17 at least count (managers are few: queue 0 is not reserved).
    void Reserve(size_t count);
    void Add(Object& object);
    static int ClassifyObject(const RTTI* type);

    // Registers every queued object in the instance-ID map under the object lock, queue by queue.
    void RegisterAll();
    // Load order: queue sorted by instance ID; game objects awaken with messages refused.
    void AwakeQueue(int queue, AwakeFromLoadMode awakeMode);
    // AwakeQueue for every queue with the given mode.
    void AwakeAll(AwakeFromLoadMode awakeMode = kDidLoadFromDisk);
    // Activation and cloning order: insertion order, behaviours by script execution order and
    // then the higher instance ID first.
    void AwakeForActivation(AwakeFromLoadMode awakeMode);
    void Clear();

    const dynamic_array<LoadedObjectAwakeItem>& GetQueue(int queue) const { return m_Queues[queue]; }

private:
    static void AwakeItems(const dynamic_array<LoadedObjectAwakeItem>& items, AwakeFromLoadMode awakeMode);

    dynamic_array<LoadedObjectAwakeItem> m_Queues[kQueueCount];
    // The class of the last object added and its queue: a file's objects come in runs of one
    // class, and no class registers while a queue fills.
    const RTTI* m_LastType = nullptr;
    int m_LastQueue = 0;
};

// The object's after-load call with the mode (loaded, cloned, activated).
void CallOnAfterLoad(Object& object, AwakeFromLoadMode awakeMode);
