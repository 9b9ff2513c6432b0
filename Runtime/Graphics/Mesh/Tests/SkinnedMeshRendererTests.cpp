// The skinned mesh renderer as a component: its blend-shape weights with their bounds checks, the
// bones a vertex it reports, its place in the manager through the mesh's messages, and the
// blend-shape binding that lets curves drive the weights.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace SkinnedMeshRendererCases
{
// A mesh of two vertices with channelCount one-frame blend-shape channels named from the list.
Mesh* MakeBlendShapeChannelsMesh(int channelCount)
{
    // Five names bound channelCount: the helper indexes this list without a check, so a caller may
    // ask for 0 to 5 channels. The order matters too, since the binding test relies on "Wide"
    // being channel 3.
    static const char* const kNames[] = {"Smile", "Frown", "Blink", "Wide", "Pout"};
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    SetMeshVertices(*mesh, positions, 2);
    BlendShapeData shapes;
    for (int c = 0; c < channelCount; ++c)
    {
        MeshBlendShape frame;
        // Taken before the record is pushed, so it is the index that record is about to get.
        // Channel 2, for example, gets firstVertex 2 and one record that moves mesh vertex 1 by
        // (0, 3, 0).
        frame.firstVertex = uint32_t(shapes.vertices.size());
        frame.vertexCount = 1;
        BlendShapeVertex record;
        record.index = 1;
        record.vertex = Vector3f(0, float(c + 1), 0);
        shapes.vertices.push_back(record);
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.name.Create(kNames[c], kMemString);
        // Curve bindings carry a CRC32 of the channel name rather than the name itself, so this
        // hash has to be computed over the same bytes, without the terminator, for BindValue to
        // find the channel.
        channel.nameHash = ComputeCRC32(kNames[c], strlen(kNames[c]));
        // With one frame in each channel, the frame index and the channel index coincide. Adding
        // frames would break this and would need a running count instead.
        channel.frameIndex = c;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        // One full weight goes with each frame, so this list must grow in step with shapes.shapes.
        shapes.fullWeights.push_back(100.0f);
    }
    mesh->SetBlendShapeData(shapes);
    return mesh;
}

// Owns one game object with a skinned renderer and the mesh it shows, and removes both when the
// test ends. Members initialise in declaration order: the renderer reference needs the object, and
// meshID needs the mesh.
struct BlendShapeRendererFixture
{
    GameObject* object = CreateGameObject("skin", true, "Transform", "SkinnedMeshRenderer", nullptr);
    SkinnedMeshRenderer& renderer = *object->QueryComponent<SkinnedMeshRenderer>();
    Mesh* mesh;
    // Kept apart from the pointer because a test may destroy the mesh. The pointer then dangles,
    // while looking up the ID gives null and lets the destructor skip it.
    InstanceID meshID;

    explicit BlendShapeRendererFixture(int channels) : mesh(MakeBlendShapeChannelsMesh(channels)), meshID(mesh->GetInstanceID()) { renderer.SetSharedMesh(meshID); }
    ~BlendShapeRendererFixture()
    {
        // The renderer goes first, so it is never left alive with its mesh already torn down by
        // this destructor.
        DestroyObjectImmediately(object);
        // Some tests destroy the mesh themselves.
        if (Object* alive = Object::IDToPointer(meshID))
            DestroyObjectImmediately(alive);
    }
};
}

using namespace SkinnedMeshRendererCases;

