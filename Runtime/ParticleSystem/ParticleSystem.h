#pragma once
// The particle system component: it plays and stops (with its child systems when asked,
// sub-emitters left to their parents) by its play state; each frame its update job steps it on a
// job worker (between the frame's two particle steps; SyncJobs waits for it) in steps no
// longer than the maximum particle timestep (coarser for a long backlog): its cycle moves past the
// start delay, its particles age, fall by gravity, move and die, and the emission module's rate,
// distance and bursts spawn new ones with start values drawn in a fixed order from generators
// seeded by the system's seed. A system that plays on awake starts when its object wakes active.
// A system stopped while particles live keeps playing until the last one dies; then the frame end
// applies its stop action. Deactivating the object clears the system and takes it off the frame
// step without a stop action. Scripts emit by count, by record and with overrides. At most
// maxNumParticles live at once; emissions beyond that are cut. Nothing is drawn here. Main thread,
// but for the update job, which touches only its own system and its sub-emitters.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ParticleCollisionData.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSharedData.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

class Collider;
class ParticleSystemManager;
class ParticleSystemRenderer;
struct ParticleRenderSettings;
#include "Runtime/Utilities/DynamicArray.h"

// One live particle as scripts' particle records hold it: 30 words in this order, passed to and
// from the managed record unchanged (angles in radians). emitterVelocityAtBirth is the engine's to
// write; the accumulators are the emission-over-lifetime state of sub-emitters.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f emitterVelocityAtBirth;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f rotationalSpeed;
    Vector3f startSize;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ParticleSystemParticle) == 30 * 4, "the script particle record is 30 words");

// A script's emission overrides, in the managed record's order: each of the first nine flags makes
// the particle's matching value replace the system's own for every particle of the emission;
// applyShapeToPosition runs the shape on a given position.
struct ParticleSystemEmitParams
{
    ParticleSystemParticle particle;
    bool positionSet;
    bool velocitySet;
    bool axisOfRotationSet;
    bool rotationSet;
    bool rotationalSpeedSet;
    bool startSizeSet;
    bool startColorSet;
    bool randomSeedSet;
    bool startLifetimeSet;
    bool applyShapeToPosition;
};

class ParticleSystem;

// The event kinds a parent particle raises for its sub-emitters: 0 birth, 1 collision, 2 death,
// 3 trigger; kind 4 is listed but never raised.
enum ParticleSystemSubEmitterKind : int32_t
{
    kParticleSystemSubEmitterBirth = 0,
    kParticleSystemSubEmitterCollision = 1,
    kParticleSystemSubEmitterDeath = 2,
    kParticleSystemSubEmitterTrigger = 3,
    kParticleSystemSubEmitterKinds = 5
};

struct ParticleSystemUpdateContext;

// One sub-emitter of an update: the event kind, the child system, the inherited-value bits of its
// entry (1 colour, 2 size, 4 rotation, 8 lifetime) and the child's own context once it is
// scheduled (null before). Plain data, alive with the parent's context.
struct ParticleSystemSubEmitterEntry
{
    int32_t kind;
    ParticleSystem* system;
    int32_t properties;
    ParticleSystemUpdateContext* context;
};

// One frame of one system as the frame end hands it over: the system, the frame's delta, of the
// clock the system reads (scaled or unscaled), and the table of its sub-emitters, grouped by kind
// in kind order, with a view of each kind's run, and what the main thread gathered for the
// modules that must not read the scene from the update. Alive for one update; the table's
// entries belong to whoever filled it, the gathered arrays to the context.
struct ParticleSystemUpdateContext
{
    ParticleSystem* system;
    float deltaTime;
    const ParticleSystemSubEmitterEntry* subEmitters = nullptr;
    uint32_t subEmitterCount = 0;
    const ParticleSystemSubEmitterEntry* subEmittersByKind[kParticleSystemSubEmitterKinds] = {};
    uint32_t subEmitterCountByKind[kParticleSystemSubEmitterKinds] = {};
    // The collision module's planes in simulation space, gathered on the main thread.
    dynamic_array<ParticleCollisionPlane> collisionPlanes{kMemTempJobAlloc};
    // The wind sources of the frame for the external-forces module, and the time of their pulse.
    dynamic_array<ExternalForceSource> externalForceSources{kMemTempJobAlloc};
    float externalForceTime = 0.0f;
    // The trigger module's colliders, gathered on the main thread: the update only reads them.
    dynamic_array<Collider*> triggerColliders{kMemTempJobAlloc};

