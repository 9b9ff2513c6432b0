#pragma once
#include <cstdint>
#include <new>
#include "Runtime/Director/Core/PlayableHandle.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"

class Playable;
class PlayableGraphHeap;
class PlayableOutput;

// Why a graph is evaluated; the director passes 0 every frame, its operation queue 1, 2 and 4.
enum PlayableEvaluationType : int32_t
{
    kEvaluateFrameUpdate = 0,
    kEvaluateGraphStarted = 1,
    kEvaluateGraphStopped = 2,
    kEvaluateManual = 3,
    kEvaluateGraphDestroyed = 4,
};

// Effective play states the traversal hands down.
enum PlayableEffectiveState : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
    kPlayStateDelayed = 2,
};

// Flag bits of PlayableGraph::GetFlags.
enum PlayableGraphFlags : uint8_t
{
    kGraphPlaying = 1u << 0,
    kGraphDeferredEvaluation = 1u << 1,
    kGraphJobEvaluation = 1u << 2,
};

// The state one evaluation of a graph carries from output to output; each traversal step writes
// the effective values its children start from. Lives on the evaluating thread's stack.
struct FrameData
{
    uint64_t frameId;
    double deltaTime;
    double rootTime;
    uint64_t sampleClock;
    int32_t sampleRate;
    void* playerData;
    float effectiveWeight;
    float weight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    int32_t parentPlayState;
    float effectiveSpeed;
    int32_t effectivePlayState;
    int32_t evaluationType;
    int32_t onJobWorker;
    PlayableOutput* output;
};

// One visited node of a traversal: how it was reached and its local delta; changed rises when a
// node below it changed its connections. Lives on the stack of the traversal step.
struct VisitContext
{
    FrameData* frameData;
    Playable* playable;
    Playable* parent;
    int32_t inputPort;
    double localDelta;
    float inputWeight;
    bool changed;
};

// The frame value a script callback receives: 48 bytes in the managed layout.
struct ScriptFrameData
{
    enum Flags : uint32_t
    {
        kManualEvaluation = 1u << 0,
        kTimeNotAdvanced = 1u << 1,
        kLooped = 1u << 2,
        kReachedEnd = 1u << 3,
    };
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    uint32_t flags;
};
static_assert(sizeof(ScriptFrameData) == 48, "the managed frame data is 48 bytes");

// A set of playables and the outputs that read them, evaluated from every output once per frame
// id. The director manager owns it and keeps it in its playing or stopped list; play, stop and
// destroy only queue an operation that the director's next step applies. Lifecycle, destruction
// and manual evaluation are main thread only; a graph flagged for job evaluation may be evaluated
// on one job worker at a time, touching only its own playables and outputs.
class PlayableGraph : public ListElement
{
public:
    static constexpr uint64_t kInitialFrameId = 0xdeadbeefull;

    explicit PlayableGraph(const char* name);
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    HPlayableGraph GetHandle();
    // Takes the playable from whatever list holds it; the graph owns it from then on. A playable
    // of class Playable itself has its walk's calls settled inline.
    void AddPlayable(Playable* playable);
    // A new T (a playable) carved from the graph's heap and added to the graph, the walk's calls
    // that T leaves to Playable settled inline; null when there is no memory for it.
    template<class T>
    T* CreatePlayable();
    // The heap the graph's animation nodes and their records come from, made on first use (null
    // without memory); the graph holds a reference until it is destroyed.
    PlayableGraphHeap* GetHeap();
    // The graph owns the output from then on.
    void AddOutput(PlayableOutput* output);

    void Play();
    void Stop();
    void SetTimeUpdateMode(int mode);
    // Ignored while playing: the director's lists file the graph under its phase.
    void SetUpdatePhase(int phase);
    // Bit 2 becomes the AND of CanEvaluateInJob over the playables; true when the bit changed.
    bool UpdateJobSafety();
    void RequestJobSafetyUpdate();
    void DisableJobEvaluation();

    void EvaluateFrame(int evaluationType, uint64_t sampleClock, int sampleRate, int onJobWorker, double delta);
    // An evaluation on demand, followed by the outputs' callbacks and the pending destructions.
    void Evaluate(uint64_t sampleClock, int sampleRate, double delta);

    void DestroyPlayable(HPlayable handle);
    void DestroySubgraph(HPlayable handle);
    void DestroyPendingPlayables();
    void DestroyOutputs();
    void ClearAll();
    void RebindDirtyOutputs();

    int GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    int GetUpdatePhase() const { return m_UpdatePhase; }
    uint64_t GetFrameId() const { return m_FrameId; }
    void RaiseFrameId() { ++m_FrameId; }
    int GetPlayableCount() const { return m_PlayableCount; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    uint8_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint8_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint8_t flag, bool on) { m_Flags = static_cast<uint8_t>(on ? (m_Flags | flag) : (m_Flags & ~flag)); }
    bool IsPlaying() const { return HasFlag(kGraphPlaying); }
    const char* GetName() const { return m_Name.c_str(); }
    List& GetPlayables() { return m_Playables; }
    List& GetOutputs() { return m_Outputs; }
    // Called by the manager's destroy: the script object goes and every handle fails at once.
    void InvalidateHandle();

private:
    void EvaluateOutput(FrameData& frameData, PlayableOutput* output, int position);
    void DestroyTree(Playable* playable);
    // Storage for a playable of the given size from the graph's heap (null without memory), and
    // the step that hands it to the playable built in it and adds the playable, with the walk's
    // calls its class leaves to Playable.
    void* AllocatePlayableStorage(size_t size, size_t alignment);
    void AdoptPlayableStorage(Playable* playable, uint8_t baseCalls);

    HandleNode* m_HandleNode = nullptr;
    int32_t m_TimeUpdateMode = 0;
    uint64_t m_FrameId = kInitialFrameId;
    int32_t m_UpdatePhase = 2;
    int32_t m_PlayableCount = 0;
    double m_LastDeltaTime = 0;
    List m_Playables;
    dynamic_array<HPlayable> m_PendingDestroy;
    List m_Outputs;
    uint8_t m_Flags = kGraphJobEvaluation;
    ScriptingGCHandle m_ScriptObject;
    uint8_t m_Evaluating = 0;
    core::string m_Name;
    PlayableGraphHeap* m_Heap = nullptr;
};

template<class T>
T* PlayableGraph::CreatePlayable()
{
    void* storage = AllocatePlayableStorage(sizeof(T), alignof(T));
    if (storage == nullptr)
        return nullptr;
    T* playable = new (storage) T();
    AdoptPlayableStorage(playable, T::template BaseCallsOf<T>());
    return playable;
}
