/*
 * Checks ray casts and overlaps on a scene, the callbacks that filter and collect their hits, and
 * the meshes and height fields they run against. Most tests follow one path: a geometry becomes
 * the single shape of a new actor, the actor joins the scene and the fixture's list, a query fills
 * a hit buffer, and the result is compared with numbers worked out by hand. Mesh tests put a
 * longer path in front, from point arrays through cooked bytes to a mesh object that geometries
 * refer to. Meshes are counted by reference, so shapes, meshes and cooking are released in that
 * order. Filters read hit types through the shapes' user data, and the values pointed at must
 * outlive the query.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Tests/KitCallbackDoubles.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace physkit;

namespace
{
// Keeps every handover of touches and answers what the test asks.
template<class HitType>
class RecordingCallback : public PxHitCallback<HitType>
{
public:
    // The base class is built before the vector, so it first gets a null pointer with the right
    // size, and the body then points it at the vector's storage. The vector must not be resized
    // afterwards, or that pointer would dangle.
    explicit RecordingCallback(PxU32 size) : PxHitCallback<HitType>(nullptr, size), buffer(size) { this->touches = buffer.data(); }
    bool processTouches(const HitType* hits, PxU32 count) override
    {
        handovers.push_back(count);
        // The hits are copied out because the same buffer is filled again for the next handover.
        received.insert(received.end(), hits, hits + count);
        // Answering false ends the query after this handover, even if more touches are waiting.
        return keepGoing;
    }
    void finalizeQuery() override { ++finalized; }
    std::vector<HitType> buffer;
    std::vector<PxU32> handovers;
    // Hits of all handovers in the order they came, whereas the buffer itself only holds the
    // latest batch.
    std::vector<HitType> received;
    bool keepGoing = true;
    int finalized = 0;
};

// Answers a fixed hit type per shape (by its user data) and records what it saw.
class TableFilter : public PxQueryFilterCallback
{
public:
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor*, PxU32&) override
    {
        // Kept so that a test can check that the words it put into the query arrive at the filter.
        seenData = data;
        ++preCalls;
        // User data must be null or point at a hit type that is still alive when the query runs. A
        // shape without user data blocks.
        return shape->userData != nullptr ? *static_cast<const PxQueryHitType::Enum*>(shape->userData) : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++postCalls;
        // The cast relies on hits that carry a distance, as ray hits do. Hits at or nearer than
        // dropWithin are dropped. The starting value of -1 lets everything pass, since distances
        // are not negative.
        return static_cast<const PxLocationHit&>(hit).distance > dropWithin ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
    PxFilterData seenData;
    int preCalls = 0, postCalls = 0;
    float dropWithin = -1.0f;
};

// Keeps a list of the actors a test places and releases them before the scene goes. Tests that
// remove an actor early have to take it off that list.
class PhysicsKitQueryTest : public KitSceneFixture
{
protected:
    void SetUp() override { MakeScene(&SolveAll); }
    void TearDown() override
    {
        for (PxRigidActor* actor : actors)
            actor->release();
        KitSceneFixture::TearDown();
    }

    // A refused geometry gives null here, and tests use that as the sign of refusal. The actor
    // joins the scene and the list either way, so actors.back() is valid after each call.
    PxShape* AddStatic(const PxGeometry& geometry, const PxTransform& pose, PxU32 flags = eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        PxShape* shape = actor->createShape(geometry, *material, PxTransform(), flags);
        scene->addActor(*actor);
        actors.push_back(actor);
        return shape;
    }
    // Returns the actor, as tests move it and read its pose, where AddStatic returns the shape
    // that a hit is compared with.
    PxRigidDynamic* AddDynamic(const PxGeometry& geometry, const PxTransform& pose)
    {
        PxRigidDynamic* actor = physics->createRigidDynamic(pose);
        actor->createShape(geometry, *material);
        scene->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    void Step()
    {
        scene->simulate(1.0f / 50.0f);
        // The argument makes the call wait for the step to finish, so poses read after this are
        // the new ones.
        scene->fetchResults(true);
    }

    std::vector<PxRigidActor*> actors;
};

void ExpectNear(const PxVec3& actual, const PxVec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

PxQuat AboutY(float radians)
{
    // The quaternion takes half the angle. For the eighth of a turn used below it is (0, 0.383, 0,
    // 0.924).
    return PxQuat(0, std::sin(radians / 2), 0, std::cos(radians / 2));
}

TEST_F(PhysicsKitQueryTest, RaysFindTheExactSurfaceOfEachPrimitive)
{
    struct Case
    {
        const char* name;
        PxGeometryHolder geometry;
        PxTransform pose;
        PxVec3 origin, direction;
        float length;
        bool hits;
        float distance;
        PxVec3 normal;
    };
    const PxVec3 alongX(1, 0, 0);
    // Distances are gaps to the surface: 5 - 1 = 4 for the sphere, so a length of 3.9 misses it,
    // and 6 - 2 - 0.5 = 3.5 for the capsule's cap. The box turned by 45 degrees has its edge at 10
    // - 1.414 on the line z = 0, and at z = 0.3 its face lies 0.3 further back, giving 10.3 -
    // 1.414. Rays that start inside a shape answer distance 0 and a normal against the ray.
    const Case cases[] = {
        {"sphere", PxGeometryHolder(PxSphereGeometry(1)), PxTransform(PxVec3(5, 0, 0)), PxVec3(0, 0, 0), alongX, 100, true, 4, PxVec3(-1, 0, 0)},
        {"sphere off axis", PxGeometryHolder(PxSphereGeometry(1)), PxTransform(PxVec3(5, 1.5f, 0)), PxVec3(0, 0, 0), alongX, 100, false, 0, {}},
        {"sphere too far", PxGeometryHolder(PxSphereGeometry(1)), PxTransform(PxVec3(5, 0, 0)), PxVec3(0, 0, 0), alongX, 3.9f, false, 0, {}},
        {"sphere behind", PxGeometryHolder(PxSphereGeometry(1)), PxTransform(PxVec3(-5, 0, 0)), PxVec3(0, 0, 0), alongX, 100, false, 0, {}},
        {"inside sphere", PxGeometryHolder(PxSphereGeometry(1)), PxTransform(PxVec3(0.5f, 0, 0)), PxVec3(0, 0, 0), alongX, 100, true, 0, PxVec3(-1, 0, 0)},
        {"box", PxGeometryHolder(PxBoxGeometry(PxVec3(1, 2, 3))), PxTransform(PxVec3(0, 10, 0)), PxVec3(0, 0, 0), PxVec3(0, 1, 0), 100, true, 8, PxVec3(0, -1, 0)},
        {"turned box", PxGeometryHolder(PxBoxGeometry(PxVec3(1, 1, 1))), PxTransform(PxVec3(10, 0, 0), AboutY(float(M_PI) / 4)), PxVec3(0, 0, 0.3f), alongX, 100, true,
         10.3f - std::sqrt(2.0f), PxVec3(-std::sqrt(0.5f), 0, std::sqrt(0.5f))},
        {"inside box", PxGeometryHolder(PxBoxGeometry(PxVec3(1, 1, 1))), PxTransform(PxVec3(0, 0, 0)), PxVec3(0.5f, 0, 0), PxVec3(0, 0, -1), 100, true, 0, PxVec3(0, 0, 1)},
        {"box beside", PxGeometryHolder(PxBoxGeometry(PxVec3(1, 1, 1))), PxTransform(PxVec3(5, 1.01f, 0)), PxVec3(0, 0, 0), alongX, 100, false, 0, {}},
        {"capsule side", PxGeometryHolder(PxCapsuleGeometry(0.5f, 2)), PxTransform(PxVec3(0, 0, 4)), PxVec3(1, 0, 0), PxVec3(0, 0, 1), 100, true, 3.5f, PxVec3(0, 0, -1)},
        {"capsule cap", PxGeometryHolder(PxCapsuleGeometry(0.5f, 2)), PxTransform(PxVec3(6, 0, 0)), PxVec3(0, 0, 0), alongX, 100, true, 3.5f, PxVec3(-1, 0, 0)},
        {"inside capsule", PxGeometryHolder(PxCapsuleGeometry(0.5f, 2)), PxTransform(PxVec3(0, 0, 0)), PxVec3(1.9f, 0.2f, 0), PxVec3(0, 1, 0), 100, true, 0, PxVec3(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        // Just one shape is in the scene per case, so a hit or a miss can't come from another one.
        PxShape* shape = AddStatic(c.geometry.any(), c.pose);
        ASSERT_NE(shape, nullptr) << c.name;
        PxRaycastBuffer hit;
        EXPECT_EQ(scene->raycast(c.origin, c.direction, c.length, hit), c.hits) << c.name;
        EXPECT_EQ(hit.hasBlock, c.hits) << c.name;
        if (c.hits && hit.hasBlock)
        {
            EXPECT_EQ(hit.block.shape, shape) << c.name;
            EXPECT_EQ(hit.block.actor, actors.back()) << c.name;
            EXPECT_NEAR(hit.block.distance, c.distance, 1e-4f) << c.name;
            ExpectNear(hit.block.normal, c.normal, c.name);
            // The point follows from the expected distance. For the rays that start inside it is
            // the origin itself.
            const PxVec3 point(c.origin.x + c.direction.x * c.distance, c.origin.y + c.direction.y * c.distance,
                               c.origin.z + c.direction.z * c.distance);
            ExpectNear(hit.block.position, point, c.name);
            // Primitives have no faces to number, so the index holds the largest 32-bit value.
            EXPECT_EQ(hit.block.faceIndex, 0xFFFFFFFFu) << c.name;
            EXPECT_EQ(hit.block.flags, PxU32(PxHitFlag::eDEFAULT)) << c.name;
        }
        // Removed from the scene and the list before the next case, whose ray may run along the
        // same line.
        actors.back()->release();
        actors.pop_back();
    }
    // A miss is an ordinary answer and leaves no error report behind.
    EXPECT_TRUE(errors.Reports().empty());
}

TEST_F(PhysicsKitQueryTest, FiltersChooseWhatShapesBecomeAndWhichShapesAreSeen)
{
    // Five spheres along X at 2, 4, 6, 8 and 10 with the hit types their user data names.
    PxQueryHitType::Enum types[] = {PxQueryHitType::eTOUCH, PxQueryHitType::eNONE, PxQueryHitType::eBLOCK, PxQueryHitType::eTOUCH,
                                    PxQueryHitType::eBLOCK};
    std::vector<PxShape*> shapes;
    for (int i = 0; i < 5; ++i)
    {
        // The centres are 2 apart with a radius of 0.5, so the ray enters the spheres at 1.5, 3.5,
        // 5.5, 7.5 and 9.5.
        shapes.push_back(AddStatic(PxSphereGeometry(0.5f), PxTransform(PxVec3(2.0f * (i + 1), 0, 0))));
        // The shapes point into the local array, which therefore has to live as long as the
        // queries below.
        shapes.back()->userData = &types[i];
    }
    TableFilter filter;
    RecordingCallback<PxRaycastHit> all(16);
    PxFilterData words;
    words.word1 = 77;
    // The filter is only asked when the pre-filter flag is set, and the scene side is limited to
    // static actors.
    const PxQueryFilterData prefilter(words, PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, all, PxHitFlag::eDEFAULT, prefilter, &filter));
    EXPECT_EQ(filter.seenData.word1, 77u) << "the query's words reach the filter";
    ASSERT_TRUE(all.hasBlock);
    // The sphere at 4 is dropped by its eNONE, so the first block is the one at 6. The touch at 2
    // lies in front of it and is kept, while the touch at 8 and the block at 10 lie behind it.
    EXPECT_EQ(all.block.shape, shapes[2]) << "the nearest block";
    ASSERT_EQ(all.nbTouches, 1u) << "the touch behind the block is left out";
    EXPECT_EQ(all.touches[0].shape, shapes[0]);
    EXPECT_EQ(all.handovers, std::vector<PxU32>{1});
    EXPECT_EQ(all.finalized, 1);
    // The post-filter flag was not set, so that half of the filter stays silent.
    EXPECT_EQ(filter.postCalls, 0);

    // Dynamic only: the static spheres are not candidates at all.
    TableFilter unused;
    PxRaycastBuffer none;
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, none, PxHitFlag::eDEFAULT,
                                PxQueryFilterData(PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER), &unused));
    // The actor type is sorted out before the callback, so the filter is not asked once.
    EXPECT_EQ(unused.preCalls, 0);

    // A post-filter that drops hits nearer than 5 makes the sphere at 6 the block.
    TableFilter post;
    post.dropWithin = 5.0f;
    PxRaycastBuffer block;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, block, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePOSTFILTER), &post));
    // The pre-filter flag is missing, so the hit types in the user data play no part. Distances
    // 1.5 and 3.5 are dropped, and 5.5 is the nearest of the rest.
    EXPECT_EQ(block.block.shape, shapes[2]);
    EXPECT_NEAR(block.block.distance, 5.5f, 1e-4f);

    // Any hit: the first block ends the query; no touch buffer drops touches.
    TableFilter first;
    PxRaycastBuffer any;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, any, 0,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::eANY_HIT), &first));
    // Either of the blocks at 6 and 10 would be a right answer to an any-hit query, so the test
    // doesn't ask which shape was found.
    EXPECT_TRUE(any.hasBlock);
    EXPECT_EQ(any.nbTouches, 0u);
}

TEST_F(PhysicsKitQueryTest, TriggerShapesTakePartAndShapesOutsideQueriesDoNot)
{
    // The flags replace the default ones, so this shape takes part in queries by its trigger flag
    // alone. The box behind it has only the simulation flag.
    PxShape* trigger = AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(3, 0, 0)), eTRIGGER_SHAPE);
    AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(6, 0, 0)), eSIMULATION_SHAPE);
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, trigger);
    // Now neither box is open to queries. The sphere of radius 10 below would cover both, so its
    // miss is down to the flags.
    trigger->setFlags(eSIMULATION_SHAPE);
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit));
    PxOverlapBufferN<4> found;
    EXPECT_FALSE(scene->overlap(PxSphereGeometry(10), PxTransform(PxVec3(0, 0, 0)), found));
}

TEST_F(PhysicsKitQueryTest, FullTouchBuffersAreHandedOverUntilTheCallbackStops)
{
    for (int i = 0; i < 300; ++i)
        AddStatic(PxSphereGeometry(0.25f), PxTransform(PxVec3(float(i + 1), 0, 0)));
    TableFilter touchAll;
    // All shapes point at this one value, which turns the whole row of spheres into touches.
    PxQueryHitType::Enum touch = PxQueryHitType::eTOUCH;
    for (PxRigidActor* actor : actors)
    {
        PxShape* shape = nullptr;
        actor->getShapes(&shape, 1);
        shape->userData = &touch;
    }
    const PxQueryFilterData flags(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    RecordingCallback<PxRaycastHit> all(128);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 1000, all, PxHitFlag::eDEFAULT, flags, &touchAll));
    // 300 touches against a buffer of 128 make two full batches and a rest of 300 - 256 = 44.
    EXPECT_EQ(all.handovers, (std::vector<PxU32>{128, 128, 44}));
    EXPECT_EQ(all.nbTouches, 44u) << "the last handover stays in the buffer";
    // No order of the touches is assumed. The ray enters a sphere 0.25 before its centre, so a
    // distance of 0.75 means the centre at 1 and index 0. Three batches add up to 300 hits, and
    // 300 marks then mean that none came twice.
    std::vector<bool> seen(300, false);
    for (const PxRaycastHit& hit : all.received)
        seen[size_t(std::lround(hit.distance + 0.25f)) - 1] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 300);

    RecordingCallback<PxRaycastHit> once(128);
    once.keepGoing = false;
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 1000, once, PxHitFlag::eDEFAULT, flags, &touchAll);
    // Stopping after the first batch also skips the final handover, so exactly one entry is left.
    EXPECT_EQ(once.handovers, std::vector<PxU32>{128});

    RecordingCallback<PxOverlapHit> overlaps(128);
    // The box runs from x = 0 to 150.5. The sphere at 151 starts at 150.75 and stays outside. The
    // 150 touches don't fit into one buffer, so the collected copies are counted instead.
    EXPECT_TRUE(scene->overlap(PxBoxGeometry(PxVec3(75.25f, 1, 1)), PxTransform(PxVec3(75.25f, 0, 0)), overlaps, flags, &touchAll));
    EXPECT_EQ(overlaps.received.size(), 150u) << "the spheres at 1 to 150; the one at 151 is 0.25 too far";
}

TEST_F(PhysicsKitQueryTest, OverlapsCountTouchingShapesOfEveryKind)
{
    struct Case
    {
        const char* name;
        PxGeometryHolder shape;
        PxTransform pose;
        PxGeometryHolder query;
        PxTransform queryPose;
        bool overlaps;
    };
    const PxSphereGeometry unitSphere(1);
    const PxBoxGeometry unitBox(PxVec3(1, 1, 1));
    // The pairs lie just inside and just outside the contact distance. The box at 1.5 has its
    // corner 0.71 from the sphere's centre and touches, while at 1.8 the corner is 1.13 away. The
    // capsule's end reaches 1.5, so contact with the unit sphere ends at 2.5. The box turned by 45
    // degrees reaches 1.414 towards the other box, and 2.414 is less than 2.5. A shape wholly
    // inside another counts as overlapping.
    const Case cases[] = {
        {"sphere sphere", PxGeometryHolder(unitSphere), PxTransform(PxVec3(1.99f, 0, 0)), PxGeometryHolder(unitSphere), PxTransform(), true},
        {"sphere sphere apart", PxGeometryHolder(unitSphere), PxTransform(PxVec3(2.01f, 0, 0)), PxGeometryHolder(unitSphere), PxTransform(), false},
        {"box corner", PxGeometryHolder(unitBox), PxTransform(PxVec3(1.5f, 1.5f, 0)), PxGeometryHolder(unitSphere), PxTransform(), true},
        {"box corner apart", PxGeometryHolder(unitBox), PxTransform(PxVec3(1.8f, 1.8f, 0)), PxGeometryHolder(unitSphere), PxTransform(), false},
        {"capsule end", PxGeometryHolder(PxCapsuleGeometry(0.5f, 1)), PxTransform(PxVec3(2.4f, 0, 0)), PxGeometryHolder(unitSphere), PxTransform(), true},
        {"capsule end apart", PxGeometryHolder(PxCapsuleGeometry(0.5f, 1)), PxTransform(PxVec3(2.6f, 0, 0)), PxGeometryHolder(unitSphere), PxTransform(), false},
        {"box box", PxGeometryHolder(unitBox), PxTransform(PxVec3(1.9f, 0, 0)), PxGeometryHolder(unitBox), PxTransform(), true},
        {"turned box box apart", PxGeometryHolder(unitBox), PxTransform(PxVec3(2.5f, 0, 0), AboutY(float(M_PI) / 4)), PxGeometryHolder(unitBox), PxTransform(), false},
        {"sphere in box", PxGeometryHolder(PxSphereGeometry(0.1f)), PxTransform(PxVec3(0.2f, 0, 0)), PxGeometryHolder(unitBox), PxTransform(), true},
        {"capsule box", PxGeometryHolder(PxCapsuleGeometry(0.5f, 1)), PxTransform(PxVec3(0, 1.4f, 0)), PxGeometryHolder(unitBox), PxTransform(), true},
    };
    for (const Case& c : cases)
    {
        PxShape* shape = AddStatic(c.shape.any(), c.pose);
        PxOverlapBufferN<1> found;
        EXPECT_EQ(scene->overlap(c.query.any(), c.queryPose, found), c.overlaps) << c.name;
        if (c.overlaps)
        {
            // With no filter given, an overlap is reported as a block and not as a touch.
            EXPECT_TRUE(found.hasBlock) << c.name;
            EXPECT_EQ(found.block.shape, shape) << c.name;
        }
        actors.back()->release();
        actors.pop_back();
    }
}

TEST_F(PhysicsKitQueryTest, QueriesSeeBodiesWhereTheyAreNow)
{
    PxRigidDynamic* body = AddDynamic(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 10, 0)));
    // No step runs between this and the ray, so the query has to see the new pose by itself: 20 -
    // 0.5 = 19.5.
    body->setGlobalPose(PxTransform(PxVec3(0, 20, 0)));
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 1, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, 19.5f, 1e-4f);

    // At 100 units per second a step of a fiftieth covers about 2, which takes the body from 20 to
    // about 18, below the 18.5 asserted.
    body->setLinearVelocity(PxVec3(0, -100, 0));
    Step();
    const float y = body->getGlobalPose().p.y;
    ASSERT_LT(y, 18.5f);
    // The expected distance uses the pose read back from the body, so the check doesn't depend on
    // the exact fall.
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 1, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, y - 0.5f, 1e-3f) << "after a step the moved body is found at its new place";
}

TEST_F(PhysicsKitQueryTest, BadRaysAndGeometriesAreRefusedWithAReport)
{
    // The sphere lies in the way of the rays along x, so a false answer to them means refusal and
    // not an empty scene.
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(5, 0, 0)));
    struct Case
    {
        PxVec3 direction;
        float length;
    };
    const Case cases[] = {{PxVec3(0, 0, 0), 10}, {PxVec3(2, 0, 0), 10}, {PxVec3(NAN, 0, 0), 10}, {PxVec3(1, 0, 0), -1}, {PxVec3(1, 0, 0), NAN}};
    for (const Case& c : cases)
    {
        errors.Clear();
        PxRaycastBuffer hit;
        EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), c.direction, c.length, hit));
        // Each bad ray gives exactly one report, whether the fault is a direction that is zero,
        // not of unit length or not a number, or a length that is negative or not a number.
        ASSERT_EQ(errors.Reports().size(), 1u);
        EXPECT_EQ(errors.Reports()[0].code, eINVALID_PARAMETER);
    }
    errors.Clear();
    PxOverlapBufferN<1> found;
    EXPECT_FALSE(scene->overlap(PxSphereGeometry(-1), PxTransform(), found));
    EXPECT_FALSE(scene->overlap(PxCapsuleGeometry(1, 1), PxTransform(), found));
    EXPECT_EQ(errors.Reports().size(), 2u);
    PxRaycastBuffer endless;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 3.4028235e38f, endless)) << "the largest float reaches everything";
    // The huge length must not spoil the arithmetic: the sphere at 5 with radius 1 is still met at
    // 4.
    EXPECT_NEAR(endless.block.distance, 4.0f, 1e-4f);
}

// Adds cooking to the query fixture. The same mesh list also takes height fields, since both are
// released through their common base.
class PhysicsKitMeshTest : public PhysicsKitQueryTest
{
protected:
    void SetUp() override
    {
        PhysicsKitQueryTest::SetUp();
        cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(physics->getTolerancesScale()));
        ASSERT_NE(cooking, nullptr);
    }
    void TearDown() override
    {
        // Actors go first, because their shapes hold references to the meshes released next.
        for (PxRigidActor* actor : actors)
            actor->release();
        // The base TearDown walks this same list again, so it has to be empty by then or the
        // actors would be released twice.
        actors.clear();
        for (PxBase* mesh : meshes)
            mesh->release();
        cooking->release();
        PhysicsKitQueryTest::TearDown();
    }
    // The corners of a cube of half size 1 and its centre.
    PxConvexMesh* CookCube()
    {
        // The ninth point, the centre, lies inside the others and lets a test check that the hull
        // leaves it out.
        static const PxVec3 points[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {0, 0, 0}};
        PxConvexMeshDesc desc;
        desc.points = {9, sizeof(PxVec3), points};
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        ByteStream stream;
        EXPECT_TRUE(cooking->cookConvexMesh(desc, stream));
        PxConvexMesh* mesh = physics->createConvexMesh(stream);
        // Only real meshes are listed, as TearDown releases each entry. The caller gets the null
        // and has to check for it.
        if (mesh != nullptr)
            meshes.push_back(mesh);
        return mesh;
    }
    // A floor quad of half size 5 at y = 0 facing up, with a degenerate triangle between its two.
    std::vector<uint8_t> CookFloorBytes(PxU32 flags = 0)
    {
        static const PxVec3 points[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        // The middle triangle names point 1 twice and so has no area. The other two wind so that
        // their normals point up.
        static const PxU32 triangles[] = {0, 2, 1, 1, 1, 2, 0, 3, 2};
        PxTriangleMeshDesc desc;
        desc.points = {4, sizeof(PxVec3), points};
        desc.triangles = {3, 3 * sizeof(PxU32), triangles};
        desc.flags = flags;
        ByteStream stream;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, stream));
        // Handing out the raw bytes lets a test damage them before a mesh is made.
        return stream.bytes;
    }
    PxTriangleMesh* CookFloor(PxU32 flags = 0)
    {
        ByteStream stream(CookFloorBytes(flags));
        PxTriangleMesh* mesh = physics->createTriangleMesh(stream);
        if (mesh != nullptr)
            meshes.push_back(mesh);
        return mesh;
    }
    PxCooking* cooking = nullptr;
    std::vector<PxBase*> meshes;
};

TEST_F(PhysicsKitMeshTest, CookedMeshesComeBackWhole)
{
    PxConvexMesh* cube = CookCube();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getNbVertices(), 8u) << "the centre is not on the hull";
    // Six polygons means the faces are kept as whole squares and not as twelve triangles.
    EXPECT_EQ(cube->getNbPolygons(), 6u);
    EXPECT_EQ(physics->getNbConvexMeshes(), 1u);

    PxTriangleMesh* floor = CookFloor();
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->getNbTriangles(), 2u) << "the degenerate triangle is dropped";
    // The remap leads from a kept triangle back to its place in the input. Input triangle 1 was
    // dropped, so kept triangle 1 came from input 2.
    EXPECT_EQ(floor->getTrianglesRemap()[0], 0u);
    EXPECT_EQ(floor->getTrianglesRemap()[1], 2u);
    EXPECT_EQ(std::vector<PxU32>(floor->getTriangles(), floor->getTriangles() + 6), (std::vector<PxU32>{0, 2, 1, 0, 3, 2}));
    PxTriangleMesh* flipped = CookFloor(PxMeshFlag::eFLIPNORMALS);
    ASSERT_NE(flipped, nullptr);
    // Flipping swaps the last two corners, so 0, 2, 1 becomes 0, 1, 2 and the triangle faces the
    // other way.
    EXPECT_EQ(std::vector<PxU32>(flipped->getTriangles(), flipped->getTriangles() + 3), (std::vector<PxU32>{0, 1, 2}));

    // Made straight from the description, the same mesh.
    static const PxVec3 points[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}};
    static const PxU32 triangle[] = {0, 2, 1};
    PxTriangleMeshDesc desc;
    desc.points = {3, sizeof(PxVec3), points};
    desc.triangles = {1, 3 * sizeof(PxU32), triangle};
    // This way skips the byte stream. The insertion callback puts the mesh into the physics
    // object, where it counts like the others.
    PxTriangleMesh* direct = cooking->createTriangleMesh(desc, physics->getPhysicsInsertionCallback());
    ASSERT_NE(direct, nullptr);
    meshes.push_back(direct);
    EXPECT_EQ(direct->getNbTriangles(), 1u);
    // The floor, the flipped floor and the direct one. The hull is counted separately.
    EXPECT_EQ(physics->getNbTriangleMeshes(), 3u);
    EXPECT_TRUE(errors.Reports().empty());
}

TEST_F(PhysicsKitMeshTest, ForeignOrDamagedBytesMakeNoMesh)
{
    const std::vector<uint8_t> good = CookFloorBytes();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    cases.push_back({"empty", {}});
    // Cuts at 1, 4, 7 and so on, stopping short of the full size, so each case really lacks bytes
    // at the end.
    for (size_t length = 1; length < good.size(); length += 3)
        cases.push_back({"cut at " + std::to_string(length), std::vector<uint8_t>(good.begin(), good.begin() + long(length))});
    // Each case below starts again from the good bytes, so a refusal can be laid to a single
    // change.
    std::vector<uint8_t> changed = good;
    changed[0] ^= 1;
    cases.push_back({"magic", changed});
    changed = good;
    changed[4] = 2;
    cases.push_back({"version", changed});
    changed = good;
    // A count of this size claims far more data than the stream holds, so it has to be checked
    // against the bytes at hand before it is believed.
    changed[8] = 0xFF, changed[9] = 0xFF, changed[10] = 0xFF, changed[11] = 0x7F;
    cases.push_back({"vertex count", changed});
    changed = good;
    changed[12] = 0xFF, changed[13] = 0xFF, changed[14] = 0xFF, changed[15] = 0x3F;
    cases.push_back({"triangle count", changed});
    changed = good;
    // The header takes 16 bytes and the four points 12 bytes each, which puts the first index at
    // byte 64. Valid indices are 0 to 3.
    changed[16 + 4 * 12] = 4; // the first index: past the four points
    cases.push_back({"index", changed});
    changed = good;
    // Surplus bytes are refused too, so the data has to fill the stream exactly.
    changed.push_back(0);
    cases.push_back({"trailing byte", changed});
    for (const auto& c : cases)
    {
        errors.Clear();
        ByteStream stream(c.second);
        EXPECT_EQ(physics->createTriangleMesh(stream), nullptr) << c.first;
        // The first attempt may have read part of its stream, so the second one gets a fresh copy.
        // Triangle mesh bytes are foreign to a convex mesh, damaged or not.
        ByteStream again(c.second);
        EXPECT_EQ(physics->createConvexMesh(again), nullptr) << c.first;
        EXPECT_EQ(errors.Reports().size(), 2u) << c.first;
    }
    // A refused stream leaves no half-made mesh registered.
    EXPECT_EQ(physics->getNbTriangleMeshes(), 0u);

    // Points in one plane have no hull; an index past the points is refused when cooking.
    const PxVec3 flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    PxConvexMeshDesc hull;
    hull.points = {4, sizeof(PxVec3), flat};
    hull.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    ByteStream stream;
    errors.Clear();
    EXPECT_FALSE(cooking->cookConvexMesh(hull, stream));
    // With four points the last valid index is 3, so 4 is the first one out of range.
    const PxU32 outside[] = {0, 1, 4};
    PxTriangleMeshDesc triangles;
    triangles.points = {4, sizeof(PxVec3), flat};
    triangles.triangles = {1, 3 * sizeof(PxU32), outside};
    EXPECT_FALSE(cooking->cookTriangleMesh(triangles, stream));
    EXPECT_EQ(errors.Reports().size(), 2u);
}

TEST_F(PhysicsKitMeshTest, RaysAndOverlapsMeetMeshesUnderTheirScale)
{
    PxConvexMesh* cube = CookCube();
    PxTriangleMesh* floor = CookFloor();
    ASSERT_TRUE(cube != nullptr && floor != nullptr);
    // The scale doubles the cube along x alone, so the hull spans x = 8 to 12 and keeps a half
    // size of 1 in the other directions.
    PxShape* hull = AddStatic(PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(2, 1, 1), PxQuat())), PxTransform(PxVec3(10, 0, 0)));
    PxShape* ground = AddStatic(PxTriangleMeshGeometry(floor, PxMeshScale(PxVec3(2, 1, 2), PxQuat())), PxTransform(PxVec3(0, -3, 0)));
    ASSERT_TRUE(hull != nullptr && ground != nullptr);
    PxConvexMeshGeometry kept;
    EXPECT_TRUE(hull->getConvexMeshGeometry(kept));
    EXPECT_EQ(kept.convexMesh, cube);
    EXPECT_EQ(kept.scale.scale.x, 2.0f);
    PxTriangleMeshGeometry notTriangles;
    // Asking a shape for a kind of geometry it doesn't hold answers false.
    EXPECT_FALSE(hull->getTriangleMeshGeometry(notTriangles));

    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, hull);
    EXPECT_NEAR(hit.block.distance, 8.0f, 1e-4f) << "the hull is 2 wide along X";
    ExpectNear(hit.block.normal, PxVec3(-1, 0, 0), "hull face");
    EXPECT_EQ(hit.block.faceIndex, 0xFFFFFFFFu);
    // The ray starts at x = 11.5, which is inside only because of the scale, as the unscaled cube
    // would end at 11.
    ASSERT_TRUE(scene->raycast(PxVec3(11.5f, 0.5f, 0), PxVec3(0, 1, 0), 100, hit));
    EXPECT_EQ(hit.block.distance, 0.0f) << "inside the hull";

    // Down onto the floor at (3, -3, 6): scaled, the quad spans 10 either way.
    ASSERT_TRUE(scene->raycast(PxVec3(3, 5, 6), PxVec3(0, -1, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, ground);
    EXPECT_NEAR(hit.block.distance, 8.0f, 1e-4f);
    ExpectNear(hit.block.normal, PxVec3(0, 1, 0), "floor");
    // (1.5, 0, 3) in the mesh's frame lies in the cooked triangle 1 (0, 3, 2): u along 0->3, v along 0->2.
    EXPECT_EQ(hit.block.faceIndex, 1u);
    // The hit names the cooked triangle 1, and the remap leads back to input triangle 2, beyond
    // the one that was dropped.
    EXPECT_EQ(floor->getTrianglesRemap()[hit.block.faceIndex], 2u);
    // From point 0 at (-5, -5) the hit at (1.5, 3) is (6.5, 8) away. Only the edge 0->2, (10, 10),
    // moves along x, so v = 6.5 / 10 = 0.65. Both edges move along z, so u + v = 8 / 10.
    const float v = 0.65f, u = 0.8f - v;
    EXPECT_NEAR(hit.block.u, u, 1e-4f);
    EXPECT_NEAR(hit.block.v, v, 1e-4f);
    EXPECT_NE(hit.block.flags & PxHitFlag::eUV, 0u);
    EXPECT_FALSE(scene->raycast(PxVec3(3, -5, 6), PxVec3(0, 1, 0), 100, hit)) << "the back face";
    EXPECT_TRUE(scene->raycast(PxVec3(3, -5, 6), PxVec3(0, 1, 0), 100, hit, PxHitFlag::eDEFAULT | PxHitFlag::eMESH_BOTH_SIDES));
    EXPECT_NEAR(hit.block.distance, 2.0f, 1e-4f);
    EXPECT_FALSE(scene->raycast(PxVec3(11, 5, 0), PxVec3(0, -1, 0), 3.9f, hit)) << "short of the hull's top at y = 1";

    PxOverlapBufferN<1> found;
    EXPECT_TRUE(scene->overlap(PxSphereGeometry(0.6f), PxTransform(PxVec3(9, 9, 9.5f)), found) == false);
    // The hull's face is at x = 8, which is 0.5 from the centre and within the radius of 0.6.
    EXPECT_TRUE(scene->overlap(PxSphereGeometry(0.6f), PxTransform(PxVec3(7.5f, 0.5f, 0)), found));
    EXPECT_EQ(found.block.shape, hull);
    EXPECT_TRUE(scene->overlap(PxSphereGeometry(0.6f), PxTransform(PxVec3(9, -2.5f, 9)), found)) << "within the scaled floor";
    EXPECT_EQ(found.block.shape, ground);
    EXPECT_FALSE(scene->overlap(PxSphereGeometry(0.6f), PxTransform(PxVec3(11, -2.5f, 0)), found)) << "past the floor's edge at 10";
    // The box reaches down to y = -3.1 and so cuts through the flat floor at -3.
    EXPECT_TRUE(scene->overlap(PxBoxGeometry(PxVec3(1, 0.3f, 1)), PxTransform(PxVec3(0, -2.8f, 0)), found));
}

TEST_F(PhysicsKitMeshTest, ShapesKeepTheirMeshesAlive)
{
    PxTriangleMesh* floor = CookFloor();
    ASSERT_NE(floor, nullptr);
    AddStatic(PxTriangleMeshGeometry(floor), PxTransform(PxVec3(0, 0, 0)));
    // One reference belongs to the creator and one to the shape.
    EXPECT_EQ(floor->getReferenceCount(), 2u);
    // The test gives back the creator's reference itself on the next line, so TearDown must not do
    // it again.
    meshes.clear();
    floor->release();
    EXPECT_EQ(physics->getNbTriangleMeshes(), 1u) << "the shape still uses it";
    PxRaycastBuffer hit;
    EXPECT_TRUE(scene->raycast(PxVec3(1, 5, 2), PxVec3(0, -1, 0), 100, hit));
    // Releasing the actor takes its shape along, and with it the last reference to the mesh.
    actors.back()->release();
    actors.pop_back();
    EXPECT_EQ(physics->getNbTriangleMeshes(), 0u);

    PxConvexMesh* cube = CookCube();
    PxShape* shape = AddStatic(PxConvexMeshGeometry(cube), PxTransform());
    EXPECT_EQ(AddStatic(PxTriangleMeshGeometry(floor = CookFloor(), PxMeshScale(PxVec3(1, 2, 1), PxQuat(0, 0.7071f, 0, 0.7071f))), PxTransform()),
              nullptr)
        << "a turned scale of a triangle mesh";
    shape->setGeometry(PxConvexMeshGeometry(cube, PxMeshScale(3.0f)));
    // The new geometry uses the same mesh, so the count is still the creator's reference plus one
    // for the shape.
    EXPECT_EQ(cube->getReferenceCount(), 2u);
}
}

namespace
{
// The kit's height-field form: rows by columns of 16-bit heights, row-major.
std::vector<uint8_t> HeightFieldBytes(uint32_t rows, uint32_t columns, const std::vector<int16_t>& heights)
{
    // Four words of 4 bytes stand in front of the heights, with rows and columns last. A 3 x 3
    // field therefore takes 16 + 9 * 2 = 34 bytes. The caller must pass rows * columns heights, as
    // nothing here checks it.
    const uint32_t header[] = {0x46484B5A, 1, rows, columns};
    std::vector<uint8_t> bytes(sizeof(header) + heights.size() * sizeof(int16_t));
    std::memcpy(bytes.data(), header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(header), heights.data(), heights.size() * sizeof(int16_t));
    return bytes;
}
}

// A 3 x 3 field whose rows rise by one sample each, laid out by its scales: a slope y = x / 4
// from x = 0 to 4 (rows, 2 apart) and z = 0 to 6 (columns, 3 apart), its height scale 0.5.
TEST_F(PhysicsKitMeshTest, HeightFieldShapesAreSolidSurfacesUnderTheirScales)
{
    ByteStream stream(HeightFieldBytes(3, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}));
    PxHeightField* field = physics->createHeightField(stream);
    ASSERT_NE(field, nullptr);
    meshes.push_back(field);
    // After the flags come the height, row and column scales. One sample of rise is 0.5 high over
    // a row distance of 2, which gives the slope of 1/4.
    const PxHeightFieldGeometry slope(field, 0, 0.5f, 2.0f, 3.0f);
    PxShape* shape = AddStatic(slope, PxTransform(PxVec3(10, 0, 0)));
    ASSERT_NE(shape, nullptr);
    PxHeightFieldGeometry stored;
    ASSERT_TRUE(shape->getHeightFieldGeometry(stored));
    EXPECT_EQ(stored.heightField, field);
    EXPECT_EQ(stored.rowScale, 2.0f);
    PxTriangleMeshGeometry notTriangles;
    EXPECT_FALSE(shape->getTriangleMeshGeometry(notTriangles));

    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(slope, PxTransform(PxVec3(10, 0, 0)), 1.0f);
    ExpectNear(bounds.minimum, PxVec3(10, 0, 0), "the field's low corner");
    ExpectNear(bounds.maximum, PxVec3(14, 1, 6), "the field's high corner");

    const float length = std::sqrt(1.0625f);
    // A surface y = x / 4 has the normal (-1/4, 1, 0), divided here by its length of about 1.031.
    const PxVec3 up(-0.25f / length, 1.0f / length, 0);
    PxRaycastBuffer hit;
    // In the field's frame this is x = 2.4, where the surface is 0.6 high, so the ray from y = 5
    // travels 4.4. The point lies between samples along both directions, so the height has to be
    // interpolated.
    ASSERT_TRUE(scene->raycast(PxVec3(12.4f, 5, 3.7f), PxVec3(0, -1, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, shape);
    EXPECT_NEAR(hit.block.distance, 4.4f, 1e-4f);
    ExpectNear(hit.block.normal, up, "the slope's normal");
    EXPECT_FALSE(scene->raycast(PxVec3(15, 5, 3.7f), PxVec3(0, -1, 0), 100, hit)) << "past the last row";
    EXPECT_FALSE(scene->raycast(PxVec3(12.4f, -5, 3.7f), PxVec3(0, 1, 0), 100, hit)) << "the underside";
    EXPECT_TRUE(scene->raycast(PxVec3(12.4f, -5, 3.7f), PxVec3(0, 1, 0), 100, hit, PxHitFlag::eDEFAULT | PxHitFlag::eMESH_BOTH_SIDES));

    PxOverlapBuffer found;
    EXPECT_TRUE(scene->overlap(PxSphereGeometry(0.3f), PxTransform(PxVec3(12.4f, 0.8f, 3.7f)), found)) << "0.19 above the slope";
    EXPECT_FALSE(scene->overlap(PxSphereGeometry(0.3f), PxTransform(PxVec3(12.4f, 1.6f, 3.7f)), found));
    // The box spans heights 0.1 to 1.1 over x = 0.5 to 1.5 of the field, where the surface rises
    // from 0.125 to 0.375, so the surface runs through it.
    EXPECT_TRUE(scene->overlap(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3(11, 0.6f, 1)), found));

    PxSweepHit swept;
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, -1, 0), 10, PxSphereGeometry(0.5f), PxTransform(PxVec3(12.4f, 5, 3.7f)), shape->getGeometry().any(),
                                       PxTransform(PxVec3(10, 0, 0)), swept));
    // The sphere touches along the normal, so its centre rests 0.5 / up.y = 0.515 straight above
    // the surface and not 0.5. With the surface at 0.6 that leaves a travel of about 3.885.
    EXPECT_NEAR(swept.distance, 5.0f - (0.6f + 0.5f / up.y), 1e-3f) << "the sphere rests on the slope";
    ExpectNear(swept.normal, up, "the swept normal");
    EXPECT_TRUE(errors.Reports().empty());

    // Scales that lay out no surface are refused.
    for (const PxHeightFieldGeometry& bad : {PxHeightFieldGeometry(field, 0, 0.0f), PxHeightFieldGeometry(field, 0, 1, NAN),
                                             PxHeightFieldGeometry(nullptr), PxHeightFieldGeometry(field, 0, 1, 1, -1)})
    {
        errors.Clear();
        // Zero, not-a-number and negative scales and a missing field are each refused with one
        // report. The actor without a shape stays listed and goes in TearDown.
        EXPECT_EQ(AddStatic(bad, PxTransform()), nullptr);
        ASSERT_EQ(errors.Reports().size(), 1u);
        EXPECT_EQ(errors.Reports()[0].code, eINVALID_PARAMETER);
    }
    errors.Clear();
}

TEST_F(PhysicsKitMeshTest, BodiesLandOnAHeightFieldThatItsShapeKeepsAlive)
{
    ByteStream stream(HeightFieldBytes(2, 2, {0, 0, 0, 0}));
    PxHeightField* field = physics->createHeightField(stream);
    ASSERT_NE(field, nullptr);
    // A flat field 10 x 10 about the origin.
    AddStatic(PxHeightFieldGeometry(field, 0, 1.0f, 10.0f, 10.0f), PxTransform(PxVec3(-5, 0, -5)));
    // The field was not put into the mesh list, so the creator's reference is the test's to give
    // back.
    EXPECT_EQ(field->getReferenceCount(), 2u);
    field->release();
    EXPECT_EQ(physics->getNbHeightFields(), 1u) << "the shape still uses it";

    PxRigidDynamic* ball = AddDynamic(PxSphereGeometry(0.5f), PxTransform(PxVec3(1, 2, 1)));
    // A hundred steps of a fiftieth are 2 simulated seconds for the fall and for coming to rest.
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f) << "resting on the field, not fallen through";
    EXPECT_NEAR(ball->getGlobalPose().p.x, 1.0f, 0.05f);

    // The field's actor was added before the ball, so it is the first entry. It is erased after
    // its release so that TearDown only finds the ball.
    actors.front()->release();
    actors.erase(actors.begin());
    EXPECT_EQ(physics->getNbHeightFields(), 0u) << "freed with its last shape";
}
