/*
 * Checks how TagManager registers, resets, reads and writes names by comparing it with byte images
 * built by hand. StoredTagManager lays out an image, ReadObjectBytes loads it into the manager
 * that the fixture creates for each test, and WriteObjectBytes gives the bytes to compare. Stored
 * tags are numbered from 20000 by their place in the list, while built-in tags and layers keep
 * their names whatever the data says. A last test covers the name of a NamedObject.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
struct SortingLayer
{
    const char* name;
    uint32_t uniqueID;
};

// Builds three lists, each an int32 count followed by its entries; a sorting layer is its name and
// then its ID. The order must match the manager's own binary form, since the bytes carry no field
// names.
ByteImage StoredTagManager(std::initializer_list<const char*> tags, std::initializer_list<const char*> layers,
                           std::initializer_list<SortingLayer> sortingLayers)
{
    ByteImage image;
    image.Add(int32_t(tags.size()));
    for (const char* tag : tags)
        image.AddString(tag);
    image.Add(int32_t(layers.size()));
    for (const char* layer : layers)
        image.AddString(layer);
    image.Add(int32_t(sortingLayers.size()));
    for (const SortingLayer& s : sortingLayers)
        image.AddString(s.name).Add(s.uniqueID);
    return image;
}

class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Tags = CreateObject<TagManager>(); }
    void TearDown() override { DeleteObject(m_Tags); }
    TagManager* m_Tags = nullptr;
};
}

TEST_F(TagManagerTest, ResetRestoresTheBuiltInNames)
{
    m_Tags->RegisterTag(20000, core::string("Enemy"));
    m_Tags->Reset();
    EXPECT_EQ(m_Tags->FindTagByName(core::string("Player")), 6);
    EXPECT_EQ(m_Tags->FindTagByName(core::string("Untagged")), 0);
    EXPECT_EQ(m_Tags->FindTagByName(core::string("Enemy")), -1);
    EXPECT_TRUE(m_Tags->GetTagName(4).empty());
    EXPECT_TRUE(m_Tags->GetLayerName(3).empty());
    EXPECT_EQ(m_Tags->GetLayerName(4), core::string("Water"));
    EXPECT_EQ(m_Tags->GetLayerName(2), core::string("Ignore Raycast"));
    ASSERT_EQ(m_Tags->GetSortingLayers().size(), 1u);
    EXPECT_EQ(m_Tags->GetSortingLayers()[0].name, core::string("Default"));

    LogCapture log;
    EXPECT_TRUE(m_Tags->GetLayerName(32).empty());
    // unsigned(-1) is 4294967295 and must be refused just as 32 is, with one message for each
    // call.
    EXPECT_TRUE(m_Tags->GetLayerName(unsigned(-1)).empty());
    EXPECT_EQ(CountOccurrences(log.Text(), "Layer index out of bounds"), 2);
}

TEST_F(TagManagerTest, StoredNamesRoundTripThroughTheBinaryForm)
{
    // Entry 3 tries to rename a built-in slot, entry 8 is the first user layer and entry 31 the
    // last.
    ByteImage stored = StoredTagManager({"Enemy", "Pickup"},
                                        {"", "", "", "Renamed", "", "", "", "", "Ground", "", "", "", "", "", "", "", "", "", "",
                                         "", "", "", "", "", "", "", "", "", "", "", "", "Top"},
                                        {{"Default", 0}, {"Front", 7}});
    ReadObjectBytes(*m_Tags, stored.bytes);
    EXPECT_EQ(m_Tags->FindTagByName(core::string("Enemy")), 20000);
    EXPECT_EQ(m_Tags->GetTagName(20001), core::string("Pickup"));
    EXPECT_TRUE(m_Tags->GetLayerName(3).empty());
    EXPECT_EQ(m_Tags->GetLayerName(8), core::string("Ground"));
    EXPECT_EQ(m_Tags->GetLayerName(31), core::string("Top"));

    // Not a copy of the input: slots 0 to 7 come from the built-in names, so "Renamed" is gone and
    // the empty strings at 0, 1, 2, 4 and 5 are filled in.
    ByteImage written = StoredTagManager({"Enemy", "Pickup"},
                                         {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Ground", "", "",
                                          "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "Top"},
                                         {{"Default", 0}, {"Front", 7}});
    EXPECT_EQ(WriteObjectBytes(*m_Tags), written.bytes);
}

TEST_F(TagManagerTest, ReadingKeepsBuiltInNamesAndRepairsSortingLayers)
{
    LogCapture log;
    ByteImage stored = StoredTagManager({"Player"}, {}, {{"Back", 5}});
    ReadObjectBytes(*m_Tags, stored.bytes);
    EXPECT_NE(log.Text().find("Default GameObject Tag: Player already registered"), std::string::npos);
    EXPECT_EQ(m_Tags->FindTagByName(core::string("Player")), 6);
    // The duplicate is still kept under 20000, yet the lookup by name goes on answering 6.
    EXPECT_EQ(m_Tags->GetTagName(20000), core::string("Player"));
    // The stored list lacks the default layer, so one is put in front of "Back".
    ASSERT_EQ(m_Tags->GetSortingLayers().size(), 2u);
    EXPECT_EQ(m_Tags->GetSortingLayers()[0].name, core::string("Default"));
    EXPECT_EQ(m_Tags->GetDefaultSortingLayer(), 0);

    ByteImage second = StoredTagManager({}, {}, {{"Back", 5}, {"Default", 0}});
    ReadObjectBytes(*m_Tags, second.bytes);
    EXPECT_EQ(m_Tags->GetDefaultSortingLayer(), 1);
    // The second read drops tag 20000, which was also called "Player"; the name must still lead to
    // 6 afterwards.
    EXPECT_EQ(m_Tags->FindTagByName(core::string("Player")), 6);
    EXPECT_TRUE(m_Tags->GetTagName(20000).empty());
}

TEST_F(TagManagerTest, LongLayerListsNameOnlyUserLayers)
{
    ByteImage image;
    // No tags, then 40 layer names for 32 slots: L0 to L7 meet built-in slots, L8 to L31 are
    // taken, and L32 to L39 have no slot.
    image.Add(int32_t(0)).Add(int32_t(40));
    for (int i = 0; i < 40; ++i)
        image.AddString(("L" + std::to_string(i)).c_str());
    image.Add(int32_t(0));
    ReadObjectBytes(*m_Tags, image.bytes);
    EXPECT_EQ(m_Tags->GetLayerName(0), core::string("Default"));
    EXPECT_TRUE(m_Tags->GetLayerName(7).empty());
    EXPECT_EQ(m_Tags->GetLayerName(8), core::string("L8"));
    EXPECT_EQ(m_Tags->GetLayerName(31), core::string("L31"));
}

TEST_F(TagManagerTest, TagsOutsideTheStoredRangeWarnWhenWritten)
{
    m_Tags->RegisterTag(20000, core::string("Kept"));
    // A tag with an empty name is left out even inside the range, so of the three tags only "Kept"
    // is counted and written.
    m_Tags->RegisterTag(20001, core::string(""));
    m_Tags->RegisterTag(12, core::string("Stray"));
    LogCapture log;
    std::vector<uint8_t> bytes = WriteObjectBytes(*m_Tags, kTransferPersistentIDs);
    EXPECT_NE(log.Text().find("Tag 'Stray' has ID 12 outside the range that is saved (20000 to 30000); it is not written."), std::string::npos);
    ByteImage tagsOnly;
    tagsOnly.Add(int32_t(1)).AddString("Kept");
    // std::equal reads as many output bytes as the expected prefix has, so the size is checked
    // first. The layers that follow the prefix are not compared.
    ASSERT_GE(bytes.size(), tagsOnly.bytes.size());
    EXPECT_TRUE(std::equal(tagsOnly.bytes.begin(), tagsOnly.bytes.end(), bytes.begin()));
}

TEST(NamedObject, NameIsKeptWhenUnchangedAndStoredAsAlignedString)
{
    TestAsset* asset = CreateObject<TestAsset>();
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("Rock");
    const char* before = asset->GetName();
    asset->SetName("Rock");
    // Both sides are const char*, so this compares addresses, not text: setting the same name
    // again must leave a pointer that a caller holds in place.
    EXPECT_EQ(asset->GetName(), before);

    ByteImage expected;
    expected.AddString("Rock");
    EXPECT_EQ(WriteObjectBytes(*asset), expected.bytes);
    ByteImage stored;
    stored.AddString("Boulder");
    ReadObjectBytes(*asset, stored.bytes);
    EXPECT_STREQ(asset->GetName(), "Boulder");
    DeleteObject(asset);
}
