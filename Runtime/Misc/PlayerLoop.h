#pragma once
#include <cstdint>
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/FrameTimingRecord.h"

typedef void (*PlayerLoopFunction)();
struct PlayerLoopNode;
typedef bool (*PlayerLoopCondition)(PlayerLoopNode* node);

// The shared table through which every subsystem takes part in the frame: the managed type of
// each step, the native update slot of each step, and the fourteen frame hooks. All zero at
// program start. A subsystem installs a step or hook with one store and removes it by storing
// null; the loop reads the slot every frame, so a change takes effect in the next frame. Main
// thread only, no locks.
struct PlayerLoopSystemTable
{
    static constexpr int kFrameHookCount = 14;

    ScriptingClassPtr stepTypes[kPlayerLoopStepCount];
    PlayerLoopFunction updateSlots[kPlayerLoopStepCount];
    PlayerLoopFunction frameHooks[kFrameHookCount];
};
static_assert(sizeof(PlayerLoopSystemTable) == 238 * sizeof(void*), "238 pointer-sized entries");

PlayerLoopSystemTable& GetPlayerLoopSystemTable();

inline void InstallPlayerLoopStep(PlayerLoopStep step, PlayerLoopFunction function)
{
    GetPlayerLoopSystemTable().updateSlots[step] = function;
}
inline void InstallPlayerLoopFrameHook(int hook, PlayerLoopFunction function)
{
    GetPlayerLoopSystemTable().frameHooks[hook] = function;
}
// Calls frame hook h when one is installed.
inline void InvokePlayerLoopFrameHook(int hook)
{
    if (PlayerLoopFunction function = GetPlayerLoopSystemTable().frameHooks[hook])
        function();
}

// One node of a loop tree. Trees are flat arrays in depth-first order: a node's numSubSystems
// descendants (all of them, not only its children) follow it directly, which lets the runner skip
// a sub-tree in one addition. A node runs its update slot's function, else its managed method on
// its target, else its descendants as a sub-loop; a node with a condition repeats its children
// while the condition answers true. Main thread only.
struct PlayerLoopNode
{
    PlayerLoopNode();
    ~PlayerLoopNode();
    // A copy holds its own handle to the same update target.
    PlayerLoopNode(const PlayerLoopNode& other);
    PlayerLoopNode& operator=(const PlayerLoopNode&) = delete;

    core::string name;
    int64_t numSubSystems;
    ScriptingClassPtr type;
    ScriptingGCHandle updateTarget;
    ScriptingMethodPtr updateMethod;
    PlayerLoopFunction* updateSlot;
    PlayerLoopCondition loopCondition;
};

// Runs one frame: the current loop from its root. A call from inside a frame is refused with an
// error and runs nothing.
void PlayerLoop();
// Runs a node's descendants (see PlayerLoopNode), repeated while its condition holds.
void RunPlayerLoopNode(PlayerLoopNode& node);
// Fills the 120 nodes of the default loop and makes it current; PlayerLoop does so on first use.
void BuildDefaultPlayerLoop();
// Frees every loop; the next PlayerLoop builds the default loop again.
void CleanupPlayerLoop();
// Frees the custom loops and makes the default loop run from the next frame on.
void ResetCustomPlayerLoops();

// The default loop's nodes (empty until built): the root, then each phase followed by its steps.
const PlayerLoopNode* GetDefaultPlayerLoopNodes(int64_t* count);

bool IsInsidePlayerLoop();
// The timing of the current frame as the present reads it (zero before the first frame).
FrameTimingRecord GetFrameTimingRecord();
// The world-playing state sampled at the start of the current frame.
bool IsGamePlayingThisFrame();
void SetPlayerLoopRenderingEnabled(bool enabled);
bool IsPlayerLoopRenderingEnabled();

// Per-frame flags of the present logic and the text-input check, read and written by the core's
// steps. Main thread only.
struct PlayerLoopFrameFlags
{
    bool presentPending = false;
    bool firstFramePresent = true;
    bool textInputAtPreUpdate = false;
    // Set by the player for a frame nobody sees: the frame runs without rendering its cameras and
    // displays and without presenting; the rest of the loop (end-of-frame calls included) runs.
    bool drawingSkipped = false;
};
PlayerLoopFrameFlags& GetPlayerLoopFrameFlags();

// What the loop calls after each frame where the engine checks assertions: the player's start-up
// installs its frame-end check here (it needs the layers above the loop); skipped while null.
// Main thread.
struct PlayerLoopFrameEndHooks
{
    void (*check)() = nullptr;
};
PlayerLoopFrameEndHooks& GetPlayerLoopFrameEndHooks();
