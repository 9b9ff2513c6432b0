/*
 * Checks when a mesh collider gets a shape, which kit mesh that shape uses, and how the collider
 * reacts to changes of scale, body, trigger state, mesh and stored data. The fixture supplies a
 * cube mesh and makes the game objects, and each test drives the collider through its setters or
 * callbacks. Results are read back from the kit shape, a ray along the x axis, kit mesh counts and
 * captured log lines. Some refusals are logged at once by the setter and others during the next
 * simulation step, so it matters where a log capture begins.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SceneQuery.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/Dynamics/Tests/TestMeshes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

namespace
{
using physkit::PxConvexMeshGeometry;
using physkit::PxTriangleMeshGeometry;

// The first two texts are expected from a simulation step, while kConcaveTriggerText is expected
// from the setter that refuses the change.
const char kNonKinematicText[] = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Zelko 5.";
const char kTriggerText[] = "Non-convex MeshCollider cannot be used as a trigger in Zelko 5.";
const char kConcaveTriggerText[] = "Triggers on concave MeshColliders are not supported";

Quaternionf AboutAxis(const Vector3f& axis, float degrees)
{
    // The divisor 360 converts to radians and halves the angle in one go, because a quaternion
    // stores half the rotation. For 90 degrees half is about 0.785, so sine and cosine are both
    // about 0.707. The axis is not normalised here and must have unit length.
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half));
}

// Objects made by a test are destroyed by it, and so is the cube unless the test deleted it.
class MeshColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetPhysicsManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(GetIPhysics(), nullptr);
        // Without gravity a simulated body does not fall while a test steps the world.
        manager->SetGravity(Vector3f(0, 0, 0));
        cube = MakeTestCube("Crate");
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation, and before the cube, so that no collider of the
        // test outlives the mesh it uses.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        // A test that destroys the cube itself must set the pointer to null, or the cube would be
        // destroyed a second time here.
        if (cube != nullptr)
            DestroyObjectImmediately(cube);
        // The physics manager outlives the test, so gravity and contacts must not carry over into
        // the next one.
        manager->SetGravity(Vector3f(0, -9.81f, 0));
        manager->GetContacts().Clear();
    }
    // An active game object at the origin, under parent when given; a body first when asked.
    GameObject* Make(const char* name, const char* first, const char* second = nullptr, Transform* parent = nullptr)
    {
        // The component list ends at its first null, so a null first name gives an object with a
        // Transform alone.
        GameObject* object = CreateGameObject(name, false, "Transform", first, second, nullptr);
        // Only root objects are recorded for TearDown. A child is left to go with its parent, and
        // recording it too would destroy it twice.
        if (parent != nullptr)
            object->GetTransformPtr()->SetParent(parent, false);
        else
            objects.push_back(object);
        // Activation comes last, when the object already has its parent.
        object->Activate();
        return object;
    }
    // A mesh collider on the cube, placed by the given pose, built once the mesh is set.
    MeshCollider* MakeCollider(bool convex, const Vector3f& scale = Vector3f::one, const Quaternionf& rotation = Quaternionf::identity(),
                               Transform* parent = nullptr, int32_t cookingOptions = 14)
    {
        GameObject* object = Make("Level", "MeshCollider", nullptr, parent);
        object->GetTransformPtr()->SetLocalRotation(rotation);
        object->GetTransformPtr()->SetLocalScale(scale);
        MeshCollider* collider = object->QueryComponent<MeshCollider>();
        collider->SetConvex(convex);
        collider->SetCookingOptions(cookingOptions);
        // The mesh is set last because this call builds the shape, and by then the pose, the
        // convex flag and the cooking options are in place. A null shape afterwards means that the
        // collider was refused one.
        collider->SetSharedMesh(cube->GetInstanceID());
        return collider;
    }
    // Where a ray from +x along the x axis meets the colliders; NaN when it meets none.
    float HitX(const Vector3f& origin = Vector3f(10, 0, 0))
    {
        RaycastHit hit;
        // A miss gives NaN, which fails every EXPECT_NEAR, so a missing shape cannot pass for a
        // hit. Other colliders lying on the axis would be hit as well, so a test must keep it
        // clear.
        if (!manager->GetSceneQuery().Raycast(Ray(origin, Vector3f(-1, 0, 0)), hit, INFINITY, -1, 2))
            return NAN;
        return hit.point.x;
    }
    // The scale held by the kit geometry, not the world scale. A shared mesh is stretched by this
    // value, while a private mesh has the scale baked into its vertices and reports 1. The
    // collider must have a shape.
    static physkit::PxVec3 KitScale(MeshCollider& collider)
    {
        PxConvexMeshGeometry convex;
        // The getter returns false when the shape has another kind of geometry, so a failure here
        // leads on to the triangle mesh.
        if (collider.GetShape()->getConvexMeshGeometry(convex))
            return convex.scale.scale;
        PxTriangleMeshGeometry triangles;
        collider.GetShape()->getTriangleMeshGeometry(triangles);
        return triangles.scale.scale;
    }
    // Returns the common base type so that convex and triangle meshes can both be compared by
    // address with the mesh's shared ones. The collider must have a shape.
    static physkit::PxBase* KitMesh(MeshCollider& collider)
    {
        PxConvexMeshGeometry convex;
        if (collider.GetShape()->getConvexMeshGeometry(convex))
            return convex.convexMesh;
        PxTriangleMeshGeometry triangles;
        collider.GetShape()->getTriangleMeshGeometry(triangles);
        return triangles.triangleMesh;
    }
    void Step() { manager->Simulate(0.02f); }

    PhysicsManager* manager = nullptr;
    Mesh* cube = nullptr;
    std::vector<GameObject*> objects;
};

// Writes the version 2 layout of a mesh collider, so that reading it into a real collider runs the
// conversion of older data. Names, order and alignment make up the stored format and must stay as
// they are.
struct StoredMeshColliderVersion2
{
    // The stored data has to carry the type name of the real collider, not that of this
    // stand-alone struct.
    static const char* GetTypeString() { return "MeshCollider"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(convex, "m_Convex");
        transfer.Transfer(inflate, "m_InflateMesh");
        // The two bools before this end off the float's boundary, so padding has to be written
        // before the skin width.
        transfer.Align();
        transfer.Transfer(skinWidth, "m_SkinWidth");
    }
    bool convex = true;
    bool inflate = true;
    float skinWidth = 0.25f;
};
}

TEST_F(MeshColliderTest, TheSharedKitMeshServesScalesTheKitExpressesAndEverythingElseCooksAPrivateOne)
{
    // Each row gives a pose and cooking options, then whether the shared mesh is expected, the
    // scale in the kit geometry and where the ray lands. The cube reaches 1 from its centre, so a
    // scale of 2 is hit at x = 2. Turned 45 degrees about z it meets the ray with an edge, at the
    // square root of 2. In the row within the tolerance, the stretch of 1.01 splits into a
    // diagonal of (1 + 1.01) / 2 = 1.005 and an off-diagonal of 0.005, which is dropped.
    const struct
    {
        const char* what;
        bool convex;
        Vector3f parentScale;
        Quaternionf rotation;
        Vector3f scale;
        int32_t cookingOptions;
        bool shared;
        Vector3f kitScale;
        float hitX;
    } rows[] = {
        {"convex, uniform 2, turned", true, Vector3f::one, AboutAxis(Vector3f(1, 0, 0), 90), Vector3f(2, 2, 2), 14, true, Vector3f(2, 2, 2), 2.0f},
        {"triangles, uniform 2", false, Vector3f::one, Quaternionf::identity(), Vector3f(2, 2, 2), 14, true, Vector3f(2, 2, 2), 2.0f},
        {"non-uniform, not turned", false, Vector3f::one, Quaternionf::identity(), Vector3f(3, 1, 1), 14, true, Vector3f(3, 1, 1), 3.0f},
        // Turned 45 degrees inside a parent stretched along y: the off-diagonal is 0.02.
        {"skewed past the tolerance", true, Vector3f(1, 1.04f, 1), AboutAxis(Vector3f(0, 0, 1), 45), Vector3f::one, 14, false,
         Vector3f::one, std::sqrt(2.0f)},
        {"skewed within the tolerance", true, Vector3f(1, 1.01f, 1), AboutAxis(Vector3f(0, 0, 1), 45), Vector3f::one, 14, true,
         Vector3f(1.005f, 1.005f, 1), 1.005f * std::sqrt(2.0f)},
        {"mirrored", false, Vector3f::one, Quaternionf::identity(), Vector3f(-1, 1, 1), 14, false, Vector3f::one, 1.0f},
        {"other cooking options", true, Vector3f::one, Quaternionf::identity(), Vector3f(2, 2, 2), 15, false, Vector3f::one, 2.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Transform* parent = nullptr;
        // A skew needs a stretched parent above a turned child, since an object's own scale
        // applies before its rotation.
        if (!(row.parentScale == Vector3f::one))
        {
            parent = Make("Parent", nullptr)->GetTransformPtr();
            parent->SetLocalScale(row.parentScale);
        }
        MeshCollider* collider = MakeCollider(row.convex, row.scale, row.rotation, parent, row.cookingOptions);
        ASSERT_NE(collider->GetShape(), nullptr);
        EXPECT_EQ(collider->GetUsesSharedKitMesh(), row.shared);
        const SharedCollisionMeshes& sharedMeshes = cube->GetSharedCollisionMeshes();
        physkit::PxBase* shared = row.convex ? sharedMeshes.convexMesh : sharedMeshes.triangleMesh;
        // Comparing addresses checks the flag against the mesh really in use. For a private row
        // the two must differ, which also holds when no shared mesh exists.
        EXPECT_EQ(KitMesh(*collider) == shared, row.shared);
        const physkit::PxVec3 scale = KitScale(*collider);
        EXPECT_NEAR(scale.x, row.kitScale.x, 1e-3f);
        EXPECT_NEAR(scale.y, row.kitScale.y, 1e-3f);
        EXPECT_NEAR(scale.z, row.kitScale.z, 1e-3f);
        // The tolerance of 0.002 is narrow enough to tell the two skewed rows apart, as their hits
        // lie about 0.007 from each other.
        EXPECT_NEAR(HitX(), row.hitX, 2e-3f) << "the world shape has the world scale, shared or baked";
        // Each row adds exactly one root, the parent or else the collider's object. It is
        // destroyed here so that the next row's ray meets only its own collider, and pop_back
        // keeps TearDown from destroying it again.
        DestroyObjectImmediately(parent != nullptr ? &parent->GetGameObject() : collider->GetGameObjectPtr());
        objects.pop_back();
    }
}

TEST_F(MeshColliderTest, PrivateCookingOfAnUnreadableMeshIsRefusedWithTheMeshNamedAndTheSharedPathStillServes)
{
    cube->SetIsReadable(false);
    {
        LogCapture log;
        // Options 15 force a private mesh, which has to be cooked from vertices that may not be
        // read. The same scale with the default options succeeds further down.
        MeshCollider* collider = MakeCollider(true, Vector3f(2, 2, 2), Quaternionf::identity(), nullptr, 15);
        EXPECT_EQ(collider->GetShape(), nullptr);
        EXPECT_EQ(log.CountLines("This MeshCollider (GameObject: 'Level' Mesh: 'Crate') requires the mesh to be marked as readable in "
                                 "order to be usable with the given transform."),
                  1);
    }
    MeshCollider* shared = MakeCollider(true, Vector3f(2, 2, 2));
    ASSERT_NE(shared->GetShape(), nullptr) << "the shared mesh needs only the CPU data";
    EXPECT_TRUE(shared->GetUsesSharedKitMesh());

    // A scale change that needs a private mesh keeps the shape as it was and says so.
    LogCapture log;
    // The negative axis mirrors the shape, which the shared mesh cannot express, so this change
    // would need private cooking.
    shared->GetGameObject().GetTransformPtr()->SetLocalScale(Vector3f(-2, 2, 2));
    shared->OnScaleChanged();
    // Two lines are expected from one call: the reason from the cooking and the refusal from the
    // scale change.
    EXPECT_EQ(log.CountLines("requires the mesh to be marked as readable"), 1);
    EXPECT_EQ(log.CountLines("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1);
    EXPECT_EQ(KitScale(*shared).x, 2.0f);
}

TEST_F(MeshColliderTest, AScaleChangeRescalesTheSharedMeshOrSwitchesToAPrivateOneAndBack)
{
    MeshCollider* collider = MakeCollider(true, Vector3f(2, 2, 2));
    Transform& transform = *collider->GetGameObject().GetTransformPtr();
    physkit::PxShape* shape = collider->GetShape();
    // Counted once the shared convex mesh exists, so later differences come from private meshes
    // alone.
    const uint32_t convexMeshes = GetKitPhysics()->getNbConvexMeshes();

    transform.SetLocalScale(Vector3f(3, 3, 3));
    collider->OnScaleChanged();
    EXPECT_EQ(collider->GetShape(), shape) << "the shape is kept";
    EXPECT_EQ(KitScale(*collider).x, 3.0f);
    EXPECT_EQ(GetKitPhysics()->getNbConvexMeshes(), convexMeshes) << "nothing was cooked";

    transform.SetLocalScale(Vector3f(-3, 3, 3));
    collider->OnScaleChanged();
    EXPECT_FALSE(collider->GetUsesSharedKitMesh());
    // The scale now sits in the vertices, so the geometry reports 1. The ray still lands at 3,
    // because a mirrored cube covers the same space.
    EXPECT_EQ(KitScale(*collider).x, 1.0f);
    EXPECT_EQ(GetKitPhysics()->getNbConvexMeshes(), convexMeshes + 1);
    EXPECT_NEAR(HitX(), 3.0f, 1e-3f);

    transform.SetLocalScale(Vector3f(1, 1, 1));
    collider->OnScaleChanged();
    // At scale 1 a shared and a private mesh report the same kit scale, so only this flag and the
    // mesh count show the switch back.
    EXPECT_TRUE(collider->GetUsesSharedKitMesh());
    EXPECT_EQ(GetKitPhysics()->getNbConvexMeshes(), convexMeshes) << "the private mesh went with its use";
    EXPECT_NEAR(HitX(), 1.0f, 1e-3f);

    LogCapture log;
    // A single zero axis is enough for a refusal. The geometry then keeps the last accepted scale,
    // 1, and does not become flat.
    transform.SetLocalScale(Vector3f(0, 1, 1));
    collider->OnScaleChanged();
    EXPECT_EQ(log.CountLines("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1);
    EXPECT_EQ(KitScale(*collider).x, 1.0f) << "the shape keeps its geometry";
}

TEST_F(MeshColliderTest, NonConvexCollidersOnSimulatedBodiesOrAsTriggersGetNoShapeAndOneErrorAfterTheNextStep)
{
    GameObject* bodyObject = Make("Body", "Rigidbody");
    Rigidbody* body = bodyObject->QueryComponent<Rigidbody>();
    MeshCollider* collider = MakeCollider(false, Vector3f::one, Quaternionf::identity(), bodyObject->GetTransformPtr());
    EXPECT_EQ(collider->GetShape(), nullptr);
    {
        LogCapture log;
        // The second step shows that the error is given once and not again on every step.
        Step();
        Step();
        EXPECT_EQ(log.CountLines(kNonKinematicText), 1) << log.Text();
    }

    // The body re-makes its non-convex colliders when its kinematic state changes.
    body->SetIsKinematic(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetRigidbody(), body);
    body->SetIsKinematic(false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // The change to a simulated body itself is accepted, and it is the collider that loses its
    // shape.
    EXPECT_FALSE(body->GetIsKinematic());

    // A private mesh cooked for a collider that is then refused a shape is not kept.
    const uint32_t triangleMeshes = GetKitPhysics()->getNbTriangleMeshes();
    MeshCollider* cooked = MakeCollider(false, Vector3f::one, Quaternionf::identity(), bodyObject->GetTransformPtr(), 15);
    EXPECT_EQ(cooked->GetShape(), nullptr);
    EXPECT_EQ(GetKitPhysics()->getNbTriangleMeshes(), triangleMeshes);

    // Concave triggers are refused either way round.
    MeshCollider* level = MakeCollider(false);
    MeshCollider* hull = MakeCollider(true);
    hull->SetIsTrigger(true);
    {
        LogCapture log;
        // Each setter checks the other property: a non-convex collider may not become a trigger,
        // and a trigger may not become non-convex. Both calls log once, which makes the count 2,
        // and both leave the old value in place.
        level->SetIsTrigger(true);
        hull->SetConvex(false);
        EXPECT_EQ(log.CountLines(kConcaveTriggerText), 2);
    }
    EXPECT_FALSE(level->GetIsTrigger());
    EXPECT_TRUE(hull->GetConvex());
    ASSERT_NE(level->GetShape(), nullptr);

    // Data can still hold a concave trigger: it gets no shape and the trigger text.
    level->Collider::SetIsTrigger(true);
    level->Create(nullptr);
    EXPECT_EQ(level->GetShape(), nullptr);
    LogCapture log;
    Step();
    EXPECT_EQ(log.CountLines(kTriggerText), 1) << log.Text();
}

TEST_F(MeshColliderTest, TheMeshsUsersHearOfChangesAndOfItsDeletion)
{
    MeshCollider* collider = MakeCollider(false);
    physkit::PxShape* built = collider->GetShape();
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(collider->GetMeshModified());
    collider->SetSharedMesh(cube->GetInstanceID());
    EXPECT_EQ(collider->GetShape(), built) << "the same mesh without a change builds nothing";

    // The data changes while a shared mesh exists: it is stale, and the rebuild cooks privately.
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    // The same positions are written back, so it is the write that counts as a change and not a
    // difference in values.
    positions = MeshPositions(*cube);
    SetMeshVertices(*cube, positions.data(), positions.size());
    EXPECT_TRUE(collider->GetMeshModified());
    EXPECT_EQ(cube->GetSharedCollisionMeshes().stale, 1);
    // The id is the same as before, yet this call rebuilds because the mesh is marked as modified.
    // The stale shared mesh no longer matches the data, hence the private one.
    collider->SetSharedMesh(cube->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->GetUsesSharedKitMesh());
    EXPECT_FALSE(collider->GetMeshModified());

    DestroyObjectImmediately(cube);
    cube = nullptr;
    EXPECT_EQ(collider->GetShape(), nullptr) << "the collider let go of the deleted mesh";
    // A ray that meets nothing shows that the shape has left the world too, not just the
    // collider's pointer.
    EXPECT_TRUE(std::isnan(HitX()));
}

TEST_F(MeshColliderTest, LoadingMakesTheSharedMeshesTheUsageFlagsAskFor)
{
    const struct
    {
        uint32_t flags;
        bool triangles;
        bool convex;
    } rows[] = {{0, false, false}, {Mesh::kMeshUsageTriangleCollision, true, false}, {Mesh::kMeshUsageConvexCollision, false, true}, {0x18, true, true}};
    for (const auto& row : rows)
    {
        // No collider uses this mesh, so a kit mesh found on it can only come from the flags. A
        // fresh mesh for each row keeps earlier results out.
        Mesh* mesh = MakeTestCube("Loaded");
        mesh->SetMeshUsageFlags(row.flags);
        mesh->OnAfterLoad(kLoadedFromFileAwakeFromLoad);
        EXPECT_EQ(mesh->GetSharedCollisionMeshes().triangleMesh != nullptr, row.triangles) << row.flags;
        EXPECT_EQ(mesh->GetSharedCollisionMeshes().convexMesh != nullptr, row.convex) << row.flags;
        EXPECT_EQ(mesh->GetSharedCollisionMeshes().stale, 0);
        DestroyObjectImmediately(mesh);
    }
}

TEST_F(MeshColliderTest, SettingsAreKeptInRangeAndOlderDataMapsItsInflateFlag)
{
    MeshCollider* collider = MakeCollider(true);
    // Zero, negative and NaN widths all end at the lower bound, and infinity ends just below the
    // largest float. NaN fails every ordered comparison, so the clamp must be written to send it
    // to the lower bound.
    const struct
    {
        float given;
        float stored;
    } widths[] = {{0.0f, 1e-20f}, {-1.0f, 1e-20f}, {NAN, 1e-20f}, {INFINITY, 3.4028233e38f}, {0.5f, 0.5f}};
    for (const auto& width : widths)
    {
        collider->SetSkinWidth(width.given);
        EXPECT_EQ(collider->GetSkinWidth(), width.stored) << width.given;
    }

    StoredMeshColliderVersion2 old;
    ReadTolerantly(*collider, Store(old));
    // The collider started with 14, so the 15 comes from the stored inflate flag.
    EXPECT_EQ(collider->GetCookingOptions(), 15);
    EXPECT_EQ(collider->GetSkinWidth(), 0.25f);
    // Set back so that the second read does not start from the result of the first.
    collider->SetCookingOptions(14);
    old.inflate = false;
    ReadTolerantly(*collider, Store(old));
    EXPECT_EQ(collider->GetCookingOptions(), 14);
}

TEST_F(MeshColliderTest, ResetTakesTheFiltersMeshAndThePhysicsInterfaceDescribesTheCollider)
{
    GameObject* object = Make("Shown", "MeshFilter");
    object->GetTransformPtr()->SetPosition(Vector3f(0, 5, 0));
    object->GetTransformPtr()->SetLocalScale(Vector3f(2, 3, 4));
    // The filter needs its mesh before the collider is added, because the new collider takes the
    // mesh over at that moment.
    object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(cube->GetInstanceID()));
    AddComponentsByName(*object, "MeshCollider", nullptr);
    MeshCollider* collider = object->QueryComponent<MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetSharedMesh(), cube->GetInstanceID());
    EXPECT_NE(collider->GetShape(), nullptr);

    IPhysics& physics = *GetIPhysics();
    EXPECT_EQ(physics.GetMeshColliderMeshID(*collider), cube->GetInstanceID());
    ColliderShapeDescription description;
    ASSERT_TRUE(physics.GetColliderShape(collider, description));
    EXPECT_EQ(description.kind, ColliderShapeDescription::kMesh);
    EXPECT_EQ(description.mesh, cube);
    EXPECT_EQ(description.position, Vector3f(0, 5, 0));
    // The size is the scale of the transform and not the extent of the mesh: the scaled cube is 4
    // wide in x, but 2 is reported.
    EXPECT_EQ(description.size, Vector3f(2, 3, 4));

    // An id of 0 means no mesh, and the shape goes with it.
    collider->SetSharedMesh(0);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_FALSE(physics.GetColliderShape(collider, description)) << "a mesh collider without a mesh";
}
