// CPU skinning: the routines over every bones-a-vertex count and channel set against the skinning
// sum computed here (buffers of exactly the vertices' size, so the address sanitizer sees any read
// past them), the stride-stepping routine for a tangent without normals, and a renderer's prepared
// skin against matrices built from its transforms: two-bone weights renormalised, vertices without
// weights, blend shapes with and without bones, and a mesh with neither copied unchanged.
#include "Runtime/Animation/Tests/RecordingAnimation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace MeshSkinningCases
{
// The y scale of 1 + angle makes the pose more than a rotation and an offset. It needs an angle
// above -1 to stay positive: -0.7 gives 0.3.
Matrix4x4f SkinPose(float angle, const Vector3f& offset)
{
    Matrix4x4f m;
    m.SetTRS(offset, EulerToQuaternion(Vector3f(angle, 0.5f * angle, 0.0f)), Vector3f(1.0f, 1.0f + angle, 1.0f));
    return m;
}

// The skinning sum: M = sum of weight × pose, positions with w 1, normals and tangent xyz with the
// upper 3x3, tangent w kept.
void ExpectedSkinSum(const Matrix4x4f* poses, const std::vector<int>& bones, const std::vector<float>& weights, const float* in, float* out,
                  int floats)
{
    // The matrices are blended first and the vertex is multiplied once. The weights are taken as
    // given, not normalised, so weights of zero leave a zero matrix and put the vertex at the
    // origin.
    float m[16] = {};
    for (size_t k = 0; k < bones.size(); ++k)
        for (int e = 0; e < 16; ++e)
            m[e] += poses[bones[k]].m_Data[e] * weights[k];
    // The matrix is stored by columns, so a row reads elements row, 4 + row, 8 + row and 12 + row.
    // The last column is the translation: w of 1 adds it for a position, w of 0 drops it for a
    // direction.
    auto apply = [&m](const float* v, float w, float* r) {
        for (int row = 0; row < 3; ++row)
            r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * w;
    };
    apply(in, 1.0f, out);
    if (floats >= 6)
        apply(in + 3, 0.0f, out + 3);
    // Floats 6 to 9 are a tangent only in the full layout of position, normal and tangent. A
    // layout with a tangent straight after the position cannot be passed here with its full size.
    if (floats == 10)
    {
        apply(in + 6, 0.0f, out + 6);
        out[9] = in[9];
    }
}

// The tolerance is absolute, which suits values of a few units; the products of large coordinates
// would need a wider one.
void ExpectSkinFloatsNear(const float* actual, const float* expected, int count, const std::string& what)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " float " << i;
}

// A heap block of exactly the given bytes.
struct ExactSkinBuffer
{
    // The block is not zeroed, so its content is undefined until it is written. Its exact size is
    // the point: a 16-byte load of a single 12-byte position would run past its end.
    explicit ExactSkinBuffer(size_t bytes) : data(new uint8_t[bytes]), size(bytes) {}
    std::unique_ptr<uint8_t[]> data;
    size_t size;
};
}

using namespace MeshSkinningCases;

