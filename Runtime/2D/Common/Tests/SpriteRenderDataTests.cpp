// A sprite's render data: defaults, copy-on-write geometry, its stored form and the two older
// forms it converts (loose vertex and index lists; skin weights beside the vertices), and the
// geometry checks that keep undrawable stored geometry from being drawn.
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
// A quad of four vertices with positions and first texture coordinates, two triangles.
void MakeSpriteQuad(SpriteRenderData& data)
{
    // Asking for writable mesh data first gives this object a record of its own if another holder
    // shares it, so refilling the quad never alters geometry held elsewhere.
    SharedMeshData& mesh = data.GetWritableMeshData();
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    mesh.m_VertexData.Resize(4, mask, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    // Bit 0 of v gives x and bit 1 gives y, so vertex 1 is (1, 0), vertex 2 is (0, 1) and vertex 3
    // is (1, 1). The texture coordinates equal the position.
    for (uint32_t v = 0; v < 4; ++v)
    {
        const Vector3f p(float(v & 1), float(v >> 1), 0.0f);
        const Vector2f uv(p.x, p.y);
        memcpy(mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, v), &p, sizeof(p));
        memcpy(mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, v), &uv, sizeof(uv));
    }
    // The index buffer is a byte array, so six 16-bit indices take 12 bytes. The last index, 3,
    // sits in bytes 10 and 11, which the spoiling cases further down rely on.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    mesh.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 12);
    // One submesh covers all six indices and four vertices, and its other fields stay at their
    // defaults. The list is cleared first so that filling the same object again still leaves
    // exactly one.
    SubMesh whole;
    whole.indexCount = 6;
    whole.vertexCount = 4;
    mesh.m_SubMeshes.clear();
    mesh.m_SubMeshes.push_back(whole);
}

// Copies the position out of the vertex bytes. The mesh must have a position channel, and v must
// be below its vertex count.
Vector3f SpritePositionOf(const SharedMeshData& mesh, uint32_t v)
{
    Vector3f p;
    memcpy(&p, mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, v), sizeof(p));
    return p;
}

// The stored render data of the older forms: version 1 with loose lists, version 2 with the
// geometry and optionally the skin beside it.
struct OlderVertex
{
    Vector3f pos;
    Vector2f uv;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(pos, "pos");
        t.Transfer(uv, "uv");
    }
};
// Writes an older layout by hand so that the real reader has something to convert. Version 1 uses
// the vertex and index lists; any other version takes its mesh from geometry, which must then be
// set and must outlive the store.
struct OlderRenderData
{
    int version = 1;
    std::vector<OlderVertex> vertices;
    std::vector<uint16_t> indices;
    SpriteRenderData* geometry = nullptr; // version 2: its geometry is stored
    bool withSkin = false;
    std::vector<BoneWeights4> skin;
    Rectf rect = Rectf(1, 2, 3, 4);
    // Gives the name of the real type rather than its own, so the stored root looks like sprite
    // render data of an earlier version.
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        PPtr<Texture2D> none;
        t.Transfer(none, "texture");
        t.Transfer(none, "alphaTexture");
        if (version == 1)
        {
            t.Transfer(vertices, "vertices");
            t.Transfer(indices, "indices");
        }
        else
        {
            SharedMeshData& mesh = geometry->GetWritableMeshData();
            t.Transfer(mesh.m_SubMeshes, "m_SubMeshes");
            t.Align();
            t.Transfer(mesh.m_IndexBuffer, "m_IndexBuffer");
            t.Align();
            t.Transfer(mesh.m_VertexData, "m_VertexData");
            t.Transfer(mesh.m_BindPose, "m_Bindpose");
            t.Align();
            // Without the flag the field is left out altogether, which is a different input from a
            // stored but empty skin array.
            if (withSkin)
                t.Transfer(skin, "m_SourceSkin");
        }
        // The record ends here: the offsets, settings, UV transform and downscale multiplier of
        // the current form are absent, so reading has to cope without them.
        t.Transfer(rect, "textureRect");
    }
};
} // namespace

