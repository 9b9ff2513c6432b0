/*
 * Writes the default loop's steps down once, as a macro list that applies a given macro X to each
 * (phase, step) pair, so that everything built from it has the same order. The enum below is one
 * such use: it turns each pair into a constant whose value is its place in the list. Those values
 * index stepTypes and updateSlots in the system table, so moving a line renumbers every step after
 * it. The steps of one phase must stay together, because a phase is followed by its own steps in
 * the flat loop.
 */
#pragma once

// The 112 steps of the default player loop in frame order, as (phase, step) pairs; the managed
// step type of each is named "<phase>/<step>". The order is the order of the system table's
// entries and of the default loop, so it must never change.
#define ZELKO_PLAYER_LOOP_STEPS(X)                                        \
    X(Initialization, PlayerUpdateTime)                                   \
    X(Initialization, AsyncUploadTimeSlicedUpdate)                        \
    X(Initialization, SynchronizeInputs)                                  \
    X(Initialization, SynchronizeState)                                   \
    X(Initialization, XREarlyUpdate)                                      \
    X(EarlyUpdate, PollPlayerConnection)                                  \
    X(EarlyUpdate, ProfilerStartFrame)                                    \
    X(EarlyUpdate, GpuTimestamp)                                          \
    X(EarlyUpdate, ZelkoConnectClientUpdate)                              \
    X(EarlyUpdate, CloudWebServicesUpdate)                                \
    X(EarlyUpdate, ZelkoWebRequestUpdate)                                 \
    X(EarlyUpdate, ExecuteMainThreadJobs)                                 \
    X(EarlyUpdate, ProcessMouseInWindow)                                  \
    X(EarlyUpdate, ClearIntermediateRenderers)                            \
    X(EarlyUpdate, ClearLines)                                            \
    X(EarlyUpdate, PresentBeforeUpdate)                                   \
    X(EarlyUpdate, ResetFrameStatsAfterPresent)                           \
    X(EarlyUpdate, UpdateAllZelkoWebStreams)                              \
    X(EarlyUpdate, UpdateAsyncReadbackManager)                            \
    X(EarlyUpdate, UpdateStreamingManager)                                \
    X(EarlyUpdate, UpdateTextureStreamingManager)                         \
    X(EarlyUpdate, UpdatePreloading)                                      \
    X(EarlyUpdate, RendererNotifyInvisible)                               \
    X(EarlyUpdate, PlayerCleanupCachedData)                               \
    X(EarlyUpdate, UpdateMainGameViewRect)                                \
    X(EarlyUpdate, UpdateCanvasRectTransform)                             \
    X(EarlyUpdate, XRUpdate)                                              \
    X(EarlyUpdate, UpdateInputManager)                                    \
    X(EarlyUpdate, ProcessRemoteInput)                                    \
    X(EarlyUpdate, TangoUpdate)                                           \
    X(EarlyUpdate, ScriptRunDelayedStartupFrame)                          \
    X(EarlyUpdate, UpdateKinect)                                          \
    X(EarlyUpdate, DeliverIosPlatformEvents)                              \
    X(EarlyUpdate, DispatchEventQueueEvents)                              \
    X(EarlyUpdate, DirectorSampleTime)                                    \
    X(EarlyUpdate, PhysicsResetInterpolatedTransformPosition)             \
    X(EarlyUpdate, SpriteAtlasManagerUpdate)                              \
    X(EarlyUpdate, PerformanceAnalyticsUpdate)                            \
    X(FixedUpdate, ClearLines)                                            \
    X(FixedUpdate, NewInputFixedUpdate)                                   \
    X(FixedUpdate, DirectorFixedSampleTime)                               \
    X(FixedUpdate, AudioFixedUpdate)                                      \
    X(FixedUpdate, ScriptRunBehaviourFixedUpdate)                         \
    X(FixedUpdate, DirectorFixedUpdate)                                   \
    X(FixedUpdate, LegacyFixedAnimationUpdate)                            \
    X(FixedUpdate, XRFixedUpdate)                                         \
    X(FixedUpdate, PhysicsFixedUpdate)                                    \
    X(FixedUpdate, Physics2DFixedUpdate)                                  \
    X(FixedUpdate, DirectorFixedUpdatePostPhysics)                        \
    X(FixedUpdate, ScriptRunDelayedFixedFrameRate)                        \
    X(PreUpdate, PhysicsUpdate)                                           \
    X(PreUpdate, Physics2DUpdate)                                         \
    X(PreUpdate, CheckTexFieldInput)                                      \
    X(PreUpdate, IMGUISendQueuedEvents)                                   \
    X(PreUpdate, NewInputUpdate)                                          \
    X(PreUpdate, SendMouseEvents)                                         \
    X(PreUpdate, AIUpdate)                                                \
    X(PreUpdate, WindUpdate)                                              \
    X(PreUpdate, UpdateVideo)                                             \
    X(Update, ScriptRunBehaviourUpdate)                                   \
    X(Update, ScriptRunDelayedDynamicFrameRate)                           \
    X(Update, ScriptRunDelayedTasks)                                      \
    X(Update, DirectorUpdate)                                             \
    X(PreLateUpdate, AIUpdatePostScript)                                  \
    X(PreLateUpdate, DirectorUpdateAnimationBegin)                        \
    X(PreLateUpdate, LegacyAnimationUpdate)                               \
    X(PreLateUpdate, DirectorUpdateAnimationEnd)                          \
    X(PreLateUpdate, DirectorDeferredEvaluate)                            \
    X(PreLateUpdate, TarrowUpdate)                                        \
    X(PreLateUpdate, EndGraphicsJobsLate)                                 \
    X(PreLateUpdate, ParticleSystemBeginUpdateAll)                        \
    X(PreLateUpdate, ScriptRunBehaviourLateUpdate)                        \
    X(PreLateUpdate, ConstraintManagerUpdate)                             \
    X(PostLateUpdate, PlayerSendFrameStarted)                             \
    X(PostLateUpdate, DirectorLateUpdate)                                 \
    X(PostLateUpdate, ScriptRunDelayedDynamicFrameRate)                   \
    X(PostLateUpdate, PhysicsSkinnedClothBeginUpdate)                     \
    X(PostLateUpdate, UpdateRectTransform)                                \
    X(PostLateUpdate, UpdateCanvasRectTransform)                          \
    X(PostLateUpdate, PlayerUpdateCanvases)                               \
    X(PostLateUpdate, UpdateAudio)                                        \
    X(PostLateUpdate, ParticlesLegacyUpdateAllParticleSystems)            \
    X(PostLateUpdate, ParticleSystemEndUpdateAll)                         \
    X(PostLateUpdate, UpdateCustomRenderTextures)                         \
    X(PostLateUpdate, UpdateAllRenderers)                                 \
    X(PostLateUpdate, EnlightenRuntimeUpdate)                             \
    X(PostLateUpdate, UpdateAllSkinnedMeshes)                             \
    X(PostLateUpdate, ProcessWebSendMessages)                             \
    X(PostLateUpdate, SortingGroupsUpdate)                                \
    X(PostLateUpdate, UpdateVideoTextures)                                \
    X(PostLateUpdate, UpdateVideo)                                        \
    X(PostLateUpdate, DirectorRenderImage)                                \
    X(PostLateUpdate, PlayerEmitCanvasGeometry)                           \
    X(PostLateUpdate, PhysicsSkinnedClothFinishUpdate)                    \
    X(PostLateUpdate, FinishFrameRendering)                               \
    X(PostLateUpdate, BatchModeUpdate)                                    \
    X(PostLateUpdate, PlayerSendFrameComplete)                            \
    X(PostLateUpdate, UpdateCaptureScreenshot)                            \
    X(PostLateUpdate, PresentAfterDraw)                                   \
    X(PostLateUpdate, ClearImmediateRenderers)                            \
    X(PostLateUpdate, PlayerSendFramePostPresent)                         \
    X(PostLateUpdate, UpdateResolution)                                   \
    X(PostLateUpdate, InputEndFrame)                                      \
    X(PostLateUpdate, TriggerEndOfFrameCallbacks)                         \
    X(PostLateUpdate, GUIClearEvents)                                     \
    X(PostLateUpdate, ShaderHandleErrors)                                 \
    X(PostLateUpdate, ResetInputAxis)                                     \
    X(PostLateUpdate, ThreadedLoadingDebug)                               \
    X(PostLateUpdate, ProfilerSynchronizeStats)                           \
    X(PostLateUpdate, MemoryFrameMaintenance)                             \
    X(PostLateUpdate, ExecuteGameCenterCallbacks)                         \
    X(PostLateUpdate, ProfilerEndFrame)

