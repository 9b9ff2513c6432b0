/*
 * Checks colliders and bodies against the live physics manager, from the attachment of shapes and
 * their filter words to trigger pairs, mass, forces, old stored data and the syncing of
 * transforms. Tests build their objects with Make, then advance the scene with Step or push
 * transform changes with SyncTransforms, and read the outcome from the kit's actors and shapes as
 * well as from the components. A step lasts 0.02 and gravity is normally zero, so a body with
 * velocity v moves by 0.02 * v per step. The manager outlives each test, which is why TearDown
 * puts its gravity and contact data back.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Tests/PhysicsTestClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Objects made by a test are destroyed by it; gravity is off unless a test turns it on.
class CollidersAndBodiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetPhysicsManager();
        ASSERT_NE(manager, nullptr);
        manager->SetGravity(Vector3f(0, 0, 0));
        GetTimeManagerPtr()->SetFixedTime(1.0);
    }
    void TearDown() override
    {
        // Objects go in the reverse order of creation. The contacts are cleared after them,
        // because destroying a collider merely marks its trigger pairs as removed and no further
        // step runs here to erase them.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        manager->SetGravity(Vector3f(0, -9.81f, 0));
        manager->GetContacts().Clear();
    }
    GameObject* Make(const char* name, const Vector3f& position, const char* first, const char* second = nullptr, Transform* parent = nullptr)
    {
        // The component names end at the first null, so leaving out the second name ends the list
        // early.
        GameObject* object = CreateGameObject(name, false, "Transform", first, second, nullptr);
        if (parent != nullptr)
            object->GetTransformPtr()->SetParent(parent, false);
        // Set after the parent, so the position is a world position for children too.
        object->GetTransformPtr()->SetPosition(position);
        object->Activate();
        // Places the actor at the transform at once, so a test can rely on the body's pose before
        // the first step.
        if (Rigidbody* body = object->QueryComponent<Rigidbody>())
            body->TeleportToTransform();
        // Children go with their parents.
        if (parent == nullptr)
            objects.push_back(object);
        return object;
    }
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            manager->Simulate(0.02f);
    }
    static physkit::PxFilterData Words(Collider* collider) { return collider->GetShape()->getSimulationFilterData(); }

    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
};

// Takes "OnDidVelocityChange" as a native component does: it records each velocity it gets and
// may destroy a chosen game object at once from inside the handler.
class VelocityListener : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(VelocityListener, Zelko::Component)
public:
    VelocityListener(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}
    // The mask has 32 bits and a message occupies bit id % 32, so ids 3 and 35 would share bit 3.
    // A set bit says that the message may be handled; the handler added in AddHandlers is what
    // receives it.
    uint32_t GetHandledMessageMask() const override { return 1u << (uint32_t(kDidVelocityChangeMessage.id) % 32); }
    std::vector<Vector3f> velocities;
    GameObject* destroyOnMessage = nullptr;

    static void AddHandlers()
    {
        GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidVelocityChangeMessage, &OnVelocity,
                                             kDidVelocityChangeMessage.parameterType);
    }

private:
    static void OnVelocity(Object* receiver, int32_t, MessageData* data)
    {
        VelocityListener& self = *static_cast<VelocityListener*>(receiver);
        ASSERT_NE(data->extra, nullptr);
        EXPECT_EQ(data->type, kDidVelocityChangeMessage.parameterType);
        self.velocities.push_back(*static_cast<const Vector3f*>(data->extra));
        if (GameObject* doomed = self.destroyOnMessage)
        {
            // Cleared before the destruction, so that a later message cannot destroy the same
            // object a second time through a dangling pointer.
            self.destroyOnMessage = nullptr;
            DestroyObjectImmediately(doomed);
        }
    }
};
RTTI VelocityListener::s_TypeRecord;
void VelocityListener::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &AddHandlers;
    RegisterObjectClassOf<VelocityListener>("VelocityListener", "", "Tests", 910502, kClassFlagNone, callbacks);
}
const PhysicsTestClassRegistration s_RegisterVelocityListener(&VelocityListener::RegisterClass);

// The older form of a body: version 1, where one flag stood for freezing all rotation. The type
// string is the real class's name, so the data is read as a body's.
struct StoredBodyVersion1
{
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
    }
    float mass = 3.0f;
    bool freezeRotation = true;
};

// The older form of a box, which holds half sizes under "m_Extents" where the current one holds a
// full size.
struct StoredBoxVersion1
{
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
        transfer.Transfer(center, "m_Center");
    }
    Vector3f extents{1.0f, 2.0f, 3.0f};
    Vector3f center{0.0f, 1.0f, 0.0f};
};
}

TEST_F(CollidersAndBodiesTest, AShapeSitsOnItsOwnBodyTheNearestActiveAncestorsOrAStaticActor)
{
    GameObject* root = Make("Root", Vector3f(0, 0, 0), "Rigidbody");
    GameObject* middle = Make("Middle", Vector3f(0, 1, 0), "Rigidbody", nullptr, root->GetTransformPtr());
    GameObject* leaf = Make("Leaf", Vector3f(0, 2, 0), "SphereCollider", nullptr, middle->GetTransformPtr());
    GameObject* alone = Make("Alone", Vector3f(5, 0, 0), "SphereCollider");
    Collider* leafCollider = leaf->QueryComponent<Collider>();
    // Both ancestors have a body; the nearer one wins, and the leaf at height 2 lies 1 above the
    // middle body at height 1.
    EXPECT_EQ(leafCollider->GetRigidbody(), middle->QueryComponent<Rigidbody>());
    EXPECT_NEAR(leafCollider->GetShape()->getLocalPose().p.y, 1.0f, 1e-5f) << "the shape stands where the child is, relative to the body";
    EXPECT_EQ(alone->QueryComponent<Collider>()->GetRigidbody(), nullptr);
    EXPECT_NE(alone->QueryComponent<Collider>()->GetStaticActor(), nullptr);

    // A body whose game object goes inactive is skipped; the collider re-attaches further up.
    EXPECT_EQ(leafCollider->FindAttachedRigidbody(middle->QueryComponent<Rigidbody>()), root->QueryComponent<Rigidbody>());
    // The root is at height 0, so the same world position of 2 now gives a local offset of 2: the
    // shape is attached anew without moving in the world.
    middle->QueryComponent<Rigidbody>()->ReleaseActor(true);
    EXPECT_EQ(leafCollider->GetRigidbody(), root->QueryComponent<Rigidbody>()) << "a released body hands its colliders on";
    EXPECT_NEAR(leafCollider->GetShape()->getLocalPose().p.y, 2.0f, 1e-5f);

    // A collider moved under another body follows it when the hierarchy change is seen.
    leaf->GetTransformPtr()->SetParent(alone->GetTransformPtr(), true);
    // The parent change alone does not move the shape to another actor here; this call compares
    // the body found now with the one in use and recreates the shape if they differ. The new
    // parent has no body, so the collider ends up on a static actor.
    leafCollider->RecreateIfBodyChanged();
    EXPECT_EQ(leafCollider->GetRigidbody(), nullptr);
    EXPECT_NE(leafCollider->GetStaticActor(), nullptr);
    EXPECT_FALSE(leafCollider->RecreateIfBodyChanged()) << "nothing changes a second time";
}

TEST_F(CollidersAndBodiesTest, FilterWordsCarryLayerActorKindModesAndTheInstanceIDAndShapeFlagsFollowTheTriggerState)
{
    GameObject* ball = Make("Ball", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    GameObject* wall = Make("Wall", Vector3f(9, 0, 0), "BoxCollider");
    ball->SetLayer(5);
    Collider* ballCollider = ball->QueryComponent<Collider>();
    // The layer is part of the filter words, so the shape has to be told of the change before they
    // are read.
    ballCollider->OnLayersChanged();
    Collider* wallCollider = wall->QueryComponent<Collider>();
    Rigidbody* body = ball->QueryComponent<Rigidbody>();
    body->SetCollisionDetectionMode(2);
    body->SetDetectCollisions(false);

    struct Row
    {
        const char* what;
        Collider* collider;
        uint32_t word0;
        uint32_t word2;
    } const rows[] = {
        {"dynamic, continuous dynamic, collisions off", ballCollider, 5, 2 | 0xC | 0x10},
        {"static", wallCollider, 0, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const physkit::PxFilterData words = Words(row.collider);
        EXPECT_EQ(words.word0, row.word0);
        // The second word is the instance ID, which lets the pair filter look a collider up in the
        // live table instead of following a pointer.
        EXPECT_EQ(words.word1, uint32_t(row.collider->GetInstanceID()));
        EXPECT_EQ(words.word2, row.word2);
        EXPECT_EQ(words.word3, 0u) << "no address in the filter words";
        EXPECT_EQ(row.collider->GetShape()->getQueryFilterData().word2, 0u);
        EXPECT_EQ(Collider::FindLiveCollider(row.collider->GetInstanceID()), row.collider);
    }
    using namespace physkit;
    EXPECT_EQ(ballCollider->GetShape()->getFlags(), PxU32(eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE | eVISUALIZATION));
    wallCollider->SetIsTrigger(true);
    EXPECT_EQ(wallCollider->GetShape()->getFlags(), PxU32(eTRIGGER_SHAPE | eSCENE_QUERY_SHAPE | eVISUALIZATION));
    // Being kinematic must not bring the simulation flag back: a shape is either a trigger or a
    // simulated one.
    body->SetIsKinematic(true);
    ballCollider->SetIsTrigger(true);
    EXPECT_EQ(ballCollider->GetShape()->getFlags() & eSIMULATION_SHAPE, 0u) << "a trigger is no simulation shape, even kinematic";

    // The ID is taken while the collider is still live, and then used to show that the lookup
    // fails once the shape is gone.
    const InstanceID id = wallCollider->GetInstanceID();
    wallCollider->SetEnabled(false);
    EXPECT_EQ(wallCollider->GetShape(), nullptr);
    EXPECT_EQ(Collider::FindLiveCollider(id), nullptr) << "a collider without a shape leaves the live table";
}

TEST_F(CollidersAndBodiesTest, TheFilterShaderAnswersByDisabledBitsMeshPairsIgnoredPairsTriggersAndContinuousModes)
{
    GameObject* a = Make("A", Vector3f(0, 0, 0), "SphereCollider");
    GameObject* b = Make("B", Vector3f(3, 0, 0), "SphereCollider");
    // The IDs belong to real colliders because the filter resolves them when it looks for ignored
    // pairs.
    const uint32_t idA = uint32_t(a->QueryComponent<Collider>()->GetInstanceID());
    const uint32_t idB = uint32_t(b->QueryComponent<Collider>()->GetInstanceID());
    using namespace physkit;
    struct Row
    {
        const char* what;
        PxFilterData first, second;
        PxFilterObjectAttributes attributes;
        PxFilterFlags answer;
        PxPairFlags flags;
    } const rows[] = {
        {"plain contact", {0, idA, 2, 0}, {0, idB, 1, 0}, 0, eFILTER_DEFAULT, eCONTACT_DEFAULT},
        {"report bits of either side", {0x21C00, idA, 2, 0}, {0, idB, 1, 0}, 0, eFILTER_DEFAULT, eCONTACT_DEFAULT | 0x21C},
        {"trigger", {0, idA, 2, 0}, {0, idB, 1, 0}, eFILTER_TRIGGER, eFILTER_DEFAULT, eTRIGGER_DEFAULT},
        {"continuous against static", {0, idA, 2 | 4, 0}, {0, idB, 1, 0}, 0, eFILTER_DEFAULT, eCONTACT_DEFAULT | eSOLVE_CONTACT | eDETECT_CCD_CONTACT},
        {"continuous does not cover dynamic", {0, idA, 2 | 4, 0}, {0, idB, 2, 0}, 0, eFILTER_DEFAULT, eCONTACT_DEFAULT},
        {"collisions off", {0, idA, 2 | 0x10, 0}, {0, idB, 1, 0}, 0, eSUPPRESS, 0},
        {"two meshes", {0, idA, 1 | 0x20, 0}, {0, idB, 2 | 0x20, 0}, 0, eSUPPRESS, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PxPairFlags flags = 0;
        EXPECT_EQ(PhysicsFilterShader(row.attributes, row.first, 0, row.second, flags, nullptr, 0), row.answer);
        EXPECT_EQ(flags, row.flags);
    }
    // The words passed below are those of the plain contact row, so the changed answer comes from
    // the ignore entry alone.
    manager->IgnoreCollision(*a->QueryComponent<Collider>(), *b->QueryComponent<Collider>(), true);
    PxPairFlags flags = 0;
    EXPECT_EQ(PhysicsFilterShader(0, {0, idA, 2, 0}, 0, {0, idB, 1, 0}, flags, nullptr, 0), PxFilterFlags(eSUPPRESS));
    // A stale identity resolves to nothing and is not ignored.
    EXPECT_EQ(PhysicsFilterShader(0, {0, idA, 2, 0}, 0, {0, 0x7FFFFFF0u, 1, 0}, flags, nullptr, 0), PxFilterFlags(eFILTER_DEFAULT));
}

TEST_F(CollidersAndBodiesTest, ABallFallsOntoABoxFloorRestsThereAndRollsDownATiltedOne)
{
    manager->SetGravity(Vector3f(0, -10, 0));
    GameObject* floor = Make("Floor", Vector3f(0, -0.5f, 0), "BoxCollider");
    floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
    GameObject* ball = Make("Ball", Vector3f(0, 2, 0), "Rigidbody", "SphereCollider");
    // The 150 steps cover 3 seconds. A fall of 1.5 at gravity 10 takes about 0.55 seconds, which
    // leaves ample time to settle with the centre one radius, 0.5, above the floor.
    Step(150);
    EXPECT_NEAR(ball->GetTransformPtr()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(ball->GetTransformPtr()->GetPosition().x, 0.0f, 1e-3f);

    // Tilted about Z: the ball rolls towards negative X.
    floor->GetTransformPtr()->SetRotation(Quaternionf(0, 0, std::sin(0.15f), std::cos(0.15f)));
    ball->GetTransformPtr()->SetPosition(Vector3f(0, 1.2f, 0));
    // A ball that has come to rest may have been put to sleep, and a sleeping body would not start
    // to roll.
    ball->QueryComponent<Rigidbody>()->WakeUp();
    Step(50);
    EXPECT_LT(ball->GetTransformPtr()->GetPosition().x, -0.2f);
}

TEST_F(CollidersAndBodiesTest, AKinematicBodyFollowsItsTransformAndPushesADynamicOne)
{
    GameObject* pusher = Make("Pusher", Vector3f(-2, 0, 0), "Rigidbody", "BoxCollider");
    Rigidbody* kinematic = pusher->QueryComponent<Rigidbody>();
    kinematic->SetIsKinematic(true);
    GameObject* ball = Make("Ball", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    for (int i = 0; i < 60; ++i)
    {
        // The transform advances by 0.05 before each step and ends at -2 + 0.05 * 60 = 1. Small
        // moves make the body sweep through its path, 2.5 units per second, so that it pushes the
        // ball instead of appearing inside it.
        pusher->GetTransformPtr()->SetPosition(Vector3f(-2.0f + 0.05f * float(i + 1), 0, 0));
        Step();
    }
    EXPECT_NEAR(kinematic->GetActor()->getGlobalPose().p.x, 1.0f, 1e-3f) << "the kinematic body reached its transform";
    EXPECT_GT(ball->GetTransformPtr()->GetPosition().x, 0.4f) << "the ball was pushed ahead of the box";
}

TEST_F(CollidersAndBodiesTest, ATriggerPairLivesFromEnterToExitAndEndsWithoutAnExitWhenItsColliderGoes)
{
    GameObject* zone = Make("Zone", Vector3f(0, 0, 0), "BoxCollider");
    zone->QueryComponent<Collider>()->SetIsTrigger(true);
    GameObject* ball = Make("Ball", Vector3f(-3, 0, 0), "Rigidbody", "SphereCollider");
    Rigidbody* body = ball->QueryComponent<Rigidbody>();
    body->SetVelocity(Vector3f(5, 0, 0));
    PhysicsContacts& contacts = manager->GetContacts();
    int entered = -1, left = -1;
    // At speed 5 the ball covers 0.1 per step, so 100 steps carry it at most 10 units from -3,
    // well past the zone. The loop ends as soon as the pair has come and gone.
    for (int i = 0; i < 100 && left < 0; ++i)
    {
        Step();
        // Without a handler for the stay message the pair is filed in otherPairs, so the size of
        // that map shows entering and leaving.
        if (entered < 0 && contacts.otherPairs.size() == 1)
            entered = i;
        if (entered >= 0 && contacts.otherPairs.empty())
            left = i;
    }
    ASSERT_GE(entered, 0) << "the ball entered the trigger";
    ASSERT_GT(left, entered) << "and left it again";
    EXPECT_TRUE(contacts.stayPairs.empty()) << "nobody handles the stay message";

    // In again, then the ball's collider goes: the pair is marked and erased with the step.
    ball->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
    body->SetVelocity(Vector3f(0, 0, 0));
    Step();
    ASSERT_EQ(contacts.otherPairs.size(), 1u);
    // A copy, so its IDs can still be compared whatever happens to the map entry afterwards.
    const TriggerPairEntry entry = contacts.otherPairs.begin()->second;
    EXPECT_EQ(entry.trigger, zone->QueryComponent<Collider>()->GetInstanceID());
    EXPECT_EQ(entry.other, ball->QueryComponent<Collider>()->GetInstanceID());
    // Disabling the collider takes its shape away, so the kit can no longer end the pair through
    // that shape. The entry is marked at once and stays in the map until the next step erases it,
    // without a further trigger report left behind.
    ball->QueryComponent<Collider>()->SetEnabled(false);
    EXPECT_TRUE(contacts.otherPairs.begin()->second.removed);
    Step();
    EXPECT_TRUE(contacts.otherPairs.empty());
    EXPECT_TRUE(contacts.triggerReports.empty());
}

TEST_F(CollidersAndBodiesTest, MassFollowsTheSolidCollidersAndExplicitValuesStay)
{
    GameObject* object = Make("Body", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    Rigidbody* body = object->QueryComponent<Rigidbody>();
    // The child is 4 units off to the side; if it counted, the centre of mass would shift towards
    // it.
    GameObject* child = Make("Trigger", Vector3f(4, 0, 0), "BoxCollider", nullptr, object->GetTransformPtr());
    child->QueryComponent<Collider>()->SetIsTrigger(true);
    body->SetMass(2.0f);
    EXPECT_NEAR(body->GetCenterOfMass().x, 0.0f, 1e-5f) << "triggers take no part";
    // For a solid sphere the inertia is 2/5 * m * r * r, here 0.4 * 2 * 0.25 = 0.2.
    EXPECT_NEAR(body->GetInertiaTensor().x, 0.4f * 2.0f * 0.25f, 1e-5f);

    // With its last solid collider gone the body has no volume to compute from: the tensor becomes
    // one on each axis and the centre returns to the origin, but the mass that was set is kept.
    object->QueryComponent<SphereCollider>()->SetIsTrigger(true);
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1, 1, 1)) << "only triggers: the plain tensor";
    EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);

    struct
    {
        float given, stored;
    } const masses[] = {{0.0f, 1e-7f}, {5e9f, 1e9f}, {NAN, 1e9f}, {3.0f, 3.0f}};
    for (const auto& mass : masses)
    {
        body->SetMass(mass.given);
        EXPECT_FLOAT_EQ(body->GetMass(), mass.stored) << mass.given;
    }

    LogCapture log;
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    // The zero on Y makes the whole vector invalid; it is reported and the tensor (2, 3, 4) from
    // the line above stays.
    body->SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_TRUE((log.CountLines("Inertia tensor must be larger then zero in all coordinates.") > 0));
    // Making the collider solid again would normally bring a recomputation, which the explicit
    // tensor now prevents.
    object->QueryComponent<SphereCollider>()->SetIsTrigger(false);
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(2, 3, 4)) << "an explicit tensor is no longer recomputed";

    // Out of the scene and back: velocities and explicit mass properties are carried over.
    body->SetCenterOfMass(Vector3f(0, 0.25f, 0));
    body->SetVelocity(Vector3f(1, 2, 3));
    // Deactivation takes the body out of the scene, so velocity, tensor and centre of mass have to
    // be saved by the component and applied again on activation. The collider must find its way
    // back to the same body too.
    object->Deactivate(0);
    object->Activate();
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(2, 3, 4));
    EXPECT_NEAR(body->GetCenterOfMass().y, 0.25f, 1e-6f);
    EXPECT_EQ(object->QueryComponent<Collider>()->GetRigidbody(), body);
}

TEST_F(CollidersAndBodiesTest, EveryForceModeChangesTheVelocityByItsRule)
{
    GameObject* object = Make("Body", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    Rigidbody* body = object->QueryComponent<Rigidbody>();
    body->SetMass(2.0f);
    // Drag would take a little off the angular velocity during the step and spoil the comparison
    // with 1 below.
    body->SetAngularDrag(0.0f);
    const float step = 0.02f;
    struct
    {
        int mode;
        float expected;
    } const modes[] = {{0, 4.0f * step / 2.0f}, {1, 2.0f}, {2, 4.0f}, {3, 4.0f * step / 2.0f}, {5, 4.0f * step}, {99, 4.0f * step / 2.0f}};
    for (const auto& row : modes)
    {
        body->SetVelocity(Vector3f(0, 0, 0));
        body->AddForce(Vector3f(4, 0, 0), row.mode);
        Step();
        EXPECT_NEAR(body->GetVelocity().x, row.expected, 1e-4f) << "mode " << row.mode;
    }
    // Zero vectors and kinematic bodies are left alone.
    body->SetVelocity(Vector3f(0, 0, 0));
    body->AddForce(Vector3f(0, 0, 0), 2);
    Step();
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));

    body->SetAngularVelocity(Vector3f(0, 0, 0));
    body->AddTorque(Vector3f(0, 0, 1), 2);
    Step();
    EXPECT_NEAR(body->GetAngularVelocity().z, 1.0f, 1e-4f) << "a velocity change of the torque is sent as is";

    // The frozen axis is dropped when the velocity is set; no step is needed for it to take
    // effect. The rotation constraints below act the same way on the angular velocity.
    body->SetConstraints(Rigidbody::kFreezePositionY);
    body->SetVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 0, 3));
    body->SetConstraints(Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationZ);
    body->SetAngularVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 2, 0));
    body->SetConstraints(0);

    LogCapture log;
    // This quaternion has length 2, so it is refused with a message instead of being passed on.
    body->MoveRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_TRUE((log.CountLines("Rotation quaternions must be unit length.") > 0));
    body->SetIsKinematic(true);
    body->SetVelocity(Vector3f(0, 0, 0));
    body->AddForce(Vector3f(5, 0, 0), 1);
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(CollidersAndBodiesTest, AnExplosionPushesAwayFromItsCentreAndNotBeyondItsRadius)
{
    GameObject* object = Make("Body", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    Rigidbody* body = object->QueryComponent<Rigidbody>();
    struct
    {
        const char* what;
        Vector3f centre;
        float radius;
        Vector3f direction;
        float falloff;
    } const cases[] = {
        {"beside, full force without a radius", Vector3f(-5, 0, 0), 0.0f, Vector3f(1, 0, 0), 1.0f},
        {"beyond the radius", Vector3f(-5, 0, 0), 2.0f, Vector3f(1, 0, 0), 0.0f},
        {"half way", Vector3f(0, -1.5f, 0), 2.0f, Vector3f(0, 1, 0), 0.5f},
        {"at the centre of mass", Vector3f(0, 0, 0), 2.0f, Vector3f(0, 1, 0), 1.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.what);
        body->SetVelocity(Vector3f(0, 0, 0));
        body->SetAngularVelocity(Vector3f(0, 0, 0));
        // Mode 2 is a plain velocity change, so the mass does not enter and the full force shows
        // up as a speed of 10.
        body->AddExplosionForce(10.0f, row.centre, row.radius, 0.0f, 2);
        Step();
        const Vector3f v = body->GetVelocity();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(v[axis], row.direction[axis] * 10.0f * row.falloff, 1e-3f);
        // The step has moved the body, so it is put back at the origin; otherwise the distances of
        // the next case would be wrong.
        object->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
        body->TeleportToTransform();
    }
}

TEST_F(CollidersAndBodiesTest, BoxAndCapsuleSizesFollowTheScaleWithTheirLimits)
{
    GameObject* box = Make("Box", Vector3f(0, 0, 0), "BoxCollider");
    BoxCollider* boxCollider = box->QueryComponent<BoxCollider>();
    // A negative size is used by its absolute value: half of 2 on each axis gives 1.
    boxCollider->SetSize(Vector3f(2, -2, 2));
    physkit::PxBoxGeometry geometry;
    ASSERT_TRUE(boxCollider->GetShape()->getBoxGeometry(geometry));
    EXPECT_EQ(Vector3f(geometry.halfExtents.x, geometry.halfExtents.y, geometry.halfExtents.z), Vector3f(1, 1, 1));
    EXPECT_TRUE(boxCollider != nullptr && !manager->GetDeferredMeshWarnings().IsEmpty()) << "the negative size is reported by the next step";
    box->GetTransformPtr()->SetLocalScale(Vector3f(0, 1, 1));
    // A zero scale would make a flat box, so the half extent is held at a tiny positive value
    // instead of 0.
    EXPECT_FLOAT_EQ(boxCollider->ComputeHalfExtents().x, 1.1920929e-7f);

    GameObject* capsule = Make("Capsule", Vector3f(4, 0, 0), "CapsuleCollider");
    CapsuleCollider* capsuleCollider = capsule->QueryComponent<CapsuleCollider>();
    capsule->GetTransformPtr()->SetLocalScale(Vector3f(2, 1, 3));
    float radius = 0, length = 0;
    capsuleCollider->ComputeScaledSize(Vector3f::one, radius, length);
    // The largest scale, 3, gives a radius of 0.5 * 3 = 1.5. The two caps alone then take up 3
    // units, more than the height offers, so the straight part is held at its minimum of 1e-5
    // instead of turning negative.
    EXPECT_FLOAT_EQ(radius, 1.5f);
    EXPECT_FLOAT_EQ(length, 1e-5f);
    capsule->GetTransformPtr()->SetLocalScale(Vector3f(1, 1, 1));
    capsuleCollider->SetHeight(3.0f);
    physkit::PxCapsuleGeometry kit;
    ASSERT_TRUE(capsuleCollider->GetShape()->getCapsuleGeometry(kit));
    // Height 3 less two caps of 0.5 leaves a straight part of 2, and the kit stores half of it.
    EXPECT_FLOAT_EQ(kit.halfHeight, 1.0f);
    const AABB bounds = capsuleCollider->GetWorldBounds();
    EXPECT_NEAR(bounds.m_Extent.y, 1.5f, 1e-4f) << "the kit's X axis laid onto Y";

    // A stored direction outside the axes is read as X and never indexes past the scale.
    capsuleCollider->SetDirection(7);
    capsuleCollider->ComputeScaledSize(Vector3f::one, radius, length);
    // Read as X at scale 1, the length is again 3 - 2 * 0.5 = 2. The kit's capsule already lies
    // along X, hence the identity rotation.
    EXPECT_FLOAT_EQ(length, 2.0f);
    EXPECT_EQ(capsuleCollider->GetAxisRotation(), Quaternionf());
}

TEST_F(CollidersAndBodiesTest, OldStoredFormsLoadByTheirRules)
{
    GameObject* object = Make("Body", Vector3f(0, 0, 0), "Rigidbody", "BoxCollider");
    StoredBodyVersion1 oldBody;
    Rigidbody* body = object->QueryComponent<Rigidbody>();
    ReadTolerantly(*body, Store(oldBody));
    // One stored flag becomes the combined rotation constraint. The second read, with the flag
    // off, must also clear what the first one set, since both go into the same body.
    EXPECT_EQ(body->GetConstraints(), int32_t(Rigidbody::kFreezeRotation));
    oldBody.freezeRotation = false;
    ReadTolerantly(*body, Store(oldBody));
    EXPECT_EQ(body->GetConstraints(), 0);

    StoredBoxVersion1 oldBox;
    BoxCollider* box = object->QueryComponent<BoxCollider>();
    ReadTolerantly(*box, Store(oldBox));
    EXPECT_EQ(box->GetSize(), Vector3f(2, 4, 6)) << "older data holds half sizes";
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 1, 0));
}

TEST_F(CollidersAndBodiesTest, TheManagedCollisionShowsEachSideTheOtherSideAndItsOwnNormalsAndIDs)
{
    GameObject* ball = Make("Ball", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    GameObject* wall = Make("Wall", Vector3f(3, 0, 0), "BoxCollider");
    CollisionRecord record;
    record.events = physkit::eNOTIFY_TOUCH_FOUND;
    // The wall has no body, so bodies[1] keeps its default of 0 and side 0 is expected to see a
    // null body.
    record.bodies[0] = ball->QueryComponent<Rigidbody>()->GetInstanceID();
    record.colliders[0] = ball->QueryComponent<Collider>()->GetInstanceID();
    record.colliders[1] = wall->QueryComponent<Collider>()->GetInstanceID();
    record.impulse = Vector3f(0, 4, 0);
    record.relativeVelocity = Vector3f(1, 2, 3);
    ContactPointRecord point{{record.colliders[0], record.colliders[1]}, Vector3f(1, 0, 0), Vector3f(0, 1, 0), -0.01f};
    record.points.push_back(point);

    // Mirrors the field order of the managed collision, and Point below that of its contact
    // elements. Both are filled by copying raw bytes, so a field added or moved on the managed
    // side has to be matched here.
    struct Seen
    {
        Vector3f impulse, relative;
        ManagedObject* body;
        ManagedObject* collider;
        ScriptingArrayPtr contacts;
    };
    struct Point
    {
        Vector3f point, normal;
        int32_t thisID, otherID;
        float separation;
    };
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side);
        record.flipped = side == 1;
        ManagedObject* collision = CreateScriptingCollision(record);
        ASSERT_NE(collision, nullptr);
        Seen seen;
        // The fields start 16 bytes into the object. The copy takes all five in one go, which is
        // why the order and alignment of Seen matter.
        std::memcpy(&seen, reinterpret_cast<char*>(collision) + 16, sizeof(seen));
        EXPECT_EQ(seen.impulse, record.impulse) << "the impulse is the same for both sides";
        // The stored velocity is the one side 1 sees, so side 0 gets it negated. Normals work the
        // other way round: side 0 gets the stored one and side 1 its opposite.
        EXPECT_EQ(seen.relative, side == 1 ? record.relativeVelocity : -record.relativeVelocity);
        // Side 1 collided with the ball's body and collider; side 0 with the static wall.
        Object* otherBody = side == 1 ? static_cast<Object*>(ball->QueryComponent<Rigidbody>()) : nullptr;
        Object* otherCollider = side == 1 ? static_cast<Object*>(ball->QueryComponent<Collider>()) : wall->QueryComponent<Collider>();
        EXPECT_EQ(seen.body, otherBody != nullptr ? GetOrCreateScriptingWrapper(otherBody) : nullptr);
        EXPECT_EQ(seen.collider, GetOrCreateScriptingWrapper(otherCollider));
        ASSERT_NE(seen.contacts, nullptr);
        Point got;
        std::memcpy(&got, GetScriptingArrayElementPtr(seen.contacts, 0, int32_t(sizeof(Point))), sizeof(Point));
        EXPECT_EQ(got.normal, side == 1 ? Vector3f(0, -1, 0) : Vector3f(0, 1, 0));
        // The IDs swap with the side, so a receiver finds its own collider under thisID in both
        // deliveries.
        EXPECT_EQ(got.thisID, record.colliders[side]);
        EXPECT_EQ(got.otherID, record.colliders[1 - side]);
        EXPECT_FLOAT_EQ(got.separation, -0.01f);
    }
}

TEST_F(CollidersAndBodiesTest, MovedTransformsCarryTheirBodiesAndKeepEachShapeWhereItsTransformIs)
{
    GameObject* ball = Make("Ball", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    SphereCollider* own = ball->QueryComponent<SphereCollider>();
    own->SetCenter(Vector3f(0, 1, 0));
    GameObject* arm = Make("Arm", Vector3f(2, 0, 0), "SphereCollider", nullptr, ball->GetTransformPtr());
    Collider* armCollider = arm->QueryComponent<Collider>();
    Rigidbody* body = ball->QueryComponent<Rigidbody>();
    // Flushes the changes made while building the scene, so that the later syncs see just the
    // moves made by the test.
    manager->SyncTransforms();
    ASSERT_EQ(armCollider->GetRigidbody(), body);
    // Put to sleep on purpose: the check after the move then proves that the sync wakes the body.
    body->GetActor()->putToSleep();

    // A move of the body's transform: the body follows and wakes; both shapes keep their offsets.
    ball->GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
    manager->SyncTransforms();
    // The body takes the whole move of 5. If the shapes were shifted as well, the arm's offset
    // would read 7 instead of 2.
    EXPECT_NEAR(body->GetActor()->getGlobalPose().p.x, 5.0f, 1e-5f);
    EXPECT_FALSE(body->GetActor()->isSleeping());
    EXPECT_NEAR(own->GetShape()->getLocalPose().p.y, 1.0f, 1e-5f);
    EXPECT_NEAR(armCollider->GetShape()->getLocalPose().p.x, 2.0f, 1e-5f);

    // The child moved alone shifts its shape on the body.
    arm->GetTransformPtr()->SetLocalPosition(Vector3f(3, 0, 0));
    manager->SyncTransforms();
    EXPECT_NEAR(armCollider->GetShape()->getLocalPose().p.x, 3.0f, 1e-5f);

    // A turn of the body keeps the offsets in the body's own frame.
    const float s = std::sqrt(0.5f);
    // A quarter turn about Y. Seen in the world the arm swings from (3, 0, 0) to (0, 0, -3)
    // relative to the body, so an offset computed in world axes would fail the checks on both x
    // and z.
    ball->GetTransformPtr()->SetRotation(Quaternionf(0, s, 0, s));
    manager->SyncTransforms();
    const physkit::PxTransform armPose = armCollider->GetShape()->getLocalPose();
    EXPECT_NEAR(armPose.p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(armPose.p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(own->GetShape()->getLocalPose().p.y, 1.0f, 1e-4f);
    EXPECT_NEAR(body->GetActor()->getGlobalPose().q.y, s, 1e-5f);
}

TEST_F(CollidersAndBodiesTest, TheWriteBackSendsEachAwakeBodysVelocityToItsHandlersOnly)
{
    GameObject* ball = Make("Ball", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    ASSERT_NE(AddComponentByName(*ball, "VelocityListener", nullptr), nullptr);
    VelocityListener* listener = ball->QueryComponent<VelocityListener>();
    // The body's side looks at the game object's mask before sending, so adding the component must
    // have updated it.
    ASSERT_TRUE(MaskHoldsMessage(ball->GetSupportedMessages(), kDidVelocityChangeMessage));
    Rigidbody* body = ball->QueryComponent<Rigidbody>();
    body->SetVelocity(Vector3f(2, 0, -1));
    Step();
    ASSERT_EQ(listener->velocities.size(), 1u) << "one message per step";
    const physkit::PxVec3 actorVelocity = body->GetActor()->getLinearVelocity();
    EXPECT_EQ(listener->velocities[0], Vector3f(actorVelocity.x, actorVelocity.y, actorVelocity.z)) << "the actor's velocity after the step";
    EXPECT_NEAR(listener->velocities[0].x, 2.0f, 1e-4f);
    // One step at speed 2 moves the ball by 2 * 0.02 = 0.04.
    EXPECT_NEAR(ball->GetTransformPtr()->GetPosition().x, 0.04f, 1e-4f) << "sent after the pose was written back";

    // A sleeping body is not written back and gets nothing; nor does a kinematic one that
    // follows its transform.
    body->GetActor()->putToSleep();
    Step();
    EXPECT_EQ(listener->velocities.size(), 1u);
    // Woken first, so that the silence in the next step is due to the body being kinematic and not
    // to its sleep.
    body->GetActor()->wakeUp();
    body->SetIsKinematic(true);
    const float s = std::sqrt(0.5f);
    // The transform is given a new pose so that the kinematic body really has something to follow
    // during the step.
    ball->GetTransformPtr()->SetPositionAndRotation(Vector3f(1, 0, 0), Quaternionf(0, s, 0, s));
    Step();
    ASSERT_TRUE(body->GetKinematicFollowsTransform());
    EXPECT_EQ(listener->velocities.size(), 1u);
}

TEST_F(CollidersAndBodiesTest, AVelocityHandlerThatDestroysABodyStillToComeLeavesTheOthersWrittenBack)
{
    // Filed in this order at depth 0, so written back in it.
    GameObject* first = Make("First", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider");
    // Made without Make, which would put it in the fixture's list; the handler destroys it during
    // the step, and TearDown would then destroy it again.
    GameObject* doomed = CreateGameObject("Doomed", false, "Transform", "Rigidbody", "SphereCollider", nullptr);
    doomed->GetTransformPtr()->SetPosition(Vector3f(10, 0, 0));
    doomed->Activate();
    GameObject* last = Make("Last", Vector3f(20, 0, 0), "Rigidbody", "SphereCollider");
    ASSERT_NE(AddComponentByName(*first, "VelocityListener", nullptr), nullptr);
    VelocityListener* listener = first->QueryComponent<VelocityListener>();
    // The handler runs in the middle of the write-back, before the doomed body's turn, so the loop
    // has to cope with a body vanishing from what it still has to visit.
    listener->destroyOnMessage = doomed;
    for (GameObject* object : {first, doomed, last})
        object->QueryComponent<Rigidbody>()->SetVelocity(Vector3f(0, 5, 0));
    Step();
    ASSERT_EQ(listener->velocities.size(), 1u);
    // A speed of 5 for one step of 0.02 gives 0.1, and the second step brings it to 0.2. A
    // write-back that stopped at the destroyed body would leave this at 0.
    EXPECT_NEAR(last->GetTransformPtr()->GetPosition().y, 0.1f, 1e-4f) << "the body after the destroyed one is written back";
    Step();
    EXPECT_EQ(listener->velocities.size(), 2u);
    EXPECT_NEAR(last->GetTransformPtr()->GetPosition().y, 0.2f, 1e-4f);
}

TEST_F(CollidersAndBodiesTest, AMovedParentCarriesTheBodiesBelowItToTheirWorldPositions)
{
    // A body with more colliders of its own than the sync keeps at hand, under a plain parent.
    GameObject* root = Make("Root", Vector3f(0, 0, 0), "BoxCollider");
    GameObject* child = Make("Child", Vector3f(0, 2, 0), "Rigidbody", "SphereCollider", root->GetTransformPtr());
    // With the one from Make, the child ends up with six sphere colliders.
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(AddComponentByName(*child, "SphereCollider", nullptr), nullptr);
    GameObject* grandchild = Make("Grandchild", Vector3f(1, 2, 0), "Rigidbody", "SphereCollider", child->GetTransformPtr());
    manager->SyncTransforms();
    Rigidbody* childBody = child->QueryComponent<Rigidbody>();
    Rigidbody* grandchildBody = grandchild->QueryComponent<Rigidbody>();

    // Only the root's transform is touched. The child at (0, 2, 0) must arrive at (10, 2, -3) and
    // the grandchild at (11, 2, -3): the move is applied once to each body, not once more for each
    // level of the hierarchy.
    root->GetTransformPtr()->SetPosition(Vector3f(10, 0, -3));
    manager->SyncTransforms();
    const physkit::PxVec3 childAt = childBody->GetActor()->getGlobalPose().p;
    const physkit::PxVec3 grandchildAt = grandchildBody->GetActor()->getGlobalPose().p;
    EXPECT_NEAR(childAt.x, 10.0f, 1e-5f);
    EXPECT_NEAR(childAt.y, 2.0f, 1e-5f);
    EXPECT_NEAR(childAt.z, -3.0f, 1e-5f);
    EXPECT_NEAR(grandchildAt.x, 11.0f, 1e-5f);
    EXPECT_NEAR(grandchildAt.y, 2.0f, 1e-5f);
    EXPECT_NEAR(grandchildAt.z, -3.0f, 1e-5f);
    // The cast gives both list elements one type, which the deduction of the braced list requires.
    for (Collider* collider : {static_cast<Collider*>(child->QueryComponent<SphereCollider>()), grandchild->QueryComponent<Collider>()})
    {
        ASSERT_NE(collider->GetShape(), nullptr);
        const physkit::PxVec3 offset = collider->GetShape()->getLocalPose().p;
        // The squared length of the offset; it stays at zero because each shape sits at its own
        // body's origin.
        EXPECT_NEAR(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z, 0.0f, 1e-8f) << "own shapes keep their offsets";
    }
    // The static parent's shape moved with it.
    const physkit::PxTransform rootPose = root->QueryComponent<Collider>()->GetStaticActor()->getGlobalPose();
    EXPECT_NEAR(rootPose.p.x, 10.0f, 1e-5f);
}