TEST(SkinnedMeshRenderer, BlendShapeWeightsStayInsideTheMeshChannels)
{
    BlendShapeRendererFixture fixture(3);
    SkinnedMeshRenderer& renderer = fixture.renderer;
    struct Case
    {
        int index;
        bool accepted;
    };
    // The size is 3, so 2 is the last index accepted and 3 the first refused. The smallest int is
    // written as a subtraction because 2147483648 does not fit an int literal. Index 1 is left out
    // on purpose for the check after the loop.
    const Case cases[] = {{0, true}, {2, true}, {3, false}, {-1, false}, {-2147483647 - 1, false}};
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so the entry count below belongs to this one call.
        LogCapture log;
        renderer.SetBlendShapeWeight(c.index, 42.0f);
        if (c.accepted)
        {
            EXPECT_TRUE(log.Entries().empty()) << c.index << ": " << log.Text();
            EXPECT_EQ(renderer.GetBlendShapeWeight(c.index), 42.0f) << c.index;
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << c.index;
            const std::string expected = "Array index (" + std::to_string(c.index) + ") is out of bounds (size=3)";
            EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
            // A refused index also reads as 0, not as the 42 that was passed in.
            EXPECT_EQ(renderer.GetBlendShapeWeight(c.index), 0.0f) << c.index;
        }
    }
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 0.0f) << "grown with zeros";

    // Weights above 0.0001 count; the highest such index + 1.
    renderer.SetBlendShapeWeight(0, 0.0f);
    // Channels 0 and 2 still hold 42 from the loop. Both must be cleared, or the count would stay
    // at 3 whatever channel 1 holds.
    renderer.SetBlendShapeWeight(2, 0.0f);
    EXPECT_EQ(renderer.GetValidBlendShapeWeightCount(), 0);
    // Exactly the threshold does not count, as the comparison is strict. The next value, 0.00011,
    // does, and index 1 then gives a count of 2.
    renderer.SetBlendShapeWeight(1, 0.0001f);
    EXPECT_EQ(renderer.GetValidBlendShapeWeightCount(), 0);
    renderer.SetBlendShapeWeight(1, 0.00011f);
    EXPECT_EQ(renderer.GetValidBlendShapeWeightCount(), 2);

    // Without a mesh nothing is inside.
    LogCapture log;
    renderer.SetSharedMesh(0);
    // Channel 1 held 0.00011 a moment ago, so the 0 here comes from the mesh being gone.
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 0.0f);
    EXPECT_EQ(renderer.GetValidBlendShapeWeightCount(), 0);
    renderer.SetBlendShapeWeight(0, 1.0f);
    EXPECT_NE(log.Text().find("Array index (0) is out of bounds (size=0)"), std::string::npos) << log.Text();
}

TEST(SkinnedMeshRenderer, BonesPerVertexFromQualityAndTheMeshChannel)
{
    BlendShapeRendererFixture fixture(0);
    SkinnedMeshRenderer& renderer = fixture.renderer;
    EXPECT_EQ(renderer.GetBonesPerVertex(true), 0) << "a mesh without BlendIndices";
    // Each entry holds four weights, then four bone indices. The second vertex is shared equally
    // by bones 0 and 1.
    const BoneWeights4 weights[] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}};
    fixture.mesh->SetBoneWeights(weights, 2);
    // Read from the running settings so the expectation follows whatever level is active, with 4
    // when there are no settings.
    const int qualityLevel = GetQualitySettingsPtr() != nullptr ? GetQualitySettingsPtr()->GetCurrent().blendWeights : 4;
    struct Case
    {
        int quality;
        bool useQuality;
        int expected;
    };
    // A non-zero quality on the renderer decides the result by itself. Quality 0 defers to the
    // quality settings when useQuality is true, and gives 4 when it is false.
    const Case cases[] = {{1, true, 1}, {2, true, 2}, {4, false, 4}, {0, false, 4}, {0, true, qualityLevel}};
    for (const Case& c : cases)
    {
        renderer.SetQuality(c.quality);
        EXPECT_EQ(renderer.GetBonesPerVertex(c.useQuality), c.expected) << c.quality << " " << c.useQuality;
    }
    renderer.SetSharedMesh(0);
    EXPECT_EQ(renderer.GetBonesPerVertex(true), 0) << "no mesh";
}

