// A mesh read from its stored form gives physics its CPU copy: a mesh collider over it stops a
// falling ball, and the collision meshes its usage flags ask for are made when it loads.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

namespace
{
// A floor slab 8 wide and 1 deep whose top is y = 0 (eight corners, twelve triangles), as a file
// holds it.
Mesh* LoadedFloor(uint32_t usageFlags)
{
    // Bits of the index choose the corner: bit 0 gives x, bit 1 gives y and bit 2 gives z. Corner
    // 5 is (4, -1, 4), and corners 2, 3, 6 and 7 make the top at y = 0.
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f((i & 1) ? 4.0f : -4.0f, (i & 2) ? 0.0f : -1.0f, (i & 4) ? 4.0f : -4.0f));
    // Two triangles for each of the six sides, in the order z = -4, z = 4, bottom, top, x = -4, x
    // = 4.
    const uint32_t triangles[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    Mesh* made = CreateObject<Mesh>();
    made->SetName("Floor");
    SetMeshVertices(*made, corners.data(), corners.size());
    SetMeshTriangles(*made, 0, triangles, 36);
    made->SetMeshUsageFlags(usageFlags);
    // The first mesh lives only until its bytes are taken, so whatever the returned mesh knows has
    // come through the stored form.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*made);
    DestroyObjectImmediately(made);

    Mesh* loaded = CreateObject<Mesh>();
    ReadObjectBytes(*loaded, bytes);
    loaded->OnAfterLoad(kLoadedFromFileAwakeFromLoad);
    return loaded;
}

// The physics manager is shared by the tests, so each test sets gravity for itself and hands it
// back afterwards. Objects and meshes put in the two lists are destroyed at the end, also when an
// ASSERT leaves a test early.
class StoredMeshCollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetPhysicsManager();
        ASSERT_NE(manager, nullptr);
        manager->SetGravity(Vector3f(0, -10, 0));
    }
    void TearDown() override
    {
        // Game objects go first, newest first, because their colliders refer to the meshes
        // destroyed after them.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        for (Mesh* mesh : meshes)
            DestroyObjectImmediately(mesh);
        manager->SetGravity(Vector3f(0, -9.81f, 0));
        manager->GetContacts().Clear();
    }
    GameObject* Make(const char* name, const Vector3f& position, const char* first, const char* second = nullptr)
    {
        // Made inactive, so the position is in place before the components wake. With no second
        // component the null argument simply ends the name list early.
        GameObject* object = CreateGameObject(name, false, "Transform", first, second, nullptr);
        object->GetTransformPtr()->SetPosition(position);
        object->Activate();
        // Puts the body at the transform's pose; an object without a Rigidbody skips this.
        if (Rigidbody* body = object->QueryComponent<Rigidbody>())
            body->TeleportToTransform();
        objects.push_back(object);
        return object;
    }

    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
    std::vector<Mesh*> meshes;
};
}

TEST_F(StoredMeshCollisionTest, ABallFallingOntoAStoredMeshRestsOnIt)
{
    for (bool convex : {false, true})
    {
        SCOPED_TRACE(convex ? "convex collider" : "triangle collider");
        // Usage flags 0 leave both shared collision meshes null after the load, so the collider
        // has to get its shape from the mesh's CPU geometry.
        Mesh* floor = LoadedFloor(0);
        meshes.push_back(floor);
        ASSERT_EQ(floor->GetPrimitiveCount(), 12u);
        LogCapture log;
        GameObject* ground = CreateGameObject("Ground", false, "Transform", "MeshCollider", nullptr);
        objects.push_back(ground);
        MeshCollider* collider = ground->QueryComponent<MeshCollider>();
        // The convex choice and the mesh are both set before activation, so the collider wakes
        // with its final settings.
        collider->SetConvex(convex);
        collider->SetSharedMesh(floor->GetInstanceID());
        ground->Activate();
        ASSERT_NE(collider->GetShape(), nullptr) << log.Text();
        // The top side is split along the line x = z. At (0.5, -0.5) the ball lands about 0.7 away
        // from that edge, inside one triangle.
        GameObject* ball = Make("Ball", Vector3f(0.5f, 2, -0.5f), "Rigidbody", "SphereCollider");
        // 150 steps of 0.02 are 3 seconds. Falling the 1.5 units to contact at gravity 10 takes
        // about 0.55 seconds, and the rest lets the ball settle.
        for (int i = 0; i < 150; ++i)
            manager->Simulate(0.02f);
        EXPECT_NEAR(ball->GetTransformPtr()->GetPosition().y, 0.5f, 0.05f) << "the sphere of radius 0.5 rests on the floor";
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        // The second round needs a world without the first ground and ball. The list is cleared as
        // well, or TearDown would destroy both again.
        DestroyObjectImmediately(ball);
        DestroyObjectImmediately(ground);
        objects.clear();
    }
}

