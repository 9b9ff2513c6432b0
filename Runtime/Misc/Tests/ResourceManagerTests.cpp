/*
 * Checks that a resource manager keeps its named references and dependency lists through a write
 * and a read, and that a remap reaches the references in both. The fixture makes two managers for
 * a test: the test fills one, and the round trip reads into the other, so the values compared
 * there come out of the stored bytes.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"

namespace
{
class ResourceManagerTest : public ::testing::Test
{
protected:
    ResourceManagerTest() : manager(CreateObject<ResourceManager>()), copy(CreateObject<ResourceManager>()) {}
    ~ResourceManagerTest() override
    {
        DeleteObject(manager);
        DeleteObject(copy);
    }
    // Appends in call order and does not sort, so a test can hand over its objects out of order.
    void AddDependency(int32_t object, std::initializer_list<int32_t> dependencies)
    {
        ResourceManager_Dependency dependency;
        dependency.m_Object = PPtr<Object>(object);
        for (int32_t id : dependencies)
            dependency.m_Dependencies.push_back(PPtr<Object>(id));
        manager->m_DependentAssets.push_back(dependency);
    }
    ResourceManager* manager;
    ResourceManager* copy;
};

// Adds 1000 to every reference it sees.
struct ShiftIDs : GenerateIDFunctor
{
    int32_t RemapID(int32_t instanceID, uint32_t) override { return instanceID + 1000; }
};

TEST_F(ResourceManagerTest, StoredFieldsInOrderEqualPathsKeptAndDependenciesSortedAfterReading)
{
    StoredData stored = Store(*manager);
    const char* const names[] = {"m_Container", "m_DependentAssets"};
    ExpectRootFieldNames(stored.tree, names);

    manager->m_Container.emplace("b/thing", PPtr<Object>(1));
    manager->m_Container.emplace("a", PPtr<Object>(2));
    manager->m_Container.emplace("b/thing", PPtr<Object>(3));
    manager->m_Container.emplace("ab", PPtr<Object>(4));
    // Added as 30, 10, 20, 10 and expected back as 10, 10, 20, 30. The two entries for 10 carry
    // one and two dependencies, so the sizes checked at the end show that equal objects kept their
    // order.
    AddDependency(30, {});
    AddDependency(10, {7});
    AddDependency(20, {});
    AddDependency(10, {8, 9});
    ReadObjectBytes(*copy, WriteObjectBytes(*manager));
    {
        ResourceManager* read = copy;
        // Must stop the test on a mismatch: the arrays below hold four values and are indexed by
        // entry.
        ASSERT_EQ(read->m_Container.size(), 4u);
        const char* const keys[] = {"a", "ab", "b/thing", "b/thing"};
        const int32_t ids[] = {2, 4, 1, 3};
        size_t i = 0;
        for (const auto& entry : read->m_Container)
        {
            EXPECT_STREQ(entry.first.c_str(), keys[i]);
            // Steps the index, so the key has to be compared before this.
            EXPECT_EQ(entry.second.GetInstanceID(), ids[i++]);
        }
        ASSERT_EQ(read->m_DependentAssets.size(), 4u);
        const int32_t objects[] = {10, 10, 20, 30};
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(read->m_DependentAssets[k].m_Object.GetInstanceID(), objects[k]);
    }
    ASSERT_EQ(copy->m_DependentAssets[0].m_Dependencies.size(), 1u);
    EXPECT_EQ(copy->m_DependentAssets[1].m_Dependencies[1].GetInstanceID(), 9);
}

TEST_F(ResourceManagerTest, RemapVisitsEveryReference)
{
    manager->m_Container.emplace("x", PPtr<Object>(1));
    manager->m_Container.emplace("x", PPtr<Object>(2));
    AddDependency(3, {4, 5});
    ShiftIDs shift;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&shift);
    manager->VirtualTransferRemapPPtrs(remap);
    int32_t sum = 0;
    for (const auto& entry : manager->m_Container)
        sum += entry.second.GetInstanceID();
    // 1 and 2 become 1001 and 1002, so both entries under the same key were shifted, and once
    // each.
    EXPECT_EQ(sum, 2003);
    EXPECT_EQ(manager->m_DependentAssets[0].m_Object.GetInstanceID(), 1003);
    EXPECT_EQ(manager->m_DependentAssets[0].m_Dependencies[1].GetInstanceID(), 1005);
    EXPECT_TRUE(manager->HasTrackedTypeAttribute());
}
}
