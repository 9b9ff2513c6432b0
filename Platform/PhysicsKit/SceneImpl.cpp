/*
 * Runs a Bullet world as a scene that is stepped through tasks. simulate starts a step task, which
 * applies targets, damping and pushes, advances the world once, builds the reports and puts slow
 * bodies to sleep; fetchResults waits for the task and delivers the reports on the caller's
 * thread. A step must be fetched before the next can start. Actors enter and leave through AddCore
 * and RemoveCore, which keep the world, the scene's list and the core's back pointers in
 * agreement. The mutex and condition variable guard just the signal that a step is done.
 */
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/KitSceneCheck.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"
#include "Platform/PhysicsKit/RigidActorImpl.h"
#include "Platform/PhysicsKit/SceneWorld.h"
#include "Platform/PhysicsKit/ShapeImpl.h"

#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace physkit
{
namespace internal
{
SceneImpl::SceneImpl(PhysicsImpl& physics, const PxSceneDesc& desc)
    : m_Physics(physics), m_Desc(desc), m_TaskManager(desc.cpuDispatcher), m_StepTask(*this)
{
    // The configuration is borrowed from the physics object and handed back by the destructor. It
    // owns the manifold and algorithm pools that OrderWorldPools puts in order.
    m_Configuration = physics.TakeCollisionConfiguration();
    m_Dispatcher = WorldNew<btCollisionDispatcher>(m_Configuration);
    m_Broadphase = WorldNew<btDbvtBroadphase>();
    m_Solver = WorldNew<BodySolver>();
    m_World = WorldNew<FilteredWorld>(*this, m_Dispatcher, m_Broadphase, m_Solver, m_Configuration);
    m_World->setGravity(ToWorld(desc.gravity));
    // Islands one by one, so that each is solved with its own bodies' iteration counts.
    m_World->getSolverInfo().m_minimumSolverBatchSize = 1;
}

SceneImpl::~SceneImpl()
{
    // The world refers to the other parts, so it goes first and the rest follow in reverse order
    // of creation. The configuration is given back once nothing uses its pools.
    WorldDelete(m_World);
    WorldDelete(m_Solver);
    WorldDelete(m_Broadphase);
    WorldDelete(m_Dispatcher);
    m_Physics.KeepCollisionConfiguration(m_Configuration);
}

void SceneImpl::setGravity(const PxVec3& gravity)
{
    m_Desc.gravity = gravity;
    m_World->setGravity(ToWorld(gravity));
}

void SceneImpl::setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client)
{
    // Client 0 alone has a callback; a call for another client is ignored, and the getter gives
    // null for it.
    if (client == 0)
        m_Desc.simulationEventCallback = callback;
}

PxSimulationEventCallback* SceneImpl::getSimulationEventCallback(PxU32 client) const
{
    return client == 0 ? m_Desc.simulationEventCallback : nullptr;
}

PxU32 SceneImpl::getNbActors(PxU32 types) const
{
    PxU32 count = 0;
    // types is a bit mask, and an actor matches exactly one of the two bits, so asking for both
    // counts each actor once.
    for (PxU32 i = 0; i < m_Actors.Size(); ++i)
        if ((types & (m_Actors[i]->m_Dynamic ? eRIGID_DYNAMIC : eRIGID_STATIC)) != 0)
            ++count;
    return count;
}

PxU32 SceneImpl::addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool)
{
    if (m_Desc.broadPhaseType != eMBP)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::addBroadPhaseRegion: only the multi-box broad phase has regions.");
        return 0xFFFFFFFF;
    }
    m_Regions.PushBack(region);
    // The result is the region's index, starting at 0; 0xFFFFFFFF marks a refusal.
    return m_Regions.Size() - 1;
}

void SceneImpl::AddCore(ActorCore& core)
{
    // Bullet gives a body the world's gravity as it is added, so the actor's gravity flag is
    // applied after that and has the last word.
    m_World->addRigidBody(core.m_Body);
    core.m_Scene = this;
    core.m_World = m_World;
    core.ApplyGravityFlag();
    m_Actors.PushBack(&core);
    CheckRegistrations();
}

