/*
 * Checks geometry sweeps and capsule character controllers against distances, normals and end
 * positions worked out by hand. The first test sweeps plain geometries with no scene at all, while
 * the later ones run on fixtures that build a scene, fill it, and take it down in reverse order.
 * In the controller tests a description carries a pointer to the fixture's hit log, so a move
 * drives the controller and also fills that log with what it touched. The log and the error
 * reports pile up until cleared, so a test that counts entries has to know what came before.
 * Objects a fixture lists are released in its TearDown, so a test that releases one itself must
 * also take it off the list.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Tests/KitCallbackDoubles.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace physkit;

namespace
{
// A quaternion holds the sine and cosine of half the angle, hence the division by 2. A quarter
// turn gives (0, 0, 0.7071, 0.7071), which takes the x axis onto the y axis.
PxQuat AboutZ(float radians)
{
    return PxQuat(0, 0, std::sin(radians / 2), std::cos(radians / 2));
}

TEST(PhysicsKitSweep, FindsTheFirstContactOrTheOverlap)
{
    struct Case
    {
        const char* name;
        PxGeometryHolder moving;
        PxVec3 start, direction;
        float distance;
        PxGeometryHolder resting;
        PxTransform pose;
        PxU32 flags;
        bool hits;
        // Read only for cases that hit. A negative value is a depth: with eMTD set, a sphere of
        // radius 0.5 centred 0.4 above the floor is 0.1 deep and answers -0.1.
        float hitDistance;
        PxVec3 normal;
    };
    const PxVec3 down(0, -1, 0), right(1, 0, 0);
    const PxGeometryHolder floor(PxBoxGeometry(PxVec3(10, 1, 10)));
    // The box has a half height of 1, so a centre at y = -1 puts its top at y = 0. Heights in the
    // cases below are therefore distances to the floor's surface.
    const PxTransform floorPose(PxVec3(0, -1, 0));
    // A capsule's axis lies along x in its own frame, so it needs a quarter turn about z to stand
    // up.
    const PxQuat upright = AboutZ(float(M_PI) / 2);
    // Distances are gaps between surfaces. The sphere at y = 3 with radius 0.5 travels 2.5 to the
    // floor, so a sweep of 2.4 falls short. Sphere onto sphere is 5 - 0.5 - 1 = 3.5, and a
    // sideways offset of 1.6 clears the radius sum of 1.5. The upright capsule reaches 0.7 + 0.3 =
    // 1 below its centre, so from y = 2 it travels 1. The wall's face is at 2.5, which leaves 2.2
    // after the radius. A start in overlap without eMTD answers distance 0 and the reversed
    // direction as normal.
    const Case cases[] = {
        {"sphere onto floor", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 3, 0), down, 10, floor, floorPose, 7, true, 2.5f, PxVec3(0, 1, 0)},
        {"sphere short of floor", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 3, 0), down, 2.4f, floor, floorPose, 7, false, 0, {}},
        {"sphere leaving floor", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 3, 0), PxVec3(0, 1, 0), 10, floor, floorPose, 7, false, 0, {}},
        {"sphere onto sphere", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 0, 0), right, 10, PxGeometryHolder(PxSphereGeometry(1)),
         PxTransform(PxVec3(5, 0, 0)), 7, true, 3.5f, PxVec3(-1, 0, 0)},
        {"sphere past sphere", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 1.6f, 0), right, 10, PxGeometryHolder(PxSphereGeometry(1)),
         PxTransform(PxVec3(5, 0, 0)), 7, false, 0, {}},
        {"upright capsule onto floor", PxGeometryHolder(PxCapsuleGeometry(0.3f, 0.7f)), PxVec3(0, 2, 0), down, 10, floor, floorPose, 7, true, 1.0f,
         PxVec3(0, 1, 0)},
        {"capsule into wall", PxGeometryHolder(PxCapsuleGeometry(0.3f, 0.7f)), PxVec3(0, 1, 0), right, 10, PxGeometryHolder(PxBoxGeometry(PxVec3(0.5f, 2, 2))),
         PxTransform(PxVec3(3, 1, 0)), 7, true, 2.2f, PxVec3(-1, 0, 0)},
        {"start in overlap", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 0.4f, 0), right, 1, floor, floorPose, 7, true, 0, PxVec3(-1, 0, 0)},
        {"start in overlap, depth asked", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 0.4f, 0), right, 1, floor, floorPose, 7 | PxHitFlag::eMTD,
         true, -0.1f, PxVec3(0, 1, 0)},
        {"standing overlap", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 0.3f, 0), PxVec3(0, 0, 0), 1, floor, floorPose, 7 | PxHitFlag::eMTD,
         true, -0.2f, PxVec3(0, 1, 0)},
        {"standing clear", PxGeometryHolder(PxSphereGeometry(0.5f)), PxVec3(0, 0.6f, 0), PxVec3(0, 0, 0), 1, floor, floorPose, 7 | PxHitFlag::eMTD, false,
         0, {}},
    };
    for (const Case& c : cases)
    {
        const PxQuat rotation = c.moving.getType() == PxGeometryType::eCAPSULE ? upright : PxQuat();
        PxSweepHit hit;
        const bool hits = PxGeometryQuery::sweep(c.direction, c.distance, c.moving.any(), PxTransform(c.start, rotation), c.resting.any(), c.pose, hit, c.flags);
        EXPECT_EQ(hits, c.hits) << c.name;
        // A wrong answer has already been recorded by the check above. When either side says miss
        // there is no contact to compare, so the numbers of the hit are left alone.
        if (!hits || !c.hits)
            continue;
        EXPECT_NEAR(hit.distance, c.hitDistance, 2e-3f) << c.name;
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f) << c.name;
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f) << c.name;
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-3f) << c.name;
    }
}

// Adds cooking to the scene fixture, so that meshes can be built from point and index arrays and
// swept without ever being placed in the scene.
class PhysicsKitMeshSweepTest : public KitSceneFixture
{
protected:
    void SetUp() override
    {
        MakeScene(&SolveAll);
        // Cooking is built from the base fixture's foundation and from the tolerances of its
        // physics object, so it comes after MakeScene and has to be released before the base
        // TearDown.
        cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(physics->getTolerancesScale()));
    }
    void TearDown() override
    {
        for (PxBase* mesh : meshes)
            mesh->release();
        cooking->release();
        KitSceneFixture::TearDown();
    }
    // A quad of half size 5 at y = 0 facing up.
    PxTriangleMesh* Quad()
    {
        static const PxVec3 points[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        // The winding decides which way the quad faces. For 0, 2, 1 the edges are (10, 0, 10) and
        // (10, 0, 0), whose cross product is (0, 100, 0), straight up. Swapping two indices would
        // turn that triangle downwards.
        static const PxU32 triangles[] = {0, 2, 1, 0, 3, 2};
        PxTriangleMeshDesc desc;
        desc.points = {4, sizeof(PxVec3), points};
        // The stride covers a whole triangle, three indices or 12 bytes, and not a single index.
        desc.triangles = {2, 3 * sizeof(PxU32), triangles};
        // The same stream object takes the cooked bytes and then hands them to physics, which
        // builds the mesh from them.
        ByteStream stream;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, stream));
        PxTriangleMesh* mesh = physics->createTriangleMesh(stream);
        meshes.push_back(mesh);
        return mesh;
    }
    // A cube of half size 1.
    PxConvexMesh* Cube()
    {
        static const PxVec3 points[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
        PxConvexMeshDesc desc;
        desc.points = {8, sizeof(PxVec3), points};
        // The description holds bare points and no polygons, so cooking has to work out the hull
        // itself.
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        ByteStream stream;
        EXPECT_TRUE(cooking->cookConvexMesh(desc, stream));
        PxConvexMesh* mesh = physics->createConvexMesh(stream);
        meshes.push_back(mesh);
        return mesh;
    }
    PxCooking* cooking = nullptr;
    // Each entry stands for one reference that TearDown gives back.
    std::vector<PxBase*> meshes;
};

TEST_F(PhysicsKitMeshSweepTest, MeshesAndHullsAreSweptLikePrimitives)
{
    PxTriangleMesh* quad = Quad();
    PxConvexMesh* cube = Cube();
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(cube, nullptr);
    const PxSphereGeometry ball(0.5f);
    const PxVec3 down(0, -1, 0);
    PxSweepHit hit;
    // Onto the quad, raised to y = 1 and scaled by 2 across.
    const PxTriangleMeshGeometry floor(quad, PxMeshScale(PxVec3(2, 1, 2), PxQuat()));
    // The ball's lowest point is at 3.5 and the raised quad at 1, so it travels 2.5. At x = 8 it
    // would miss the unscaled quad, which ends at 5, so this hit also proves that the scale is
    // applied.
    ASSERT_TRUE(PxGeometryQuery::sweep(down, 10, ball, PxTransform(PxVec3(8, 4, 0)), floor, PxTransform(PxVec3(0, 1, 0)), hit));
    EXPECT_NEAR(hit.distance, 2.5f, 2e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    EXPECT_NEAR(hit.position.y, 1, 1e-3f);
    // The quad has two triangles, so a valid face index is 0 or 1.
    EXPECT_LT(hit.faceIndex, 2u);
    // The scaled edge is at x = 10, and a ball of radius 0.5 centred at 11 stays 0.5 clear of it.
    EXPECT_FALSE(PxGeometryQuery::sweep(down, 10, ball, PxTransform(PxVec3(11, 4, 0)), floor, PxTransform(PxVec3(0, 1, 0)), hit))
        << "beyond the scaled quad";
    // The ball's centre is 0.2 above the quad and its radius is 0.5, which makes it 0.3 deep
    // before it moves. The sweep runs sideways, so an upright normal can only come from the
    // overlap and not from the direction of travel.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 1, ball, PxTransform(PxVec3(0, 1.2f, 0)), floor, PxTransform(PxVec3(0, 1, 0)), hit,
                                       PxHitFlag::eDEFAULT | PxHitFlag::eMTD));
    EXPECT_NEAR(hit.distance, -0.3f, 2e-3f) << "starting 0.3 deep in the quad";
    // Either sign is accepted, since the check is about the axis of separation and not the side.
    EXPECT_NEAR(std::fabs(hit.normal.y), 1, 1e-3f);

    // A capsule lying along x onto the hull, turned a quarter about y: it still meets the top face.
    const PxCapsuleGeometry capsule(0.25f, 1.0f);
    // The angle is a quarter turn, halved to a quarter of pi for the quaternion. The capsule then
    // lies along z instead of x.
    const PxQuat quarter(0, std::sin(float(M_PI) / 4), 0, std::cos(float(M_PI) / 4));
    // The lying capsule reaches 0.25 below its centre, so from y = 5 down to the hull's top at y =
    // 1 it travels 5 - 0.25 - 1 = 3.75.
    ASSERT_TRUE(PxGeometryQuery::sweep(down, 10, capsule, PxTransform(PxVec3(0, 5, 0), quarter), PxConvexMeshGeometry(cube),
                                       PxTransform(PxVec3(0, 0, 0)), hit));
    EXPECT_NEAR(hit.distance, 3.75f, 2e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);

    // What cannot be swept is refused with a report.
    errors.Clear();
    // The three refusals are a direction of length 2, a negative distance, and a triangle mesh as
    // the moving geometry. Each adds one report, which the count at the end relies on.
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(2, 0, 0), 1, ball, PxTransform(), PxConvexMeshGeometry(cube), PxTransform(), hit));
    EXPECT_FALSE(PxGeometryQuery::sweep(down, -1, ball, PxTransform(), PxConvexMeshGeometry(cube), PxTransform(), hit));
    EXPECT_FALSE(PxGeometryQuery::sweep(down, 1, floor, PxTransform(), PxConvexMeshGeometry(cube), PxTransform(), hit));
    EXPECT_EQ(errors.Reports().size(), 3u);
}

// Records every hit a move reports.
class HitLog : public PxUserControllerHitReport
{
public:
    // The hit is copied into the log, so a test can still read it after the move has returned.
    void onShapeHit(const PxControllerShapeHit& hit) override { shapes.push_back(hit); }
    void onControllerHit(const PxControllersHit& hit) override { controllers.push_back(hit); }
    void onObstacleHit(const PxControllerObstacleHit&) override {}
    // Entries stay in the order they were reported, and tests index them to check which contact
    // came first.
    std::vector<PxControllerShapeHit> shapes;
    std::vector<PxControllersHit> controllers;
};

// Lets nothing through whose user data is set.
class SkipMarked : public PxQueryFilterCallback
{
public:
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxU32&) override
    {
        // Counting the calls lets a test prove that the callback was asked, or that the query
        // flags kept it out.
        ++calls;
        // eNONE takes the shape out of the query, so a controller walks through it as if it were
        // not there.
        return shape->userData != nullptr ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }
    int calls = 0;
};

class Apart : public PxControllerFilterCallback
{
public:
    // One switch answers for whichever pair is asked about: true lets the controllers block each
    // other, false lets them pass through.
    bool filter(const PxController&, const PxController&) override { return collide; }
    bool collide = true;
};

// Supplies a controller manager, a floor at height 0 and a standard capsule. The expected
// positions in the tests are built from that capsule's radius of 0.3, skin of 0.08 and half height
// of 0.7, so a change to Desc shifts many of them.
class PhysicsKitControllerTest : public KitSceneFixture
{
protected:
    void SetUp() override
    {
        MakeScene(&SolveAll);
        manager = PxCreateControllerManager(*scene);
        // A floor whose top is at height 0.
        AddBox(PxVec3(20, 0.5f, 20), PxTransform(PxVec3(0, -0.5f, 0)));
    }
    void TearDown() override
    {
        // The manager goes first because it also releases controllers that a test left behind, and
        // their actors sit in the scene that the base fixture takes down last.
        manager->release();
        for (PxRigidActor* actor : actors)
            actor->release();
        KitSceneFixture::TearDown();
    }
    // Returns the shape, but the actor lands at the back of the list, where callers fetch it with
    // actors.back() when they want to remove it early.
    PxShape* AddBox(const PxVec3& half, const PxTransform& pose)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        PxShape* shape = actor->createShape(PxBoxGeometry(half), *material);
        scene->addActor(*actor);
        actors.push_back(actor);
        return shape;
    }
    PxCapsuleControllerDesc Desc(const PxExtendedVec3& position)
    {
        PxCapsuleControllerDesc desc;
        desc.position = position;
        desc.radius = 0.3f;
        // The height is measured between the centres of the two caps. The whole capsule is 1.4 + 2
        // * 0.3 = 2 tall.
        desc.height = 1.4f;
        desc.contactOffset = 0.08f;
        desc.stepOffset = 0.3f;
        // The limit is the cosine of the steepest walkable angle, here 45 degrees or about 0.707.
        // A smaller cosine means a steeper slope, so a slope of 60 degrees with its 0.5 is too
        // steep.
        desc.slopeLimit = std::cos(float(M_PI) / 4);
        desc.material = material;
        // The controller keeps reporting into this member, so the log has to outlive the
        // controllers. It does, as the manager is released in TearDown while the fixture still
        // exists.
        desc.reportCallback = &log;
        desc.climbingMode = PxCapsuleClimbingMode::eCONSTRAINED;
        return desc;
    }
    // A capsule standing on the floor: its bottom is the skin above it.
    PxController* Standing(float x = 0, float z = 0)
    {
        const PxCapsuleControllerDesc desc = Desc(PxExtendedVec3(x, kStandingY, z));
        return manager->createController(desc);
    }
    // Walks in steps of 0.1 along x with a little gravity; answers the last flags.
    PxU32 Walk(PxController& controller, float distance, PxControllerFilters filters = PxControllerFilters())
    {
        PxU32 flags = 0;
        // The margin absorbs rounding in the repeated sum of 0.1, which could otherwise end just
        // short of the distance and add a step. A distance of 1 takes ten steps. The downward 0.05
        // in each step keeps the capsule pressed to the ground so that it goes on reporting it.
        for (float walked = 0; walked < distance - 1e-4f; walked += 0.1f)
            flags = controller.move(PxVec3(0.1f, -0.05f, 0), 0.001f, 0.02f, filters);
        return flags;
    }

    // Skin, radius and half height add up to 1.08, the height of the capsule's centre when it
    // rests on ground at height 0. It has to follow the values set in Desc.
    static constexpr float kStandingY = 0.08f + 0.3f + 0.7f;
    PxControllerManager* manager = nullptr;
    HitLog log;
    // TearDown releases what is listed here. A test that releases an actor itself must remove the
    // entry, or the actor would be released twice.
    std::vector<PxRigidActor*> actors;
};

TEST_F(PhysicsKitControllerTest, DescriptionsFollowTheKitRules)
{
    struct Case
    {
        const char* name;
        void (*change)(PxCapsuleControllerDesc&);
        bool valid;
    };
    // The last two cases sit on either side of the capsule's full height of 1.4 + 2 * 0.3 = 2: a
    // step offset of exactly 2 is accepted and 2.01 is refused.
    const Case cases[] = {
        {"as given", [](PxCapsuleControllerDesc&) {}, true},
        {"negative scale coefficient", [](PxCapsuleControllerDesc& d) { d.scaleCoeff = -0.1f; }, false},
        {"volume growth below 1", [](PxCapsuleControllerDesc& d) { d.volumeGrowth = 0.9f; }, false},
        {"negative density", [](PxCapsuleControllerDesc& d) { d.density = -1; }, false},
        {"negative slope limit", [](PxCapsuleControllerDesc& d) { d.slopeLimit = -0.1f; }, false},
        {"zero slope limit", [](PxCapsuleControllerDesc& d) { d.slopeLimit = 0; }, true},
        {"negative step offset", [](PxCapsuleControllerDesc& d) { d.stepOffset = -0.1f; }, false},
        {"zero contact offset", [](PxCapsuleControllerDesc& d) { d.contactOffset = 0; }, false},
        {"no material", [](PxCapsuleControllerDesc& d) { d.material = nullptr; }, false},
        {"zero radius", [](PxCapsuleControllerDesc& d) { d.radius = 0; }, false},
        {"zero height", [](PxCapsuleControllerDesc& d) { d.height = 0; }, false},
        {"step offset of the whole capsule", [](PxCapsuleControllerDesc& d) { d.stepOffset = 2.0f; }, true},
        {"step offset above the capsule", [](PxCapsuleControllerDesc& d) { d.stepOffset = 2.01f; }, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh description, so one change can't leak into the next.
        PxCapsuleControllerDesc desc = Desc(PxExtendedVec3(0, 5, 0));
        c.change(desc);
        EXPECT_EQ(desc.isValid(), c.valid) << c.name;
        errors.Clear();
        // Creation has to agree with isValid: a refused description yields null and a report, an
        // accepted one a controller and no report.
        PxController* controller = manager->createController(desc);
        EXPECT_EQ(controller != nullptr, c.valid) << c.name;
        EXPECT_EQ(errors.Reports().empty(), c.valid) << c.name;
        if (controller != nullptr)
            controller->release();
    }
    EXPECT_EQ(manager->getNbControllers(), 0u);
}

TEST_F(PhysicsKitControllerTest, TheActorIsAKinematicCapsuleAtThePosition)
{
    PxController* controller = Standing(2, 3);
    ASSERT_NE(controller, nullptr);
    PxRigidDynamic* actor = controller->getActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_NE(actor->getRigidBodyFlags() & eKINEMATIC, 0u);
    ASSERT_EQ(actor->getNbShapes(), 1u);
    PxShape* shape = nullptr;
    actor->getShapes(&shape, 1);
    PxCapsuleGeometry capsule;
    ASSERT_TRUE(shape->getCapsuleGeometry(capsule));
    EXPECT_FLOAT_EQ(capsule.radius, 0.3f);
    EXPECT_FLOAT_EQ(capsule.halfHeight, 0.7f);
    EXPECT_EQ(actor->getScene(), scene);
    EXPECT_NEAR(actor->getGlobalPose().p.x, 2, 1e-6);

    // Size changes reach the shape of the live actor at once. The height of 1 shows up as a half
    // height of 0.5, which is why the geometry is read again below.
    EXPECT_TRUE(static_cast<PxCapsuleController*>(controller)->setRadius(0.5f));
    EXPECT_TRUE(static_cast<PxCapsuleController*>(controller)->setHeight(1.0f));
    shape->getCapsuleGeometry(capsule);
    EXPECT_FLOAT_EQ(capsule.radius, 0.5f);
    EXPECT_FLOAT_EQ(capsule.halfHeight, 0.5f);

    // Setting the position moves the controller and its actor together without a simulation step.
    // The controller's position is compared as a double, the actor's pose only to float precision.
    EXPECT_TRUE(controller->setPosition(PxExtendedVec3(1.25, 7.5, -2)));
    EXPECT_DOUBLE_EQ(controller->getPosition().y, 7.5);
    EXPECT_NEAR(actor->getGlobalPose().p.y, 7.5f, 1e-6);
}

TEST_F(PhysicsKitControllerTest, MovesOutcomesAgainstFloorWallsAndSteps)
{
    struct Case
    {
        const char* name;
        // Obstacles ahead along x: box top height (0 for a wall of height 3), its near face at x = 1.
        float obstacleHeight;
        float walk;
        // The flags of the last step only. Contacts from earlier steps of the walk don't show
        // here.
        PxU32 lastFlags;
        float endX, endBottom, tolerance;
    };
    const float skin = 0.08f, radius = 0.3f;
    // The wall holds the centre at 1 - 0.3 - 0.08 = 0.62. A step of 0.3 equals the step offset and
    // is climbed, so the walk ends at x = 2 on top of it. A step of 0.5 is higher than the offset
    // and stops the capsule like a wall.
    const Case cases[] = {
        {"free walk", -1, 1.0f, PxControllerCollisionFlag::eCOLLISION_DOWN, 1.0f, 0, 0.01f},
        {"wall", 3.0f, 2.0f, PxControllerCollisionFlag::eCOLLISION_SIDES | PxControllerCollisionFlag::eCOLLISION_DOWN, 1 - radius - skin, 0, 0.01f},
        {"step of 0.3", 0.3f, 2.0f, PxControllerCollisionFlag::eCOLLISION_DOWN, 2.0f, 0.3f, 0.01f},
        // The round bottom meets the step's edge: held back a little less than by a wall.
        {"step of 0.5", 0.5f, 2.0f, PxControllerCollisionFlag::eCOLLISION_SIDES | PxControllerCollisionFlag::eCOLLISION_DOWN, 0.65f, 0, 0.05f},
    };
    for (const Case& c : cases)
    {
        std::vector<PxRigidActor*> added;
        // Only a positive height adds a box, so the free walk with its -1 has nothing but the
        // floor.
        if (c.obstacleHeight > 0)
        {
            // Half a length of 2 around x = 3 puts the near face at x = 1. Using half the height
            // both as extent and as centre stands the box on the floor with its top at the full
            // height.
            AddBox(PxVec3(2, c.obstacleHeight / 2, 2), PxTransform(PxVec3(3, c.obstacleHeight / 2, 0)));
            added.push_back(actors.back());
        }
        PxController* controller = Standing();
        const PxU32 flags = Walk(*controller, c.walk);
        EXPECT_EQ(flags, c.lastFlags) << c.name;
        EXPECT_NEAR(controller->getPosition().x, c.endX, c.tolerance) << c.name;
        // Taking off the 1.0 of radius and half height and then the skin leaves the height of the
        // ground under the capsule: 1.08 gives 0, and 1.38 on the low step gives 0.3.
        EXPECT_NEAR(controller->getPosition().y - 1.0 - skin, c.endBottom, 0.02) << c.name;
        controller->release();
        for (PxRigidActor* actor : added)
        {
            // The obstacle is also the last entry of the fixture's list, so it is dropped there
            // before it is released here.
            actors.pop_back();
            actor->release();
        }
    }
}

TEST_F(PhysicsKitControllerTest, FallsOntoTheGroundAndSlidesDownSlopesTooSteep)
{
    PxController* faller = manager->createController(Desc(PxExtendedVec3(0, 3, 0)));
    // Nothing is within reach half a unit further down, so the move is carried out in full and no
    // collision flag is set.
    EXPECT_EQ(faller->move(PxVec3(0, -0.5f, 0), 0.001f, 0, PxControllerFilters()), 0u);
    EXPECT_NEAR(faller->getPosition().y, 2.5, 1e-4);
    EXPECT_EQ(faller->move(PxVec3(0, -5, 0), 0.001f, 0.02f, PxControllerFilters()), PxU32(PxControllerCollisionFlag::eCOLLISION_DOWN));
    EXPECT_NEAR(faller->getPosition().y, kStandingY, 2e-3);
    // Shorter than the minimum distance: not carried out.
    EXPECT_EQ(faller->move(PxVec3(0.0005f, 0, 0), 0.001f, 0.02f, PxControllerFilters()), 0u);
    EXPECT_NEAR(faller->getPosition().x, 0, 1e-9);
    faller->release();

    // Slopes rising towards +x whose surface meets the floor at about x = 9.4 (60 degrees) or 8.6.
    for (float degrees : {30.0f, 60.0f})
    {
        const float angle = degrees * float(M_PI) / 180;
        // The box is turned about its centre at (10, 0, 0), so its upper surface passes above x =
        // 10 at 0.5 / cos(angle): about 0.58 for 30 degrees and 1 for 60.
        AddBox(PxVec3(4, 0.5f, 4), PxTransform(PxVec3(10, 0, 0), AboutZ(angle)));
        PxRigidActor* slope = actors.back();
        // Above the slope's surface near its middle.
        PxController* controller = manager->createController(Desc(PxExtendedVec3(10, 2.5, 0)));
        // Sixty pushes straight down ask for 12 units of travel in all. Any movement along x
        // therefore comes from sliding and not from the request.
        for (int i = 0; i < 60; ++i)
            controller->move(PxVec3(0, -0.2f, 0), 0.001f, 0.02f, PxControllerFilters());
        const double x = controller->getPosition().x;
        // The cosine of 30 degrees is 0.866, above the limit of 0.707, so the capsule stays put.
        // At 60 degrees the surface reaches the floor near 10 - 0.5 / sin(60) = 9.42, which is why
        // the end position has to lie below 9.5.
        if (degrees < 45)
            EXPECT_NEAR(x, 10, 1e-3) << "walkable ground holds it";
        else
            EXPECT_LT(x, 9.5) << "it slid down to the foot";
        controller->release();
        // The slope leaves the list and the scene before the next angle, so the two slopes never
        // overlap.
        actors.pop_back();
        slope->release();
    }
}

TEST_F(PhysicsKitControllerTest, ReportsEachTouchedShapeOncePerMoveAndHonoursTheFilters)
{
    PxShape* wall = AddBox(PxVec3(0.5f, 2, 2), PxTransform(PxVec3(1.5f, 2, 0)));
    PxController* controller = Standing();
    const PxU32 flags = controller->move(PxVec3(2, -0.1f, 0), 0.001f, 0, PxControllerFilters());
    EXPECT_EQ(flags, PxU32(PxControllerCollisionFlag::eCOLLISION_SIDES | PxControllerCollisionFlag::eCOLLISION_DOWN));
    // One report for the wall and one for the floor, although the move meets both in a single
    // call.
    ASSERT_EQ(log.shapes.size(), 2u);
    EXPECT_EQ(log.shapes[0].shape, wall) << "the side pass meets the wall before the down pass meets the floor";
    EXPECT_EQ(log.shapes[0].controller, controller);
    EXPECT_NEAR(log.shapes[0].worldNormal.x, -1, 1e-3);
    EXPECT_NEAR(log.shapes[0].worldPos.x, 1.0, 1e-3);
    EXPECT_NEAR(log.shapes[0].dir.x, 1, 1e-5);
    // This is the sideways distance that was asked for. The capsule itself only got 0.62 along x
    // before the wall held it.
    EXPECT_NEAR(log.shapes[0].length, 2, 1e-5);
    EXPECT_NEAR(log.shapes[1].worldNormal.y, 1, 1e-3);

    // The pre-filter drops the wall: the controller walks through it.
    log.shapes.clear();
    // The filter only looks at whether user data is set, so the shape's own address serves as a
    // mark.
    wall->userData = wall;
    SkipMarked filter;
    controller->move(PxVec3(2, -0.1f, 0), 0.001f, 0, PxControllerFilters(nullptr, &filter));
    EXPECT_GT(filter.calls, 0);
    // The first move ended at 1 - 0.38 = 0.62. Adding the full 2 gives 2.62, past the wall's far
    // face at x = 2.
    EXPECT_NEAR(controller->getPosition().x, 1 - 0.38 + 2, 0.02);
    ASSERT_EQ(log.shapes.size(), 1u);
    EXPECT_NE(log.shapes[0].shape, wall);

    // Without the pre-filter flag the callback is not asked.
    PxControllerFilters unasked(nullptr, &filter);
    // The callback stays in place and only the flag that asks for it is missing, so a count of 0
    // shows that the flag decides.
    unasked.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
    filter.calls = 0;
    controller->move(PxVec3(-1, -0.1f, 0), 0.001f, 0, unasked);
    EXPECT_EQ(filter.calls, 0);
    controller->release();
}

TEST_F(PhysicsKitControllerTest, ControllersBlockEachOtherUnlessTheFilterSaysNo)
{
    PxController* walker = Standing(0, 0);
    PxController* other = Standing(2, 0);
    Apart apart;
    walker->move(PxVec3(3, -0.1f, 0), 0.001f, 0, PxControllerFilters(nullptr, nullptr, &apart));
    // The gap between the centres is both radii, 0.6, plus one skin of 0.08. The walker stops at
    // 1.32.
    EXPECT_NEAR(walker->getPosition().x, 2 - 0.6 - 0.08, 0.02);
    ASSERT_EQ(log.controllers.size(), 1u);
    EXPECT_EQ(log.controllers[0].other, other);
    EXPECT_EQ(log.controllers[0].controller, walker);

    apart.collide = false;
    walker->move(PxVec3(3, -0.1f, 0), 0.001f, 0, PxControllerFilters(nullptr, nullptr, &apart));
    // With the filter open the walker goes on from 1.32 by the full 3 to about 4.32, straight
    // through the other one at 2.
    EXPECT_GT(walker->getPosition().x, 4.0);
    EXPECT_EQ(manager->getNbControllers(), 2u);
    // The manager releases what is left.
}
}
