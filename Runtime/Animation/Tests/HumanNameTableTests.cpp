/*
 * Checks the muscle binding names with their hashed keys, and the tables of muscle names, bone
 * names, bone orders and masses. A fixture or a scoped object builds the tables before a test
 * reads them and empties them afterwards. The binding tests go from index to name, from key back
 * to index, and through the sorted key array that links the two. The trait tests pin names and
 * numbers at chosen indices, then empty and rebuild the tables.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include "Runtime/Animation/HumanTraitTables.h"
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include "Runtime/Utilities/CRC32.h"

// One namespace per test file: the test programs build their files as one unit.
namespace HumanNameTableTests
{
namespace anim = Morvane::animation;

namespace
{
uint32_t Key(const char* name) { return ComputeCRC32(name, strlen(name)); }

// Each test builds the tables it reads and empties them again, as the Animator's class start-up
// and clean-up do.
class MuscleBindingNames : public ::testing::Test
{
protected:
    void SetUp() override { anim::InitMuscleBindingNames(); }
    void TearDown() override { anim::CleanupMuscleBindingNames(); }
};

struct TraitTablesBuilt
{
    TraitTablesBuilt() { InitializeHumanTraitTables(); }
    ~TraitTablesBuilt() { CleanupHumanTraitTables(); }
};
} // namespace

TEST_F(MuscleBindingNames, NamesAtEveryRangeBoundary)
{
    ASSERT_EQ(anim::GetMuscleBindingNameCount(), anim::kMuscleBindingCount);
    // The cases sit at the edges of the blocks: seven values per frame from 0 to 41 (three of
    // position, four of rotation), 55 body muscles from 42, 20 finger muscles per hand from 97 and
    // 117, then x, y, z triples from 137. HeadTDOF.z is 137 + 4 * 3 + 2 = 151, the end of the
    // fifth triple.
    const struct
    {
        int32_t index;
        const char* name;
    } cases[] = {
        {0, "MotionT.x"}, {6, "MotionQ.w"}, {7, "RootT.x"}, {13, "RootQ.w"}, {14, "LeftFootT.x"}, {20, "LeftFootQ.w"},
        {21, "RightFootT.x"}, {28, "LeftHandT.x"}, {35, "RightHandT.x"}, {41, "RightHandQ.w"}, {42, "Spine Front-Back"},
        {96, "Right Hand In-Out"}, {97, "LeftHand.Thumb.1 Stretched"}, {102, "LeftHand.Index.Spread"},
        {116, "LeftHand.Little.3 Stretched"}, {117, "RightHand.Thumb.1 Stretched"}, {136, "RightHand.Little.3 Stretched"},
        {137, "SpineTDOF.x"}, {151, "HeadTDOF.z"}, {164, "RightUpperLegTDOF.x"}, {199, "RightHandTDOF.z"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(anim::GetMuscleBindingName(c.index).c_str(), c.name) << c.index;
    // A name used twice would leave the set smaller than the count, and would also give two
    // indices the same key.
    std::set<std::string> distinct;
    for (int32_t i = 0; i < anim::kMuscleBindingCount; ++i)
        distinct.insert(anim::GetMuscleBindingName(i).c_str());
    EXPECT_EQ(distinct.size(), size_t(anim::kMuscleBindingCount));
}

TEST_F(MuscleBindingNames, LookupByKey)
{
    const struct
    {
        const char* name;
        int32_t index;
    } cases[] = {
        {"RootT.x", 7}, {"LeftFootQ.w", 20}, {"Spine Front-Back", 42}, {"LeftHand.Thumb.1 Stretched", 97},
        {"RightHand.Little.3 Stretched", 136}, {"SpineTDOF.x", 137}, {"RightHandTDOF.z", 199}, {"MotionT.x", 0},
        // Exact bytes only: case, spacing and separators count.
        {"roott.x", -1}, {"RootT.X", -1}, {"Spine Front - Back", -1}, {"Spine Front-Back ", -1}, {"LeftHand Thumb 1 Stretched", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anim::FindMuscleBindingIndex(Key(c.name)), c.index) << c.name;
}

TEST_F(MuscleBindingNames, KeysAreSortedAndMatchTheNames)
{
    const anim::MuscleBindingKey* keys = anim::GetMuscleBindingKeys();
    // Indices in range, with none met twice over the full count, make the array a permutation of
    // the binding indices.
    bool seen[anim::kMuscleBindingCount] = {};
    for (int32_t i = 0; i < anim::kMuscleBindingCount; ++i)
    {
        if (i > 0)
        {
            // Equal neighbours pass here, but not the lookup below: one key can return only one of
            // two indices.
            EXPECT_LE(keys[i - 1].m_Key, keys[i].m_Key);
        }
        // Stops the test on a bad index, which would otherwise be used as a subscript into seen.
        ASSERT_GE(keys[i].m_Index, 0);
        ASSERT_LT(keys[i].m_Index, anim::kMuscleBindingCount);
        EXPECT_FALSE(seen[keys[i].m_Index]);
        seen[keys[i].m_Index] = true;
        EXPECT_EQ(keys[i].m_Key, Key(anim::GetMuscleBindingName(keys[i].m_Index).c_str()));
        EXPECT_EQ(anim::FindMuscleBindingIndex(keys[i].m_Key), keys[i].m_Index);
    }
    // Built twice (as a second class start-up would), the table is the same.
    anim::InitMuscleBindingNames();
    EXPECT_EQ(anim::GetMuscleBindingNameCount(), anim::kMuscleBindingCount);
    EXPECT_EQ(anim::FindMuscleBindingIndex(Key("RootT.x")), 7);
}

TEST_F(MuscleBindingNames, CleanupEmptiesTheNames)
{
    // TearDown cleans up once more after this, so cleaning tables that are already empty has to
    // work.
    anim::CleanupMuscleBindingNames();
    EXPECT_EQ(anim::GetMuscleBindingNameCount(), 0);
}

TEST(HumanTraitTables, NamesOrderAndMasses)
{
    const TraitTablesBuilt built;
    const HumanTraitTables& t = GetHumanTraitTables();
    // The sizes are asserted rather than expected because the checks below subscript these vectors
    // directly.
    ASSERT_EQ(t.m_MuscleNames.size(), size_t(kHumanTraitMuscleCount));
    ASSERT_EQ(t.m_BoneNames.size(), size_t(kHumanTraitBoneCount));
    ASSERT_EQ(t.m_BoneNamesInDisplayOrder.size(), size_t(kHumanTraitBoneCount));
    ASSERT_EQ(t.m_SubtreeMass.size(), size_t(kHumanTraitBoneCount));
    ASSERT_EQ(t.m_DisplayOrder.size(), size_t(kHumanTraitBoneCount));
    ASSERT_EQ(t.m_DisplayPosition.size(), size_t(kHumanTraitBoneCount));

    // Muscle i stands at binding index i + 42: "Right Hand In-Out" is 54 here and 96 there. The
    // finger blocks start at 55 and 75, and their names are spelled differently from the binding
    // names.
    const struct
    {
        int32_t index;
        const char* name;
    } muscles[] = {{0, "Spine Front-Back"}, {54, "Right Hand In-Out"}, {55, "Left Thumb 1 Stretched"}, {61, "Left Index 2 Stretched"},
                   {74, "Left Little 3 Stretched"}, {75, "Right Thumb 1 Stretched"}, {94, "Right Little 3 Stretched"}};
    for (const auto& c : muscles)
        EXPECT_STREQ(t.m_MuscleNames[c.index].c_str(), c.name) << c.index;
    // Each hand has 15 finger bones, three to a finger, so the second bone of the left index
    // finger is 25 + 3 + 1 = 29.
    const struct
    {
        int32_t index;
        const char* name;
    } bones[] = {{0, "Hips"}, {24, "Jaw"}, {25, "Left Thumb Proximal"}, {29, "Left Index Intermediate"},
                 {39, "Left Little Distal"}, {40, "Right Thumb Proximal"}, {54, "Right Little Distal"}};
    for (const auto& c : bones)
        EXPECT_STREQ(t.m_BoneNames[c.index].c_str(), c.name) << c.index;

    // Display order takes bone 9 out and puts it last: positions 0 to 8 hold their own bone, 9 to
    // 53 hold the bone one higher, and 54 holds bone 9.
    EXPECT_EQ(t.m_DisplayOrder[0], 0);
    EXPECT_EQ(t.m_DisplayOrder[8], 8);
    EXPECT_EQ(t.m_DisplayOrder[9], 10);
    EXPECT_EQ(t.m_DisplayOrder[53], 54);
    EXPECT_EQ(t.m_DisplayOrder[54], 9);
    for (int32_t i = 0; i < kHumanTraitBoneCount; ++i)
    {
        // The two arrays are inverses: bone 10 is shown at position 9, so m_DisplayPosition[10] is
        // 9.
        EXPECT_EQ(t.m_DisplayPosition[t.m_DisplayOrder[i]], i);
        EXPECT_STREQ(t.m_BoneNamesInDisplayOrder[i].c_str(), t.m_BoneNames[t.m_DisplayOrder[i]].c_str());
    }
    EXPECT_STREQ(t.m_BoneNamesInDisplayOrder[54].c_str(), "UpperChest");

    // A subtree mass takes in the bones below, so the hips carry the full 82.5, while finger bones
    // such as 25 and 54 weigh nothing.
    const struct
    {
        int32_t bone;
        float mass;
    } masses[] = {{0, 82.5f}, {7, 40.5f}, {9, 26.0f}, {1, 15.0f}, {2, 15.0f}, {22, 0.0f}, {25, 0.0f}, {54, 0.0f}};
    for (const auto& c : masses)
        EXPECT_FLOAT_EQ(t.m_SubtreeMass[c.bone], c.mass) << c.bone;
}

TEST(HumanTraitTables, CleanupFreesAndRebuildIsTheSame)
{
    const TraitTablesBuilt built;
    CleanupHumanTraitTables();
    // This reference is read again after the rebuild, so the accessor has to keep handing out the
    // same object.
    const HumanTraitTables& t = GetHumanTraitTables();
    // The sizes are unsigned, so their sum is zero only when each of them is.
    EXPECT_EQ(t.m_MuscleNames.size() + t.m_BoneNames.size() + t.m_SubtreeMass.size() + t.m_DisplayOrder.size(), 0u);
    // Zero capacity shows that the storage was given back, not just that the elements were
    // cleared.
    EXPECT_EQ(t.m_MuscleNames.capacity(), 0u);
    InitializeHumanTraitTables();
    // A second build has to replace the first. Appending would double the sizes, and adding the
    // masses up again would turn 82.5 into 165.
    InitializeHumanTraitTables();
    EXPECT_EQ(t.m_MuscleNames.size(), size_t(kHumanTraitMuscleCount));
    EXPECT_EQ(t.m_DisplayOrder.size(), size_t(kHumanTraitBoneCount));
    EXPECT_FLOAT_EQ(t.m_SubtreeMass[0], 82.5f);
}
} // namespace HumanNameTableTests
