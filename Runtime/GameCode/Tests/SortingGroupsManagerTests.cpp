#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/GameCode/SortingGroupsManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
SortingGroup& AddGroup(GameObject& gameObject)
{
    SortingGroup* group = CreateObject<SortingGroup>();
    gameObject.AddComponent(*group);
    return *group;
}

// Canvas (outer group) > Panel (inner group) > Leaf (renderer); Loose holds a renderer outside
// any group.
class SortingGroupsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetSortingGroupsManager();
        ASSERT_NE(manager, nullptr);
        canvas = &MakeGameObject("Canvas");
        panel = &MakeGameObject("Panel", canvas);
        leaf = &MakeGameObject("Leaf", panel);
        loose = &MakeGameObject("Loose");
        outer = &AddGroup(*canvas);
        inner = &AddGroup(*panel);
        renderer = CreateObject<TestRenderer>();
        leaf->AddComponent(*renderer);
        looseRenderer = CreateObject<TestRenderer>();
        loose->AddComponent(*looseRenderer);
        canvas->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
    }
    void TearDown() override
    {
        DestroyGameObject(*canvas);
        DestroyGameObject(*loose);
        EXPECT_EQ(manager->GetGroupCount(), 0u);
    }

    SortingGroupsManager* manager = nullptr;
    GameObject *canvas = nullptr, *panel = nullptr, *leaf = nullptr, *loose = nullptr;
    SortingGroup *outer = nullptr, *inner = nullptr;
    TestRenderer *renderer = nullptr, *looseRenderer = nullptr;
};

TEST_F(SortingGroupsManagerTest, RendererFindsTheNearestGroupThatCounts)
{
    ASSERT_EQ(manager->GetGroupCount(), 2u);
    EXPECT_EQ(manager->FindGroupForRenderer(*renderer), inner);
    inner->SetEnabled(false);
    EXPECT_EQ(manager->FindGroupForRenderer(*renderer), outer);
    outer->SetEnabled(false);
    EXPECT_EQ(manager->FindGroupForRenderer(*renderer), nullptr);
    inner->SetEnabled(true);
    EXPECT_EQ(manager->FindGroupForRenderer(*renderer), inner);
    EXPECT_EQ(manager->FindGroupForRenderer(*looseRenderer), nullptr);
}

TEST_F(SortingGroupsManagerTest, UpdateRefreshesDirtyGroupsAndRecordsTopLevelGroups)
{
    manager->Update();
    EXPECT_FALSE(outer->IsDirty());
    EXPECT_FALSE(inner->IsDirty());

    inner->SetNestingIndex(outer->GetSortingGroupIndex());
    outer->SetSortingLayerAndOrder(0x00010002);
    manager->UpdateRendererGroup(*renderer);
    EXPECT_TRUE(inner->IsDirty());
    EXPECT_FALSE(outer->IsDirty());
    manager->Update();
    EXPECT_FALSE(inner->IsDirty());

    dynamic_array<SortingGroupRecord> records(kMemTempAlloc);
    manager->CopyRecords(records);
    ASSERT_EQ(records.size(), 2u);
    const SortingGroupRecord& top = records[outer->GetSortingGroupIndex()];
    EXPECT_EQ(top.bounds.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(top.bounds.m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(top.sortKey, uint32_t(SortingGroupsManager::ComputeSortKey(0x00010002)));
}

TEST_F(SortingGroupsManagerTest, RendererWithoutGroupHasItsAssignmentReset)
{
    looseRenderer->SetSortingGroupIndex(0, 7);
    looseRenderer->SetSortingGroupOrder(0, 9);
    SortingGroupsManager::ClearRendererGroup(*looseRenderer);
    EXPECT_EQ(looseRenderer->GetSortingGroupIndex(0), BaseRenderer::kNoSortingGroup);
    EXPECT_EQ(looseRenderer->GetSortingGroupOrder(0), 9u);
    // A stale index beyond the groups is ignored.
    looseRenderer->SetSortingGroupIndex(0, 500);
    manager->UpdateRendererGroup(*looseRenderer);
    EXPECT_EQ(looseRenderer->GetSortingGroupIndex(0), 500u);
}

TEST(SortingGroupsManager, SortKeyFollowsTheRendererFormula)
{
    struct Case
    {
        uint32_t layerAndOrder;
        int32_t key;
    };
    const Case cases[] = {
        {0x00000000, int32_t(0x80008000u)},  // layer 0, order 0
        {0x00010000, int32_t(0x80008001u)},  // layer 1
        {0x00000001, int32_t(0x80018000u)},  // order 1
        {0x0000FFFF, int32_t(0x7FFF8000u)},  // order -1
        {0x00038000, 0x00008003},             // layer 3, order -32768
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortingGroupsManager::ComputeSortKey(c.layerAndOrder), c.key) << std::hex << c.layerAndOrder;
}
}