TEST(SpriteRenderData, FreshDataAndCopyOnWriteGeometry)
{
    SpriteRenderData data;
    EXPECT_EQ(data.atlasRectOffset.x, -1.0f);
    EXPECT_EQ(data.atlasRectOffset.y, -1.0f);
    EXPECT_EQ(data.uvTransform.x, 1.0f);
    EXPECT_EQ(data.uvTransform.y, 0.0f);
    EXPECT_EQ(data.uvTransform.z, 1.0f);
    EXPECT_EQ(data.uvTransform.w, 0.0f);
    EXPECT_EQ(data.downscaleMultiplier, 1.0f);
    EXPECT_TRUE(data.geometryChanged[0] && data.geometryChanged[1]);

    const SharedMeshData* before = data.GetSharedMeshData();
    data.UnshareMeshData();
    EXPECT_EQ(data.GetSharedMeshData(), before) << "nobody else holds it";
    MakeSpriteQuad(data);
    // Takes a second reference, so the record now has two holders and the next request for
    // writable data has to copy it.
    SharedMeshData* held = data.AcquireSharedMeshData();
    // The copy is made before the clear. The object moves to the new record and gives up its
    // reference to the old one, whose count drops from two to one while its 12 index bytes stay.
    data.GetWritableMeshData().m_IndexBuffer.clear();
    EXPECT_NE(data.GetSharedMeshData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->m_IndexBuffer.size(), 12u) << "the other holder's record is unchanged";
    EXPECT_EQ(data.GetSharedMeshData()->GetVertexCount(), 4u);
    // The reference acquired above belongs to the test and has to be given back here.
    held->Release();
    data.Release();
    data.Release(); // a second early release does nothing
}

TEST(SpriteRenderData, StoredFormKeepsItsFieldOrderAndReadsBack)
{
    SpriteRenderData source;
    MakeSpriteQuad(source);
    source.textureRect = Rectf(8, 16, 32, 64);
    source.settingsRaw = 0xA5u;
    source.downscaleMultiplier = 0.5f;
    StoredData stored = Store(source);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 3);
    const char* const order[] = {"texture", "alphaTexture", "m_SubMeshes", "m_IndexBuffer", "m_VertexData", "m_Bindpose",
                                 "textureRect", "textureRectOffset", "atlasRectOffset", "settingsRaw", "uvTransform", "downscaleMultiplier"};
    // Walks the root's children in stored order. The null check comes before the name is read, so
    // a record with too few fields stops the test instead of reading past the last child.
    TypeTreeCursor child = stored.tree.Root().FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.NextSibling();
    }
    // The 13 trailing four-byte values end the record.
    float last;
    // The multiplier was set to 0.5 while its default is 1, so a match shows that the stored value
    // itself is last.
    memcpy(&last, stored.bytes.data() + stored.bytes.size() - 4, 4);
    EXPECT_EQ(last, 0.5f);

    SpriteRenderData tolerant;
    ReadTolerantly(tolerant, stored);
    EXPECT_EQ(tolerant.textureRect, source.textureRect);
    EXPECT_EQ(tolerant.settingsRaw, 0xA5u);
    ASSERT_EQ(tolerant.GetSharedMeshData()->m_SubMeshes.size(), 1u);
    EXPECT_EQ(tolerant.GetSharedMeshData()->m_IndexBuffer.size(), 12u);
    EXPECT_EQ(SpritePositionOf(*tolerant.GetSharedMeshData(), 3).x, 1.0f);
    EXPECT_TRUE(tolerant.ValidateGeometry("quad"));
}

