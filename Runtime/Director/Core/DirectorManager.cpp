#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Threading/AtomicStack.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<DirectorManager> s_Manager(kMemDirector, "Managers", "DirectorManager", false);

// The player's pause reaches the director through this hook, installed before main.
const RunBeforeMain s_DirectorPauseInstaller([] {
    SetDirectorPauseHook([](bool paused) { GetDirectorManager().SetPaused(paused); });
});

HandleNode* NewHandleNode(int32_t version)
{
    HandleNode* node = ZELKO_NEW(HandleNode, kMemDirector)();
    node->link.next = nullptr;
    node->version = version;
    node->target = nullptr;
    return node;
}
}

DirectorManager& GetDirectorManager()
{
    return s_Manager.GetOrCreate();
}

DirectorManager::DirectorManager()
{
    GetPlayableConnectionsPool().Initialize();
    for (AtomicStack*& pool : m_HandleNodePools)
        pool = CreateAtomicStack();
    for (int i = 0; i < kInitialPlayableHandleNodes; ++i)
        m_HandleNodePools[kHandleNodePlayable]->Push(&NewHandleNode(2)->link);
}

DirectorManager::~DirectorManager()
{
    for (AtomicStack*& pool : m_HandleNodePools)
    {
        for (AtomicNode* link = pool->PopAll(); link != nullptr;)
        {
            AtomicNode* next = link->next;
            HandleNode* node = reinterpret_cast<HandleNode*>(link);
            ZELKO_DELETE(node, kMemDirector);
            link = next;
        }
        DestroyAtomicStack(pool);
        pool = nullptr;
    }
    GetPlayableConnectionsPool().Cleanup();
}

HandleNode* DirectorManager::AcquireHandleNode(HandleNodeKind kind, void* target)
{
    AtomicNode* link = m_HandleNodePools[kind]->Pop();
    HandleNode* node = link != nullptr ? reinterpret_cast<HandleNode*>(link) : NewHandleNode(0);
    node->target = target;
    return node;
}

void DirectorManager::ReleaseHandleNode(HandleNodeKind kind, HandleNode* node)
{
    if (node == nullptr)
        return;
    node->version = NextHandleNodeVersion(node->version);
    node->target = nullptr;
    m_HandleNodePools[kind]->Push(&node->link);
}
