#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Tests/KitCallbackDoubles.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace physkit;

namespace
{
PxFilterFlags SolveAll(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& flags, const void*, PxU32)
{
    flags = eCONTACT_DEFAULT;
    return eFILTER_DEFAULT;
}

// Keeps every handover of touches and answers what the test asks.
template<class HitType>
class RecordingCallback : public PxHitCallback<HitType>
{
public:
    explicit RecordingCallback(PxU32 size) : PxHitCallback<HitType>(nullptr, size), buffer(size) { this->touches = buffer.data(); }
    bool processTouches(const HitType* hits, PxU32 count) override
    {
        handovers.push_back(count);
        received.insert(received.end(), hits, hits + count);
        return keepGoing;
    }
    void finalizeQuery() override { ++finalized; }
    std::vector<HitType> buffer;
    std::vector<PxU32> handovers;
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
        seenData = data;
        ++preCalls;
        return shape->userData != nullptr ? *static_cast<const PxQueryHitType::Enum*>(shape->userData) : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++postCalls;
        return static_cast<const PxLocationHit&>(hit).distance > dropWithin ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
    PxFilterData seenData;
    int preCalls = 0, postCalls = 0;
    float dropWithin = -1.0f;
};

class PhysicsKitQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -10, 0);
        desc.filterShader = &SolveAll;
        desc.cpuDispatcher = &dispatcher;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        for (PxRigidActor* actor : actors)
            actor->release();
        scene->release();
        material->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(PxGetLiveObjectCount(), 0u);
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }

    PxShape* AddStatic(const PxGeometry& geometry, const PxTransform& pose, PxU32 flags = eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        PxShape* shape = actor->createShape(geometry, *material, PxTransform(), flags);
        scene->addActor(*actor);
        actors.push_back(actor);
        return shape;
    }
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
        scene->fetchResults(true);
    }

    CountingAllocator allocator;
    RecordingErrorCallback errors;
    WorkerThreadDispatcher dispatcher;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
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
            const PxVec3 point(c.origin.x + c.direction.x * c.distance, c.origin.y + c.direction.y * c.distance,
                               c.origin.z + c.direction.z * c.distance);
            ExpectNear(hit.block.position, point, c.name);
            EXPECT_EQ(hit.block.faceIndex, 0xFFFFFFFFu) << c.name;
            EXPECT_EQ(hit.block.flags, PxU32(PxHitFlag::eDEFAULT)) << c.name;
        }
        actors.back()->release();
        actors.pop_back();
    }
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
        shapes.push_back(AddStatic(PxSphereGeometry(0.5f), PxTransform(PxVec3(2.0f * (i + 1), 0, 0))));
        shapes.back()->userData = &types[i];
    }
    TableFilter filter;
    RecordingCallback<PxRaycastHit> all(16);
    PxFilterData words;
    words.word1 = 77;
    const PxQueryFilterData prefilter(words, PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, all, PxHitFlag::eDEFAULT, prefilter, &filter));
    EXPECT_EQ(filter.seenData.word1, 77u) << "the query's words reach the filter";
    ASSERT_TRUE(all.hasBlock);
    EXPECT_EQ(all.block.shape, shapes[2]) << "the nearest block";
    ASSERT_EQ(all.nbTouches, 1u) << "the touch behind the block is left out";
    EXPECT_EQ(all.touches[0].shape, shapes[0]);
    EXPECT_EQ(all.handovers, std::vector<PxU32>{1});
    EXPECT_EQ(all.finalized, 1);
    EXPECT_EQ(filter.postCalls, 0);

    // Dynamic only: the static spheres are not candidates at all.
    TableFilter unused;
    PxRaycastBuffer none;
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, none, PxHitFlag::eDEFAULT,
                                PxQueryFilterData(PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER), &unused));
    EXPECT_EQ(unused.preCalls, 0);

    // A post-filter that drops hits nearer than 5 makes the sphere at 6 the block.
    TableFilter post;
    post.dropWithin = 5.0f;
    PxRaycastBuffer block;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, block, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePOSTFILTER), &post));
    EXPECT_EQ(block.block.shape, shapes[2]);
    EXPECT_NEAR(block.block.distance, 5.5f, 1e-4f);

    // Any hit: the first block ends the query; no touch buffer drops touches.
    TableFilter first;
    PxRaycastBuffer any;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, any, 0,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::eANY_HIT), &first));
    EXPECT_TRUE(any.hasBlock);
    EXPECT_EQ(any.nbTouches, 0u);
}

TEST_F(PhysicsKitQueryTest, TriggerShapesTakePartAndShapesOutsideQueriesDoNot)
{
    PxShape* trigger = AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(3, 0, 0)), eTRIGGER_SHAPE);
    AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(6, 0, 0)), eSIMULATION_SHAPE);
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, trigger);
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
    EXPECT_EQ(all.handovers, (std::vector<PxU32>{128, 128, 44}));
    EXPECT_EQ(all.nbTouches, 44u) << "the last handover stays in the buffer";
    std::vector<bool> seen(300, false);
    for (const PxRaycastHit& hit : all.received)
        seen[size_t(std::lround(hit.distance + 0.25f)) - 1] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 300);

    RecordingCallback<PxRaycastHit> once(128);
    once.keepGoing = false;
    scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 1000, once, PxHitFlag::eDEFAULT, flags, &touchAll);
    EXPECT_EQ(once.handovers, std::vector<PxU32>{128});

    RecordingCallback<PxOverlapHit> overlaps(128);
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
    body->setGlobalPose(PxTransform(PxVec3(0, 20, 0)));
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 1, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, 19.5f, 1e-4f);

    body->setLinearVelocity(PxVec3(0, -100, 0));
    Step();
    const float y = body->getGlobalPose().p.y;
    ASSERT_LT(y, 18.5f);
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 1, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, y - 0.5f, 1e-3f) << "after a step the moved body is found at its new place";
}

TEST_F(PhysicsKitQueryTest, BadRaysAndGeometriesAreRefusedWithAReport)
{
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
    EXPECT_NEAR(endless.block.distance, 4.0f, 1e-4f);
}
}