TEST(SkinnedMeshRenderer, MeshMessagesMakeTheSlotDirtyAndADestroyedMeshIsForgotten)
{
    // The renderer's handlers reach its class once the dispatch table is built, which graphics
    // start does; building it again changes nothing for other tests.
    GetMessageDispatchTable().Build();
    BlendShapeRendererFixture fixture(1);
    SkinnedMeshRendererManager& manager = GetSkinnedMeshRendererManager();
    SkinnedMeshRenderer& renderer = fixture.renderer;
    renderer.SetLocalBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ASSERT_NE(renderer.GetManagerSlot(), -1);
    // Rebuilding before each message gives the slot a settled state, so the dirty flag checked
    // afterwards can be put down to that message.
    ASSERT_TRUE(manager.RebuildCachedData(renderer.GetManagerSlot()));
    fixture.mesh->NotifyObjectUsers(kDidModifyMesh);
    EXPECT_TRUE(manager.IsDirty(renderer.GetManagerSlot()));
    ASSERT_TRUE(manager.RebuildCachedData(renderer.GetManagerSlot()));
    // From here fixture.mesh dangles and must not be used. The renderer keeps its slot, which
    // turns dirty, and drops its cached mesh and bind poses.
    DestroyObjectImmediately(fixture.mesh);
    EXPECT_TRUE(manager.IsDirty(renderer.GetManagerSlot()));
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetBindPoseCount(), 0);
}

TEST(BlendshapePropertyBinding, CurvesBindChannelsByNameHashAndStoredPathsByIndex)
{
    BlendshapePropertyBinding binding;
    BlendShapeRendererFixture three(3);
    BlendShapeRendererFixture four(4);

    struct PathCase
    {
        const char* attribute;
        bool reference;
        bool generates;
    };
    // Only a value curve with the exact, case-sensitive prefix "blendShape." generates a binding.
    // The third case has a good path but is refused because it asks for a reference.
    const PathCase paths[] = {{"blendShape.Smile", false, true},
                              {"BlendShape.Smile", false, false},
                              {"blendShape.Smile", true, false},
                              {"material.Smile", false, false}};
    for (const PathCase& c : paths)
    {
        GenericBinding generic;
        EXPECT_EQ(binding.GenerateBinding(c.attribute, c.reference, generic), c.generates) << c.attribute;
        if (c.generates)
        {
            // The hash covers only the five characters after the prefix, which is what the
            // channels store in nameHash.
            EXPECT_EQ(generic.attribute, ComputeCRC32("Smile", 5));
        }
    }

    // Bound to the channel of that hash: the weight moves through the renderer.
    GenericBinding wide;
    ASSERT_TRUE(binding.GenerateBinding("blendShape.Wide", false, wide));
    int32_t index = -1;
    // The same binding is tried on both renderers. "Wide" is the fourth name, so it exists only on
    // the mesh with four channels, where it resolves to index 3.
    EXPECT_EQ(binding.BindValue(three.renderer, wide, index), nullptr) << "three channels have no Wide";
    EXPECT_EQ(binding.BindValue(four.renderer, wide, index), &GetSimpleTypeRecord(kSimpleTypeFloat));
    EXPECT_EQ(index, 3);
    // Pairs the object with the channel index found by BindValue, so later reads and writes need
    // no search by name.
    const BoundCurve bound{&four.renderer, index};
    binding.SetFloatValue(bound, 65.0f);
    EXPECT_EQ(four.renderer.GetBlendShapeWeight(3), 65.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 65.0f);
    EXPECT_EQ(binding.GetObjectValue(bound), 0);
    binding.SetObjectValue(bound, 7);
    EXPECT_EQ(four.renderer.GetBlendShapeWeight(3), 65.0f) << "the reference operation changes nothing";
    EXPECT_EQ(binding.CurveAttributeToSerializedPath(bound), "m_BlendShapeWeights.Array.data[3]");

    // Stored paths name a channel only when the mesh has it.
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(three.renderer, "m_BlendShapeWeights.Array.data[3]"), "");
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(four.renderer, "m_BlendShapeWeights.Array.data[3]"), "blendShape.Wide");
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(four.renderer, "m_BlendShapeWeights.Array.data[-1]"), "");
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(four.renderer, "m_Materials.Array.data[0]"), "");
    // The path is well formed here, so the empty result comes from the object's type alone.
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(*four.mesh, "m_BlendShapeWeights.Array.data[0]"), "") << "not a renderer";

    // Without a mesh nothing binds.
    four.renderer.SetSharedMesh(0);
    // This binding resolved to index 3 above, so success depends on the mesh held at the time of
    // binding.
    EXPECT_EQ(binding.BindValue(four.renderer, wide, index), nullptr);
}

