#include "Runtime/Director/Core/PlayableGraph.h"
#include <typeinfo>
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
// AnimatorFrame: the playing parent, every child's case in an ordinary frame, comes first.
int32_t ChildPlayState(int32_t parentState, const Playable* child)
{
    if (parentState == kPlayStatePlaying)
    {
        if (child->GetDelay() > 0)
            return kPlayStateDelayed;
        return child->GetPlayState() != kPlayStatePaused ? kPlayStatePlaying : kPlayStatePaused;
    }
    if (parentState == kPlayStatePaused)
        return child->GetDelay() > 0 ? kPlayStateDelayed : kPlayStatePaused;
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

// An ordinary frame of a playable whose state was told already has nothing to send.
inline void RunNotifications(VisitContext& context)
{
    const FrameData& frame = *context.frameData;
    if (frame.evaluationType == kEvaluateFrameUpdate && frame.effectivePlayState == context.playable->GetLastNotifiedState())
        return;
    SendNotifications(context);
}

// What one output's walk keeps besides the frame data. changed holds the OR of the connection
// changes of every visit so far: that is what each visit's context starts from and what the
// root's context ends with.
struct Walk
{
    FrameData* frame;
    bool allJobSafe;
    bool changed;
};

// The rest of a visit (after its frame id step) that is not an ordinary one: another evaluation
// type, a delay to consume, a delayed parent.
void VisitSpecial(VisitContext& context)
{
    FrameData& frame = *context.frameData;
    Playable* playable = context.playable;
    if (frame.evaluationType != kEvaluateFrameUpdate && frame.evaluationType != kEvaluateManual)
    {
        RunNotifications(context);
        return;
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
            playable->WalkAdvanceTime(context.localDelta * frame.effectiveSpeed);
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
}

// How a visited playable was reached: by which parent and input, with what local delta.
struct VisitLink
{
    Playable* playable;
    Playable* parent;
    int32_t inputPort;
    float inputWeight;
    double localDelta;
};

// One visit: false when the walk neither visits nor descends (a playable that cannot run in a job
// on a worker, or one visited in this frame already that does not pass through). A visit of an
// ordinary frame (frame update, parent not delayed, no delay of its own) is settled here, its
// context made only for the calls that take it; link.localDelta becomes the children's. A walk
// of a frame update (frameUpdate) asks the evaluation type once instead of at every visit.
template<bool frameUpdate>
inline bool Visit(Walk& walk, VisitLink& link, bool& passThrough)
{
    FrameData& frame = *walk.frame;
    Playable* playable = link.playable;
    if (!playable->WalkCanEvaluateInJob())
    {
        walk.allJobSafe = false;
        // A worker leaves a script playable alone; the graph moves to the main thread afterwards.
        if (frame.onJobWorker != 0)
            return false;
    }
    passThrough = playable->HasFlag(kPlayablePassThrough);
    if (static_cast<int64_t>(frame.frameId) == playable->GetLastFrameId())
        return passThrough;
    playable->SetLastFrameId(static_cast<int64_t>(frame.frameId));
    if (!frameUpdate || frame.parentPlayState == kPlayStateDelayed || playable->GetDelay() > 0)
    {
        VisitContext context{&frame, playable, link.parent, link.inputPort, link.localDelta, link.inputWeight, walk.changed};
        VisitSpecial(context);
        link.localDelta = context.localDelta;
        walk.changed = context.changed;
        return true;
    }
    const int32_t state = frame.effectivePlayState;
    const bool playing = state == kPlayStatePlaying;
    if (playing)
    {
        playable->WalkAdvanceTime(link.localDelta * frame.effectiveSpeed);
        if (link.parent == nullptr)
            frame.rootTime = playable->GetTime();
    }
    // RunNotifications of a frame update, before a context is made for it.
    if (state != playable->GetLastNotifiedState())
    {
        VisitContext context{&frame, playable, link.parent, link.inputPort, link.localDelta, link.inputWeight, walk.changed};
        SendNotifications(context);
    }
    if (playing && !playable->PrepareFrameIsEmpty())
    {
        const VisitContext context{&frame, playable, link.parent, link.inputPort, link.localDelta, link.inputWeight, walk.changed};
        playable->PrepareFrame(frame, context);
    }
    if (playable->HasFlag(kPlayableConnectionsChanged))
    {
        walk.changed = true;
        playable->SetFlag(kPlayableConnectionsChanged, false);
    }
    return true;
}

// The inputs of a visited playable still to walk, and what its visit left for them.
struct InputRange
{
    Playable* playable;
    const dynamic_array<PlayableInput>* inputs;
    double childDelay;
    double localDelta;
    int32_t next;
    int32_t last;
    int32_t state;
    float speed;
    float weight;
};

// The inputs the walk descends into after a visit: all in port order, or for a pass-through
// playable the one of the port it was reached by (the first when that is none of its inputs).
// False for a playable without inputs, whose range is left as it was.
inline bool OpenInputs(const FrameData& frame, const VisitLink& link, bool passThrough, InputRange& range)
{
    Playable* playable = link.playable;
    const dynamic_array<PlayableInput>& inputs = playable->GetConnections()->inputs;
    const int inputCount = static_cast<int>(inputs.size());
    if (inputCount == 0)
        return false;
    int first = 0;
    int last = inputCount;
    if (passThrough)
    {
        first = link.inputPort >= 0 && link.inputPort < inputCount ? link.inputPort : 0;
        last = first + 1;
    }
    // DirectorFrame: the later children's records are read soon, so their loads start together
    // with the first child's, which is read at once.
    for (int i = first + 1; i < last; ++i)
        __builtin_prefetch(inputs[i].source);
    const float speed = frame.effectiveSpeed;
    range = InputRange{playable, &inputs, frame.effectiveParentDelay + speed * playable->GetDelay(), link.localDelta, first, last,
                       frame.effectivePlayState, speed, frame.effectiveWeight};
    return true;
}

// The next input of the range with a source, the frame data set to what that child starts from;
// false when none is left.
inline bool NextInput(FrameData& frame, InputRange& range, VisitLink& link)
{
    while (range.next < range.last)
    {
        const PlayableInput& input = (*range.inputs)[range.next++];
        Playable* source = input.source;
        if (source == nullptr)
            continue;
        frame.effectiveWeight = range.weight * input.weight;
        frame.weight = input.weight;
        frame.effectiveParentDelay = range.childDelay;
        frame.parentPlayState = range.state;
        frame.effectiveParentSpeed = range.speed;
        frame.effectivePlayState = ChildPlayState(range.state, source);
        frame.effectiveSpeed = range.speed * static_cast<float>(source->GetSpeed());
        link = VisitLink{source, range.playable, input.sourceOutputPort, input.weight, range.localDelta};
        return true;
    }
    return false;
}

// The playable's visit and then its inputs', depth first, as a loop. A visited playable's first
// input is walked at once; only a range with inputs left after that goes on the stack, so a chain
// of single inputs needs none. A tree deeper than the stack walks the rest of such a range by a
// call of its own.
template<bool frameUpdate>
void VisitTree(Walk& walk, VisitLink link)
{
    constexpr int kDepth = 24;
    InputRange ranges[kDepth];
    InputRange* top = ranges;
    FrameData& frame = *walk.frame;
    for (;;)
    {
        bool passThrough = false;
        InputRange range;
        if (Visit<frameUpdate>(walk, link, passThrough) && OpenInputs(frame, link, passThrough, range))
        {
            if (NextInput(frame, range, link))
            {
                if (range.next >= range.last)
                    continue;
                if (top != ranges + kDepth)
                {
                    *top++ = range;
                    continue;
                }
                do
                    VisitTree<frameUpdate>(walk, link);
                while (NextInput(frame, range, link));
            }
        }
        for (;;)
        {
            if (top == ranges)
                return;
            if (NextInput(frame, top[-1], link))
            {
                if (top[-1].next >= top[-1].last)
                    --top;
                break;
            }
            --top;
        }
    }
}

// The walk from an output's source: the root step sets the frame data's effective values, then
// the tree is visited. False when a playable that cannot run in a job was met.
bool Traverse(FrameData& frame, Playable* root, int32_t position, bool& changed)
{
    const float rootWeight = 1.0f;
    frame.rootTime = root->GetTime();
    frame.effectiveWeight = rootWeight;
    frame.weight = rootWeight;
    frame.effectiveParentDelay = 0;
    frame.effectiveParentSpeed = 1.0f;
    frame.effectivePlayState = ChildPlayState(frame.effectivePlayState, root);
    frame.effectiveSpeed = static_cast<float>(root->GetSpeed());
    Walk walk{&frame, true, changed};
    const VisitLink link{root, nullptr, position, rootWeight, frame.deltaTime};
    if (frame.evaluationType == kEvaluateFrameUpdate)
        VisitTree<true>(walk, link);
    else
        VisitTree<false>(walk, link);
    changed = walk.changed;
    return walk.allJobSafe;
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
    if (typeid(*playable) == typeid(Playable))
        playable->SetBaseCalls(kPlayableBaseCallsAll);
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

void PlayableGraph::AdoptPlayableStorage(Playable* playable, uint8_t baseCalls)
{
    if (m_Heap != nullptr)
        playable->SetStorageHeap(m_Heap);
    AddPlayable(playable);
    playable->SetBaseCalls(baseCalls);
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
    bool changed = false;
    const bool allJobSafe = Traverse(frame, source, position, changed);
    if (!allJobSafe && frame.onJobWorker != 0)
        DisableJobEvaluation();
    if (changed)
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