void SceneImpl::RemoveCore(ActorCore& core, bool wakeOnLostTouch)
{
    // m_DirtyBounds holds plain pointers, so a core that leaves must be taken out, or
    // ClearDirtyBounds would later write to an actor that may be gone.
    if (core.m_BoundsDirty)
    {
        m_DirtyBounds.Remove(&core);
        core.m_BoundsDirty = false;
    }
    // Touching pairs are ended while the body is still in the world and the core still knows its
    // scene; removing the body destroys its broadphase pairs.
    for (ShapeImpl* shape : core.m_Shapes)
        EndShapePairs(*shape, true, wakeOnLostTouch);
    m_World->removeRigidBody(core.m_Body);
    core.m_Scene = nullptr;
    core.m_World = nullptr;
    m_Actors.Remove(&core);
    // Ordering needs an empty manifold pool to achieve anything, and it is pointless unless a step
    // has run since the pools were last put in order.
    if ((m_ManifoldPoolStirred || m_AlgorithmPoolStirred) && m_Dispatcher->getNumManifolds() == 0)
        OrderWorldPools();
    CheckRegistrations();
}

namespace
{
// Hands the pool's elements out in address order again, as a new pool does; only a pool with
// every element free can be put back in order. False when the pool keeps its order.
bool OrderPool(btPoolAllocator& pool)
{
    // An element in use is not on the free list and could not take its place in the order.
    if (pool.getUsedCount() != 0)
        return false;
    // The pool is drained, sorted and refilled. Elements handed out as 3, 1, 2 are sorted to 1, 2,
    // 3 and freed as 3, 2, 1, so the next allocation gets 1.
    KitArray<void*> elements;
    bool listed = true;
    for (void* element = pool.allocate(0); element != nullptr; element = pool.allocate(0))
        if (!elements.PushBack(element))
        {
            // The element that did not fit goes back first and the listed ones follow in reverse,
            // which rebuilds the free list exactly as it was.
            pool.freeMemory(element);
            listed = false;
            break;
        }
    // Without room for the whole list the order stays as it was.
    if (listed)
        std::sort(elements.begin(), elements.end());
    // The last freed is handed out first.
    for (PxU32 i = elements.Size(); i-- > 0;)
        pool.freeMemory(elements[i]);
    return listed;
}
}

// A flag stays set when its pool could not be ordered, so a later removal tries again.
void SceneImpl::OrderWorldPools()
{
    if (m_ManifoldPoolStirred)
        m_ManifoldPoolStirred = !OrderPool(*m_Configuration->getPersistentManifoldPool());
    // Pairs whose boxes still overlap keep their algorithms without a manifold.
    if (m_AlgorithmPoolStirred)
        m_AlgorithmPoolStirred = !OrderPool(*m_Configuration->getCollisionAlgorithmPool());
}

PxU32 SceneImpl::GetContactManifoldCount() const
{
    return PxU32(m_Dispatcher->getNumManifolds());
}

const void* SceneImpl::GetContactManifold(PxU32 index) const
{
    // The index must be below GetContactManifoldCount.
    return m_Dispatcher->getManifoldByIndexInternal(int(index));
}

// Taking the body out and adding it again makes Bullet sort it by its current flags. The actor
// stays in m_Actors and its back pointers do not change.
void SceneImpl::Refile(ActorCore& core)
{
    m_World->removeRigidBody(core.m_Body);
    m_World->addRigidBody(core.m_Body);
}

void SceneImpl::FinishStep()
{
    // The flag is set under the mutex, so a waiter cannot miss the notification between testing
    // the flag and going to sleep.
    std::lock_guard<std::mutex> lock(m_StepMutex);
    m_StepDone = true;
    m_StepFinished.notify_all();
}

void SceneImpl::ClearDirtyBounds() const
{
    // Flag and list membership go together, so the flags are cleared while the list can still be
    // walked.
    for (ActorCore* core : m_DirtyBounds)
        core->m_BoundsDirty = false;
    m_DirtyBounds.Clear();
}

