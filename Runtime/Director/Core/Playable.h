#pragma once
#include <cfloat>
#include <cstdint>
#include <type_traits>
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableHandle.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/LinkedList.h"

struct FrameData;
struct VisitContext;
class IAnimatedPropertyEvaluator;
class PlayableGraph;
class PlayableGraphHeap;

// Flag bits of Playable::m_Flags.
enum PlayableFlags : uint32_t
{
    kPlayableDestroyed = 1u << 0,
    kPlayableTimeSet = 1u << 1,
    kPlayablePropagateSetTime = 1u << 2,
    kPlayableGraphStartNotified = 1u << 3,
    kPlayableGraphStopNotified = 1u << 4,
    kPlayableDone = 1u << 5,
    kPlayableTimeAdvanced = 1u << 6,
    kPlayableConnectionsChanged = 1u << 7,
    kPlayableLooped = 1u << 8,
    kPlayableReachedEnd = 1u << 9,
    kPlayablePassThrough = 1u << 10,
};

// Which of the calls every graph walk makes of every playable its class leaves to Playable's own
// code (the bits of Playable::GetBaseCalls): the walk then settles them inline instead of through
// the class. None is the default, which always calls through the class.
enum PlayableBaseCalls : uint8_t
{
    kPlayableBaseCanEvaluateInJob = 1u << 0,
    kPlayableBaseAdvanceTime = 1u << 1,
    kPlayableBasePrepareFrame = 1u << 2,
    kPlayableBaseCallsAll = kPlayableBaseCanEvaluateInJob | kPlayableBaseAdvanceTime | kPlayableBasePrepareFrame,
};

// How AdvanceTime treats the duration; any other value lets time grow without bound.
enum PlayableExtrapolation : int32_t
{
    kPlayableHold = 0,
    kPlayableLoop = 1,
    kPlayableHoldAndMarkDone = 2,
};

// One node of a playable graph: numbered weighted input ports that read other playables' output
// ports, output ports with at most one consumer each, a local clock and a play state. Its graph
// owns it; everyone else keeps an HPlayable, which fails once the playable is destroyed. Ports change
// on the main thread only; a graph evaluated on a job worker reads and advances its playables there
// while the main thread leaves that graph alone.
class Playable : public ListElement
{
public:
    explicit Playable(int kind);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    HPlayable GetHandle();
    // Destroys a playable its graph made or was given: storage from a graph's heap goes back to
    // that heap, anything else to the general heap (label Director).
    static void Delete(Playable* playable);
    // The heap the playable's own storage was carved from (PlayableGraph::CreatePlayable), which
    // the playable keeps a reference to; null for storage of the general heap.
    void SetStorageHeap(PlayableGraphHeap* heap);

