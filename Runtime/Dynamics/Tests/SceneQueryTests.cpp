/*
 * Checks what scene queries report: which colliders a ray, sphere or box finds, what a hit record
 * contains, and how odd arguments are handled. The fixture places four objects on the X axis that
 * differ in trigger state, layer and body, so one row of objects covers the filtering rules. Run
 * turns each kind of query into a sorted string of names, which lets a single table of cases
 * compare them all. No test here runs a simulation step; the queries themselves have to see moved,
 * disabled or destroyed colliders. Settings changed on the shared manager are reset at teardown.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SceneQuery.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Along +X from the origin: a sphere "Solid" at 3, a trigger box "Trigger" at 5, a sphere
// "Hidden" on layer 2 at 7 and a body's sphere "Body" at 9, every one 0.5 in radius or half size.
class SceneQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetPhysicsManager();
        ASSERT_NE(manager, nullptr);
        manager->SetGravity(Vector3f(0, 0, 0));
        manager->SetQueriesHitTriggers(true);
        solid = Make("Solid", Vector3f(3, 0, 0), "SphereCollider");
        trigger = Make("Trigger", Vector3f(5, 0, 0), "BoxCollider");
        trigger->QueryComponent<BoxCollider>()->SetIsTrigger(true);
        hidden = CreateGameObject("Hidden", false, "Transform", nullptr);
        // Built by hand and not through Make, because the layer is to be in place before the
        // collider is added and the object is activated.
        hidden->SetLayer(2);
        AddComponentsByName(*hidden, "SphereCollider", nullptr);
        hidden->GetTransformPtr()->SetPosition(Vector3f(7, 0, 0));
        hidden->Activate();
        objects.push_back(hidden);
        body = Make("Body", Vector3f(9, 0, 0), "Rigidbody", "SphereCollider");
    }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        manager->SetGravity(Vector3f(0, -9.81f, 0));
        manager->SetQueriesHitTriggers(true);
    }
    GameObject* Make(const char* name, const Vector3f& position, const char* first, const char* second = nullptr)
    {
        // When second is null it ends the component list itself, and the closing null pointer is
        // not reached.
        GameObject* object = CreateGameObject(name, false, "Transform", first, second, nullptr);
        object->GetTransformPtr()->SetPosition(position);
        object->Activate();
        // Objects without a body skip this; for the others the body takes over the pose just given
        // to the transform.
        if (Rigidbody* rigidbody = object->QueryComponent<Rigidbody>())
            rigidbody->TeleportToTransform();
        objects.push_back(object);
        return object;
    }
    // An ID that leads to no collider gives "?", so a wrong ID shows up as a readable mismatch.
    static std::string NameOf(InstanceID id)
    {
        Object* object = Object::IDToPointer(id);
        Collider* collider = dynamic_pptr_cast<Collider>(object);
        return collider != nullptr ? collider->GetGameObject().GetName() : "?";
    }
    // The names of what a query reports, sorted; a closest hit or ray test gives at most one.
    std::string Run(char kind, const Ray& ray, int32_t mask, int32_t interaction) const
    {
        std::vector<std::string> names;
        SceneQuery& query = manager->GetSceneQuery();
        // This query only says whether something was hit, so the answer is "hit" or an empty
        // string instead of a name.
        if (kind == 'T')
            return query.RaycastTest(ray, INFINITY, mask, interaction) ? "hit" : "";
        if (kind == 'C')
        {
            RaycastHit hit;
            // The record is read only after a successful query; a miss gives an empty string.
            return query.Raycast(ray, hit, INFINITY, mask, interaction) ? NameOf(hit.collider) : "";
        }
        if (kind == 'A')
        {
            dynamic_array<RaycastHit> hits(kMemTempAlloc);
            query.RaycastAll(ray, INFINITY, mask, interaction, hits);
            for (const RaycastHit& hit : hits)
                names.push_back(NameOf(hit.collider));
        }
        else
        {
            dynamic_array<Collider*> colliders(kMemTempAlloc);
            // For this kind the ray only supplies the centre and its direction is ignored. Around
            // x = 6 a radius of 2.6 spans 3.4 to 8.6, which just reaches Solid (up to 3.5) and
            // Body (from 8.5).
            query.OverlapSphere(ray.origin, 2.6f, mask, interaction, colliders);
            for (Collider* collider : colliders)
                names.push_back(collider->GetGameObject().GetName());
        }
        // The test does not depend on the order in which the kit reports hits, so the expected
        // strings list the names alphabetically.
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names)
            joined += (joined.empty() ? "" : " ") + name;
        return joined;
    }

    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
    GameObject* solid = nullptr;
    GameObject* trigger = nullptr;
    GameObject* hidden = nullptr;
    GameObject* body = nullptr;
};

TEST_F(SceneQueryTest, EveryQueryFollowsTheLayerMaskTriggerChoiceAndStartInsideRule)
{
    struct Case
    {
        char kind; // T ray test, C closest, A all, O sphere of radius 2.6 at the origin
        float originX;
        // 0 follows the manager's setting, 1 leaves triggers out and 2 includes them. The
        // manager's flag therefore matters only in the rows with 0.
        int32_t interaction;
        bool managerHitsTriggers;
        // One bit per layer: -1 is every layer, -5 is every layer but 2, 1 << 2 is layer 2 alone,
        // and 0 matches nothing.
        int32_t mask;
        const char* expected;
    };
    // A ray skips a collider it starts inside. From x = 3 it begins within Solid, so the closest
    // hit is Trigger; with triggers off by the manager's setting it is Hidden, and with layer 2
    // masked out as well it is Body. From x = 9 it starts inside Body with nothing beyond, so the
    // result is empty. Sphere overlaps have no such rule.
    const Case cases[] = {
        {'A', 0, 1, true, -1, "Body Hidden Solid"},
        {'A', 0, 2, false, -1, "Body Hidden Solid Trigger"},
        {'A', 0, 0, true, -5, "Body Solid Trigger"},
        {'A', 0, 0, false, -5, "Body Solid"},
        {'A', 3, 2, true, -1, "Body Hidden Trigger"},
        {'A', 0, 2, true, 0, ""},
        {'C', 0, 2, true, -1, "Solid"},
        {'C', 3, 2, true, -1, "Trigger"},
        {'C', 3, 0, false, -1, "Hidden"},
        {'C', 3, 1, true, -5, "Body"},
        {'C', 9, 2, true, -1, ""},
        {'T', 0, 1, true, -1, "hit"},
        {'T', 9, 2, true, -1, ""},
        {'T', 3, 1, true, 1 << 2, "hit"},
        {'T', 7, 1, true, 1 << 2, ""},
        {'O', 6, 2, true, -1, "Body Hidden Solid Trigger"},
        {'O', 6, 1, true, -5, "Body Solid"},
        {'O', 6, 0, false, -1, "Body Hidden Solid"},
        {'O', 6, 0, true, 1 << 2, "Hidden"},
    };
    for (const Case& c : cases)
    {
        // Set for every case, since the value would otherwise carry over from the case before.
        manager->SetQueriesHitTriggers(c.managerHitsTriggers);
        const Ray ray(Vector3f(c.originX, 0, 0), Vector3f(1, 0, 0));
        EXPECT_EQ(Run(c.kind, ray, c.mask, c.interaction), c.expected)
            << c.kind << " from " << c.originX << " interaction " << c.interaction << " mask " << c.mask;
    }
}

TEST_F(SceneQueryTest, HitRecordsCarryPointNormalDistanceAndTheColliderID)
{
    RaycastHit hit;
    // Straight down from y = 5 onto a sphere whose top is at 0.5, so the distance is 4.5 and the
    // normal points up.
    ASSERT_TRUE(manager->GetSceneQuery().Raycast(Ray(Vector3f(3, 5, 0), Vector3f(0, -1, 0)), hit, 10.0f, -1, 1));
    EXPECT_EQ(hit.collider, solid->QueryComponent<Collider>()->GetInstanceID());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 3.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.faceID, -1) << "not a mesh";
    EXPECT_EQ(hit.uv.x, 0.0f);
    EXPECT_EQ(hit.uv.y, 0.0f);

    // The surface is 4.5 away, so a limit of 4.4 ends just above it.
    EXPECT_FALSE(manager->GetSceneQuery().Raycast(Ray(Vector3f(3, 5, 0), Vector3f(0, -1, 0)), hit, 4.4f, -1, 1)) << "too short";
    // A moved collider is found where it is now.
    solid->GetTransformPtr()->SetPosition(Vector3f(3, -2, 0));
    // The top of the sphere is now at -2 + 0.5 = -1.5, which is 6.5 below the origin of the ray.
    // No step runs between the move and the query.
    ASSERT_TRUE(manager->GetSceneQuery().Raycast(Ray(Vector3f(3, 5, 0), Vector3f(0, -1, 0)), hit, INFINITY, -1, 1));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);
}

TEST_F(SceneQueryTest, BodiesThatDoNotDetectCollisionsAreInvisible)
{
    body->QueryComponent<Rigidbody>()->SetDetectCollisions(false);
    // Starts beyond Hidden, which ends at 7.5, so Body is the only collider ahead and an empty
    // result is due to its setting alone.
    const Ray ray(Vector3f(8, 0, 0), Vector3f(1, 0, 0));
    EXPECT_EQ(Run('A', ray, -1, 2), "");
    EXPECT_EQ(Run('C', ray, -1, 2), "");
    EXPECT_EQ(Run('T', ray, -1, 2), "");
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    manager->GetSceneQuery().OverlapSphere(Vector3f(9, 0, 0), 1.0f, -1, 2, colliders);
    EXPECT_TRUE(colliders.empty());
    body->QueryComponent<Rigidbody>()->SetDetectCollisions(true);
    // The setting works both ways: the collider is found again without being created anew.
    EXPECT_EQ(Run('C', ray, -1, 2), "Body");
}

TEST_F(SceneQueryTest, DegenerateArgumentsReportNothingWithoutAKitError)
{
    // Stays active until the check for an empty log below, so it covers each of the refused calls.
    LogCapture log;
    SceneQuery& query = manager->GetSceneQuery();
    RaycastHit hit;
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    // None of these can be scaled to unit length: zero has no direction, and NaN or infinity does
    // not give finite components.
    const Vector3f directions[] = {Vector3f(0, 0, 0), Vector3f(NAN, 0, 0), Vector3f(INFINITY, 0, 0)};
    for (const Vector3f& direction : directions)
    {
        const Ray ray(Vector3f(0, 0, 0), direction);
        EXPECT_FALSE(query.RaycastTest(ray, INFINITY, -1, 2));
        EXPECT_FALSE(query.Raycast(ray, hit, INFINITY, -1, 2));
        query.RaycastAll(ray, INFINITY, -1, 2, hits);
        EXPECT_TRUE(hits.empty());
    }
    // The direction is valid from here on and Solid lies ahead, so the negative distance, the NaN
    // distance and the NaN origin are each tested on their own.
    EXPECT_FALSE(query.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), hit, -1.0f, -1, 2));
    EXPECT_FALSE(query.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), hit, NAN, -1, 2));
    EXPECT_FALSE(query.Raycast(Ray(Vector3f(NAN, 0, 0), Vector3f(1, 0, 0)), hit, 10.0f, -1, 2));
    for (float radius : {-1.0f, NAN})
    {
        // Centred on Solid, so a radius that was wrongly accepted would have something to find.
        query.OverlapSphere(Vector3f(3, 0, 0), radius, -1, 2, colliders);
        EXPECT_TRUE(colliders.empty()) << radius;
    }
    EXPECT_TRUE(log.Entries().empty()) << log.Text();

    // A direction that is not of unit length is the same ray.
    ASSERT_TRUE(query.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(4, 0, 0)), hit, INFINITY, -1, 1));
    // The distance is in world units and not in multiples of the direction: 3 - 0.5 = 2.5,
    // although the direction has length 4.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    // A point sphere inside a collider finds it.
    query.OverlapSphere(Vector3f(3, 0, 0), 0.0f, -1, 2, colliders);
    // Zero is a valid radius, unlike the negative one above.
    EXPECT_EQ(colliders.size(), 1u);
}

TEST_F(SceneQueryTest, BoxOverlapsCallBackOncePerCollider)
{
    // Gathers the name on each call without removing repeats, so a collider reported twice would
    // make the final comparison fail.
    struct Collecting : OverlapUserCallback
    {
        void operator()(Collider& collider, const physkit::PxQueryHit&) override { names.push_back(collider.GetGameObject().GetName()); }
        std::vector<std::string> names;
    } collecting;
    // The half extent of 1.6 around x = 6 covers 4.4 to 7.6. Solid ends at 3.5 and Body starts at
    // 8.5, so both stay outside; mask -5 drops Hidden, and interaction 1 drops Trigger.
    manager->GetSceneQuery().OverlapBoxWithCallback(Vector3f(6, 0, 0), Quaternionf::identity(), Vector3f(1.6f, 1, 1), -5, 1, collecting);
    EXPECT_TRUE(collecting.names.empty()) << "only the trigger and layer 2 are within";
    manager->GetSceneQuery().OverlapBoxWithCallback(Vector3f(6, 0, 0), Quaternionf::identity(), Vector3f(1.6f, 1, 1), -1, 2, collecting);
    std::sort(collecting.names.begin(), collecting.names.end());
    EXPECT_EQ(collecting.names, (std::vector<std::string>{"Hidden", "Trigger"}));
}

TEST_F(SceneQueryTest, TheRaycastInterfaceAnswersOtherModulesAndNamesTheHitObject)
{
    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(raycast, nullptr);
    // A body with its collider on a child: the hit object is the body's.
    GameObject* child = CreateGameObject("Child", false, "Transform", "SphereCollider", nullptr);
    child->GetTransformPtr()->SetParent(body->GetTransformPtr(), false);
    // A world position, set after attaching: the child floats 3 above the body's own sphere and is
    // the first thing a ray from above meets.
    child->GetTransformPtr()->SetPosition(Vector3f(9, 3, 0));
    child->Activate();

    RaycastHit hit;
    // The interface takes mask and interaction before the hit record and the distance last, unlike
    // SceneQuery's own Raycast.
    ASSERT_TRUE(raycast->Raycast(Ray(Vector3f(9, 10, 0), Vector3f(0, -1, 0)), -1, 0, hit, INFINITY));
    EXPECT_EQ(NameOf(hit.collider), "Child");
    // The hit record names the child's collider, while the game object reported is the one that
    // carries the body.
    EXPECT_EQ(raycast->GetHitGameObject(hit), body);
    ASSERT_TRUE(raycast->Raycast(Ray(Vector3f(3, 10, 0), Vector3f(0, -1, 0)), -1, 0, hit, INFINITY));
    EXPECT_EQ(raycast->GetHitGameObject(hit), solid) << "a collider without a body names its own object";

    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    hits.push_back(hit);
    raycast->RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), -5, 1, hits, INFINITY);
    // One entry was there already; the ray adds Solid and Body, as mask -5 leaves out Hidden and
    // interaction 1 leaves out Trigger.
    ASSERT_EQ(hits.size(), 3u) << "appended to what the list held";
    EXPECT_EQ(NameOf(hits[0].collider), "Solid");

    // The ID has to be read while the collider still exists. Afterwards it resolves to nothing,
    // and the lookup must answer null, as it does for ID 0.
    const InstanceID gone = solid->QueryComponent<Collider>()->GetInstanceID();
    DestroyObjectImmediately(solid);
    // Otherwise TearDown would destroy this object a second time.
    objects.erase(std::find(objects.begin(), objects.end(), solid));
    hit.collider = gone;
    EXPECT_EQ(raycast->GetHitGameObject(hit), nullptr);
    hit.collider = 0;
    EXPECT_EQ(raycast->GetHitGameObject(hit), nullptr);
}

TEST_F(SceneQueryTest, MeshHitsNameTheSourceTriangleAndUnknownOnesMinusOne)
{
    using namespace physkit;
    // A floor quad at y = -5 whose first source triangle is degenerate: the kit's triangle 0 is
    // the source's triangle 1.
    const PxVec3 points[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // The first triangle uses point 0 twice and has no area. Dropping it shifts the kit's
    // numbering by one, so its triangles 0 and 1 are the source's 1 and 2.
    const PxU32 triangles[] = {0, 0, 1, 0, 2, 1, 0, 3, 2};
    PxTriangleMeshDesc desc;
    desc.points = {4, sizeof(PxVec3), points};
    desc.triangles = {3, 3 * sizeof(PxU32), triangles};
    PxTriangleMesh* mesh = manager->GetFastCooker()->createTriangleMesh(desc, GetKitPhysics()->getPhysicsInsertionCallback());
    ASSERT_NE(mesh, nullptr);
    PxRigidStatic* actor = GetKitPhysics()->createRigidStatic(PxTransform(PxVec3(20, -5, 0)));
    PxShape* shape = actor->createShape(PxTriangleMeshGeometry(mesh), *GetDefaultKitMaterial());
    GetKitScene()->addActor(*actor);
    // Gives up this test's own reference; the shape holds another, so the mesh lives until the
    // actor is released.
    mesh->release();

    RaycastHit hit;
    ASSERT_TRUE(manager->GetSceneQuery().Raycast(Ray(Vector3f(22, 0, -1), Vector3f(0, -1, 0)), hit, 10.0f, -1, 1));
    // In the mesh's own space the ray lands at x = 2, z = -1, on the side where x is greater than
    // z, which is source triangle 1. The second ray lands at x = -2, z = 1, in source triangle 2.
    EXPECT_EQ(hit.faceID, 1);
    EXPECT_EQ(hit.collider, 0) << "a shape without a collider";
    EXPECT_GT(hit.uv.x + hit.uv.y, 0.0f);
    ASSERT_TRUE(manager->GetSceneQuery().Raycast(Ray(Vector3f(18, 0, 1), Vector3f(0, -1, 0)), hit, 10.0f, -1, 1));
    EXPECT_EQ(hit.faceID, 2);

    PxRaycastHit outside;
    outside.shape = shape;
    // The mesh has kit triangles 0 and 1, so 2 is the first index past the end; the other is the
    // largest possible index. Neither may be used to look up a source triangle.
    for (PxU32 face : {2u, 0xFFFFFFFFu})
    {
        outside.faceIndex = face;
        EXPECT_EQ(SceneQuery::ConvertHit(outside).faceID, -1) << face;
    }
    // The actor belongs to no game object, so TearDown does not reach it; left in the scene it
    // would show up in later tests.
    actor->release();
}
}