// Runs 3 bone counts × 3 layouts × 2 vertex counts × 2 routines, 36 combinations. A count of one
// leaves no following vertex to hide a wide read or write, and a count of three also exercises the
// step from vertex to vertex.
TEST(MeshSkinning, EveryRoutineOverOneAndThreeVerticesEqualsTheSkinningSum)
{
    const Matrix4x4f poses[3] = {SkinPose(0.3f, Vector3f(1, 0, 0)), SkinPose(-0.7f, Vector3f(0, 2, 0)), SkinPose(1.1f, Vector3f(0, 0, -3))};
    struct Layout
    {
        bool normals;
        bool tangents;
        int floats;
    };
    // The tangent appears only together with normals, since that is what the vectorised routine
    // takes; the other arrangement has a test of its own below.
    const Layout layouts[] = {{false, false, 3}, {true, false, 6}, {true, true, 10}};
    for (int bonesPerVertex : {1, 2, 4})
        for (const Layout& layout : layouts)
            for (int count : {1, 3})
                for (bool generic : {false, true})
                {
                    const std::string what = std::to_string(bonesPerVertex) + " bones, " + std::to_string(layout.floats) + " floats, " +
                                             std::to_string(count) + " vertices" + (generic ? ", generic" : ", vectorised");
                    const size_t stride = size_t(layout.floats) * 4;
                    ExactSkinBuffer source(stride * size_t(count));
                    ExactSkinBuffer destination(stride * size_t(count));
                    std::vector<float> sourceFloats(size_t(layout.floats) * size_t(count));
                    // The values repeat after 7 floats, which is no multiple of 3, 6 or 10, so
                    // neighbouring vertices differ. With three floats the first vertex is -0.5,
                    // -0.25, 0 and the second is 0.25, 0.5, 0.75.
                    for (size_t i = 0; i < sourceFloats.size(); ++i)
                        sourceFloats[i] = 0.25f * float(i % 7) - 0.5f;
                    std::memcpy(source.data.get(), sourceFloats.data(), source.size);
                    // The influence record changes with the bone count: a bare 32-bit bone index
                    // for one bone, two weights and two indices in 16 bytes, four of each in 32.
                    const size_t influenceBytes = bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : 32;
                    ExactSkinBuffer influences(influenceBytes * size_t(count));
                    std::vector<std::vector<int> > bones(static_cast<size_t>(count));
                    std::vector<std::vector<float> > weights(static_cast<size_t>(count));
                    for (int v = 0; v < count; ++v)
                    {
                        uint8_t* at = influences.data.get() + influenceBytes * size_t(v);
                        if (bonesPerVertex == 1)
                        {
                            // Vertices 0, 1 and 2 take bones 1, 2 and 0, so a routine that ignored
                            // the index and used the first pose would fail.
                            const uint32_t bone = uint32_t((v + 1) % 3);
                            std::memcpy(at, &bone, 4);
                            bones[size_t(v)] = {int(bone)};
                            weights[size_t(v)] = {1.0f};
                        }
                        else if (bonesPerVertex == 2)
                        {
                            // The pairs are 0 and 2, 1 and 0, 2 and 1. The unequal weights make a
                            // swap of the two bones visible.
                            const BoneWeights2 record{{0.75f, 0.25f}, {v % 3, (v + 2) % 3}};
                            std::memcpy(at, &record, sizeof(record));
                            bones[size_t(v)] = {record.boneIndex[0], record.boneIndex[1]};
                            weights[size_t(v)] = {0.75f, 0.25f};
                        }
                        else
                        {
                            // The fourth bone repeats one of the first three, so its weights must
                            // add up: vertex 0 follows bone 0 with 0.4 + 0.1 = 0.5.
                            const BoneWeights4 record{{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, v % 3}};
                            std::memcpy(at, &record, sizeof(record));
                            bones[size_t(v)] = {0, 1, 2, v % 3};
                            weights[size_t(v)] = {0.4f, 0.3f, 0.2f, 0.1f};
                        }
                    }
                    // The job is created for three matrices, which is the room the copy into its
                    // pose array needs.
                    SkinJobData* data = SkinJobData::Create(3, 0);
                    ASSERT_NE(data, nullptr);
                    std::memcpy(data->pose, poses, sizeof(poses));
                    // The job only points at these buffers. They stay the test's own, which is why
                    // the destination can still be read after the job is released.
                    data->source = source.data.get();
                    data->destination = destination.data.get();
                    data->stride = int32_t(stride);
                    data->influences = influences.data.get();
                    data->bonesPerVertex = bonesPerVertex;
                    data->boneCount = 3;
                    data->vertexCount = count;
                    data->hasNormals = layout.normals;
                    data->hasTangents = layout.tangents;
                    // The routines are called directly instead of through ApplySkinning, so that
                    // both are run on the same input. The vectorised one reports whether it takes
                    // the layout, and here it must.
                    if (generic)
                        SkinVerticesGeneric(*data);
                    else
                        EXPECT_TRUE(SkinVerticesVectorized(*data)) << what;
                    data->Release();
                    std::vector<float> actual(sourceFloats.size());
                    std::memcpy(actual.data(), destination.data.get(), destination.size);
                    for (int v = 0; v < count; ++v)
                    {
                        // Room for the widest layout; only the first layout.floats entries are
                        // filled and compared.
                        float expected[10];
                        ExpectedSkinSum(poses, bones[size_t(v)], weights[size_t(v)], sourceFloats.data() + size_t(v) * size_t(layout.floats),
                                     expected, layout.floats);
                        ExpectSkinFloatsNear(actual.data() + size_t(v) * size_t(layout.floats), expected, layout.floats,
                                         what + ", vertex " + std::to_string(v));
                    }
                }
}

// The vectorised routine must refuse this layout, and ApplySkinning must then get the result
// another way. Positions are compared with the sum and tangents with their source floats.
TEST(MeshSkinning, ATangentWithoutNormalsIsCarriedPastTheSkinnedPositions)
{
    // Position then tangent: 28 bytes a vertex.
    constexpr int kCount = 3;
    // Three floats of position and four of tangent: 12 + 16 = 28.
    constexpr size_t kStride = 28;
    const Matrix4x4f poses[2] = {SkinPose(0.4f, Vector3f(1, 2, 3)), SkinPose(-0.2f, Vector3f(0, 0, 1))};
    ExactSkinBuffer source(kStride * kCount);
    ExactSkinBuffer destination(kStride * kCount);
    float floats[7 * kCount];
    // The 21 values all differ, from -3 to 7, so a tangent float taken from a wrong place or
    // vertex cannot match by chance.
    for (int i = 0; i < 7 * kCount; ++i)
        floats[i] = float(i) * 0.5f - 3.0f;
    std::memcpy(source.data.get(), floats, sizeof(floats));
    // Bones alternate, so the middle vertex needs another matrix than its neighbours.
    const uint32_t influences[kCount] = {1, 0, 1};
    SkinJobData* data = SkinJobData::Create(2, 0);
    std::memcpy(data->pose, poses, sizeof(poses));
    data->source = source.data.get();
    data->destination = destination.data.get();
    data->stride = int32_t(kStride);
    data->influences = influences;
    data->bonesPerVertex = 1;
    data->boneCount = 2;
    data->vertexCount = kCount;
    data->hasNormals = false;
    data->hasTangents = true;
    EXPECT_FALSE(SkinVerticesVectorized(*data)) << "the packed kernels do not take this layout";
    ApplySkinning(*data);
    data->Release();
    float actual[7 * kCount];
    std::memcpy(actual, destination.data.get(), sizeof(actual));
    for (int v = 0; v < kCount; ++v)
    {
        float expected[3];
        // Only the three position floats are asked for, because with more the sum would read the
        // tangent as a normal.
        ExpectedSkinSum(poses, {int(influences[v])}, {1.0f}, floats + 7 * v, expected, 3);
        ExpectSkinFloatsNear(actual + 7 * v, expected, 3, "position of vertex " + std::to_string(v));
        // Compared exactly, not within a tolerance: the tangent is copied and no matrix touches
        // it, although the vertex's position is rotated.
        for (int i = 3; i < 7; ++i)
            EXPECT_EQ(actual[7 * v + i], floats[7 * v + i]) << "tangent float " << i << " of vertex " << v;
    }
}