    // Connects source's output port to target's input port (-1: the first output port, a new input
    // port); a failure leaves both sides as they were.
    static bool Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort);
    static void DisconnectInput(Playable* playable, int inputIndex);
    static void DisconnectAllInputs(Playable* playable);
    static void DisconnectFromConsumers(Playable* playable);

    virtual bool CanEvaluateInJob() const { return BaseCanEvaluateInJob(); }
    virtual void SetInputCount(int count);
    virtual void SetOutputCount(int count);
    virtual void SetInputWeight(int index, float weight);
    virtual float GetInputWeight(int index) const;
    virtual void SetLeadTime(float leadTime);
    virtual float GetLeadTime() const { return m_LeadTime; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    // The class of the script object, or the managed Playable class when there is none.
    virtual ScriptingClassPtr GetScriptClass() const;
    // Derived playables also accept what their base class accepts.
    virtual bool IsScriptClass(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    virtual void SetPlayerPaused(bool) {}
    virtual void OnPlayStateChanged(int) {}
    // The graph-stop step, "OnPlayableDestroy", then the script object goes and every handle fails.
    virtual void OnDestroy();
    virtual void AdvanceTime(double delta);
    // The traversal's calls of a visited playable; the base calls the script methods of these names.
    virtual void PrepareData(const FrameData& frameData, const VisitContext& context);
    virtual void PrepareFrame(const FrameData& frameData, const VisitContext& context);
    virtual void ProcessFrame(const FrameData& frameData, const VisitContext& context);
    virtual bool SetInputConnection(Playable* source, int inputIndex, int sourceOutputPort);
    virtual bool SetOutputConnection(Playable* target, int outputPort);
    virtual void ClearInputConnection(int index);
    virtual void ClearOutputConnection(int port);

    int GetInputCount() const;
    int GetOutputCount() const;
    Playable* GetInput(int index) const;
    int GetInputSourcePort(int index) const;
    Playable* GetOutput(int port) const;
    const PlayableConnections* GetConnections() const { return m_Connections; }

    // Holds the object strongly and resolves its class's callbacks through the director's cache;
    // null drops the object.
    void SetScriptObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject.Resolve(); }
    int GetScriptMethodsIndex() const { return m_ScriptMethodsIndex; }
    // Calls the script method (a ScriptMethodIndex) when the class has it: with the handle, and the
    // frame value of the context unless it is null; an exception is logged by the invocation.
    // Inline: most playables have no script class, and every visit of a frame asks.
    void InvokeScriptMethod(int method, const VisitContext* context)
    {
        if (m_ScriptMethodsIndex > 0)
            InvokeScriptMethodOfClass(method, context);
    }
    // "OnGraphStart" once per start; "OnGraphStop" only after a start.
    void NotifyGraphStart();
    void NotifyGraphStop();
    int GetLastNotifiedState() const { return m_LastNotifiedState; }
    void SetLastNotifiedState(int state) { m_LastNotifiedState = state; }
    void SetPlayState(int state) { m_PlayState = state; }

    // The calls of a graph walk, settled inline when the class leaves them to Playable (and the
    // same calls through the class otherwise).
    uint8_t GetBaseCalls() const { return m_WalkCalls & kPlayableBaseCallsAll; }
    // The base calls of class T: those that neither T nor a class between it and Playable declares.
    template<class T>
    static constexpr uint8_t BaseCallsOf();
    bool WalkCanEvaluateInJob() const
    {
        if ((m_WalkCalls & kWalkJobSafe) != 0)
            return true;
        return (m_WalkCalls & kPlayableBaseCanEvaluateInJob) != 0 ? BaseCanEvaluateInJob() : CanEvaluateInJob();
    }
    void WalkAdvanceTime(double delta)
    {
        if ((m_WalkCalls & kPlayableBaseAdvanceTime) != 0)
            AdvanceOwnTime(delta);
        else
            AdvanceTime(delta);
    }
    // True when PrepareFrame would do nothing: Playable's own, without a property evaluator or a
    // script class.
    bool PrepareFrameIsEmpty() const { return (m_WalkCalls & kWalkPrepareFrameEmpty) != 0; }

    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }

    double GetPreviousTime() const { return m_PreviousTime; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double duration) { m_Duration = duration; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    double GetDelay() const { return m_Delay; }
    void SetDelay(double delay) { m_Delay = delay; }
    int GetExtrapolation() const { return m_Extrapolation; }
    void SetExtrapolation(int mode) { m_Extrapolation = mode; }
    int GetPlayState() const { return m_PlayState; }
    int GetKind() const { return m_Kind; }
    // The number a final class gives its playables (0 for every other class), so that a test for
    // that exact class is one compare rather than a type comparison.
    uint16_t GetExactClass() const { return m_ExactClass; }
    // Who made the playable (the animation playables' sub-graphs mark theirs).
    uint32_t GetCreationTag() const { return m_CreationTag; }
    void SetCreationTag(uint32_t tag) { m_CreationTag = tag; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    void SetGraph(PlayableGraph* graph) { m_Graph = graph; }
    int64_t GetLastFrameId() const { return m_LastFrameId; }
    void SetLastFrameId(int64_t frameId) { m_LastFrameId = frameId; }

protected:
    // For the constructor of a final class only: no class derives from it to carry its number on.
    void SetExactClass(uint16_t exactClass) { m_ExactClass = exactClass; }

private:
    friend class PlayableGraph;
    // What the walk's calls of this playable come to, beside the base calls of its class: kept
    // with every change of the script class or the property evaluator (RefreshWalkCalls).
    enum WalkCalls : uint8_t
    {
        kWalkJobSafe = 1u << 6,
        kWalkPrepareFrameEmpty = 1u << 7,
    };
    bool BaseCanEvaluateInJob() const { return m_ScriptMethodsIndex == 0; }
    void RefreshWalkCalls();
    // Playable's AdvanceTime: the default extrapolation inline, the others apart.
    void AdvanceOwnTime(double delta);
    void AdvanceTimeExtrapolated(double delta);
    // For the graph that made the playable as its exact class (PlayableGraph::CreatePlayable) or
    // took one of class Playable itself: only the class that was constructed is known to leave a call.
    void SetBaseCalls(uint8_t calls)
    {
        m_WalkCalls = calls & kPlayableBaseCallsAll;
        RefreshWalkCalls();
    }
    void InvokeScriptMethodOfClass(int method, const VisitContext* context);
    void ReleaseHandleNode();

    // The fields every walk of a frame reads (ports, flags, play state, the visit's frame id) share
    // the object's first cache line with the list links; the clock follows; what only setup, script
    // calls and handles read comes last.
    PlayableConnections* m_Connections = nullptr;
    uint32_t m_Flags = kPlayableConnectionsChanged;
    int32_t m_Kind = 0;
    int32_t m_PlayState = 1;
    int32_t m_Extrapolation = kPlayableHoldAndMarkDone;
    int16_t m_ScriptMethodsIndex = 0;
    uint16_t m_ExactClass = 0;
    uint8_t m_WalkCalls = 0;
    int64_t m_LastFrameId = -1;
    double m_Delay = 0;
    double m_Time = 0;
    double m_PreviousTime = 0;
    double m_Duration = DBL_MAX;
    double m_Speed = 1.0;
    PlayableGraph* m_Graph = nullptr;
    IAnimatedPropertyEvaluator* m_PropertyEvaluator = nullptr;
    int32_t m_LastNotifiedState = -1;
    // AnimatorFrame: read only while delayed, so the walk's first line has room for m_WalkCalls.
    float m_LeadTime = 0;
    uint32_t m_CreationTag = 0;
    // The fields marked unused are node state that only the animation playables read, which are
    // not built yet.
    HandleNode* m_HandleNode = nullptr;
    ScriptingGCHandle m_ScriptObject;
    [[maybe_unused]] const void* m_SourceObject = nullptr;
    PlayableGraphHeap* m_StorageHeap = nullptr;
};

template<class T>
constexpr uint8_t Playable::BaseCallsOf()
{
    static_assert(std::is_base_of_v<Playable, T>, "a playable class");
    // A member pointer names the class whose declaration the name finds: Playable's own unless T
    // or a class between declares the function (an override or anything else of that name).
    return (std::is_same_v<decltype(&T::CanEvaluateInJob), bool (Playable::*)() const> ? kPlayableBaseCanEvaluateInJob : 0) |
           (std::is_same_v<decltype(&T::AdvanceTime), void (Playable::*)(double)> ? kPlayableBaseAdvanceTime : 0) |
           (std::is_same_v<decltype(&T::PrepareFrame), void (Playable::*)(const FrameData&, const VisitContext&)> ? kPlayableBasePrepareFrame : 0);
}

inline void Playable::RefreshWalkCalls()
{
    uint8_t calls = m_WalkCalls & kPlayableBaseCallsAll;
    if ((calls & kPlayableBaseCanEvaluateInJob) != 0 && BaseCanEvaluateInJob())
        calls |= kWalkJobSafe;
    if ((calls & kPlayableBasePrepareFrame) != 0 && m_PropertyEvaluator == nullptr && m_ScriptMethodsIndex <= 0)
        calls |= kWalkPrepareFrameEmpty;
    m_WalkCalls = calls;
}

// Every walk advances every playing playable of every frame, most in the default extrapolation
// (AnimatorFrame bench): that one is inline. The time set since the last advance stays as it is;
// the loop and end marks are cleared either way.
inline void Playable::AdvanceOwnTime(double delta)
{
    const uint32_t cleared = m_Flags & ~(kPlayableLooped | kPlayableReachedEnd | kPlayableTimeSet | kPlayableTimeAdvanced);
    if ((m_Flags & kPlayableTimeSet) != 0)
    {
        m_Flags = cleared;
        return;
    }
    if (m_Extrapolation != kPlayableHoldAndMarkDone)
    {
        m_Flags = cleared;
        AdvanceTimeExtrapolated(delta);
        return;
    }
    m_PreviousTime = m_Time;
    const double advanced = m_Time + delta;
    m_Time = m_Duration < advanced ? m_Duration : advanced;
    m_Flags = cleared | kPlayableTimeAdvanced | (__builtin_fabs(m_Time - m_Duration) <= 1e-30 ? kPlayableDone : 0u);
}

// The port getters run for every playable of every graph walk of a frame: inline.
inline int Playable::GetInputCount() const
{
    return static_cast<int>(m_Connections->inputs.size());
}

inline int Playable::GetOutputCount() const
{
    return static_cast<int>(m_Connections->outputs.size());
}

inline Playable* Playable::GetInput(int index) const
{
    return index >= 0 && index < GetInputCount() ? m_Connections->inputs[index].source : nullptr;
}

inline int Playable::GetInputSourcePort(int index) const
{
    return index >= 0 && index < GetInputCount() ? m_Connections->inputs[index].sourceOutputPort : -1;
}

// Inline too, so that a call the compiler can bind (a final class, a qualified call) costs no call;
// a virtual call still reaches an override.
inline void Playable::SetInputWeight(int index, float weight)
{
    if (weight < 0.0f || index < 0 || index >= GetInputCount())
        return;
    m_Connections->inputs[index].weight = weight;
}

inline float Playable::GetInputWeight(int index) const
{
    return index >= 0 && index < GetInputCount() ? m_Connections->inputs[index].weight : -1.0f;
}

inline Playable* Playable::GetOutput(int port) const
{
    return port >= 0 && port < GetOutputCount() ? m_Connections->outputs[port] : nullptr;
}
