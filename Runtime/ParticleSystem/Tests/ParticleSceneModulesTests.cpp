// The modules through which particles meet the scene: collisions with planes and the physics
// world, the wind's external forces, sub-emitters and triggers, each driven one step at a time
// on particles placed by hand, over the kit scene of the physics module.
#include <cfloat>
#include <cmath>
#include <vector>
#include "Modules/Wind/WindManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The parameter is a non-const system, so casting away the const of its getter is legal. The tests
// keep the returned reference across steps and read results through it, so it must not be used
// once the system is destroyed.
ParticleSystemParticles& SceneParticles(ParticleSystem& system)
{
    return const_cast<ParticleSystemParticles&>(system.GetParticles());
}

// The particles are stored as one array per axis, so the axis is the first index and the particle
// the second.
Vector3f ScenePositionOf(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

Vector3f SceneVelocityOf(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
}

// The tolerance is absolute and applied to each axis on its own. With 0 the values must be equal
// exactly, which one test uses to show that nothing moved. The checks do not stop the test, so one
// call can report all three axes.
void ExpectSceneNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// "OnParticleCollision" as the receivers' transforms see it: who got it and with which object.
struct CollisionMessage
{
    // Both numbers are instance IDs of what the handler saw: the receiver is the ID of the game
    // object, not of the transform that took the message, and the argument is 0 when the message
    // carried no object.
    int32_t receiver;
    int32_t argument;
};
// The handlers are plain functions without a context pointer, so they leave their results in these
// two globals. SetUp empties them, which keeps one test's messages out of the next.
std::vector<CollisionMessage> s_CollisionMessages;
int s_TriggerMessages = 0;

// Handler for the transforms. The unchecked downcast to a component holds because
// ListenToParticleMessages registers it for the Transform type. It stores the game object's ID so
// that a test can compare it with the objects it made.
void RecordCollision(Object* receiver, int32_t, MessageData* data)
{
    const Zelko::Component* component = static_cast<Zelko::Component*>(receiver);
    s_CollisionMessages.push_back(CollisionMessage{component->GetGameObject().GetInstanceID(),
        data != nullptr && data->objectValue != nullptr ? data->objectValue->GetInstanceID() : 0});
}

void RecordTrigger(Object*, int32_t, MessageData*)
{
    ++s_TriggerMessages;
}

// The transforms take both particle messages, as a script behaviour would.
void ListenToParticleMessages()
{
    // Every SetUp calls this function, but the message table outlives a single test, so the
    // handlers are added the first time and never again in the process.
    static bool listening = false;
    if (listening)
        return;
    listening = true;
    MessageDispatchTable& table = GetMessageDispatchTable();
    // The definitions are found by name in the engine's list. The collision handler is registered
    // with the message's own parameter type because it reads the object from the data; the trigger
    // handler takes no parameter and counts calls.
    for (MessageDefinition* message : GetMessageList())
    {
        if (std::string(message->name) == "OnParticleCollision")
            table.AddHandler(*Transform::GetTypeStatic(), *message, &RecordCollision, message->parameterType);
        else if (std::string(message->name) == "OnParticleTrigger")
            table.AddHandler(*Transform::GetTypeStatic(), *message, &RecordTrigger, nullptr);
    }
    table.Build();
}

// One update's main-thread preparation of a system, as the frame runs it.
struct PreparedUpdate
{
    // The constructor body runs after both members exist, so the context can be filled together
    // with the entries. A test keeps this object alive for as long as it passes the context to a
    // module.
    PreparedUpdate(ParticleSystem& system, float dt) : context{&system, dt} { system.PrepareUpdateContext(context, entries); }
    ParticleSystemUpdateContext context;
    // Temporary memory, so a PreparedUpdate is meant as a short-lived local. Tests of several
    // steps build a fresh one for each step.
    dynamic_array<ParticleSystemSubEmitterEntry> entries{kMemTempAlloc};
};

// Shared ground for the suites below. It installs the message handlers, removes gravity and offers
// helpers that place particles and colliders and run a single module step, so that a result can be
// worked out by hand from position, velocity and step length.
class ParticleSceneTest : public ParticleSystemTestObjects
{
protected:
    void SetUp() override
    {
        ListenToParticleMessages();
        s_CollisionMessages.clear();
        s_TriggerMessages = 0;
        // Without gravity a body in the scene is not accelerated between steps. The manager is
        // looked up first because the pointer may be null.
        if (GetPhysicsManager() != nullptr)
            GetPhysicsManager()->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        // Gravity is global to the process, so it goes back to a fixed -9.81 here, before the base
        // class cleans up. The previous value is not remembered; tests that need another gravity
        // must set it themselves.
        if (GetPhysicsManager() != nullptr)
            GetPhysicsManager()->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        ParticleSystemTestObjects::TearDown();
    }
    // A particle of the given size at a place, moving, of lifetime 1 and age 0.
    static void Place(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity, float size = 1.0f)
    {
        // Zeroed first, so fields not set below start at zero. Position and velocity are taken in
        // the system's own simulation space: a test with a local-space system has to convert world
        // values before calling this.
        ParticleSystemParticle record = {};
        record.position = position;
        record.velocity = velocity;
        record.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
        // The same size on all axes. The collision radius is half of it, so size 1 touches a plane
        // at distance 0.5 and size 0.1 at 0.05.
        record.startSize = Vector3f(size, size, size);
        record.color = ColorRGBA32(255, 255, 255, 255);
        // Remaining and start lifetime are equal, which is what makes the age 0. Age is kept as a
        // percentage, so half a second of this one-second life is 50.
        record.remainingLifetime = 1.0f;
        record.startLifetime = 1.0f;
        system.EmitParticle(record);
    }
    GameObject& MakeObject(const char* name, const Vector3f& position, const char* component = nullptr, const char* body = nullptr)
    {
        // Created inactive, then positioned, then activated, so the components become active at
        // their final place and not at the origin. The null at the end closes the list of
        // component names, and the optional names default to null.
        GameObject* object = CreateGameObject(name, false, "Transform", component, body, nullptr);
        // The object is recorded by instance ID and not by pointer, so a test may destroy it early
        // without leaving a dangling pointer in the list.
        m_Objects.push_back(object->GetInstanceID());
        object->GetTransformPtr()->SetPosition(position);
        object->Activate();
        return *object;
    }
    BoxCollider& MakeBox(const char* name, const Vector3f& centre, const Vector3f& size, const char* body = nullptr)
    {
        GameObject& object = MakeObject(name, centre, "BoxCollider", body);
        // The lookup gives null for a box without a body. With one, the body is moved to where the
        // transform was just put, so that queries against the scene meet the box at the given
        // centre.
        if (Rigidbody* rigidbody = object.QueryComponent<Rigidbody>())
            rigidbody->TeleportToTransform();
        BoxCollider& box = *object.QueryComponent<BoxCollider>();
        // The size is set on the collider and the transform keeps its scale, so a centre at y -0.5
        // and a height of 1 put the top face at y 0, the surface used by the world tests.
        box.SetSize(size);
        return box;
    }
    // The main-thread gathering and one collision step of dt, as the update runs them.
    static void CollideOnce(ParticleSystem& system, float dt, int64_t rayBudget = -1)
    {
        // The module reads its planes, colliders and sub-emitters from the prepared context, so
        // the preparation comes first and has to stay alive through the update below.
        PreparedUpdate prepared(system, dt);
        const ParticleSystemUpdateContext& context = prepared.context;
        // A negative argument asks for enough rays for everyone, rounded up to whole blocks of
        // four: 1 particle gives (1 + 3) / 4 * 4 = 4, and 5 give 8. An explicit 0 is kept, which
        // leaves the answers to the cache.
        system.GetState().rayBudget = rayBudget < 0 ? (system.GetParticleCount() + 3) / 4 * 4 : rayBudget;
        // Starts at particle 0. The step does not advance the particles: it takes their positions
        // as already moved by dt and looks back along the velocity, so tests place particles where
        // the motion ended.
        system.GetModules().collision.Update(context, SceneParticles(system), 0, dt);
    }
};

// The four fixtures add nothing to the shared one; they give the tests separate suite names, so
// that one module's tests can be run by a filter.
class ParticleCollision : public ParticleSceneTest
{
};
class ParticleExternalForces : public ParticleSceneTest
{
};
class ParticleSubEmitters : public ParticleSceneTest
{
};
class ParticleTriggers : public ParticleSceneTest
{
};
}

