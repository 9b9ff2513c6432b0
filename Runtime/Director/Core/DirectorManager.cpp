#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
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

const char* const kScriptMethodNames[kScriptMethodCount] = {
    "PrepareData", "PrepareFrame", "ProcessFrame", "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop",
};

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

// One queued operation; the queue is a lock-free stack, so jobs may queue too.
struct DirectorManager::GraphOperation
{
    AtomicNode link;
    PlayableGraph* graph;
    int32_t code;
};

DirectorManager::DirectorManager()
    : m_PendingOperations(kMemDirector)
    , m_DestroyedInBatch(kMemDirector)
{
    GetPlayableConnectionsPool().Initialize();
    m_GraphOperations = CreateAtomicStack();
    for (AtomicStack*& pool : m_HandleNodePools)
        pool = CreateAtomicStack();
    for (int i = 0; i < kInitialPlayableHandleNodes; ++i)
        m_HandleNodePools[kHandleNodePlayable]->Push(&NewHandleNode(2)->link);
}

DirectorManager::~DirectorManager()
{
    for (AtomicNode* link = m_GraphOperations->PopAll(); link != nullptr;)
    {
        AtomicNode* next = link->next;
        GraphOperation* operation = reinterpret_cast<GraphOperation*>(link);
        ZELKO_DELETE(operation, kMemTempJobAlloc);
        link = next;
    }
    DestroyAtomicStack(m_GraphOperations);
    m_GraphOperations = nullptr;
    // Graphs nobody destroyed go with the manager, their playables and outputs first.
    for (List* list : {&m_PlayingGraphs, &m_StoppedGraphs})
    {
        while (!list->IsEmpty())
        {
            PlayableGraph* graph = static_cast<PlayableGraph*>(list->First());
            graph->RemoveFromList();
            graph->ClearAll();
            ZELKO_DELETE(graph, kMemDirector);
        }
    }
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

void DirectorManager::SetPaused(bool paused)
{
    m_Paused = paused;
    for (ListElement* g = m_PlayingGraphs.First(); g != m_PlayingGraphs.GetHead(); g = g->GetNext())
    {
        List& playables = static_cast<PlayableGraph*>(g)->GetPlayables();
        for (ListElement* p = playables.First(); p != playables.GetHead(); p = p->GetNext())
            static_cast<Playable*>(p)->SetPlayerPaused(paused);
    }
}

PlayableGraph* DirectorManager::CreateGraph(const char* name)
{
    PlayableGraph* graph = ZELKO_NEW(PlayableGraph, kMemDirector)(name);
    m_StoppedGraphs.PushFront(*graph);
    return graph;
}

void DirectorManager::DestroyGraph(HPlayableGraph handle)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    graph->InvalidateHandle();
    QueueGraphOperation(graph, kGraphOperationDestroy);
}

void DirectorManager::QueueGraphOperation(PlayableGraph* graph, GraphOperationCode code)
{
    GraphOperation* operation = ZELKO_NEW(GraphOperation, kMemTempJobAlloc)();
    operation->link.next = nullptr;
    operation->graph = graph;
    operation->code = code;
    m_GraphOperations->Push(&operation->link);
}

void DirectorManager::ApplyGraphOperation(PlayableGraph* graph, int code)
{
    graph->RaiseFrameId();
    switch (code)
    {
        case kGraphOperationPlay:
            graph->RemoveFromList();
            graph->EvaluateFrame(kEvaluateGraphStarted, 0, 0, 0, 0.0);
            graph->RaiseFrameId();
            m_PlayingGraphs.PushFront(*graph);
            break;
        case kGraphOperationStop:
            graph->RemoveFromList();
            graph->EvaluateFrame(kEvaluateGraphStopped, 0, 0, 0, 0.0);
            m_StoppedGraphs.PushFront(*graph);
            break;
        case kGraphOperationDestroy:
            graph->RemoveFromList();
            graph->EvaluateFrame(kEvaluateGraphDestroyed, 0, 0, 0, 0.0);
            graph->ClearAll();
            m_DestroyedInBatch.push_back(graph);
            ZELKO_DELETE(graph, kMemDirector);
            break;
        case kGraphOperationUpdateJobSafety:
            if (graph->UpdateJobSafety())
                m_ListsDirty = true;
            return;
        case kGraphOperationDisableJobEvaluation:
            graph->SetFlag(kGraphJobEvaluation, false);
            break;
        default:
            return;
    }
    m_ListsDirty = true;
}

