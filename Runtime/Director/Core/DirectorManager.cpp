/*
 * Steps playable graphs through the phases of the player loop and keeps the graphs, the pools of
 * handle nodes and a cache of script methods. Changes to a graph, such as play, stop and destroy,
 * are queued and take effect when ProcessGraphOperations drains the queue, which then rebuilds the
 * per-phase lists if a change touched them. RunPhase drains that queue, evaluates the phase's job
 * graphs and main-thread graphs, and then calls the output callbacks. The times come from one of
 * two records, frame or fixed, and each has to be sampled before the phases that read it.
 */
#include "Runtime/Director/Core/DirectorManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Threading/AtomicStack.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// Made by the runtime's initialisation (or its first user before that); the clean-up destroys it,
// and the next run makes a fresh one.
LazyStaticObject<DirectorManager> s_Manager(kMemDirector, "Managers", "DirectorManager", true);

// The job graphs of a phase are evaluated in ranges of at least this many. An Animator's graph is
// about a microsecond of traversal on playables that move to the cache of whichever thread visits
// them: 100 of them handed to workers one by one took twice as long as on the main thread alone
// (bench/AnimatorFrameBench.cpp), so a phase of fewer is evaluated inline.
constexpr int64_t kMinimumGraphsPerJob = 128;

// The player's pause reaches the director through this hook, installed before main.
const RunBeforeMain s_DirectorPauseInstaller([] {
    SetDirectorPauseHook([](bool paused) { GetDirectorManager().SetPaused(paused); });
});

// The order is an index: GetPlayableScriptMethods stores the method found for name i in
// methods[i], so the names must stay in step with the readers of ScriptMethodSet.
const char* const kScriptMethodNames[kScriptMethodCount] = {
    "PrepareData", "PrepareFrame", "ProcessFrame", "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop",
};

// Frees every entry (whose first member is its link) and then the stack.
template<class T>
void DestroyStackAndEntries(AtomicStack*& stack, MemLabelId label)
{
    for (AtomicNode* link = stack->PopAll(); link != nullptr;)
    {
        // The link lies inside the entry, so the next one is read before the entry is deleted.
        AtomicNode* next = link->next;
        T* entry = reinterpret_cast<T*>(link);
        ZELKO_DELETE(entry, label);
        link = next;
    }
    DestroyAtomicStack(stack);
    stack = nullptr;
}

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
    // Must stay the first member: the queue hands back AtomicNode pointers that are cast straight
    // to GraphOperation.
    AtomicNode link;
    PlayableGraph* graph;
    int32_t code;
};

DirectorManager::DirectorManager()
    : m_DeferredEvaluations(kMemDynamicArray)
    , m_PendingOperations(kMemDirector)
    , m_DestroyedInBatch(kMemDirector)
{
    DirectorModule::RegisterFrameCallbacks();
    m_DeferredEvaluations.reserve(10);
    GetPlayableConnectionsPool().Initialize();
    m_GraphOperations = CreateAtomicStack();
    for (AtomicStack*& pool : m_HandleNodePools)
        pool = CreateAtomicStack();
    // Fills the playable pool in advance, so the first playables take their nodes without an
    // allocation.
    for (int i = 0; i < kInitialPlayableHandleNodes; ++i)
        m_HandleNodePools[kHandleNodePlayable]->Push(&NewHandleNode(2)->link);
}

// The player loop steps are removed first, so none can reach a manager that is being taken down.
// Operations still queued are freed without being applied. The handle node pools go after the
// graphs, so a node released while a graph is cleared still has a pool to return to.
DirectorManager::~DirectorManager()
{
    DirectorModule::UnregisterFrameCallbacks();
    DestroyStackAndEntries<GraphOperation>(m_GraphOperations, kMemTempJobAlloc);
    // Graphs nobody destroyed go with the manager, their playables and outputs first.
    for (List* list : {&m_PlayingGraphs, &m_StoppedGraphs})
    {
        // Starts from the head again each time, because the graph just handled has left the list
        // and been deleted.
        while (!list->IsEmpty())
        {
            PlayableGraph* graph = static_cast<PlayableGraph*>(list->First());
            graph->RemoveFromList();
            graph->ClearAll();
            ZELKO_DELETE(graph, kMemDirector);
        }
    }
    for (AtomicStack*& pool : m_HandleNodePools)
        DestroyStackAndEntries<HandleNode>(pool, kMemDirector);
    GetPlayableConnectionsPool().Cleanup();
}

