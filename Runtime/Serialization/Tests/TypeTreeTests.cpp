#include <gtest/gtest.h>
#include <string>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/CommonString.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
struct FixedFields
{
    static const char* GetTypeString() { return "FixedFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Align();
    }
    int32_t a = 0;
    float b = 0;
    bool c = false;
};

const TypeTreeNode& NodeAt(const TypeTree& tree, const char* path)
{
    TypeTreeCursor c = tree.Root().FindChildByPath(path);
    EXPECT_TRUE(c) << path;
    return c ? c.GetNode() : tree.GetNode(0);
}
}

TEST(CommonString, OffsetsAreThoseOfTheStoredFormat)
{
    EXPECT_EQ(FindCommonString("AABB") - kCommonStrings.bufferBegin, 0);
    EXPECT_EQ(FindCommonString("int") - kCommonStrings.bufferBegin, 222);
    EXPECT_EQ(FindCommonString("unsigned int") - kCommonStrings.bufferBegin, 934);
    EXPECT_EQ(FindCommonString("m_CorrespondingSourceObject") - kCommonStrings.bufferBegin, 1093);
    EXPECT_EQ(kCommonStrings.bufferEnd - kCommonStrings.bufferBegin, 1121);
    EXPECT_EQ(FindCommonString("int"), kCommonStrings.kInt);
    EXPECT_EQ(FindCommonString("m_Nothing"), nullptr);
}

TEST(TypeTreeTransfer, FixedClassHasSummedSizeIndicesOffsetsAndAlignFlags)
{
    FixedFields value;
    TypeTree tree;
    GenerateTestTypeTree(value, tree);
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(root.m_ByteSize, 9);
    EXPECT_EQ(root.m_Index, 0);
    EXPECT_STREQ(tree.Root().Type(), "FixedFields");
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_TRUE(root.m_MetaFlag & kMetaAnyChildAligns);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
    {
        TypeTreeCursor c = tree.Root().FindChildByPath(names[i]);
        EXPECT_EQ(c.GetNode().m_Index, i + 1);
        EXPECT_EQ(c.GetNode().m_Level, 1);
    }
    EXPECT_EQ(tree.Root().FindChildByPath("b").GetByteOffset(), int32_t(offsetof(FixedFields, b)));
    EXPECT_EQ(NodeAt(tree, "c").m_MetaFlag, uint32_t(kMetaAlignBytes));
    EXPECT_EQ(NodeAt(tree, "a").m_MetaFlag, 0u);
}

TEST(TypeTreeTransfer, TestRecordTreeShapes)
{
    TestRecord value;
    TypeTree tree;
    GenerateTestTypeTree(value, tree);
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, -1);
    EXPECT_EQ(NodeAt(tree, "m_Byte").m_MetaFlag, uint32_t(kMetaBit8 | kMetaAlignBytes));

    // string: "string" > "Array" (array, kMetaBit0 and aligned) > "size" int 4, "data" char 1
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Name").Type(), "string");
    const TypeTreeNode& nameArray = NodeAt(tree, "m_Name.Array");
    EXPECT_EQ(nameArray.m_IsArray, 1);
    EXPECT_EQ(nameArray.m_ByteSize, -1);
    EXPECT_EQ(nameArray.m_MetaFlag & (kMetaBit0 | kMetaAlignBytes), uint32_t(kMetaBit0 | kMetaAlignBytes));
    EXPECT_EQ(NodeAt(tree, "m_Name.Array.size").m_ByteSize, 4);
    EXPECT_EQ(NodeAt(tree, "m_Name.Array.data").m_ByteSize, 1);
    // an inherited bit: children of the aligned Array carry kMetaBit0, never kMetaAnyChildAligns
    EXPECT_EQ(NodeAt(tree, "m_Name.Array.data").m_MetaFlag, uint32_t(kMetaBit0));

    EXPECT_STREQ(tree.Root().FindChildByPath("m_Values").Type(), "vector");
    EXPECT_EQ(NodeAt(tree, "m_Values").m_ByteSize, -1);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Values.Array.data").Type(), "int");
    EXPECT_EQ(tree.Root().FindChildByPath("m_Values.Array.data").GetByteOffset(), -1);
    EXPECT_EQ(tree.Root().FindChildByPath("m_Values").GetByteOffset(), int32_t(offsetof(TestRecord, m_Values)));

    TypeTreeCursor ref = tree.Root().FindChildByPath("m_Ref");
    EXPECT_STREQ(ref.Type(), "PPtr<TestRecord>");
    EXPECT_EQ(ref.GetNode().m_ByteSize, 12);
    EXPECT_EQ(NodeAt(tree, "m_Ref.m_PathID").m_MetaFlag, 0x800001u);
    EXPECT_EQ(NodeAt(tree, "m_Points.Array.data").m_Version, 2);
    EXPECT_EQ(NodeAt(tree, "m_Points.Array.data").m_ByteSize, 8);
    EXPECT_EQ(NodeAt(tree, "m_Long").m_MetaFlag, uint32_t(kMetaBit24));

    // indices count up in creation order over the whole tree
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        EXPECT_EQ(tree.GetNode(int32_t(i)).m_Index, int32_t(i));
}