void DirectorManager::ProcessGraphOperations()
{
    if (m_ProcessingOperations)
        return;
    m_ProcessingOperations = true;
    m_DestroyedInBatch.clear_dealloc();
    for (int pass = 0; pass <= kMaxOperationPasses; ++pass)
    {
        m_PendingOperations.clear();
        for (AtomicNode* link = m_GraphOperations->PopAll(); link != nullptr; link = link->next)
            m_PendingOperations.push_back(reinterpret_cast<GraphOperation*>(link));
        if (m_PendingOperations.empty())
            break;
        if (pass == kMaxOperationPasses)
        {
            // Left after the last pass: back onto the queue, oldest first, for the next call.
            for (size_t i = m_PendingOperations.size(); i-- > 0;)
                m_GraphOperations->Push(&m_PendingOperations[i]->link);
            break;
        }
        for (size_t i = m_PendingOperations.size(); i-- > 0;)
        {
            GraphOperation* operation = m_PendingOperations[i];
            PlayableGraph* graph = operation->graph;
            const int code = operation->code;
            ZELKO_DELETE(operation, kMemTempJobAlloc);
            // A graph destroyed earlier in this batch is gone; what was queued for it after is dropped.
            bool destroyed = false;
            for (PlayableGraph* gone : m_DestroyedInBatch)
                destroyed = destroyed || gone == graph;
            if (!destroyed)
                ApplyGraphOperation(graph, code);
        }
    }
    m_PendingOperations.clear();
    m_DestroyedInBatch.clear_dealloc();
    m_ProcessingOperations = false;
}

int16_t DirectorManager::GetPlayableScriptMethods(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    auto found = m_ScriptClassIndex.find(klass);
    if (found != m_ScriptClassIndex.end())
        return found->second;
    ScriptingClassPtr behaviour = GetCoreScriptingClasses().playableBehaviour;
    ScriptingClassPtr stopClass = klass;
    while (stopClass != behaviour && GetScriptingClassParent(stopClass) != nullptr)
        stopClass = GetScriptingClassParent(stopClass);
    ScriptingClassPtr normalized = SkipGenericDefinitions(klass, stopClass);
    if (normalized != klass)
    {
        found = m_ScriptClassIndex.find(normalized);
        if (found != m_ScriptClassIndex.end())
            return found->second;
    }
    ScriptMethodSet set = {};
    bool any = false;
    for (int i = 0; i < kScriptMethodCount; ++i)
    {
        set.methods[i] = FindScriptingMethodBelow(kScriptMethodNames[i], normalized, stopClass);
        any = any || set.methods[i] != nullptr;
    }
    if (!any)
    {
        m_ScriptClassIndex[klass] = -1;
        return -1;
    }
    m_ScriptMethods.push_back(set);
    const int16_t code = static_cast<int16_t>((static_cast<int>(m_ScriptMethods.size()) << 2) | m_CacheGeneration);
    m_ScriptClassIndex[klass] = code;
    return code;
}

const ScriptMethodSet& DirectorManager::GetScriptMethods(int code) const
{
    if (code <= 0 || (code & 3) != m_CacheGeneration)
        return m_EmptyMethodSet;
    const int position = static_cast<int16_t>((code >> 2) - 1);
    if (position < 0 || position >= static_cast<int>(m_ScriptMethods.size()))
        return m_EmptyMethodSet;
    return m_ScriptMethods[position];
}

void DirectorManager::ClearScriptMethodCache()
{
    m_ScriptClassIndex.clear();
    m_ScriptMethods.clear_dealloc();
    m_CacheGeneration = static_cast<uint8_t>((m_CacheGeneration + 1) & 3);
}