namespace MeshSkinningCases
{
// A renderer on a game object with two bones under it and a mesh of the given weights (one vertex
// each), bind poses the bones' inverse world matrices as built; the second bone is then bent.
struct SkinnedFixture
{
    GameObject* root = CreateGameObject("root", true, "Transform", "SkinnedMeshRenderer", nullptr);
    GameObject* bones[2] = {CreateGameObject("bone0", true, "Transform", nullptr), CreateGameObject("bone1", true, "Transform", nullptr)};
    // Bound to a component of the root, so the root must be declared above it, and the reference
    // ends with the root in the destructor.
    SkinnedMeshRenderer& renderer = *root->QueryComponent<SkinnedMeshRenderer>();
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    // The unskinned positions, kept so that the tests can work out their expected values from
    // them.
    std::vector<Vector3f> positions;

    // Without a skin the weights only count the vertices.
    explicit SkinnedFixture(const std::vector<BoneWeights4>& weights, bool withSkin = true)
    {
        // The root is moved and turned so that the step into its space is not an identity; leaving
        // that step out of the skin would then show.
        root->GetTransformPtr()->SetLocalPosition(Vector3f(0.5f, -1.0f, 2.0f));
        root->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.6f, 0.0f)));
        for (int b = 0; b < 2; ++b)
        {
            bones[b]->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
            // Relative to the root, bone 0 sits at the origin and bone 1 two units above it.
            bones[b]->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, float(b) * 2.0f, 0.0f));
        }
        // The vertices differ in x alone: 0, 0.25, 0.5 and so on, all at y 1 and z -0.5.
        for (size_t v = 0; v < weights.size(); ++v)
            positions.push_back(Vector3f(0.25f * float(v), 1.0f, -0.5f));
        SetMeshVertices(*mesh, positions.data(), positions.size());
        // The triangle names vertex 0 three times, so it is valid even for a mesh of a single
        // vertex. The skin is made over vertices, so its shape does not matter.
        const uint16_t triangle[3] = {0, 0, 0};
        SetMeshTriangles(*mesh, 0, triangle, 3);
        if (withSkin)
        {
            mesh->SetBoneWeights(weights.data(), uint32_t(weights.size()));
            // Taken before the second bone is bent. Bone 0 does not move afterwards, so its world
            // matrix and bind pose cancel and leave the root's inverse; bone 1 keeps the bend.
            // Poses taken after the bend would make both skin matrices equal and hide a wrong
            // bone.
            const Matrix4x4f poses[2] = {bones[0]->GetTransformPtr()->GetWorldToLocalMatrix(),
                                         bones[1]->GetTransformPtr()->GetWorldToLocalMatrix()};
            mesh->SetBindPoses(poses, 2);
        }
        renderer.SetSharedMesh(mesh->GetInstanceID());
        const PPtr<Transform> list[2] = {PPtr<Transform>(bones[0]->GetTransformPtr()->GetInstanceID()),
                                         PPtr<Transform>(bones[1]->GetTransformPtr()->GetInstanceID())};
        renderer.SetBones(list, 2);
        // Bend the second bone.
        bones[1]->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.785398f)));
    }
    // The bones are not destroyed separately, as they hang under the root. The mesh is a separate
    // object and goes after the renderer that names it.
    ~SkinnedFixture()
    {
        DestroyObjectImmediately(root);
        DestroyObjectImmediately(mesh);
    }
    // Skin matrix b: into the root's position and rotation, from the bone's world matrix, after
    // its bind pose.
    Matrix4x4f SkinMatrix(int b) const
    {
        Vector3f position;
        Quaternionf rotation;
        root->GetTransformPtr()->GetPositionAndRotation(position, rotation);
        Matrix4x4f toRoot, world, partial, out;
        // The inverse is built from position and rotation alone, so a scale on the root would not
        // be taken out here.
        toRoot.SetTRInverse(position, rotation);
        world = bones[b]->GetTransformPtr()->GetLocalToWorldMatrix();
        // The order matters, as the product acts on a vertex from right to left: bind pose first,
        // then the bone's world matrix, then the step into the root's space.
        MultiplyMatrices4x4(toRoot, world, partial);
        MultiplyMatrices4x4(partial, mesh->GetBindPoses()[size_t(b)], out);
        return out;
    }
    // One blend-shape channel "Lift" of one frame at weight 100, moving vertex 1 up by 4.
    void AddLiftShape()
    {
        BlendShapeData shapes;
        BlendShapeVertex record;
        // The record names vertex 1, so the fixture needs at least two vertices before this is
        // called.
        record.index = 1;
        record.vertex = Vector3f(0.0f, 4.0f, 0.0f);
        shapes.vertices.push_back(record);
        MeshBlendShape frame;
        frame.firstVertex = 0;
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.name.Create("Lift", kMemString);
        // The parts are linked by index: the channel covers frames 0 up to 1, and that frame
        // covers vertex records 0 up to 1.
        channel.frameIndex = 0;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        // One full weight for each frame, in the same order. A renderer weight of 50 then applies
        // 50 / 100 of the offset.
        shapes.fullWeights.push_back(100.0f);
        mesh->SetBlendShapeData(shapes);
    }
    // The renderer's CPU skin into a buffer of its own.
    std::vector<float> Skin()
    {
        // PrepareSkin fills in the job except for the destination, which must be set before
        // ApplySkinning. A null job means that no skin can be made, and the caller sees an empty
        // vector.
        SkinJobData* data = renderer.PrepareSkin();
        if (data == nullptr)
            return {};
        // The filler of -99 lies far from the fixture's coordinates, so a float that the skin
        // leaves unwritten fails the comparison. The size comes from the job: a stride of 12 and
        // three vertices give 9 floats.
        std::vector<float> out(size_t(data->stride / 4) * size_t(data->vertexCount), -99.0f);
        data->destination = reinterpret_cast<uint8_t*>(out.data());
        ApplySkinning(*data);
        data->Release();
        return out;
    }
};
}

