#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraphHeap.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The play state a child starts from under a parent in state parentState.
int32_t ChildPlayState(int32_t parentState, const Playable* child)
{
    if (parentState == kPlayStatePaused)
        return child->GetDelay() > 0 ? kPlayStateDelayed : kPlayStatePaused;
    if (parentState == kPlayStatePlaying)
    {
        if (child->GetDelay() > 0)
            return kPlayStateDelayed;
        return child->GetPlayState() != kPlayStatePaused ? kPlayStatePlaying : kPlayStatePaused;
    }
    return parentState;
}

void SendNotifications(VisitContext& context)
{
    FrameData& frame = *context.frameData;
    Playable* playable = context.playable;
    if (frame.evaluationType == kEvaluateGraphStarted || frame.evaluationType == kEvaluateManual)
        playable->NotifyGraphStart();
    const int32_t state = frame.effectivePlayState;
    if (state != playable->GetLastNotifiedState())
    {
        playable->SetLastNotifiedState(state);
        playable->OnPlayStateChanged(state);
        const int method = state == kPlayStatePaused    ? kScriptOnBehaviourPause
                           : state == kPlayStatePlaying ? kScriptOnBehaviourPlay
                                                        : kScriptOnBehaviourDelay;
        playable->InvokeScriptMethod(method, &context);
    }
    if (frame.evaluationType == kEvaluateGraphStopped)
        playable->NotifyGraphStop();
}

// An ordinary frame of a playable whose state was told already has nothing to send: every
// playable of every frame comes here, so that is settled inline.
inline void RunNotifications(VisitContext& context)
{
    const FrameData& frame = *context.frameData;
    if (frame.evaluationType == kEvaluateFrameUpdate && frame.effectivePlayState == context.playable->GetLastNotifiedState())
        return;
    SendNotifications(context);
}

// One node's visit: false when the node was seen in this frame already.
bool VisitPlayable(VisitContext& context)
{
    FrameData& frame = *context.frameData;
    Playable* playable = context.playable;
    if (static_cast<int64_t>(frame.frameId) == playable->GetLastFrameId())
        return false;
    playable->SetLastFrameId(static_cast<int64_t>(frame.frameId));
    if (frame.evaluationType != kEvaluateFrameUpdate && frame.evaluationType != kEvaluateManual)
    {
        RunNotifications(context);
        return true;
    }
    if (frame.parentPlayState == kPlayStatePlaying && playable->GetDelay() > 0)
    {
        const double remaining = playable->GetDelay() - context.localDelta * frame.effectiveParentSpeed;
        if (remaining <= 0)
        {
            playable->SetPlayState(kPlayStatePlaying);
            playable->SetDelay(0);
            context.localDelta = -remaining / frame.effectiveParentSpeed;
            frame.effectivePlayState = kPlayStatePlaying;
        }
        else
        {
            playable->SetDelay(remaining);
            context.localDelta = 0;
        }
    }
    if (frame.parentPlayState == kPlayStateDelayed || playable->GetDelay() > 0)
    {
        RunNotifications(context);
        if (playable->GetLeadTime() >= playable->GetDelay())
            playable->PrepareData(frame, context);
    }
    else
    {
        const bool playing = frame.effectivePlayState == kPlayStatePlaying;
        if (playing)
        {
            playable->AdvanceTime(context.localDelta * frame.effectiveSpeed);
            if (context.parent == nullptr)
                frame.rootTime = playable->GetTime();
        }
        RunNotifications(context);
        if (playing)
            playable->PrepareFrame(frame, context);
    }
    if (playable->HasFlag(kPlayableConnectionsChanged))
    {
        context.changed = true;
        playable->SetFlag(kPlayableConnectionsChanged, false);
    }
    return true;
}