// A recycled node keeps the version that ReleaseHandleNode gave it, which differs from the one
// that handles to its former target remember. An empty pool is no failure: a new node is made.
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
    // Version and target change before the push, because any thread may pop the node as soon as it
    // is in the pool. Raising the version is what makes old handles to the node stale.
    node->version = NextHandleNodeVersion(node->version);
    node->target = nullptr;
    m_HandleNodePools[kind]->Push(&node->link);
}

// Passes the pause on to the playables of playing graphs; stopped graphs are not visited. On
// resume the audio fields of both records are cleared, so the clocks start again from the next
// device reading and do not try to catch up the paused time.
void DirectorManager::SetPaused(bool paused)
{
    m_Paused = paused;
    for (ListElement* g = m_PlayingGraphs.First(); g != m_PlayingGraphs.GetHead(); g = g->GetNext())
    {
        List& playables = static_cast<PlayableGraph*>(g)->GetPlayables();
        for (ListElement* p = playables.First(); p != playables.GetHead(); p = p->GetNext())
            static_cast<Playable*>(p)->SetPlayerPaused(paused);
    }
    if (!paused)
    {
        m_FrameTime.ClearAudio();
        m_FixedFrameTime.ClearAudio();
    }
}

PlayableGraph* DirectorManager::CreateGraph(const char* name)
{
    PlayableGraph* graph = ZELKO_NEW(PlayableGraph, kMemDirector)(name);
    // A new graph starts out stopped. The phase lists hold playing graphs only, so they need no
    // rebuild here.
    m_StoppedGraphs.PushFront(*graph);
    return graph;
}

void DirectorManager::DestroyGraph(HPlayableGraph handle)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    // The handle dies at once while the graph lives on until the queue is drained. A second
    // DestroyGraph through the same handle therefore resolves to null and queues nothing.
    graph->InvalidateHandle();
    QueueGraphOperation(graph, kGraphOperationDestroy);
}

void DirectorManager::QueueGraphOperation(PlayableGraph* graph, GraphOperationCode code)
{
    GraphOperation* operation = ZELKO_NEW(GraphOperation, kMemTempJobAlloc)();
    operation->link.next = nullptr;
    operation->graph = graph;
    operation->code = code;
    // The fields are filled in before the push, since the operation belongs to the queue from then
    // on. ProcessGraphOperations frees it, or the destructor if it was never drained.
    m_GraphOperations->Push(&operation->link);
}