TEST(SpriteRenderData, TheOldestFormBecomesOneTriangleListSubmesh)
{
    OlderRenderData older;
    // Only vertex 1 has x = 2 and only vertex 2 has v = 1, so the checks below would notice
    // vertices that were swapped or mixed up.
    older.vertices = {{Vector3f(0, 0, 0), Vector2f(0, 0)}, {Vector3f(2, 0, 0), Vector2f(1, 0)}, {Vector3f(0, 2, 0), Vector2f(0, 1)}};
    older.indices = {0, 1, 2};
    SpriteRenderData loaded;
    ReadTolerantly(loaded, Store(older));
    const SharedMeshData& mesh = *loaded.GetSharedMeshData();
    ASSERT_EQ(mesh.m_SubMeshes.size(), 1u);
    EXPECT_EQ(mesh.m_SubMeshes[0].indexCount, 3u);
    EXPECT_EQ(mesh.m_SubMeshes[0].vertexCount, 3u);
    EXPECT_EQ(mesh.m_SubMeshes[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(mesh.GetChannelMask(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
    EXPECT_EQ(SpritePositionOf(mesh, 1).x, 2.0f);
    Vector2f uv;
    memcpy(&uv, mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 2), sizeof(uv));
    EXPECT_EQ(uv.y, 1.0f);
    EXPECT_EQ(loaded.textureRect, older.rect);

    // Without indices the geometry stays as it was.
    SpriteRenderData kept;
    MakeSpriteQuad(kept);
    // The three loose vertices are still stored; only the index list is empty. That alone must
    // leave the quad's four vertices and 12 index bytes in place.
    older.indices.clear();
    ReadTolerantly(kept, Store(older));
    EXPECT_EQ(kept.GetSharedMeshData()->GetVertexCount(), 4u);
    EXPECT_EQ(kept.GetSharedMeshData()->m_IndexBuffer.size(), 12u);
}

TEST(SpriteRenderData, SkinStoredBesideTheVerticesMovesIntoAStreamOfItsOwn)
{
    SpriteRenderData geometry;
    MakeSpriteQuad(geometry);
    // Leaves two vertices, fewer than the three skin entries added below. The zero mask does not
    // remove the positions, as the check on vertex 1 shows.
    geometry.GetWritableMeshData().m_VertexData.Resize(2, 0, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    // The quad's indices reach vertex 3, which no longer exists, so the submesh and the indices go
    // too.
    geometry.GetWritableMeshData().m_SubMeshes.clear();
    geometry.GetWritableMeshData().m_IndexBuffer.clear();
    OlderRenderData older;
    older.version = 2;
    older.geometry = &geometry;
    older.withSkin = true;
    for (int v = 0; v < 3; ++v)
        older.skin.push_back(BoneWeights4{{0.5f, 0.5f, 0, 0}, {v, v + 1, 0, 0}});
    SpriteRenderData loaded;
    ReadTolerantly(loaded, Store(older));
    const SharedMeshData& mesh = *loaded.GetSharedMeshData();
    // Three skin entries against two stored vertices: the mesh grows to three so that each entry
    // has a vertex.
    ASSERT_EQ(mesh.GetVertexCount(), 3u);
    ASSERT_TRUE(mesh.m_VertexData.HasChannel(kShaderChannelBlendWeight));
    ASSERT_TRUE(mesh.m_VertexData.HasChannel(kShaderChannelBlendIndices));
    const int skinStream = mesh.m_VertexData.GetChannel(kShaderChannelBlendWeight).stream;
    EXPECT_NE(skinStream, mesh.m_VertexData.GetChannel(kShaderChannelVertex).stream);
    EXPECT_EQ(mesh.m_VertexData.GetChannel(kShaderChannelBlendIndices).stream, skinStream);
    // Reads the first of vertex 2's bone indices. Entry v was given bones v and v + 1, so 2 is
    // expected.
    int32_t bone;
    memcpy(&bone, mesh.m_VertexData.GetChannelPointer(kShaderChannelBlendIndices, 2), 4);
    EXPECT_EQ(bone, 2);
    EXPECT_EQ(SpritePositionOf(mesh, 1).x, 1.0f) << "the vertices kept their positions";

    // Stored without the skin field: any skin channels go.
    older.withSkin = false;
    // Reads into the same object, which still has three vertices and skin channels from the first
    // read, so the checks show that both are replaced rather than kept.
    ReadTolerantly(loaded, Store(older));
    EXPECT_FALSE(loaded.GetSharedMeshData()->m_VertexData.HasChannel(kShaderChannelBlendWeight));
    EXPECT_EQ(loaded.GetSharedMeshData()->GetVertexCount(), 2u);
}

TEST(SpriteRenderData, UndrawableStoredGeometryIsDroppedWithAnError)
{
    struct Case
    {
        const char* name;
        void (*spoil)(SharedMeshData&);
    };
    // Each case breaks the quad in one way. Byte 10 turns the last index from 3 into 4 on a
    // little-endian machine, one past the last vertex. An extra byte makes 13, not a whole number
    // of 16-bit indices. Starting at byte 4, six indices end at byte 16 of 12. Read as 32-bit,
    // they would need 24 bytes. A base vertex of 1 moves index 3 to vertex 4.
    const Case cases[] = {
        {"index at the vertex count", [](SharedMeshData& m) { m.m_IndexBuffer[10] = 4; }},
        {"odd index bytes", [](SharedMeshData& m) { m.m_IndexBuffer.push_back(0); }},
        {"submesh past the indices", [](SharedMeshData& m) { m.m_SubMeshes[0].firstByte = 4; }},
        {"32-bit indices", [](SharedMeshData& m) { m.m_IndexFormat = kIndexFormat32; }},
        {"base vertex past the vertices", [](SharedMeshData& m) { m.m_SubMeshes[0].baseVertex = 1; }},
    };
    for (const Case& c : cases)
    {
        // A new quad for every case keeps one kind of damage from hiding another.
        SpriteRenderData data;
        MakeSpriteQuad(data);
        c.spoil(data.GetWritableMeshData());
        // Capturing starts after the setup, so the count covers the validation alone.
        LogCapture log;
        EXPECT_FALSE(data.ValidateGeometry("Spoilt")) << c.name;
        EXPECT_EQ(log.CountLines("Sprite 'Spoilt' has no drawable geometry"), 1) << c.name;
        // A failed validation also empties the submesh list, so a caller that ignores the result
        // finds no submesh left to draw.
        EXPECT_TRUE(data.GetSharedMeshData()->m_SubMeshes.empty()) << c.name;
    }
}
