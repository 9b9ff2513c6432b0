#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include <algorithm>
#include <cstring>
#include <sched.h>
#include "Runtime/Memory/MemoryManager.h"

static InitCleanupRegistry::Node* s_Head = nullptr;

InitCleanupRegistry::Node* InitCleanupRegistry::Register(Node& node, Callback initialize, Callback cleanup, int32_t order, void* userData)
{
    node.order = order;
    node.userData = userData;
    node.initialize = initialize;
    node.cleanup = cleanup;
    node.initialized = false;
    node.previous = nullptr;
    node.next = s_Head;
    if (s_Head != nullptr)
        s_Head->previous = &node;
    s_Head = &node;
    return &node;
}

void InitCleanupRegistry::Unregister(Node& node)
{
    if (node.previous != nullptr)
        node.previous->next = node.next;
    else if (s_Head == &node)
        s_Head = node.next;
    if (node.next != nullptr)
        node.next->previous = node.previous;
}

InitCleanupRegistry::Node* InitCleanupRegistry::GetHead()
{
    return s_Head;
}

namespace
{
    // The node pointers of the list, sorted by order ascending and, within one order, by
    // registration, in a block of the given label.
    class SortedNodes
    {
    public:
        explicit SortedNodes(MemLabelId label) : m_Label(label), m_Nodes(nullptr), m_Count(0)
        {
            for (InitCleanupRegistry::Node* n = s_Head; n != nullptr; n = n->next)
                ++m_Count;
            if (m_Count == 0)
                return;
            m_Nodes = static_cast<InitCleanupRegistry::Node**>(ZELKO_MALLOC(m_Label, m_Count * sizeof(InitCleanupRegistry::Node*)));
            if (m_Nodes == nullptr)
            {
                m_Count = 0;
                return;
            }
            // The list holds the last registered node first: filled from the back, the array is in
            // registration order, and the stable sort keeps that order among equal orders, so a
            // node registered later never moves earlier ones of its order.
            size_t i = m_Count;
            for (InitCleanupRegistry::Node* n = s_Head; n != nullptr; n = n->next)
                m_Nodes[--i] = n;
            std::stable_sort(m_Nodes, m_Nodes + m_Count,
                             [](const InitCleanupRegistry::Node* a, const InitCleanupRegistry::Node* b) { return a->order < b->order; });
        }
        ~SortedNodes() { ZELKO_FREE(m_Label, m_Nodes); }

        size_t Count() const { return m_Count; }
        InitCleanupRegistry::Node* operator[](size_t i) const { return m_Nodes[i]; }

    private:
        MemLabelId m_Label;
        InitCleanupRegistry::Node** m_Nodes;
        size_t m_Count;
    };
}

void InitCleanupRegistry::RunInitializers()
{
    SortedNodes nodes(kMemTempAlloc);
    for (size_t i = 0; i < nodes.Count(); ++i)
    {
        Node* node = nodes[i];
        if (node->initialize != nullptr && !node->initialized)
            node->initialize(node->userData);
        node->initialized = true;
    }
}

void InitCleanupRegistry::RunCleanups()
{
    SortedNodes nodes(kMemManager);
    for (size_t i = nodes.Count(); i-- > 0;)
    {
        Node* node = nodes[i];
        if (node->cleanup != nullptr && node->initialized)
            node->cleanup(node->userData);
        node->initialized = false;
    }
}

RegisterInitCleanup::RegisterInitCleanup(InitCleanupRegistry::Node& node, InitCleanupRegistry::Callback initialize,
                                         InitCleanupRegistry::Callback cleanup, int32_t order, void* userData)
    : m_Node(node)
{
    InitCleanupRegistry::Register(node, initialize, cleanup, order, userData);
}

RegisterInitCleanup::~RegisterInitCleanup()
{
    InitCleanupRegistry::Unregister(m_Node);
}

// ---- LazyStaticObjectBase ----

static const int32_t kSpinLockTaken = -15;

LazyStaticObjectBase::LazyStaticObjectBase(MemLabelId label_, size_t size_, ConstructFunction construct_, DestructFunction destruct_,
                                           const char* areaName_, const char* objectName_, bool createLazily, bool initializeInPass)
    : object(nullptr), label(label_), alignment(16), spinLock(0), size(size_), construct(construct_), destruct(destruct_)
{
    areaName[0] = 0;
    objectName[0] = 0;
    InitCleanupRegistry::Register(node, initializeInPass ? &InitializeCallback : nullptr, &CleanupCallback, 0, this);
    Configure(areaName_, objectName_, createLazily);
}

LazyStaticObjectBase::~LazyStaticObjectBase()
{
    InitCleanupRegistry::Unregister(node);
}

static void CopyTruncated(char (&destination)[32], const char* source)
{
    if (source == nullptr)
        source = "";
    size_t length = strnlen(source, sizeof(destination) - 1);
    memcpy(destination, source, length);
    destination[length] = 0;
}

void LazyStaticObjectBase::Configure(const char* areaName_, const char* objectName_, bool createLazily)
{
    CopyTruncated(areaName, areaName_);
    CopyTruncated(objectName, objectName_);
    if (!createLazily)
        EnsureCreated();
}

LazyStaticObjectBase& LazyStaticObjectBase::EnsureCreated()
{
    int32_t expected = 0;
    while (!spinLock.compare_exchange_weak(expected, kSpinLockTaken, std::memory_order_acquire, std::memory_order_relaxed))
    {
        expected = 0;
        sched_yield();
    }
    if (object.load(std::memory_order_acquire) == nullptr)
    {
        void* memory = MallocWithLabel(size, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory != nullptr)
        {
            construct(memory);
            object.store(memory, std::memory_order_release);
        }
    }
    spinLock.store(0, std::memory_order_release);
    return *this;
}

void LazyStaticObjectBase::Destroy()
{
    void* p = object.load(std::memory_order_acquire);
    if (p == nullptr)
        return;
    destruct(p);
    FreeWithLabel(p, label);
    object.store(nullptr, std::memory_order_release);
}

void LazyStaticObjectBase::InitializeCallback(void* self)
{
    static_cast<LazyStaticObjectBase*>(self)->EnsureCreated();
}

void LazyStaticObjectBase::CleanupCallback(void* self)
{
    static_cast<LazyStaticObjectBase*>(self)->Destroy();
}
