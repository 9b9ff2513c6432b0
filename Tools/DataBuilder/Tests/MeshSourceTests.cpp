// Mesh sources in the data: the fields the builder stores for a ".mesh" description read back as
// the mesh the description makes, and a content build takes a mesh only in a field that holds a
// mesh.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/MeshSource.h"
#include "Tools/DataBuilder/TypeTreeJson.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

namespace fs = std::filesystem;

// The same description goes two ways: MakeMesh gives the expected arrays directly, while
// MakeMeshFields, EncodeStoredData and ReadObjectBytes take it through the stored form into a live
// Mesh. Any field that is misnamed, misplaced or converted wrongly on the second way shows up as a
// difference.
TEST(MeshSource, StoredFieldsReadBackAsTheMeshTheDescriptionMakes)
{
    const char* descriptions[] = {
        R"({"kind": "box", "size": [1, 2, 3]})",
        R"({"kind": "sphere", "radius": 0.5, "segments": 24, "rings": 12})",
        R"({"kind": "capsule", "radius": 0.25, "height": 2, "segments": 8, "rings": 4})",
        R"({"kind": "plane", "size": [4, 6], "cells": 3})",
    };
    ClassLayouts layouts;
    // The layout's type tree decides which fields are encoded and in what order, so it must be the
    // one for Mesh.
    const ClassLayout* layout = layouts.Of(Mesh::GetTypeStatic());
    ASSERT_NE(layout, nullptr);
    for (const char* text : descriptions)
    {
        SCOPED_TRACE(text);
        JSONDocument description;
        ParseJSON(description, text);
        GeneratedMesh made;
        core::string error;
        ASSERT_TRUE(MakeMesh(description, made, error)) << error.c_str();
        JSONDocument fields;
        // The document must be an object before members can be added to it, and the values are
        // made with its own allocator so that they live as long as it does.
        fields.SetObject();
        ASSERT_TRUE(MakeMeshFields(description, "Shape", layouts, fields, fields.GetAllocator(), error)) << error.c_str();
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        dynamic_array<EncodedReference> references(kMemTempAlloc);
        ASSERT_TRUE(EncodeStoredData(layout->tree, fields, bytes, references, error)) << error.c_str();

        Mesh* mesh = CreateObject<Mesh>();
        // Capturing starts before the bytes are read, so a complaint raised during reading fails
        // the test even if the mesh looks right afterwards.
        LogCapture log;
        ReadObjectBytes(*mesh, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        EXPECT_STREQ(mesh->GetName(), "Shape");
        // The made arrays are flat: three floats a vertex for positions and normals, two for UVs.
        // Vertex 2 starts at float 6 of the positions and float 4 of the UVs.
        const size_t vertexCount = made.positions.size() / 3;
        ASSERT_EQ(mesh->GetVertexCount(), vertexCount);
        // Sizes are asserted before the loop, which indexes all of these arrays by the same vertex
        // number.
        ASSERT_EQ(MeshNormals(*mesh).size(), vertexCount);
        ASSERT_EQ(MeshUV0(*mesh).size(), vertexCount);
        EXPECT_TRUE(MeshColors(*mesh).empty()) << "no colours are made, so none are stored";
        const AABB& bounds = mesh->GetLocalAABB();
        for (size_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f position(made.positions[v * 3], made.positions[v * 3 + 1], made.positions[v * 3 + 2]);
            EXPECT_EQ(MeshPositions(*mesh)[v], position) << v;
            EXPECT_EQ(MeshNormals(*mesh)[v], Vector3f(made.normals[v * 3], made.normals[v * 3 + 1], made.normals[v * 3 + 2])) << v;
            EXPECT_EQ(MeshUV0(*mesh)[v], Vector2f(made.uvs[v * 2], made.uvs[v * 2 + 1])) << v;
            // Bounds are a centre and half sizes, so a vertex is inside when its distance from the
            // centre is no more than the extent on each axis. The 1e-5 allows for rounding in the
            // stored centre and extent.
            const Vector3f offset = Abs(position - bounds.m_Center);
            EXPECT_TRUE(offset.x <= bounds.m_Extent.x + 1e-5f && offset.y <= bounds.m_Extent.y + 1e-5f &&
                        offset.z <= bounds.m_Extent.z + 1e-5f)
                << "vertex " << v << " inside the stored bounds";
        }
        // Without "subMeshes" in the description the mesh has a single range, which must hold
        // every index in the order made.
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(MeshTriangles(*mesh, 0), std::vector<uint32_t>(made.indices.begin(), made.indices.end()));
        DeleteObject(mesh);
    }
}

// A mesh goes into the fields that hold one (mesh filters, mesh colliders, a mesh renderer's extra
// streams) and nowhere else;
// a broken mesh source fails the build naming the source.
TEST(MeshSource, AContentBuildTakesAMeshOnlyWhereAFieldHoldsAMesh)
{
    // The components text is pasted into the "components" array of the scene's one object, so a
    // case may list several components separated by commas.
    struct Case
    {
        const char* components;
        const char* message; // null: the build succeeds
    };
    // The expected messages name the field, with its element for an array (m_Materials[0]), and
    // both the type given and the type held. Naming a part with "#part" fails as an unknown asset,
    // not as a type mismatch.
    const Case cases[] = {
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Tri.mesh"}}, {"class": "MeshCollider", "fields": {"m_Mesh": "Meshes/Tri.mesh"}})",
         nullptr},
        {R"({"class": "MeshRenderer", "fields": {"m_AdditionalVertexStreams": "Meshes/Tri.mesh"}})", nullptr},
        {R"({"class": "SphereCollider", "fields": {"m_Material": "Meshes/Tri.mesh"}})",
         "m_Material: \"Meshes/Tri.mesh\" is a Mesh, the field holds a PhysicMaterial"},
        {R"({"class": "MeshRenderer", "fields": {"m_Materials": ["Meshes/Tri.mesh"]}})",
         "m_Materials[0]: \"Meshes/Tri.mesh\" is a Mesh, the field holds a Material"},
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Tri.mesh#part"}})", "is no asset this build can write"},
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Cone.mesh"}})", "no mesh kind is named \"cone\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.components);
        // Each case builds in a folder of its own, so neither sources nor output of one case reach
        // the next.
        TemporaryFolder sources("meshes");
        const fs::path content = fs::path(sources.Path()) / "Assets/Content";
        // The scene list, the three managers and one scene are the content these builds start
        // from; the accepted cases show that it is enough, so a refusal comes from the case's own
        // component.
        WriteText(content / "Scenes.list", "Scenes/A.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        // The shape is a box despite its name; what the cases depend on is that the asset is a
        // mesh.
        WriteText(content / "Meshes/Tri.mesh", R"({"kind": "box", "size": [1, 1, 1]})");
        // Every mesh source is made at each build, so the broken one is written for its own case.
        if (std::string(c.components).find("Cone") != std::string::npos)
            WriteText(content / "Meshes/Cone.mesh", R"({"kind": "cone"})");
        WriteText(content / "Scenes/A.scene", std::string(R"({"objects": [{"name": "Level", "components": [)") + c.components + "]}]}");
        // BuildDataFolder returns only success or failure, so the reason can be checked only
        // through the log, captured from before the build.
        LogCapture log;
        const bool built = BuildDataFolder(core::string((sources.Path() + "/Assets").c_str()), core::string((sources.Path() + "/Data").c_str()));
        // Accepted cases must leave the loop body here, because searching the log for a null
        // message would be undefined behaviour.
        if (c.message == nullptr)
        {
            EXPECT_TRUE(built) << log.Text();
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
}

// A description's colour goes to every vertex and its faces are cut into the index ranges it asks
// for, whole triangles in order; colours and counts out of range fail with the field named.
TEST(MeshSource, AColourAndSubMeshesOfADescriptionAreStored)
{
    // Runs the path from description to live Mesh once more, for the two optional members, then
    // checks that MakeMesh itself refuses bad values of them.
    ClassLayouts layouts;
    const ClassLayout* layout = layouts.Of(Mesh::GetTypeStatic());
    ASSERT_NE(layout, nullptr);
    JSONDocument description;
    // Five ranges do not divide the box's twelve triangles evenly, so the test also fixes where
    // the remainder goes.
    ParseJSON(description, R"({"kind": "box", "size": [1, 1, 1], "color": [1, 0.5, 0, 0.25], "subMeshes": 5})");
    GeneratedMesh made;
    core::string error;
    ASSERT_TRUE(MakeMesh(description, made, error)) << error.c_str();
    JSONDocument fields;
    fields.SetObject();
    ASSERT_TRUE(MakeMeshFields(description, "Painted", layouts, fields, fields.GetAllocator(), error)) << error.c_str();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    dynamic_array<EncodedReference> references(kMemTempAlloc);
    ASSERT_TRUE(EncodeStoredData(layout->tree, fields, bytes, references, error)) << error.c_str();
    Mesh* mesh = CreateObject<Mesh>();
    ReadObjectBytes(*mesh, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const dynamic_array<ColorRGBA32> colors = MeshColors(*mesh);
    ASSERT_EQ(colors.size(), mesh->GetVertexCount());
    // Channels are rounded to the nearest byte: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 =
    // 63.75 becomes 64, where cutting off the fraction would give 127 and 63.
    for (const ColorRGBA32& c : colors)
        EXPECT_EQ(c, ColorRGBA32(255, 128, 0, 64));
    ASSERT_EQ(mesh->GetSubMeshCount(), 5u);
    // The sizes agree with cuts at 12 * s / 5 rounded down, that is at 0, 2, 4, 7, 9 and 12. Sizes
    // differ by at most one and no range is empty.
    const uint32_t triangles[] = {2, 2, 3, 2, 3}; // twelve triangles in five ranges
    std::vector<uint32_t> all;
    for (size_t s = 0; s < 5; ++s)
    {
        const std::vector<uint32_t> part = MeshTriangles(*mesh, s);
        EXPECT_EQ(part.size(), triangles[s] * 3u) << s;
        // The ranges joined in order must equal the made index list, so no triangle is lost,
        // repeated, reordered or split between two ranges.
        all.insert(all.end(), part.begin(), part.end());
    }
    EXPECT_EQ(all, std::vector<uint32_t>(made.indices.begin(), made.indices.end()));
    DeleteObject(mesh);

    struct Case
    {
        const char* description;
        const char* message;
    };
    // Covers a colour with too few channels, a channel above 1, a count of zero, and more ranges
    // than triangles: a plane without "cells" has 2 triangles, so a third range would be empty.
    const Case refused[] = {
        {R"({"kind": "box", "color": [1, 1, 1]})", "\"color\" must be an array of 4 numbers from 0 to 1"},
        {R"({"kind": "box", "color": [1, 1, 2, 1]})", "\"color\" must be an array of 4 numbers from 0 to 1"},
        {R"({"kind": "box", "subMeshes": 0})", "subMeshes"},
        {R"({"kind": "plane", "subMeshes": 3})", "\"subMeshes\" asks for 3 index ranges of a shape of 2 triangles"},
    };
    for (const Case& c : refused)
    {
        JSONDocument bad;
        ParseJSON(bad, c.description);
        GeneratedMesh unused;
        core::string message;
        EXPECT_FALSE(MakeMesh(bad, unused, message)) << c.description;
        EXPECT_NE(std::string(message.c_str()).find(c.message), std::string::npos) << message.c_str();
    }
}

// A mesh a collider names stays readable with that collider's usage bit; a mesh only drawn is
// stored unreadable.
TEST(MeshSource, OnlyMeshesCollidersCookFromStayReadable)
{
    // Floor is named by two colliders, one without "m_Convex" and one, on a child object, with it.
    // Its usage must therefore combine both bits, which also shows that children are searched. The
    // flag is written once as true and once as 1, and both must count as convex.
    JSONDocument scene;
    ParseJSON(scene, R"({"objects": [{"name": "Level", "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Drawn.mesh"}},
        {"class": "MeshCollider", "fields": {"m_Mesh": "Meshes/Floor.mesh"}}],
        "children": [{"name": "Rock", "components": [{"class": "MeshCollider", "fields": {"m_Mesh": "Meshes/Rock.mesh", "m_Convex": true}},
                                                      {"class": "MeshCollider", "fields": {"m_Mesh": "Meshes/Floor.mesh", "m_Convex": 1}}]}]}]})");
    // A mesh filter names this mesh, but only colliders add usage bits, so the result is zero.
    EXPECT_EQ(MeshColliderUsageOf(scene, "Meshes/Drawn.mesh"), 0u);
    EXPECT_EQ(MeshColliderUsageOf(scene, "Meshes/Floor.mesh"), uint32_t(Mesh::kMeshUsageTriangleCollision | Mesh::kMeshUsageConvexCollision));
    EXPECT_EQ(MeshColliderUsageOf(scene, "Meshes/Rock.mesh"), uint32_t(Mesh::kMeshUsageConvexCollision));

    ClassLayouts layouts;
    JSONDocument description;
    ParseJSON(description, R"({"kind": "box"})");
    // One usage of zero and one with a bit set cover both outcomes: readable must follow from
    // whether any bit is set.
    for (uint32_t usage : {0u, uint32_t(Mesh::kMeshUsageTriangleCollision)})
    {
        JSONDocument fields;
        fields.SetObject();
        core::string error;
        ASSERT_TRUE(MakeMeshFields(description, "Box", layouts, fields, fields.GetAllocator(), error, usage)) << error.c_str();
        // Both members are confirmed before they are looked up by name, since a lookup needs the
        // member to exist.
        ASSERT_TRUE(fields.HasMember("m_IsReadable") && fields.HasMember("m_MeshUsageFlags"));
        const JSONValue& readable = fields["m_IsReadable"];
        ASSERT_TRUE(readable.IsBool() || readable.IsInt());
        // The flag may be stored as a bool or as an integer, so either form is reduced to true or
        // false before comparing.
        EXPECT_EQ(readable.IsBool() ? readable.GetBool() : readable.GetInt() != 0, usage != 0) << usage;
        ASSERT_TRUE(fields["m_MeshUsageFlags"].IsInt());
        // The bits must be stored exactly as passed in, not just as a sign that some collider uses
        // the mesh.
        EXPECT_EQ(fields["m_MeshUsageFlags"].GetInt(), int(usage));
    }
}
