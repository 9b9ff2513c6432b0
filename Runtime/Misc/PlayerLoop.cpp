/*
 * Runs one frame of the engine by walking a flat array of loop nodes, in which each parent is
 * directly followed by its descendants. PlayerLoop switches to a pending loop, builds the default
 * loop if there is none, and hands the root to RunPlayerLoopNode, which calls native steps through
 * slots in a shared table and managed steps by invocation. The timing and the inside-loop flag are
 * updated by scope objects around that walk. The state is plain statics without locks.
 */
#include "Runtime/Misc/PlayerLoop.h"
#include <chrono>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// The stringized phase, the slash and the stringized step are adjacent literals that join into a
// single "phase/step" name, in the order of the step list.
#define ZELKO_PLAYER_LOOP_STEP_NAME(phase, step) #phase "/" #step,
const char* const kStepNames[kPlayerLoopStepCount] = {ZELKO_PLAYER_LOOP_STEPS(ZELKO_PLAYER_LOOP_STEP_NAME)};
#undef ZELKO_PLAYER_LOOP_STEP_NAME

const char* const kPhaseNames[kPlayerLoopPhaseCount] = {
    "Initialization", "EarlyUpdate", "FixedUpdate", "PreUpdate", "Update", "PreLateUpdate", "PostLateUpdate"};
// BuildDefaultPlayerLoop deals the steps out by these counts, so they must follow the order of the
// step list: steps 0-4 go to Initialization, 5-37 to EarlyUpdate and 38-49 to FixedUpdate. The sum
// is 112, which the assert at the end of the build compares with the step count.
const int kPhaseStepCounts[kPlayerLoopPhaseCount] = {5, 33, 12, 9, 4, 10, 39};

constexpr int64_t kDefaultLoopNodeCount = 1 + kPlayerLoopPhaseCount + kPlayerLoopStepCount;

const char* const kRecursionError =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
    "Please contact Customer Support with a sample project so that we can reproduce the problem and "
    "troubleshoot it.";

PlayerLoopSystemTable s_SystemTable;
PlayerLoopFrameFlags s_FrameFlags;
PlayerLoopFrameEndHooks s_FrameEndHooks;

// The loop storage. The running custom loop lives in the custom array that s_CustomIndex does not
// name; a pending loop replaces the current one only at the start of a frame, so the loop of the
// running frame is never freed under itself.
dynamic_array<PlayerLoopNode> s_DefaultLoop(kMemDynamicArray);
dynamic_array<PlayerLoopNode> s_CustomLoops[2] = {dynamic_array<PlayerLoopNode>(kMemDynamicArray),
                                                  dynamic_array<PlayerLoopNode>(kMemDynamicArray)};
int s_CustomIndex = 0;
PlayerLoopNode* s_CurrentLoop = nullptr;
PlayerLoopNode* s_PendingLoop = nullptr;
bool s_InsidePlayerLoop = false;
bool s_GamePlayingThisFrame = false;
bool s_RenderingEnabled = true;

// The frame timing: starts of this and the previous frame, and the previous frame's loop time.
uint64_t s_FrameIndex = 0;
uint64_t s_FrameStartNs = 0;
uint64_t s_PreviousFrameStartNs = 0;
uint64_t s_PreviousLoopNs = 0;

// A steady clock is unaffected by changes of the system time, so differences between two readings
// do not go negative.
uint64_t MonotonicNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Times the frame from its start to the end of the loop.
struct FrameTimingScope
{
    FrameTimingScope()
    {
        ++s_FrameIndex;
        s_PreviousFrameStartNs = s_FrameStartNs;
        s_FrameStartNs = MonotonicNanoseconds();
    }
    // Before the first loop has ended the stored loop time is 0; during a frame it is still that
    // of the frame before.
    ~FrameTimingScope() { s_PreviousLoopNs = MonotonicNanoseconds() - s_FrameStartNs; }
};

// The global array run before the managed domain unloads (the player never runs it).
CallbackArray<>& BeforeDomainUnloadCallbacks()
{
    return GetGlobalCallbacks().sharedArray2;
}

// Asked before each pass of the FixedUpdate phase, so the phase runs zero or more times a frame,
// once for each step the time manager grants. Without a time manager it is skipped.
bool FixedUpdateCondition(PlayerLoopNode*)
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->TryFixedStep();
}

// The exception goes into a local and is not acted on here, so the walk goes on to the next node.
void RunNodeUpdate(PlayerLoopNode& node)
{
    ScriptingObjectPtr target = node.updateTarget.Resolve();
    ScriptingInvocation invocation(target, node.updateMethod);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// A scope object, so the flag is cleared however PlayerLoop is left.
class InsidePlayerLoopScope
{
public:
    InsidePlayerLoopScope() { s_InsidePlayerLoop = true; }
    ~InsidePlayerLoopScope() { s_InsidePlayerLoop = false; }
};

void CleanupPlayerLoopAtShutdown(void*)
{
    CleanupPlayerLoop();
}

InitCleanupRegistry::Node s_PlayerLoopCleanupNode;
RegisterInitCleanup s_PlayerLoopCleanupRegistration(s_PlayerLoopCleanupNode, nullptr, &CleanupPlayerLoopAtShutdown, 0);
}