// Carries out one operation. Each change of state takes the graph out of its list, runs a pass
// with zero time that tells it of the change, and then files it under its new state. Falling out
// of the switch marks the phase lists for rebuilding; the cases that return skip that.
void DirectorManager::ApplyGraphOperation(PlayableGraph* graph, int code)
{
    graph->RaiseFrameId();
    switch (code)
    {
        case kGraphOperationPlay:
            graph->RemoveFromList();
            graph->EvaluateFrame(kEvaluateGraphStarted, 0, 0, 0, 0.0);
            // Raised a second time so that the first phase evaluation does not share a frame id
            // with the start pass.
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
            // Kept only for comparing addresses: ProcessGraphOperations uses it to drop later
            // operations on this graph, and never follows the pointer. The phase lists still point
            // at the graph until the rebuild that m_ListsDirty asks for.
            m_DestroyedInBatch.push_back(graph);
            ZELKO_DELETE(graph, kMemDirector);
            break;
        case kGraphOperationUpdateJobSafety:
            // The lists are rebuilt only if the update reports a change, as RebuildPhaseLists
            // sorts graphs by their job evaluation flag.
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

// Drains the queue in passes, because applying an operation can queue more. At most
// kMaxOperationPasses passes apply anything; the extra round only puts the remainder back.
void DirectorManager::ProcessGraphOperations()
{
    // Evaluating a graph below may lead back here. The nested call does nothing, and what it would
    // have applied is taken up by a later pass or a later call.
    if (m_ProcessingOperations)
        return;
    m_ProcessingOperations = true;
    m_DestroyedInBatch.clear_dealloc();
    for (int pass = 0; pass <= kMaxOperationPasses; ++pass)
    {
        m_PendingOperations.clear();
        // PopAll yields the newest first: A, B, C queued in that order arrive as C, B, A. The
        // loops below run from the last index down and so restore the order of queueing.
        // Collecting the pointers first also lets each operation be freed while it is applied.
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
    // However many operations were applied, the lists are rebuilt once, before the caller
    // evaluates a phase from them.
    if (m_ListsDirty)
    {
        m_ListsDirty = false;
        RebuildPhaseLists();
    }
    m_ProcessingOperations = false;
}

// Returns a small code that stands for the class's script methods: 0 for no class, -1 for a class
// with none, otherwise a value for GetScriptMethods. Both kinds of search result are cached, so a
// class without methods is not searched again.
int16_t DirectorManager::GetPlayableScriptMethods(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    auto found = m_ScriptClassIndex.find(klass);
    if (found != m_ScriptClassIndex.end())
        return found->second;
    ScriptingClassPtr behaviour = GetCoreScriptingClasses().playableBehaviour;
    ScriptingClassPtr stopClass = klass;
    // Climbs to playableBehaviour, or to the topmost ancestor if the class does not derive from
    // it. That class bounds the method search.
    while (stopClass != behaviour && GetScriptingClassParent(stopClass) != nullptr)
        stopClass = GetScriptingClassParent(stopClass);
    ScriptingClassPtr normalized = SkipGenericDefinitions(klass, stopClass);
    // A class that normalises to one already cached shares its code and adds no set of its own.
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
    // The upper bits hold the position counted from 1 and the low two bits the cache generation.
    // The first set in generation 1 gets (1 << 2) | 1 = 5. Counting from 1 keeps valid codes above
    // 0, and an int16_t has room for positions up to 8191.
    const int16_t code = static_cast<int16_t>((static_cast<int>(m_ScriptMethods.size()) << 2) | m_CacheGeneration);
    m_ScriptClassIndex[klass] = code;
    return code;
}

const ScriptMethodSet& DirectorManager::GetScriptMethods(int code) const
{
    // Codes 0 and -1 and codes from another cache generation give the empty set, so callers need
    // no check of their own. For code 5 in generation 1 the position below is (5 >> 2) - 1 = 0.
    // The reference points into m_ScriptMethods, so do not keep it while classes are being added
    // or the cache is cleared.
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
    // Codes given out before the clear no longer match and read as empty, instead of picking a set
    // now stored at the same position. The generation has two bits and returns to 0 after 3.
    m_CacheGeneration = static_cast<uint8_t>((m_CacheGeneration + 1) & 3);
}

// Zero means "not started" to UpdateAudioClock: it takes the rate, buffer size and clocks afresh
// from the next reading. The time scale and the two plain deltas are left alone.
void FrameTimeRecord::ClearAudio()
{
    audioDeltaTime = 0;
    audioClock = 0;
    audioClockFraction = 0;
    audioDrift = 0;
    realClock = 0;
    realClockFraction = 0;
    sampleRate = 0;
    bufferSize = 0;
    lastAudioClock = 0;
}

namespace
{
DirectorAudioReading ReadAudio()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return DirectorAudioReading{false, 0, 0, 0};
    const int rate = audio->GetOutputSampleRate();
    // A negative rate becomes 0, which UpdateAudioClock treats as no rate yet; cast directly, it
    // would turn into a huge unsigned number.
    return DirectorAudioReading{true, audio->GetDSPClock(), rate > 0 ? static_cast<uint32_t>(rate) : 0u, audio->GetDSPBufferSize()};
}

// Adds samples to a clock kept as a whole part and a fraction below 1.
void AddSamples(uint64_t& clock, double& fraction, double samples)
{
    // Samples must not be negative, as the whole part is cast to unsigned. Adding 2.5 to clock 100
    // with fraction 0.75 gives 102 and 1.25, which carries over to 103 and 0.25.
    const double whole = std::floor(samples);
    clock += static_cast<uint64_t>(whole);
    fraction += samples - whole;
    if (fraction > 1.0)
    {
        clock += 1;
        fraction -= std::floor(fraction);
    }
}

// The delta and sample clock a graph's time update mode takes from a time record.
double GraphDelta(const PlayableGraph& graph, const FrameTimeRecord& time)
{
    switch (graph.GetTimeUpdateMode())
    {
        case 0: return time.audioDeltaTime;
        case 1: return time.deltaTime;
        case 2: return time.unscaledDeltaTime;
        // In any other mode the graph is still evaluated but its time stands still.
        default: return 0.0;
    }
}

uint64_t GraphSampleClock(const PlayableGraph& graph, const FrameTimeRecord& time)
{
    return graph.GetTimeUpdateMode() == 0 ? time.audioClock : time.realClock;
}

bool IsFixedPhase(int phase)
{
    return phase == kDirectorFixedUpdate || phase == kDirectorFixedUpdatePostPhysics;
}
}

// Keeps two sample clocks beside the device's. realClock advances by the unscaled delta and jumps
// to the device clock when it strays too far; audioClock is steered towards it gradually, so that
// audioDeltaTime stays smooth although the device clock moves in steps.
void DirectorManager::UpdateAudioClock(FrameTimeRecord& r, const DirectorAudioReading& audio)
{
    // Without audio the clocks are reset, so a module that appears later starts them afresh.
    if (!audio.present)
    {
        const float timeScale = r.timeScale;
        const float deltaTime = r.deltaTime;
        const float unscaled = r.unscaledDeltaTime;
        r.ClearAudio();
        r.timeScale = timeScale;
        r.deltaTime = deltaTime;
        r.unscaledDeltaTime = unscaled;
        return;
    }
    // Rate and buffer size are taken once and then held; a change in the device's values counts
    // only after ClearAudio.
    if (r.sampleRate == 0)
        r.sampleRate = audio.sampleRate;
    if (r.bufferSize == 0)
        r.bufferSize = audio.bufferSize;
    // A module that reports no rate yet gives no audio time and leaves the clocks as they are.
    if (r.sampleRate == 0)
    {
        r.audioDeltaTime = 0;
        return;
    }
    const uint64_t c = audio.dspClock;
    // On the first reading this makes the clock look unmoved, so no drift is measured from it.
    if (r.lastAudioClock == 0)
        r.lastAudioClock = c;
    double n = static_cast<double>(r.sampleRate) * r.unscaledDeltaTime;
    AddSamples(r.realClock, r.realClockFraction, n);
    // The unsigned difference is read as signed, so a clock that is ahead gives a small negative
    // number: 1000 - 1300 becomes -300. More than two buffers either way resets realClock to the
    // device clock.
    const int64_t fromReal = static_cast<int64_t>(c - r.realClock);
    if (static_cast<uint64_t>(fromReal < 0 ? -fromReal : fromReal) > 2ull * r.bufferSize)
    {
        r.realClock = c;
        r.realClockFraction = 0;
    }
    // The first reading sets the clock and adds nothing, so the first audio delta after ClearAudio
    // is 0.
    if (r.audioClock == 0)
    {
        r.audioClockFraction = 0;
        r.audioDrift = 0;
        n = 0;
        r.audioClock = c;
    }
    // The device clock can read the same over several frames, and drift is measured only when it
    // has moved. Averaging with the old value halves the effect of a single jump, and the 32-bit
    // subtraction stays right when the low halves wrap.
    if (c != r.lastAudioClock)
    {
        const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(c) - static_cast<uint32_t>(r.audioClock));
        r.audioDrift = r.audioDrift * 0.5 + difference * 0.5;
    }
    // Drift within half a buffer is ignored. With rate 48000, buffer 1024 and a delta of 0.02, n
    // is 960; a drift of 600 exceeds 512 and adds 600 * 0.02 * 0.5 = 6, so the clock moves 966
    // samples and the delta is 0.020125. The clamp below keeps the clock from running backwards.
    const double correction = std::fabs(r.audioDrift) > static_cast<double>(r.bufferSize / 2) ? r.audioDrift * r.unscaledDeltaTime * 0.5 : 0.0;
    const double m = std::max(n + correction, 0.0);
    AddSamples(r.audioClock, r.audioClockFraction, m);
    r.audioDeltaTime = static_cast<float>(m / r.sampleRate);
    r.lastAudioClock = c;
}

void DirectorManager::SampleTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    // With no time manager the record and the frame ids stay as they were.
    if (time == nullptr)
        return;
    SampleTime(time->GetTimeScale(), time->GetFrameChannel().deltaTime, time->GetFrameChannel().unscaledDeltaTime, ReadAudio());
}

