// The sprite: its box in world units, its stored form, the sprite ID it holds from load to
// clean-up, its users, and binding the atlas it references.
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(box.m_Center[k], center[k]) << what << " axis " << k;
        EXPECT_FLOAT_EQ(box.m_Extent[k], extent[k]) << what << " axis " << k;
    }
}

// Reads stored bytes by the plain binary path, which gets no type tree, so the fields must come in
// exactly the order they were written.
void ReadSpriteBinary(Sprite& sprite, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    std::vector<uint8_t> padded(bytes);
    // The block has 16 zero bytes after the data, but the length handed to the reader and to Init
    // stays bytes.size(), so the padding does not count as stored data.
    padded.resize(bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(bytes.size()), padded.size());
    BinaryReadTransfer transfer(flags, kMemTempAlloc);
    transfer.GetCache().Init(reader, 0, bytes.size());
    sprite.VirtualTransferRead(transfer);
    transfer.GetCache().End();
}

// A user that notes what its sprite told it, in order.
struct NotedUser : SpriteUser
{
    std::string* notes;
    char tag;
    SpriteUserNode node;
    // The node points back at this object, so a NotedUser must stay at one address while it is
    // linked; a copy would carry a node that still names the original.
    NotedUser(std::string& n, char t) : notes(&n), tag(t) { node.user = this; }
    void OnSpriteDestroyed(Sprite&) override { *notes += std::string(1, tag) + "d"; }
    void OnSpriteAtlasChanged(Sprite&) override { *notes += std::string(1, tag) + "a"; }
};

// Builds keys that differ in both the first and the last GUID word when the given words differ:
// KeyOf(7, 1) has 7 in word 0 and 0xFFFFFFF8 in word 3. Words 1 and 2 stay as the GUID's
// constructor leaves them.
SpriteRenderDataKey KeyOf(uint32_t word, int64_t id)
{
    SpriteRenderDataKey key;
    key.first.data[0] = word;
    key.first.data[3] = ~word;
    key.second = id;
    return key;
}
} // namespace