    // Takes count entries grouped by kind; an entry of a kind outside 0 to 4 belongs to no run.
    void SetSubEmitters(const ParticleSystemSubEmitterEntry* entries, uint32_t count);
};

// The time span of one sub-emitter event: start and end in seconds (a birth's share of the
// parent's step since the child's start), the parent's age as a share of its life, and the
// child's cycle length (0 for the one-off kinds). A death is (0, 0, 1, 0).
struct ParticleSubEmitterTimes
{
    float start;
    float end;
    float normalized;
    float duration;
};

// What one parent particle hands a child system: its position and velocity in world space, how
// many particles are due (the first rateCount of them spread over deltaTime by the spacing and
// offset of the count), the start-value factors they inherit, and how long ago the event was.
struct ParticleSystemEmitEvent
{
    Vector3f position;
    Vector3f velocity;
    uint64_t count;
    uint64_t rateCount;
    float emitSpacing;
    float emitRemainder;
    float deltaTime;
    float age;
    InheritedProperties inherited;
};

// How an update consumes its time: in fixed steps (while a whole one is pending), or in closed
// form for a span.
enum ParticleSystemUpdateFlags : int
{
    kParticleSystemUpdateFixedStep = 1,
    kParticleSystemUpdateProcedural = 2
};

class ParticleSystem : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(ParticleSystem, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // A script's stop behaviour: 0 stops emitting and clears the live particles, 1 lets them finish.
    enum StopBehavior : int32_t
    {
        kStopEmittingAndClear = kStopBehaviorStopAndClear,
        kStopEmitting = kStopBehaviorStopEmitting
    };

    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;
    // Leaves the frame step's list. Unregistering runs it on the main thread, which owns the list;
    // the destructor may run later on the batch deleter's thread.
    void CleanupBeforeDestroy() override;

    // Woken on an active object (not for an animated write or a plain default call): the module
    // generators wake, a system that plays on awake plays, and a system with something alive is
    // listed for the frame step.
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // Stops and clears at once and leaves the frame step: no stop action follows.
    void OnDeactivate(int mode) override;
    // The settings' checks, then those of the modules that have their own.
    void CheckConsistency() override;
    // The settings and every module back to their defaults, with a fresh seed from the manager.
    void ResetFromContext() override;

    // Plays on an active object: a stopped system starts a new cycle (automatic seed, start delay,
    // time 0, module seeds) and emits its burst; playing again restarts the cycle but fires no
    // second burst while it emits.
    void Play(bool prewarmNow = true);
    // Stops emitting; without keepParticles, or with nothing alive, the particles go at once.
    void Stop(bool keepParticles);
    // Stop's work without waiting for the job: the update job's own stop at the end of a one-shot
    // cycle.
    void StopWithoutSync(bool keepParticles);
    // Playing and emitting: a system stopped with particles left is still alive, not playing.
    bool IsPlaying() const { return m_State.playState == kPlayStatePlaying && !m_State.stopEmitting; }
    // Playing; a culled system only while its particles could still live by now.
    bool IsAlive() const;
    // Whether a culled system's particles could still live at game time now: a one-shot cycle
    // or a stopped emission plus the start lifetime, in double.
    bool IsWithinLifetime(double now) const;
    // The renderer stopped being visible: a playing system whose renderer is in the renderer scene,
    // that is not culled yet and whose span could be computed in closed form is culled.
    void BecameInvisible();
    // The renderer became visible: a culled system is no longer culled; a playing one whose particles
    // could not live by now is stopped and cleared, any other resumes its cycle as it was.
    void BecameVisible();
    // In play only: culled from now and off the frame step's list, so it gets no updates.
    void Cull();
    // How Simulate takes its span: in fixed steps, and from a fresh cycle (Play without the prewarm).
    enum SimulateFlags : int
    {
        kSimulateFixedStep = 1,
        kSimulateRestart = 2
    };
    // Advances the system by t seconds at once and leaves it paused, off the frame step's list.
    // From a fresh cycle only the last lifetime chain's worth of the span is simulated; the rest is
    // replayed into the emission state. A span that outlasts a one-shot cycle and every particle,
    // or that the fixed timestep cannot resolve, leaves the system cleared.
    void Simulate(int flags, float t);
    // Simulate from a fresh cycle by the longest lifetime chain, for a looping prewarmed system.
    void Prewarm();
    // The span to simulate for x seconds from a fresh cycle, the cycle time it starts at and the
    // emission remainder the skipped part leaves; false when nothing is to be simulated.
    bool PrepareSimulateEmission(float& span, float x);
    // The longest chain of start lifetimes below the system, each added to lifetime (0 without
    // sub-emitters); a walk stops at systems already on its path, so a cycle ends.
    float MaxSubEmitterLifetime(float lifetime) const;
    // One update of t seconds (none unless playing) on the calling thread: preparation, update,
    // finish.
    void UpdateNow(int flags, int64_t rayBudget, float t);
    // Every particle goes; a system that stopped emitting is then stopped.
    void Clear();
    // Counts every Play and Stop, so a caller can tell a repeated call from none.
    int32_t GetPlayCount() const { return m_PlayCount; }
    int32_t GetStopCount() const { return m_StopCount; }
    int32_t GetLastStopBehavior() const { return m_LastStopBehavior; }

    // The system of the transform and, with children, of every descendant (depth first). The
    // sub-emitters of each system met are added to visited; a visited system is not played (only
    // its matrices are brought up to date) nor stopped, as its parent drives it. Stopping with
    // StopAndClear clears the sub-emitters at once.
    static void PlayWithChildren(Transform& transform, bool withChildren, dynamic_array<ParticleSystem*>& visited);
    static void StopWithChildren(Transform& transform, bool withChildren, int32_t stopBehavior, dynamic_array<ParticleSystem*>& visited);

    // Script emission. Each makes a stopped system on an active object run without emission of
    // its own. Emit gives count particles the start values (nothing for a count below 1);
    // EmitParticle writes one record as it is (its remaining lifetime at most its start lifetime,
    // nothing when none is left); EmitWithParams takes the start values for what the flags leave
    // open, within the room the particle limit leaves.
    void Emit(int32_t count);
    void EmitParticle(const ParticleSystemParticle& particle);
    void EmitWithParams(const ParticleSystemEmitParams& params, int32_t count);

    // One frame: emitter velocity from the matrices, the delta scaled by the simulation speed and
    // cut into steps, emission over distance, the steps, then the bounds.
    void Update(const ParticleSystemUpdateContext& context, int flags, int64_t rayBudget);
    // The length of one step: the fixed timestep with kParticleSystemUpdateFixedStep, else dt cut
    // into equal steps no longer than the maximum particle timestep.
    static float GetParticleTimeStep(bool fixedStep, bool useUnscaledTime, float dt);
    static float SplitTimeStep(float dt, float maximum);
    // Eats accumulatedDt in steps of about step (coarser for a long backlog), moving the cycle
    // past the start delay, stopping a finished one-shot, simulating and emitting over time.
    void UpdateTimeSteps(const ParticleSystemUpdateContext& context, int flags, float step);
    // The next step with pending time left, the previous step taken, the regular step and the
    // cycle length: 1 s (or the cycle) above 10 s pending, 0.2 s (or the cycle) above 5 s, a
    // coarser previous step kept; else the regular step or what is left.
    static float ChooseTimeStep(float pending, float previous, float regular, float length);
    // One step for particles [first, count): modules, then ageing, motion and deaths.
    void SimulateParticles(size_t first, float dt, const ParticleSystemUpdateContext* context = nullptr);
    // Ages, moves and kills (deaths reach the context's death sub-emitters); a dead particle whose
    // per-particle trail outlives it stands still until its trail has no point left.
    void AgeAndIntegrate(size_t first, float dt, const ParticleSystemUpdateContext* context = nullptr);
    // The modules that follow the motion, from index from; trails not drawn per particle are
    // emptied, and sizes worked out here when a module needs them during the step.
    void UpdateModulesPost(size_t from, float dt);
    void ResetTrailData();
    // Whether the system's renderer draws mesh particles (the lights' size rule).
    bool DrawsMeshParticles() const;
    // Whether an enabled module reads sizes during the step (drag by size, collisions, lights
    // ranged by size, trails living by size, triggers); otherwise sizes are worked out once after
    // the steps and after each emission.
    bool NeedsSizeDuringSimulation() const;
    // The size over the lifetime, then the size by speed (told when the first ran), for
    // particles [first, end), each when enabled.
    void UpdateSizeModules(size_t first, size_t end);
    void UpdateModulesIncremental(size_t from, size_t to, const float dt[4], bool fullStep);
    // count new particles (the first rateCount spread over the step by the emission spacing) at
    // the cycle time, each with its share of a step of dt.
    void EmitParticles(uint64_t rateCount, uint64_t count, float cycleTime, float dt, float extraSteps);
    // The particles' box, reaching to the tails of stretched particles and the oldest trail points,
    // with a margin for their size (the size modules' largest factors, a mesh's extent, the
    // renderer's pivot); an empty system a tiny box at its origin. A system computed in closed
    // form instead gets the box its particles can reach over their whole life: the shape's region
    // along its directions at the start speeds, the fall by gravity and the forces' reach.
    void UpdateBounds();

    // Whether the settings and modules let a span be computed in closed form, particles rebuilt
    // from the emission history rather than stepped: local space, no stop action, no emission by
    // distance, none of the modules whose effect depends on the path taken (external forces,
    // limits, rotation by speed, collision, triggers, sub-emitters, noise, per-particle trails),
    // a constant gravity modifier, a finite lifetime, random placement along the shape's arc or
    // edge, and rotation, velocity and force curves that integrate in closed form (no orbits, no
    // per-frame force draws). Worked out at each restart; only such systems are culled.
    bool SupportsProcedural() const;
    // The closed-form path's emission in place of spawning: one record of what fits under
    // maxNumParticles together with the records already queued, at the cycle time, spread by the
    // emission spacing over emittingPart seconds.
    void QueueEmitReplay(uint64_t countOverTime, uint64_t total, float time, float emittingPart);
    // The closed-form span's end: every particle rebuilt from the records at its age (start
    // speed, gravity, then the rotation, velocity and force modules' closed forms, then sizes);
    // records whose particles are all dead go.
    void UpdateProcedural(const ParticleSystemUpdateContext& context);
    const dynamic_array<ParticleSystemEmitReplay>& GetEmitReplay() const { return m_EmitReplay; }
    // The largest factors the size and size-by-speed modules give each axis, times the mesh's size
    // when a mesh renderer is given.
    Vector3f SizeFactors(const ParticleSystemRenderer* meshRenderer) const;
    // Records of particles [first, first + count).
    static void ReadParticleRecords(const ParticleSystemParticles& particles, ParticleSystemParticle* records, size_t count, size_t first);
    // The colours the renderer draws, count of them: the particles' own tinted by the colour
    // modules, in linear space when asked; with sheetPositions (room for the count rounded up to
    // four) the texture-sheet module writes each particle's position along its sheet there.
    static void EvaluateRenderColorsAndUVs(const ParticleSystemModuleSet& modules, const ParticleSystemParticles& particles, ColorRGBA32* colours,
        bool convertToLinear, float* sheetPositions = nullptr);
    // The emitter's rigid body, in play with useRigidbodyForVelocity: the body on the object or
    // above it, unless kinematic, gives its velocity and the history of its position, so that the
    // emitter moves with the body plus its own motion relative to it. Main thread.
    void UpdateRigidbodyVelocity();
    // One frame of one system on the calling thread, as its job and the frame end run it: the
    // preparation, one update by deltaTime, then the main thread's finish.
    void UpdateFrame(float deltaTime);
    // The frame end's stop step: stopped, off the list, then the stop action.
    void FinishStopped(ParticleSystemManager& manager);
    // The frame end of every listed system, by the frame's game time (tests drive frames so).
    static void StepAll(float deltaTime);
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }

    // The transform's move and hierarchy interests, on while the system plays (or waits as a
    // sub-emitter), off once it is stopped or deactivated; switched only when they differ.
    void SetTransformInterest(bool on);
    bool HasTransformInterest() const;
    // playOnAwake here and in the systems below, depth first in child order, down each branch as
    // far as it carries systems. Run when the children of a playing system change.
    void SetPlayOnAwakeRecursive(bool playOnAwake);
    // The change system of the moves, turns and scales of playing systems' transforms (-1 before
    // the class is set up).
    static int32_t GetTRSInterestSystem();

    // Where the matrices come from: 1 for a shape that reads a renderer's transform (that path
    // comes with the shape's sources), 2 in custom space, 0 otherwise. With resolve, source takes
    // the custom transform when it resolves (it holds the own transform before the call).
    int GetTransformSource(Transform*& source, bool resolve) const;
    // The state's matrices, rotations and scales from the transforms, by space and scaling mode.
    void UpdateTransformData(int kind, Transform& own, Transform& source);
    // Both at once from the system's own transform; nothing without one.
    void UpdateTransformDataFromSource();

    // Room in the arrays for the particles the settings can keep alive at once, rounded up to 32,
    // before a cycle starts.
    void ReserveForPlay();
    // ⌈l (r + d)⌉ + B from the largest lifetime, rates and burst sums, in double: NaN counts as 0
    // and the result is at most 50000.
    double EstimateMaxParticles() const;

    int32_t GetParticleCount() const { return int32_t(m_Particles.array_size()); }
    // The record of the live particle at index, read from the storage.
    ParticleSystemParticle GetParticle(int32_t index) const;
    const ParticleSystemParticles& GetParticles() const { return m_Particles; }

    // Room for up to requested new particles under maxNumParticles: the arrays are grown and sized
    // so that the new block starts at the returned index, a multiple of four; requested becomes
    // what fits and firstNew the count they follow. A count already at or above the limit (it was
    // lowered) adds nothing and drops nobody. CompactParticles then closes the gap before the
    // block and sets the count to firstNew + added.
    static size_t ReserveForEmission(ParticleSystemParticles& particles, int32_t maxNumParticles, size_t& requested, size_t& firstNew);
    static void CompactParticles(ParticleSystemParticles& particles, size_t spawnStart, size_t firstNew, size_t added);
    // Moves the last particle into index and shortens count; the order of particles changes.
    // With a context, each of its death sub-emitters first receives the particle's death, from a
    // generator seeded by the system's emission state and the particle's seed.
    static void KillParticle(ParticleSystemParticles& particles, size_t index, size_t& count, const ParticleSystemUpdateContext* context = nullptr);
    // The event of kind raised by particle index for the context's sub-emitter subIndex of that
    // kind: a birth counts the child's particles due by distance and by time over the span, the
    // other kinds the child's first burst at the normalised time (none without bursts); the child
    // then receives them with the values the entry's bits inherit. emission holds the generator
    // and the carried fraction (a birth's accumulator). A system never emits into itself.
    void EmitSubEmitterFromParticle(const ParticleSystemUpdateContext& context, int32_t kind, uint32_t subIndex, size_t index,
        const ParticleSubEmitterTimes& times, ParticleSystemEmissionState& emission);
    // A parent's event spawns here from a frame facing along the parent's velocity, then the new
    // particles run fixed steps up to the event's age. Nothing for a count of 0, nor in play for
    // an event older than the start lifetime.
    void EmitFromParentEvent(const ParticleSystemUpdateContext* context, const ParticleSystemEmitEvent& event);
    // The optional groups that the enabled modules and the particle records need; before each
    // emission.
    void EnsureParticleArrays();
    void ClearParticles();
    void EnsureAxisOfRotation();

    // The main module's values as scripts set them. A non-finite multiplier is refused (the
    // previous value stays); start speed is kept within [-100000, 100000], start size within
    // [0, 100000].
    float GetStartSpeedMultiplier() const { return m_Modules.initial.startSpeed.scalar; }
    void SetStartSpeedMultiplier(float value);
    float GetStartSizeMultiplier() const { return m_Modules.initial.startSize.scalar; }
    void SetStartSizeMultiplier(float value);
    // Every mode colours the particles it emits; the system's time is 0 for now, so gradients
    // give their colour at 0.
    const MinMaxGradient& GetStartColor() const { return m_Modules.initial.startColor; }
    MinMaxGradient& GetStartColor() { return m_Modules.initial.startColor; }
    void SetStartColor(const MinMaxGradient& value);

    // Waits for the system's update job and finishes it on the main thread (not after a frame of
    // zero delta), then with waitForGeometryJobs for the frame's geometry jobs. Every script call,
    // binding write and renderer read runs it first. Main thread.
    void SyncJobs(bool waitForGeometryJobs);
    // SyncJobs without the geometry wait on every listed system (the renderer update's first step).
    static void SyncAll();
    // The main thread's part after the job: collision and trigger messages, the renderer's notices,
    // the interests of a stopped or expired culled system, and the position the next emitter
    // velocity starts from.
    void FinishUpdate();
    // The main-thread preparation of one update: matrices, the rigid body and, with an enabled
    // sub-module, the table of sub-emitters, filled into entries (which context then views).
    void PrepareUpdateContext(ParticleSystemUpdateContext& context, dynamic_array<ParticleSystemSubEmitterEntry>& entries);
    // One entry per sub-emitter of the enabled sub-module that resolves to another system, each
    // child marked as driven by its parent and given the arrays it emits into; two emit
    // accumulators at most for the birth kind.
    void SetupSubEmitterContext(dynamic_array<ParticleSystemSubEmitterEntry>& entries);
    // A sub-emitter's start in its parent's chain: an inactive one is left as it is; otherwise a
    // stopped one plays without emission of its own, and both join the frame step's list.
    void StartAsSubEmitter();
    // The job half of a frame: runs on a worker with the record the manager scheduled (on the main
    // thread for a chain that queries the physics scene).
    static void UpdateJob(void* jobData);
    bool IsUpdatePending() const { return m_UpdatePending; }
    void SetUpdatePending(bool pending) { m_UpdatePending = pending; }
    JobFence& GetUpdateFence() { return m_UpdateFence; }
    // The collision queries' state the manager keeps per system: the quality last seen, the frames
    // skipped between queries, the countdown to the next one and this frame's ray budget.
    int32_t& CollisionQuality() { return m_CollisionQuality; }
    int32_t& CollisionSkipFrames() { return m_CollisionSkipFrames; }
    int32_t& CollisionSkipCountdown() { return m_CollisionSkipCountdown; }
    int64_t GetRayBudget() const { return m_RayBudget; }
    void SetRayBudget(int64_t budget) { m_RayBudget = budget; }
    // The pushes the job's collision steps queued for rigid bodies, applied on the main thread.
    dynamic_array<ParticleForceRecord>& GetRaycastBatch() { return m_RaycastBatch; }
    // Whether the update queries the physics scene (world collisions or triggers), so that it
    // runs on the main thread and is done before the frame's forces are applied.
    bool MustFinishBeforeForces() const;
    float GetStartLifetime() const { return m_Modules.initial.startLifetime.scalar; }
    void SetStartLifetime(float value);
    float GetRateOverTime() const { return m_Modules.emission.rateOverTime.scalar; }
    void SetRateOverTime(float value);
    // The burst when it starts playing: burst slot 0, in use while the count is above 0.
    int32_t GetBurstCount() const;
    void SetBurstCount(int32_t value);
    void SetMaxParticles(int32_t value);

    // The system a sub-emitter entry names: none for ID 0 or an object of another class; an
    // object not in memory is loaded from its file first. Main thread.
    static ParticleSystem* ResolveSubEmitter(int32_t instanceID);

    // The main settings the bindings and scripts reach; each setter waits for the jobs first.
    // The simulation speed is kept within [0, 100]; the start delay's multiplier rebuilds its
    // fitted form.
    bool GetLooping() const { return m_Settings.looping; }
    void SetLooping(bool looping);
    float GetSimulationSpeed() const { return m_Settings.simulationSpeed; }
    void SetSimulationSpeed(float value);
    float GetStartDelayMultiplier() const { return m_Settings.startDelay.scalar; }
    void SetStartDelayMultiplier(float value);
    float GetDuration() const { return m_Settings.lengthInSec; }
    // The texture sheet's tiles: 1 by 1 unless the UV module is enabled.
    void GetUVTiles(int32_t& tilesX, int32_t& tilesY) const;
    // World collisions enabled, no frame to skip and an active object.
    bool QueriesWorldCollisionThisFrame() const;

    ParticleSystemSettings& GetSettings() { return m_Settings; }
    const ParticleSystemSettings& GetSettings() const { return m_Settings; }
    ParticleSystemState& GetState() { return m_State; }
    const ParticleSystemState& GetState() const { return m_State; }
    ParticleSystemModuleSet& GetModules() { return m_Modules; }
    const ParticleSystemModuleSet& GetModules() const { return m_Modules; }
    // The block of the modules and particles; a geometry job retains it while it reads them.
    ParticleSystemSharedData& GetSharedData() const { return *m_Shared; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Off the frame step's list, on the main thread.
    void Unlist();
    void List();
    // The module generators from the system's seed and the noise from its start (awake: the
    // modules' after-load calls); ResetModuleSeeds does so for the direct sub-emitters too, each
    // with its own seed.
    void SeedModules(bool awake);
    void ResetModuleSeeds();
    float MaxSubEmitterLifetime(float lifetime, dynamic_array<const ParticleSystem*>& path) const;
    // The two kinds of box UpdateBounds grows by the particles' size: over the live particles
    // (positions, stretched tails, trails), or ahead over the whole lifetime.
    void ParticleBounds(const ParticleRenderSettings* look, Vector3f& low, Vector3f& high) const;
    void ProceduralBounds(const ParticleRenderSettings* look, Vector3f& low, Vector3f& high) const;
    void RunUpdate(float deltaTime, int flags, int64_t rayBudget);
    // An automatic seed takes the manager's next number.
    void TakeAutomaticSeed();
    float EvaluateStartDelay() const;
    // Playing without emission of its own (module seeds reset for a new cycle unless a parent
    // drives it), its transforms watched.
    void RunWithoutOwnEmission();
    // The common start of script emission: a system on an active object that does not play runs
    // without emission of its own; the arrays the modules need exist.
    void PrepareScriptEmission();
    // The optional arrays a record's values need, turned on for the whole system.
    void EnsureArraysForRecord(const ParticleSystemParticle& particle);
    // Start values and the first partial step of [firstNew, count) from frame; the first
    // rateCount are spread over the step by spacing from offset, the others start at its
    // beginning. count is the number emitted (the shape spreads a burst over it). Particles of a
    // parent particle's event (fromParent) inherit its velocity, emitterVelocity, in any space.
    void SpawnParticles(size_t firstNew, size_t rateCount, float dt, float extraSteps, const Vector3f& emitterVelocity, const Matrix4x4f& frame,
        float spacing, float offset, uint64_t count, bool fromParent = false);
    // The start speed, then the inherit-velocity module's birth step with birthVelocity (the
    // emitter's own when null) when inherit is set.
    void ApplyStartSpeedAndInheritVelocity(size_t first, float normalizedTime, bool applyStartSpeed, bool inherit,
        const Vector3f* birthVelocity = nullptr);
    // What a script's record carries as the emitter's velocity: the emitter's in world space, none
    // otherwise.
    Vector3f EmitterVelocityAtBirth() const;
    // The spawn frame in simulation space: the identity in local space, the emitter otherwise.
    Matrix4x4f GetSpawnFrame() const;
    void WriteParticle(size_t index, const ParticleSystemParticle& particle);
    void SetStartScalar(MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)());
    // The enabled sub-module's collected sub-emitters, appended to visited.
    void AddSubEmitters(dynamic_array<ParticleSystem*>& visited) const;

    // stored settings; the start values live in the main and emission modules
    ParticleSystemSettings m_Settings;
    ParticleSystemState m_State;
    // The modules and particles live in the shared block, which geometry jobs keep while they run.
    ParticleSystemSharedData* m_Shared;
    ParticleSystemModuleSet& m_Modules;
    // state
    int32_t m_ManagerIndex = -1;
    int32_t m_PlayCount = 0;
    int32_t m_StopCount = 0;
    int32_t m_LastStopBehavior = kStopEmitting;
    ParticleSystemParticles& m_Particles;
    // The update job: written on the main thread only.
    JobFence m_UpdateFence;
    bool m_UpdatePending = false;
    int32_t m_CollisionQuality = 0;
    int32_t m_CollisionSkipFrames = 0;
    int32_t m_CollisionSkipCountdown = 0;
    int64_t m_RayBudget = 0;
    dynamic_array<ParticleForceRecord> m_RaycastBatch;
    // The context of the update running on this system (the job's or the caller's), null between
    // updates; the modules that read gathered data find it here during the steps.
    const ParticleSystemUpdateContext* m_UpdateContext = nullptr;
    // The closed-form path's emission history since the last clear, oldest first.
    dynamic_array<ParticleSystemEmitReplay> m_EmitReplay;
};
