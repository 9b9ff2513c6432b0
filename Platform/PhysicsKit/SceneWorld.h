#pragma once
// The world underneath a scene: the dynamics world whose narrow-phase results pass the scene's
// pair filter before the solver sees them, and the solver that applies the kit's per-body
// iteration counts and depenetration limits. Both run inside the scene's step.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

namespace physkit
{
namespace internal
{
class ActorCore;
class SceneImpl;

// The dynamics world whose narrow-phase results pass the scene's pair filter before the solver
// sees them.
class FilteredWorld final : public btDiscreteDynamicsWorld
{
public:
    FilteredWorld(SceneImpl& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration);
    void performDiscreteCollisionDetection() override;
    SceneImpl& m_Scene;
};

// The solver with the kit's per-body settings: each island is solved alone, with as many passes
// as its most demanding body asks (its position and velocity iteration counts together, since the
// library's passes do both), and no body of a contact is pushed out of a penetration faster than
// its maximum depenetration velocity.
class BodySolver final : public btSequentialImpulseConstraintSolver
{
public:
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;

protected:
    void convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info) override;

private:
    static constexpr btScalar kNoDepenetrationLimit = btScalar(1e30);

    // The core of a body the solver moves: dynamic and not kinematic.
    static const ActorCore* SimulatedCore(const btCollisionObject* object);

    btScalar DepenetrationLimit(int solverBody) const;

    // Whether a body of the group being solved limits its depenetration speed; outside a group
    // every contact is checked. A group's solver bodies are its bodies and bodies that never limit
    // (static, kinematic), so a group without a limit leaves the contacts as the library made them.
    bool m_GroupHasDepenetrationLimit = true;
};
}
}