// Each case builds a fresh floor and system, runs one step of 0.1 s against an infinite plane
// through the origin facing up, and compares position, velocity, age and the recorded event with
// values worked out by hand.
TEST_F(ParticleCollision, PlanesAndWorldBounceDampenAndKillAsSpecified)
{
    const float r = 0.5f;  // size 1, radius scale 1
    struct Case
    {
        const char* name;
        Vector3f position, velocity;
        // Ages are percentages. A particle still lives at exactly 100 and counts as dead above it,
        // which is why the killed cases expect a value just over 100. Kill speeds of 0 and 10000
        // keep the speed limits out of the other cases.
        float bounce, dampen, energyLoss, minKill, maxKill, age;
        bool hits;
        // The position after the bounce follows from the contact. For the mirrored case, (0, 0.4)
        // moving (1, -1) touched the plane at height 0.5, 0.1 s earlier, at (-0.1, 0.5). Going on
        // from there with (1, 1) for 0.1 s gives (0, 0.6). With dampen 1 it has no speed left and
        // stays at (-0.1, 0.5).
        Vector3f placed, bounced;
        float ageAfter;
    };
    // A hit needs both closeness and approach: the first two cases touch the plane but move along
    // it and are left alone. The particle far behind the plane at -2 counts as a hit too; its
    // contact lies 2.5 s back at 0.5, and mirroring carries it 2.5 above that, to 3.
    const Case cases[] = {
        {"resting at its radius, moving along", Vector3f(0, r, 0), Vector3f(1, 0, 0), 1, 0, 0, 0, 10000, 0, false, Vector3f(0, r, 0), Vector3f(1, 0, 0), 0},
        {"within its radius, moving on the plane", Vector3f(0, 0.4f, 0), Vector3f(1, 0, 0), 1, 0, 0, 0, 10000, 0, false, Vector3f(0, 0.4f, 0),
            Vector3f(1, 0, 0), 0},
        {"within its radius, moving toward", Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), 1, 0, 0, 0, 10000, 0, true, Vector3f(0, 0.6f, 0),
            Vector3f(0, 1, 0), 0},
        {"mirrored by bounce 1", Vector3f(0, 0.4f, 0), Vector3f(1, -1, 0), 1, 0, 0, 0, 10000, 0, true, Vector3f(0, 0.6f, 0), Vector3f(1, 1, 0), 0},
        {"bounce 0 keeps the tangent", Vector3f(0, 0.4f, 0), Vector3f(1, -1, 0), 0, 0, 0, 0, 10000, 0, true, Vector3f(0, 0.5f, 0),
            Vector3f(1, 0, 0), 0},
        {"dampen 1 stops at the contact", Vector3f(0, 0.4f, 0), Vector3f(1, -1, 0), 1, 1, 0, 0, 10000, 0, true, Vector3f(-0.1f, 0.5f, 0),
            Vector3f(0, 0, 0), 0},
        {"behind the plane, moving away", Vector3f(0, -2, 0), Vector3f(0, -1, 0), 1, 0, 0, 0, 10000, 0, true, Vector3f(0, 3, 0), Vector3f(0, 1, 0), 0},
        {"energy loss 0.25 ages by 25", Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), 1, 0, 0.25f, 0, 10000, 10, true, Vector3f(0, 0.6f, 0),
            Vector3f(0, 1, 0), 35},
        {"to exactly 100 lives", Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), 1, 0, 0.25f, 0, 10000, 75, true, Vector3f(0, 0.6f, 0), Vector3f(0, 1, 0),
            100},
        {"above 100 dies at once", Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), 1, 0, 0.25f, 0, 10000, 80, true, Vector3f(0, 0.6f, 0),
            Vector3f(0, 1, 0), 100.00001f},
        {"slower than the least kill speed", Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), 1, 0, 0, 2, 10000, 0, true, Vector3f(0, 0.6f, 0),
            Vector3f(0, 1, 0), 100.00001f},
        {"faster than the greatest kill speed", Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), 1, 0, 0, 0, 0.5f, 0, true, Vector3f(0, 0.6f, 0),
            Vector3f(0, 1, 0), 100.00001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& floor = MakeObject("Floor", Vector3f(0, 0, 0));
        ParticleSystem& system = Make("Colliding");
        system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
        CollisionModule& collision = system.GetModules().collision;
        collision.enabled = true;
        collision.collisionMessages = true;
        // A slot other than the first is used, so the case also needs the module to look past the
        // slots in front of it.
        collision.planes[2] = floor.GetTransformPtr()->GetInstanceID();
        collision.m_Bounce.Reset(kMinMaxCurveConstant, c.bounce);
        collision.m_Dampen.Reset(kMinMaxCurveConstant, c.dampen);
        collision.m_EnergyLossOnCollision.Reset(kMinMaxCurveConstant, c.energyLoss);
        collision.minKillSpeed = c.minKill;
        collision.maxKillSpeed = c.maxKill;
        Place(system, c.position, c.velocity);
        ParticleSystemParticles& p = SceneParticles(system);
        // Written straight into the array because Place creates particles of age 0. Energy loss
        // adds percentage points to this value: 10 + 25 = 35 survives, while 80 + 25 = 105 exceeds
        // 100 and kills.
        p.agePercent[0] = c.age;
        CollideOnce(system, 0.1f);
        ExpectSceneNear(ScenePositionOf(p, 0), c.placed, 1e-5f, "position");
        ExpectSceneNear(SceneVelocityOf(p, 0), c.bounced, 1e-5f, "velocity");
        EXPECT_FLOAT_EQ(p.agePercent[0], c.ageAfter);
        // Fatal on purpose, since the lines below index the first event. Note that the killed
        // cases still expect their event: the particle was alive when it hit.
        ASSERT_EQ(p.collisionEvents.size(), c.hits ? 1u : 0u);
        if (c.hits)
        {
            // A plane is only a transform without a collider, so the same ID stands for what was
            // hit and for who receives the message.
            EXPECT_EQ(p.collisionEvents[0].colliderInstanceID, floor.GetTransformPtr()->GetInstanceID());
            EXPECT_EQ(p.collisionEvents[0].receiverInstanceID, floor.GetTransformPtr()->GetInstanceID());
            ExpectSceneNear(p.collisionEvents[0].velocity, c.velocity, 1e-6f, "the event carries the velocity before the bounce");
        }
        // Every case makes its own pair, and destroying it here keeps the number of live systems
        // from growing. The reference p refers into this system and must not be used afterwards.
        DestroyObjectImmediately(&system.GetGameObject());
        DestroyObjectImmediately(&floor);
    }
}

