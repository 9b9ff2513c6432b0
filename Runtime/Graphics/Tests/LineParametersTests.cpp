// The line strip's shape record and the value types it nests through every transfer kind: the
// exact binary layout, type names and meta flags, the older layouts converted on a tolerant read,
// repaired gradient counts, a packed colour from a file of the other byte order, damaged key counts,
// and copy-on-write sharing.
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <cstring>

namespace
{
// Owns one reference of a shape record for a test.
struct LineParametersRef
{
    // Create hands back a record with a reference count of 1, and that one reference belongs to
    // this holder.
    LineParameters* p = LineParameters::Create(kMemRenderer);
    // Releases whatever p points at when the scope ends, so a test may put another record into p
    // as long as it settles the old one's reference itself.
    ~LineParametersRef() { p->Release(); }
};

// Reads without the type tree, so the bytes must match T's own transfer order exactly. The stream
// is one contiguous block.
template<class T>
void ReadLineBinary(T& value, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> padded(bytes);
    // Leaves 16 zero bytes behind the data in the block, while the length given to the reader and
    // the cache stays that of the real bytes.
    padded.resize(bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(bytes.size()), padded.size());
    BinaryReadTransfer transfer;
    transfer.GetCache().Init(reader, 0, bytes.size());
    transfer.Transfer(value, "Base");
    transfer.GetCache().End();
}

// Moves every member that ExpectSameLineFields compares directly away from its default, so a
// transfer that drops one leaves the default behind and fails the comparison.
void SetDistinctLineFields(LineParameters& p)
{
    p.widthMultiplier = 2.5f;
    const Keyframe keys[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 0.25f), Keyframe(1.0f, 0.0f)};
    p.widthCurve.Assign(keys, keys + 3);
    // Pre-infinity stays at its default of 2, so a read that mixed up the two wrap modes would
    // bring back 2 here instead of 1.
    p.widthCurve.m_PostInfinity = 1;
    const GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    p.colorGradient.SetColorKeys(colors, 3);
    p.colorGradient.m_Mode = Gradient::kModeFixed;
    p.numCornerVertices = 4;
    p.numCapVertices = 3;
    p.alignment = LineParameters::kAlignTransformZ;
    p.textureMode = LineParameters::kTextureRepeatPerSegment;
    p.generateLightingData = true;
}

// A failed ASSERT here returns from this helper only; the calling test runs on.
void ExpectSameLineFields(const LineParameters& a, const LineParameters& b)
{
    EXPECT_EQ(a.widthMultiplier, b.widthMultiplier);
    // Must hold before the loop, which indexes both curves by a's key count.
    ASSERT_EQ(a.widthCurve.GetKeyCount(), b.widthCurve.GetKeyCount());
    for (int i = 0; i < a.widthCurve.GetKeyCount(); ++i)
        EXPECT_EQ(0, memcmp(&a.widthCurve.GetKey(i), &b.widthCurve.GetKey(i), sizeof(Keyframe))) << i;
    EXPECT_EQ(a.widthCurve.m_PostInfinity, b.widthCurve.m_PostInfinity);
    const Gradient &ga = a.colorGradient, &gb = b.colorGradient;
    // Compares all eight slots bit for bit, not just the three that were set, because the stored
    // form carries every slot whatever the counts say.
    EXPECT_EQ(0, memcmp(ga.keys, gb.keys, sizeof(ga.keys)));
    EXPECT_EQ(0, memcmp(ga.ctime, gb.ctime, sizeof(ga.ctime)));
    EXPECT_EQ(0, memcmp(ga.atime, gb.atime, sizeof(ga.atime)));
    EXPECT_EQ(ga.m_NumColorKeys, gb.m_NumColorKeys);
    EXPECT_EQ(ga.m_NumAlphaKeys, gb.m_NumAlphaKeys);
    EXPECT_EQ(ga.m_Mode, gb.m_Mode);
    EXPECT_EQ(a.numCornerVertices, b.numCornerVertices);
    EXPECT_EQ(a.numCapVertices, b.numCapVertices);
    EXPECT_EQ(a.alignment, b.alignment);
    EXPECT_EQ(a.textureMode, b.textureMode);
    EXPECT_EQ(a.generateLightingData, b.generateLightingData);
}

