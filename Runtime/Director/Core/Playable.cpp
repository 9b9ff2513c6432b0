/*
 * Implements a node of a playable graph: its local time, its script callbacks and its links to
 * other nodes. A link is stored at both ends, in the source's outputs and the target's inputs, and
 * Connect and DisconnectInput change the two together. PrepareData, PrepareFrame and ProcessFrame
 * all lead to one script invocation, which passes the playable's handle and a frame record filled
 * from the visit context and the playable's flags. Handles share one pooled node, whose version
 * tells whether they still match. OnDestroy raises the last callbacks before it drops the script
 * object they run on, while Delete ends the playable itself and gives its storage back.
 */
#include "Runtime/Director/Core/Playable.h"
#include <cmath>
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableGraphHeap.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/TextFormatting.h"

Playable::Playable(int kind)
    : m_Kind(kind)
{
    // The manager owns the connection pool's stacks, so it exists before the first record is taken.
    GetDirectorManager();
    m_Connections = GetPlayableConnectionsPool().Acquire(0);
    // One empty output exists from the start, so port 0, which Connect uses when given -1, is
    // there without a call to SetOutputCount.
    m_Connections->outputs.push_back(nullptr);
}

Playable::~Playable()
{
    GetPlayableConnectionsPool().Release(m_Connections);
    m_Connections = nullptr;
    ReleaseHandleNode();
}

void Playable::Delete(Playable* playable)
{
    if (playable == nullptr)
        return;
    // Read before the destructor runs, since the member may not be touched afterwards. A null heap
    // means the playable was allocated on its own.
    PlayableGraphHeap* heap = playable->m_StorageHeap;
    if (heap == nullptr)
    {
        ZELKO_DELETE(playable, kMemDirector);
        return;
    }
    playable->~Playable();
    // When the heap does not take the block back, it is freed under the director's memory label
    // instead.
    if (!heap->Deallocate(playable))
        FreeWithLabel(playable, kMemDirector);
    // Gives up the reference taken in SetStorageHeap. It comes last because Deallocate still needs
    // the heap alive.
    heap->Release();
}

void Playable::SetStorageHeap(PlayableGraphHeap* heap)
{
    // Retaining before releasing keeps the count above zero when the same heap is set again.
    if (heap != nullptr)
        heap->Retain();
    if (m_StorageHeap != nullptr)
        m_StorageHeap->Release();
    m_StorageHeap = heap;
}

void Playable::ReleaseHandleNode()
{
    if (m_HandleNode == nullptr)
        return;
    GetDirectorManager().ReleaseHandleNode(kHandleNodePlayable, m_HandleNode);
    m_HandleNode = nullptr;
}

HPlayable Playable::GetHandle()
{
    // The node is taken on first use and kept, so all handles issued until the version changes
    // compare equal.
    if (m_HandleNode == nullptr)
        m_HandleNode = GetDirectorManager().AcquireHandleNode(kHandleNodePlayable, this);
    return HPlayable{m_HandleNode, m_HandleNode->version};
}

void Playable::SetInputCount(int count)
{
    if (count < 0)
        return;
    m_Connections->inputs.resize_initialized(static_cast<size_t>(count), PlayableInput{0.0f, nullptr, 0});
}

void Playable::SetOutputCount(int count)
{
    if (count < 0)
        return;
    m_Connections->outputs.resize_initialized(static_cast<size_t>(count), nullptr);
}

void Playable::SetLeadTime(float leadTime)
{
    if (leadTime < 0.0f)
        WarningString(Format("Can't set a negative lead time (%.2f), value clamped to 0.0f.", leadTime).c_str());
    // The comparison also turns NaN into 0, though without the warning, as NaN is not below zero.
    m_LeadTime = leadTime > 0.0f ? leadTime : 0.0f;
}

