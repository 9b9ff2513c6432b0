// The terrain module's static set-up as the engine's start-up leaves it (pools, the shared
// small-block pool, the cache table, the property names, the message, the wind step), the two
// wind property-sheet hashes, and the tree-wind manager's update over a wind zone list.
#include "Modules/Terrain/TerrainRemnants.h"
#include "Modules/Terrain/TreeWindManager.h"
#include "Modules/Wind/WindManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/Memory/MemPoolAlloc.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
TEST(TerrainRemnants, StartUpMakesThePoolsTheCacheTableTheNamesTheMessageAndTheWindStep)
{
    const struct
    {
        const char* name;
        MemoryPool* pool;
        int block, bubble;
    } pools[] = {
        {"QuadTreeNodeRenderer", GetQuadTreeNodeRendererPool(), 288, 4096},
        {"SpeedTreeLocalWind", GetTreeWindManagerPtr() != nullptr ? &GetTreeWindManagerPtr()->GetLocalWindPool() : nullptr, 1904, 40960},
        {"MemPoolAlloc", MemPoolAlloc::Get(), 64, 32768},
    };
    for (const auto& p : pools)
    {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.pool, nullptr);
        EXPECT_EQ(p.pool->GetBlockSize(), p.block);
        EXPECT_EQ(p.pool->GetBubbleSize(), p.bubble) << "bubbles round up to 4096 bytes";
    }
    // Two units take blocks from the shared pool; it exists once and is listed once.
    const dynamic_array<MemoryPool*>* listed = GetRegisteredMemoryPools();
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(std::count(listed->begin(), listed->end(), MemPoolAlloc::Get()), 1);

    for (int i = 0; i < kTerrainCacheRecordCount; ++i)
    {
        const TerrainCacheRecord* record = GetTerrainCacheRecord(i);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->value, 0u);
        EXPECT_EQ(record->buffer, nullptr);
    }
    EXPECT_EQ(GetTerrainCacheRecord(kTerrainCacheRecordCount), nullptr);

    EXPECT_STREQ(FastPropertyName::GetName(GetTreeWindVectorNames()[0].index), "_ST_WindVector");
    EXPECT_STREQ(FastPropertyName::GetName(GetTreeWindVectorNames()[14].index), "_ST_WindFrondRipple");
    EXPECT_STREQ(FastPropertyName::GetName(GetWindEnabledName().index), "_WindEnabled");

    const MessageList& messages = GetMessageList();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), &kTerrainChanged), 1);
    EXPECT_STREQ(kTerrainChanged.name, "OnTerrainChanged");
    EXPECT_STREQ(kTerrainChanged.scriptingParameterTypeName, "TerrainChangedFlags");
    EXPECT_EQ(kTerrainChanged.options, int32_t(kMessageSendToScripts));

    EXPECT_EQ(GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPreUpdateWindUpdate], &TreeWindUpdate);
}

// The hashes tell the two tree-wind sheet layouts apart and equal those of the same sheets made
// here.
TEST(TerrainRemnants, TheWindSheetHashesAreThoseOfTheirTwoLayouts)
{
    auto hash = [](const std::vector<const char*>& vectors) {
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetFloat(FastPropertyName(FastPropertyName::Make("_WindEnabled")), 0, 0.0f);
        for (const char* name : vectors)
            sheet.SetVector(FastPropertyName(FastPropertyName::Make(name)), Vector4f(), 0);
        return sheet.ComputeHash();
    };
    const std::vector<const char*> full = {
        "_ST_WindVector",      "_ST_WindGlobal",      "_ST_WindBranch",      "_ST_WindBranchTwitch", "_ST_WindBranchWhip",
        "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",
        "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple"};
    EXPECT_EQ(GetFullWindPropertySheetHash(), hash(full));
    EXPECT_EQ(GetReducedWindPropertySheetHash(), hash({"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences"}));
    EXPECT_NE(GetFullWindPropertySheetHash(), GetReducedWindPropertySheetHash());
}