void DirectorManager::SampleTime(float timeScale, float deltaTime, float unscaledDeltaTime, const DirectorAudioReading& audio)
{
    GetPlayableConnectionsPool().Refill();
    m_FrameTime.timeScale = timeScale;
    m_FrameTime.deltaTime = deltaTime;
    m_FrameTime.unscaledDeltaTime = unscaledDeltaTime;
    UpdateAudioClock(m_FrameTime, audio);
    // Applies once. The clocks above have already used the real delta, and the audio delta is 0 as
    // well because ZeroNextDelta cleared the audio fields.
    if (m_ZeroNextDelta)
    {
        m_FrameTime.deltaTime = 0;
        m_FrameTime.unscaledDeltaTime = 0;
        m_ZeroNextDelta = false;
    }
    // Covers the whole range between the two phases, so it depends on their order in the enum. The
    // fixed phases are raised by SampleFixedTime, as they may run several times a frame or not at
    // all.
    RaisePhaseFrameIds(kDirectorUpdate, kDirectorRenderImage);
}

void DirectorManager::SampleFixedTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    SampleFixedTime(time->GetTimeScale(), time->GetFixedDeltaTime(), time->GetFrameChannel().unscaledDeltaTime);
}

void DirectorManager::SampleFixedTime(float timeScale, float fixedDeltaTime, float unscaledDeltaTime)
{
    m_FixedFrameTime.timeScale = timeScale;
    m_FixedFrameTime.deltaTime = fixedDeltaTime;
    m_FixedFrameTime.unscaledDeltaTime = unscaledDeltaTime;
    RaisePhaseFrameIds(kDirectorFixedUpdate, kDirectorFixedUpdatePostPhysics);
}