void Traverse(VisitContext& context, bool& allJobSafe)
{
    Playable* playable = context.playable;
    if (playable == nullptr)
        return;
    FrameData& frame = *context.frameData;
    if (context.parent == nullptr)
    {
        allJobSafe = true;
        frame.rootTime = playable->GetTime();
        frame.effectiveWeight = context.inputWeight;
        frame.weight = context.inputWeight;
        frame.effectiveParentDelay = 0;
        frame.effectiveParentSpeed = 1.0f;
        frame.effectivePlayState = ChildPlayState(frame.effectivePlayState, playable);
        frame.effectiveSpeed = static_cast<float>(playable->GetSpeed());
    }
    const bool jobSafe = playable->CanEvaluateInJob();
    allJobSafe = allJobSafe && jobSafe;
    // A worker leaves a script playable alone; the graph moves to the main thread afterwards.
    if (!jobSafe && frame.onJobWorker != 0)
        return;
    const bool passThrough = playable->HasFlag(kPlayablePassThrough);
    if (!VisitPlayable(context) && !passThrough)
        return;

    const int32_t state = frame.effectivePlayState;
    const float speed = frame.effectiveSpeed;
    const float weight = frame.effectiveWeight;
    const double childDelay = frame.effectiveParentDelay + speed * playable->GetDelay();
    const dynamic_array<PlayableInput>& inputs = playable->GetConnections()->inputs;
    const int inputCount = static_cast<int>(inputs.size());
    int first = 0;
    int last = inputCount;
    if (passThrough)
    {
        first = context.inputPort >= 0 && context.inputPort < inputCount ? context.inputPort : 0;
        last = inputCount > 0 ? first + 1 : 0;
    }
    // DirectorFrame: the children's records are read next, so their loads start together.
    for (int i = first; i < last; ++i)
        __builtin_prefetch(inputs[i].source);
    for (int i = first; i < last; ++i)
    {
        const PlayableInput& input = inputs[i];
        Playable* source = input.source;
        if (source == nullptr)
            continue;
        frame.effectiveWeight = weight * input.weight;
        frame.weight = input.weight;
        frame.effectiveParentDelay = childDelay;
        frame.parentPlayState = state;
        frame.effectiveParentSpeed = speed;
        frame.effectivePlayState = ChildPlayState(state, source);
        frame.effectiveSpeed = speed * static_cast<float>(source->GetSpeed());
        VisitContext child{&frame, source, playable, input.sourceOutputPort, context.localDelta, input.weight, context.changed};
        Traverse(child, allJobSafe);
        context.changed = context.changed || child.changed;
    }
}

template<class T, class F>
void ForEachInList(List& list, F function)
{
    for (ListElement* element = list.First(); element != list.GetHead();)
    {
        ListElement* next = element->GetNext();
        function(static_cast<T*>(element));
        element = next;
    }
}
}

PlayableGraph::PlayableGraph(const char* name)
    : m_PendingDestroy(kMemDirector)
    , m_Name(name != nullptr ? name : "")
{
}

PlayableGraph::~PlayableGraph()
{
    if (m_Heap != nullptr)
        m_Heap->Release();
    m_ScriptObject.Release();
    if (m_HandleNode != nullptr)
        GetDirectorManager().ReleaseHandleNode(kHandleNodeGraph, m_HandleNode);
    m_HandleNode = nullptr;
}

HPlayableGraph PlayableGraph::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetDirectorManager().AcquireHandleNode(kHandleNodeGraph, this);
    return HPlayableGraph{m_HandleNode, m_HandleNode->version};
}

void PlayableGraph::InvalidateHandle()
{
    m_ScriptObject.Release();
    if (m_HandleNode == nullptr)
        return;
    m_HandleNode->version = NextHandleNodeVersion(m_HandleNode->version);
    m_HandleNode->target = nullptr;
}

void PlayableGraph::AddPlayable(Playable* playable)
{
    playable->RemoveFromList();
    m_Playables.PushFront(*playable);
    ++m_PlayableCount;
    playable->SetGraph(this);
}