void Playable::SetTime(double time)
{
    // Only the first SetTime since the flag was last cleared saves the previous time. From time 2,
    // SetTime(5) then SetTime(7) leaves the previous time at 2 and the time at 7.
    if (!HasFlag(kPlayableTimeSet))
        m_PreviousTime = m_Time;
    m_Time = time;
    SetFlag(kPlayableTimeSet, true);
    // Each source applies its own flag in turn, so the time travels up the inputs until it meets a
    // playable that does not propagate.
    if (!HasFlag(kPlayablePropagateSetTime))
        return;
    for (const PlayableInput& input : m_Connections->inputs)
    {
        if (input.source != nullptr)
            input.source->SetTime(time);
    }
}

void Playable::AdvanceTime(double delta)
{
    AdvanceOwnTime(delta);
}

void Playable::AdvanceTimeExtrapolated(double delta)
{
    // Drops the mark of an explicit SetTime, so the next SetTime saves the previous time again.
    // Looped and reached-end marks from earlier advances are carried over.
    uint32_t flags = (m_Flags & ~kPlayableTimeSet) | kPlayableTimeAdvanced;
    m_PreviousTime = m_Time;
    double t = m_Time + delta;
    // With duration 4, time 3.5 and delta 1, t is 4.5 and wraps to 0.5. A duration of nearly zero
    // gives 0 directly, because fmod by zero would yield NaN.
    if (m_Extrapolation == kPlayableLoop && t >= m_Duration)
        t = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(t, m_Duration);
    else if (m_Extrapolation == kPlayableHold)
        t = std::min(t, m_Duration);
    // A wrap shows as a time that did not move forward: in the example above, 0.5 is not past 3.5.
    if (m_Extrapolation == kPlayableLoop && t <= m_Time)
        flags |= kPlayableLooped;
    // Exact comparison is sound here, since the clamp above returns m_Duration itself once t has
    // passed it.
    if (m_Extrapolation == kPlayableHold && t == m_Duration)
        flags |= kPlayableReachedEnd;
    m_Time = t;
    m_Flags = flags;
}

ScriptingClassPtr Playable::GetScriptClass() const
{
    if (m_ScriptObject.HasTarget())
        return GetScriptingObjectClass(m_ScriptObject.Resolve());
    return GetCoreScriptingClasses().playable;
}

void Playable::OnDestroy()
{
    // The stop callback precedes the destroy callback, and is skipped if the graph never started
    // or has already notified the stop.
    NotifyGraphStop();
    InvokeScriptMethod(kScriptOnPlayableDestroy, nullptr);
    if (m_PropertyEvaluator != nullptr && GetIAnimation() != nullptr)
        GetIAnimation()->DestroyAnimatedPropertyEvaluator(m_PropertyEvaluator);
    // Cleared even when the animation module is absent and nothing was destroyed, so PrepareFrame
    // no longer uses the evaluator.
    m_PropertyEvaluator = nullptr;
    RefreshWalkCalls();
    if (!m_ScriptObject.HasTarget())
        return;
    m_ScriptObject.Release();
    // 0 is never a code the manager hands out: the smallest is ((0 + 1) << 2) | 0 = 4, and a class
    // without callbacks gets -1.
    m_ScriptMethodsIndex = 0;
    RefreshWalkCalls();
    if (m_HandleNode != nullptr)
    {
        // Handles already issued stop matching now, although the node stays with the playable
        // until its destructor returns it to the pool.
        m_HandleNode->version = NextHandleNodeVersion(m_HandleNode->version);
        m_HandleNode->target = nullptr;
    }
}

void Playable::SetScriptObject(ScriptingObjectPtr object)
{
    m_ScriptObject.Release();
    m_ScriptMethodsIndex = 0;
    if (object != nullptr)
    {
        // The strong reference keeps the script object alive until it is replaced here or released
        // in OnDestroy.
        m_ScriptObject.AcquireStrong(object);
        m_ScriptMethodsIndex = GetDirectorManager().GetPlayableScriptMethods(GetScriptingObjectClass(object));
    }
    RefreshWalkCalls();
}