void SceneImpl::addActor(PxActor& actor)
{
    ActorCore& core = CoreOf(actor);
    if (core.m_Scene != nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::addActor: the actor is already in a scene.");
        return;
    }
    AddCore(core);
    // An awake body starts with the scene's full counter, whatever it had outside. One that was
    // put to sleep beforehand stays asleep.
    if (core.m_Dynamic && (core.m_Flags & eKINEMATIC) == 0 && core.m_Body->getActivationState() != ISLAND_SLEEPING)
        core.m_WakeCounter = m_Desc.wakeCounterResetValue;
}

void SceneImpl::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    ActorCore& core = CoreOf(actor);
    // This also refuses an actor that is in no scene, whose pointer is null.
    if (core.m_Scene != this)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::removeActor: the actor is not in this scene.");
        return;
    }
    RemoveCore(core, wakeOnLostTouch);
}

void SceneImpl::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    // Starting from a fresh record keeps the caller's old counts out of the sums.
    stats = PxSimulationStatistics();
    for (PxU32 i = 0; i < m_Actors.Size(); ++i)
    {
        const ActorCore& core = *m_Actors[i];
        if (!core.m_Dynamic)
        {
            ++stats.nbStaticBodies;
            continue;
        }
        ++stats.nbDynamicBodies;
        // Sleeping bodies count in nbDynamicBodies but in neither active total.
        if (core.m_Body->getActivationState() == ISLAND_SLEEPING)
            continue;
        if ((core.m_Flags & eKINEMATIC) != 0)
            ++stats.nbActiveKinematicBodies;
        else
            ++stats.nbActiveDynamicBodies;
    }
}

void SceneImpl::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (m_StepPending)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::simulate: the last step has not been fetched; call fetchResults first.");
        return;
    }
    // The negated comparison refuses NaN along with zero and negative times.
    if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the elapsed time must be positive and finite.");
        return;
    }
    // Everything the task reads is set before its reference is dropped, because from then on it
    // may run on another thread. Resetting m_StepDone later could wipe out the signal of a step
    // that had already finished.
    m_StepPending = true;
    m_StepDone = false;
    m_StepTask.m_Step = elapsedTime;
    m_StepTask.setContinuation(m_TaskManager, completionTask);
    m_StepTask.removeReference();
}

bool SceneImpl::fetchResults(bool block, PxU32* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    // False means there was nothing to fetch or, without block, that the step is still running; in
    // the second case it stays pending and can be polled again.
    if (!m_StepPending)
        return false;
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        if (!block && !m_StepDone)
            return false;
        // The predicate covers both a step that finished before the wait and a spurious wakeup.
        m_StepFinished.wait(lock, [this] { return m_StepDone; });
    }
    m_StepPending = false;
    // The lock has been released by now, so the callbacks do not run under the step mutex.
    DeliverReports();
    return true;
}

namespace
{
// The actors' cores and bodies are rarely in the cache when a step starts: the loops over them
// ask for a core a few actors ahead and for the parts of its body they read a little later.
constexpr PxU32 kCoresAhead = 8;
// Shorter than the core distance because the body pointer is read from the core: core 8 is
// requested at i = 0 and its body at i = 4, when the core should have arrived.
constexpr PxU32 kBodiesAhead = 4;

// Tuned on bench/PhysicsBenchmarks.cpp (FixedStep1000).
void PrefetchActorsAhead(const KitArray<ActorCore*>& actors, PxU32 i)
{
    // Both distances are tested against the size, so the last few actors simply request nothing.
    if (i + kCoresAhead < actors.Size())
        __builtin_prefetch(actors[i + kCoresAhead]);
    if (i + kBodiesAhead < actors.Size())
        if (const btRigidBody* body = actors[i + kBodiesAhead]->m_Body)
        {
            __builtin_prefetch(&body->getWorldTransform());
            __builtin_prefetch(&body->getLinearVelocity());
            __builtin_prefetch(&body->getAngularVelocity());
            __builtin_prefetch(&body->getInvInertiaDiagLocal());
        }
}
}

