#pragma once
// A scene: its world, the actors in it (each listed once, naming the scene back), its contact
// pairs and reports, and the step. simulate hands one step to the CPU dispatcher; fetchResults
// waits for it and delivers the reports on the caller's thread; nothing else may touch the scene
// between the two except queries, which wait for the step. Actors whose pose was set are listed
// so the next query or step brings their boxes up to date. The program's thread.
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/SceneReports.h"

#include <condition_variable>
#include <mutex>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;

namespace physkit
{
namespace internal
{
class ActorCore;
class BodySolver;
class PhysicsImpl;
class SceneImpl;

class TaskManagerImpl final : public PxTaskManager
{
public:
    explicit TaskManagerImpl(PxCpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const override { return m_Dispatcher; }
    void submitTask(PxBaseTask& task) override { m_Dispatcher->submitTask(task); }
    PxCpuDispatcher* m_Dispatcher;
};

class StepTask final : public PxLightCpuTask
{
public:
    explicit StepTask(SceneImpl& scene) : m_Scene(scene) {}
    void run() override;
    const char* getName() const override { return "physkit.simulate"; }
    void release() override;

    SceneImpl& m_Scene;
    PxReal m_Step = 0.0f;
};

class SceneImpl final : public PxScene
{
public:
    SceneImpl(PhysicsImpl& physics, const PxSceneDesc& desc);
    ~SceneImpl() override;

    void release() override;
    void setGravity(const PxVec3& gravity) override;
    PxVec3 getGravity() const override { return m_Desc.gravity; }
    void setBounceThresholdVelocity(PxReal velocity) override { m_Desc.bounceThresholdVelocity = velocity; }
    PxReal getBounceThresholdVelocity() const override { return m_Desc.bounceThresholdVelocity; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client) override;
    PxSimulationEventCallback* getSimulationEventCallback(PxU32 client) const override;
    void getSimulationStatistics(PxSimulationStatistics& stats) const override;
    PxU32 getNbActors(PxU32 types) const override;
    PxTaskManager* getTaskManager() const override { return const_cast<TaskManagerImpl*>(&m_TaskManager); }
    PxCpuDispatcher* getCpuDispatcher() const override { return m_Desc.cpuDispatcher; }
    PxU32 getFlags() const override { return m_Desc.flags; }
    PxU32 addBroadPhaseRegion(const PxBroadPhaseRegion& region, bool) override;
    PxU32 getNbBroadPhaseRegions() const override { return m_Regions.Size(); }
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool) override;
    bool fetchResults(bool block, PxU32* errorState) override;
    const PxSceneDesc& getDescription() const override { return m_Desc; }
    PxPhysics& getPhysics() override { return m_Physics; }
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxU32 hitFlags,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall) const override;

    void AddCore(ActorCore& core);
    void RemoveCore(ActorCore& core, bool wakeOnLostTouch = true);
    // Where assertions are on, a broken registration is reported as an internal error naming the
    // rule (KitSceneCheck).
    void CheckRegistrations() const;

    // ---- Pairs and reports (SceneReports.cpp, with the pair table's lookups) ----
    // Inside the step: filters the narrow phase's points and notes the touches.
    void FilterContacts();
    // Inside the step, after the solver: this step's reports from the touches of two steps.
    void BuildReports();
    // On the program's thread: the shape's pairs end now, reported at the next fetch.
    void EndShapePairs(ShapeImpl& shape, bool actorRemoved, bool wakeOnLostTouch);
    void AppendEndReport(const PairState& pair, PxU32 removedFlags, bool actorRemoved);
    void DeliverReports();
    // The body's broad-phase entry follows a changed shape or kinematic state.
    void Refile(ActorCore& core);
    void RunStep(PxReal step);
    void FinishStep();

    PhysicsImpl& m_Physics;
    PxSceneDesc m_Desc;
    TaskManagerImpl m_TaskManager;
    StepTask m_StepTask;
    btDefaultCollisionConfiguration* m_Configuration = nullptr;
    btCollisionDispatcher* m_Dispatcher = nullptr;
    btBroadphaseInterface* m_Broadphase = nullptr;
    BodySolver* m_Solver = nullptr;
    btDiscreteDynamicsWorld* m_World = nullptr;
    KitArray<ActorCore*> m_Actors;
    KitArray<PxBroadPhaseRegion> m_Regions;
    KitArray<PairState> m_Pairs;
    // Open addressing over m_Pairs: index + 1, 0 for an empty slot; a power of two in size.
    KitArray<PxU32> m_PairIndex;
    KitArray<StepPoint> m_StepPoints;
    KitArray<ContactReport> m_ContactReports;
    KitArray<PxContactPairPoint> m_ReportPoints;
    KitArray<PxTriggerPair> m_TriggerReports;
    // Pairs ended by removed shapes and actors, from the program's thread until the next fetch.
    KitArray<ContactReport> m_EndContactReports;
    KitArray<PxTriggerPair> m_EndTriggerReports;
    PxU32 m_StepNumber = 0;
    bool m_StepPending = false;
    std::mutex m_StepMutex;
    std::condition_variable m_StepFinished;
    bool m_StepDone = false;
    // The world's boxes of moving bodies date from before the solver moved them; the first query
    // after a step brings them up to date.
    mutable bool m_QueryBoundsStale = false;
    // Actors whose pose was set since their box was last brought up to date.
    mutable KitArray<ActorCore*> m_DirtyBounds;
    void RefreshQueryBounds() const;
    void ClearDirtyBounds() const;

    // The world keeps its contact manifolds and pair algorithms in pools that hand out the element
    // freed last first: after pairs came and went in any order, a new scene's contacts would lie
    // scattered over the pools, and the step walks them one after another. Once the last contact
    // is gone (an actor left and no manifold remains), each pool with nothing in use is put back
    // in address order. Both are stirred by every step.
    bool m_ManifoldPoolStirred = false;
    bool m_AlgorithmPoolStirred = false;
    void OrderWorldPools();
    // The world's contact manifolds in its order, by address (for checks of their memory).
    PxU32 GetContactManifoldCount() const;
    const void* GetContactManifold(PxU32 index) const;
};
}
}
