/*
 * Ties the scene's rules into Bullet's simulation step. The world filters contacts between
 * collision detection and solving, and the solver adds iteration counts per group and a cap on the
 * speed at which bodies are pushed out of each other. solveGroup scans the bodies and sets
 * m_GroupHasDepenetrationLimit before it calls the base class, which in turn calls
 * convertContacts, where the flag is read.
 */
#include "Platform/PhysicsKit/SceneWorld.h"
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/SceneImpl.h"

#include <algorithm>

namespace physkit
{
namespace internal
{
FilteredWorld::FilteredWorld(SceneImpl& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
{
}

void FilteredWorld::performDiscreteCollisionDetection()
{
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    // Has to follow the base call, which refreshes the manifolds, and precede the solver, which
    // would otherwise act on rejected points.
    m_Scene.FilterContacts();
}

btScalar BodySolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                                btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                                btIDebugDraw* debugDrawer, btDispatcher* dispatcher)
{
    int iterations = 0;
    m_GroupHasDepenetrationLimit = false;
    for (int i = 0; i < numBodies; ++i)
        if (const ActorCore* core = SimulatedCore(bodies[i]))
        {
            // The most demanding body decides for its group: sums of 4 + 1 and 8 + 1 give 9
            // iterations. With no simulated body the value in info stands.
            iterations = std::max(iterations, int(core->m_PositionIterations + core->m_VelocityIterations));
            if (btScalar(core->m_MaxDepenetrationVelocity) < kNoDepenetrationLimit)
                m_GroupHasDepenetrationLimit = true;
        }
    btContactSolverInfo groupInfo = info;
    if (iterations > 0)
        groupInfo.m_numIterations = iterations;
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                                            numConstraints, groupInfo, debugDrawer, dispatcher);
    // Outside a group scan the flag stays true, so convertContacts checks the contacts rather than
    // skipping them.
    m_GroupHasDepenetrationLimit = true;
    return result;
}

void BodySolver::convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info)
{
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, numManifolds, info);
    if (!m_GroupHasDepenetrationLimit)
        return;
    const btScalar inverseStep = btScalar(1) / info.m_timeStep;
    for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i)
    {
        btSolverConstraint& constraint = m_tmpSolverContactConstraintPool[i];
        // The stricter of the two bodies wins; static and kinematic bodies set no limit.
        const btScalar limit = std::min(DepenetrationLimit(constraint.m_solverBodyIdA),
                                        DepenetrationLimit(constraint.m_solverBodyIdB));
        const btManifoldPoint* point = static_cast<const btManifoldPoint*>(constraint.m_originalContactPoint);
        if (point == nullptr || !(limit < kNoDepenetrationLimit))
            continue;
        // The library's recovery speed for this contact: the penetration (past the slop) over the
        // step, scaled by the error reduction of whichever of its two paths the contact takes.
        const btScalar penetration = point->getDistance() + info.m_linearSlop;
        if (penetration >= btScalar(0))
            continue;
        const bool split = info.m_splitImpulse && penetration <= info.m_splitImpulsePenetrationThreshold;
        // For example, a penetration of -0.05 with an error reduction of 0.2 and a step of 1/60
        // gives 0.05 * 0.2 * 60 = 0.6. Under a limit of 0.5, the excess speed is 0.1.
        const btScalar recovery = -penetration * (split ? info.m_erp2 : info.m_erp) * inverseStep;
        if (recovery <= limit)
            continue;
        // The right-hand sides hold impulses, so the excess speed is scaled by the inverse of the
        // constraint's diagonal before it is subtracted.
        const btScalar excess = (recovery - limit) * constraint.m_jacDiagABInv;
        if (split)
            constraint.m_rhsPenetration -= excess;
        else
            constraint.m_rhs -= excess;
    }
}

const ActorCore* BodySolver::SimulatedCore(const btCollisionObject* object)
{
    const ActorCore* core = object != nullptr ? static_cast<const ActorCore*>(object->getUserPointer()) : nullptr;
    if (core == nullptr || !core->m_Dynamic || (core->m_Flags & eKINEMATIC) != 0)
        return nullptr;
    return core;
}

btScalar BodySolver::DepenetrationLimit(int solverBody) const
{
    if (solverBody < 0 || solverBody >= m_tmpSolverBodyPool.size())
        return kNoDepenetrationLimit;
    const ActorCore* core = SimulatedCore(m_tmpSolverBodyPool[solverBody].m_originalBody);
    return core != nullptr ? btScalar(core->m_MaxDepenetrationVelocity) : kNoDepenetrationLimit;
}
}
}