void SceneImpl::RunStep(PxReal step)
{
    const PxU32 actorCount = m_Actors.Size();
    for (PxU32 i = 0; i < actorCount; ++i)
    {
        PrefetchActorsAhead(m_Actors, i);
        ActorCore* core = m_Actors[i];
        if (!core->m_Dynamic)
            continue;
        btRigidBody& body = *core->m_Body;
        if ((core->m_Flags & eKINEMATIC) != 0)
        {
            // The target is an actor pose, while Bullet keeps a body's frame at its centre of
            // mass, hence the product with m_CMass. A target lasts for one step.
            if (core->m_HasTarget)
            {
                // Only the current frame moves: the world derives the body's velocity over the
                // step from the frame it had before, so what the body sweeps into is pushed.
                body.setWorldTransform(ToWorld(core->m_Target) * ToWorld(core->m_CMass));
                core->m_HasTarget = false;
            }
            continue;
        }
        if (body.getActivationState() == ISLAND_SLEEPING)
            continue;
        // Dividing by 1 + step * damping can slow a body but never reverse it, however large the
        // damping. With a step of 0.02 and a damping of 5 the factor is 1 / 1.1, about 0.91.
        if (core->m_LinearDamping > 0.0f)
            body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + step * core->m_LinearDamping)));
        if (core->m_AngularDamping > 0.0f)
            body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + step * core->m_AngularDamping)));
        if (!core->m_HasPush)
            continue;
        // Impulses and velocity changes are applied here in full: an impulse of 6 on a mass of 2
        // adds 3. Forces and torques are handed to Bullet, which scales them by the step length.
        const float inverseMass = body.getInvMass();
        body.setLinearVelocity(body.getLinearVelocity() + core->m_Impulse * inverseMass + core->m_VelocityChange);
        body.setAngularVelocity(body.getAngularVelocity() + body.getInvInertiaTensorWorld() * core->m_TorqueImpulse +
                                core->m_AngularVelocityChange);
        body.applyCentralForce(core->m_Force);
        body.applyTorque(core->m_Torque);
        core->ClearPushes();
    }

    // One step of exactly this length: no substeps and no interpolated motion states.
    ++m_StepNumber;
    // The step may take and return elements in any order, so both pools count as disordered until
    // OrderWorldPools succeeds.
    m_ManifoldPoolStirred = m_AlgorithmPoolStirred = true;
    m_World->stepSimulation(step, 0, step);
    // The step brought every box up to date before the solver moved the bodies.
    ClearDirtyBounds();
    // The bodies have moved since their boxes were computed, so queries must not rely on those
    // boxes.
    m_QueryBoundsStale = true;
    BuildReports();

    for (PxU32 i = 0; i < m_Actors.Size(); ++i)
    {
        PrefetchActorsAhead(m_Actors, i);
        ActorCore* core = m_Actors[i];
        if (!core->m_Dynamic || (core->m_Flags & eKINEMATIC) != 0)
            continue;
        btRigidBody& body = *core->m_Body;
        if (body.getActivationState() == ISLAND_SLEEPING)
            continue;
        // The spin is limited by scaling, which keeps its axis: a speed of 14 with a limit of 7 is
        // halved. A limit of 0 stops the spin.
        btVector3 angular = body.getAngularVelocity();
        const float speed = angular.length();
        if (speed > core->m_MaxAngularVelocity && speed > 0.0f)
        {
            angular *= core->m_MaxAngularVelocity / speed;
            body.setAngularVelocity(angular);
        }
        // Kinetic energy per unit mass; below the threshold for the whole wake counter, it sleeps.
        const btVector3 linear = body.getLinearVelocity();
        // The angular velocity is turned into the body's frame, where the inertia is diagonal. An
        // axis with zero inverse inertia cannot turn and is left out, which also avoids dividing
        // by zero.
        const btVector3 inverseInertia = body.getInvInertiaDiagLocal();
        const btVector3 local = body.getWorldTransform().getBasis().transpose() * angular;
        float rotation = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            if (inverseInertia[axis] > 0.0f)
                rotation += local[axis] * local[axis] / inverseInertia[axis];
        const float energy = 0.5f * (linear.length2() + rotation * body.getInvMass());
        // With a counter of 0.4 and steps of 0.1 a body must stay slow for about four steps in a
        // row; one step at or above the threshold refills the counter. A threshold of 0 keeps a
        // body awake, as the energy is never negative.
        if (energy < core->m_SleepThreshold)
        {
            core->m_WakeCounter -= step;
            if (core->m_WakeCounter <= 0.0f)
            {
                core->m_WakeCounter = 0.0f;
                // The remaining motion is cleared so that the body does not resume it on waking.
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
                body.forceActivationState(ISLAND_SLEEPING);
            }
        }
        else
            core->m_WakeCounter = m_Desc.wakeCounterResetValue;
    }
}