// The record's layout before the width curve and gradient existed.
struct LegacyLineParameters
{
    // This form stores the curve and gradient and also the two widths and two colours. A test that
    // sets only the ends therefore shows that the reader builds the curve and gradient from them
    // rather than keeping the stored ones.
    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0, numCapVertices = 0, alignment = 0, textureMode = 0;
    bool generateLightingData = false;
    float startWidth = 1.0f, endWidth = 1.0f;
    ColorRGBA32 startColor, endColor;
    // Same type name as the current record, so the stored tree differs from a current one by
    // version and fields, not by type.
    static const char* GetTypeString() { return "LineParameters"; }
    template<class T>
    void Transfer(T& t)
    {
        // The current record stores version 2; this lower number marks the data as needing
        // conversion.
        t.SetVersion(1);
        t.Transfer(widthMultiplier, "widthMultiplier");
        t.Transfer(widthCurve, "widthCurve");
        t.Transfer(colorGradient, "colorGradient");
        t.Transfer(numCornerVertices, "numCornerVertices");
        t.Transfer(numCapVertices, "numCapVertices");
        t.Transfer(alignment, "alignment");
        t.Transfer(textureMode, "textureMode");
        t.Transfer(generateLightingData, "generateLightingData");
        // Pads the one-byte bool to four bytes, so that startWidth begins on a four-byte boundary.
        t.Align();
        t.Transfer(startWidth, "startWidth");
        t.Transfer(endWidth, "endWidth");
        t.Transfer(startColor, "m_StartColor");
        t.Transfer(endColor, "m_EndColor");
    }
};