const char* GetPlayerLoopStepName(int step)
{
    return step >= 0 && step < kPlayerLoopStepCount ? kStepNames[step] : nullptr;
}

const char* GetPlayerLoopPhaseName(int phase)
{
    return phase >= 0 && phase < kPlayerLoopPhaseCount ? kPhaseNames[phase] : nullptr;
}

int GetPlayerLoopPhaseStepCount(int phase)
{
    return phase >= 0 && phase < kPlayerLoopPhaseCount ? kPhaseStepCounts[phase] : 0;
}

PlayerLoopSystemTable& GetPlayerLoopSystemTable()
{
    return s_SystemTable;
}

namespace
{
// Rect transforms put their layout update into its step through this hook, installed before main.
const RunBeforeMain s_LayoutUpdateStepInstaller([] {
    UI::GetRectTransformHooks().setLayoutUpdateStep = [](void (*update)()) {
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateRectTransform, update);
    };
});
}

PlayerLoopFrameFlags& GetPlayerLoopFrameFlags()
{
    return s_FrameFlags;
}

PlayerLoopFrameEndHooks& GetPlayerLoopFrameEndHooks()
{
    return s_FrameEndHooks;
}

PlayerLoopNode::PlayerLoopNode()
    : name(kMemString), numSubSystems(0), type(nullptr), updateMethod(nullptr), updateSlot(nullptr), loopCondition(nullptr)
{
}

// The managed target is held through a handle, so the copy acquires its own with the same
// weakness. Sharing the handle would make the two destructors release it twice.
PlayerLoopNode::PlayerLoopNode(const PlayerLoopNode& other)
    : name(other.name, kMemString), numSubSystems(other.numSubSystems), type(other.type), updateMethod(other.updateMethod),
      updateSlot(other.updateSlot), loopCondition(other.loopCondition)
{
    if (other.updateTarget.HasTarget())
        updateTarget.Acquire(other.updateTarget.Resolve(), other.updateTarget.GetWeakness());
}

PlayerLoopNode::~PlayerLoopNode()
{
    updateTarget.Release();
}

// Runs the descendants of a node, not the node's own update. The array must hold numSubSystems
// nodes right after it. Without a condition there is one pass; with one, passes repeat until it
// returns false, which may be before the first.
void RunPlayerLoopNode(PlayerLoopNode& node)
{
    PlayerLoopNode* children = &node + 1;
    PlayerLoopCondition condition = node.loopCondition;
    do
    {
        if (condition != nullptr && !condition(&node))
            break;
        for (int64_t i = 0; i < node.numSubSystems; ++i)
        {
            PlayerLoopNode& child = children[i];
            // The slot is tested before the method, and an empty slot means the step does nothing
            // this time; it does not fall through to the other kinds.
            if (child.updateSlot != nullptr)
            {
                if (PlayerLoopFunction function = *child.updateSlot)
                    function();
            }
            else if (child.updateMethod != nullptr)
            {
                RunNodeUpdate(child);
            }
            else
            {
                RunPlayerLoopNode(child);
                // Skips the descendants the recursion has just run. In the default loop
                // Initialization is child 0 with 5 steps, so i becomes 5 and the loop's increment
                // moves on to EarlyUpdate at child 6.
                i += child.numSubSystems;
            }
        }
        condition = node.loopCondition;
    }
    while (condition != nullptr);
}