void Playable::InvokeScriptMethodOfClass(int method, const VisitContext* context)
{
    // Only playables with a script class reach here, so job workers never touch the manager.
    ScriptingMethodPtr scriptMethod = GetDirectorManager().GetScriptMethods(m_ScriptMethodsIndex).methods[method];
    if (scriptMethod == nullptr)
        return;
    ScriptingInvocation invocation(m_ScriptObject.Resolve(), scriptMethod);
    HPlayable handle = GetHandle();
    invocation.AddStruct(&handle);
    ScriptFrameData data{};
    // Without a context, as for graph start, graph stop and destroy, the callback receives the
    // handle alone.
    if (context != nullptr)
    {
        const FrameData& frame = *context->frameData;
        data.frameId = frame.frameId;
        data.deltaTime = context->localDelta;
        data.weight = frame.weight;
        data.effectiveWeight = frame.effectiveWeight;
        data.effectiveParentDelay = frame.effectiveParentDelay;
        data.effectiveParentSpeed = frame.effectiveParentSpeed;
        data.effectiveSpeed = frame.effectiveSpeed;
        // The time flag is inverted: scripts are told when time was not advanced. A manual
        // evaluation of a looped playable whose time did advance yields kManualEvaluation |
        // kLooped.
        data.flags = (frame.evaluationType == kEvaluateManual ? ScriptFrameData::kManualEvaluation : 0u) |
                     (HasFlag(kPlayableTimeAdvanced) ? 0u : ScriptFrameData::kTimeNotAdvanced) |
                     (HasFlag(kPlayableLooped) ? ScriptFrameData::kLooped : 0u) |
                     (HasFlag(kPlayableReachedEnd) ? ScriptFrameData::kReachedEnd : 0u);
        invocation.AddStruct(&data);
        // ProcessFrame is the one callback with a third argument, the player data of the output
        // being evaluated.
        if (method == kScriptProcessFrame)
            invocation.AddObject(static_cast<ScriptingObjectPtr>(frame.playerData));
    }
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void Playable::NotifyGraphStart()
{
    if (!HasFlag(kPlayableGraphStartNotified))
        InvokeScriptMethod(kScriptOnGraphStart, nullptr);
    // Starting also clears the done mark, and re-arms the stop callback for the next
    // NotifyGraphStop.
    m_Flags = (m_Flags & ~(kPlayableGraphStopNotified | kPlayableDone)) | kPlayableGraphStartNotified;
}

void Playable::NotifyGraphStop()
{
    // Start and stop callbacks pair up: a graph stop followed by OnDestroy raises the stop
    // callback once.
    if (HasFlag(kPlayableGraphStartNotified) && !HasFlag(kPlayableGraphStopNotified))
        InvokeScriptMethod(kScriptOnGraphStop, nullptr);
    m_Flags = (m_Flags & ~kPlayableGraphStartNotified) | kPlayableGraphStopNotified;
}

void Playable::PrepareData(const FrameData&, const VisitContext& context)
{
    InvokeScriptMethod(kScriptPrepareData, &context);
}

void Playable::PrepareFrame(const FrameData&, const VisitContext& context)
{
    // The evaluator runs before the script's own PrepareFrame, with the time this playable
    // currently has.
    if (m_PropertyEvaluator != nullptr)
        m_PropertyEvaluator->Evaluate(m_ScriptObject.Resolve(), static_cast<float>(m_Time));
    InvokeScriptMethod(kScriptPrepareFrame, &context);
}

void Playable::ProcessFrame(const FrameData&, const VisitContext& context)
{
    InvokeScriptMethod(kScriptProcessFrame, &context);
}

// Links the output side first, then the input side. A null target is accepted as nothing to do; a
// null source sets the input side alone.
bool Playable::Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort)
{
    if (target == nullptr)
        return true;
    if (source != nullptr)
    {
        if (!source->SetOutputConnection(target, sourceOutputPort))
            return false;
        // Both sides record the port actually taken, so a later disconnect frees that one.
        if (sourceOutputPort == -1)
            sourceOutputPort = 0;
    }
    if (target->SetInputConnection(source, targetInputPort, sourceOutputPort))
        return true;
    // The output was already taken above, so it is freed again when the input port is refused;
    // otherwise the source would point at a target that does not know it.
    if (source != nullptr)
        source->ClearOutputConnection(sourceOutputPort);
    return false;
}