// The step's index in the frame order (its system-table entry), e.g. kPlayerLoopPostLateUpdateUpdateAudio.
enum PlayerLoopStep
{
// Both names are pasted into the constant because step names repeat between phases: ClearLines
// gives kPlayerLoopEarlyUpdateClearLines (14) and kPlayerLoopFixedUpdateClearLines (38). The step
// name alone would define the same constant twice.
#define ZELKO_PLAYER_LOOP_STEP_ENUM(phase, step) kPlayerLoop##phase##step,
    // Values start at 0 and rise by one per pair. kPlayerLoopStepCount follows the last pair,
    // kPlayerLoopPostLateUpdateProfilerEndFrame (111), and so equals the number of steps without
    // being kept by hand.
    ZELKO_PLAYER_LOOP_STEPS(ZELKO_PLAYER_LOOP_STEP_ENUM)
#undef ZELKO_PLAYER_LOOP_STEP_ENUM
    kPlayerLoopStepCount
};
// Catches a pair added or removed, but not two pairs swapped or one moved to another phase, since
// the total stays the same. The system table's size check rests on the same number: 112 types, 112
// slots and 14 hooks make 238 entries.
static_assert(kPlayerLoopStepCount == 112, "the default loop has 112 steps");

// The seven phases in frame order.
enum PlayerLoopPhase
{
    // Steps 0 to 4. PlayerUpdateTime is step 0, so every later step of the frame reads the new
    // time.
    kPlayerLoopPhaseInitialization,
    // Steps 5 to 37. A present held over from the last frame (15) comes before the reset of its
    // statistics (16), and the input manager is updated (27) before any behaviour's update runs.
    kPlayerLoopPhaseEarlyUpdate,
    // Steps 38 to 49. Behaviours run their fixed update (42) before the two physics steps (46 and
    // 47), so physics sees what they set in the same pass; delayed fixed calls (49) come after
    // physics.
    kPlayerLoopPhaseFixedUpdate,
    // Steps 50 to 58. CheckTexFieldInput (52) stands just before IMGUISendQueuedEvents (53), so
    // its sample shows the state before GUI events can move the focus; ResetInputAxis (106)
    // depends on that.
    kPlayerLoopPhasePreUpdate,
    // Steps 59 to 62. Behaviours update first, then delayed calls, then posted tasks, so a task
    // posted by either of the first two can still run in this frame.
    kPlayerLoopPhaseUpdate,
    // Steps 63 to 72. The animation steps (64 to 67) come before the behaviours' late update (71),
    // which can therefore adjust animated objects, and the constraints (72) follow the scripts.
    kPlayerLoopPhasePreLateUpdate,
    // Steps 73 to 111. Canvases are updated (79) before the frame is drawn (94); end-of-frame
    // delayed calls (96) fall between drawing and PresentAfterDraw (98), and the resolution
    // changes (101) only after that.
    kPlayerLoopPhasePostLateUpdate,
    // Not a phase but their number, 7, for loops and array sizes. The root, 7 phases and 112 steps
    // make the 120 nodes of the default loop.
    kPlayerLoopPhaseCount
};

// "Initialization/PlayerUpdateTime" and the others; null outside [0, 112).
const char* GetPlayerLoopStepName(int step);
// "Initialization", ... "PostLateUpdate"; null outside [0, 7).
const char* GetPlayerLoopPhaseName(int phase);
// How many steps the phase holds (5, 33, 12, 9, 4, 10, 39); 0 outside [0, 7).
int GetPlayerLoopPhaseStepCount(int phase);