// Both planes are within reach: the radius of 0.5 puts the contacts at heights 0.5 and 0.7, and
// the particle ends at 0.3. The higher plane is the deeper hit, yet the lower slot index decides.
// The second half destroys the planes and leaves their IDs in the slots.
TEST_F(ParticleCollision, TheFirstPlaneWinsAndUnsetOrDestroyedPlanesAreSkipped)
{
    GameObject& low = MakeObject("Low", Vector3f(0, 0, 0));
    GameObject& high = MakeObject("High", Vector3f(0, 0.2f, 0));
    ParticleSystem& system = Make("Colliding");
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    CollisionModule& collision = system.GetModules().collision;
    collision.enabled = true;
    collision.collisionMessages = true;
    collision.planes[0] = 0;
    collision.planes[1] = low.GetTransformPtr()->GetInstanceID();
    collision.planes[3] = high.GetTransformPtr()->GetInstanceID();
    Place(system, Vector3f(0, 0.3f, 0), Vector3f(0, -1, 0));
    CollideOnce(system, 0.1f);
    ParticleSystemParticles& p = SceneParticles(system);
    ASSERT_EQ(p.collisionEvents.size(), 1u);
    EXPECT_EQ(p.collisionEvents[0].colliderInstanceID, low.GetTransformPtr()->GetInstanceID()) << "the first plane that reaches it wins";
    DestroyObjectImmediately(&low);
    DestroyObjectImmediately(&high);
    // Events stay in the array until something clears them, so the first hit has to be removed
    // before the second step can be judged by an empty array.
    p.collisionEvents.clear();
    // The bounce turned the velocity upward. It is pointed down again so that the second step
    // starts with a falling particle, as the first did.
    p.velocity[1][0] = -1.0f;
    const Vector3f before = ScenePositionOf(p, 0);
    CollideOnce(system, 0.1f);
    EXPECT_TRUE(p.collisionEvents.empty()) << "destroyed planes are skipped";
    // Exact equality is right here: without a hit the step writes no position, not even a rounded
    // one.
    ExpectSceneNear(ScenePositionOf(p, 0), before, 0.0f, "nothing moved it");
}

TEST_F(ParticleCollision, DeadParticlesBounceWithoutEventsOrSubEmitters)
{
    GameObject& floor = MakeObject("Floor", Vector3f(0, 0, 0));
    ParticleSystem& child = Make("Child");
    // One burst with a constant count of 3 makes the number of events readable from the child's
    // particle count: 3 means one event, 6 would mean two.
    child.GetModules().emission.m_BurstCount = 1;
    child.GetModules().emission.m_Bursts[0].countCurve.Reset(kMinMaxCurveConstant, 3.0f);
    ParticleSystem& system = Make("Colliding");
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    CollisionModule& collision = system.GetModules().collision;
    collision.enabled = true;
    collision.collisionMessages = true;
    collision.planes[0] = floor.GetTransformPtr()->GetInstanceID();
    system.GetModules().sub.enabled = true;
    // The entry holds the child's instance ID, the kind of event that fires it and the flags of
    // inherited properties, here none.
    system.GetModules().sub.subEmitters.push_back(SubEmitterData{child.GetInstanceID(), kParticleSystemSubEmitterCollision, 0});
    Place(system, Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0));
    // The two particles differ in x alone, so both strike the floor alike and any difference in
    // the outcome comes from the age set below.
    Place(system, Vector3f(2, 0.4f, 0), Vector3f(0, -1, 0));
    ParticleSystemParticles& p = SceneParticles(system);
    // Above 100 percent the particle is dead but still occupies its slot. It has to be marked
    // after both were placed and before the step.
    p.agePercent[0] = 101.0f;
    CollideOnce(system, 0.1f);
    EXPECT_GT(p.velocity[1][0], 0.0f) << "a dead particle is still reflected";
    ASSERT_EQ(p.collisionEvents.size(), 1u) << "only the live one records its event";
    EXPECT_EQ(child.GetParticleCount(), 3) << "only the live one fires the collision sub-emitter";
}