void StepTask::run()
{
    m_Scene.RunStep(m_Step);
}

void StepTask::release()
{
    // The continuation goes first: a waiter that sees the step finished may start the next one.
    PxBaseTask* continuation = mCont;
    // The pointer is copied and cleared before the task is signalled as finished, since the next
    // simulate sets it anew. A step without a completion task has null here.
    mCont = nullptr;
    if (continuation != nullptr)
        continuation->removeReference();
    m_Scene.FinishStep();
}

void SceneImpl::release()
{
    // A running step still uses the actors and the world, so it is waited for, and its reports are
    // delivered, before anything is taken apart.
    if (m_StepPending)
        fetchResults(true, nullptr);
    // RemoveCore shrinks the list, so the size is read again each round. The actors are only
    // detached; they stay in the physics object's list and can join another scene.
    while (m_Actors.Size() != 0)
        RemoveCore(*m_Actors[m_Actors.Size() - 1]);
    m_Physics.m_Scenes.Remove(this);
    DeleteObject(this);
}

void SceneImpl::CheckRegistrations() const
{
#if ZELKO_ENABLE_ASSERTS
    // A mismatch is reported and the program goes on.
    std::string problem;
    if (!internal::ValidateKitScene(internal::RecordOfScene(*this), problem))
        KIT_REPORT(eINTERNAL_ERROR, "PxScene: the scene's registrations are inconsistent: %s.", problem.c_str());
#endif
}

KitSceneRecord RecordOfScene(const PxScene& scene)
{
    // Copies the links between scene, actors, shapes and physics object as they stand, without
    // judging them; ValidateKitScene does the comparing. The set spares a search of the whole
    // physics list for each actor.
    const SceneImpl& impl = static_cast<const SceneImpl&>(scene);
    std::unordered_set<const void*> known;
    for (PxU32 i = 0; i < impl.m_Physics.m_Actors.Size(); ++i)
        known.insert(impl.m_Physics.m_Actors[i]);
    KitSceneRecord record;
    record.scene = &impl;
    record.world = impl.m_World;
    for (PxU32 i = 0; i < impl.m_Actors.Size(); ++i)
    {
        const ActorCore& core = *impl.m_Actors[i];
        KitSceneRecord::Actor actor;
        actor.core = &core;
        actor.scene = core.m_Scene;
        actor.world = core.m_World;
        actor.inPhysics = known.count(&core) != 0;
        actor.boundsDirty = core.m_BoundsDirty;
        for (PxU32 j = 0; j < core.m_Shapes.Size(); ++j)
            actor.shapeActors.push_back(core.m_Shapes[j]->m_Actor);
        record.actors.push_back(std::move(actor));
    }
    // The list is recorded apart from the actors' own boundsDirty flags, so that a disagreement
    // between the two can show.
    for (PxU32 i = 0; i < impl.m_DirtyBounds.Size(); ++i)
        record.dirtyBounds.push_back(impl.m_DirtyBounds[i]);
    return record;
}
}
}
