/*
 * Sweeps particles as spheres through a small physics scene and checks the collision records,
 * force records and trigger results that come back. A test places boxes around the floor made by
 * SetUp, fills a ParticleBatchBuilder with start, end and radius, and hands the batch to IRaycast.
 * Collision sweeps go through Collide, which leaves its output in two lists of the fixture; the
 * next call clears them, so a result must be checked before then. Trigger tests write into the
 * batch's own blocks instead. The physics manager outlives each test, so TearDown has to undo what
 * a test did to it.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKitServices.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Tests/ParticleBatchBuilder.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
// A floor whose top is at height 0, gravity off; objects made by a test are destroyed by it.
class ParticleCollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetPhysicsManager();
        ASSERT_NE(manager, nullptr);
        manager->SetGravity(Vector3f(0, 0, 0));
        raycast = GetIRaycast();
        ASSERT_NE(raycast, nullptr);
        // The box is 1 high and centred at -0.5, which puts its top at 0. It spans -20 to 20 in x
        // and z, and particles outside that range have no floor below them.
        floor = AddBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    }
    void TearDown() override
    {
        // Goes backwards through creation order, so the floor, made first by SetUp, is destroyed
        // last.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        manager->SetGravity(Vector3f(0, -9.81f, 0));
    }
    // body names an optional further component, such as "Rigidbody". Left null, it ends the
    // component list of CreateGameObject one argument early, and the box is a static collider. The
    // object is recorded in objects, so callers must not destroy it themselves.
    BoxCollider* AddBox(const char* name, const Vector3f& centre, const Vector3f& size, const char* body = nullptr)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "BoxCollider", body, nullptr);
        // The position is set while the object is still inactive, so it is already in place when
        // Activate brings it into the scene.
        object->GetTransformPtr()->SetPosition(centre);
        object->Activate();
        // Only boxes made with a body get here; the teleport puts the body where the transform is.
        if (Rigidbody* rigidbody = object->QueryComponent<Rigidbody>())
            rigidbody->TeleportToTransform();
        BoxCollider* box = object->QueryComponent<BoxCollider>();
        box->SetSize(size);
        objects.push_back(object);
        return box;
    }
    // Runs one sweep over the whole batch. A negative count stands for the builder's own; other
    // values go through as given, so a test can pass too few or too many. Both lists are emptied
    // first, so the checks that follow see the records of this call alone.
    void Collide(ParticleBatchBuilder<ParticleBlock>& builder, const ParticleCollisionSettings& settings, float deltaTime = 0.02f,
                 int32_t count = -1)
    {
        collisions.clear();
        forces.clear();
        raycast->CollideParticles(&deltaTime, builder.Build(), count < 0 ? builder.Count() : count, settings, collisions, forces);
    }

    PhysicsManager* manager = nullptr;
    IRaycast* raycast = nullptr;
    BoxCollider* floor = nullptr;
    std::vector<GameObject*> objects;
    dynamic_array<ParticleCollisionRecord> collisions{kMemTempAlloc};
    dynamic_array<ParticleForceRecord> forces{kMemTempAlloc};
};

// Compares each component on its own with a tolerance of 0.002; what names the failing case in the
// output.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 2e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 2e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 2e-3f) << what;
}

TEST_F(ParticleCollisionTest, SweptSpheresFindTheNearestSolidCollider)
{
    BoxCollider* trigger = AddBox("Trigger", Vector3f(20, 1, 0), Vector3f(2, 2, 2));
    trigger->SetIsTrigger(true);
    // This wall spans x from 9.5 to 10.5 and the next one from 11.5 to 12.5, so a sweep from 5 to
    // 15 crosses both and must report this one.
    BoxCollider* near = AddBox("Near", Vector3f(10, 1, 0), Vector3f(1, 2, 2));
    AddBox("Far", Vector3f(12, 1, 0), Vector3f(1, 2, 2));
    struct Case
    {
        const char* name;
        Vector3f start, end;
        float radius;
        Collider* hit;
        // position is the sphere's centre at contact, not the touched point: on the floor it is 0
        // + 0.1 = 0.1, and at the near wall 9.5 - 0.2 = 9.3.
        Vector3f normal, position;
    };
    // The start inside the floor still gives a record, with the position lifted to one radius
    // above the top and the normal facing down. The trigger case runs at x = 20, the very edge of
    // the floor, so moving it outward by more than the radius would leave nothing to hit.
    const Case cases[] = {
        {"onto the floor", Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.1f, floor, Vector3f(0, 1, 0), Vector3f(0, 0.1f, 0)},
        {"above the floor", Vector3f(0, 2, 0), Vector3f(3, 2, 0), 0.1f, nullptr, {}, {}},
        {"short of the floor", Vector3f(0, 2, 0), Vector3f(0, 0.5f, 0), 0.1f, nullptr, {}, {}},
        {"starting in the floor", Vector3f(0, -0.05f, 0), Vector3f(1, -0.05f, 0), 0.1f, floor, Vector3f(0, -1, 0), Vector3f(0, 0.1f, 0)},
        {"the nearer of two walls", Vector3f(5, 1, 0), Vector3f(15, 1, 0), 0.2f, near, Vector3f(-1, 0, 0), Vector3f(9.3f, 1, 0)},
        {"through a trigger", Vector3f(20, 3, 0), Vector3f(20, -1, 0), 0.1f, floor, Vector3f(0, 1, 0), Vector3f(20, 0.1f, 0)},
        {"resting on nothing", Vector3f(0, 3, 0), Vector3f(0, 3, 0), 0.1f, nullptr, {}, {}},
    };
    for (const Case& c : cases)
    {
        ParticleBatchBuilder<ParticleBlock> builder;
        builder.Add(c.start, c.end, c.radius);
        Collide(builder, MakeParticleCollisionSettings());
        // Must stop the test on a wrong count, because collisions[0] is read below.
        ASSERT_EQ(collisions.size(), c.hit != nullptr ? 1u : 0u) << c.name;
        EXPECT_TRUE(forces.empty()) << c.name << ": static colliders are not pushed";
        // Also keeps the resting case, whose start equals its end, away from the Normalize of a
        // zero vector below.
        if (c.hit == nullptr)
            continue;
        const ParticleCollisionRecord& record = collisions[0];
        EXPECT_EQ(record.particleIndex, 0u) << c.name;
        EXPECT_EQ(record.colliderInstanceID, int32_t(c.hit->GetInstanceID())) << c.name;
        EXPECT_EQ(record.bodyInstanceID, int32_t(c.hit->GetInstanceID())) << c.name << ": no body, the collider's own";
        ExpectNear(record.start, c.start, c.name);
        // The recorded direction has length 1 whatever the length of the sweep: from x = 5 to x =
        // 15 it is (1, 0, 0).
        ExpectNear(record.direction, Normalize(c.end - c.start), c.name);
        ExpectNear(record.normal, c.normal, c.name);
        ExpectNear(record.position, c.position, c.name);
    }
}

TEST_F(ParticleCollisionTest, OnlyRealParticlesOfTheBatchAreTestedAndTheBudgetBounds)
{
    ParticleBatchBuilder<ParticleBlock> builder;
    // Each particle falls from y = 1 to y = -1 at its own x from 0 to 5, so every one of them hits
    // the floor and the number of records equals the number of particles tested.
    for (int i = 0; i < 6; ++i)
        builder.Add(Vector3f(float(i), 1, 0), Vector3f(float(i), -1, 0), 0.1f);
    // Two blocks; the padded entries of the second never count.
    Collide(builder, MakeParticleCollisionSettings());
    ASSERT_EQ(collisions.size(), 6u);
    // Indices count through the whole batch and do not start again at the second block.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(collisions[i].particleIndex, uint32_t(i));
    // A count below the batch's leaves the rest out; one above it is held to the batch.
    Collide(builder, MakeParticleCollisionSettings(), 0.02f, 3);
    EXPECT_EQ(collisions.size(), 3u);
    Collide(builder, MakeParticleCollisionSettings(), 0.02f, 1000);
    EXPECT_EQ(collisions.size(), 6u);
    // No candidates allowed, or the floor's layer left out of the mask: nothing collides.
    Collide(builder, MakeParticleCollisionSettings(0, true, 0));
    EXPECT_TRUE(collisions.empty());
    // ~1u clears bit 0 alone. The floor is given no layer of its own and so sits on layer 0, the
    // one this mask leaves out.
    Collide(builder, MakeParticleCollisionSettings(0, true, 64, ~1u));
    EXPECT_TRUE(collisions.empty());
}

// A flat height field at y = 1 over x and z from -2 to 2, on a static actor of its own that
// names a collider lying far below as its own: a short budget of candidates keeps the height
// field and drops the last other shapes.
TEST_F(ParticleCollisionTest, HeightFieldsTakeThePlacesOfTheLastOtherShapesWhenTheBudgetIsShort)
{
    // Only lends its identity, material and filter data to the height field; at y = -50 it is out
    // of reach of the sweeps, which end at y = -1.
    BoxCollider* terrain = AddBox("Terrain", Vector3f(0, -50, 0), Vector3f(1, 1, 1));
    physkit::PxShape* box = terrain->GetShape();
    ASSERT_NE(box, nullptr);
    const uint32_t header[] = {0x46484B5A, 1, 2, 2};
    const int16_t heights[] = {0, 0, 0, 0};
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header) + sizeof(header));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(heights), reinterpret_cast<const uint8_t*>(heights) + sizeof(heights));
    // Reads straight from bytes without taking them over, so bytes has to live until the field is
    // created.
    MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
    physkit::PxHeightField* field = GetKitPhysics()->createHeightField(stream);
    ASSERT_NE(field, nullptr);
    physkit::PxMaterial* material = nullptr;
    ASSERT_EQ(box->getMaterials(&material, 1), 1u);
    // All heights are 0, so the actor's y of 1 is the height of the surface. The corner at -2 and
    // the spacing of 4 given to the geometry make it reach from -2 to 2.
    physkit::PxRigidStatic* actor = GetKitPhysics()->createRigidStatic(physkit::PxTransform(physkit::PxVec3(-2, 1, -2)));
    ASSERT_NE(actor, nullptr);
    physkit::PxShape* surface = actor->createShape(physkit::PxHeightFieldGeometry(field, 0, 1.0f, 4.0f, 4.0f), *material);
    // The shape keeps its own reference to the field, so the test can drop its one here, but not
    // before createShape.
    field->release();
    ASSERT_NE(surface, nullptr);
    GetKitScene()->addActor(*actor);
    // The only link from this shape to a collider: it is why the hits below carry the terrain's
    // instance ID.
    surface->userData = terrain;
    // With the box's filter data the surface passes the same layer and query checks as the box
    // would.
    surface->setQueryFilterData(box->getQueryFilterData());
    surface->setSimulationFilterData(box->getSimulationFilterData());

    ParticleBatchBuilder<ParticleBlock> builder;
    builder.Add(Vector3f(0, 3, 0), Vector3f(0, -1, 0), 0.1f);  // over the height field
    builder.Add(Vector3f(10, 3, 0), Vector3f(10, -1, 0), 0.1f); // over the floor only
    const struct
    {
        // Candidates are counted for the whole batch, here the height field and the floor. A
        // budget of 2 holds both; with 1 the floor is dropped, so the second particle hits nothing
        // and one record is left.
        int32_t budget;
        std::vector<int32_t> hits; // the collider each particle hits, in particle order
    } cases[] = {
        {64, {int32_t(terrain->GetInstanceID()), int32_t(floor->GetInstanceID())}},
        {2, {int32_t(terrain->GetInstanceID()), int32_t(floor->GetInstanceID())}},
        {1, {int32_t(terrain->GetInstanceID())}},
    };
    for (const auto& c : cases)
    {
        Collide(builder, MakeParticleCollisionSettings(0, true, c.budget));
        std::vector<int32_t> hits;
        for (const ParticleCollisionRecord& record : collisions)
            hits.push_back(record.colliderInstanceID);
        EXPECT_EQ(hits, c.hits) << "budget " << c.budget;
        // 1 + 0.1 = 1.1 shows that the surface itself was hit; the floor would give 0.1.
        if (!collisions.empty())
            ExpectNear(collisions[0].position, Vector3f(0, 1.1f, 0), "on the height field's surface");
    }
    // The actor is not in objects, so TearDown does not know it. It goes here, before the terrain
    // its shape points to is destroyed.
    actor->release();
}

TEST_F(ParticleCollisionTest, HitBodiesGetForcesScaledByTheChosenFactors)
{
    BoxCollider* crate = AddBox("Crate", Vector3f(0, 5, 0), Vector3f(2, 2, 2), "Rigidbody");
    Rigidbody* body = crate->GetRigidbody();
    ASSERT_NE(body, nullptr);
    // A particle of radius 0.5 straight down onto the crate's top at 30 per second.
    const Vector3f start(0, 7, 0), end(0, 6.4f, 0);
    // The sweep covers 7 - 6.4 = 0.6 in 0.02 seconds, which is 30 per second. The volume is 4/3 pi
    // times 0.5 cubed, about 0.524, so with all three factors the force is 3 * 0.524 * 30, about
    // 47.1.
    const float dt = 0.02f, speed = 30.0f, volume = 4.1887903f * 0.125f;
    struct Case
    {
        const char* name;
        uint8_t volume, speed, angle;
        float dt;
        bool kinematic, dynamic;
        // Strength of the expected downward push. A negative value means that the hit is recorded
        // but no force is, as for a kinematic body or a time step of 0.
        float force;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, dt, false, true, 3.0f},
        {"by volume", 1, 0, 0, dt, false, true, 3.0f * volume},
        {"by speed", 0, 1, 0, dt, false, true, 3.0f * speed},
        {"head on", 0, 0, 1, dt, false, true, 3.0f},
        {"all three", 1, 1, 1, dt, false, true, 3.0f * volume * speed},
        {"no time passed", 0, 0, 0, 0.0f, false, true, -1},
        {"kinematic", 0, 0, 0, dt, true, true, -1},
    };
    for (const Case& c : cases)
    {
        // The cases share one body, so each sets the state it needs instead of relying on the case
        // before.
        body->SetIsKinematic(c.kinematic);
        ParticleBatchBuilder<ParticleBlock> builder;
        builder.Add(start, end, 0.5f);
        ParticleCollisionSettings settings = MakeParticleCollisionSettings(3.0f, c.dynamic);
        settings.multiplyByVolume = c.volume;
        settings.multiplyBySpeed = c.speed;
        settings.multiplyByAngle = c.angle;
        Collide(builder, settings, c.dt);
        ASSERT_EQ(collisions.size(), 1u) << c.name;
        EXPECT_EQ(collisions[0].colliderInstanceID, int32_t(crate->GetInstanceID())) << c.name;
        EXPECT_EQ(collisions[0].bodyInstanceID, int32_t(body->GetInstanceID())) << c.name;
        if (c.force < 0)
        {
            EXPECT_TRUE(forces.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(forces.size(), 1u) << c.name;
        EXPECT_EQ(forces[0].body, body) << c.name;
        // The push follows the particle's motion, straight down. That hit is head on, so the angle
        // factor is 1 and leaves the strength at 3.
        ExpectNear(forces[0].force, Vector3f(0, -c.force, 0), c.name);
        // The crate's top is at 6, so the force acts at the sphere's centre on contact, 6 + 0.5 =
        // 6.5.
        ExpectNear(forces[0].point, Vector3f(0, 6.5f, 0), c.name);
    }
    // The last case left the body kinematic, and the final part needs one that forces can move.
    body->SetIsKinematic(false);

    // Without dynamic colliders the particle falls through the crate onto the floor far below.
    ParticleBatchBuilder<ParticleBlock> through;
    through.Add(Vector3f(0, 7, 0), Vector3f(0, -1, 0), 0.1f);
    Collide(through, MakeParticleCollisionSettings(3.0f, false));
    ASSERT_EQ(collisions.size(), 1u);
    EXPECT_EQ(collisions[0].colliderInstanceID, int32_t(floor->GetInstanceID()));

    // The queued force pushes the body once applied and stepped.
    ParticleBatchBuilder<ParticleBlock> builder;
    builder.Add(start, end, 0.5f);
    Collide(builder, MakeParticleCollisionSettings(50.0f));
    ASSERT_EQ(forces.size(), 1u);
    // CollideParticles only lists the forces; they reach the body here, which must happen before
    // the step. Gravity is off, so a downward velocity can come from nothing but this push.
    raycast->ApplyParticleCollisionForces(forces);
    manager->Simulate(0.02f);
    EXPECT_LT(body->GetVelocity().y, 0.0f);
}

TEST_F(ParticleCollisionTest, TriggerTestsFillTheResultsOfBlocksNearAListedTrigger)
{
    BoxCollider* trigger = AddBox("Trigger", Vector3f(0, 5, 0), Vector3f(2, 2, 2));
    trigger->SetIsTrigger(true);
    BoxCollider* hidden = AddBox("Hidden", Vector3f(0, 5, 10), Vector3f(2, 2, 2));
    hidden->SetIsTrigger(true);
    // Stays in the list of triggers below but must not count while its object is inactive.
    hidden->GetGameObject().Deactivate(0);

    ParticleBatchBuilder<ParticleTriggerBlock> builder;
    // Four particles fill a block, so the first four share batch[0] and the fifth starts batch[1].
    // Their order decides which results are checked below.
    builder.Add(Vector3f(0, 8, 0), Vector3f(0, 3, 0), 0.1f);   // through the trigger
    builder.Add(Vector3f(3, 8, 0), Vector3f(3, 3, 0), 0.1f);   // beside it
    builder.Add(Vector3f(0, 5, 0), Vector3f(0, 5, 0), 0.1f);   // resting inside
    builder.Add(Vector3f(0, 5, 10), Vector3f(0, 4, 10), 0.1f); // in the inactive one
    builder.Add(Vector3f(15, 0, 0), Vector3f(16, 0, 0), 0.1f); // a block far from every trigger, in the floor
    dynamic_array<ParticleTriggerBlock>& batch = builder.Build();
    for (ParticleTriggerBlock& block : batch)
        for (uint32_t& result : block.result)
            result = 7;
    dynamic_array<Collider*> listed(kMemTempAlloc);
    listed.push_back(trigger);
    listed.push_back(hidden);
    // A count past the list's end is held to the list.
    raycast->TestParticleTriggers(batch, listed, 5);
    EXPECT_EQ(batch[0].result[0], 1u);
    EXPECT_EQ(batch[0].result[1], 0u);
    EXPECT_EQ(batch[0].result[2], 1u);
    EXPECT_EQ(batch[0].result[3], 0u);
    // Whole blocks are skipped, so a caller has to set the results beforehand if it reads them
    // all.
    EXPECT_EQ(batch[1].result[0], 7u) << "a block near no trigger keeps its words";

    // Solid colliders count when listed, triggers or not.
    listed.clear();
    listed.push_back(floor);
    raycast->TestParticleTriggers(batch, listed, 1);
    // The same word turns from 7 to 1: the particle slides along y = 0 with radius 0.1 and so
    // overlaps the floor.
    EXPECT_EQ(batch[1].result[0], 1u);
}
}