// A gradient of the older stored form, its keys packed colours.
struct LegacyGradient
{
    // Four bytes a key instead of the sixteen of the current ColorRGBA, under the same names key0
    // to key7, so only type and version tell the two forms apart.
    ColorRGBA32 keys[8];
    // The first two keys span the whole 16-bit time range, as in a fresh gradient; the other six
    // times are zero.
    uint16_t ctime[8] = {0, 65535}, atime[8] = {0, 65535};
    int32_t mode = 0;
    uint8_t colorCount = 2, alphaCount = 2;
    static const char* GetTypeString() { return "Gradient"; }
    template<class T>
    void Transfer(T& t)
    {
        // Static tables of literals keep the name pointers valid for as long as a transfer may
        // hold on to them.
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kC[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kA[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        t.SetVersion(1);
        for (int i = 0; i < 8; ++i)
            t.Transfer(keys[i], kKeys[i]);
        for (int i = 0; i < 8; ++i)
            t.Transfer(ctime[i], kC[i]);
        for (int i = 0; i < 8; ++i)
            t.Transfer(atime[i], kA[i]);
        t.Transfer(mode, "m_Mode");
        t.Transfer(colorCount, "m_NumColorKeys");
        t.Transfer(alphaCount, "m_NumAlphaKeys");
        // The two one-byte counts are padded to four, which makes the whole form 32 + 32 + 4 + 2 +
        // 2 = 72 bytes.
        t.Align();
    }
};

struct PackedColorHolder
{
    // Wrapping the colour in a record gives it a named place in the type tree, where the test can
    // look up its version and its child.
    ColorRGBA32 color;
    static const char* GetTypeString() { return "PackedColorHolder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(color, "m_Color"); }
};
} // namespace

TEST(LineParameters, FreshRecordHasTheDefaultShape)
{
    LineParametersRef holder;
    const LineParameters& p = *holder.p;
    EXPECT_EQ(p.GetRefCount(), 1);
    EXPECT_EQ(p.widthMultiplier, 1.0f);
    ASSERT_EQ(p.widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(p.widthCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(p.widthCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(p.widthCurve.m_PreInfinity, 2);
    EXPECT_EQ(p.widthCurve.m_PostInfinity, 2);
    EXPECT_EQ(p.widthCurve.m_RotationOrder, 4);
    // The key storage is charged to the label given to Create, not to a general one.
    EXPECT_EQ(p.widthCurve.m_Curve.get_memory_label().identifier, kMemRenderer.identifier);
    EXPECT_EQ(p.colorGradient.m_NumColorKeys, 2);
    EXPECT_EQ(p.colorGradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(p.colorGradient.ctime[1], 65535);
    EXPECT_EQ(p.colorGradient.keys[1].r, 1.0f);
    EXPECT_EQ(p.colorGradient.keys[1].a, 1.0f);
    EXPECT_EQ(p.numCornerVertices + p.numCapVertices + p.alignment + p.textureMode, 0);
    EXPECT_FALSE(p.generateLightingData);

    // Reset keeps the wrap modes it was not asked to touch.
    holder.p->widthCurve.m_PreInfinity = 0;
    // This sets post-infinity but not pre-infinity, so the 0 written just before is still there
    // when Reset runs.
    SetDistinctLineFields(*holder.p);
    holder.p->Reset();
    EXPECT_EQ(p.widthCurve.m_PreInfinity, 0);
    EXPECT_EQ(p.widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(p.colorGradient.keys[0].g, 1.0f);
    EXPECT_EQ(p.numCapVertices, 0);
}

TEST(LineParameters, BinaryFormHasTheFixedLayoutAndEveryKindReadsItBack)
{
    LineParametersRef source;
    SetDistinctLineFields(*source.p);
    StoredData stored = Store(*source.p);
    // 4 + (4 + 3 × 28 + 12) + (128 + 32 + 4 + 2 + 2) + 16 + 1 + 3.
    ASSERT_EQ(stored.bytes.size(), 292u);
    float multiplier;
    memcpy(&multiplier, stored.bytes.data(), 4);
    EXPECT_EQ(multiplier, 2.5f);
    int32_t keyCount;
    memcpy(&keyCount, stored.bytes.data() + 4, 4);
    EXPECT_EQ(keyCount, 3);
    int32_t trailing[4];
    // Skips the multiplier (4), the curve with three keys (100) and the gradient (168) to reach
    // the four ints at byte 272. The values also pin the stored numbers of the two enums:
    // alignment 1 and texture mode 3.
    memcpy(trailing, stored.bytes.data() + 4 + 100 + 168, 16);
    EXPECT_EQ(trailing[0], 4);
    EXPECT_EQ(trailing[1], 3);
    EXPECT_EQ(trailing[2], 1);
    EXPECT_EQ(trailing[3], 3);
    // The bool follows the ints at 272 + 16 = 288; bytes 289 to 291 are its padding.
    EXPECT_EQ(stored.bytes[288], 1);

    struct Field
    {
        const char* path;
        const char* type;
        // -1 means the size is not checked, as for the types made of other fields.
        int32_t size;
        // 0 demands that no flag is set besides the alignment ones; any other value names bits
        // that must be present and lets further bits pass.
        uint32_t meta;
    };
    const Field fields[] = {
        {"widthMultiplier", "float", 4, 0},
        {"widthCurve", "AnimationCurve", -1, 0},
        {"widthCurve.m_Curve", "vector", -1, kMetaBit0},
        {"widthCurve.m_RotationOrder", "int", 4, kMetaBit0},
        {"colorGradient", "Gradient", -1, 0},
        {"colorGradient.key7", "ColorRGBA", 16, kMetaBit0 | kMetaCompactStyle},
        {"colorGradient.key0.a", "float", 4, kMetaBit0},
        {"colorGradient.atime7", "UInt16", 2, kMetaBit0},
        {"colorGradient.m_NumAlphaKeys", "UInt8", 1, kMetaBit0},
        {"numCornerVertices", "int", 4, 0},
        {"textureMode", "int", 4, 0},
        {"generateLightingData", "bool", 1, 0},
    };
    // Both the record and its nested gradient are at version 2, which is what sets them apart from
    // the version 1 forms above.
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(stored.tree.Root().FindChildByPath("colorGradient").GetNode().m_Version, 2);
    for (const Field& f : fields)
    {
        TypeTreeCursor node = stored.tree.Root().FindChildByPath(f.path);
        ASSERT_FALSE(node.IsNull()) << f.path;
        EXPECT_STREQ(node.Type(), f.type) << f.path;
        if (f.size >= 0)
        {
            EXPECT_EQ(node.GetNode().m_ByteSize, f.size) << f.path;
        }
        // Alignment flags come from a field's place in the layout and from its children, so they
        // are masked out here and checked on their own after the loop.
        const uint32_t meta = node.GetNode().m_MetaFlag & ~uint32_t(kMetaAlignBytes | kMetaAnyChildAligns);
        if (f.meta == 0)
            EXPECT_EQ(meta, 0u) << f.path;
        else
            EXPECT_EQ(meta & f.meta, f.meta) << f.path;
    }
    // The padding after the bool shows in the tree as a flag on the bool itself, not as a field of
    // its own.
    EXPECT_TRUE(stored.tree.Root().FindChildByPath("generateLightingData").GetNode().m_MetaFlag & kMetaAlignBytes);

    // Each read starts from a fresh record, so nothing can match the source unless the read put it
    // there.
    LineParametersRef binary, tolerant;
    ReadLineBinary(*binary.p, stored.bytes);
    ExpectSameLineFields(*binary.p, *source.p);
    ReadTolerantly(*tolerant.p, stored);
    ExpectSameLineFields(*tolerant.p, *source.p);
}

TEST(LineParameters, OlderRecordsRebuildWidthAndColourFromTheirEnds)
{
    struct Case
    {
        // In these cases the multiplier is the larger width but at least 1, and each key is its
        // width divided by it. Widths 4 and 2 give multiplier 4 with keys 1 and 0.5; widths 0.5
        // and 0.25 keep multiplier 1 and become the keys unchanged.
        float startWidth, endWidth;
        float multiplier, startKey, endKey;
    };
    const Case cases[] = {
        {0.5f, 0.25f, 1.0f, 0.5f, 0.25f},
        {4.0f, 2.0f, 4.0f, 1.0f, 0.5f},
        {1.0f, 3.0f, 3.0f, 1.0f / 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        LegacyLineParameters legacy;
        legacy.startWidth = c.startWidth;
        legacy.endWidth = c.endWidth;
        // A field both versions share, set to show that the conversion does not disturb the
        // ordinary reads.
        legacy.numCapVertices = 5;
        legacy.startColor = ColorRGBA32(255, 0, 0, 128);
        legacy.endColor = ColorRGBA32(0, 0, 255, 255);
        LineParametersRef loaded;
        ReadTolerantly(*loaded.p, Store(legacy));
        const LineParameters& p = *loaded.p;
        EXPECT_EQ(p.widthMultiplier, c.multiplier) << c.startWidth;
        ASSERT_EQ(p.widthCurve.GetKeyCount(), 2);
        EXPECT_EQ(p.widthCurve.GetKey(0).time, 0.0f);
        // Compared with a tolerance because the key comes from a division, such as 1 / 3.
        EXPECT_FLOAT_EQ(p.widthCurve.GetKey(0).value, c.startKey);
        EXPECT_EQ(p.widthCurve.GetKey(1).time, 1.0f);
        EXPECT_FLOAT_EQ(p.widthCurve.GetKey(1).value, c.endKey);
        EXPECT_EQ(p.numCapVertices, 5);
        EXPECT_EQ(p.colorGradient.m_NumColorKeys, 2);
        EXPECT_EQ(p.colorGradient.keys[0].r, 1.0f);
        EXPECT_EQ(p.colorGradient.keys[0].g, 0.0f);
        EXPECT_EQ(p.colorGradient.keys[0].a, 128.0f / 255.0f);
        EXPECT_EQ(p.colorGradient.ctime[0], 0);
        EXPECT_EQ(p.colorGradient.keys[1].b, 1.0f);
        EXPECT_EQ(p.colorGradient.atime[1], 65535);
    }
}

TEST(LineParameters, OlderGradientKeysArePackedColours)
{
    LegacyGradient legacy;
    legacy.keys[0] = ColorRGBA32(0, 255, 0, 255);
    legacy.keys[1] = ColorRGBA32(51, 102, 153, 0);
    // Differs from the default of 2, so the count must really have come from the stored bytes.
    legacy.colorCount = 3;
    legacy.mode = 1;
    Gradient loaded;
    ReadTolerantly(loaded, Store(legacy));
    EXPECT_EQ(loaded.keys[0].r, 0.0f);
    EXPECT_EQ(loaded.keys[0].g, 1.0f);
    EXPECT_EQ(loaded.keys[0].b, 0.0f);
    EXPECT_EQ(loaded.keys[0].a, 1.0f);
    // Each byte becomes a float by division by 255, so 102 gives 0.4.
    EXPECT_EQ(loaded.keys[1].g, 102.0f / 255.0f);
    EXPECT_EQ(loaded.keys[1].a, 0.0f);
    EXPECT_EQ(loaded.m_NumColorKeys, 3);
    EXPECT_EQ(loaded.m_Mode, 1);
}

TEST(LineParameters, StoredGradientCountsAreRepairedToTwoToEight)
{
    // m_NumColorKeys and m_NumAlphaKeys follow the keys, times and mode.
    constexpr size_t kCountsAt = 128 + 32 + 4;
    struct Case
    {
        // The counts are clamped to 2 to 8: 1 and 0 rise to 2, 9 and 255 fall to 8, while 3 and 8
        // pass unchanged.
        uint8_t storedColor, storedAlpha, color, alpha;
    };
    const Case cases[] = {{1, 3, 2, 3}, {9, 255, 8, 8}, {0, 8, 2, 8}};
    for (const Case& c : cases)
    {
        Gradient source;
        source.keys[0] = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f);
        StoredData stored = Store(source);
        // Patched after storing, so the bad counts reach both readers through the bytes alone.
        stored.bytes[kCountsAt] = c.storedColor;
        stored.bytes[kCountsAt + 1] = c.storedAlpha;
        Gradient binary, tolerant;
        ReadLineBinary(binary, stored.bytes);
        ReadTolerantly(tolerant, stored);
        for (const Gradient* g : {&binary, &tolerant})
        {
            EXPECT_EQ(g->m_NumColorKeys, c.color) << int(c.storedColor);
            EXPECT_EQ(g->m_NumAlphaKeys, c.alpha) << int(c.storedAlpha);
        }
        // With fewer than two stored colour keys the second has to be made up: it repeats key 0 at
        // the end of the range. Blue 0.75 proves the copy, since a fresh gradient's second key is
        // white.
        if (c.storedColor < 2)
        {
            EXPECT_EQ(binary.keys[1].b, 0.75f);
            EXPECT_EQ(binary.ctime[1], 65535);
        }
    }
}

TEST(LineParameters, PackedColourKeepsItsByteOrderInAFileOfTheOtherOrder)
{
    PackedColorHolder source;
    // Four different values, so any reordering of the bytes shows.
    source.color = ColorRGBA32(10, 20, 30, 40);
    StoredData stored = Store(source);
    TypeTreeCursor node = stored.tree.Root().FindChildByPath("m_Color");
    EXPECT_EQ(node.GetNode().m_Version, 2);
    // The tree describes the colour as a single 32-bit word, so a generic swap of words would
    // reverse its channels.
    EXPECT_STREQ(node.FindChildByPath("rgba").Type(), "unsigned int");
    ASSERT_EQ(stored.bytes.size(), 4u);
    EXPECT_EQ(stored.bytes[0], 10);
    EXPECT_EQ(stored.bytes[3], 40);

    PackedColorHolder same;
    ReadTolerantly(same, stored);
    EXPECT_EQ(same.color, source.color);
    // A file of the other byte order holds the word swapped; its first byte is still r.
    PackedColorHolder swapped;
    // Reads the very same bytes with swapping on. A plain word swap would turn 10, 20, 30, 40 into
    // 40, 30, 20, 10; the colour must come out unchanged.
    ReadTolerantly(swapped, stored, kTransferSwapBytes);
    EXPECT_EQ(swapped.color, source.color);
}

TEST(LineParameters, KeyCountTheStreamCannotHoldReadsNoKeys)
{
    AnimationCurve source;
    const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 2.0f)};
    source.Assign(keys, keys + 2);
    StoredData stored = Store(source);
    const int32_t huge = 0x7fffffff;
    // The key count is the first four bytes. At 28 bytes a key this one claims about 60 GB,
    // against a stream of 4 + 56 + 12 = 72 bytes.
    memcpy(stored.bytes.data(), &huge, 4);
    AnimationCurve binary, tolerant;
    // Both curves start with one key, so a read that leaves old content in place can be told from
    // one that empties the curve.
    binary.Assign(keys, keys + 1);
    tolerant.Assign(keys, keys + 1);
    ReadLineBinary(binary, stored.bytes);
    ReadTolerantly(tolerant, stored);
    EXPECT_EQ(binary.GetKeyCount(), 0);
    // The capacity shows that no storage was reserved from the claimed count before it was
    // checked.
    EXPECT_LE(binary.m_Curve.capacity(), 2u);
    // The tolerant read may either keep the earlier key or drop it; it must not gain any.
    EXPECT_LE(tolerant.GetKeyCount(), 1);
}

TEST(LineParameters, UnshareCopiesOnlyWhenAnotherHolderReads)
{
    LineParametersRef owner;
    SetDistinctLineFields(*owner.p);
    // With a single reference the same record comes back, ready to be written in place.
    EXPECT_EQ(LineParameters::Unshare(owner.p), owner.p);
    EXPECT_EQ(owner.p->GetRefCount(), 1);

    LineParameters* shared = owner.p;
    shared->AddRef(); // a reading job's reference
    // Unshare gives up the caller's reference on the shared record and returns a copy with a count
    // of 1. The shared count goes from 2 to 1, and the holder now releases the copy.
    owner.p = LineParameters::Unshare(shared);
    ASSERT_NE(owner.p, shared);
    EXPECT_EQ(owner.p->GetRefCount(), 1);
    EXPECT_EQ(shared->GetRefCount(), 1);
    ExpectSameLineFields(*owner.p, *shared);
    // The copy has its own key storage, so editing its curve cannot reach the keys the other
    // holder is reading.
    EXPECT_NE(owner.p->widthCurve.m_Curve.data(), shared->widthCurve.m_Curve.data());
    owner.p->widthMultiplier = 7.0f;
    EXPECT_EQ(shared->widthMultiplier, 2.5f);
    // Gives back the reference added for the job, the last one on the original record.
    shared->Release();
}
