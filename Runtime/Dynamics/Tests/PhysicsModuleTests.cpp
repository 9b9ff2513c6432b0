/*
 * Exercises the physics module through the interface other modules use, and checks that the
 * results agree with the colliders, bodies, manager and kit behind it. The fixture fetches that
 * interface once per test, builds game objects with a given component, and destroys them again
 * afterwards. The tests share the engine, physics manager and kit with the other physics tests, so
 * changed settings are put back and kit objects are released before a test ends. The last test
 * goes further: it takes the manager and the kit down and starts both anew, so it has to leave a
 * working manager in the slot.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsKitServices.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Tests/TestMeshes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

namespace
{
class PhysicsModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        physics = GetIPhysics();
        // A fatal failure here makes gtest skip the test body, so the tests use the pointer
        // without checking it again.
        ASSERT_NE(physics, nullptr) << "installed when the module registry starts the physics module";
    }
    void TearDown() override
    {
        // Newest first, so an object goes before those it was created after. gtest also runs this
        // when an assertion ended the test early.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
    }
    GameObject* Make(const char* name, const char* component, const Vector3f& position, const Vector3f& scale = Vector3f::one)
    {
        // The null pointer ends the list of component names. Position and scale follow after
        // creation, so the shape checks also cover a transform that changed once the collider
        // existed.
        GameObject* object = CreateGameObject(name, true, "Transform", component, nullptr);
        object->GetTransformPtr()->SetPosition(position);
        object->GetTransformPtr()->SetLocalScale(scale);
        objects.push_back(object);
        return object;
    }
    static void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    IPhysics* physics = nullptr;
    std::vector<GameObject*> objects;
};

TEST_F(PhysicsModuleTest, ColliderShapesDescribeEachKind)
{
    ColliderShapeDescription shape;
    // A null collider is answered with false, not dereferenced.
    EXPECT_FALSE(physics->GetColliderShape(nullptr, shape));

    // Three different scales, so that swapped axes would show. A box of size 1 becomes (2, 1, 3),
    // which are full edge lengths and not half extents.
    GameObject* box = Make("Box", "BoxCollider", Vector3f(1, 2, 3), Vector3f(2, 1, 3));
    ASSERT_TRUE(physics->GetColliderShape(box->QueryComponent<Collider>(), shape));
    EXPECT_EQ(shape.kind, ColliderShapeDescription::kBox);
    EXPECT_EQ(shape.collider, box->QueryComponent<Collider>());
    ExpectVector(shape.position, Vector3f(1, 2, 3), "box centre");
    ExpectVector(shape.size, Vector3f(2, 1, 3), "box world size");

    // The sphere stays round under uneven scale: 0.5 times 3 is a radius of 1.5, reported as 3 on
    // each axis. The negative z scale must not come through as a negative size.
    GameObject* sphere = Make("Sphere", "SphereCollider", Vector3f(0, 0, 0), Vector3f(1, 3, -2));
    ASSERT_TRUE(physics->GetColliderShape(sphere->QueryComponent<Collider>(), shape));
    EXPECT_EQ(shape.kind, ColliderShapeDescription::kSphere);
    ExpectVector(shape.size, Vector3f(3, 3, 3), "radius 0.5 by the largest scale, as a diameter");

    GameObject* capsuleObject = Make("Capsule", "CapsuleCollider", Vector3f(0, 5, 0));
    CapsuleCollider* capsule = capsuleObject->QueryComponent<CapsuleCollider>();
    // The reported size keeps the full height in y whatever axis the capsule lies along. The
    // direction is carried by the rotation alone, which the last check of this test reads.
    capsule->SetDirection(0);
    capsule->SetHeight(3.0f);
    ASSERT_TRUE(physics->GetColliderShape(capsule, shape));
    EXPECT_EQ(shape.kind, ColliderShapeDescription::kCapsule);
    // Radius 0.5, height 3: a cylinder of 2 between the caps.
    ExpectVector(shape.size, Vector3f(1, 3, 1), "capsule sizes");
    const Quaternionf q = shape.rotation;
    // Rotates the unit Y vector: as a quaternion with w = 0 it is multiplied by q on the left and
    // the conjugate of q on the right, and x, y, z of the product hold the turned vector.
    const Quaternionf turned = q * Quaternionf(0, 1, 0, 0) * Conjugate(q);
    ExpectVector(Vector3f(turned.x, turned.y, turned.z), Vector3f(1, 0, 0), "the description's Y is the capsule's X axis");
}

TEST_F(PhysicsModuleTest, CollidersInChildrenLeaveOutDisabledOnesByMovingTheLast)
{
    GameObject* root = Make("Root", "SphereCollider", Vector3f(0, 0, 0));
    std::vector<Collider*> expected = {root->QueryComponent<Collider>()};
    for (const char* name : {"A", "B", "C"})
    {
        // Only the root is in the fixture's list, so the cleanup of these children rests on the
        // root's destruction.
        GameObject* child = CreateGameObject(name, true, "Transform", "BoxCollider", nullptr);
        child->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
        expected.push_back(child->QueryComponent<Collider>());
    }
    dynamic_array<Collider*> found(kMemTempAlloc);
    // With the last flag true the disabled state does not matter, and the order is the root first,
    // then the children as they were attached.
    physics->GetCollidersInChildren(*root, false, true, found);
    EXPECT_EQ(std::vector<Collider*>(found.begin(), found.end()), expected);
    expected[0]->SetEnabled(false);
    physics->GetCollidersInChildren(*root, false, false, found);
    // The gap is filled with the last entry: {root, A, B, C} without the root becomes {C, A, B}.
    // Callers cannot count on hierarchy order once something is left out. The list still held four
    // entries before the call, so it is refilled and not appended to.
    EXPECT_EQ(std::vector<Collider*>(found.begin(), found.end()), (std::vector<Collider*>{expected[3], expected[1], expected[2]}));
}

TEST_F(PhysicsModuleTest, BodyStateSettingsAndMeshOperationsForward)
{
    GameObject* object = Make("Body", "Rigidbody", Vector3f(0, 0, 0));
    Rigidbody& body = *object->QueryComponent<Rigidbody>();
    // The fields are position, rotation, velocity and angular velocity. The three vectors all
    // differ, so a mix-up between them would fail a check below.
    RigidbodyState state{Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(0, 4, 0), Vector3f(0, 0, 1)};
    physics->SetRigidbodyState(body, state);
    RigidbodyState read;
    physics->GetRigidbodyState(body, read);
    ExpectVector(read.position, state.position, "position");
    ExpectVector(read.velocity, state.velocity, "velocity");
    ExpectVector(physics->GetRigidbodyVelocity(body), state.velocity, "velocity alone");
    ExpectVector(read.angularVelocity, state.angularVelocity, "angular velocity");
    EXPECT_FALSE(physics->GetRigidbodyIsKinematic(body));
    ExpectVector(physics->GetGravity(), GetPhysicsManager()->GetGravity(), "gravity");
    // The manager outlives this test, so the setting is remembered and put back. Flipping it,
    // instead of setting a fixed value, makes sure the call has something to change.
    const bool autoSync = physics->GetAutoSyncTransforms();
    physics->SetAutoSyncTransforms(!autoSync);
    EXPECT_EQ(GetPhysicsManager()->GetAutoSyncTransforms(), !autoSync);
    physics->SetAutoSyncTransforms(autoSync);

    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    // Four triangles closing a tetrahedron. Each point is a corner of the hull, so cooking has
    // none to drop and the vertex count stays 4.
    const uint32_t faces[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    Mesh* mesh = CreateObject<Mesh>();
    SetMeshVertices(*mesh, points, 4);
    SetMeshTriangles(*mesh, 0, faces, 12);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The first flag selects the convex form here and again when the mesh is created from the
    // bytes. That is what makes the cast to PxConvexMesh below valid.
    physics->CookMeshToBuffer(*mesh, true, 14, false, bytes);
    physkit::PxBase* hull = physics->CreateKitMeshFromCookedData(true, bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(static_cast<physkit::PxConvexMesh*>(hull)->getNbVertices(), 4u);
    physics->ReleaseKitMesh(hull);
    physkit::PxBase* triangles = physics->CreateKitMeshFromMesh(*mesh, false, 14, Matrix4x4f::identity, 0, 0.0f);
    ASSERT_NE(triangles, nullptr);
    physics->ReleaseKitObject(triangles);
    // Releasing null is allowed, as is freeing a null buffer further down.
    physics->ReleaseKitObject(nullptr);
    // The buffer is handed over by address and comes back empty; the array object itself stays
    // with the caller.
    physics->FreeCookedBuffer(&bytes);
    EXPECT_TRUE(bytes.empty());
    physics->FreeCookedBuffer(nullptr);
    DeleteObject(mesh);
}

TEST_F(PhysicsModuleTest, HeightFieldsAreMadeFromTheKitsFormAndOtherBytesGiveNone)
{
    // Magic, version, 2 rows, 3 columns, six 16-bit heights.
    const uint32_t header[] = {0x46484B5A, 1, 2, 3};
    // Stored row by row: row 0 is 0, 1, 2 and row 1 is -3, 4, 500. With the 16-byte header the
    // whole is 28 bytes.
    const int16_t heights[] = {0, 1, 2, -3, 4, 500};
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header) + sizeof(header));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(heights), reinterpret_cast<const uint8_t*>(heights) + sizeof(heights));
    // Counted first, so the checks compare against this number and do not need a kit without
    // height fields.
    const uint32_t made = GetKitPhysics()->getNbHeightFields();
    {
        MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
        physkit::PxBase* field = physics->CreateKitHeightField(stream);
        ASSERT_NE(field, nullptr);
        const physkit::PxHeightField& grid = *static_cast<physkit::PxHeightField*>(field);
        EXPECT_EQ(grid.getNbRows(), 2u);
        EXPECT_EQ(grid.getNbColumns(), 3u);
        // Row 1, column 0 is entry 1 * 3 + 0 = 3 of the heights, which is -3; row 1, column 2 is
        // entry 5, which is 500.
        EXPECT_EQ(grid.getHeight(1, 0), -3.0f);
        EXPECT_EQ(grid.getHeight(1, 2), 500.0f);
        EXPECT_EQ(grid.getHeight(2, 0), 0.0f) << "outside the grid";
        EXPECT_EQ(GetKitPhysics()->getNbHeightFields(), made + 1);
        physics->ReleaseKitHeightField(field);
        EXPECT_EQ(GetKitPhysics()->getNbHeightFields(), made);
    }
    // One byte short (27), one too many (29), and a row count of 1, for which 16 + 1 * 3 * 2 = 22
    // bytes would do while 28 are there.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> trailing(bytes);
    trailing.push_back(0);
    std::vector<uint8_t> oneRow(bytes);
    oneRow[8] = 1;
    for (const std::vector<uint8_t>* refused : {&truncated, &trailing, &oneRow})
    {
        // A new capture for each input, so the count of 1 belongs to that input alone.
        LogCapture log;
        MemoryStream stream(refused->data(), uint32_t(refused->size()));
        EXPECT_EQ(physics->CreateKitHeightField(stream), nullptr);
        EXPECT_EQ(log.CountLines("PxPhysics::createHeightField: the data is not a height field of this kit."), 1);
    }
}
}

TEST_F(PhysicsModuleTest, AMeshThatOutlivesTheKitGivesItsSharedKitMeshesBackAtShutdown)
{
    Mesh* mesh = MakeTestCube("Outliving cube");
    ASSERT_NE(mesh->GetSharedTriangleMesh(), nullptr);
    ASSERT_NE(mesh->GetSharedConvexMesh(), nullptr);
    // An absolute count: this needs a kit that holds no triangle mesh from an earlier test.
    ASSERT_EQ(GetKitPhysics()->getNbTriangleMeshes(), 1u);
    ASSERT_EQ(GetKitPhysics()->getNbConvexMeshes(), 1u);

    // The engine's shutdown order: the managers go, the kit goes, and the mesh is still there.
    DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
    // The slot would otherwise keep pointing at the deleted manager while the kit shuts down.
    SetManagerInTable(kPhysicsManagerSlot, nullptr);
    CleanupPhysics();
    EXPECT_EQ(physkit::PxGetLiveObjectCount(), 0u) << "no kit mesh is left behind with the kit";
    // Reads the stored pointers directly. The getters used above cook a mesh when there is none,
    // so they could not show that the pointers were cleared.
    EXPECT_EQ(mesh->GetSharedCollisionMeshes().triangleMesh, nullptr);
    EXPECT_EQ(mesh->GetSharedCollisionMeshes().convexMesh, nullptr);

    // A new start: the mesh cooks new shared meshes, and its destruction releases them.
    InitializePhysics();
    // This manager stays in the slot after the test: later tests fetch it from there, and the
    // environment's teardown deletes whatever the slot holds.
    SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
    ASSERT_TRUE(IsPhysicsKitStarted());
    ASSERT_NE(mesh->GetSharedTriangleMesh(), nullptr);
    EXPECT_EQ(GetKitPhysics()->getNbTriangleMeshes(), 1u);
    DestroyObjectImmediately(mesh);
    EXPECT_EQ(GetKitPhysics()->getNbTriangleMeshes(), 0u);
}
