/*
 * Exercises the particle system renderer through its public calls: defaults and clamps, reading of
 * older stored forms, mesh resolving, mask stencil states, culling, vertex layouts and mesh
 * particle batches. Fixtures build real game objects and meshes, and most tests follow one chain:
 * set state, call the update step (UpdateMeshes, then UpdateVertexLayout or PrepareMeshParticles),
 * then read the result back. The order matters, because layouts and batches are worked out from
 * the resolved meshes. Several tests change process-wide state such as the frame time, callback
 * lists and device caps, and put it back before they finish.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderNodes.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// One past the last stream id, used as the terminator of a stream list, so it can't collide with a
// real id.
constexpr uint8_t kRendererListEnd = kParticleVertexStreamCount;

// Renderers and meshes made by a test, destroyed after it.
class ParticleRendererFixture : public ::testing::Test
{
protected:
    // Walks the ids from back to front. Game objects are appended and meshes are put at the front,
    // so renderers go before the meshes they refer to. Ids are kept rather than pointers because a
    // test may already have destroyed an object; its id then resolves to null and is skipped.
    void TearDown() override
    {
        for (auto id = m_Objects.rbegin(); id != m_Objects.rend(); ++id)
            if (Object* object = Object::IDToPointer(*id))
                DestroyObjectImmediately(object);
    }
    ParticleSystemRenderer& MakeRenderer()
    {
        // The component names end with a nullptr that closes the variable argument list; leaving
        // it out would make the call read past its arguments.
        GameObject* object = CreateGameObject("Sparks", true, "Transform", "ParticleSystemRenderer", nullptr);
        m_Objects.push_back(object->GetInstanceID());
        return *object->QueryComponent<ParticleSystemRenderer>();
    }
    // vertexCount vertices with the given channels, one triangle-list sub-mesh per entry of
    // subMeshes (each the first three vertices).
    Mesh& MakeMesh(uint32_t vertexCount, uint32_t channels, int subMeshes = 1)
    {
        Mesh* mesh = Mesh::CreateFromScript(nullptr);
        // Inserted at the front so that TearDown, which runs backwards, reaches this mesh after
        // the renderers.
        m_Objects.insert(m_Objects.begin(), mesh->GetInstanceID());
        std::vector<Vector3f> positions(vertexCount);
        // The x coordinate equals the vertex index, so a mesh of n vertices spans x from 0 to n -
        // 1. The bounds check in the mesh test relies on this: six vertices give a maximum of 5.
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f(float(v), float(v % 3), 0.0f);
        SetMeshVertices(*mesh, positions.data(), vertexCount, channels);
        // Indices 0 to 2 are used whatever the vertex count, so callers must ask for at least
        // three vertices.
        const uint32_t triangle[] = {0, 1, 2};
        for (int s = 0; s < subMeshes; ++s)
            SetMeshTriangles(*mesh, size_t(s), triangle, 3);
        mesh->RecalculateBounds();
        return *mesh;
    }
    // Copies a terminated id array into a vector for comparison: the stored list by default, or
    // with active set the list that the last layout update settled on.
    std::vector<uint8_t> Streams(const ParticleSystemRenderer& renderer, bool active = false) const
    {
        const uint8_t* list = active ? renderer.GetSettings().activeVertexStreams : renderer.GetSettings().m_VertexStreams;
        std::vector<uint8_t> out;
        // The bound of 46 is 45 ids plus their terminator, so a list without a terminator still
        // ends the loop.
        for (int i = 0; i < 46 && list[i] != kRendererListEnd; ++i)
            out.push_back(list[i]);
        return out;
    }

    std::vector<InstanceID> m_Objects;
};

// The empty fixtures add nothing to the base; they only group the tests under separate suite
// names.
class ParticleSystemRendererSettings : public ParticleRendererFixture
{
};
class ParticleSystemRendererMeshes : public ParticleRendererFixture
{
};
class ParticleVertexLayout : public ParticleRendererFixture
{
};

// An older stored form: the version and the fields that version's conversions look at.
struct OldStoredRenderer
{
    // The current version is the default. A test case lowers it to select the conversions it wants
    // to see run.
    int version = 6;
    uint16_t m_RenderMode = 0;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_NormalDirection = 1.0f;
    // Off means the mask field is left out of the stored data entirely, which is a different case
    // from storing the default mask.
    bool storesMask = false;
    // 27 is 1 + 2 + 8 + 16, so bits 0, 1, 3 and 4 are set.
    int32_t m_VertexStreamMask = 27;
    // An empty list is not written, so the reader finds no m_VertexStreams field at all.
    std::vector<uint8_t> streams;

    // Reports the renderer's type name, so the type tree generated from this struct describes
    // stored renderer data.
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Comes before the fields so that the generated tree carries the old version number, which
        // the reading side uses to choose its conversions.
        transfer.SetVersion(version);
        transfer.Transfer(m_RenderMode, "m_RenderMode");
        // The render mode takes two bytes; this pads to a four-byte boundary before the floats.
        transfer.Align();
        transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
        transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(m_NormalDirection, "m_NormalDirection");
        transfer.Transfer(m_Pivot, "m_Pivot");
        if (storesMask)
            transfer.Transfer(m_VertexStreamMask, "m_VertexStreamMask");
        if (!streams.empty())
        {
            // The ids pass through a local array, so this path works for writing and for building
            // a tree only. A read through it would fill the local list and leave streams
            // unchanged.
            dynamic_array<uint8_t> list(kMemTempAlloc);
            for (uint8_t id : streams)
                list.push_back(id);
            transfer.Transfer(list, "m_VertexStreams");
            transfer.Align();
        }
    }
};
}

// The defaults are checked on an untouched renderer before the mesh and the clamps change it. A
// layout hash of 0 means that no layout has been built yet.
TEST_F(ParticleSystemRendererSettings, NewRendererHasItsDefaultsAndCountsSetMeshes)
{
    ParticleSystemRenderer& renderer = MakeRenderer();
    const ParticleRenderSettings& s = renderer.GetSettings();
    EXPECT_EQ(s.m_RenderMode, 0);
    EXPECT_EQ(renderer.GetSortMode(), 0);
    EXPECT_EQ(renderer.GetMinParticleSize(), 0.0f);
    EXPECT_EQ(renderer.GetMaxParticleSize(), 0.5f);
    EXPECT_EQ(s.m_LengthScale, 2.0f);
    EXPECT_EQ(renderer.GetNormalDirection(), 1.0f);
    EXPECT_TRUE(renderer.GetEnableGPUInstancing());
    EXPECT_TRUE(renderer.GetApplyActiveColorSpace());
    EXPECT_EQ(Streams(renderer), (std::vector<uint8_t>{0, 1, 3, 4}));
    EXPECT_EQ(renderer.GetMeshCount(), 0);
    EXPECT_EQ(renderer.GetMaskInteraction(), 0);
    EXPECT_EQ(renderer.GetCastShadows(), 0u);
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(renderer.GetReflectionProbeUsage(), 0u);
    EXPECT_EQ(renderer.GetLightProbeUsage(), 0u);
    EXPECT_EQ(renderer.GetLayoutHash(), 0u);

    // Only the third slot set: one mesh.
    Mesh& mesh = MakeMesh(3, kMeshChannelPosition);
    // The count is of filled slots, not the highest slot index, so slot 2 alone gives 1 and not 3.
    renderer.SetMesh(2, &mesh);
    EXPECT_EQ(renderer.GetMeshCount(), 1);

    // The clamps of the consistency check.
    struct Clamp
    {
        float minimum, maximum, direction;
        float wantMinimum, wantMaximum, wantDirection;
    };
    // Row one raises a minimum of -1 to 0 and cuts a direction of 1.5 to 1. Row two has its
    // maximum (0.2) below its minimum (0.3), so the maximum is raised to 0.3, and its direction
    // rises to 0. Row three is in range and must come back unchanged.
    for (const Clamp& c : {Clamp{-1.0f, 0.5f, 1.5f, 0.0f, 0.5f, 1.0f}, Clamp{0.3f, 0.2f, -0.5f, 0.3f, 0.3f, 0.0f}, Clamp{0.1f, 0.4f, 0.25f, 0.1f, 0.4f, 0.25f}})
    {
        renderer.SetParticleSizeLimits(c.minimum, c.maximum);
        renderer.SetNormalDirection(c.direction);
        // The values are read only after this call, so the rows show the result of setter and
        // check together.
        renderer.CheckConsistency();
        EXPECT_EQ(renderer.GetMinParticleSize(), c.wantMinimum);
        EXPECT_EQ(renderer.GetMaxParticleSize(), c.wantMaximum);
        EXPECT_EQ(renderer.GetNormalDirection(), c.wantDirection);
    }
}

// Covers three things in turn: the field layout of the current version, a binary round trip, and
// reads of older versions through a table of cases.
TEST_F(ParticleSystemRendererSettings, StoredFormsConvertAndClampOnRead)
{
    ParticleSystemRenderer& renderer = MakeRenderer();

    // The stored layout: the fields after the renderer's own, in order, with their types and flags.
    TypeTree tree;
    GenerateTestTypeTree(renderer, tree);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    // The order is part of the stored format, so moving, adding or renaming a transferred field
    // must be matched here, together with the indices 13 and 14 used below.
    const std::vector<Field> fields = {
        {"m_RenderMode", "UInt16", 0},        {"m_SortMode", "UInt16", 0},
        {"m_MinParticleSize", "float", 0},    {"m_MaxParticleSize", "float", 0},
        {"m_CameraVelocityScale", "float", 0}, {"m_VelocityScale", "float", 0},
        {"m_LengthScale", "float", 0},        {"m_SortingFudge", "float", 0},
        {"m_NormalDirection", "float", 0},    {"m_RenderAlignment", "int", 0x800000},
        {"m_Pivot", "Vector3f", 0x200000},    {"m_UseCustomVertexStreams", "bool", 0x800000},
        {"m_EnableGPUInstancing", "bool", 0x800000}, {"m_ApplyActiveColorSpace", "bool", 0x800000},
        {"m_VertexStreams", "vector", 0},     {"m_Mesh", "PPtr<Mesh>", 0},
        {"m_Mesh1", "PPtr<Mesh>", 0},         {"m_Mesh2", "PPtr<Mesh>", 0},
        {"m_Mesh3", "PPtr<Mesh>", 0},         {"m_MaskInteraction", "int", 0},
    };
    std::vector<TypeTreeCursor> children;
    for (TypeTreeCursor child = tree.Root().FirstChild(); child; child = child.NextSibling())
        children.push_back(child);
    // Guards the subtraction that follows: both sizes are unsigned, so a tree with too few
    // children would wrap to a huge start index.
    ASSERT_GE(children.size(), fields.size());
    // Counting back from the end skips the fields of the base renderer, so the test doesn't depend
    // on how many of those there are.
    const size_t first = children.size() - fields.size();
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const TypeTreeCursor& child = children[first + i];
        EXPECT_STREQ(child.Name(), fields[i].name);
        EXPECT_STREQ(child.Type(), fields[i].type) << fields[i].name;
        // The mask keeps just the two flag bits used in the table, 0x800000 and 0x200000; other
        // bits on a node are ignored here.
        EXPECT_EQ(child.GetNode().m_MetaFlag & 0xA00000u, fields[i].flags) << fields[i].name;
    }
    EXPECT_TRUE(children[first + 13].GetNode().m_MetaFlag & kMetaAlignBytes) << "the three switches end on a four-byte boundary";
    // Index 14 is m_VertexStreams. Its vector node wraps an Array node, whose first child is the
    // count and whose second is the element, hence the step to the sibling below.
    const TypeTreeCursor array = children[first + 14].FirstChild();
    ASSERT_TRUE(array);
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_STREQ(array.FirstChild().NextSibling().Type(), "UInt8");

    // The streamed form round-trips, the stream list as a count and its bytes.
    const uint8_t streams[] = {0, 3, 12, 22};
    renderer.SetVertexStreams(streams, 4);
    renderer.GetSettings().m_Pivot = Vector3f(0.5f, 0.25f, 2.0f);
    renderer.GetSettings().m_RenderAlignment = 3;
    renderer.SetMaskInteraction(2);
    const std::vector<uint8_t> bytes = WriteBinary(renderer);
    ParticleSystemRenderer& copy = MakeRenderer();
    // Gives the copy a layout before the read. Without this its hash would still be 0 from
    // creation, and the check after the read would prove nothing.
    copy.UpdateVertexLayout(true);
    BinaryReadBytes(copy, bytes);
    EXPECT_EQ(Streams(copy), (std::vector<uint8_t>{0, 3, 12, 22}));
    EXPECT_EQ(copy.GetSettings().m_Pivot.z, 2.0f);
    EXPECT_EQ(copy.GetSettings().m_RenderAlignment, 3);
    EXPECT_EQ(copy.GetMaskInteraction(), 2);
    EXPECT_EQ(copy.GetLayoutHash(), 0u) << "a read asks for a new layout";
    // Writing the copy again compares the whole stored form, including the fields that have no
    // check of their own.
    EXPECT_EQ(WriteBinary(copy), bytes);

    // Older versions: the conversion table, and the clamps after the read.
    struct Conversion
    {
        const char* name;
        OldStoredRenderer stored;
        std::vector<uint8_t> wantStreams;
        bool wantCustom, wantInstancing, wantColorSpace;
        int wantAlignment;
        Vector3f wantPivot;
    };
    // Render mode 4 with a zero pivot: the conversion is expected to set the alignment to 2, which
    // the stretched case with mode 1 must not get.
    OldStoredRenderer meshV3;
    meshV3.version = 3;
    meshV3.m_RenderMode = 4;
    meshV3.streams = {0, 1};
    // Copied after the version and streams are set, so the two cases differ only in render mode
    // and pivot. The non-zero pivot shows that version 3 pivots are halved: (1, -2, 0.5) becomes
    // (0.5, -1, 0.25).
    OldStoredRenderer stretchV3 = meshV3;
    stretchV3.m_RenderMode = 1;
    stretchV3.m_Pivot = Vector3f(1.0f, -2.0f, 0.5f);
    OldStoredRenderer noMaskV2;
    noMaskV2.version = 2;
    OldStoredRenderer maskV1;
    // For version 1 the mask also decides the custom streams switch: mask 1 turns it on, while the
    // default 27 leaves it off.
    maskV1.version = 1;
    maskV1.storesMask = true;
    maskV1.m_VertexStreamMask = 1;
    OldStoredRenderer defaultMaskV1 = maskV1;
    defaultMaskV1.m_VertexStreamMask = 27;
    OldStoredRenderer allBitsV2 = noMaskV2;
    allBitsV2.storesMask = true;
    // 0x3FFF sets the fourteen lowest bits. They expand to 23 ids, so one bit can stand for
    // several streams.
    allBitsV2.m_VertexStreamMask = 0x3FFF;
    OldStoredRenderer v5;
    v5.version = 5;
    v5.streams = {0, 3};
    // These values lie outside the clamps on purpose: the minimum must end at 0 and the direction
    // at 1, while the maximum of 0.2 is valid and must survive.
    v5.m_MinParticleSize = -1.0f;
    v5.m_MaxParticleSize = 0.2f;
    v5.m_NormalDirection = 1.5f;
    OldStoredRenderer tooLong;
    // Sixty ids at the current version: nothing is converted, and the list must be cut to 45 so
    // that the terminator still fits at index 45.
    tooLong.streams = std::vector<uint8_t>(60, 12);
    // The order matters, and id 5 appears twice, because expanding the mask keeps duplicates.
    const std::vector<uint8_t> allBits = {0, 1, 2, 3, 4, 5, 5, 8, 9, 10, 11, 14, 12, 16, 15, 19, 31, 21, 22, 34, 38, 25, 27};
    // Fields missing from the stored data keep the target's defaults unless a conversion changes
    // them. So the version 6 row expects instancing and colour space on, version 5 loses only
    // colour space, and versions 1 to 3 lose both.
    const std::vector<Conversion> conversions = {
        {"version 3 mesh mode", meshV3, {0, 1}, false, false, false, 2, Vector3f(0, 0, 0)},
        {"version 3 stretched", stretchV3, {0, 1}, false, false, false, 0, Vector3f(0.5f, -1.0f, 0.25f)},
        {"version 2 without mask", noMaskV2, {0, 1, 3, 4, 5}, false, false, false, 0, Vector3f(0, 0, 0)},
        {"version 2 every bit", allBitsV2, allBits, false, false, false, 0, Vector3f(0, 0, 0)},
        {"version 1 mask 1", maskV1, {0}, true, false, false, 0, Vector3f(0, 0, 0)},
        {"version 1 default mask", defaultMaskV1, {0, 1, 3, 4, 5}, false, false, false, 0, Vector3f(0, 0, 0)},
        {"version 5", v5, {0, 3}, false, true, false, 0, Vector3f(0, 0, 0)},
        {"a list past 45 ids", tooLong, std::vector<uint8_t>(45, 12), false, true, true, 0, Vector3f(0, 0, 0)},
    };
    for (const Conversion& c : conversions)
    {
        SCOPED_TRACE(c.name);
        // A copy is needed because the table entry is const, while Transfer is a non-const method.
        OldStoredRenderer stored = c.stored;
        TypeTree storedTree;
        GenerateTestTypeTree(stored, storedTree);
        // A new renderer for each row, so that nothing left from the previous read can pass for a
        // default or a converted value.
        ParticleSystemRenderer& target = MakeRenderer();
        SafeReadBytes(target, WriteBinary(stored), storedTree);
        EXPECT_EQ(Streams(target), c.wantStreams);
        // The terminator must follow directly after the last id; for the cut list that is index
        // 45, the last place in the array.
        EXPECT_EQ(target.GetSettings().m_VertexStreams[std::min<size_t>(c.wantStreams.size(), 45)], kRendererListEnd);
        EXPECT_EQ(target.GetSettings().m_UseCustomVertexStreams, c.wantCustom);
        EXPECT_EQ(target.GetEnableGPUInstancing(), c.wantInstancing);
        EXPECT_EQ(target.GetApplyActiveColorSpace(), c.wantColorSpace);
        EXPECT_EQ(target.GetSettings().m_RenderAlignment, c.wantAlignment);
        EXPECT_EQ(target.GetSettings().m_Pivot.x, c.wantPivot.x);
        EXPECT_EQ(target.GetSettings().m_Pivot.y, c.wantPivot.y);
        EXPECT_EQ(target.GetSettings().m_Pivot.z, c.wantPivot.z);
        target.CheckConsistency();
        if (c.stored.m_MinParticleSize < 0.0f)
        {
            EXPECT_EQ(target.GetMinParticleSize(), 0.0f);
            EXPECT_EQ(target.GetMaxParticleSize(), 0.2f);
            EXPECT_EQ(target.GetNormalDirection(), 1.0f);
        }
    }
}

// Follows meshes from their slots to the resolved list. That list is packed, so its index is not
// the slot index once a mesh has been refused.
TEST_F(ParticleSystemRendererMeshes, MeshesResolvePackedAndForgetDeletedOnes)
{
    ParticleSystemRenderer& renderer = MakeRenderer();
    Mesh& first = MakeMesh(4, kMeshChannelPosition);
    Mesh& several = MakeMesh(4, kMeshChannelPosition, 2);
    Mesh& strip = MakeMesh(6, kMeshChannelPosition);
    // A strip 0 1 2 2 3 4 5: its joint gives nothing, odd triangles swap their first two.
    const uint32_t stripIndices[] = {0, 1, 2, 2, 3, 4, 5};
    strip.SetIndices(stripIndices, 7, 0, kPrimitiveTriangleStrip, kMeshIndicesDontCheckRange, 0);
    // Unreadable meshes are accepted outside a frame.
    first.SetIsReadable(false);
    first.SetKeepVertices(false);
    renderer.SetMesh(0, &first);
    renderer.SetMesh(1, &several);
    renderer.SetMesh(2, &strip);
    renderer.SetMesh(3, &first);
    LogCapture log;
    // Slot 1 is refused for its two sub-meshes and the later ones move down: slots 0, 2 and 3
    // become resolved meshes 0, 1 and 2.
    renderer.UpdateMeshes();
    ASSERT_EQ(log.Messages(), std::vector<std::string>{"Particle system meshes will only work with exactly one (1) sub mesh"});
    EXPECT_EQ(renderer.GetResolvedMesh(0), &first);
    EXPECT_EQ(renderer.GetResolvedMesh(1), &strip);
    EXPECT_EQ(renderer.GetResolvedMesh(2), &first);
    EXPECT_EQ(renderer.GetResolvedMesh(3), nullptr);
    EXPECT_EQ(renderer.GetMeshCount(), 4) << "the refused mesh's reference is kept";
    // Asked for by resolved index: the strip was set in slot 2 but now sits at 1.
    const dynamic_array<uint32_t>& triangles = renderer.GetStripTriangles(1);
    // The seven indices form five windows. (0,1,2) is kept, (1,2,2) and (2,2,3) repeat an index
    // and are dropped, (2,3,4) is the fourth and so becomes 3,2,4, and (3,4,5) is kept. Dropped
    // windows still count towards odd and even; otherwise the winding after the joint would flip.
    EXPECT_EQ(std::vector<uint32_t>(triangles.begin(), triangles.end()), (std::vector<uint32_t>{0, 1, 2, 3, 2, 4, 3, 4, 5}));
    EXPECT_TRUE(renderer.GetStripTriangles(0).empty());
    // The bounds join the resolved meshes: the four-vertex mesh ends at x = 3, and the strip's six
    // vertices carry it to 5.
    EXPECT_EQ(renderer.GetMeshBounds().max.x, 5.0f);
    EXPECT_EQ(renderer.GetMeshBounds().min.x, 0.0f);

    // A strip of two indices gives no triangles and reads nothing past its data.
    const uint32_t shortStrip[] = {0, 1};
    strip.SetIndices(shortStrip, 2, 0, kPrimitiveTriangleStrip, kMeshIndicesDontCheckRange, 0);
    // The triangles are expanded during this call, so new indices on a mesh show up only after it
    // has run again.
    renderer.UpdateMeshes();
    EXPECT_TRUE(renderer.GetStripTriangles(1).empty());

    // Deleting the mesh held in slots 0 and 2 clears both.
    const InstanceID firstID = first.GetInstanceID();
    // The id is taken first, because the reference is dead after this line. The resolved list is
    // not packed again: the strip stays at 1 with empty places around it. Both slots that held the
    // mesh are emptied, so the count falls from 4 to 2 and the refused mesh is still counted.
    DestroyObjectImmediately(&first);
    EXPECT_EQ(Object::IDToPointer(firstID), nullptr);
    EXPECT_EQ(renderer.GetResolvedMesh(0), nullptr);
    EXPECT_EQ(renderer.GetResolvedMesh(1), &strip);
    EXPECT_EQ(renderer.GetResolvedMesh(2), nullptr);
    EXPECT_EQ(renderer.GetMeshCount(), 2);
}

// Drives the callbacks in the order a device goes through: none present, started, cleaned up, then
// replaced by a second one. The state table is static, so it outlives each device and must be
// emptied before that device goes.
TEST_F(ParticleSystemRendererSettings, MaskStencilStatesAreRemadeAfterADeviceReset)
{
    CallbackArray<>& recreate = GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks);
    CallbackArray<>& cleanup = GetGfxDeviceCallbackList(kGfxDeviceResourceCleanupCallbacks);
    CallbackArray<>& graphicsStarted = GetGlobalCallbacks().initEngineGraphics;
    ASSERT_TRUE(graphicsStarted.IsRegistered(&ParticleSystemRenderer::CreateMaskStencilStates));
    ASSERT_TRUE(recreate.IsRegistered(&ParticleSystemRenderer::CreateMaskStencilStates));
    ASSERT_TRUE(cleanup.IsRegistered(&ParticleSystemRenderer::ReleaseMaskStencilStates));
    // Compares the static table with what the current device returns for the same description.
    // Values outside 0 to 2 must give null instead of reading beyond the table.
    auto expectTable = [](const char* when, bool made) {
        for (int32_t interaction = 0; interaction < 3; ++interaction)
        {
            const DeviceStencilState* state = ParticleSystemRenderer::GetMaskStencilState(interaction);
            // The device hands out one state per description, so a made entry is the device's own.
            EXPECT_EQ(state, made ? CreateSpriteMaskStencilState(interaction) : nullptr) << when << ", interaction " << interaction;
        }
        EXPECT_EQ(ParticleSystemRenderer::GetMaskStencilState(3), nullptr) << when;
        EXPECT_EQ(ParticleSystemRenderer::GetMaskStencilState(-1), nullptr) << when;
    };

    // Without a device nothing is made and nothing is touched.
    cleanup.Invoke();
    // The clean-up just before empties whatever the table held, so the nulls below show that this
    // call made nothing.
    recreate.Invoke();
    expectTable("without a device", false);
    {
        RecordingGfxDevice first;
        GfxDeviceScope scope(first);
        ParticleSystemRenderer::CreateMaskStencilStates();
        expectTable("made at graphics start", true);
        EXPECT_NE(ParticleSystemRenderer::GetMaskStencilState(1), ParticleSystemRenderer::GetMaskStencilState(2));
        // Run inside the block while the device still exists; after it the table must hold no
        // pointers into that device.
        cleanup.Invoke();
        expectTable("after the first device's clean-up", false);
    }
    {
        // The reset device's states, not the gone device's.
        RecordingGfxDevice second;
        GfxDeviceScope scope(second);
        recreate.Invoke();
        expectTable("after the device recreated its resources", true);
        cleanup.Invoke();
        expectTable("after the second device's clean-up", false);
    }

    // The class clean-up takes out the device callbacks; graphics start keeps its single entry.
    const uint32_t startCount = graphicsStarted.GetCount();
    ParticleSystemRenderer::StaticCleanup();
    EXPECT_FALSE(recreate.IsRegistered(&ParticleSystemRenderer::CreateMaskStencilStates));
    EXPECT_FALSE(cleanup.IsRegistered(&ParticleSystemRenderer::ReleaseMaskStencilStates));
    EXPECT_TRUE(graphicsStarted.IsRegistered(&ParticleSystemRenderer::CreateMaskStencilStates));
    EXPECT_EQ(graphicsStarted.GetCount(), startCount);
    // The lists are shared by the whole process, so the entries that StaticCleanup removed are put
    // back. Without them the opening asserts would fail if this test ran again in the same
    // process.
    recreate.Register(&ParticleSystemRenderer::CreateMaskStencilStates);
    cleanup.Register(&ParticleSystemRenderer::ReleaseMaskStencilStates);
    ParticleSystemRenderer::RegisterRendererTypeCallbacks();
}

TEST_F(ParticleSystemRendererSettings, RenderingAllowedThroughTheRendererKeepsItsEffect)
{
    ParticleSystemRenderer& renderer = MakeRenderer();
    // The calls go through the base class reference, so this checks that the derived effect is
    // reached from code that knows only Renderer.
    Renderer& base = renderer;
    // The sequence covers a switch in both directions, and a second switch off after having been
    // on.
    for (bool allowed : {false, true, false})
    {
        base.SetRenderingAllowed(allowed);
        EXPECT_EQ(renderer.GetRenderingAllowed(), allowed);
        if (!allowed)
        {
            EXPECT_FALSE(renderer.IsInScene());
        }
    }
    base.SetRenderingAllowed(true);
}

// A renderer with a particle system beside it that does not play on awake and emits nothing.
class ParticleRendererVisibility : public ParticleSystemTestObjects
{
protected:
    void SetUp() override { m_SavedTime = GetTimeManager().GetCurTime(); }
    void TearDown() override
    {
        // The frame time is global, so it is restored here even when a test stops early at a
        // failed assert.
        GetTimeManager().SetFrameTime(m_SavedTime);
        ParticleSystemTestObjects::TearDown();
    }
    ParticleSystem& MakeSystem() { return Make("Embers", "ParticleSystemRenderer"); }
    static Renderer& RendererOf(ParticleSystem& system) { return *system.GetGameObject().QueryComponent<ParticleSystemRenderer>(); }

    double m_SavedTime = 0.0;
};

// Walks one system through the culling rules. It is culled only while playing, with
// supportsProcedural set and invalidateProcedural clear; each condition is broken in turn before
// they hold together. The two flags are written straight into the state to force each case.
TEST_F(ParticleRendererVisibility, UnseenSystemsAreCulledAndResumeOrClearWhenSeen)
{
    ParticleSystem& system = MakeSystem();
    Renderer& renderer = RendererOf(system);
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_EQ(static_cast<ParticleSystemRenderer&>(renderer).GetParticleSystem(), &system);
    ParticleSystemManager& manager = Manager();
    ParticleSystemState& state = system.GetState();
    GetTimeManager().SetFrameTime(10.0);
    // A stopped system is not culled, so a later Play finds no flag left from then.
    state.supportsProcedural = true;
    state.invalidateProcedural = false;
    renderer.BecameInvisible();
    EXPECT_FALSE(state.culled);
    system.Play();
    ASSERT_TRUE(manager.IsListed(&system));

    // A system whose span needs the stepped update keeps updating while unseen.
    state.supportsProcedural = false;
    renderer.BecameInvisible();
    EXPECT_FALSE(state.culled);
    state.supportsProcedural = true;
    // The opposite of the case above: the procedural path is supported but invalidated, and that
    // alone must also prevent culling.
    state.invalidateProcedural = true;
    renderer.BecameInvisible();
    EXPECT_FALSE(state.culled);

    state.invalidateProcedural = false;
    renderer.BecameInvisible();
    EXPECT_TRUE(state.culled);
    EXPECT_EQ(state.cullTime, 10.0);
    // Culling takes the system off the manager's list, so it must be listed again on resuming.
    EXPECT_FALSE(manager.IsListed(&system));
    // Time moves on before the repeated call, so a cull time that was wrongly overwritten would
    // read 11 and not 10.
    GetTimeManager().SetFrameTime(11.0);
    renderer.BecameInvisible();
    EXPECT_EQ(state.cullTime, 10.0) << "a culled system keeps the time it was culled at";

    // Looping: its particles could still live, so the cycle resumes.
    system.GetSettings().looping = true;
    renderer.BecameVisible();
    EXPECT_FALSE(state.culled);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(manager.IsListed(&system));

    // One-shot: cycle and lifetime ran out while unseen, so it ends stopped and empty.
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 1.0f;
    renderer.BecameInvisible();
    ASSERT_TRUE(state.culled);
    // The system was culled at 11 with a length of 1 second, so nine unseen seconds are well past
    // its end.
    GetTimeManager().SetFrameTime(20.0);
    EXPECT_FALSE(system.IsAlive());
    renderer.BecameVisible();
    EXPECT_FALSE(state.culled);
    EXPECT_EQ(state.playState, kPlayStateStopped);
    // Ending this way also marks the system to start afresh, rather than carry on from its old
    // time, at the next Play.
    EXPECT_TRUE(state.needRestart);
    EXPECT_FALSE(manager.IsListed(&system));

    // Seen without having been culled: nothing changes.
    renderer.BecameVisible();
    EXPECT_EQ(state.playState, kPlayStateStopped);
}

TEST_F(ParticleRendererVisibility, RenderingAllowedSwitchesTheSystemsTransformInterest)
{
    ParticleSystem& system = MakeSystem();
    Renderer& renderer = RendererOf(system);
    system.Play();
    // Playing is what gives the system its interest in transform changes; without this the first
    // switch off would have nothing to remove.
    ASSERT_TRUE(system.HasTransformInterest());
    for (bool allowed : {false, true, false})
    {
        renderer.SetRenderingAllowed(allowed);
        EXPECT_EQ(system.HasTransformInterest(), allowed);
        EXPECT_EQ(renderer.GetRenderingAllowed(), allowed);
    }
    renderer.SetRenderingAllowed(true);
}

// Each entry of d describes one vertex channel: the high byte is the number of components and the
// low byte the format. So 0x300 is three floats, 0x402 four components of format 2, and 0 an
// absent channel.
TEST_F(ParticleVertexLayout, LayoutsFollowTheStreamListAndTheMesh)
{
    ParticleSystemRenderer& renderer = MakeRenderer();
    uint16_t d[14];
    const uint32_t hash = renderer.UpdateVertexLayout(false, d);
    EXPECT_NE(hash, 0u);
    // Position 12, normal 12, colour 4 and UV0 8 bytes make 36.
    EXPECT_EQ(renderer.GetVertexStride(), 36);
    EXPECT_EQ(d[0], 0x300);
    EXPECT_EQ(d[1], 0x300);
    EXPECT_EQ(d[3], 0x402);
    EXPECT_EQ(d[4], 0x200);
    EXPECT_EQ(d[5], 0);
    EXPECT_NE(renderer.GetVertexFormat(), nullptr);
    EXPECT_EQ(renderer.UpdateVertexLayout(false), hash) << "kept while the hash stands";

    // Mesh mode, not instanced: the mesh's channels give the list.
    renderer.SetEnableGPUInstancing(false);
    renderer.SetRenderMode(kParticleRenderModeMesh);
    // Changing these settings resets the hash to 0, which makes the next update build a new layout
    // instead of keeping the old one.
    EXPECT_EQ(renderer.GetLayoutHash(), 0u);
    Mesh& mesh = MakeMesh(3, kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTangent | kMeshChannelTexCoord0 | (kMeshChannelTexCoord0 << 1));
    renderer.SetMesh(0, &mesh);
    // Must precede the layout update, since the channels are taken from the resolved meshes.
    renderer.UpdateMeshes();
    const uint32_t meshHash = renderer.UpdateVertexLayout(false, d);
    EXPECT_NE(meshHash, hash);
    // Id 3, the colour, is in the list although the mesh has no colour channel.
    EXPECT_EQ(Streams(renderer, true), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
    // Position 12, normal 12, tangent 16, colour 4, UV0 8 and 16 for the four floats of the next
    // channel make 68.
    EXPECT_EQ(renderer.GetVertexStride(), 68);
    EXPECT_EQ(d[4], 0x200);
    EXPECT_EQ(d[5], 0x400);

    // Custom lists: packed streams run on across texture coordinates; an unknown id is logged once
    // per call and laid out as absent; a last channel may hold fewer than four floats.
    renderer.SetRenderMode(kParticleRenderModeBillboard);
    renderer.GetSettings().m_UseCustomVertexStreams = true;
    struct Case
    {
        std::vector<uint8_t> list;
        uint16_t stride;
        std::vector<uint16_t> texCoords;
        int errors;
    };
    // In the first row position and colour take 16 bytes. The other streams total six floats, of
    // which four fill the first texture coordinate and two run on into the next: 16 + 24 = 40. Id
    // 60 in the second row adds no bytes, only an error. In the third row id 12 is a single float:
    // 12 + 4 = 16.
    const std::vector<Case> cases = {
        {{0, 3, 4, 21, 10}, 40, {0x400, 0x200}, 0},
        {{0, 3, 4, 60, 21, 10}, 40, {0x400, 0x200}, 1},
        {{0, 12}, 16, {0x100}, 0},
        {{0, 26, 4}, 36, {0x400, 0x200}, 0},
    };
    for (const Case& c : cases)
    {
        renderer.SetVertexStreams(c.list.data(), c.list.size());
        // Made anew for each case, so the error count covers this one layout update.
        LogCapture log;
        renderer.UpdateVertexLayout(false, d);
        EXPECT_EQ(renderer.GetVertexStride(), c.stride);
        for (size_t t = 0; t < c.texCoords.size(); ++t)
            EXPECT_EQ(d[4 + t], c.texCoords[t]) << t;
        // The channel after the last expected one must be empty, which catches a list that spreads
        // too far.
        EXPECT_EQ(d[4 + c.texCoords.size()], 0);
        EXPECT_EQ(int(log.Entries().size()), c.errors);
        if (c.errors != 0)
        {
            EXPECT_EQ(log.Entries()[0].message, "Unexpected Particle System vertex stream (60)");
        }
    }
}

// The OpenGL ES device on Mesa reports the two capabilities the layout and the mesh particles read
// (instance records from buffers need vertex-stage storage blocks, so ES 3.0 has none), and makes the
// declaration of a renderer's layout itself.
TEST_F(ParticleVertexLayout, TheOpenGLESDeviceOnMesaSetsTheCapsAndDeclaresTheLayout)
{
    ParticleSystemRenderer& renderer = MakeRenderer();
    renderer.UpdateVertexLayout(true);
    const MeshVertexFormat* format = renderer.GetVertexFormat();
    ASSERT_NE(format, nullptr);
    VertexChannelsInfo expected;
    // Each entry gives stream, byte offset, format and component count; the offsets run on without
    // gaps, from 0 to 12, 24 and 28.
    expected.channels[0] = {0, 0, 0, 3};
    expected.channels[1] = {0, 12, 0, 3};
    expected.channels[3] = {0, 24, 2, 4};
    expected.channels[4] = {0, 28, 0, 2};
    EXPECT_TRUE(format->GetLayout() == expected) << "position, normal, colour and UV0 in one 36-byte stream";
    for (int api : {int(kZelkoApiOpenGLES3), int(kZelkoApiOpenGLES3) + 1})
    {
        MesaDevice device(api);
        ASSERT_NE(device.device, nullptr) << device.log.Text();
        const GraphicsCaps& caps = GraphicsCaps::Instance();
        EXPECT_TRUE(caps.has32BitIndices) << api;
        EXPECT_EQ(caps.hasInstanceDataFromBuffers, api != kZelkoApiOpenGLES3) << api;
        // The const_cast is needed because GetVertexFormat returns a const pointer and this method
        // is not const.
        VertexDeclaration* declaration = const_cast<MeshVertexFormat*>(format)->GetVertexDeclaration(*device, format->GetAvailableChannels());
        ASSERT_NE(declaration, nullptr) << api;
        // Pointer equality: asking the device directly for the same layout must give the very same
        // declaration.
        EXPECT_EQ(declaration, device->GetVertexDeclaration(expected)) << api;
        // The format outlives both devices, so declarations are dropped while the device that made
        // them still exists; the next turn then asks its own device.
        MeshVertexFormatManager::ForgetVertexDeclarations();
    }
}

// Checks the batch in two ways: expanded, where mesh vertices are multiplied by particles and the
// index size sets the limit, and instanced, where each particle takes one record in a buffer that
// is reused.
TEST_F(ParticleVertexLayout, MeshParticlesFitUnderTheVertexLimit)
{
    // The device flags the test changes come back whatever it finds.
    struct CapsGuard
    {
        // Declared first, because the two saved flags below are initialised through it and members
        // are initialised in order of declaration.
        GraphicsCaps& caps = GraphicsCaps::Instance();
        const bool had32 = caps.has32BitIndices;
        const bool hadBufferReads = caps.hasInstanceDataFromBuffers;
        ~CapsGuard()
        {
            caps.has32BitIndices = had32;
            caps.hasInstanceDataFromBuffers = hadBufferReads;
        }
    } guard;
    GraphicsCaps& caps = guard.caps;
    ParticleSystemRenderer& renderer = MakeRenderer();
    renderer.SetEnableGPUInstancing(false);
    renderer.SetRenderMode(kParticleRenderModeMesh);
    Mesh& mesh = MakeMesh(300, kMeshChannelPosition);
    renderer.SetMesh(0, &mesh);
    renderer.UpdateMeshes();
    ParticleSystemParticles particles(kMemParticles);
    particles.Resize(300);
    MeshParticleList list;
    // A copy of the settings that PrepareMeshParticles writes into, as the record stride read from
    // it further down shows.
    ParticleRenderSettings jobSettings = renderer.GetSettings();

    caps.has32BitIndices = false;
    {
        LogCapture log;
        // Returns true even though particles are dropped: a shortened batch is still drawn.
        EXPECT_TRUE(renderer.PrepareMeshParticles(list, particles, 0, jobSettings));
        ASSERT_EQ(log.Messages(),
                  std::vector<std::string>{"Mesh particle system has too many vertices - some particles will be ignored (90000 exceeds limit of 65535)"});
    }
    EXPECT_EQ(list.meshCount, 1);
    // 65535 / 300 is 218.45, so 218 whole particles fit with 65400 vertices; one more would need
    // 65700.
    EXPECT_EQ(list.particleCount, 218u);
    EXPECT_EQ(list.totalVertexCount, 218u * 300u);
    EXPECT_EQ(list.totalIndexCount, 218u * 3u);
    EXPECT_EQ(list.indexFormat, 0);

    // With 32-bit indices everything fits, in 32-bit indices; a strip needs them and is refused
    // without them.
    caps.has32BitIndices = true;
    EXPECT_TRUE(renderer.PrepareMeshParticles(list, particles, 0, jobSettings));
    EXPECT_EQ(list.particleCount, 300u);
    EXPECT_EQ(list.indexFormat, kIndexFormat32);
    const uint32_t stripIndices[] = {0, 1, 2, 3};
    mesh.SetIndices(stripIndices, 4, 0, kPrimitiveTriangleStrip, kMeshIndicesDontCheckRange, 0);
    // Resolves the mesh again so that the renderer sees the strip instead of the earlier triangle
    // list.
    renderer.UpdateMeshes();
    caps.has32BitIndices = false;
    {
        LogCapture log;
        EXPECT_FALSE(renderer.PrepareMeshParticles(list, particles, 0, jobSettings));
    }
    caps.has32BitIndices = guard.had32;

    // Instanced: eligible only with the device's buffer reads, a material and its shader asking
    // for instancing; the default list 0, 3, 9 gives 56-byte records and 4 custom bytes; the
    // buffer is kept while large enough.
    Shader* shader = CreateObject<Shader>();
    m_Objects.insert(m_Objects.begin(), shader->GetInstanceID());
    Material* material = Material::CreateFromShader(shader, 0);
    m_Objects.insert(m_Objects.begin(), material->GetInstanceID());
    renderer.SetMaterial(material, 0);
    renderer.SetEnableGPUInstancing(true);
    // The conditions are switched one at a time: first the device flag is missing, then everything
    // is present, then only the material refuses.
    caps.hasInstanceDataFromBuffers = false;
    material->SetEnableInstancingVariants(true);
    EXPECT_FALSE(renderer.CanUseInstancing());
    caps.hasInstanceDataFromBuffers = true;
    EXPECT_TRUE(renderer.CanUseInstancing());
    material->SetEnableInstancingVariants(false);
    EXPECT_FALSE(renderer.CanUseInstancing());
    material->SetEnableInstancingVariants(true);
    // Built again now that instancing is on, because the active list decides the size of the
    // instance records.
    renderer.UpdateVertexLayout(true);
    EXPECT_EQ(Streams(renderer, true), (std::vector<uint8_t>{0, 3, 9}));
    particles.Resize(100);
    ASSERT_TRUE(renderer.PrepareMeshParticles(list, particles, 0, jobSettings));
    EXPECT_TRUE(list.instanced);
    EXPECT_EQ(list.instanceStride, 56u);
    EXPECT_EQ(list.meshes[0].instanceCount, 100u);
    EXPECT_EQ(jobSettings.streamRecordStride, 4);
    const ComputeBuffer* buffer = renderer.GetInstanceBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetCount(), 100u);
    EXPECT_EQ(buffer->GetStride(), 56u);
    particles.Resize(80);
    renderer.PrepareMeshParticles(list, particles, 0, jobSettings);
    EXPECT_EQ(renderer.GetInstanceBuffer(), buffer);
    // Eighty particles fit into the buffer for 100, so it keeps its full size; the count is
    // capacity, not particles in use.
    EXPECT_EQ(renderer.GetInstanceBuffer()->GetCount(), 100u);
    particles.Resize(120);
    renderer.PrepareMeshParticles(list, particles, 0, jobSettings);
    // 120 doesn't fit, so a buffer of exactly 120 records is made. The earlier buffer pointer must
    // not be used from here on, which is why it is fetched again below.
    EXPECT_EQ(renderer.GetInstanceBuffer()->GetCount(), 120u);

    // Destroying the renderer frees its buffer: it leaves the list of compute buffers.
    const auto listed = [](const ComputeBuffer* wanted) {
        // Walks the global list comparing addresses only, so it may be asked about a buffer that
        // has already been freed.
        for (const ComputeBuffer* b = ComputeBuffer::GetFirst(); b != nullptr; b = b->GetNext())
            if (b == wanted)
                return true;
        return false;
    };
    const ComputeBuffer* last = renderer.GetInstanceBuffer();
    ASSERT_TRUE(listed(last));
    // The renderer reference is dead after this; TearDown skips the object because its id no
    // longer resolves.
    DestroyObjectImmediately(&renderer.GetGameObject());
    EXPECT_FALSE(listed(last));
}
