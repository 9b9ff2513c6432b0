#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Director/Core/PlayableHandle.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"

class AtomicStack;

// The director's phases, in frame order; phases 0 and 1 run in fixed steps.
enum DirectorPhase
{
    kDirectorFixedUpdate = 0,
    kDirectorFixedUpdatePostPhysics = 1,
    kDirectorUpdate = 2,
    kDirectorAnimationBegin = 3,
    kDirectorAnimationEnd = 4,
    kDirectorLateUpdate = 5,
    kDirectorRenderImage = 6,
    kDirectorPhaseCount = 7
};

// The time sources one phase evaluates its graphs with: the frame's (or the fixed step's) deltas
// and the audio clock smoothed against real time, in samples.
struct FrameTimeRecord
{
    float timeScale = 1.0f;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float audioDeltaTime = 0;
    uint64_t audioClock = 0;
    double audioClockFraction = 0;
    double audioDrift = 0;
    uint64_t realClock = 0;
    double realClockFraction = 0;
    uint32_t sampleRate = 0;
    uint32_t bufferSize = 0;
    uint64_t lastAudioClock = 0;

    // Every field from audioDeltaTime on, so the audio clock restarts.
    void ClearAudio();
};

// What the audio module reports to the director's clock; present is false without one.
struct DirectorAudioReading
{
    bool present;
    uint64_t dspClock;
    uint32_t sampleRate;
    uint32_t bufferSize;
};

// One playing graph of a phase, with the copy of the phase's time record its job reads.
struct PhaseEntry
{
    FrameTimeRecord time;
    PlayableGraph* graph;
};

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

    // The player-loop steps, in frame order. SampleTime and SampleFixedTime read the time manager
    // and the audio module; the overloads take the values directly.
    void SampleTime();
    void SampleTime(float timeScale, float deltaTime, float unscaledDeltaTime, const DirectorAudioReading& audio);
    void SampleFixedTime();
    void SampleFixedTime(float timeScale, float fixedDeltaTime, float unscaledDeltaTime);
    void RunPhase(int phase);
    void DeferredEvaluate();
    // Phase 5, then the pending destructions of every playing graph, then the queue.
    void LateUpdate();
    // Phase 6 while the player loop renders and the graphics device is in a valid state.
    void RenderImage();
    // Phase 6 only when rendering is possible.
    void RenderImage(bool canRender);
    static void UpdateAudioClock(FrameTimeRecord& record, const DirectorAudioReading& audio);
    // The graph is evaluated on demand, with delta 0, in the next DeferredEvaluate.
    void RequestDeferredEvaluation(PlayableGraph* graph);
    // The next SampleTime gives delta 0 once, and both audio clocks restart.
    void ZeroNextDelta();

    const FrameTimeRecord& GetFrameTime() const { return m_FrameTime; }
    const FrameTimeRecord& GetFixedFrameTime() const { return m_FixedFrameTime; }
    const dynamic_array<PhaseEntry>& GetJobGraphs(int phase) const { return m_JobGraphs[phase]; }
    const dynamic_array<PhaseEntry>& GetMainThreadGraphs(int phase) const { return m_MainThreadGraphs[phase]; }

private:
    struct GraphOperation;
    // The outputs that asked for one callback in one phase.
    struct OutputCallbackBatch
    {
        PlayableOutputCallback callback;
        dynamic_array<PlayableOutput*> outputs;
    };
    void ApplyGraphOperation(PlayableGraph* graph, int code);
    void EvaluatePhase(int phase);
    void InvokeOutputCallbacks(int phase);
    void RebuildPhaseLists();
    void RaisePhaseFrameIds(int firstPhase, int lastPhase);
    static void EvaluateJobEntry(void* userData, unsigned index);

    bool m_Paused = false;
    FrameTimeRecord m_FrameTime;
    FrameTimeRecord m_FixedFrameTime;
    dynamic_array<PhaseEntry> m_JobGraphs[kDirectorPhaseCount];
    dynamic_array<PhaseEntry> m_MainThreadGraphs[kDirectorPhaseCount];
    std::vector<OutputCallbackBatch> m_OutputCallbacks[kDirectorPhaseCount];
    dynamic_array<HPlayableGraph> m_DeferredEvaluations;
    bool m_ZeroNextDelta = false;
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

// The director's share of the engine: its ten player-loop steps and its engine-wide hooks.
namespace DirectorModule
{
void RegisterFrameCallbacks();
void UnregisterFrameCallbacks();
}