// The graph's nodes make the heap on the main thread; a node added from the general heap may first
// ask for it from a pass on a job worker, beside another worker evaluating the same graph, so the
// heap is published once and a second one made meanwhile goes again.
PlayableGraphHeap* PlayableGraph::GetHeap()
{
    PlayableGraphHeap* heap = __atomic_load_n(&m_Heap, __ATOMIC_ACQUIRE);
    if (heap != nullptr)
        return heap;
    PlayableGraphHeap* made = PlayableGraphHeap::Create();
    if (made == nullptr)
        return nullptr;
    if (__atomic_compare_exchange_n(&m_Heap, &heap, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return made;
    made->Release();
    return heap;
}

// A node too large for the heap's pieces, or one made when the heap has no memory, takes the
// general heap; Playable::Delete tells the two apart.
void* PlayableGraph::AllocatePlayableStorage(size_t size, size_t alignment)
{
    PlayableGraphHeap* heap = GetHeap();
    void* storage = heap != nullptr ? heap->Allocate(size, alignment) : nullptr;
    return storage != nullptr ? storage : MallocWithLabel(size, alignment, kMemDirector, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void PlayableGraph::AdoptPlayableStorage(Playable* playable)
{
    if (m_Heap != nullptr)
        playable->SetStorageHeap(m_Heap);
}

void PlayableGraph::AddOutput(PlayableOutput* output)
{
    output->RemoveFromList();
    m_Outputs.PushBack(*output);
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    if (HasFlag(kGraphJobEvaluation))
    {
        bool jobSafe = true;
        for (ListElement* e = m_Playables.First(); jobSafe && e != m_Playables.GetHead(); e = e->GetNext())
            jobSafe = static_cast<Playable*>(e)->CanEvaluateInJob();
        SetFlag(kGraphJobEvaluation, jobSafe);
    }
    SetFlag(kGraphPlaying, true);
    if (m_TimeUpdateMode != 3)
        GetDirectorManager().QueueGraphOperation(this, kGraphOperationPlay);
}

void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    SetFlag(kGraphPlaying, false);
    GetDirectorManager().QueueGraphOperation(this, kGraphOperationStop);
}

void PlayableGraph::SetTimeUpdateMode(int mode)
{
    m_TimeUpdateMode = mode;
    if (mode == 3)
        GetDirectorManager().QueueGraphOperation(this, kGraphOperationStop);
}

void PlayableGraph::SetUpdatePhase(int phase)
{
    if (!IsPlaying())
        m_UpdatePhase = phase;
}

bool PlayableGraph::UpdateJobSafety()
{
    const bool before = HasFlag(kGraphJobEvaluation);
    bool jobSafe = true;
    ForEachInList<Playable>(m_Playables, [&](Playable* p) { jobSafe = jobSafe && p->CanEvaluateInJob(); });
    SetFlag(kGraphJobEvaluation, jobSafe);
    return before != jobSafe;
}

void PlayableGraph::RequestJobSafetyUpdate()
{
    if (IsPlaying())
        GetDirectorManager().QueueGraphOperation(this, kGraphOperationUpdateJobSafety);
}

void PlayableGraph::DisableJobEvaluation()
{
    if (IsPlaying() && HasFlag(kGraphJobEvaluation))
        GetDirectorManager().QueueGraphOperation(this, kGraphOperationDisableJobEvaluation);
    SetFlag(kGraphJobEvaluation, false);
}

void PlayableGraph::EvaluateFrame(int evaluationType, uint64_t sampleClock, int sampleRate, int onJobWorker, double delta)
{
    if (m_Evaluating != 0)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    m_Evaluating = 1;
    const bool stopping = evaluationType == kEvaluateGraphStopped || evaluationType == kEvaluateGraphDestroyed;
    FrameData frame{m_FrameId, delta, 0.0, sampleClock, sampleRate, nullptr, 1.0f, 1.0f, 0.0, 1.0f, kPlayStatePlaying, 1.0f,
                    stopping ? kPlayStatePaused : kPlayStatePlaying, evaluationType, onJobWorker, nullptr};
    m_LastDeltaTime = delta;
    if (m_Outputs.IsEmpty())
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
    int position = 0;
    ForEachInList<PlayableOutput>(m_Outputs, [&](PlayableOutput* output) { EvaluateOutput(frame, output, position++); });
    m_Evaluating = 0;
}

void PlayableGraph::EvaluateOutput(FrameData& frame, PlayableOutput* output, int position)
{
    Playable* source = output->GetSourcePlayable();
    frame.output = output;
    output->OnPrepareFrame(frame, position);
    if (source == nullptr)
        return;
    bool allJobSafe = true;
    VisitContext root{&frame, source, nullptr, position, frame.deltaTime, 1.0f, false};
    Traverse(root, allJobSafe);
    if (!allJobSafe && frame.onJobWorker != 0)
        DisableJobEvaluation();
    if (root.changed)
        output->SetSourceChanged(true);
}

void PlayableGraph::Evaluate(uint64_t sampleClock, int sampleRate, double delta)
{
    if (m_Evaluating != 0)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    ++m_FrameId;
    EvaluateFrame(kEvaluateManual, sampleClock, sampleRate, 0, delta);
    RebindDirtyOutputs();

    struct Filed
    {
        PlayableOutputCallbackEntry entry;
        PlayableOutput* output;
        bool used;
    };
    dynamic_array<Filed> filed(kMemTempAlloc);
    dynamic_array<PlayableOutputCallbackEntry> entries(kMemTempAlloc);
    ForEachInList<PlayableOutput>(m_Outputs, [&](PlayableOutput* output) {
        entries.clear();
        output->GetEvaluationCallbacks(entries);
        for (const PlayableOutputCallbackEntry& entry : entries)
            filed.push_back(Filed{entry, output, false});
    });
    dynamic_array<PlayableOutput*> batch(kMemTempAlloc);
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        for (size_t i = 0; i < filed.size(); ++i)
        {
            if (filed[i].used || filed[i].entry.phase != phase || filed[i].entry.callback == nullptr)
                continue;
            batch.clear();
            for (size_t j = i; j < filed.size(); ++j)
            {
                if (filed[j].used || filed[j].entry.phase != phase || filed[j].entry.callback != filed[i].entry.callback)
                    continue;
                filed[j].used = true;
                batch.push_back(filed[j].output);
            }
            filed[i].entry.callback(batch);
        }
    }
    SetFlag(kGraphDeferredEvaluation, false);
    DestroyPendingPlayables();
    ++m_FrameId;
}

void PlayableGraph::DestroyPlayable(HPlayable handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr)
        return;
    Playable::DisconnectAllInputs(playable);
    Playable::DisconnectFromConsumers(playable);
    playable->SetFlag(kPlayableDestroyed, true);
    m_PendingDestroy.push_back(handle);
}

void PlayableGraph::DestroySubgraph(HPlayable handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr || playable->HasFlag(kPlayableDestroyed))
        return;
    Playable::DisconnectFromConsumers(playable);
    DestroyTree(playable);
}