namespace SkinnedMeshRendererCases
{
// A skinned renderer as an older version stored it: the mesh under its former name.
struct OlderSkinnedRenderer
{
    int32_t quality = 2;
    PPtr<Mesh> mesh;
    // Gives the real class name, so the stored data presents itself as that type although this
    // struct wrote it.
    static const char* GetTypeString() { return "SkinnedMeshRenderer"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(quality, "m_Quality");
        transfer.Transfer(mesh, "m_LodMesh");
    }
};
}

TEST(SkinnedMeshRenderer, StoredFieldsComeBackThroughBothReadersAndAnOlderMeshName)
{
    BlendShapeRendererFixture fixture(3);
    SkinnedMeshRenderer& source = fixture.renderer;
    GameObject* bone = CreateGameObject("bone", true, "Transform", nullptr);
    // The second bone is null on purpose: an empty entry must survive storage and keep its place,
    // leaving two bones after loading.
    const PPtr<Transform> bones[2] = {PPtr<Transform>(bone->GetTransformPtr()->GetInstanceID()), PPtr<Transform>()};
    source.SetBones(bones, 2);
    source.SetRootBone(bone->GetTransformPtr()->GetInstanceID());
    source.SetQuality(2);
    source.SetUpdateWhenOffscreen(true);
    source.SetSkinnedMotionVectors(false);
    source.SetBlendShapeWeight(1, 25.0f);
    source.SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    // Taken after the last setter, since both passes below compare against these bytes.
    const StoredData stored = StoreObject(source);
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "version-tolerant reader" : "binary reader");
        // A new object for each reader, so no value from the first pass can satisfy the checks of
        // the second.
        SkinnedMeshRenderer* loaded = CreateObject<SkinnedMeshRenderer>();
        LogCapture log;
        if (tolerant)
        {
            ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
        }
        else
            ReadObjectBytes(*loaded, stored.bytes);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        EXPECT_EQ(loaded->GetSharedMeshInstanceID(), fixture.meshID);
        ASSERT_EQ(loaded->GetBones().size(), 2u);
        EXPECT_EQ(loaded->GetBones()[0], bones[0]);
        EXPECT_EQ(loaded->GetRootBoneInstanceID(), bone->GetTransformPtr()->GetInstanceID());
        EXPECT_EQ(loaded->GetQuality(), 2);
        EXPECT_TRUE(loaded->GetUpdateWhenOffscreen());
        EXPECT_FALSE(loaded->GetSkinnedMotionVectors());
        EXPECT_FALSE(loaded->IsAABBDirty());
        EXPECT_EQ(loaded->GetLocalBounds().m_Extent, Vector3f(4, 5, 6));
        // Writing the loaded object again covers what has no check of its own, such as the weight
        // of 25 on channel 1 and the centre of the bounds.
        EXPECT_EQ(WriteObjectBytes(*loaded), stored.bytes);
        DestroyObjectImmediately(loaded);
    }

    OlderSkinnedRenderer older;
    older.mesh = PPtr<Mesh>(fixture.meshID);
    const StoredData olderStored = Store(older);
    SkinnedMeshRenderer* upgraded = CreateObject<SkinnedMeshRenderer>();
    // Only the tolerant reader is used here, because this data holds just two fields and one has a
    // different name, so it does not match the current layout byte for byte.
    ASSERT_TRUE(ReadObjectTolerantly(*upgraded, olderStored));
    EXPECT_EQ(upgraded->GetSharedMeshInstanceID(), fixture.meshID) << "\"m_LodMesh\" reads as \"m_Mesh\"";
    EXPECT_EQ(upgraded->GetQuality(), 2);
    DestroyObjectImmediately(upgraded);
    // The fixture does not own the bone, so the test removes it itself.
    DestroyObjectImmediately(bone);
}
