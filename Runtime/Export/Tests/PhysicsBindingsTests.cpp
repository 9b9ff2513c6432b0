/*
 * Exercises the physics internal calls and the managed Physics overloads against a real kit scene,
 * checking results on the kit actor as well as on the engine component. The fixture owns a physics
 * manager with gravity off and a small set of objects, so a velocity change can be traced to the
 * push that caused it. Transform, component and kit actor each hold a position, and many tests
 * turn on which of them has been updated and whether a simulation step is needed first. The query
 * fixture lines the same colliders up along one ray, which lets a test tell by distance, layer
 * mask and trigger setting what a query should return. The fixture's fields must point at live
 * objects when a test ends, because teardown destroys through them.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
using ZelkoEngine::Bounds;
using ZelkoEngine::Quaternion;
using ZelkoEngine::Vector3;
typedef ZelkoEngine::Ray ManagedRay;
// A hit names its collider by instance ID, not by pointer, which is why the tests compare
// m_Collider with GetInstanceID().
typedef ZelkoEngine::RaycastHit ManagedHit;

// Calls with the _Injected suffix pass structs by pointer, results included: the caller supplies
// the storage for the return value.
ManagedInternalCall<void(ScriptingObjectPtr, Vector3*)> s_GetVelocity("ZelkoEngine.Rigidbody::get_velocity_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*)> s_SetVelocity("ZelkoEngine.Rigidbody::set_velocity_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, Vector3*)> s_GetAngularVelocity(
    "ZelkoEngine.Rigidbody::get_angularVelocity_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<float(ScriptingObjectPtr)> s_GetMass("ZelkoEngine.Rigidbody::get_mass()");
ManagedInternalCall<void(ScriptingObjectPtr, float)> s_SetMaxAngularVelocity("ZelkoEngine.Rigidbody::set_maxAngularVelocity(System.Single)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*)> s_MovePosition("ZelkoEngine.Rigidbody::MovePosition_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Quaternion*)> s_MoveRotation(
    "ZelkoEngine.Rigidbody::MoveRotation_Injected(ZelkoEngine.Quaternion&)");
// The mode is a plain integer here, so a test can also send values that name no mode, such as 99
// or -1.
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*, int32_t)> s_AddForce(
    "ZelkoEngine.Rigidbody::AddForce_Injected(ZelkoEngine.Vector3&,ZelkoEngine.ForceMode)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*, int32_t)> s_AddTorque(
    "ZelkoEngine.Rigidbody::AddTorque_Injected(ZelkoEngine.Vector3&,ZelkoEngine.ForceMode)");
ManagedInternalCall<void(ScriptingObjectPtr, float, const Vector3*, float, float, int32_t)> s_AddExplosionForce(
    "ZelkoEngine.Rigidbody::AddExplosionForce_Injected(System.Single,ZelkoEngine.Vector3&,System.Single,System.Single,ZelkoEngine.ForceMode)");
ManagedInternalCall<void(ScriptingObjectPtr, Bounds*)> s_GetBounds("ZelkoEngine.Collider::get_bounds_Injected(ZelkoEngine.Bounds&)");
ManagedInternalCall<int32_t(ScriptingObjectPtr, const Vector3*)> s_Move("ZelkoEngine.CharacterController::Move_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, Vector3*)> s_GetControllerVelocity(
    "ZelkoEngine.CharacterController::get_velocity_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<bool(ScriptingObjectPtr)> s_IsGrounded("ZelkoEngine.CharacterController::get_isGrounded()");
ManagedInternalCall<void(Vector3*)> s_GetGravity("ZelkoEngine.Physics::get_gravity_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, ScriptingObjectPtr, int32_t)> s_IgnoreCollision(
    "ZelkoEngine.Physics::IgnoreCollision(ZelkoEngine.Collider,ZelkoEngine.Collider,System.Boolean)");
// After the ray come the distance limit, the layer mask and the trigger setting. For the last, 0
// follows the manager's switch, 1 skips triggers and 2 includes them whatever the switch says.
ManagedInternalCall<bool(const ManagedRay*, float, int32_t, int32_t)> s_RaycastTest(
    "ZelkoEngine.Physics::Query_RaycastTest_Injected(ZelkoEngine.Ray&,System.Single,System.Int32,ZelkoEngine.QueryTriggerInteraction)");
// The hit record sits between the distance and the mask, unlike in the test-only variant above.
ManagedInternalCall<bool(const ManagedRay*, float, ManagedHit*, int32_t, int32_t)> s_Raycast(
    "ZelkoEngine.Physics::Internal_Raycast_Injected(ZelkoEngine.Ray&,System.Single,ZelkoEngine.RaycastHit&,System.Int32,ZelkoEngine.QueryTriggerInteraction)");
ManagedInternalCall<ScriptingArrayPtr(const ManagedRay*, float, int32_t, int32_t)> s_RaycastAll(
    "ZelkoEngine.Physics::Internal_RaycastAll_Injected(ZelkoEngine.Ray&,System.Single,System.Int32,ZelkoEngine.QueryTriggerInteraction)");
ManagedInternalCall<ScriptingArrayPtr(const Vector3*, float, int32_t, int32_t)> s_OverlapSphere(
    "ZelkoEngine.Physics::OverlapSphere_Injected(ZelkoEngine.Vector3&,System.Single,System.Int32,ZelkoEngine.QueryTriggerInteraction)");

// In two's complement -5 is ~4, all bits set but bit 2; the mask has one bit per layer, and 1 << 2
// is 4.
const int32_t kDefaultRayMask = -5; // every layer but layer 2

// The tolerance is absolute and applies to each component, so it absorbs the rounding of a
// simulation step at the small values used here.
void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// A physics manager in its slot; a ball (rigid body and sphere collider) at (1, 2, 3); a wall
// collider, a trigger collider and a collider on layer 2; a character controller.
class PhysicsBindingsTest : public ::testing::Test
{
protected:
    // The manager goes into its slot before any physics component is created, and TearDown takes
    // things apart the other way round. Gravity is set to zero so that a step changes a velocity
    // only through what the test applied.
    void SetUp() override
    {
        RegisterAllInternalCalls();
        manager = CreateObject<PhysicsManager>();
        SetManagerInTable(kPhysicsManagerSlot, manager);
        manager->SetGravity(Vector3f(0, 0, 0));
        // The component names are a variable argument list, and the closing nullptr ends it.
        ballObject = CreateGameObject("Ball", true, "Transform", "Rigidbody", "SphereCollider", nullptr);
        ballObject->GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
        ball = ballObject->QueryComponent<Rigidbody>();
        // Setting the transform does not by itself place the body; this carries the new position
        // over to it.
        ball->TeleportToTransform();
        ballCollider = ballObject->QueryComponent<SphereCollider>();
        // The wall, the trigger, the layer 2 collider and the walker are not placed here, so they
        // overlap. Tests that need them apart move them first.
        wall = MakeCollider("Wall");
        trigger = MakeCollider("Trigger");
        trigger->SetIsTrigger(true);
        hiddenLayer = MakeCollider("Layer2");
        hiddenLayer->GetGameObject().SetLayer(2);
        // Layers are set before colliders exist in loaded scenes; here the shape is told.
        hiddenLayer->OnLayersChanged();
        controllerObject = CreateGameObject("Walker", true, "Transform", "CharacterController", nullptr);
        controller = controllerObject->QueryComponent<CharacterController>();
    }
    // Goes through the collider fields to reach their game objects, so a test that destroys one of
    // these objects has to put a live replacement into the field. The objects go before the
    // manager, and the slot is emptied before the manager is deleted.
    void TearDown() override
    {
        for (GameObject* gameObject : {ballObject, &wall->GetGameObject(), &trigger->GetGameObject(),
                                       &hiddenLayer->GetGameObject(), controllerObject})
            DestroyObjectImmediately(gameObject);
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(manager);
    }

    static SphereCollider* MakeCollider(const char* name)
    {
        return CreateGameObject(name, true, "Transform", "SphereCollider", nullptr)->QueryComponent<SphereCollider>();
    }
    // Asking again for the same object gives the same wrapper, and tests rely on that when they
    // compare wrappers by pointer.
    static ScriptingObjectPtr Wrap(Object* object) { return GetOrCreateScriptingWrapper(object); }
    // The ball's velocity change over one kit step without gravity.
    Vector3f StepAndGetVelocityChange(float seconds = 0.02f)
    {
        // Returning a difference makes the result independent of the ball's speed beforehand. For
        // a force the result grows with the step length; for an impulse it does not.
        const Vector3f before = ball->GetVelocity();
        manager->Simulate(seconds);
        return ball->GetVelocity() - before;
    }
    // Back at (1, 2, 3) at rest.
    void ResetBall()
    {
        ballObject->GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
        ball->TeleportToTransform();
        ball->SetVelocity(Vector3f::zero);
    }
    // Reads the kit's pose rather than the transform, which shows whether a move has reached the
    // simulation or is still waiting for a step.
    Vector3f ActorPosition() const
    {
        const physkit::PxVec3 p = ball->GetActor()->getGlobalPose().p;
        return Vector3f(p.x, p.y, p.z);
    }

    PhysicsManager* manager = nullptr;
    GameObject* ballObject = nullptr;
    Rigidbody* ball = nullptr;
    SphereCollider* ballCollider = nullptr;
    SphereCollider* wall = nullptr;
    SphereCollider* trigger = nullptr;
    SphereCollider* hiddenLayer = nullptr;
    GameObject* controllerObject = nullptr;
    CharacterController* controller = nullptr;
};

// Filters the whole call table by class prefix. The prefixes end in "::" and are matched from the
// start of the name, so "ZelkoEngine.Collider::" does not pick up other classes whose names
// contain "Collider".
TEST_F(PhysicsBindingsTest, EveryPhysicsCallIsBoundAndNoLongerPending)
{
    const char* const prefixes[] = {"ZelkoEngine.Rigidbody::", "ZelkoEngine.Collider::", "ZelkoEngine.CharacterController::",
                                    "ZelkoEngine.Physics::"};
    size_t bound = 0;
    for (size_t i = 0; i < GetAllInternalCallCount(); ++i)
        for (const char* prefix : prefixes)
            if (strncmp(GetAllInternalCallName(i), prefix, strlen(prefix)) == 0)
            {
                EXPECT_FALSE(IsInternalCallPending(i)) << GetAllInternalCallName(i);
                EXPECT_NE(ResolveManagedInternalCall(GetAllInternalCallName(i), 0), nullptr);
                ++bound;
            }
    // 10 calls for Rigidbody, 1 for Collider, 3 for CharacterController and 6 for Physics. Without
    // the exact count, a call dropped from the table would go unnoticed, since the loop checks
    // just what it finds.
    EXPECT_EQ(bound, 20u);
}

TEST_F(PhysicsBindingsTest, WrappersOfPhysicsComponentsAreOfTheirOwnManagedClasses)
{
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(Wrap(ball))), "Rigidbody");
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(Wrap(controller))), "CharacterController");
    // There is no managed class for the sphere collider in use here, so its wrapper falls back to
    // the base class.
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(Wrap(wall))), "Collider") << "nearest managed base";
}

TEST_F(PhysicsBindingsTest, VelocitiesMassAndLimitsReachTheBodyAndFrozenAxesAreZeroed)
{
    ASSERT_NE(ball->GetActor(), nullptr);
    const Vector3 velocity = {1, 2, 3};
    s_SetVelocity(Wrap(ball), &velocity);
    const physkit::PxVec3 linear = ball->GetActor()->getLinearVelocity();
    ExpectVector(Vector3f(linear.x, linear.y, linear.z), Vector3f(1, 2, 3));
    ball->SetConstraints(Rigidbody::kFreezePositionY);
    // Sets the same velocity again now that Y is frozen: (1, 2, 3) goes in and (1, 0, 3) comes
    // back.
    s_SetVelocity(Wrap(ball), &velocity);
    Vector3 out = {};
    s_GetVelocity(Wrap(ball), &out);
    ExpectVector(ToNative(out), Vector3f(1, 0, 3));

    // Written straight to the kit actor, so the getter below has to read the kit's value and not a
    // copy kept by the component.
    ball->GetActor()->setAngularVelocity(physkit::PxVec3(0, 4, 0));
    s_GetAngularVelocity(Wrap(ball), &out);
    ExpectVector(ToNative(out), Vector3f(0, 4, 0));

    ball->SetMass(2.5f);
    // Exact comparison is fine: 2.5 and 50 are representable as floats and pass through without
    // arithmetic.
    EXPECT_EQ(s_GetMass(Wrap(ball)), 2.5f);
    EXPECT_EQ(ball->GetActor()->getMass(), 2.5f);
    s_SetMaxAngularVelocity(Wrap(ball), 50.0f);
    EXPECT_EQ(ball->GetActor()->getMaxAngularVelocity(), 50.0f);
}

TEST_F(PhysicsBindingsTest, ForcesAndTorquesMoveTheBodyInTheKitsModes)
{
    ball->SetMass(2.0f);
    // For a push of 1 over 0.5 s at mass 2: a force gives 1 * 0.5 / 2 = 0.25, an impulse 1 / 2 =
    // 0.5, a velocity change 1 and an acceleration 1 * 0.5 = 0.5. Modes 3, 99 and -1 give 0.25 as
    // well, so unknown values act as a force.
    struct Case
    {
        int32_t managedMode;
        float scale; // velocity change per unit of push over a step of 0.5 s at mass 2
    };
    // Velocity change and acceleration reach the kit as impulse and force times the mass.
    const Case cases[] = {{0, 0.25f}, {1, 0.5f}, {2, 1.0f}, {3, 0.25f}, {5, 0.5f}, {99, 0.25f}, {-1, 0.25f}};
    const Vector3 push = {0, 1, 2};
    for (const Case& c : cases)
    {
        // Each case starts from rest, so speed does not build up from one mode to the next.
        ball->SetVelocity(Vector3f::zero);
        s_AddForce(Wrap(ball), &push, c.managedMode);
        ExpectVector(StepAndGetVelocityChange(0.5f), Vector3f(0, 1, 2) * c.scale);
    }

    // A torque keeps the managed mode's kit mode and is not scaled (the kit damps spin a little).
    ball->SetVelocity(Vector3f::zero);
    // Mode 2 turns a push of (0, 1, 2) into a spin of about (0, 1, 2), with no division by the
    // mass of 2. The wider tolerance leaves room for the damping.
    s_AddTorque(Wrap(ball), &push, 2);
    manager->Simulate(0.02f);
    const Vector3f spin = ball->GetAngularVelocity();
    EXPECT_NEAR(spin.y, 1.0f, 0.01f);
    EXPECT_NEAR(spin.z, 2.0f, 0.01f);

    // Zero vectors, kinematic bodies and bodies outside the scene take nothing.
    ball->SetAngularVelocity(Vector3f::zero);
    const Vector3 zero = {0, 0, 0};
    s_AddForce(Wrap(ball), &zero, 1);
    s_AddTorque(Wrap(ball), &zero, 0);
    // The push arrives while the body is kinematic and must be dropped, not stored: the step after
    // the body turns dynamic again shows no change.
    ball->SetIsKinematic(true);
    s_AddForce(Wrap(ball), &push, 0);
    ball->SetIsKinematic(false);
    ExpectVector(StepAndGetVelocityChange(), Vector3f::zero);
    // Deactivating the object takes the body out of the scene. The calls must then return without
    // effect and without an exception, and the velocity can still be read.
    ballObject->Deactivate(0);
    s_AddForce(Wrap(ball), &push, 0);
    s_AddTorque(Wrap(ball), &push, 0);
    EXPECT_FALSE(ball->IsInScene());
    ExpectVector(ball->GetAngularVelocity(), Vector3f::zero);
}

TEST_F(PhysicsBindingsTest, ExplosionsPushFromTheClosestPointAndFadeWithDistance)
{
    // The ball's sphere of radius 0.5 at (1, 2, 3): its box's closest point to (1, 2, 0) is
    // (1, 2, 2.5), 2.5 of 5 units away: half the impulse, along the line through the centre.
    const Vector3 center = {1, 2, 0};
    // The arguments after the centre are the radius, the upward shift and the mode, here an
    // impulse. The push is 10 * (1 - 2.5 / 5) = 5, and at the ball's mass of 1 that is a velocity
    // of 5 along Z.
    s_AddExplosionForce(Wrap(ball), 10.0f, &center, 5.0f, 0.0f, 1);
    ExpectVector(StepAndGetVelocityChange(), Vector3f(0, 0, 5));
    // The line of the push runs through the centre of mass, so the ball gets no spin.
    ExpectVector(ball->GetAngularVelocity(), Vector3f::zero);

    // A radius of 0 pushes with the full force; beyond the radius nothing arrives.
    ResetBall();
    // Radius 0 switches the fading off: the full 10 arrives although the ball is 2.5 away.
    s_AddExplosionForce(Wrap(ball), 10.0f, &center, 0.0f, 0.0f, 1);
    ExpectVector(StepAndGetVelocityChange(), Vector3f(0, 0, 10));
    ResetBall();
    // The closest point is 2.5 away, outside the radius of 2.
    s_AddExplosionForce(Wrap(ball), 10.0f, &center, 2.0f, 0.0f, 1);
    ExpectVector(StepAndGetVelocityChange(), Vector3f::zero);

    // Inside the shape the push points from the explosion to the centre of mass, straight up at it.
    ResetBall();
    const Vector3 inside = {1, 2, 3};
    // Explosion and centre of mass coincide, so there is no direction to take and up is used. With
    // radius 0 the whole push of 4 arrives.
    s_AddExplosionForce(Wrap(ball), 4.0f, &inside, 0.0f, 0.0f, 1);
    ExpectVector(StepAndGetVelocityChange(), Vector3f(0, 4, 0));
}

// The same two calls behave in two ways: a dynamic body's actor is moved at once, while a
// kinematic body gets a target and stays put until the next step.
TEST_F(PhysicsBindingsTest, MovesPlaceDynamicBodiesAtOnceAndGiveKinematicOnesATarget)
{
    const Vector3 position = {4, 5, 6};
    s_MovePosition(Wrap(ball), &position);
    ExpectVector(ActorPosition(), Vector3f(4, 5, 6));
    // A length of 1.005 is close enough to 1 to be accepted and normalized; the length of 2
    // further down is refused.
    const Quaternion slightlyLong = {0, 0, 0, 1.005f};
    s_MoveRotation(Wrap(ball), &slightlyLong);
    EXPECT_FLOAT_EQ(ball->GetActor()->getGlobalPose().q.w, 1.0f) << "the kit gets the rotation normalized";

    ball->SetIsKinematic(true);
    const Vector3 target = {7, 8, 9};
    s_MovePosition(Wrap(ball), &target);
    // Still the old position, because no step has run since the target was set.
    ExpectVector(ActorPosition(), Vector3f(4, 5, 6));
    physkit::PxTransform kinematicTarget;
    ASSERT_TRUE(ball->GetActor()->getKinematicTarget(kinematicTarget));
    ExpectVector(Vector3f(kinematicTarget.p.x, kinematicTarget.p.y, kinematicTarget.p.z), Vector3f(7, 8, 9));

    LogCapture log;
    // Too long, not a number, and zero length: each is refused with one log entry and leaves the
    // target untouched.
    for (const Quaternion& bad : {Quaternion{0, 0, 0, 2}, Quaternion{NAN, 0, 0, 1}, Quaternion{0, 0, 0, 0}})
        s_MoveRotation(Wrap(ball), &bad);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Rotation quaternions must be unit length.");
    EXPECT_EQ(log.Entries()[0].instanceID, ball->GetInstanceID());
    ASSERT_TRUE(ball->GetActor()->getKinematicTarget(kinematicTarget));
    // The target still carries the rotation it had before the refused calls.
    EXPECT_EQ(kinematicTarget.q.w, 1.0f);

    // The kinematic body reaches its target during the next step.
    manager->Simulate(0.02f);
    ExpectVector(ActorPosition(), Vector3f(7, 8, 9));
}

TEST_F(PhysicsBindingsTest, ColliderBoundsAreWorldSpaceAndShapelessCollidersReportTheirPosition)
{
    Transform& transform = *ballObject->GetTransformPtr();
    transform.SetLocalScale(Vector3f(1, 2, 1));
    ballCollider->SetCenter(Vector3f(0, 1, 0));
    Bounds bounds = {};
    s_GetBounds(Wrap(ballCollider), &bounds);
    // The local centre (0, 1, 0) scales to (0, 2, 0) and is added to the position (1, 2, 3),
    // giving (1, 4, 3). A sphere stays a sphere, so its radius uses the largest scale: 0.5 * 2 = 1
    // on every axis.
    ExpectVector(ToNative(bounds.m_Center), Vector3f(1, 4, 3));
    ExpectVector(ToNative(bounds.m_Extents), Vector3f(1, 1, 1)); // radius 0.5 at the largest scale

    // Disabling the collider removes its shape, and the bounds shrink to a point at the
    // transform's position, without the collider's own centre offset.
    ballCollider->SetEnabled(false);
    s_GetBounds(Wrap(ballCollider), &bounds);
    ExpectVector(ToNative(bounds.m_Center), Vector3f(1, 2, 3));
    ExpectVector(ToNative(bounds.m_Extents), Vector3f(0, 0, 0));

    s_GetBounds(Wrap(controller), &bounds);
    // Added without renderer bounds: radius 0.5, height 2; radius, radius plus half the cylinder.
    ExpectVector(ToNative(bounds.m_Extents), Vector3f(0.5f, 1.0f, 0.5f));
    // The missing result storage is reported under the name "ret", even though the collider has no
    // shape at this moment.
    EXPECT_EQ(RaisedBy([&] { s_GetBounds(Wrap(ballCollider), nullptr); }), "ArgumentNullException: Value cannot be null. (ret)");
}

TEST_F(PhysicsBindingsTest, CharacterControllerMovesItsTransformAndReportsTheMove)
{
    // Clear of the fixture's colliders, with nothing below.
    controllerObject->GetTransformPtr()->SetPosition(Vector3f(100, 0, 0));
    const Vector3 motion = {0.5f, 0, -1};
    // The return value is a set of collision flags; 0 means the move touched nothing.
    EXPECT_EQ(s_Move(Wrap(controller), &motion), 0);
    EXPECT_FALSE(s_IsGrounded(Wrap(controller)));
    ExpectVector(controllerObject->GetTransformPtr()->GetPosition(), Vector3f(100.5f, 0, -1));
    Vector3 velocity = {};
    s_GetControllerVelocity(Wrap(controller), &velocity);
    // The controller reports the distance moved divided by the frame's time step. With a step of
    // 0.02 s, moving 0.5 along X would read as 25.
    const float inverseDeltaTime = GetTimeManagerPtr()->GetActiveChannel().invDeltaTime;
    ExpectVector(ToNative(velocity), Vector3f(0.5f, 0, -1) * inverseDeltaTime);

    // Into the wall's sphere from above: it lands on it.
    controllerObject->GetTransformPtr()->SetPosition(Vector3f(0, 3, 0));
    // From height 3 a free fall of 5 would end at -2, beyond the wall's sphere at the origin, so
    // the contact has to cut the move short.
    const Vector3 fall = {0, -5, 0};
    EXPECT_EQ(s_Move(Wrap(controller), &fall), CharacterController::kCollidedBelow);
    EXPECT_TRUE(s_IsGrounded(Wrap(controller)));

    // Without its kit controller a move does nothing.
    controller->SetEnabled(false);
    const Vector3f before = controllerObject->GetTransformPtr()->GetPosition();
    EXPECT_EQ(s_Move(Wrap(controller), &motion), 0);
    ExpectVector(controllerObject->GetTransformPtr()->GetPosition(), before);
}

TEST_F(PhysicsBindingsTest, GravityAndIgnoredPairsAreTheManagersAndIgnoringNeedsLiveColliders)
{
    Vector3 gravity = {};
    s_GetGravity(&gravity);
    ExpectVector(ToNative(gravity), Vector3f(0, 0, 0)); // the fixture's
    // Replaces the fixture's zero gravity with the default, which shows that the getter reads the
    // manager's current value each time.
    manager->Reset();
    s_GetGravity(&gravity);
    ExpectVector(ToNative(gravity), Vector3f(0, -9.81f, 0)); // the default
    manager->SetGravity(Vector3f(1, 0, 0));
    s_GetGravity(&gravity);
    ExpectVector(ToNative(gravity), Vector3f(1, 0, 0));
    EXPECT_EQ(GetKitScene()->getGravity().x, 1.0f) << "the kit scene follows";

    // Ignoring a pair that is already ignored must change nothing. The pair is not counted either:
    // one call with 0 undoes both rounds, and it works with the colliders in the other order.
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        s_IgnoreCollision(Wrap(ballCollider), Wrap(wall), 1);
        EXPECT_TRUE(ballCollider->IsIgnoringCollision(*wall));
        EXPECT_TRUE(wall->IsIgnoringCollision(*ballCollider));
    }
    s_IgnoreCollision(Wrap(wall), Wrap(ballCollider), 0);
    EXPECT_FALSE(ballCollider->IsIgnoringCollision(*wall));
    EXPECT_FALSE(wall->IsIgnoringCollision(*ballCollider));

    EXPECT_EQ(RaisedBy([&] { s_IgnoreCollision(Wrap(wall), nullptr, 1); }), "NullReferenceException: ");
    // The wrapper is fetched while the collider is alive and outlives it, which is how a script
    // ends up with a reference to a destroyed object.
    ScriptingObjectPtr gone = Wrap(trigger);
    DestroyObjectImmediately(&trigger->GetGameObject());
    // TearDown dereferences the trigger field, so it needs a live collider again. The check below
    // shows that the newcomer does not inherit an ignored pair.
    trigger = MakeCollider("Trigger");
    EXPECT_EQ(RaisedBy([&] { s_IgnoreCollision(gone, Wrap(wall), 1); }), "NullReferenceException: ");
    EXPECT_FALSE(wall->IsIgnoringCollision(*trigger));
}

// Sets up the line of spheres for the queries. The ray starts at z = -10, and a sphere is hit at
// its near side: the ball at -7.5 with radius 0.5 is met at -8, a distance of 2, and the wall at
// -4.5 is met at -5, a distance of 5.
class PhysicsQueryBindingsTest : public PhysicsBindingsTest
{
protected:
    void SetUp() override
    {
        PhysicsBindingsTest::SetUp();
        // Spheres of radius 0.5 along the ray: the trigger 1 ahead, the ball 2, layer 2 3, the wall 5.
        Place(*trigger, Vector3f(0, 0, -8.5f));
        ballObject->GetTransformPtr()->SetPosition(Vector3f(0, 0, -7.5f));
        ball->TeleportToTransform();
        Place(*hiddenLayer, Vector3f(0, 0, -6.5f));
        Place(*wall, Vector3f(0, 0, -4.5f));
        // The controller's capsule is a collider like the others: out of the ray's way.
        controllerObject->GetTransformPtr()->SetPosition(Vector3f(100, 0, 0));
    }
    // Enough for a collider without a rigid body. The ball has one and needs TeleportToTransform
    // as well.
    static void Place(Collider& collider, const Vector3f& position) { collider.GetGameObject().GetTransformPtr()->SetPosition(position); }

    const ManagedRay ray = {{0, 0, -10}, {0, 0, 1}};
};

TEST_F(PhysicsQueryBindingsTest, RaycastsReportTheNearestHitAsAManagedRecordAndMissesLeaveItAlone)
{
    ManagedHit hit;
    // The trigger setting 0 defers to the manager, whose switch is on at the start, so the trigger
    // at distance 1 wins over the ball at 2.
    EXPECT_TRUE(s_Raycast(&ray, INFINITY, &hit, kDefaultRayMask, 0));
    EXPECT_EQ(hit.m_Collider, trigger->GetInstanceID()) << "the manager lets queries hit triggers";

    EXPECT_TRUE(s_Raycast(&ray, INFINITY, &hit, kDefaultRayMask, 1));
    EXPECT_EQ(hit.m_Collider, ballCollider->GetInstanceID());
    EXPECT_NEAR(hit.m_Distance, 2.0f, 1e-4f);
    ExpectVector(ToNative(hit.m_Point), Vector3f(0, 0, -8));
    ExpectVector(ToNative(hit.m_Normal), Vector3f(0, 0, -1));
    // A sphere has no numbered faces, and -1 stands for that.
    EXPECT_EQ(hit.m_FaceID, -1);

    // With the switch off, setting 0 passes through the trigger, while setting 2 overrides the
    // switch and still hits it.
    manager->SetQueriesHitTriggers(false);
    EXPECT_TRUE(s_Raycast(&ray, 10.0f, &hit, kDefaultRayMask, 0));
    EXPECT_EQ(hit.m_Collider, ballCollider->GetInstanceID());
    EXPECT_TRUE(s_Raycast(&ray, 10.0f, &hit, kDefaultRayMask, 2));
    EXPECT_EQ(hit.m_Collider, trigger->GetInstanceID());

    // Fills the record with a pattern so that any byte written on a miss shows up in the
    // comparison.
    memset(&hit, 0x5A, sizeof(hit));
    const ManagedHit before = hit;
    // The first miss is too short, 0.5 against a trigger at 1; the second has an empty layer mask.
    EXPECT_FALSE(s_Raycast(&ray, 0.5f, &hit, kDefaultRayMask, 2));
    EXPECT_FALSE(s_Raycast(&ray, INFINITY, &hit, 0, 2));
    EXPECT_EQ(memcmp(&hit, &before, sizeof(hit)), 0);

    EXPECT_TRUE(s_RaycastTest(&ray, INFINITY, kDefaultRayMask, 1));
    // 1.5 lies between the trigger at 1 and the ball at 2, so the answer depends on the trigger
    // setting alone.
    EXPECT_FALSE(s_RaycastTest(&ray, 1.5f, kDefaultRayMask, 1)) << "only the trigger is that near";
    EXPECT_TRUE(s_RaycastTest(&ray, 1.5f, kDefaultRayMask, 2));
}

TEST_F(PhysicsQueryBindingsTest, RaycastAllReturnsEveryHitAsAnArrayOfRaycastHit)
{
    ScriptingArrayPtr all = s_RaycastAll(&ray, INFINITY, kDefaultRayMask, 1);
    ASSERT_NE(all, nullptr);
    // The array's element type is the managed hit struct itself, so the records lie in it by value
    // and can be read through one pointer.
    EXPECT_EQ(GetScriptingObjectClass(all), GetScriptingArrayClass(&ManagedHit::s_ManagedClass, 1));
    ASSERT_EQ(GetScriptingArrayLength(all), 2);
    const ManagedHit* hits = static_cast<const ManagedHit*>(GetScriptingArrayElementPtr(all, 0, sizeof(ManagedHit)));
    // In the kit's order, which is not by distance.
    const int ballAt = hits[0].m_Collider == ballCollider->GetInstanceID() ? 0 : 1;
    // If the first hit is not the ball, the index becomes 1 and this line checks that the ball is
    // really there.
    EXPECT_EQ(hits[ballAt].m_Collider, ballCollider->GetInstanceID());
    EXPECT_EQ(hits[1 - ballAt].m_Collider, wall->GetInstanceID());
    EXPECT_NEAR(hits[ballAt].m_Distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hits[1 - ballAt].m_Distance, 5.0f, 1e-4f);

    // Mask -1 has every layer bit set, so the trigger, the ball, the layer 2 collider and the wall
    // make 4.
    EXPECT_EQ(GetScriptingArrayLength(s_RaycastAll(&ray, INFINITY, -1, 2)), 4) << "layer 2 and the trigger too";
    ScriptingArrayPtr none = s_RaycastAll(&ray, INFINITY, 0, 0);
    ASSERT_NE(none, nullptr) << "an empty array, not null";
    EXPECT_EQ(GetScriptingArrayLength(none), 0);

    // From inside the wall: the wall is not reported.
    const ManagedRay inside = {{0, 0, -4.4f}, {0, 0, 1}};
    // The ray starts at z = -4.4, within the wall's span from -5 to -4, and the other spheres lie
    // behind it.
    EXPECT_EQ(GetScriptingArrayLength(s_RaycastAll(&inside, 20.0f, -1, 2)), 0);

    // The exception names the missing parameter, so these strings depend on the parameter names as
    // well as on the check.
    EXPECT_EQ(RaisedBy([&] { s_RaycastAll(nullptr, 1.0f, -1, 0); }), "ArgumentNullException: Value cannot be null. (ray)");
    EXPECT_EQ(RaisedBy([&] { s_Raycast(&ray, 1.0f, nullptr, -1, 0); }), "ArgumentNullException: Value cannot be null. (hitInfo)");
}

TEST_F(PhysicsQueryBindingsTest, HitArraysNeedTheManagedRaycastHitClass)
{
    // An assembly table without the physics module: the element class cannot be found.
    const ScriptingAssemblyTable* loaded = GetScriptingAssemblyTable();
    // The three lists are parallel: entry 0 of each describes the core module.
    ScriptingAssemblyTable withoutPhysics;
    withoutPhysics.names.push_back(core::string("ZelkoEngine.CoreModule.dll"));
    withoutPhysics.images.push_back(GetScriptingAssemblyImage(OpenScriptingAssembly("ZelkoEngine.CoreModule.dll")));
    withoutPhysics.types.push_back(2);
    SetScriptingAssemblyTable(&withoutPhysics);
    // The table in use is a local variable, so the loaded one is put back before the result is
    // checked and before the local goes out of scope.
    const std::string raised = RaisedBy([&] { s_RaycastAll(&ray, INFINITY, -1, 0); });
    SetScriptingAssemblyTable(loaded);
    EXPECT_EQ(raised, "ArgumentException: Cannot unmarshal. No scripting class type for element!");
}

TEST_F(PhysicsQueryBindingsTest, OverlapSphereReturnsTheCollidersWrappers)
{
    const Vector3 center = {0, 0, -7.5f};
    // Two spheres touch when their centres are closer than 1.2 + 0.5 = 1.7. The trigger and layer
    // 2 are 1 away and qualify, the wall is 3 away and does not; setting 1 then removes the
    // trigger.
    ScriptingArrayPtr found = s_OverlapSphere(&center, 1.2f, -1, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(found),
              GetScriptingArrayClass(GetMonoManager()->GetClassForEngineType(Collider::GetTypeStatic()), 1));
    ASSERT_EQ(GetScriptingArrayLength(found), 2) << "the ball and layer 2, not the trigger";
    const ScriptingObjectPtr first = *GetScriptingArrayObjectElementPtr(found, 0);
    const ScriptingObjectPtr second = *GetScriptingArrayObjectElementPtr(found, 1);
    // The order of the results is left open, so both orders are accepted.
    EXPECT_TRUE((first == Wrap(ballCollider) && second == Wrap(hiddenLayer)) || (first == Wrap(hiddenLayer) && second == Wrap(ballCollider)));

    EXPECT_EQ(GetScriptingArrayLength(s_OverlapSphere(&center, 1.2f, kDefaultRayMask, 2)), 2) << "ball and trigger";
    EXPECT_EQ(GetScriptingArrayLength(s_OverlapSphere(&center, 1e30f, -1, 2)), 5) << "an endless sphere holds everything, the controller too";
    ballCollider->SetEnabled(false);
    // The ball has no shape now, the mask leaves out layer 2 and the setting leaves out the
    // trigger, so nothing remains.
    EXPECT_EQ(GetScriptingArrayLength(s_OverlapSphere(&center, 1.2f, kDefaultRayMask, 1)), 0);
}

TEST_F(PhysicsBindingsTest, NullOrDestroyedComponentsRaiseAnEmptyNullReferenceException)
{
    // The sevens mark the output, so the check further down can tell that a failed call did not
    // write to it.
    Vector3 out = {7, 7, 7};
    const Vector3 push = {1, 0, 0};
    EXPECT_EQ(RaisedBy([&] { s_GetVelocity(nullptr, &out); }), "NullReferenceException: ");
    // A live wrapper of the wrong component type is treated like null, with the same empty
    // message.
    EXPECT_EQ(RaisedBy([&] { s_AddForce(Wrap(wall), &push, 0); }), "NullReferenceException: ") << "not a body";
    EXPECT_EQ(RaisedBy([&] { s_Move(Wrap(ball), &push); }), "NullReferenceException: ") << "not a controller";
    ScriptingObjectPtr body = Wrap(ball);
    DestroyObjectImmediately(ballObject);
    // The ball's object was destroyed above, and TearDown destroys whatever this field points to,
    // so it gets a plain replacement.
    ballObject = CreateGameObject("Ball", true, "Transform", nullptr);
    EXPECT_EQ(RaisedBy([&] { s_GetVelocity(body, &out); }), "NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { s_GetMass(body); }), "NullReferenceException: ");
    // Both arguments are invalid here; the null self is reported, not the null force.
    EXPECT_EQ(RaisedBy([&] { s_AddForce(body, nullptr, 0); }), "NullReferenceException: ") << "self comes first";
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(RaisedBy([&] { s_AddForce(Wrap(controller), &push, 0); }), "NullReferenceException: ");
}
}

namespace
{
using ZelkoEngine::Physics;
using ZelkoEngine::QueryTriggerInteraction;

// These overloads take an origin and a direction and supply distance, mask and trigger setting
// where the caller leaves them out. The tests change the manager's switch to see whether the
// supplied setting follows it.
TEST_F(PhysicsQueryBindingsTest, ManagedOverloadsFillInTheDefaults)
{
    const Vector3 origin = {0, 0, -10};
    const Vector3 along = {0, 0, 1};
    ManagedHit hit;
    // Mask -5 and the manager's trigger setting: the trigger first.
    ASSERT_TRUE(Physics::Raycast(origin, along, hit));
    EXPECT_EQ(hit.m_Collider, trigger->GetInstanceID());
    manager->SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast(origin, along, hit));
    EXPECT_EQ(hit.m_Collider, ballCollider->GetInstanceID());
    EXPECT_NEAR(hit.m_Distance, 2.0f, 1e-4f);
    ExpectVector(ToNative(hit.get_point()), Vector3f(0, 0, -8));
    // A longer direction is the same ray; the distance is along the unit direction.
    const Vector3 longer = {0, 0, 10};
    // The direction is ten units long but the limit of 2.5 is in world units: the ball is hit at
    // 2, not at 0.2.
    ASSERT_TRUE(Physics::Raycast(origin, longer, hit, 2.5f));
    EXPECT_NEAR(hit.m_Distance, 2.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(origin, longer, 1.9f)) << "the trigger is not seen, the ball is too far";
    // Naming the setting overrides the switch, which is off, so the trigger at distance 1 is
    // within 1.9.
    EXPECT_TRUE(Physics::Raycast(origin, longer, 1.9f, -1, QueryTriggerInteraction::Collide));

    // RaycastAll never sees layer 2 by default; a full mask does.
    manager->SetQueriesHitTriggers(true);
    // Trigger, ball and wall; the collider on layer 2 makes the fourth on the next line.
    EXPECT_EQ(GetScriptingArrayLength(Physics::RaycastAll(ZelkoEngine::Ray{origin, along})), 3);
    EXPECT_EQ(GetScriptingArrayLength(Physics::RaycastAll(origin, along, INFINITY, -1)), 4);
    manager->SetQueriesHitTriggers(false);
    // The two-argument sphere takes every layer.
    const Vector3 layer2 = {0, 0, -6.5f};
    // The small sphere sits at the layer 2 collider's centre. The ball is 1 away, more than 0.1 +
    // 0.5, so the single result is the layer 2 collider, and the default mask of -5 on the next
    // line loses it.
    EXPECT_EQ(GetScriptingArrayLength(Physics::OverlapSphere(layer2, 0.1f)), 1);
    EXPECT_EQ(GetScriptingArrayLength(Physics::OverlapSphere(layer2, 0.1f, -5, QueryTriggerInteraction::UseGlobal)), 0);

    // Lines: to the ball's near side and short of it; a point has no direction.
    const Vector3 beforeBall = {0, 0, -8.1f};
    const Vector3 intoBall = {0, 0, -7.5f};
    // The line's length is the limit: from -10 to -8.1 is 1.9, short of the ball at 2, while -7.5
    // gives 2.5 and reaches it. The trigger in between is skipped because the switch is off.
    EXPECT_FALSE(Physics::Linecast(origin, beforeBall, hit, -5));
    ASSERT_TRUE(Physics::Linecast(origin, intoBall, hit, -5));
    EXPECT_EQ(hit.m_Collider, ballCollider->GetInstanceID());
    EXPECT_FALSE(Physics::Linecast(intoBall, intoBall, hit, -1));
}

TEST_F(PhysicsQueryBindingsTest, AZeroDirectionMissesWithoutAskingTheEngine)
{
    // Without the manager every engine call would answer no hit too; the zeroed hit and the
    // empty array of hit records are the managed side's own.
    const Vector3 origin = {0, 0, -10};
    const Vector3 none = {0, 0, 0};
    ManagedHit hit;
    // The pattern makes the clearing visible. A miss in the engine call leaves the record alone,
    // so zeroes here come from the managed overload.
    memset(&hit, 0x5A, sizeof(hit));
    EXPECT_FALSE(Physics::Raycast(origin, none, hit));
    const ManagedHit zero = {};
    EXPECT_EQ(memcmp(&hit, &zero, sizeof(hit)), 0) << "the output is cleared first";
    EXPECT_FALSE(Physics::Raycast(origin, none));
    EXPECT_FALSE(Physics::Raycast(ZelkoEngine::Ray{origin, none}, hit, 5.0f));
    ManagedArray* all = Physics::RaycastAll(origin, none);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(all), 0);
    // The empty array has the same element class as a real result, so callers can treat both
    // alike.
    EXPECT_EQ(GetScriptingObjectClass(all), GetScriptingArrayClass(&ManagedHit::s_ManagedClass, 1));
}

TEST_F(PhysicsBindingsTest, CollisionsNameTheBodysObjectOrTheCollidersAndReadTheirRecord)
{
    // The collision is built by hand and its fields are filled directly, so the getters are tested
    // without a simulated contact.
    auto* collision = static_cast<ZelkoEngine::Collision*>(NewScriptingObject(&ZelkoEngine::Collision::s_ManagedClass));
    collision->m_Collider = static_cast<ZelkoEngine::Collider*>(Wrap(wall));
    collision->m_RelativeVelocity = {1, 2, 3};
    EXPECT_EQ(collision->get_gameObject(), Wrap(&wall->GetGameObject())) << "a static collider";
    collision->m_Rigidbody = static_cast<ZelkoEngine::Rigidbody*>(Wrap(ball));
    // Body and collider belong to different objects on purpose: getting the ball's object shows
    // that the body takes precedence over the collider.
    EXPECT_EQ(collision->get_gameObject(), Wrap(ballObject));
    EXPECT_EQ(collision->get_rigidbody(), Wrap(ball));
    ExpectVector(ToNative(collision->get_relativeVelocity()), Vector3f(1, 2, 3));
    collision->m_Rigidbody = nullptr;
    collision->m_Collider = nullptr;
    // With both fields null there is no object to name. Just the exception's type is looked for,
    // not its full text.
    EXPECT_NE(RaisedBy([&] { collision->get_gameObject(); }).find("NullReferenceException"), std::string::npos);

    ZelkoEngine::ContactPoint point = {};
    point.m_Normal = {0, 1, 0};
    ExpectVector(ToNative(point.get_normal()), Vector3f(0, 1, 0));
}
}