// Each quality setting limits the bones a vertex uses, and the effective weights in the table are
// what the renderer should make of the mesh's weights under that limit.
TEST(MeshSkinning, APreparedSkinEqualsTheSumOverTheRendererBones)
{
    LogCapture log;
    // Weights 0.2 and 0.2 act as 0.5 and 0.5 with two bones a vertex; two zero weights follow the
    // first bone; four bones use the weights as given.
    const std::vector<BoneWeights4> weights = {{{0.2f, 0.2f, 0.0f, 0.0f}, {0, 1, 0, 0}},
                                               {{0.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}},
                                               {{0.3f, 0.7f, 0.0f, 0.0f}, {1, 0, 0, 0}}};
    struct Case
    {
        int quality;
        std::vector<std::vector<float> > effective;
    };
    // With two bones 0.2 / (0.2 + 0.2) gives 0.5, while 0.3 and 0.7 already add up to 1. With four
    // bones the zero weights stay zero and the vertex lands at the origin. With one bone the first
    // listed is followed fully, not the heaviest: the third vertex takes bone 1 although bone 0
    // has 0.7.
    const Case cases[] = {{2, {{0.5f, 0.5f}, {1.0f, 0.0f}, {0.3f, 0.7f}}},
                          {4, {{0.2f, 0.2f}, {0.0f, 0.0f}, {0.3f, 0.7f}}},
                          {1, {{1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}}}};
    for (const Case& c : cases)
    {
        // A new fixture for each quality, so that no buffer or setting of the last case carries
        // over.
        SkinnedFixture fixture(weights);
        fixture.renderer.SetQuality(c.quality);
        const std::vector<float> skinned = fixture.Skin();
        ASSERT_EQ(skinned.size(), 9u) << log.Text();
        const Matrix4x4f skin[2] = {fixture.SkinMatrix(0), fixture.SkinMatrix(1)};
        for (size_t v = 0; v < 3; ++v)
        {
            // Two bones are enough for the expected sum, as the third and fourth weights of these
            // vertices are zero.
            const std::vector<int> bones = {weights[v].boneIndex[0], weights[v].boneIndex[1]};
            float expected[3];
            ExpectedSkinSum(skin, bones, c.effective[v], &fixture.positions[v].x, expected, 3);
            ExpectSkinFloatsNear(skinned.data() + 3 * v, expected, 3, "quality " + std::to_string(c.quality) + ", vertex " + std::to_string(v));
        }
    }
    // Weights that do not add up to 1, or are all zero, are handled without a message.
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// Four separate setups, each in a block of its own so that its objects and log end before the next
// begins.
TEST(MeshSkinning, SkinsThatCannotBeMadeAndMeshesWithoutBones)
{
    {
        // Bone index 2 of a mesh with two bind poses.
        LogCapture log;
        // With two bind poses the valid bone indices are 0 and 1, so 2 is the first one outside.
        SkinnedFixture fixture(std::vector<BoneWeights4>{{{1.0f, 0.0f, 0.0f, 0.0f}, {2, 0, 0, 0}}});
        EXPECT_TRUE(fixture.Skin().empty());
        EXPECT_NE(log.Text().find("Bone weights do not match bones."), std::string::npos) << log.Text();
    }
    {
        // Without the weight channel every vertex follows its first bone fully.
        LogCapture log;
        SkinnedFixture fixture(std::vector<BoneWeights4>{{{0.1f, 0.9f, 0.0f, 0.0f}, {1, 0, 0, 0}}});
        // The argument is a mask of channels, hence the shift. The bone indices must survive the
        // removal, which the next line makes sure of before skinning.
        fixture.mesh->RemoveVertexChannels(1u << kShaderChannelBlendWeight);
        ASSERT_TRUE(fixture.mesh->HasChannel(kShaderChannelBlendIndices));
        const std::vector<float> skinned = fixture.Skin();
        ASSERT_EQ(skinned.size(), 3u) << log.Text();
        const Matrix4x4f skin[2] = {fixture.SkinMatrix(0), fixture.SkinMatrix(1)};
        float expected[3];
        // Bone 1 is expected with a weight of 1, although the mesh was given only 0.1 for it and
        // 0.9 for bone 0.
        ExpectedSkinSum(skin, {1}, {1.0f}, &fixture.positions[0].x, expected, 3);
        ExpectSkinFloatsNear(skinned.data(), expected, 3, "no BlendWeight");
    }
    {
        // Neither bones nor blend shapes: the vertices as they are.
        SkinnedFixture fixture(std::vector<BoneWeights4>(1), false);
        const std::vector<float> copied = fixture.Skin();
        ASSERT_EQ(copied.size(), 3u);
        ExpectSkinFloatsNear(copied.data(), &fixture.positions[0].x, 3, "copied");
    }
    {
        // A blend shape without bones: the source plus the weighted offset.
        SkinnedFixture fixture(std::vector<BoneWeights4>(2), false);
        fixture.AddLiftShape();
        // Half of the frame's full weight of 100, so vertex 1 should rise by 0.5 × 4 = 2 and
        // vertex 0 should stay.
        fixture.renderer.SetBlendShapeWeight(0, 50.0f);
        const std::vector<float> blended = fixture.Skin();
        ASSERT_EQ(blended.size(), 6u);
        ExpectSkinFloatsNear(blended.data(), &fixture.positions[0].x, 3, "untouched vertex");
        const float moved[3] = {fixture.positions[1].x, fixture.positions[1].y + 2.0f, fixture.positions[1].z};
        ExpectSkinFloatsNear(blended.data() + 3, moved, 3, "half the offset");
    }
}

// The renderer's bone list is emptied while the mesh keeps its two bind poses, and the attempts
// are followed through the log and the recording animation.
TEST(MeshSkinning, ARendererWithoutBonesBindsNoAnimatorAndIsNotSkinned)
{
    LogCapture log;
    RecordingAnimation animation;
    const std::vector<BoneWeights4> weights(2, BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}});
    SkinnedFixture fixture(weights);
    fixture.renderer.SetBones(nullptr, 0);
    // Counts the message over the whole log so far, so the result is a running total. Each search
    // starts one character after the last hit, or it would find the same one for ever.
    auto countMessages = [&log] {
        size_t count = 0;
        for (size_t at = log.Text().find("Bones do not match bindpose."); at != std::string::npos;
             at = log.Text().find("Bones do not match bindpose.", at + 1))
            ++count;
        return count;
    };
    // Two bind poses and no bone name hashes: each attempt reports the mismatch once and skins
    // nothing.
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        EXPECT_EQ(fixture.renderer.PrepareSkin(), nullptr) << attempt;
        EXPECT_EQ(countMessages(), size_t(attempt)) << log.Text();
    }
    // With one hash per bind pose the binding looks for an animator in the parents; there is
    // none, so the skeleton is never asked and the renderer still gets no matrices.
    const uint32_t hashes[2] = {0x1234u, 0x5678u};
    fixture.mesh->SetBoneNameHashes(hashes, 2);
    EXPECT_EQ(fixture.renderer.PrepareSkin(), nullptr);
    // Still the two messages from before: with hashes that match the bind poses, the third attempt
    // fails without reporting a mismatch.
    EXPECT_EQ(countMessages(), 2u) << log.Text();
    EXPECT_EQ(fixture.renderer.GetCachedAnimator(), nullptr);
    EXPECT_TRUE(fixture.renderer.GetAnimatorBoneIndices().empty());
    // The recorder has mapped no hashes, which shows that the search ended before any skeleton was
    // involved.
    EXPECT_EQ(animation.mappedHashes, 0);
}