// Reaches the graphs in the lists as last rebuilt. A graph whose play is still queued is not among
// them; ApplyGraphOperation raises its id.
void DirectorManager::RaisePhaseFrameIds(int firstPhase, int lastPhase)
{
    for (int phase = firstPhase; phase <= lastPhase; ++phase)
    {
        for (PhaseEntry& entry : m_JobGraphs[phase])
            entry.graph->RaiseFrameId();
        for (PhaseEntry& entry : m_MainThreadGraphs[phase])
            entry.graph->RaiseFrameId();
    }
}

// The order matters: draining first removes destroyed graphs from the lists before they are
// walked, and the callbacks come last so that they see evaluated outputs.
void DirectorManager::RunPhase(int phase)
{
    ProcessGraphOperations();
    EvaluatePhase(phase);
    InvokeOutputCallbacks(phase);
}

// May run on a worker thread, so it reads the time from its own entry and touches no state of the
// manager.
void DirectorManager::EvaluateJobEntry(void* userData, unsigned index)
{
    PhaseEntry& entry = static_cast<PhaseEntry*>(userData)[index];
    PlayableGraph& graph = *entry.graph;
    graph.EvaluateFrame(kEvaluateFrameUpdate, GraphSampleClock(graph, entry.time), static_cast<int>(entry.time.sampleRate), 1,
                        GraphDelta(graph, entry.time));
}

void DirectorManager::EvaluatePhase(int phase)
{
    const FrameTimeRecord& time = IsFixedPhase(phase) ? m_FixedFrameTime : m_FrameTime;
    dynamic_array<PhaseEntry>& jobs = m_JobGraphs[phase];
    if (!jobs.empty())
    {
        // The job receives only the array of entries, so each one carries a copy of the time.
        for (PhaseEntry& entry : jobs)
            entry.time = time;
        RunJobForEachInRanges(&EvaluateJobEntry, jobs.data(), static_cast<int64_t>(jobs.size()), kMinimumGraphsPerJob);
    }
    for (PhaseEntry& entry : m_MainThreadGraphs[phase])
    {
        PlayableGraph& graph = *entry.graph;
        graph.EvaluateFrame(kEvaluateFrameUpdate, GraphSampleClock(graph, time), static_cast<int>(time.sampleRate), 0, GraphDelta(graph, time));
    }
    // Outputs are rebound here on the calling thread, after the evaluation of both lists. This
    // relies on the job call above returning only when its graphs are done.
    for (PhaseEntry& entry : jobs)
        entry.graph->RebindDirtyOutputs();
    for (PhaseEntry& entry : m_MainThreadGraphs[phase])
        entry.graph->RebindDirtyOutputs();
}

void DirectorManager::InvokeOutputCallbacks(int phase)
{
    for (OutputCallbackBatch& batch : m_OutputCallbacks[phase])
    {
        if (batch.callback != nullptr)
            batch.callback(batch.outputs);
    }
}