// The rectangle is 200 x 100 pixels throughout, so at 100 pixels per unit it is 2 x 1 units and
// the half-extents are (1, 0.5), with a fixed 0.1 in depth. The centre is the negated offset over
// the scale: (-100, 50) at 50 gives (2, -1), and a flip changes the sign on its axis.
// Pivot-centred, the half-extent is the size times the larger of pivot and 1 - pivot: 0.75 x 2 =
// 1.5.
TEST(Sprite, BoundsFollowPixelsPerUnitAndPivotAndAreEmptyWithoutASize)
{
    struct Case
    {
        float pixelsPerUnit;
        Vector2f pivot, offset;
        bool flipX, flipY, pivotCentred;
        Vector3f center, extent;
    };
    // An infinite or NaN scale must give the same empty box as zero or a negative one, with the
    // depth at 0 too instead of 0.1.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {100.0f, Vector2f(0.5f, 0.5f), Vector2f(0, 0), false, false, false, Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0.1f)},
        // The offset a pivot at (0, 1) gives: (pivot - 0.5) x the rectangle.
        {50.0f, Vector2f(0.0f, 1.0f), Vector2f(-100, 50), false, false, false, Vector3f(2, -1, 0), Vector3f(2, 1, 0.1f)},
        {100.0f, Vector2f(0.5f, 0.5f), Vector2f(50, 0), false, false, false, Vector3f(-0.5f, 0, 0), Vector3f(1, 0.5f, 0.1f)},
        {100.0f, Vector2f(0.5f, 0.5f), Vector2f(50, 0), true, false, false, Vector3f(0.5f, 0, 0), Vector3f(1, 0.5f, 0.1f)},
        {100.0f, Vector2f(0.5f, 0.5f), Vector2f(50, -20), true, true, false, Vector3f(0.5f, -0.2f, 0), Vector3f(1, 0.5f, 0.1f)},
        // Pivot-centred the box reaches the pivot's farther side both ways; the offset is not used.
        {100.0f, Vector2f(0.0f, 1.0f), Vector2f(50, 0), false, false, true, Vector3f(0, 0, 0), Vector3f(2, 1, 0.1f)},
        {100.0f, Vector2f(0.75f, 0.5f), Vector2f(0, 0), true, true, true, Vector3f(0, 0, 0), Vector3f(1.5f, 0.5f, 0.1f)},
        {0.0f, Vector2f(0.5f, 0.5f), Vector2f(0, 0), false, false, false, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {-5.0f, Vector2f(0.5f, 0.5f), Vector2f(0, 0), false, false, true, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {inf, Vector2f(0.0f, 0.0f), Vector2f(0, 0), false, false, false, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {std::nanf(""), Vector2f(0.0f, 0.0f), Vector2f(0, 0), false, false, false, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    Sprite* sprite = CreateObject<Sprite>();
    sprite->SetRectSize(Vector2f(200, 100));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        sprite->SetPixelsToUnits(c.pixelsPerUnit);
        sprite->SetPivot(c.pivot);
        sprite->SetOffset(c.offset);
        ExpectBox(sprite->GetBounds(c.flipX, c.flipY, c.pivotCentred), c.center, c.extent, "case " + std::to_string(i));
    }
    DestroyObjectImmediately(sprite);
}

// Writes one sprite and reads it back by two paths, the tolerant read that also gets the type tree
// and the plain binary read, then checks where they differ: in when they mark the geometry
// changed.
TEST(Sprite, FreshDefaultsAndStoredFormRoundTrip)
{
    Sprite* fresh = CreateObject<Sprite>();
    EXPECT_EQ(fresh->GetPixelsToUnits(), 100.0f);
    EXPECT_EQ(fresh->GetPivot(), Vector2f(0, 0));
    EXPECT_EQ(fresh->GetRect(), Rectf(0, 0, 0, 0));
    EXPECT_EQ(fresh->GetSpriteID(), 0u);
    EXPECT_TRUE(fresh->GetAtlasTags().empty());

    Sprite* source = CreateObject<Sprite>();
    source->SetName("Leaf");
    source->SetRect(Rectf(1, 2, 30, 40));
    source->SetOffset(Vector2f(3, -4));
    source->SetPivot(Vector2f(0.25f, 0.75f));
    source->SetPixelsToUnits(32.0f);
    // A first word with its top bit set and a negative identifier would expose a narrowing or a
    // sign lost in storage.
    source->SetRenderDataKey(KeyOf(0xA1B2C3D4u, -7));
    dynamic_array<core::string> tags(kMemTempAlloc);
    tags.push_back(core::string("leaves"));
    tags.push_back(core::string("odd"));
    source->SetAtlasTags(tags);
    source->RenderDataBlock().textureRect = Rectf(5, 6, 7, 8);
    const StoredData stored = StoreObject(*source);

    // The stored fields in their order, as readers of the type tree see them.
    const char* const names[] = {"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot", "m_Extrude", "m_IsPolygon",
                                 "m_RenderDataKey", "m_AtlasTags", "m_SpriteAtlas", "m_RD", "m_PhysicsShape", "m_Bones"};
    size_t index = 0;
    for (TypeTreeCursor child = stored.tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling(), ++index)
    {
        ASSERT_LT(index, sizeof(names) / sizeof(names[0]));
        EXPECT_STREQ(child.Name(), names[index]);
    }
    EXPECT_EQ(index, sizeof(names) / sizeof(names[0]));

    for (int kind = 0; kind < 2; ++kind)
    {
        Sprite* copy = CreateObject<Sprite>();
        // Both flags are cleared first, so a true value afterwards can only come from the read.
        copy->RenderDataBlock().geometryChanged[0] = copy->RenderDataBlock().geometryChanged[1] = false;
        if (kind == 0)
            ASSERT_TRUE(ReadObjectTolerantly(*copy, stored));
        else
            ReadSpriteBinary(*copy, stored.bytes, 0);
        EXPECT_STREQ(copy->GetName(), "Leaf");
        EXPECT_EQ(copy->GetRect(), Rectf(1, 2, 30, 40));
        EXPECT_EQ(copy->GetOffset(), Vector2f(3, -4));
        EXPECT_EQ(copy->GetPivot(), Vector2f(0.25f, 0.75f));
        EXPECT_EQ(copy->GetPixelsToUnits(), 32.0f);
        EXPECT_EQ(copy->GetRenderDataKey(), KeyOf(0xA1B2C3D4u, -7));
        ASSERT_EQ(copy->GetAtlasTags().size(), 2u);
        EXPECT_STREQ(copy->GetAtlasTags()[1].c_str(), "odd");
        EXPECT_EQ(copy->RenderDataBlock().textureRect, Rectf(5, 6, 7, 8));
        // The tolerant read always marks the geometry changed; a plain binary read only with the
        // one instruction flag.
        EXPECT_EQ(copy->RenderDataBlock().geometryChanged[0], kind == 0) << kind;
        DestroyObjectImmediately(copy);
    }
    // The same bytes read with kTransferSkipHierarchy set mark both geometry flags, whereas flags
    // 0 above left the first one clear.
    Sprite* flagged = CreateObject<Sprite>();
    flagged->RenderDataBlock().geometryChanged[0] = flagged->RenderDataBlock().geometryChanged[1] = false;
    ReadSpriteBinary(*flagged, stored.bytes, kTransferSkipHierarchy);
    EXPECT_TRUE(flagged->RenderDataBlock().geometryChanged[0]);
    EXPECT_TRUE(flagged->RenderDataBlock().geometryChanged[1]);
    for (Sprite* s : {fresh, source, flagged})
        DestroyObjectImmediately(s);
}

// Follows the ID through a sprite's life: taken on the first load, kept by a second, different for
// another loaded sprite, and back to 0 after clean-up.
TEST(Sprite, OneSpriteIDPerLoadUntilCleanupAndUsersToldInOrder)
{
    Sprite* a = CreateObject<Sprite>();
    Sprite* b = CreateObject<Sprite>();
    a->OnAfterLoad(kDefaultAwakeFromLoad);
    const uint32_t id = a->GetSpriteID();
    EXPECT_NE(id, 0u);
    a->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(a->GetSpriteID(), id);
    b->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_NE(b->GetSpriteID(), id);
    EXPECT_NE(b->GetSpriteID(), 0u);

    std::string notes;
    NotedUser first(notes, '1'), second(notes, '2');
    a->AddUser(first.node);
    a->AddUser(second.node);
    // Setting an empty reference on a sprite that was given no atlas still tells the users, in the
    // order they were added.
    a->SetAtlas(PPtr<SpriteAtlas>());
    EXPECT_EQ(notes, "1a2a");
    // Clean-up is called directly so the sprite can still be inspected afterwards: users hear of
    // the destruction in the same order, their nodes are unlinked and the shared mesh pointer is
    // null. Unlinking matters because the nodes live on this stack frame.
    a->CleanupBeforeDestroy();
    EXPECT_EQ(notes, "1a2a1d2d");
    EXPECT_EQ(a->GetSpriteID(), 0u);
    EXPECT_FALSE(first.node.IsInList());
    EXPECT_FALSE(second.node.IsInList());
    EXPECT_EQ(a->RenderDataBlock().GetSharedMeshData(), nullptr);
    DeleteObject(a);
    DestroyObjectImmediately(b);
}

TEST(Sprite, BindsTheReferencedAtlasEntryAndKeepsItsRenderDataWithoutOne)
{
    SpriteAtlas* atlas = CreateObject<SpriteAtlas>();
    atlas->SetTag("leaves");
    Texture2D* texture = CreateObject<Texture2D>();
    SpriteAtlasData entry;
    entry.texture = PPtr<Texture2D>(texture->GetInstanceID());
    entry.textureRect = Rectf(64, 0, 32, 16);
    entry.textureRectOffset = Vector2f(1, 2);
    entry.atlasRectOffset = Vector2f(64, 0);
    entry.uvTransform = Vector4f(2, 64, 2, 0);
    entry.downscaleMultiplier = 0.5f;
    entry.settingsRaw = 0x45u;
    atlas->SetSpriteRenderData(KeyOf(7, 1), entry);
    // One key shares the GUID but not the identifier, the other the identifier but not the GUID;
    // neither half alone may match.
    EXPECT_EQ(atlas->FindSpriteRenderData(KeyOf(7, 2)), nullptr);
    EXPECT_EQ(atlas->FindSpriteRenderData(KeyOf(8, 1)), nullptr);

    Sprite* packed = CreateObject<Sprite>();
    packed->SetRenderDataKey(KeyOf(7, 1));
    Sprite* stranger = CreateObject<Sprite>();
    stranger->SetRenderDataKey(KeyOf(7, 3));
    // Kept for the last check on packed: binding replaces the texture fields and flags the
    // geometry as changed, but keeps the same shared mesh.
    const SharedMeshData* geometry = packed->RenderDataBlock().GetSharedMeshData();

    // Created by code (mode 4) the sprite asks no manager, yet binds the atlas it references.
    packed->SetAtlas(PPtr<SpriteAtlas>(atlas->GetInstanceID()));
    packed->RenderDataBlock().geometryChanged[0] = false;
    packed->RenderDataBlock().textureRect = Rectf(0, 0, 1, 1);
    packed->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    const SpriteRenderData& rd = packed->RenderDataBlock();
    EXPECT_EQ(rd.texture.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(rd.textureRect, Rectf(64, 0, 32, 16));
    EXPECT_EQ(rd.textureRectOffset, Vector2f(1, 2));
    EXPECT_EQ(rd.atlasRectOffset, Vector2f(64, 0));
    EXPECT_EQ(rd.uvTransform, Vector4f(2, 64, 2, 0));
    EXPECT_EQ(rd.downscaleMultiplier, 0.5f);
    EXPECT_EQ(rd.settingsRaw, 0x45u);
    EXPECT_TRUE(rd.geometryChanged[0]);
    EXPECT_EQ(rd.GetSharedMeshData(), geometry);

    // A key the atlas lacks and no atlas at all leave the render data as it was.
    stranger->SetAtlas(PPtr<SpriteAtlas>(atlas->GetInstanceID()));
    // The atlas is live but has no entry for identifier 3, so BindAtlas returns null and the
    // offset keeps its starting (-1, -1) instead of taking the entry's (64, 0).
    EXPECT_EQ(stranger->BindAtlas(true), nullptr);
    EXPECT_EQ(stranger->RenderDataBlock().atlasRectOffset, Vector2f(-1, -1));
    Sprite* loose = CreateObject<Sprite>();
    loose->RenderDataBlock().geometryChanged[0] = false;
    loose->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(loose->RenderDataBlock().geometryChanged[0]);
    EXPECT_EQ(loose->RenderDataBlock().texture.GetInstanceID(), 0);
    // The list type is spelled out because the pointers have different classes, from which braces
    // alone deduce no common type.
    for (Object* o : std::initializer_list<Object*>{packed, stranger, loose, atlas, texture})
        DestroyObjectImmediately(o);
}

// A load checks the index buffer against the vertex count and, when an index is out of range,
// empties the whole buffer, logging one message with the sprite's name.
TEST(Sprite, LoadDropsUndrawableGeometryNamingTheSprite)
{
    Sprite* sprite = CreateObject<Sprite>();
    sprite->SetName("Torn");
    SharedMeshData& mesh = sprite->RenderDataBlock().GetWritableMeshData();
    mesh.m_VertexData.Resize(3, 1u << kShaderChannelVertex, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    // Index 3 lies outside every submesh and past the three vertices.
    const uint16_t indices[6] = {0, 1, 2, 3, 3, 3};
    // The index buffer holds raw bytes: six 16-bit indices make 12.
    mesh.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 12);
    // The submesh covers just the first three indices, which are valid on their own, so the load
    // must look at the whole buffer and not only at submesh ranges.
    SubMesh first;
    first.indexCount = 3;
    first.vertexCount = 3;
    mesh.m_SubMeshes.push_back(first);
    LogCapture log;
    sprite->OnAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("'Torn'"), std::string::npos) << log.Entries()[0].message;
    EXPECT_TRUE(sprite->RenderDataBlock().GetSharedMeshData()->m_IndexBuffer.empty());
    DestroyObjectImmediately(sprite);
}