void PlayableGraph::DestroyTree(Playable* playable)
{
    if (playable == nullptr || playable->HasFlag(kPlayableDestroyed))
        return;
    for (int i = 0; i < playable->GetInputCount(); ++i)
        DestroyTree(playable->GetInput(i));
    DestroyPlayable(playable->GetHandle());
}

void PlayableGraph::DestroyPendingPlayables()
{
    // Nothing is pending in most frames; an output's stale source reads as none either way.
    if (m_PendingDestroy.empty())
        return;
    ForEachInList<PlayableOutput>(m_Outputs, [](PlayableOutput* output) {
        if (output->ResolveSource() == nullptr)
            output->SetSourcePlayable(nullptr);
    });
    dynamic_array<HPlayable> pending(kMemDirector);
    pending.swap(m_PendingDestroy);
    for (const HPlayable& handle : pending)
    {
        Playable* playable = handle.Resolve();
        if (playable == nullptr)
            continue;
        playable->OnDestroy();
        playable->RemoveFromList();
        --m_PlayableCount;
        Playable::Delete(playable);
    }
}

void PlayableGraph::DestroyOutputs()
{
    ForEachInList<PlayableOutput>(m_Outputs, [](PlayableOutput* output) {
        output->Destroy();
        output->RemoveFromList();
        ZELKO_DELETE(output, kMemDirector);
    });
}

void PlayableGraph::ClearAll()
{
    ForEachInList<Playable>(m_Playables, [this](Playable* playable) { DestroyPlayable(playable->GetHandle()); });
    DestroyPendingPlayables();
    DestroyOutputs();
}

void PlayableGraph::RebindDirtyOutputs()
{
    ForEachInList<PlayableOutput>(m_Outputs, [](PlayableOutput* output) {
        if (!output->IsSourceChanged())
            return;
        output->OnSourceChanged();
        output->SetSourceChanged(false);
    });
}