TEST(TypeTreeTransfer, SecondaryBlockOffsetsCarryBit31)
{
    FixedFields object;
    FixedFields instance;
    TypeTree tree;
    TypeTreeTransfer transfer(0, tree, &object, int32_t(sizeof(object)));
    transfer.SetSecondaryRange(&instance, int32_t(sizeof(instance)));
    transfer.BeginTransfer("Base", "Script", &object, 0);
    transfer.Transfer(object.a, "a");
    transfer.Transfer(instance.b, "b");
    int32_t temporary = 0;
    transfer.Transfer(temporary, "t");
    transfer.EndTransfer();
    EXPECT_EQ(tree.Root().FindChildByPath("a").GetByteOffset(), 0);
    EXPECT_EQ(uint32_t(tree.Root().FindChildByPath("b").GetByteOffset()), 0x80000000u | uint32_t(offsetof(FixedFields, b)));
    EXPECT_EQ(tree.Root().FindChildByPath("t").GetByteOffset(), -1);
}

TEST(TypeTreeTransfer, TypelessDataStreamingInfoAndUnbalancedEnd)
{
    TypeTree tree;
    TypeTreeTransfer transfer(0, tree, nullptr, 0);
    transfer.BeginTransfer("Base", "Holder", nullptr, 0);
    int32_t size = 0;
    transfer.TransferTypelessSize(size, "m_Bytes");
    StreamingInfo info;
    transfer.TransferStreamingInfo(info);
    transfer.Align();
    transfer.EndTransfer();
    const TypeTreeNode& bytes = NodeAt(tree, "m_Bytes");
    EXPECT_EQ(bytes.m_IsArray, 1);
    EXPECT_EQ(bytes.m_ByteSize, -1);
    EXPECT_TRUE(bytes.m_MetaFlag & kMetaAlignBytes);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Bytes.data").Type(), "UInt8");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_StreamData").Type(), "StreamingInfo");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_StreamData.offset").Type(), "unsigned int");
    EXPECT_TRUE(NodeAt(tree, "m_StreamData.path").m_MetaFlag & kMetaAlignBytes);

    LogCapture console;
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    EXPECT_EQ(console.CountLines("without an open node"), 2);
}

TEST(TypeTree, InterningAndCursorWalks)
{
    TypeTree tree;
    TypeTreeCursor root = tree.Root();
    tree.SetTypeName(root, "AABB");
    tree.SetName(root, "Base");
    TypeTreeCursor center = tree.AddChild(root);
    tree.SetTypeName(center, "Vector3f");
    tree.SetName(center, "m_Center");
    TypeTreeCursor x = tree.AddChild(center);
    tree.SetTypeName(x, "float");
    tree.SetName(x, "x");
    TypeTreeCursor extent = tree.AddChild(root);
    tree.SetTypeName(extent, "int");
    tree.SetName(extent, "m_Custom");
    TypeTreeCursor again = tree.AddChild(root);
    tree.SetTypeName(again, "int");
    tree.SetName(again, "m_Custom");
    EXPECT_EQ(tree.GetStringBuffer().size(), strlen("m_Center") + 1 + strlen("x") + 1 + strlen("m_Custom") + 1);

    EXPECT_STREQ(root.FindChildByPath("m_Center.x").Name(), "x");
    EXPECT_FALSE(root.FindChildByPath("m_Cent.x"));
    EXPECT_FALSE(again.FirstChild());
    EXPECT_FALSE(x.NextSibling());  // a node of a lower level follows
    EXPECT_EQ(x.Parent(), center);
    EXPECT_EQ(center.LastSibling(), again);
    EXPECT_EQ(again.LastSibling(), again);
}