// The batch's output is compared with the same renderer's skin into plain memory, read back from
// the bytes the recording device keeps.
TEST(MeshSkinning, ThePerFrameBatchWritesEachSkinIntoItsRendererBufferThroughGeometryJobs)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    LogCapture log;
    const std::vector<BoneWeights4> weights = {{{0.5f, 0.5f, 0.0f, 0.0f}, {0, 1, 0, 0}}, {{1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}}};
    SkinnedFixture skinned(weights);
    // A mesh with bones whose indices reach past its bind poses is dropped from the batch.
    SkinnedFixture broken(std::vector<BoneWeights4>{{{1.0f, 0.0f, 0.0f, 0.0f}, {5, 0, 0, 0}}});
    // Made before the batch from an unchanged pose, so both must give the same two vertices of
    // three floats.
    const std::vector<float> expected = skinned.Skin();
    ASSERT_EQ(expected.size(), 6u);
    // The broken renderer comes first, so dropping it must neither stop the batch nor give its
    // place or data to the next one.
    SkinnedMeshRenderer* batch[2] = {&broken.renderer, &skinned.renderer};
    SkinnedMeshRenderer::SkinMultiple(1, batch, 2);
    EXPECT_NE(log.Text().find("Bone weights do not match bones."), std::string::npos) << log.Text();
    // A dropped renderer is left without a buffer and without a job, so there is nothing to wait
    // for or draw.
    EXPECT_EQ(broken.renderer.GetSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(broken.renderer.GetPendingGeometryJob(), 0u);

    GfxBuffer* buffer = skinned.renderer.GetSkinnedVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    // Two vertices of position only: 2 × 12 = 24 bytes.
    EXPECT_EQ(buffer->desc.size, 24u);
    EXPECT_EQ(buffer->desc.stride, 12u);
    EXPECT_EQ(buffer->desc.target, 1u);
    EXPECT_EQ(buffer->desc.usage, 1u);
    EXPECT_NE(skinned.renderer.GetPendingGeometryJob(), 0u);
    // The bytes are written by a job that may still be running, so they may be read only after
    // this call, which also clears the pending job.
    skinned.renderer.CompleteGeometryJob();
    EXPECT_EQ(skinned.renderer.GetPendingGeometryJob(), 0u);
    const std::vector<uint8_t>& bytes = device.GetBuffer(buffer)->bytes;
    ASSERT_EQ(bytes.size(), 24u);
    float written[6];
    std::memcpy(written, bytes.data(), sizeof(written));
    ExpectSkinFloatsNear(written, expected.data(), 6, "the skinned vertex buffer");

    // The same layout keeps the buffer; another stride makes a new one.
    ASSERT_TRUE(skinned.renderer.SkinForRendering());
    EXPECT_EQ(skinned.renderer.GetSkinnedVertexBuffer(), buffer);
    // The second skin started a job for the old layout. It is completed before the mesh's channels
    // change under it.
    skinned.renderer.CompleteGeometryJob();
    // A normal adds 12 bytes to each vertex: the stride goes from 12 to 24 and the buffer from 24
    // to 48 bytes, so the old buffer no longer fits.
    skinned.mesh->AddVertexChannels(1u << kShaderChannelNormal);
    ASSERT_TRUE(skinned.renderer.SkinForRendering());
    ASSERT_NE(skinned.renderer.GetSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(skinned.renderer.GetSkinnedVertexBuffer()->desc.stride, 24u);
    EXPECT_EQ(skinned.renderer.GetSkinnedVertexBuffer()->desc.size, 48u);
    skinned.renderer.CompleteGeometryJob();
}

// Fills nodes directly, without a SkinMultiple before, so the fill itself has to make the skin
// that the node names.
TEST(MeshSkinning, NodesNameTheSkinnedBuffersAndAreNotMadeWithoutASkin)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    // The allocator works on these pages, so they are declared first and outlive it.
    PageAllocator pages{"MeshSkinningTests", kMemTempAlloc};
    PagedLinearAllocator allocator{&pages};
    SkinnedMeshRenderer::FillParameters parameters;
    parameters.allocator = &allocator;
    RenderNode nodes[1];

    SkinnedFixture skinned(std::vector<BoneWeights4>(2, BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}}));
    // The result is the index of the filled node, 0 for the first, or -1 when none was made.
    ASSERT_EQ(skinned.renderer.FillRenderNode(nodes, parameters), 0);
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(nodes[0].customData);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->skinnedVertexBuffer, nullptr);
    EXPECT_EQ(data->skinnedVertexBuffer, skinned.renderer.GetSkinnedVertexBuffer());
    EXPECT_EQ(data->instanceID, skinned.renderer.GetInstanceID());
    EXPECT_EQ(skinned.renderer.GetPendingGeometryJob(), 0u) << "the skin is complete before the node is drawn";
    EXPECT_EQ(nodes[0].cleanupCallback, reinterpret_cast<void*>(&CleanupMeshRenderNode));
    // The node's callback is run by hand here, before the node is released, as no queue owns the
    // node to do it.
    CleanupMeshRenderNode(nodes, 0);
    ReleaseRenderNode(nodes[0]);

    LogCapture log;
    SkinnedFixture broken(std::vector<BoneWeights4>{{{1.0f, 0.0f, 0.0f, 0.0f}, {7, 0, 0, 0}}});
    EXPECT_EQ(broken.renderer.FillRenderNode(nodes, parameters), -1) << "a failed skin makes no node";
    // Taking the mesh away leaves a renderer with nothing to skin, a different reason for -1 than
    // the bad bone index above.
    broken.renderer.SetSharedMesh(0);
    EXPECT_EQ(broken.renderer.FillRenderNode(nodes, parameters), -1) << "no mesh, no node";
}

