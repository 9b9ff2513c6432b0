#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Memory/MemoryLabels.h"

// The list of static set-up and tear-down steps of every unit with static state. Nodes are
// statically allocated by their owners; the registry never allocates or frees one. Registration
// only links a node (at program load); the passes run on the main thread at runtime start-up and
// shutdown. The list has no lock: register and unregister only during static initialization and
// process exit.
// The rule for statics: one that owns memory of the memory manager frees it from a clean-up node
// here (or is a LazyStaticObject). The memory manager shuts down after the cleanup pass, and a
// block released after that is never returned; with ZELKO_CHECK_TEARDOWN set a process counts
// such blocks at its end and exits with code 70 when there are any.
class InitCleanupRegistry
{
public:
    typedef void (*Callback)(void* userData);

    struct Node
    {
        int32_t order;
        void* userData;
        Callback initialize;
        Callback cleanup;
        bool initialized;
        Node* next;
        Node* previous;
    };

    static Node* Register(Node& node, Callback initialize, Callback cleanup, int32_t order, void* userData);
    static void Unregister(Node& node);
    // Runs the initializers of the nodes not yet initialized, lowest order first; nodes of one
    // order in the order they were registered.
    static void RunInitializers();
    // Runs the cleanups of the initialized nodes, highest order first; nodes of one order in the
    // reverse of their registration.
    static void RunCleanups();

    static Node* GetHead();
};

// Registers a node at load and unlinks it at process exit. Define one per unit at namespace scope:
//     static InitCleanupRegistry::Node s_Node;
//     static RegisterInitCleanup s_Registration(s_Node, &Init, &Cleanup, 0);
class RegisterInitCleanup
{
public:
    RegisterInitCleanup(InitCleanupRegistry::Node& node, InitCleanupRegistry::Callback initialize,
                        InitCleanupRegistry::Callback cleanup, int32_t order, void* userData = nullptr);
    ~RegisterInitCleanup();
private:
    InitCleanupRegistry::Node& m_Node;
};

// A heap object created on first use (or by the initialize pass) and destroyed by the cleanup
// pass. The pointer is published with release order once the object is constructed; creation is
// serialised by the record's spin lock, so any thread may call EnsureCreated. Destroy runs on the
// main thread during the cleanup pass.
class LazyStaticObjectBase
{
public:
    typedef void (*ConstructFunction)(void* memory);
    typedef void (*DestructFunction)(void* object);

    LazyStaticObjectBase(MemLabelId label, size_t size, ConstructFunction construct, DestructFunction destruct,
                         const char* areaName, const char* objectName, bool createLazily, bool initializeInPass = true);
    ~LazyStaticObjectBase();

    void Configure(const char* areaName, const char* objectName, bool createLazily);
    LazyStaticObjectBase& EnsureCreated();
    void Destroy();

    void* GetRaw() const { return object.load(std::memory_order_acquire); }
    // Returns the object, creating it when it does not exist.
    void* GetOrCreateRaw()
    {
        void* p = GetRaw();
        return p ? p : EnsureCreated().GetRaw();
    }

    const char* GetAreaName() const { return areaName; }
    const char* GetObjectName() const { return objectName; }
    MemLabelId GetLabel() const { return label; }

private:
    static void InitializeCallback(void* self);
    static void CleanupCallback(void* self);

    std::atomic<void*> object;
    MemLabelId label;
    uint64_t alignment;
    char areaName[32];
    char objectName[32];
    InitCleanupRegistry::Node node;
    std::atomic<int32_t> spinLock;
    size_t size;
    ConstructFunction construct;
    DestructFunction destruct;
};

template<class T>
class LazyStaticObject : public LazyStaticObjectBase
{
public:
    // initializeInPass false registers the cleanup callback alone: the object is then made only by
    // its first user.
    LazyStaticObject(MemLabelId memoryLabel, const char* area = nullptr, const char* object = nullptr,
                     bool initializeInPass = true)
        : LazyStaticObjectBase(memoryLabel, sizeof(T), &Construct, &Destruct, area, object, true, initializeInPass) {}

    T* Get() const { return static_cast<T*>(GetRaw()); }
    T& GetOrCreate() { return *static_cast<T*>(GetOrCreateRaw()); }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
};