// Each case ends a fall of 10 units per second after 0.02 s, so the particle covered 0.2 units,
// and the world query has to find the floor's top at y 0 on that stretch or not at all. The local
// case repeats the first one in a moved and rotated system and must give the same world-space
// result.
TEST_F(ParticleCollision, WorldHitsMissesLayersAndRotatedLocalSystems)
{
    ASSERT_NE(GetIRaycast(), nullptr);
    BoxCollider& floor = MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    struct Case
    {
        const char* name;
        bool local;
        uint32_t layers;
        // Given in world space for all cases, also for the local one, so that the expected contact
        // is the same for each.
        Vector3f position, velocity;
        bool hits;
    };
    const Case cases[] = {
        {"falling onto the box", false, 0xFFFFFFFFu, Vector3f(0, -0.1f, 0), Vector3f(0, -10, 0), true},
        {"falling short of it", false, 0xFFFFFFFFu, Vector3f(0, 0.5f, 0), Vector3f(0, -10, 0), false},
        {"its layer masked out", false, 0u, Vector3f(0, -0.1f, 0), Vector3f(0, -10, 0), false},
        {"a rotated local-space system", true, 0xFFFFFFFFu, Vector3f(0, -0.1f, 0), Vector3f(0, -10, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = Make("Colliding");
        Transform& transform = *system.GetGameObject().GetTransformPtr();
        system.GetSettings().moveWithTransform = c.local ? kSimulationSpaceLocal : kSimulationSpaceWorld;
        if (c.local)
            transform.SetPositionAndRotation(Vector3f(3, 2, 1), EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
        CollisionModule& collision = system.GetModules().collision;
        collision.enabled = true;
        // Type 1 selects collision with the physics world; the plane tests leave the type at its
        // default.
        collision.type = 1;
        collision.collisionMessages = true;
        collision.collidesWith = c.layers;
        // The system works from cached matrices. They are refreshed after the transform and the
        // simulation space were set and before worldToLocal is read, otherwise the particle would
        // be placed with the old pose.
        system.UpdateTransformDataFromSource();
        const Matrix4x4f& worldToLocal = system.GetState().worldToLocal;
        // Size 0.1: radius 0.05, so the contact is 0.05 above the box.
        Place(system, c.local ? worldToLocal.MultiplyPoint3(c.position) : c.position,
            c.local ? worldToLocal.MultiplyVector3(c.velocity) : c.velocity, 0.1f);
        CollideOnce(system, 0.02f);
        ParticleSystemParticles& p = SceneParticles(system);
        ASSERT_EQ(p.collisionEvents.size(), c.hits ? 1u : 0u);
        if (!c.hits)
            continue;
        const ParticleCollisionEvent& event = p.collisionEvents[0];
        EXPECT_EQ(event.colliderInstanceID, floor.GetInstanceID());
        EXPECT_EQ(event.receiverInstanceID, floor.GetInstanceID()) << "without a body the collider receives it";
        ExpectSceneNear(event.intersection, Vector3f(0, 0.05f, 0), 2e-3f, "the world-space contact");
        // The event is compared without conversion, for the local system as well: what it stores
        // is already in world space, while the particle itself stays in local space.
        ExpectSceneNear(event.normal, Vector3f(0, 1, 0), 1e-4f, "the world-space normal");
        ExpectSceneNear(event.velocity, c.velocity, 1e-3f, "the world-space velocity");
        // From y 0.1 down to -0.1 the particle meets its contact height of 0.05 after a quarter of
        // the step. The remaining 0.15 units are mirrored upward, which gives 0.05 + 0.15 = 0.2.
        // The local position goes back to the world for the comparison.
        const Vector3f placed = c.local ? system.GetState().localToWorld.MultiplyPoint3(ScenePositionOf(p, 0)) : ScenePositionOf(p, 0);
        ExpectSceneNear(placed, Vector3f(0, 0.2f, 0), 2e-3f, "bounced at the contact");
        DestroyObjectImmediately(&system.GetGameObject());
    }
}

// The same fall strikes a box that has a rigid body. The step does not touch the body: it queues
// force records, and the manager applies them later, so the test checks the queue before and after
// the flush.
TEST_F(ParticleCollision, WorldHitsPushBodiesByEachMultiplyFlag)
{
    BoxCollider& box = MakeBox("Body", Vector3f(0, -0.5f, 0), Vector3f(4, 1, 4), "Rigidbody");
    Rigidbody* body = box.GetGameObject().QueryComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    const float r = 0.05f;
    struct Case
    {
        const char* name;
        bool angle, speed, size;
        int32_t quality;
        // The base force is 2. Speed multiplies it by 10 to 20; the volume of a sphere of radius
        // 0.05, 4.1887903 * 0.000125, brings it down to about 0.00105; and a head-on hit has an
        // angle factor of 1, so it stays at 2. The value 0 marks the case that expects no hit.
        float force;
    };
    const Case cases[] = {
        {"plain", false, false, false, 0, 2.0f},
        {"by the angle, head-on", true, false, false, 0, 2.0f},
        {"by the speed", false, true, false, 0, 20.0f},
        {"by the volume", false, false, true, 0, 2.0f * 4.1887903f * r * r * r},
        {"dynamic colliders only at high quality", true, false, false, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = Make("Pushing");
        system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
        CollisionModule& collision = system.GetModules().collision;
        collision.enabled = true;
        collision.type = 1;
        // Quality 0 collides with everything here, while at 1 a collider that belongs to a rigid
        // body is left out, so the particle passes through and queues nothing.
        collision.quality = c.quality;
        collision.colliderForce = 2.0f;
        collision.multiplyColliderForceByCollisionAngle = c.angle;
        collision.multiplyColliderForceByParticleSpeed = c.speed;
        collision.multiplyColliderForceByParticleSize = c.size;
        Place(system, Vector3f(0, -0.1f, 0), Vector3f(0, -10, 0), 2.0f * r);
        CollideOnce(system, 0.02f);
        // A reference to the system's own queue and not a copy, so the check after the flush sees
        // it emptied.
        dynamic_array<ParticleForceRecord>& forces = system.GetRaycastBatch();
        if (c.force == 0.0f)
        {
            EXPECT_TRUE(forces.empty());
            EXPECT_LT(SceneParticles(system).velocity[1][0], 0.0f) << "nothing stopped it";
        }
        else
        {
            ASSERT_EQ(forces.size(), 1u);
            EXPECT_EQ(forces[0].body, body);
            // The tolerance scales with the expected force, because the cases span from about
            // 0.001 to 20 and one absolute bound would be too loose for the volume case.
            ExpectSceneNear(forces[0].force, Vector3f(0, -c.force, 0), c.force * 1e-3f, "the push along the motion");
            // The flush goes through the manager, which reaches the queue of this system without
            // being handed it.
            Manager().FlushCollisionForces();
            EXPECT_TRUE(forces.empty()) << "the flush applies and empties the queue";
        }
        DestroyObjectImmediately(&system.GetGameObject());
    }
}

// First a step with rays fills the cache, then steps with a budget of 0 must be answered from it.
// The same particle is moved by hand for each case, so the module keeps its cache throughout.
TEST_F(ParticleCollision, TheCacheServesTheParticlesNotCast)
{
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    ParticleSystem& system = Make("Cached");
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    CollisionModule& collision = system.GetModules().collision;
    collision.enabled = true;
    collision.type = 1;
    collision.quality = 2;
    // Cells of 0.5 units. The cast particle at (0.1, 0.4, 0.1) and the first two cases below lie
    // in the same cell, between 0 and 0.5 on each axis; x and z of 5.2 fall into another one.
    collision.voxelSize = 0.5f;
    collision.collisionMessages = true;
    // A cast from high above fills the cell with the floor's surface.
    Place(system, Vector3f(0.1f, 0.4f, 0.1f), Vector3f(0, -1, 0), 0.1f);
    // The step is only 0.02 units long and ends at 0.4, well above the contact at 0.05. The ray
    // reaches further than the step, so the surface is stored although nothing collides.
    CollideOnce(system, 0.02f, 4);
    ParticleSystemParticles& p = SceneParticles(system);
    EXPECT_TRUE(p.collisionEvents.empty()) << "the cast reaches the floor, the step does not";
    ASSERT_NE(collision.cache, nullptr);
    EXPECT_EQ(collision.cache->Size(), 1u);
    // With no budget the cache alone answers: a step crossing the cached surface collides, one
    // short of it does not, and a cell without an entry never does.
    struct Case
    {
        const char* name;
        Vector3f position;
        bool hits;
    };
    // At 5 units per second for 0.02 s each case covers 0.1 units. Ending at 0.01, the particle
    // came from 0.11 and crossed the contact height of 0.05; ending at 0.3, it came from 0.4 and
    // never got near it.
    const Case cases[] = {
        {"crossing the cached surface", Vector3f(0.2f, 0.01f, 0.2f), true},
        {"short of the cached surface", Vector3f(0.2f, 0.3f, 0.2f), false},
        {"a cell never cast", Vector3f(5.2f, 0.01f, 5.2f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        p.collisionEvents.clear();
        for (int axis = 0; axis < 3; ++axis)
        {
            // Position and velocity are overwritten in place of emitting a new particle. A hit
            // reverses the velocity, so it has to be restored for every case.
            p.position[axis][0] = c.position[axis];
            p.velocity[axis][0] = axis == 1 ? -5.0f : 0.0f;
        }
        // The index from which the next casts begin moves on as steps run, so it is put back to
        // give all cases the same start.
        system.GetState().rayStart = 0;
        CollideOnce(system, 0.02f, 0);
        EXPECT_EQ(p.collisionEvents.size(), c.hits ? 1u : 0u);
        if (c.hits)
        {
            EXPECT_GT(p.velocity[1][0], 0.0f);
        }
    }
}

// Five particles hit two boxes, and each box must still get a single message. The positions
// alternate between B and A so that the events do not come up already grouped by receiver.
TEST_F(ParticleCollision, OneMessagePerReceiverOnBothSides)
{
    BoxCollider& a = MakeBox("A", Vector3f(-5, -0.5f, 0), Vector3f(4, 1, 4));
    BoxCollider& b = MakeBox("B", Vector3f(5, -0.5f, 0), Vector3f(4, 1, 4));
    ParticleSystem& system = Make("Messaging");
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    CollisionModule& collision = system.GetModules().collision;
    collision.enabled = true;
    collision.type = 1;
    collision.collisionMessages = true;
    // Three of them land on B, which spans x from 3 to 7, and two on A, from -7 to -3.
    for (float x : {5.0f, -5.0f, 5.5f, -5.5f, 4.5f})
        Place(system, Vector3f(x, -0.1f, 0), Vector3f(0, -10, 0), 0.1f);
    CollideOnce(system, 0.02f);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(p.collisionEvents.size(), 5u);
    // Sorting puts the events of one receiver next to each other, so that a single pass can send
    // one message per run. Equal neighbours are expected, hence the comparison that allows them.
    for (size_t i = 1; i < p.collisionEvents.size(); ++i)
        EXPECT_LE(p.collisionEvents[i - 1].receiverInstanceID, p.collisionEvents[i].receiverInstanceID) << "sorted by receiver";
    // The collision step only records; the messages go out here, when the update is finished.
    system.FinishUpdate();
    const int32_t self = system.GetGameObject().GetInstanceID();
    int toSelf = 0, toA = 0, toB = 0;
    for (const CollisionMessage& m : s_CollisionMessages)
    {
        if (m.receiver == self)
        {
            ++toSelf;
            EXPECT_TRUE(m.argument == a.GetGameObject().GetInstanceID() || m.argument == b.GetGameObject().GetInstanceID());
        }
        // The comparison is added as 0 or 1. The events name the colliders, but the message
        // arrives at their game objects and carries the system's game object as its argument.
        toA += m.receiver == a.GetGameObject().GetInstanceID() && m.argument == self;
        toB += m.receiver == b.GetGameObject().GetInstanceID() && m.argument == self;
    }
    // The system hears once per box it hit, so 2 and not 5, while each box hears once from the
    // system.
    EXPECT_EQ(toSelf, 2);
    EXPECT_EQ(toA, 1);
    EXPECT_EQ(toB, 1);
}

namespace
{
// A wind zone linked into the engine's list for one test.
class LinkedWindZone
{
public:
    // The object supplies the zone's place and direction; the pulse defaults of 0 make a steady
    // wind.
    LinkedWindZone(GameObject& object, int32_t mode, float radius, float strength, float pulseMagnitude = 0.0f, float pulseFrequency = 0.0f)
        : m_Zone{&object, mode, radius, strength, pulseMagnitude, pulseFrequency}
    {
        WindZoneNode* head = GetWindZoneList();
        // The list is circular with a head node, so inserting before the head appends at the end
        // and needs no check for an empty list. The old last node has to be read before the head's
        // link is overwritten.
        m_Node = {head->previous, head, &m_Zone};
        head->previous->next = &m_Node;
        head->previous = &m_Node;
    }
    ~LinkedWindZone()
    {
        m_Node.previous->next = m_Node.next;
        m_Node.next->previous = m_Node.previous;
    }
    // The list holds the address of this object's node. A copy would carry the same links without
    // being in the list, and its destructor would then unlink nodes around the original.
    LinkedWindZone(const LinkedWindZone&) = delete;
    LinkedWindZone& operator=(const LinkedWindZone&) = delete;

private:
    WindZone m_Zone;
    WindZoneNode m_Node;
};
}

TEST_F(ParticleExternalForces, DirectionalAndSphericalSourcesPushAsSpecified)
{
    // One step length for each of the four particles that are processed together; the module takes
    // the time per particle and not as a single number.
    const float kStep[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    // Each source alone, on a particle at (2, 0, 0) of a world-space system whose bounds are the
    // box from (-1, -1, -1) to (3, 1, 1).
    struct Case
    {
        const char* name;
        int32_t mode;
        Vector3f at;
        float radius, strength, multiplier;
        Vector3f added;
    };
    // The directional push is strength * multiplier * step, 2 * 0.5 * 0.1 = 0.1. The spherical one
    // points toward the source and fades with distance: at 2 of a radius of 4 it keeps 1 - 0.25 =
    // 0.75, so 1 * 0.1 * 0.75 = 0.075. The third case reaches the bounds, whose top is 2 away, but
    // not the particle at distance 3.
    const Case cases[] = {
        {"directional along z", 0, Vector3f(0, 0, 0), 0, 2, 0.5f, Vector3f(0, 0, 0.1f)},
        {"spherical at half its radius", 1, Vector3f(2, 2, 0), 4, 1, 1, Vector3f(0, 0.075f, 0)},
        {"spherical out of reach of the particle", 1, Vector3f(2, 3, 0), 2.5f, 1, 1, Vector3f(0, 0, 0)},
        {"spherical out of reach of the bounds", 1, Vector3f(2, 10, 0), 4, 1, 1, Vector3f(0, 0, 0)},
        {"spherical of negative radius", 1, Vector3f(2, 0.5f, 0), -4, 1, 1, Vector3f(0, 0, 0)},
        {"mode 2", 2, Vector3f(0, 0, 0), 4, 1, 1, Vector3f(0, 0, 0)},
        {"multiplier 0", 0, Vector3f(0, 0, 0), 0, 2, 0, Vector3f(0, 0, 0)},
        {"a negative multiplier reverses", 0, Vector3f(0, 0, 0), 0, 2, -0.5f, Vector3f(0, 0, -0.1f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& zoneObject = MakeObject("Wind", c.at);
        LinkedWindZone zone(zoneObject, c.mode, c.radius, c.strength);
        ParticleSystem& system = Make("Blown");
        system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
        ExternalForcesModule& forces = system.GetModules().externalForces;
        forces.enabled = true;
        forces.multiplier = c.multiplier;
        Place(system, Vector3f(2, 0, 0), Vector3f(0, 0, 0));
        // Set by hand because no whole update has run that would have computed the bounds. The
        // spherical source is tested against them before single particles are.
        system.GetState().minAABB = Vector3f(-1, -1, -1);
        system.GetState().maxAABB = Vector3f(3, 1, 1);
        PreparedUpdate prepared(system, 0.1f);
        const ParticleSystemUpdateContext& context = prepared.context;
        // The zone is gathered in all cases, even out of reach, of negative radius or of mode 2.
        // Rejecting it is left to the update, where the bounds and the multiplier come in.
        ASSERT_EQ(context.externalForceSources.size(), 1u);
        forces.Update(context, system.GetState(), true, SceneParticles(system), 0, 1, kStep);
        ExpectSceneNear(SceneVelocityOf(system.GetParticles(), 0), c.added, 1e-6f, "the push");
        DestroyObjectImmediately(&system.GetGameObject());
        DestroyObjectImmediately(&zoneObject);
    }
    // No source: nothing gathered, nothing changes.
    ParticleSystem& calm = Make("Calm");
    // The zones of the loop unlinked themselves at the end of each round, so the engine's list
    // holds none of them at this point.
    calm.GetModules().externalForces.enabled = true;
    PreparedUpdate prepared(calm, 0.1f);
    const ParticleSystemUpdateContext& context = prepared.context;
    EXPECT_TRUE(context.externalForceSources.empty());
}

TEST_F(ParticleExternalForces, SourcesPulseWithTimeAndReachTheSteps)
{
    // The pulse of three cosines: at time 0 it adds the whole magnitude.
    EXPECT_FLOAT_EQ(ExternalForcesModule::PulsedStrength(2.0f, 0.5f, 1.0f, 0.0f), 2.0f * (1.0f + 0.5f * 3.0f * 0.333f));
    // With magnitude 0 the time and the frequency drop out and the strength comes back unchanged.
    EXPECT_FLOAT_EQ(ExternalForcesModule::PulsedStrength(2.0f, 0.0f, 1.0f, 7.0f), 2.0f);
    // The phase is time * pi * frequency, here three times pi. The cosines of it, of 0.375 of it
    // and of 0.05 of it are about -1, -0.924 and 0.891, so the strength of 1 sinks to about 0.656.
    // A pulse can thus weaken the wind as well as strengthen it.
    const float a = 1.5f * 3.1415927f * 2.0f;
    EXPECT_NEAR(ExternalForcesModule::PulsedStrength(1.0f, 1.0f, 2.0f, 1.5f), 1.0f + (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f, 1e-5f);
    // Through whole updates: a steady wind along z of strength 1 adds its strength per second.
    GameObject& zoneObject = MakeObject("Wind", Vector3f(0, 0, 0));
    LinkedWindZone zone(zoneObject, 0, 0, 1.0f);
    ParticleSystem& system = Make("Blown");
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    system.GetModules().externalForces.enabled = true;
    Place(system, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Half a second stays within the particle's lifetime of 1 s, so it is still there to be read.
    system.UpdateNow(0, 0, 0.5f);
    EXPECT_NEAR(system.GetParticles().velocity[2][0], 0.5f, 1e-4f);
}

// The collected systems form one flat list ordered by kind and, within a kind, by instance ID. The
// counts per kind tell where one kind ends and the next begins, so list and counts have to agree
// for a reader to find its part.
TEST_F(ParticleSubEmitters, CollectByKindOnceEachAndNeverThemselves)
{
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& a = Make("A");
    ParticleSystem& b = Make("B");
    ParticleSystem& hidden = Make("Hidden");
    hidden.GetGameObject().Deactivate(0);
    const int32_t idA = a.GetInstanceID(), idB = b.GetInstanceID();
    // Instance IDs are handed out at run time and their order is not known to the test, so the
    // expected order is worked out from the actual IDs.
    ParticleSystem* low = idA < idB ? &a : &b;
    ParticleSystem* high = idA < idB ? &b : &a;
    struct Case
    {
        const char* name;
        std::vector<SubEmitterData> entries;
        std::vector<ParticleSystem*> systems;
        std::vector<uint32_t> counts;
    };
    // The first case names A twice for the same kind with different property flags and still gets
    // one system and a count of 1. In the last case five of the six entries drop out, since valid
    // kinds run from 0 to 4, and B with kind 4 remains.
    const Case cases[] = {
        {"(A, birth), (A, birth), (B, collision)", {{idA, 0, 1}, {idA, 0, 2}, {idB, 1, 0}}, {&a, &b}, {1, 1, 0, 0, 0}},
        {"(B, death), (A, birth): kind first", {{idB, 2, 0}, {idA, 0, 0}}, {&a, &b}, {1, 0, 1, 0, 0}},
        {"one kind, ordered by instance ID", {{high->GetInstanceID(), 3, 0}, {low->GetInstanceID(), 3, 0}}, {low, high}, {0, 0, 0, 2, 0}},
        {"inactive, unresolved, itself and kinds out of range left out",
            {{hidden.GetInstanceID(), 0, 0}, {0, 1, 0}, {parent.GetInstanceID(), 2, 0}, {idA, 5, 0}, {idA, -1, 0}, {idB, 4, 0}}, {&b},
            {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubModule& sub = parent.GetModules().sub;
        sub.subEmitters.clear();
        for (const SubEmitterData& entry : c.entries)
            sub.subEmitters.push_back(entry);
        dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
        dynamic_array<int32_t> properties(kMemTempAlloc);
        // Left uninitialised, so the collecting call has to write all kinds, also those that end
        // up at 0.
        uint32_t counts[SubModule::kKinds];
        EXPECT_EQ(sub.CollectSubEmitters(&parent, systems, &properties, counts), c.systems.size());
        ASSERT_EQ(systems.size(), c.systems.size());
        for (size_t i = 0; i < systems.size(); ++i)
            EXPECT_EQ(systems[i], c.systems[i]);
        for (int kind = 0; kind < SubModule::kKinds; ++kind)
            EXPECT_EQ(counts[kind], c.counts[size_t(kind)]) << "kind " << kind;
    }
    SubModule& sub = parent.GetModules().sub;
    sub.subEmitters.clear();
    sub.subEmitters.push_back(SubEmitterData{0, 0, 0});
    EXPECT_EQ(sub.CountSubEmitters(), 0u) << "a lone entry naming nothing counts none";
    sub.subEmitters.push_back(SubEmitterData{0, 0, 0});
    // Two entries count as 2 although neither names a system: the count goes by the entries and
    // does not resolve them, so it can be higher than what the collection returns.
    EXPECT_EQ(sub.CountSubEmitters(), 2u);
}


// Three chains of parent and child are run through whole updates: death with inherited colour and
// size, birth with a start delay, and birth from parents that are themselves emitted within the
// step. The children are never played, so what they hold came from their parents' events.
TEST_F(ParticleSubEmitters, EventsEmitIntoChildrenWithInheritedValues)
{
    // Death: a child whose first burst is the constant 30 gets 30 per dying parent particle,
    // inheriting the parent's colour through its colour module and its size.
    ParticleSystem& child = Make("Child");
    child.GetModules().emission.m_BurstCount = 1;
    child.GetModules().emission.m_Bursts[0].countCurve.Reset(kMinMaxCurveConstant, 30.0f);
    ParticleSystem& silent = Make("Silent");
    ParticleSystem& parent = Make("Parent");
    parent.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    SubModule& sub = parent.GetModules().sub;
    sub.enabled = true;
    sub.subEmitters.push_back(SubEmitterData{child.GetInstanceID(), kParticleSystemSubEmitterDeath, 1 | 2});
    sub.subEmitters.push_back(SubEmitterData{silent.GetInstanceID(), kParticleSystemSubEmitterDeath, 0});
    ColorModule& color = parent.GetModules().color;
    color.enabled = true;
    color.gradient.minMaxState = kMinMaxGradientColor;
    // A constant full green on a white particle makes the inherited colour easy to recognise: red
    // 0 and green 255 in the child.
    color.gradient.maxColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    SizeModule& size = parent.GetModules().size;
    size.enabled = true;
    size.curve.Reset(kMinMaxCurveConstant, 0.5f);
    Place(parent, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2.0f);
    Place(parent, Vector3f(1, 0, 0), Vector3f(0, 0, 0), 2.0f);
    // The parents live for 1 s. This step takes them to 50 percent, where no death may fire; the
    // next 0.6 s takes them past 100, and 2 parents times 30 give the 60 expected.
    parent.UpdateNow(0, 0, 0.5f);
    EXPECT_EQ(child.GetParticleCount(), 0);
    parent.UpdateNow(0, 0, 0.6f);
    EXPECT_EQ(parent.GetParticleCount(), 0);
    ASSERT_EQ(child.GetParticleCount(), 60);
    EXPECT_EQ(silent.GetParticleCount(), 0) << "a child without bursts receives nothing";
    const ParticleSystemParticles& c = child.GetParticles();
    EXPECT_EQ(c.color[0].r, 0);
    EXPECT_EQ(c.color[0].g, 255);
    // The parent's start size of 2 is halved by its size module, and the result of 1 scales the
    // child's own start size. Using the start size alone would give twice this value.
    EXPECT_FLOAT_EQ(c.startSize[0][0], 2.0f * 0.5f * child.GetModules().initial.startSize.scalar) << "the start size through the size module";

    // Birth: a looping child with start delay 0.5 s under a parent particle of 2 s receives
    // emission from 0.5 s of the particle's life to its end.
    ParticleSystem& born = Make("Born");
    born.GetSettings().looping = true;
    born.GetSettings().startDelay.Reset(kMinMaxCurveConstant, 0.5f);
    born.SetRateOverTime(10.0f);
    ParticleSystem& birthParent = Make("BirthParent");
    birthParent.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    birthParent.GetModules().sub.enabled = true;
    birthParent.GetModules().sub.subEmitters.push_back(SubEmitterData{born.GetInstanceID(), kParticleSystemSubEmitterBirth, 0});
    ParticleSystemParticle record = {};
    record.axisOfRotation = Vector3f(0, 0, 1);
    record.startSize = Vector3f(1, 1, 1);
    // Filled by hand because Place always gives a lifetime of 1, and this chain needs 2 s.
    record.remainingLifetime = record.startLifetime = 2.0f;
    birthParent.EmitParticle(record);
    std::vector<int> counts;
    for (int frame = 0; frame < 22; ++frame)
    {
        birthParent.UpdateNow(0, 0, 0.1f);
        counts.push_back(born.GetParticleCount());
    }
    // The count at index n is taken after (n + 1) * 0.1 s, so index 3 means 0.4 s, index 6 means
    // 0.7 s, and index 19 is the moment the parent's 2 s are over.
    EXPECT_EQ(counts[3], 0) << "nothing before 0.5 s";
    EXPECT_GT(counts[6], 0) << "emission after 0.5 s";
    // From 0.5 s to 2 s at 10 per second makes 15. One either way is allowed because the emission
    // is accumulated in steps of 0.1 s.
    EXPECT_NEAR(counts[21], 15, 1) << "10 a second over the last 1.5 s";
    EXPECT_EQ(counts[21], counts[19]) << "none once the parent particle is gone";

    // Parents emitted during a step raise their birth events over their first partial step.
    ParticleSystem& early = Make("Early");
    early.GetSettings().looping = true;
    early.SetRateOverTime(100.0f);
    ParticleSystem& emitting = Make("Emitting");
    emitting.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    emitting.SetRateOverTime(100.0f);
    emitting.GetModules().sub.enabled = true;
    emitting.GetModules().sub.subEmitters.push_back(SubEmitterData{early.GetInstanceID(), kParticleSystemSubEmitterBirth, 0});
    // This parent has to be played, since its particles come from its own rate. About 5 of them
    // appear in the 0.05 s step, and one born 0.01 s into it still has 0.04 s left, enough for 4
    // children at 100 per second.
    emitting.Play();
    emitting.UpdateNow(0, 0, 0.05f);
    ASSERT_GT(emitting.GetParticleCount(), 0);
    EXPECT_GT(early.GetParticleCount(), 0) << "the new parents' share of the step emits";
}

// The actions are 0 to ignore, 1 to kill and 2 to report. Each case moves one particle into or out
// of a box over one or two steps without finishing the update between them, so the lists show what
// a whole frame gathers.
TEST_F(ParticleTriggers, ActionsListAndKillByCondition)
{
    BoxCollider& box = MakeBox("Volume", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    box.SetIsTrigger(true);
    struct Case
    {
        const char* name;
        int32_t inside, outside, enter, exit;
        // Per step: whether the particle is inside the box.
        std::vector<bool> steps;
        // In the order inside, outside, enter, exit. Killing sets the age to 100 percent and puts
        // nothing into a list.
        size_t lists[4];
        float age;
    };
    // Enter and exit depend on the step before. A particle that stays is entered once, not twice,
    // and one that goes in and out within a frame stands in both lists. Inside is 1 by default, so
    // the other cases set it to 0 to keep that kill out of their results.
    const Case cases[] = {
        {"the defaults kill inside", 1, 0, 0, 0, {true}, {0, 0, 0, 0}, 100.0f},
        {"all ignored", 0, 0, 0, 0, {true}, {0, 0, 0, 0}, 0.0f},
        {"inside reported", 2, 0, 0, 0, {true}, {1, 0, 0, 0}, 0.0f},
        {"outside killed", 0, 1, 0, 0, {false}, {0, 0, 0, 0}, 100.0f},
        {"entering once, though staying", 0, 0, 2, 0, {true, true}, {0, 0, 1, 0}, 0.0f},
        {"entering and leaving within a frame", 0, 0, 2, 2, {true, false}, {0, 0, 1, 1}, 0.0f},
        {"leaving kills", 0, 0, 0, 1, {true, false}, {0, 0, 0, 0}, 100.0f},
        {"enter kill kills all inside", 0, 0, 1, 0, {true}, {0, 0, 0, 0}, 100.0f},
    };
    const float kStep[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = Make("Triggering");
        system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
        TriggerModule& trigger = system.GetModules().trigger;
        trigger.enabled = true;
        trigger.collisionShapes[4] = box.GetGameObject().GetTransformPtr()->GetInstanceID();
        trigger.inside = c.inside;
        trigger.outside = c.outside;
        trigger.enter = c.enter;
        trigger.exit = c.exit;
        Place(system, Vector3f(5, 0, 0), Vector3f(0, 0, 0), 0.2f);
        ParticleSystemParticles& p = SceneParticles(system);
        for (bool in : c.steps)
        {
            // The box spans -1 to 1 on each axis, so x 0 is in its middle and 5 is well outside
            // for a radius of 0.1.
            p.position[0][0] = in ? 0.0f : 5.0f;
            PreparedUpdate prepared(system, 0.1f);
            const ParticleSystemUpdateContext& context = prepared.context;
            ASSERT_EQ(context.triggerColliders.size(), 1u) << "the Transform names the object's box";
            trigger.Update(context, p, 0, kStep);
        }
        for (int list = 0; list < 4; ++list)
            EXPECT_EQ(p.triggerEventLists[list].size(), c.lists[list]) << "list " << list;
        EXPECT_FLOAT_EQ(p.agePercent[0], c.age);
        // The per-particle flags remember who was inside in the previous step. Reporting an entry
        // and any action on exit need that memory; killing on entry does not, because killing
        // whatever is inside has the same effect.
        EXPECT_EQ(p.usesTriggerBits, c.enter == 2 || c.exit != 0) << "the flags come and go with the actions";
        // The counter is reset once per test and not per case, so the check compares it with its
        // value just before the update is finished.
        const int messages = s_TriggerMessages;
        system.FinishUpdate();
        EXPECT_EQ(s_TriggerMessages, messages + 1) << "\"OnParticleTrigger\" after every update";
        for (int list = 0; list < 4; ++list)
            EXPECT_TRUE(p.triggerEventLists[list].empty());
        DestroyObjectImmediately(&system.GetGameObject());
    }
}

// Covers what the gathering takes from the reference slots and how the update tests it:
// duplicates, an object without a collider, an inactive collider, and a local-space system whose
// scale must not enlarge the particle radius.
TEST_F(ParticleTriggers, CollidersAreGatheredOnTheMainThreadAndTestedInWorldSpace)
{
    BoxCollider& box = MakeBox("Volume", Vector3f(10, 0, 0), Vector3f(2, 2, 2));
    box.SetIsTrigger(true);
    BoxCollider& off = MakeBox("Off", Vector3f(-10, 0, 0), Vector3f(2, 2, 2));
    ParticleSystem& system = Make("Triggering");
    TriggerModule& trigger = system.GetModules().trigger;
    trigger.enabled = true;
    trigger.collisionShapes[0] = box.GetGameObject().GetTransformPtr()->GetInstanceID();
    trigger.collisionShapes[1] = system.GetInstanceID();  // an object without a collider
    trigger.collisionShapes[2] = box.GetInstanceID();
    trigger.collisionShapes[3] = off.GetInstanceID();
    // Deactivated after it was assigned, so the slot still refers to an existing collider that is
    // no longer active.
    off.GetGameObject().Deactivate(0);
    // A local-space system moved and scaled: positions go to the world, the radius stays.
    Transform& transform = *system.GetGameObject().GetTransformPtr();
    transform.SetPosition(Vector3f(9, 0, 0));
    transform.SetLocalScale(Vector3f(10, 10, 10));
    system.GetSettings().moveWithTransform = kSimulationSpaceLocal;
    // The matrices have to follow the new position and scale before the update converts the
    // particles: local 0.1 becomes 9 + 0.1 * 10 = 10 in the world.
    system.UpdateTransformDataFromSource();
    Place(system, Vector3f(0.1f, 0, 0), Vector3f(0, 0, 0), 0.2f);    // world (10, 0, 0): inside
    Place(system, Vector3f(-0.15f, 0, 0), Vector3f(0, 0, 0), 0.4f);  // world (7.5, 0, 0), 1.5 from the box: radius 0.2, or 2 if scaled
    Place(system, Vector3f(-1.9f, 0, 0), Vector3f(0, 0, 0), 0.2f);   // world (-10, 0, 0): in the inactive box
    trigger.inside = 2;
    trigger.outside = 0;
    PreparedUpdate prepared(system, 0.1f);
    const ParticleSystemUpdateContext& context = prepared.context;
    // Four slots are filled and three colliders come out. The system's own ID leads to no collider
    // and is dropped, the box named twice is kept twice, and whether a collider is active is not
    // asked here but when particles are tested.
    ASSERT_EQ(context.triggerColliders.size(), 3u) << "the Transform and the box itself name the box, the inactive one is listed";
    // Compared as plain addresses, in the order of the slots.
    EXPECT_EQ(static_cast<void*>(context.triggerColliders[0]), static_cast<void*>(&box));
    EXPECT_EQ(static_cast<void*>(context.triggerColliders[1]), static_cast<void*>(&box));
    // The update reads only the gathered list: a reference changed afterwards does not count.
    trigger.collisionShapes[0] = trigger.collisionShapes[2] = 0;
    const float kStep[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    ParticleSystemParticles& p = SceneParticles(system);
    trigger.Update(context, p, 0, kStep);
    // The box stands twice in the gathered list, yet the particle is reported once.
    ASSERT_EQ(p.triggerEventLists[0].size(), 1u) << "only the particle in the active box";
    EXPECT_EQ(p.triggerEventLists[0][0], 0u);
}

namespace
{
// Writes one type and reads the bytes into another through the type tree of the first, so fields
// are matched by name. A test can thereby hand a module stored values that the module's own fields
// would not normally hold.
template<class Stored, class Module>
void ReadStored(Stored& stored, Module& module)
{
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    SafeReadBytes(module, bytes, tree);
}
}

namespace
{
// A trigger module's node with values no writer of ours stores.
struct StoredTriggerModule
{
    // Each action but enter lies outside the range 0 to 2, on either side of it, and the radius
    // scale is 0, so reading has to correct them.
    int32_t inside = 5, outside = -1, enter = 2, exit = 7;
    float radiusScale = 0.0f;
    // The stored node takes the type name of the real module, and the field names below match it
    // too, since the reading goes by names.
    static const char* GetTypeString() { return "TriggerModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(inside, "inside");
        t.Transfer(outside, "outside");
        t.Transfer(enter, "enter");
        t.Transfer(exit, "exit");
        t.Transfer(radiusScale, "radiusScale");
    }
};
}

// The values are corrected toward the nearest allowed one: 5 and 7 become 2, -1 becomes 0, a valid
// 2 stays, and a radius scale of 0 is raised to 0.0001. Resetting then brings back the default
// actions but leaves the collider references alone.
TEST(ParticleTriggerStoredForms, ActionsAndRadiusReadInRangeAndResetKeepsTheReferences)
{
    TriggerModule module(kMemParticles);
    // The stored form has no field for the references, so this value must survive the read as well
    // as the reset.
    module.collisionShapes[3] = 1234;
    StoredTriggerModule stored;
    ReadStored(stored, module);
    EXPECT_EQ(module.inside, 2);
    EXPECT_EQ(module.outside, 0);
    EXPECT_EQ(module.enter, 2);
    EXPECT_EQ(module.exit, 2);
    EXPECT_FLOAT_EQ(module.radiusScale, 0.0001f);
    module.Reset();
    EXPECT_EQ(module.inside, 1);
    EXPECT_EQ(module.exit, 0);
    EXPECT_EQ(module.collisionShapes[3], 1234) << "the references keep their values";
}

namespace
{
// The physics scene's side as the frame sees it: on which thread the queries come, and how many.
struct ThreadRecordingRaycast : IRaycast
{
    // The general ray queries answer with nothing and are not counted. The two counters grow only
    // in the particle collision and trigger queries, which are the ones the test is about.
    bool Raycast(const Ray&, int32_t, int32_t, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, int32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    void CollideParticles(const void*, const dynamic_array<ParticleBlock>&, int32_t, const ParticleCollisionSettings&,
        dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
        ++queries;
        // Adds 1 when called from a worker thread and 0 on the main thread.
        offMainThread += !IsMainThread();
    }
    void ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticleTriggers(dynamic_array<ParticleTriggerBlock>&, const dynamic_array<Collider*>&, int32_t) override
    {
        ++queries;
        offMainThread += !IsMainThread();
    }
    int queries = 0;
    int offMainThread = 0;
};
}

// Replaces the engine's raycast interface by the recording one for a few frames. A chain has to
// stay on the main thread if any of its systems queries the scene, even when, as for the parent
// here, only its sub-emitter does.
TEST_F(ParticleCollision, ChainsThatQueryTheSceneRunOnTheMainThread)
{
    IRaycast* previous = GetIRaycast();
    ThreadRecordingRaycast raycast;
    // The recorder is a local, so the previous interface must be back before it goes out of scope.
    // The checks in between are EXPECTs for that reason: a failing ASSERT would leave the test
    // early and skip the restoring.
    SetIRaycast(&raycast);
    BoxCollider& box = MakeBox("Volume", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // A parent on the workers' side but for its sub-emitter, which collides with the world, and
    // a triggering system: both chains stay on the main thread.
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& child = Make("Child");
    child.GetModules().collision.enabled = true;
    child.GetModules().collision.type = 1;
    parent.GetModules().sub.enabled = true;
    parent.GetModules().sub.subEmitters.push_back(SubEmitterData{child.GetInstanceID(), kParticleSystemSubEmitterDeath, 0});
    ParticleSystem& triggering = Make("Triggering");
    triggering.GetModules().trigger.enabled = true;
    triggering.GetModules().trigger.collisionShapes[0] = box.GetInstanceID();
    for (ParticleSystem* system : {&parent, &triggering})
    {
        system->SetRateOverTime(50.0f);
        system->Play();
    }
    // The sub-emitter emits nothing of its own: it holds a particle placed by hand.
    Place(child, Vector3f(0, 5, 0), Vector3f(0, -1, 0));
    for (int frame = 0; frame < 3; ++frame)
    {
        Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
        // Begin has already run the child as part of its parent's chain on this thread, so its
        // fence is done before the frame's end is asked for.
        EXPECT_TRUE(IsFenceDone(child.GetUpdateFence()));
        Manager().EndUpdateAll();
    }
    SetIRaycast(previous);
    // Three frames give three collision queries for the child's particle. The trigger test needs
    // living particles, which may be missing in the first frame, so at least two more are
    // expected, 5 in all.
    EXPECT_GE(raycast.queries, 5) << "the sub-emitter's world query every frame, the trigger test once particles live";
    EXPECT_EQ(raycast.offMainThread, 0);
}

// In step 0 the particle is inside and is listed as entered. In step 1 the reference is gone,
// which counts as leaving even though the particle never moved. Step 2 must add nothing more.
TEST_F(ParticleTriggers, LeavingIsReportedOnceWhenTheLastReferenceGoes)
{
    BoxCollider& box = MakeBox("Volume", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    ParticleSystem& system = Make("Triggering");
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    TriggerModule& trigger = system.GetModules().trigger;
    trigger.enabled = true;
    trigger.inside = 0;
    trigger.enter = 2;
    trigger.exit = 2;
    trigger.collisionShapes[0] = box.GetInstanceID();
    Place(system, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.2f);
    const float kStep[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    ParticleSystemParticles& p = SceneParticles(system);
    for (int step = 0; step < 3; ++step)
    {
        // Cleared before the preparation of this step, because the update sees only the colliders
        // gathered there.
        if (step == 1)
            trigger.collisionShapes[0] = 0;
        PreparedUpdate prepared(system, 0.1f);
        const ParticleSystemUpdateContext& context = prepared.context;
        trigger.Update(context, p, 0, kStep);
    }
    // The update is never finished in this test, so the lists add up over the three steps and a
    // repeated report would show as a size of 2.
    EXPECT_EQ(p.triggerEventLists[2].size(), 1u);
    EXPECT_EQ(p.triggerEventLists[3].size(), 1u) << "put once into the exit list";
    ASSERT_TRUE(p.usesTriggerBits);
    // The flag has to be cleared when the exit is reported; if it stayed set, every later step
    // would report the same exit again.
    EXPECT_FALSE(p.triggerInsideBits.Test(0)) << "all flags clear";
}