// Builds the lists anew from the playing graphs. A graph whose phase is out of range is left out
// altogether, callbacks included.
void DirectorManager::RebuildPhaseLists()
{
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_JobGraphs[phase].clear();
        m_MainThreadGraphs[phase].clear();
        m_OutputCallbacks[phase].clear();
    }
    dynamic_array<PlayableOutputCallbackEntry> entries(kMemTempAlloc);
    for (ListElement* g = m_PlayingGraphs.First(); g != m_PlayingGraphs.GetHead(); g = g->GetNext())
    {
        PlayableGraph* graph = static_cast<PlayableGraph*>(g);
        const int phase = graph->GetUpdatePhase();
        if (phase < 0 || phase >= kDirectorPhaseCount)
            continue;
        dynamic_array<PhaseEntry>& list = graph->HasFlag(kGraphJobEvaluation) ? m_JobGraphs[phase] : m_MainThreadGraphs[phase];
        list.push_back(PhaseEntry{FrameTimeRecord{}, graph});
        List& outputs = graph->GetOutputs();
        for (ListElement* o = outputs.First(); o != outputs.GetHead(); o = o->GetNext())
        {
            PlayableOutput* output = static_cast<PlayableOutput*>(o);
            entries.clear();
            output->GetEvaluationCallbacks(entries);
            for (const PlayableOutputCallbackEntry& entry : entries)
            {
                if (entry.phase < 0 || entry.phase >= kDirectorPhaseCount)
                    continue;
                // An output's callback may belong to another phase than its graph. Outputs that
                // share a callback within a phase form one batch, so three of them lead to one
                // call with three outputs.
                std::vector<OutputCallbackBatch>& batches = m_OutputCallbacks[entry.phase];
                OutputCallbackBatch* batch = nullptr;
                for (OutputCallbackBatch& candidate : batches)
                    batch = batch == nullptr && candidate.callback == entry.callback ? &candidate : batch;
                if (batch == nullptr)
                {
                    batches.push_back(OutputCallbackBatch{entry.callback, dynamic_array<PlayableOutput*>(kMemDynamicArray)});
                    // Looked up after the push, which may have moved the batches in memory.
                    batch = &batches.back();
                }
                batch->outputs.push_back(output);
            }
        }
    }
}

void DirectorManager::RequestDeferredEvaluation(PlayableGraph* graph)
{
    graph->SetFlag(kGraphDeferredEvaluation, true);
    // Stores the handle and not the pointer, so a graph destroyed before DeferredEvaluate resolves
    // to null and is skipped.
    m_DeferredEvaluations.push_back(graph->GetHandle());
}

void DirectorManager::DeferredEvaluate()
{
    for (const HPlayableGraph& handle : m_DeferredEvaluations)
    {
        PlayableGraph* graph = handle.Resolve();
        if (graph == nullptr || !graph->HasFlag(kGraphDeferredEvaluation))
            continue;
        // A delta of 0 brings the graph up to date without advancing its time.
        graph->Evaluate(GraphSampleClock(*graph, m_FrameTime), static_cast<int>(m_FrameTime.sampleRate), 0.0);
    }
    m_DeferredEvaluations.clear();
    ProcessGraphOperations();
}

void DirectorManager::LateUpdate()
{
    RunPhase(kDirectorLateUpdate);
    for (ListElement* g = m_PlayingGraphs.First(); g != m_PlayingGraphs.GetHead(); g = g->GetNext())
        static_cast<PlayableGraph*>(g)->DestroyPendingPlayables();
    // Drains the queue again, so operations queued while playables were being destroyed do not
    // wait for the next phase.
    ProcessGraphOperations();
}

void DirectorManager::RenderImage()
{
    // The order of the tests matters: the device is fetched only once it is known to exist.
    RenderImage(IsPlayerLoopRenderingEnabled() && IsGfxDevice() && GetGfxDevice().IsValidState());
}

void DirectorManager::RenderImage(bool canRender)
{
    // When nothing can be rendered the whole phase is skipped, its queue drain too, and queued
    // operations wait for the next one.
    if (canRender)
        RunPhase(kDirectorRenderImage);
}

void DirectorManager::ZeroNextDelta()
{
    m_ZeroNextDelta = true;
    m_FrameTime.ClearAudio();
    m_FixedFrameTime.ClearAudio();
}