// Follows the block through its reference count: the creator holds the first reference, and the
// block may be used until the last one is released.
TEST(MeshSkinning, AMatrixArrayIsOneCacheAlignedBlockUntilItsLastReference)
{
    for (uint32_t count : {0u, 1u, 3u})
    {
        MatrixArrayJobOutput* output = CreateMatrixArrayJobOutput(count, uint32_t(kMemTempJobAllocId));
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->count, count);
        EXPECT_EQ(output->memLabel, uint32_t(kMemTempJobAllocId));
        EXPECT_EQ(output->refCount.load(), 1);
        EXPECT_TRUE(output->fence.IsEmpty());
        // An empty array has a null pointer, not one just past the header, so a user must look at
        // the count first.
        if (count == 0)
            EXPECT_EQ(output->matrices, nullptr);
        else
        {
            // The matrices follow the header in the same block, each on a cache line of its own;
            // writing every one stays inside the block.
            const ptrdiff_t offset = reinterpret_cast<const char*>(output->matrices) - reinterpret_cast<const char*>(output);
            // Rounding up to 64 adds at most 63 bytes, so the offset lies from the header's size
            // up to, but not including, that size plus 64.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(output->matrices) % 64, 0u) << count;
            EXPECT_GE(offset, ptrdiff_t(sizeof(MatrixArrayJobOutput))) << count;
            EXPECT_LT(offset, ptrdiff_t(sizeof(MatrixArrayJobOutput) + 64)) << count;
            for (uint32_t i = 0; i < count; ++i)
                output->matrices[i].SetIdentity();
        }
        RetainMatrixArrayJobOutput(output);
        ReleaseMatrixArrayJobOutput(output);
        EXPECT_EQ(output->refCount.load(), 1) << "one reference is left after a retain and a release";
        // Gives up the creator's reference, the last one. The output must not be read after this.
        ReleaseMatrixArrayJobOutput(output);
    }
    // Null is accepted, so a caller without an output needs no check of its own.
    ReleaseMatrixArrayJobOutput(nullptr);
}

