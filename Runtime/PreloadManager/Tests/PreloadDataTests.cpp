/*
 * Checks the stored form of PreloadData by writing objects to memory and reading them back into
 * fresh ones. The first test pins the exact byte count and the type tree, then compares the copy
 * with its source. The second reads data written by a stand-alone struct that lacks the layout
 * flag, and checks that an empty object empties the caller's ID list.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/PreloadManager/AssetBundleManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// The stored form of an earlier layout without the data-layout flag.
struct PreloadDataWithoutLayoutFlag
{
    // Reports the real class's name, so the stored data presents itself as a PreloadData.
    static const char* GetTypeString() { return "PreloadData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Field names and order match PreloadData::Transfer up to the point where the flag would
        // follow.
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(assets, "m_Assets");
        transfer.Transfer(dependencies, "m_Dependencies");
    }
    core::string name;
    std::vector<PPtr<Object> > assets;
    std::vector<core::string> dependencies;
};

// The native classes and the persistent manager come from the test program's engine start.
class PreloadDataTest : public ::testing::Test
{
};
}

TEST_F(PreloadDataTest, ReferencesAndDependencyNamesRoundTripWithPaddedStrings)
{
    PreloadData* source = CreateObject<PreloadData>();
    ASSERT_NE(nullptr, source);
    for (int32_t id : {2, 4, 6})
        source->GetAssets().push_back(PPtr<Object>(id));
    source->GetDependencies().emplace_back("ab", kMemString);
    source->GetDependencies().emplace_back("xyz", kMemString);
    source->SetExplicitDataLayout(true);
    // An empty name is just its 4-byte length, and each array starts with a 4-byte count. "ab"
    // takes 4 + 2 bytes and "xyz" 4 + 3, both padded to 8. The total is 65, because nothing pads
    // the flag at the end.
    StoredData stored = Store(*source);
    // Name, 3 references of 12 bytes, 2 strings padded to 4, the flag byte.
    EXPECT_EQ(4u + 4 + 36 + 4 + 8 + 8 + 1, stored.bytes.size());
    TypeTreeCursor root = stored.tree.Root();
    EXPECT_STREQ("PPtr<Object>", root.FindChildByPath("m_Assets.Array.data").Type());
    EXPECT_STREQ("string", root.FindChildByPath("m_Dependencies.Array.data").Type());
    EXPECT_STREQ("bool", root.FindChildByPath("m_ExplicitDataLayout").Type());
    EXPECT_EQ(1, root.FindChildByPath("m_ExplicitDataLayout").GetNode().m_ByteSize);

    PreloadData* copy = CreateObject<PreloadData>();
    // The fresh copy starts with no assets, no names and a false flag, so what is checked below
    // comes from the stored data.
    ReadTolerantly(*copy, stored);
    dynamic_array<int32_t> ids;
    copy->GetAssetInstanceIDs(ids);
    EXPECT_EQ((std::vector<int32_t>{2, 4, 6}), std::vector<int32_t>(ids.begin(), ids.end()));
    ASSERT_EQ(2u, copy->GetDependencies().size());
    EXPECT_STREQ("xyz", copy->GetDependencies()[1].c_str());
    EXPECT_TRUE(copy->GetExplicitDataLayout());
    DeleteObject(copy);
    DeleteObject(source);
}

TEST_F(PreloadDataTest, StoredFormWithoutLayoutFlagLeavesItFalseAndEmptyListIsEmpty)
{
    PreloadDataWithoutLayoutFlag old;
    old.assets.push_back(PPtr<Object>(8));
    StoredData stored = Store(old);
    PreloadData* copy = CreateObject<PreloadData>();
    ReadTolerantly(*copy, stored);
    // With no such field in the data, the value set by the constructor stays.
    EXPECT_FALSE(copy->GetExplicitDataLayout());
    dynamic_array<int32_t> ids;
    copy->GetAssetInstanceIDs(ids);
    ASSERT_EQ(1u, ids.size());
    EXPECT_EQ(8, ids[0]);
    PreloadData* empty = CreateObject<PreloadData>();
    // The list now holds 8 and 3, so an empty result proves that old entries are discarded, not
    // kept.
    ids.push_back(3);
    empty->GetAssetInstanceIDs(ids);
    EXPECT_TRUE(ids.empty());
    DeleteObject(empty);
    DeleteObject(copy);
    EXPECT_NE(nullptr, GetAssetBundleManager());
}
