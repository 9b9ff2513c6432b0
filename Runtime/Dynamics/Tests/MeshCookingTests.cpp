/*
 * Checks the path from a mesh's vertices and triangles to kit collision meshes: the extraction
 * with its welding, cooking to a byte buffer, building a kit mesh from those bytes, and building
 * one directly from the mesh. The two ways of building are compared with each other, and missing
 * or damaged input has to give null or an empty buffer, with the log checked for what is reported.
 * The cooker belongs to the physics manager and is shared by all cooks, so its parameters must be
 * the same after a cook as before.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Dynamics/Tests/TestMeshes.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

namespace
{
using namespace physkit;

// Owns one cube mesh and the kit meshes passed to Keep. TearDown deletes the cube unconditionally,
// so a test that deletes it must put a new one in its place.
class MeshCookingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPhysicsManager(), nullptr);
        ASSERT_NE(GetPhysicsManager()->GetFastCooker(), nullptr);
        cube = MakeTestCube("Crate");
    }
    void TearDown() override
    {
        // Kit meshes are reference counted and are not freed with the mesh they were cooked from,
        // so each one needs its own release.
        for (PxBase* made : kitMeshes)
            made->release();
        DeleteObject(cube);
    }
    // Registers a kit mesh for release and hands it back, so a call can be wrapped in place. Null
    // passes through unrecorded, which leaves the failure to the test's own assertion and keeps
    // TearDown from calling release on null.
    PxBase* Keep(PxBase* made)
    {
        if (made != nullptr)
            kitMeshes.push_back(made);
        return made;
    }
    Mesh* cube = nullptr;
    std::vector<PxBase*> kitMeshes;
};

TEST_F(MeshCookingTest, ExtractionWeldsPositionsAndKeepsEveryTriangleOnItsCorners)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    dynamic_array<int32_t> remap(kMemTempAlloc);
    dynamic_array<Vector3f> original(kMemTempAlloc);
    dynamic_array<uint32_t> originalIndices(kMemTempAlloc);
    original = MeshPositions(*cube);
    cube->GetAllTriangles(originalIndices);
    ASSERT_TRUE(ExtractCollisionMeshData(*cube, positions, indices, remap, 0));
    // The cube has 6 faces with 4 vertices each, 24 in all, and welding leaves its 8 corners. The
    // indices stay at 6 * 2 * 3 = 36, since no triangle is dropped, and remap has one entry for
    // each original vertex.
    EXPECT_EQ(positions.size(), 8u);
    ASSERT_EQ(indices.size(), 36u);
    ASSERT_EQ(remap.size(), 24u);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        ASSERT_LT(indices[i], positions.size());
        EXPECT_EQ(positions[indices[i]], original[originalIndices[i]]) << "corner " << i << " still names the same point";
        // The remap leads from an original vertex to its welded position, so sending the old index
        // through it must give the new index.
        EXPECT_EQ(uint32_t(remap[originalIndices[i]]), indices[i]);
    }
    // The same arrays are passed again while still full, so the extraction has to replace their
    // contents. Without welding no vertex moves and the remap stays empty.
    ASSERT_TRUE(ExtractCollisionMeshData(*cube, positions, indices, remap, kCollisionMeshNoWeld));
    EXPECT_EQ(positions.size(), 24u);
    EXPECT_TRUE(remap.empty());
}

// Triangles that do not fit the vertices never reach the extraction: the mesh refuses them
// (SetIndices) or leaves them out (GetTriangles), as the mesh tests show.
TEST_F(MeshCookingTest, MissingDataFailsWithAnErrorNamingTheMesh)
{
    struct Case
    {
        const char* name;
        const char* message;
        bool owned = false;
    };
    // The messages are matched as parts of the logged line. With an owner set, the scene path
    // comes before the asset path.
    const Case cases[] = {
        {"not accessible",
         "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. Mesh asset path \"\" Mesh name \"Crate\""},
        {"not accessible, owned", "non-accessible. Scene hierarchy path \"Sign\", Mesh asset path \"\" Mesh name \"Crate\"", true},
    };
    // An unreadable mesh drops its CPU copy once the device holds its buffers.
    RecordingGfxDevice device;
    // The scope has to be open before the mesh is uploaded, and it stays open until the end of the
    // test.
    GfxDeviceScope scope(device);
    cube->SetIsReadable(false);
    cube->OnAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_FALSE(cube->HasVertexData());
    // The count survives the loss of the data. That is how an inaccessible mesh, which is an
    // error, differs from the empty mesh further down, which is not.
    ASSERT_EQ(cube->GetVertexCount(), 24u);
    GameObject* owner = CreateGameObject("Sign", true, "Transform", nullptr);
    for (const Case& c : cases)
    {
        cube->SetOwner(c.owned ? owner->GetInstanceID() : 0);
        LogCapture log;
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        dynamic_array<int32_t> remap(kMemTempAlloc);
        EXPECT_FALSE(ExtractCollisionMeshData(*cube, positions, indices, remap, 0)) << c.name;
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_NE(log.Entries()[0].message.find(c.message), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(log.Entries()[0].instanceID, cube->GetInstanceID());
        // Cleared because the calls below go through the same failing extraction. They are checked
        // by their results alone.
        log.Clear();
        EXPECT_EQ(CreateKitMeshFromMesh(*cube, false, kCookingDefaultOptions, Matrix4x4f::identity, 0, 0.0f), nullptr) << "nothing cooked";
        EXPECT_EQ(CreateKitMeshFromMesh(*cube, true, kCookingDefaultOptions, Matrix4x4f::identity, 0, 0.0f), nullptr);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        CookMeshToBuffer(*cube, false, kCookingDefaultOptions, false, bytes);
        EXPECT_TRUE(bytes.empty());
    }
    DestroyObjectImmediately(owner);
    // The buffers go with the mesh while the device is there.
    DeleteObject(cube);
    // A new cube replaces the deleted one, because TearDown deletes whatever the pointer holds.
    cube = MakeTestCube("Crate");
    Mesh* empty = CreateObject<Mesh>();
    LogCapture log;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    dynamic_array<int32_t> remap(kMemTempAlloc);
    EXPECT_FALSE(ExtractCollisionMeshData(*empty, positions, indices, remap, 0));
    EXPECT_TRUE(log.Entries().empty()) << "no vertices is no error";
    DeleteObject(empty);
}

TEST_F(MeshCookingTest, CookedBytesGiveTheSameKitMeshAndForeignBytesNone)
{
    for (bool convex : {true, false})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        CookMeshToBuffer(*cube, convex, kCookingDefaultOptions, true, bytes);
        ASSERT_FALSE(bytes.empty()) << convex;
        PxBase* fromBytes = Keep(CreateKitMeshFromCookedData(convex, bytes.data(), uint32_t(bytes.size())));
        PxBase* direct = Keep(CreateKitMeshFromMesh(*cube, convex, kCookingDefaultOptions, Matrix4x4f::identity, 0, 0.0f));
        ASSERT_TRUE(fromBytes != nullptr && direct != nullptr) << convex;
        if (convex)
        {
            const PxConvexMesh& a = *static_cast<PxConvexMesh*>(fromBytes);
            const PxConvexMesh& b = *static_cast<PxConvexMesh*>(direct);
            EXPECT_EQ(a.getNbVertices(), 8u);
            // The 12 triangles of the hull are merged into 6 flat polygons, one for each side.
            EXPECT_EQ(a.getNbPolygons(), 6u);
            ASSERT_EQ(a.getNbVertices(), b.getNbVertices());
            // A comparison of raw bytes also demands the same vertex order, not just the same set
            // of points.
            EXPECT_EQ(memcmp(a.getVertices(), b.getVertices(), a.getNbVertices() * sizeof(PxVec3)), 0);
        }
        else
        {
            const PxTriangleMesh& a = *static_cast<PxTriangleMesh*>(fromBytes);
            const PxTriangleMesh& b = *static_cast<PxTriangleMesh*>(direct);
            EXPECT_EQ(a.getNbTriangles(), 12u);
            EXPECT_EQ(a.getNbVertices(), 8u) << "welded before cooking";
            // Both meshes have 12 triangles, but the buffer path keeps 8 vertices and the direct
            // path 24, so vertex counts or indices of the two must not be compared.
            EXPECT_EQ(b.getNbVertices(), 24u) << "the default options leave the positions unwelded";
            EXPECT_EQ(a.getNbTriangles(), b.getNbTriangles());
        }
        // Every shorter prefix and a foreign header are refused with the kit's error.
        LogCapture log;
        int refused = 0;
        // Steps of 7 cut the data at every alignment: 7, 14, 21 and 28 leave 3, 2, 1 and 0 when
        // divided by 4. Length 0 is tried as well.
        for (size_t length = 0; length < bytes.size(); length += 7)
            refused += CreateKitMeshFromCookedData(convex, bytes.data(), uint32_t(length)) == nullptr ? 1 : 0;
        // The size divided by 7 and rounded up: 20 bytes would give the lengths 0, 7 and 14, and
        // (20 + 6) / 7 = 3.
        EXPECT_EQ(refused, int((bytes.size() + 6) / 7));
        dynamic_array<uint8_t> foreign(bytes, kMemTempAlloc);
        // One bit near the start is flipped in a copy, so the original bytes stay intact for the
        // check of the other kind.
        foreign[1] ^= 0x20;
        EXPECT_EQ(CreateKitMeshFromCookedData(convex, foreign.data(), uint32_t(foreign.size())), nullptr);
        EXPECT_EQ(CreateKitMeshFromCookedData(!convex, bytes.data(), uint32_t(bytes.size())), nullptr) << "the other kind";
        // Each refusal logs exactly one entry: one for each prefix, one for the changed header and
        // one for the wrong kind.
        EXPECT_EQ(log.Entries().size(), size_t(refused + 2));
        EXPECT_NE(log.Text().find("[Physics.PhysX] "), std::string::npos);
        log.Clear();
        // A null pointer is turned away silently even with a length of 10, whereas length 0 with a
        // real pointer is reported above.
        EXPECT_EQ(CreateKitMeshFromCookedData(convex, nullptr, 10), nullptr);
        EXPECT_TRUE(log.Entries().empty()) << "no bytes, nothing to report";
    }
}

TEST_F(MeshCookingTest, CookingRestoresTheParametersAndMirroredTransformsFlipTriangles)
{
    PxCooking& cooking = *GetPhysicsManager()->GetFastCooker();
    // Held by value, so it keeps the state from before the cooks whatever happens to the cooker's
    // own parameters.
    const PxCookingParams before = cooking.getParams();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The bytes are not looked at. This call is here for what it might leave behind in the
    // cooker's parameters.
    CookMeshToBuffer(*cube, false, kCookingDefaultOptions, true, bytes);
    PxTriangleMesh* plain = static_cast<PxTriangleMesh*>(Keep(CreateKitMeshFromMesh(*cube, false, 0, Matrix4x4f::identity, 0, 0.5f)));
    Matrix4x4f mirror = Matrix4x4f::identity;
    mirror.Get(0, 0) = -1.0f;
    PxTriangleMesh* mirrored =
        static_cast<PxTriangleMesh*>(Keep(CreateKitMeshFromMesh(*cube, false, 0, mirror, 1 | kMeshTransformMirrored, 0.5f)));
    EXPECT_EQ(cooking.getParams().targetPlatform, before.targetPlatform);
    EXPECT_EQ(cooking.getParams().skinWidth, before.skinWidth);
    EXPECT_EQ(cooking.getParams().meshCookingHint, before.meshCookingHint);
    EXPECT_EQ(cooking.getParams().meshPreprocessParams, before.meshPreprocessParams);
    // Checked before the meshes are used, as a failed cook passes through Keep and the cast as
    // null.
    ASSERT_TRUE(plain != nullptr && mirrored != nullptr);
    // The same triangle, mirrored in X and wound the other way, keeps facing out of the cube.
    const PxU32* a = plain->getTriangles();
    const PxU32* b = mirrored->getTriangles();
    const PxVec3 p0 = plain->getVertices()[a[0]], q0 = mirrored->getVertices()[b[0]];
    EXPECT_EQ(q0.x, -p0.x);
    EXPECT_EQ(b[0], a[0]);
    // Mirroring one axis turns a triangle's normal round: (0,0,0), (1,0,0), (0,1,0) faces +z, but
    // with x negated it faces -z. Swapping the last two corners turns it back, so (a0, a1, a2)
    // becomes (a0, a2, a1).
    EXPECT_EQ(b[1], a[2]);
    EXPECT_EQ(b[2], a[1]);

    // A flat mesh has no hull: the convex message names the mesh.
    const Vector3f flat[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const uint32_t quad[] = {0, 1, 2, 1, 3, 2};
    SetMeshVertices(*cube, flat, 4);
    // With four vertices and a single submesh, the two triangles set next are all that remains of
    // the cube.
    cube->SetSubMeshCount(1, false);
    SetMeshTriangles(*cube, 0, quad, 6);
    LogCapture log;
    EXPECT_EQ(CreateKitMeshFromMesh(*cube, true, kCookingDefaultOptions, Matrix4x4f::identity, 0, 0.0f), nullptr);
    EXPECT_NE(log.Text().find("Failed to create Convex Mesh from source mesh \"Crate\". Source mesh is likely have too many smooth"),
              std::string::npos)
        << log.Text();
}
}