// For each row of the table the chosen path is checked three ways: by the getter, by the kind of
// output buffer, and by the calls the device recorded.
TEST(MeshSkinning, ThePathFollowsTheSettingTheCapabilitiesAndTheActiveBlendShapes)
{
    GraphicsCapsScope caps;
    ManagerScope<PlayerSettings> settings(kPlayerSettingsSlot);
    RecordingGfxDevice device;
    // The device has to hand out pose buffers, otherwise the stream-output path would stop before
    // it skins.
    device.SetMakesSkinPoseBuffers(true);
    GfxDeviceScope scope(device);
    LogCapture log;
    const std::vector<BoneWeights4> weights = {{{0.5f, 0.5f, 0.0f, 0.0f}, {0, 1, 0, 0}}, {{1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}}};
    struct Case
    {
        bool setting;
        // Bit 0 opens the GPU paths and bit 4 adds compute to it: 1 gives the device path, 0x11
        // the compute path, and 0x10 alone stays on the CPU.
        uint32_t flags;
        // The mesh has the blend shape in each case, so it is the weight, not the presence of a
        // shape, that sends the skin to the CPU.
        float shapeWeight;
        SkinnedMeshRenderer::SkinPath path;
    };
    // A weight of exactly 0.0001 counts as inactive.
    const Case cases[] = {{false, 1u, 0.0f, SkinnedMeshRenderer::kSkinPathCPU},
                          {true, 0u, 0.0f, SkinnedMeshRenderer::kSkinPathCPU},
                          {true, 0x10u, 0.0f, SkinnedMeshRenderer::kSkinPathCPU},
                          {true, 1u, 0.0f, SkinnedMeshRenderer::kSkinPathDevice},
                          {true, 1u, 0.0001f, SkinnedMeshRenderer::kSkinPathDevice},
                          {true, 1u, 0.00011f, SkinnedMeshRenderer::kSkinPathCPU},
                          {true, 0x11u, 0.0f, SkinnedMeshRenderer::kSkinPathCompute}};
    for (const Case& c : cases)
    {
        const std::string what = "setting " + std::to_string(c.setting) + ", flags " + std::to_string(c.flags) + ", weight " + std::to_string(c.shapeWeight);
        // The setting and the flags are in place before the renderer exists, so it never sees
        // those of the case before.
        settings->gpuSkinning = c.setting;
        caps.Caps().gpuSkinningFlags = c.flags;
        SkinnedFixture fixture(weights);
        fixture.AddLiftShape();
        fixture.renderer.SetBlendShapeWeight(0, c.shapeWeight);
        EXPECT_EQ(fixture.renderer.GetSkinPath(), c.path) << what;
        device.ClearCalls();
        // The statistics run on from case to case, so the checks use the difference from here.
        const GfxDeviceStats statsBefore = device.GetFrameStats();
        SkinnedMeshRenderer* batch[1] = {&fixture.renderer};
        SkinnedMeshRenderer::SkinMultiple(1, batch, 1);
        // The frame statistics count the meshes skinned on the GPU and their vertices.
        const bool onGPU = c.path != SkinnedMeshRenderer::kSkinPathCPU;
        EXPECT_EQ(device.GetFrameStats().skinnedMeshes - statsBefore.skinnedMeshes, onGPU ? 1 : 0) << what;
        EXPECT_EQ(device.GetFrameStats().skinnedVertices - statsBefore.skinnedVertices, onGPU ? 2 : 0) << what;
        const GfxBuffer* buffer = fixture.renderer.GetSkinnedVertexBuffer();
        ASSERT_NE(buffer, nullptr) << what << log.Text();
        // The skinned vertices have the same size on each path, 2 × 12 bytes; what differs is the
        // kind of buffer.
        EXPECT_EQ(buffer->desc.size, 24u) << what;
        EXPECT_EQ(buffer->desc.stride, 12u) << what;
        switch (c.path)
        {
        case SkinnedMeshRenderer::kSkinPathCPU:
            EXPECT_EQ(buffer->desc.target, 1u) << what;
            EXPECT_EQ(buffer->desc.usage, 1u) << what;
            EXPECT_NE(fixture.renderer.GetPendingGeometryJob(), 0u) << what;
            EXPECT_EQ(device.CountCalls("SkinOnGPU") + device.CountCalls("SkinOnGPUCompute"), 0) << what;
            // The job is finished before the fixture, whose buffer it writes, is destroyed at the
            // end of this case.
            fixture.renderer.CompleteGeometryJob();
            break;
        case SkinnedMeshRenderer::kSkinPathDevice:
        {
            EXPECT_EQ(buffer->desc.target, 1u) << what;
            EXPECT_EQ(buffer->desc.usage, 3u) << what;
            EXPECT_EQ(buffer->desc.id, 0u) << what;
            ASSERT_EQ(device.CountCalls("UpdateSkinPoseBuffer"), 1) << what;
            // Two bone matrices of 64 bytes each make the 128 bytes uploaded.
            EXPECT_EQ(device.FindCalls("UpdateSkinPoseBuffer")[0].args, "buffer, 2, 128") << what;
            ASSERT_EQ(device.CountCalls("SkinOnGPU"), 1) << what;
            const std::string args = device.FindCalls("SkinOnGPU")[0].args;
            // A batch of one renderer is also its end, so the call is marked as the last.
            EXPECT_NE(args.find("pose, destination, 2, 4, declaration, 1, last"), std::string::npos) << what << ": " << args;
            // The device does the work on this path, so there is no CPU job to complete.
            EXPECT_EQ(fixture.renderer.GetPendingGeometryJob(), 0u) << what;
            EXPECT_NE(fixture.renderer.GetGPUSkinPoseBuffer(), nullptr) << what;
            break;
        }
        case SkinnedMeshRenderer::kSkinPathCompute:
        {
            EXPECT_EQ(buffer->desc.target, 5u) << what;
            EXPECT_EQ(buffer->desc.usage, 0u) << what;
            EXPECT_NE(buffer->desc.id, 0u) << what;
            const GfxBuffer* pose = fixture.renderer.GetComputePoseBuffer();
            ASSERT_NE(pose, nullptr) << what;
            EXPECT_EQ(pose->desc.size, 128u) << what;
            EXPECT_EQ(pose->desc.target, 4u) << what;
            // One 64-byte matrix to an element, so the 128 bytes hold the two bones.
            EXPECT_EQ(pose->desc.stride, 64u) << what;
            EXPECT_NE(pose->desc.id, 0u) << what;
            // Both compute buffers need an ID, and a shared one would make the output and its
            // input the same buffer to whoever looks them up by it.
            EXPECT_NE(pose->desc.id, buffer->desc.id) << what;
            ASSERT_EQ(device.CountCalls("UpdateSkinBonePosesCompute"), 1) << what;
            EXPECT_EQ(device.FindCalls("UpdateSkinBonePosesCompute")[0].args, "pose, 2, 128") << what;
            ASSERT_EQ(device.CountCalls("SkinOnGPUCompute"), 1) << what;
            EXPECT_EQ(device.FindCalls("SkinOnGPUCompute")[0].args, "vertices, skin, pose, destination, 2, 4, 1") << what;
            break;
        }
        }
    }
    // This program has no compute shader to load; no skin failed.
    EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
    // This one word covers both the message about bone weights and the one about missing bones.
    EXPECT_EQ(log.Text().find("Bone"), std::string::npos) << log.Text();
}

