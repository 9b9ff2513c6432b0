/*
 * Recycles shadow caster records through an atomic stack, so that a record is allocated only when
 * none is waiting. Each record carries its own stack node, whose first data slot points back to
 * the record, so pooling needs no extra allocation. Take pops or creates, Return empties and
 * pushes, and the init and cleanup registry creates and destroys the pool around them.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableShadowCasterData.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"

// The pool's record and the registry's two passes over it.
struct ShadowCasterPoolAccess
{
    struct Pool
    {
        MemLabelId label;
        AtomicStack* stack;
    };
    static Pool* s_Pool;

    static void Create(void*)
    {
        // A repeated call keeps the existing pool and the records in it.
        if (s_Pool != nullptr)
            return;
        s_Pool = ZELKO_NEW(Pool, kMemThread)();
        s_Pool->label = kMemThread;
        s_Pool->stack = CreateAtomicStack();
    }
    static void Destroy(void*)
    {
        if (s_Pool == nullptr)
            return;
        // Reaches only records that were returned; those still taken remain with their holders.
        // The stack must be emptied before it is destroyed.
        while (AtomicNode* node = s_Pool->stack->Pop())
        {
            ScriptableShadowCasterData* data = static_cast<ScriptableShadowCasterData*>(node->data[0]);
            ZELKO_DELETE(data, s_Pool->label);
        }
        DestroyAtomicStack(s_Pool->stack);
        ZELKO_DELETE(s_Pool, kMemThread);
    }
    static AtomicNode& Link(ScriptableShadowCasterData& data) { return data.m_Link; }
};

ShadowCasterPoolAccess::Pool* ShadowCasterPoolAccess::s_Pool = nullptr;

namespace
{
InitCleanupRegistry::Node s_ShadowCasterPoolNode;
RegisterInitCleanup s_ShadowCasterPoolRegistration(s_ShadowCasterPoolNode, &ShadowCasterPoolAccess::Create, &ShadowCasterPoolAccess::Destroy, 0);
}

ScriptableShadowCasterData::ScriptableShadowCasterData()
    : nodes(kMemTempJobAlloc), casters(kMemTempJobAlloc), parts(kMemTempJobAlloc), cascades(kMemTempJobAlloc), m_Link()
{
    // Set once for the record's life. Take and Destroy get from a popped node to its record
    // through this slot, so a record must stay at its address.
    m_Link.SetData(0, this);
}

ScriptableShadowCasterData::~ScriptableShadowCasterData()
{
    // Waits for work still tied to the fence before the members are destroyed.
    SyncFence(fence);
}

// Frees the three arrays' storage rather than just emptying them, so a waiting record does not
// hold on to it.
void ScriptableShadowCasterData::Reset()
{
    nodes.Clear(true);
    count = 0;
    casters.clear_dealloc();
    parts.clear_dealloc();
    cascades.clear_dealloc();
}

ScriptableShadowCasterData* ScriptableShadowCasterData::Take()
{
    ShadowCasterPoolAccess::Pool* pool = ShadowCasterPoolAccess::s_Pool;
    if (pool == nullptr)
        return nullptr;
    // A popped record needs no clearing, as Return reset it before pushing it.
    if (AtomicNode* node = pool->stack->Pop())
        return static_cast<ScriptableShadowCasterData*>(node->data[0]);
    return ZELKO_NEW(ScriptableShadowCasterData, pool->label)();
}

void ScriptableShadowCasterData::Return(ScriptableShadowCasterData* data)
{
    if (data == nullptr)
        return;
    ShadowCasterPoolAccess::Pool* pool = ShadowCasterPoolAccess::s_Pool;
    if (pool == nullptr)
    {
        // With no pool to go back to, the record is deleted under the same label that the pool
        // allocates with.
        ZELKO_DELETE(data, kMemThread);
        return;
    }
    // Must come before the push: once on the stack, the record can be taken by another thread.
    data->Reset();
    pool->stack->Push(&ShadowCasterPoolAccess::Link(*data));
}

int ScriptableShadowCasterData::PooledCount()
{
    ShadowCasterPoolAccess::Pool* pool = ShadowCasterPoolAccess::s_Pool;
    if (pool == nullptr)
        return 0;
    // Taken whole and put back: the count is for single-threaded checks.
    AtomicNode* first = pool->stack->PopAll();
    int n = 0;
    AtomicNode* last = nullptr;
    for (AtomicNode* node = first; node != nullptr; node = node->Next())
    {
        ++n;
        // PushAll needs both ends of the chain, so the walk that counts also remembers the last
        // node.
        last = node;
    }
    if (first != nullptr)
        pool->stack->PushAll(first, last);
    return n;
}