TEST_F(StoredMeshCollisionTest, LoadingMakesTheCollisionMeshesTheStoredUsageFlagsAskFor)
{
    // Neither flag, each alone and both together, so a mesh made for the wrong flag fails as
    // clearly as a missing one.
    const struct
    {
        uint32_t flags;
        bool triangles;
        bool convex;
    } rows[] = {{0, false, false},
                {Mesh::kMeshUsageTriangleCollision, true, false},
                {Mesh::kMeshUsageConvexCollision, false, true},
                {Mesh::kMeshUsageTriangleCollision | Mesh::kMeshUsageConvexCollision, true, true}};
    for (const auto& row : rows)
    {
        Mesh* floor = LoadedFloor(row.flags);
        meshes.push_back(floor);
        EXPECT_EQ(floor->GetMeshUsageFlags(), row.flags);
        EXPECT_EQ(floor->GetSharedCollisionMeshes().triangleMesh != nullptr, row.triangles) << row.flags;
        EXPECT_EQ(floor->GetSharedCollisionMeshes().convexMesh != nullptr, row.convex) << row.flags;
    }
}

// Stored baked collision meshes become the mesh's kit meshes when it is read; the writer always
// stores them empty, since loading cooks what the usage flags ask for.
TEST_F(StoredMeshCollisionTest, StoredBakedCollisionMeshesBecomeTheMeshsKitMeshes)
{
    Mesh* floor = LoadedFloor(0);
    meshes.push_back(floor);
    std::vector<uint8_t> bytes = WriteObjectBytes(*floor);
    // The two baked arrays are the last fields but the two metrics: count 0 each.
    const size_t convexAt = bytes.size() - 16;
    uint32_t counts[2];
    memcpy(counts, bytes.data() + convexAt, 8);
    ASSERT_EQ(counts[0], 0u);
    ASSERT_EQ(counts[1], 0u);

    dynamic_array<uint8_t> cooked(kMemTempAlloc);
    GetIPhysics()->CookMeshToBuffer(*floor, true, 14, false, cooked);
    ASSERT_FALSE(cooked.empty());
    // Splices the cooked bytes in as the convex array: all before its count, the new count, the
    // bytes, padding, then the old tail from the triangle count on.
    std::vector<uint8_t> baked(bytes.begin(), bytes.begin() + std::ptrdiff_t(convexAt));
    const uint32_t size = uint32_t(cooked.size());
    baked.insert(baked.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    baked.insert(baked.end(), cooked.begin(), cooked.end());
    // The next field starts on a multiple of 4, so a length of 101 grows to 104 with zero bytes.
    baked.resize((baked.size() + 3) & ~size_t(3), 0);
    baked.insert(baked.end(), bytes.begin() + std::ptrdiff_t(convexAt) + 4, bytes.end());

    Mesh* loaded = CreateObject<Mesh>();
    meshes.push_back(loaded);
    LogCapture log;
    // OnAfterLoad is not called here and the stored usage flags are 0, so the convex mesh can only
    // stem from the baked bytes.
    ReadObjectBytes(*loaded, baked);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_NE(loaded->GetSharedCollisionMeshes().convexMesh, nullptr);
    EXPECT_EQ(loaded->GetSharedCollisionMeshes().triangleMesh, nullptr);
    EXPECT_EQ(loaded->GetPrimitiveCount(), 12u);
    EXPECT_EQ(WriteObjectBytes(*loaded), bytes) << "written again, the baked arrays are empty";
}