namespace
{
void DirectorSampleTimeStep() { GetDirectorManager().SampleTime(); }
void DirectorFixedSampleTimeStep() { GetDirectorManager().SampleFixedTime(); }
void DirectorFixedUpdateStep() { GetDirectorManager().RunPhase(kDirectorFixedUpdate); }
void DirectorFixedUpdatePostPhysicsStep() { GetDirectorManager().RunPhase(kDirectorFixedUpdatePostPhysics); }
void DirectorUpdateStep() { GetDirectorManager().RunPhase(kDirectorUpdate); }
void DirectorUpdateAnimationBeginStep() { GetDirectorManager().RunPhase(kDirectorAnimationBegin); }
void DirectorUpdateAnimationEndStep() { GetDirectorManager().RunPhase(kDirectorAnimationEnd); }
void DirectorDeferredEvaluateStep() { GetDirectorManager().DeferredEvaluate(); }
void DirectorLateUpdateStep() { GetDirectorManager().LateUpdate(); }
void DirectorRenderImageStep() { GetDirectorManager().RenderImage(); }

// Shutdown and the managed runtime's unload: what is queued is applied and the script methods go.
void FlushDirector()
{
    // Get does not create a manager, so flushing at shutdown cannot bring one to life.
    if (DirectorManager* manager = s_Manager.Get())
    {
        // Operations go first, since stopping or destroying a graph may still need the cached
        // script methods.
        manager->ProcessGraphOperations();
        manager->ClearScriptMethodCache();
    }
}
void FlushDirectorAtShutdown(int) { FlushDirector(); }

// The player's resume: the first frame after a pause advances nothing.
void ZeroDirectorDeltaOnResume(bool paused)
{
    if (DirectorManager* manager = s_Manager.Get(); manager != nullptr && !paused)
        manager->ZeroNextDelta();
}

struct DirectorStep
{
    PlayerLoopStep step;
    PlayerLoopFunction function;
};
// Installing and removing both walk this table, so a step added here is covered by both.
const DirectorStep kDirectorSteps[] = {
    {kPlayerLoopEarlyUpdateDirectorSampleTime, &DirectorSampleTimeStep},
    {kPlayerLoopFixedUpdateDirectorFixedSampleTime, &DirectorFixedSampleTimeStep},
    {kPlayerLoopFixedUpdateDirectorFixedUpdate, &DirectorFixedUpdateStep},
    {kPlayerLoopFixedUpdateDirectorFixedUpdatePostPhysics, &DirectorFixedUpdatePostPhysicsStep},
    {kPlayerLoopUpdateDirectorUpdate, &DirectorUpdateStep},
    {kPlayerLoopPreLateUpdateDirectorUpdateAnimationBegin, &DirectorUpdateAnimationBeginStep},
    {kPlayerLoopPreLateUpdateDirectorUpdateAnimationEnd, &DirectorUpdateAnimationEndStep},
    {kPlayerLoopPreLateUpdateDirectorDeferredEvaluate, &DirectorDeferredEvaluateStep},
    {kPlayerLoopPostLateUpdateDirectorLateUpdate, &DirectorLateUpdateStep},
    {kPlayerLoopPostLateUpdateDirectorRenderImage, &DirectorRenderImageStep},
};

template<class Callbacks, class Function>
void RegisterOnce(Callbacks& callbacks, Function function)
{
    // Guards against a second registration, which could make the callback run twice for one event.
    if (!callbacks.IsRegistered(function))
        callbacks.Register(function);
}
}

void DirectorModule::RegisterFrameCallbacks()
{
    for (const DirectorStep& step : kDirectorSteps)
        InstallPlayerLoopStep(step.step, step.function);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    RegisterOnce(callbacks.shutdownBegin, &FlushDirectorAtShutdown);
    RegisterOnce(callbacks.shutdownAfterObjects, &FlushDirectorAtShutdown);
    RegisterOnce(callbacks.sharedArray2, &FlushDirector);
    RegisterOnce(callbacks.pauseChanged, &ZeroDirectorDeltaOnResume);
}

void DirectorModule::UnregisterFrameCallbacks()
{
    // A null function empties the step's slot in the player loop.
    for (const DirectorStep& step : kDirectorSteps)
        InstallPlayerLoopStep(step.step, nullptr);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.shutdownBegin.Unregister(&FlushDirectorAtShutdown);
    callbacks.shutdownAfterObjects.Unregister(&FlushDirectorAtShutdown);
    callbacks.sharedArray2.Unregister(&FlushDirector);
    callbacks.pauseChanged.Unregister(&ZeroDirectorDeltaOnResume);
}