// The same renderers go through the changes in turn, so the order counts: buffers and flags left
// by one part are the starting point of the next.
TEST(MeshSkinning, GPUSkinsEndTheBatchOnceMoveBetweenPathsAndStopWithoutAPoseBuffer)
{
    GraphicsCapsScope caps;
    caps.Caps().gpuSkinningFlags = 1u;
    ManagerScope<PlayerSettings> settings(kPlayerSettingsSlot);
    settings->gpuSkinning = true;
    RecordingGfxDevice device;
    device.SetMakesSkinPoseBuffers(true);
    GfxDeviceScope scope(device);
    LogCapture log;
    const std::vector<BoneWeights4> weights(3, BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}});
    SkinnedFixture first(weights);
    SkinnedFixture second(weights);
    // The shape has no weight yet, so the first renderer still takes the GPU path.
    first.AddLiftShape();
    SkinnedMeshRenderer* batch[2] = {&first.renderer, &second.renderer};
    SkinnedMeshRenderer::SkinMultiple(1, batch, 2);
    std::vector<RecordingGfxDevice::Call> skins = device.FindCalls("SkinOnGPU");
    ASSERT_EQ(skins.size(), 2u) << log.Text();
    // The first call announces that more skins follow and the second ends the batch, so the device
    // can close its skinning state once instead of after each mesh.
    EXPECT_NE(skins[0].args.find(", more"), std::string::npos) << skins[0].args;
    EXPECT_NE(skins[1].args.find(", last"), std::string::npos) << skins[1].args;
    // A GPU skin leaves the skin-on-fill flag as it was: the node fill skins again.
    first.renderer.BecameVisible();
    // Clears the two batch skins from the record, so the count below belongs to the fills alone.
    device.ClearCalls();
    PageAllocator pages{"MeshSkinningTests", kMemTempAlloc};
    PagedLinearAllocator allocator{&pages};
    SkinnedMeshRenderer::FillParameters parameters;
    parameters.allocator = &allocator;
    RenderNode nodes[1];
    // Two fills are needed: after a single one it could not be seen whether the first skin had
    // cleared the flag.
    for (int fill = 0; fill < 2; ++fill)
    {
        ASSERT_EQ(first.renderer.FillRenderNode(nodes, parameters), 0);
        CleanupMeshRenderNode(nodes, 0);
        ReleaseRenderNode(nodes[0]);
    }
    EXPECT_EQ(device.CountCalls("SkinOnGPU"), 2) << "each fill of a visible GPU-skinned renderer skins it";
    EXPECT_TRUE(first.renderer.GetSkinOnFill());

    // An active blend shape moves the renderer to the CPU path on its next skin, with a dynamic
    // buffer in place of the stream-output one.
    const GfxBuffer* gpuBuffer = first.renderer.GetSkinnedVertexBuffer();
    ASSERT_NE(gpuBuffer, nullptr);
    EXPECT_EQ(gpuBuffer->desc.usage, 3u);
    // Just above the limit of 0.0001 at which a shape still counts as inactive.
    first.renderer.SetBlendShapeWeight(0, 0.00011f);
    device.ClearCalls();
    SkinnedMeshRenderer::SkinMultiple(1, batch, 2);
    EXPECT_EQ(device.CountCalls("SkinOnGPU"), 1) << "only the second renderer stays on the GPU";
    ASSERT_NE(first.renderer.GetSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(first.renderer.GetSkinnedVertexBuffer()->desc.usage, 1u);
    EXPECT_NE(first.renderer.GetPendingGeometryJob(), 0u);
    first.renderer.CompleteGeometryJob();
    // Checked here because the part below logs failures on purpose.
    EXPECT_TRUE(log.Entries().empty()) << log.Text();

    // Without a pose buffer from the device the skin stops before any upload, once per attempt.
    device.SetMakesSkinPoseBuffers(false);
    // A new renderer, as the first two already have their pose buffers from the earlier skins and
    // would not ask the device for one.
    SkinnedFixture third(weights);
    device.ClearCalls();
    EXPECT_FALSE(third.renderer.SkinForRendering());
    EXPECT_FALSE(third.renderer.SkinForRendering());
    // The counts cover both attempts, so neither an upload nor a skin was sent to the device.
    EXPECT_EQ(device.CountCalls("UpdateSkinPoseBuffer") + device.CountCalls("SkinOnGPU"), 0);
    size_t messages = 0;
    for (size_t at = log.Text().find("Failed to create GPU skin pose buffer!"); at != std::string::npos;
         at = log.Text().find("Failed to create GPU skin pose buffer!", at + 1))
        ++messages;
    // One message for each of the two calls: the failure is not remembered, and the next skin
    // tries again.
    EXPECT_EQ(messages, 2u) << log.Text();
}