TEST(TypeTree, BlobFormRoundTripsAndDamagedBlobsFail)
{
    TestRecord value;
    TypeTree tree;
    GenerateTestTypeTree(value, tree);
    std::vector<uint8_t> blob = TypeTreeToBlob(tree);

    TypeTree back;
    const uint8_t* p = blob.data();
    ASSERT_TRUE(back.Read(p, blob.data() + blob.size(), 17, false));
    EXPECT_EQ(p, blob.data() + blob.size());
    EXPECT_TRUE(TypeTree::Equals(&tree, &back));

    // one root node whose names are common strings, no own strings
    TypeTreeNode root{1, 0, 0, int32_t(0x80000000u | 0), int32_t(0x80000000u | 222), 4, 0, 0};
    ByteImage common;
    common.Add(uint32_t(1)).Add(uint32_t(0)).Add(root);
    TypeTree single;
    p = common.bytes.data();
    ASSERT_TRUE(single.ReadBlob(p, p + common.bytes.size(), false));
    EXPECT_STREQ(single.Root().Type(), "AABB");
    EXPECT_STREQ(single.Root().Name(), "int");

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    TypeTreeNode outside = root;
    outside.m_NameStrOffset = 3;
    TypeTreeNode outsideCommon = root;
    outsideCommon.m_TypeStrOffset = int32_t(0x80000000u | 5000);
    std::vector<uint8_t> truncated(blob.begin(), blob.end() - 1);
    const Case cases[] = {
        {"zero nodes", ByteImage().Add(uint32_t(0)).Add(uint32_t(0)).bytes},
        {"own offset outside the buffer", ByteImage().Add(uint32_t(1)).Add(uint32_t(2)).Add(outside).Add('a').Add('\0').bytes},
        {"common offset outside the table", ByteImage().Add(uint32_t(1)).Add(uint32_t(0)).Add(outsideCommon).bytes},
        {"string without terminator", ByteImage().Add(uint32_t(1)).Add(uint32_t(2)).Add(TypeTreeNode{1, 0, 0, 0, 0, 4, 0, 0}).Add('a').Add('b').bytes},
        {"truncated", truncated},
        {"huge count", ByteImage().Add(uint32_t(0xffffffff)).Add(uint32_t(0xffffffff)).bytes},
    };
    for (const Case& c : cases)
    {
        TypeTree damaged;
        p = c.bytes.data();
        EXPECT_FALSE(damaged.ReadBlob(p, p + c.bytes.size(), false)) << c.what;
    }
}

TEST(TypeTree, OldFormDepthLimitAndSwappedIntegers)
{
    // A chain of nodes, each the only child of the one before; the last at the given depth.
    auto chain = [](int depth, bool swap) {
        ByteImage image;
        for (int d = 0; d <= depth; ++d)
        {
            auto add = [&](int32_t v) { image.Add(swap ? int32_t(__builtin_bswap32(uint32_t(v))) : v); };
            image.bytes.insert(image.bytes.end(), {'S', 'I', 'n', 't', '3', '2', 0, 'n', 0});
            add(4);                 // byte size
            add(d);                 // index
            add(0);                 // isArray
            add(1);                 // version
            add(0);                 // meta flags
            add(d < depth ? 1 : 0); // child count
        }
        return image.bytes;
    };
    std::vector<uint8_t> ok = chain(49, true);
    TypeTree tree;
    const uint8_t* p = ok.data();
    ASSERT_TRUE(tree.ReadOld(p, ok.data() + ok.size(), 9, true));
    EXPECT_EQ(tree.GetNodeCount(), 50u);
    EXPECT_STREQ(tree.Root().Type(), "int");
    EXPECT_EQ(tree.GetNode(49).m_Level, 49);
    EXPECT_EQ(tree.GetNode(49).m_Index, 49);

    LogCapture console;
    std::vector<uint8_t> deep = chain(50, false);
    TypeTree tooDeep;
    p = deep.data();
    EXPECT_FALSE(tooDeep.ReadOld(p, deep.data() + deep.size(), 9, false));
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_NE(console.Lines()[0].text.find("Fatal error while reading file. Header is invalid!"), std::string::npos);

    std::vector<uint8_t> cut(ok.begin(), ok.begin() + 20);
    TypeTree truncated;
    p = cut.data();
    EXPECT_FALSE(truncated.ReadOld(p, cut.data() + cut.size(), 9, true));
}

TEST(TypeTree, EqualityComparesSizesNamesVersionsAndAlignmentOnly)
{
    FixedFields value;
    TypeTree a, b;
    GenerateTestTypeTree(value, a);
    GenerateTestTypeTree(value, b);
    EXPECT_TRUE(TypeTree::Equals(&a, &b));
    b.GetNode(b.Root().FindChildByPath("b")).m_Index = 77;
    b.GetNode(b.Root().FindChildByPath("b")).m_MetaFlag |= kMetaBit4;
    EXPECT_TRUE(TypeTree::Equals(&a, &b));
    b.GetNode(b.Root().FindChildByPath("b")).m_MetaFlag |= kMetaAlignBytes;
    EXPECT_FALSE(TypeTree::Equals(&a, &b));
    EXPECT_FALSE(TypeTree::Equals(&a, nullptr));
}