// The manager's lists are the tree renderers' to fill; the test fills them and links zones into
// the engine's zone list, taking all of it out again.
class TreeWindManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = GetTreeWindManagerPtr();
        ASSERT_NE(m_Manager, nullptr);
        // Linked by address: the vectors never grow past these.
        m_Zones.reserve(4);
        m_Nodes.reserve(4);
    }
    void TearDown() override
    {
        if (m_Manager != nullptr)
        {
            m_Manager->GetEntries().clear();
            m_Manager->GetLocalWinds().clear();
        }
        for (WindZoneNode& node : m_Nodes)
        {
            node.previous->next = node.next;
            node.next->previous = node.previous;
        }
        m_Nodes.clear();
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
    }
    // A zone of the engine's list: directional along +z, or spherical at the position.
    void AddZone(int32_t mode, float radius, float strength, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject("Wind Zone", true, "Transform", nullptr);
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        m_GameObjects.push_back(gameObject);
        m_Zones.push_back(WindZone{gameObject, mode, radius, strength});
        WindZoneNode* head = GetWindZoneList();
        m_Nodes.push_back(WindZoneNode{head->previous, head, &m_Zones.back()});
        head->previous->next = &m_Nodes.back();
        head->previous = &m_Nodes.back();
    }

    TreeWindManager* m_Manager = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<WindZone> m_Zones;
    std::vector<WindZoneNode> m_Nodes;
};

// Without zones a dirty object gets strength 0 and keeps its direction, and is clean after; a
// clean one only records the time. An update at the same time sums nothing again.
TEST_F(TreeWindManagerTest, WithoutZonesADirtyObjectGetsNoStrengthAndKeepsItsDirection)
{
    TreeWind dirty, clean;
    dirty.GetParameters().directionResponse = dirty.GetParameters().strengthResponse = 0.1f;
    dirty.SetDirectionAndStrength(Vector3f(0.0f, 0.0f, 1.0f), 0.8f);
    dirty.Advance(true, 0.0);
    dirty.Advance(true, 1.0);
    ASSERT_NEAR(dirty.GetCurrentStrength(), 0.8f, 1e-6f);
    m_Manager->GetEntries().push_back(TreeWindManager::Entry{&dirty, true});
    m_Manager->GetEntries().push_back(TreeWindManager::Entry{&clean, false});

    m_Manager->Update(5.0);
    EXPECT_EQ(Magnitude(m_Manager->GetGlobalWind()), 0.0f);
    EXPECT_FALSE(m_Manager->GetEntries()[0].dirty);
    EXPECT_NEAR(dirty.GetCurrentDirection().z, 1.0f, 1e-6f);
    EXPECT_EQ(dirty.GetCurrentStrength(), 0.0f);
    EXPECT_EQ(dirty.GetLastTime(), 5.0);
    EXPECT_EQ(clean.GetLastTime(), 5.0);
    EXPECT_EQ(clean.GetOutput()[0].x, 0.0f) << "a clean object is not advanced";
    EXPECT_EQ(m_Manager->GetLastUpdateTime(), 5.0);

    const int sums = m_Manager->GetGlobalWindComputations();
    m_Manager->Update(5.0);
    EXPECT_EQ(m_Manager->GetGlobalWindComputations(), sums);
    m_Manager->Update(5.5);
    EXPECT_EQ(m_Manager->GetGlobalWindComputations(), sums + 1);
}

// A directional zone is the global wind; a local object adds the spherical zone that reaches its
// bounds, one out of reach adds nothing.
TEST_F(TreeWindManagerTest, LocalObjectsAddTheZonesThatReachThem)
{
    AddZone(0, 0.0f, 0.5f, Vector3f());
    AddZone(1, 4.0f, 0.25f, Vector3f(10.0f, 0.0f, 0.0f));
    LocalTreeWind near, far;
    near.bounds = AABB(Vector3f(8.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    far.bounds = AABB(Vector3f(-20.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    near.dirty = far.dirty = true;
    near.wind.GetParameters().strengthResponse = far.wind.GetParameters().strengthResponse = 0.1f;
    m_Manager->GetLocalWinds().push_back(&near);
    m_Manager->GetLocalWinds().push_back(&far);

    // The blends started before the first advance end by its time.
    m_Manager->Update(100.0);
    const Vector3f global = m_Manager->GetGlobalWind();
    EXPECT_NEAR(global.z, 0.5f, 1e-6f) << "the directional zone along its forward axis";
    const Vector3f nearWind = global + ComputeTotalWind(GetWindZoneList(), near.bounds, 1);
    ASSERT_GT(Magnitude(nearWind - global), 0.1f) << "the spherical zone reaches the near object";
    EXPECT_NEAR(near.wind.GetCurrentStrength(), Magnitude(nearWind), 1e-5f);
    EXPECT_NEAR(far.wind.GetCurrentStrength(), Magnitude(global), 1e-5f);
    EXPECT_FALSE(near.dirty);
}
}