// Lays the tree out depth first: the root at 0, Initialization at 1 with its steps at 2-6,
// EarlyUpdate at 7, and so on. It also makes this loop the current one, which is why PlayerLoop
// calls it only while the default loop is empty.
void BuildDefaultPlayerLoop()
{
    s_DefaultLoop.clear_dealloc();
    s_DefaultLoop.resize_uninitialized(size_t(kDefaultLoopNodeCount), true);

    // The step and phase types come from the core managed-class cache; until it has them they stay
    // null and the steps still run their native slots.
    PlayerLoopNode& root = s_DefaultLoop[0];
    int node = 1;
    int step = 0;
    for (int phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        PlayerLoopNode& phaseNode = s_DefaultLoop[node++];
        phaseNode.numSubSystems = kPhaseStepCounts[phase];
        if (phase == kPlayerLoopPhaseFixedUpdate)
            phaseNode.loopCondition = &FixedUpdateCondition;
        for (int i = 0; i < kPhaseStepCounts[phase]; ++i, ++step)
        {
            PlayerLoopNode& stepNode = s_DefaultLoop[node++];
            stepNode.type = s_SystemTable.stepTypes[step];
            // The node keeps the slot's address and not the function, so a function put into the
            // slot later runs without rebuilding the loop.
            stepNode.updateSlot = &s_SystemTable.updateSlots[step];
        }
    }
    // The root's count is its descendants, the phases and steps, so the runner stays inside the array.
    root.numSubSystems = kDefaultLoopNodeCount - 1;
    Assert(node == kDefaultLoopNodeCount && step == kPlayerLoopStepCount);

    s_CurrentLoop = &root;
    CallbackArray<>& beforeDomainUnload = BeforeDomainUnloadCallbacks();
    // The loop can be built again after a cleanup, and the check keeps the callback from being
    // registered twice.
    if (!beforeDomainUnload.IsRegistered(&ResetCustomPlayerLoops))
        beforeDomainUnload.Register(&ResetCustomPlayerLoops);
}

const PlayerLoopNode* GetDefaultPlayerLoopNodes(int64_t* count)
{
    *count = int64_t(s_DefaultLoop.size());
    return s_DefaultLoop.data();
}

void PlayerLoop()
{
    // Must come before the scopes: a nested scope would clear the flag while the outer frame still
    // runs, and would count an extra frame.
    ZELKO_FAIL_IF_VOID(s_InsidePlayerLoop, kRecursionError);
    InsidePlayerLoopScope inside;
    FrameTimingScope timing;
    // Sampled once, so that every step of the frame gets the same answer from
    // IsGamePlayingThisFrame even if play mode changes midway.
    s_GamePlayingThisFrame = IsGamePlaying();

    if (s_PendingLoop != nullptr)
    {
        // The pending loop becomes the running one, and the array of the loop it replaces is freed
        // for the next build. With the index at 0, array 1 is freed and the index becomes 1.
        int building = s_CustomIndex;
        s_CustomIndex = 1 - building;
        s_CustomLoops[1 - building].clear_dealloc();
        s_CurrentLoop = s_PendingLoop;
        s_PendingLoop = nullptr;
    }
    if (s_DefaultLoop.empty())
        BuildDefaultPlayerLoop();
    RunPlayerLoopNode(*s_CurrentLoop);
#if ZELKO_ENABLE_ASSERTS
    if (s_FrameEndHooks.check != nullptr)
        s_FrameEndHooks.check();
#endif
}

// The default loop is made pending, not current, so the next PlayerLoop call switches to it before
// it runs any node. Before the default loop exists nothing is pending, and that call builds it.
void ResetCustomPlayerLoops()
{
    s_CustomLoops[0].clear_dealloc();
    s_CustomLoops[1].clear_dealloc();
    s_PendingLoop = s_DefaultLoop.empty() ? nullptr : &s_DefaultLoop[0];
}

// Clears the loop pointers along with the arrays they point into, so that a later PlayerLoop call
// starts by building the default loop anew.
void CleanupPlayerLoop()
{
    s_DefaultLoop.clear_dealloc();
    s_CustomLoops[0].clear_dealloc();
    s_CustomLoops[1].clear_dealloc();
    s_CurrentLoop = nullptr;
    s_PendingLoop = nullptr;
    s_CustomIndex = 0;
    BeforeDomainUnloadCallbacks().Unregister(&ResetCustomPlayerLoops);
}

// All zero before the first frame. For frames starting at 100 and 116 ns, the second reports a
// previous frame of 16 ns; the first reports 0, having no earlier start to subtract.
FrameTimingRecord GetFrameTimingRecord()
{
    FrameTimingRecord record = {};
    if (s_FrameIndex == 0)
        return record;
    record.frameIndex = s_FrameIndex;
    record.frameStartNs = s_FrameStartNs;
    record.previousFrameStartNs = s_PreviousFrameStartNs;
    record.previousFrameNs = s_PreviousFrameStartNs != 0 ? s_FrameStartNs - s_PreviousFrameStartNs : 0;
    // Read inside the loop this is the time of the frame before; once the loop has ended it is the
    // time of the frame just run.
    record.previousLoopNs = s_PreviousLoopNs;
    record.sinceFrameStartNs = MonotonicNanoseconds() - s_FrameStartNs;
    record.insideLoop = s_InsidePlayerLoop ? 1 : 0;
    return record;
}

bool IsInsidePlayerLoop()
{
    return s_InsidePlayerLoop;
}

bool IsGamePlayingThisFrame()
{
    return s_GamePlayingThisFrame;
}

void SetPlayerLoopRenderingEnabled(bool enabled)
{
    s_RenderingEnabled = enabled;
}

bool IsPlayerLoopRenderingEnabled()
{
    return s_RenderingEnabled;
}
