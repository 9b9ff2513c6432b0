/*
 * Tests a string that points into a table of common texts when its text is found there, and
 * otherwise holds a counted heap copy. Assigning one such string to another raises the count in
 * the block instead of duplicating the text. The fixture runs the registered initialisers before
 * each test.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Utilities/CommonStrings.h"
#include "Runtime/Utilities/ConstantString.h"

namespace
{
struct ConstantStringTest : ::testing::Test
{
    void SetUp() override { InitCleanupRegistry::RunInitializers(); }

    // A heap copy carries its count 8 bytes and its label 4 bytes before the text. Table text has
    // no such header, so these two helpers are for copied text.
    static int32_t Count(const ConstantString& s) { return *reinterpret_cast<const int32_t*>(s.c_str() - 8); }
    static MemLabelId Label(const ConstantString& s) { return *reinterpret_cast<const MemLabelId*>(s.c_str() - 4); }
};
}

TEST_F(ConstantStringTest, TableOffsetsAndLookup)
{
    struct Case { size_t offset; const char* text; };
    const Case cases[] = {{0, "AABB"}, {124, "dynamic_array"}, {427, "m_Name"}, {840, "string"}, {1093, "m_CorrespondingSourceObject"}, {1121, ""}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(kCommonStringTable + c.offset, c.text);
        EXPECT_EQ(FindCommonString(c.text), kCommonStringTable + c.offset) << c.text;
    }
    EXPECT_EQ(FindCommonString("m_Nam"), nullptr);
    EXPECT_EQ(FindCommonString(nullptr), nullptr);
    const CommonStringIndex* index = GetCommonStringIndex();
    ASSERT_NE(index, nullptr);
    size_t entries = 0;
    for (const auto& bucket : index->buckets)
    {
        entries += bucket.size();
        EXPECT_EQ(bucket.capacity(), bucket.size());
        EXPECT_EQ(bucket.get_memory_label(), kMemString);
    }
    EXPECT_EQ(entries, 106u);
}

TEST_F(ConstantStringTest, CommonTextIsNotCopiedOtherTextIsShared)
{
    ConstantString name("m_Name", kMemSerialization);
    EXPECT_EQ(name.c_str(), kCommonStringTable + 427);
    ConstantString fromTable(kCommonStringTable + 5, kMemSerialization);
    EXPECT_EQ(fromTable.c_str(), kCommonStringTable + 5);

    ConstantString own("m_Nam", kMemSerialization);
    EXPECT_STREQ(own.c_str(), "m_Nam");
    EXPECT_EQ(Count(own), 1);
    EXPECT_EQ(Label(own), kMemSerialization);
    {
        ConstantString a, b;
        a.Assign(own);
        // Despite its name, AssignTo makes b take the text of a: own, a and b then share one block
        // with count 3.
        b.AssignTo(a);
        EXPECT_EQ(Count(own), 3);
        EXPECT_EQ(a.c_str(), own.c_str());
        a.Assign(a);
        EXPECT_EQ(Count(own), 3);
    }
    EXPECT_EQ(Count(own), 1);
    // The source is the string's own text, so the old block has to live until the new copy is
    // made.
    own.Create(own.c_str(), kMemSerialization);
    EXPECT_STREQ(own.c_str(), "m_Nam");
    EXPECT_EQ(own, ConstantString("m_Nam", kMemDefault));
    EXPECT_NE(own, name);

    own.Reset();
    EXPECT_EQ(own.c_str(), kCommonStringTable + 1121);
    EXPECT_STREQ(own.c_str(), "");
}
