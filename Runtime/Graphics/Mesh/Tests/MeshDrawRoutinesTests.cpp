// A mesh's own sub-meshes drawn on the recording device: the index clamped to the last sub-mesh,
// nothing for a mesh without sub-meshes, every sub-mesh for -1 under a matrix that is given back.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawRoutines.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
struct MeshDrawRoutinesScope
{
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    GfxDeviceScope scope{device};
};
} // namespace

TEST(MeshDrawRoutines, ASubMeshIndexIsClampedAndAMeshWithoutSubMeshesDrawsNothing)
{
    MeshDrawRoutinesScope s;
    Mesh* mesh = MakeOneTriangleSubMeshesMesh(3);
    struct Case
    {
        int subMesh;
        bool drawn;
        uint32_t firstIndexByte;
    };
    const Case cases[] = {{0, true, 0}, {2, true, 12}, {7, true, 12}, {-2, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        s.device.ClearCalls();
        EXPECT_EQ(DrawMeshSubMesh(kMeshChannelPosition, *mesh, c.subMesh), c.drawn);
        EXPECT_EQ(s.device.CountCalls("DrawBuffers"), c.drawn ? 1 : 0);
        if (c.drawn)
        {
            EXPECT_EQ(s.device.GetBufferDraws().back().ranges.at(0).firstIndexByte, c.firstIndexByte);
        }
    }

    Mesh* empty = Mesh::CreateFromScript(nullptr);
    const Vector3f points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    SetMeshVertices(*empty, points, 3);
    empty->SetSubMeshCount(0, false);
    ASSERT_EQ(empty->GetSubMeshCount(), 0u);
    s.device.ClearCalls();
    EXPECT_FALSE(DrawMeshSubMesh(kMeshChannelPosition, *empty, 0));
    EXPECT_EQ(s.device.CountCalls("DrawBuffers"), 0);
    DestroyObjectImmediately(empty);
    DestroyObjectImmediately(mesh);
}

TEST(MeshDrawRoutines, AllSubMeshesDrawUnderTheMatrixAndTheWorldMatrixComesBack)
{
    MeshDrawRoutinesScope s;
    Mesh* mesh = MakeOneTriangleSubMeshesMesh(3);
    Matrix4x4f before;
    before.SetTranslate(Vector3f(1, 2, 3));
    s.device.SetWorldMatrix(before);
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 2, 2));
    s.device.ClearCalls();
    EXPECT_EQ(DrawMeshWithMatrix(kMeshChannelPosition, *mesh, matrix, -1), 3);
    EXPECT_EQ(s.device.CountCalls("DrawBuffers"), 3);
    EXPECT_EQ(s.device.GetBufferDraws().back().world.Get(0, 0), 2.0f);
    EXPECT_EQ(s.device.GetWorldMatrix().GetPosition().y, 2.0f);
    EXPECT_EQ(s.device.GetWorldMatrix().Get(0, 0), 1.0f);
    EXPECT_EQ(DrawMeshWithMatrix(kMeshChannelPosition, *mesh, matrix, 1), 1);
    DestroyObjectImmediately(mesh);
}