bool Playable::SetOutputConnection(Playable* target, int outputPort)
{
    const int index = outputPort == -1 ? 0 : outputPort;
    if (index < 0 || index >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    // An output holds one consumer at most, and an occupied one is refused rather than replaced.
    if (m_Connections->outputs[index] != nullptr)
    {
        ErrorString(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", index).c_str());
        return false;
    }
    m_Connections->outputs[index] = target;
    SetFlag(kPlayableConnectionsChanged, true);
    return true;
}

bool Playable::SetInputConnection(Playable* source, int inputIndex, int sourceOutputPort)
{
    const int port = sourceOutputPort == -1 ? 0 : sourceOutputPort;
    if (inputIndex == -1)
    {
        // Grow hands back the record to use from now on, so the pointer must be replaced before
        // the push. It grows one slot early: size 3 with capacity 4 already qualifies.
        if (m_Connections->inputs.capacity() <= m_Connections->inputs.size() + 1)
            m_Connections = GetPlayableConnectionsPool().Grow(m_Connections);
        m_Connections->inputs.push_back(PlayableInput{1.0f, source, port});
    }
    else if (inputIndex >= 0 && inputIndex < GetInputCount())
    {
        // Only the source and its port are written, so the entry's remaining value survives a
        // reconnection.
        m_Connections->inputs[inputIndex].source = source;
        m_Connections->inputs[inputIndex].sourceOutputPort = port;
    }
    else
        return false;
    SetFlag(kPlayableConnectionsChanged, true);
    return true;
}

void Playable::ClearInputConnection(int index)
{
    if (index < 0 || index >= GetInputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", index).c_str());
        return;
    }
    // Port -1 marks an entry with no output to free, which DisconnectInput checks for.
    m_Connections->inputs[index] = PlayableInput{1.0f, nullptr, -1};
    SetFlag(kPlayableConnectionsChanged, true);
}

void Playable::ClearOutputConnection(int port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid output (%d)", port).c_str());
        return;
    }
    m_Connections->outputs[port] = nullptr;
    SetFlag(kPlayableConnectionsChanged, true);
}

void Playable::DisconnectInput(Playable* playable, int inputIndex)
{
    if (playable == nullptr)
        return;
    if (inputIndex < 0 || inputIndex >= playable->GetInputCount())
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", inputIndex).c_str());
        return;
    }
    // Copied because ClearInputConnection overwrites the entry, and the source and port are still
    // needed to clear the other end.
    const PlayableInput input = playable->m_Connections->inputs[inputIndex];
    playable->ClearInputConnection(inputIndex);
    if (input.source != nullptr && input.sourceOutputPort != -1)
        input.source->ClearOutputConnection(input.sourceOutputPort);
}

void Playable::DisconnectAllInputs(Playable* playable)
{
    if (playable == nullptr)
        return;
    // Disconnecting empties an entry without removing it, so the count and the indices hold still
    // during the loop.
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        if (playable->m_Connections->inputs[i].source != nullptr)
            DisconnectInput(playable, i);
    }
}

void Playable::DisconnectFromConsumers(Playable* playable)
{
    if (playable == nullptr)
        return;
    for (int port = 0; port < playable->GetOutputCount(); ++port)
    {
        Playable* consumer = playable->m_Connections->outputs[port];
        if (consumer == nullptr)
            continue;
        // An output records its consumer but not which input it feeds, so the consumer's inputs
        // are searched for this playable.
        for (int i = 0; i < consumer->GetInputCount(); ++i)
        {
            if (consumer->m_Connections->inputs[i].source == playable)
            {
                DisconnectInput(consumer, i);
                break;
            }
        }
    }
}
