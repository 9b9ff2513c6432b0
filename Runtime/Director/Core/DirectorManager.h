#pragma once
#include <cstdint>
#include <map>
#include "Runtime/Director/Core/PlayableHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"

class AtomicStack;

// The script callbacks of playables, in the order a ScriptMethodSet keeps them.
enum ScriptMethodIndex
{
    kScriptPrepareData,
    kScriptPrepareFrame,
    kScriptProcessFrame,
    kScriptOnPlayableDestroy,
    kScriptOnPlayableCreate,
    kScriptOnBehaviourDelay,
    kScriptOnBehaviourPlay,
    kScriptOnBehaviourPause,
    kScriptOnGraphStart,
    kScriptOnGraphStop,
    kScriptMethodCount
};

// The callbacks one script class has; null where the class lacks the method.
struct ScriptMethodSet
{
    ScriptingMethodPtr methods[kScriptMethodCount];
};

// What a queued graph operation does once the director processes its queue.
enum GraphOperationCode : int32_t
{
    kGraphOperationPlay = 0,
    kGraphOperationStop = 1,
    kGraphOperationDestroy = 2,
    kGraphOperationUpdateJobSafety = 3,
    kGraphOperationDisableJobEvaluation = 4,
};

// The director's engine-wide state: paused while the player is paused, the owner of every graph
// (in its playing or its stopped list), of the graph-operation queue, of the script-method cache,
// and of the handle-node pools and the playable connection pool's stacks, whose pooled entries it
// frees when it goes. One exists per run, made by its first user and destroyed by the runtime's
// clean-up. Its pools and its operation queue may be used from any thread; the rest is main
// thread only.
class DirectorManager
{
public:
    static constexpr int kInitialPlayableHandleNodes = 128;
    static constexpr int kMaxOperationPasses = 10;

    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }

    // A node of the kind's pool for an object's handles, target set; a node made because the pool
    // was empty starts at version 0.
    HandleNode* AcquireHandleNode(HandleNodeKind kind, void* target);
    // Invalidates every handle issued with the node and puts it back for reuse.
    void ReleaseHandleNode(HandleNodeKind kind, HandleNode* node);

    // A new stopped graph.
    PlayableGraph* CreateGraph(const char* name);
    // Its handles fail at once; the graph goes when the queue is next processed.
    void DestroyGraph(HPlayableGraph handle);
    // Any thread.
    void QueueGraphOperation(PlayableGraph* graph, GraphOperationCode code);
    // Applies the queued operations in queue order, at most ten passes; what is left waits for the
    // next call. Returns at once when re-entered.
    void ProcessGraphOperations();
    List& GetPlayingGraphs() { return m_PlayingGraphs; }
    List& GetStoppedGraphs() { return m_StoppedGraphs; }

    // The coded index of the class's callbacks: ((position + 1) << 2) | generation, or -1 for a
    // class with none of them.
    int16_t GetPlayableScriptMethods(ScriptingClassPtr klass);
    // The set of a code of the current generation, else a set of nulls.
    const ScriptMethodSet& GetScriptMethods(int code) const;
    // Codes handed out before no longer match.
    void ClearScriptMethodCache();
    int GetCacheGeneration() const { return m_CacheGeneration; }

private:
    struct GraphOperation;
    void ApplyGraphOperation(PlayableGraph* graph, int code);

    bool m_Paused = false;
    AtomicStack* m_HandleNodePools[kHandleNodeKindCount] = {};
    AtomicStack* m_GraphOperations = nullptr;
    List m_PlayingGraphs;
    List m_StoppedGraphs;
    // The operations of one ProcessGraphOperations call (newest first) and the graphs it destroyed.
    dynamic_array<GraphOperation*> m_PendingOperations;
    dynamic_array<PlayableGraph*> m_DestroyedInBatch;
    std::map<ScriptingClassPtr, int16_t> m_ScriptClassIndex;
    dynamic_array<ScriptMethodSet> m_ScriptMethods;
    ScriptMethodSet m_EmptyMethodSet = {};
    uint8_t m_CacheGeneration = 0;
    bool m_ProcessingOperations = false;
    bool m_ListsDirty = false;
};

DirectorManager& GetDirectorManager();
