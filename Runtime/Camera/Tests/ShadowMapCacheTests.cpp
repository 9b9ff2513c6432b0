// The per-camera shadow-map cache: a light keeps its first record and the caller learns when its
// record was not kept; clearing gives each map back to the pool once and leaves an empty cache.
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Builds the registry, the pool and the cache in that order and takes them down in reverse, so the
// cache is gone before the pool its maps come from, and the pool before the registry. Tests take
// real maps from m_Pool with Map(), wrap them with Record() and store them; the pool's in-use and
// free counts then show what the cache did with them.
class ShadowMapCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
        // Remembers whether a registry was there before this test, so that TearDown destroys just
        // one this fixture made.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_Pool = std::make_unique<RenderBufferManager>();
        m_Cache = ShadowMapCache::Create();
    }
    void TearDown() override
    {
        ShadowMapCache::Destroy(m_Cache);
        m_Pool.reset();
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    RenderTexture* Map() { return m_Pool->GetTempBuffer(64, 64, 2, 0, 1, 0, 1, 0); }
    static CachedShadowMap Record(RenderTexture* map, float marker)
    {
        CachedShadowMap record;
        record.shadowMap = map;
        record.shadowVector = Vector4f(marker, 0, 0, 0);
        // The marker is planted deep in the arrays too, so a copy that takes just their first
        // entries would be caught.
        record.worldToShadow[3].Get(0, 3) = marker;
        record.splitData[2] = Vector4f(0, 0, marker, 0);
        record.valueA = 7;
        record.valueB = 9;
        return record;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::unique_ptr<RenderBufferManager> m_Pool;
    ShadowMapCache* m_Cache = nullptr;
    bool m_HadRegistry = false;
};
}

TEST_F(ShadowMapCacheTest, ALightKeepsItsFirstRecordAndASecondIsRefusedToItsCaller)
{
    RenderTexture* first = Map();
    RenderTexture* second = Map();
    EXPECT_EQ(m_Cache->Find(42), nullptr);
    EXPECT_TRUE(m_Cache->Store(Record(first, 1.0f), 42));
    // The refused record's map stays the caller's, who gives it back itself.
    EXPECT_FALSE(m_Cache->Store(Record(second, 2.0f), 42));
    // The cache never took this map over, so without this line it would stay in use.
    m_Pool->ReleaseTempBuffer(second);

    const CachedShadowMap* found = m_Cache->Find(42);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->shadowMap, first);
    EXPECT_EQ(found->shadowVector.x, 1.0f);
    EXPECT_EQ(found->worldToShadow[3].Get(0, 3), 1.0f) << "every field is copied";
    EXPECT_EQ(found->splitData[2].z, 1.0f);
    EXPECT_EQ(found->valueA, 7u);
    EXPECT_EQ(found->valueB, 9u);
    EXPECT_EQ(m_Cache->Find(43), nullptr);
    EXPECT_EQ(m_Cache->GetCount(), 1u);
}

TEST_F(ShadowMapCacheTest, ClearingReleasesEachMapOnceAndLeavesAUsableEmptyCache)
{
    EXPECT_TRUE(m_Cache->Store(Record(Map(), 1.0f), 1));
    // Counts as a record but not as a map: three records are stored while the pool has two maps in
    // use.
    EXPECT_TRUE(m_Cache->Store(Record(nullptr, 2.0f), 2)) << "a record without a map";
    EXPECT_TRUE(m_Cache->Store(Record(Map(), 3.0f), 3));
    ASSERT_EQ(m_Pool->GetInUseTextureCount(), 2u);

    m_Cache->Clear(*m_Pool);
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), 2u) << "each map went back once";
    EXPECT_EQ(m_Cache->GetCount(), 0u);
    EXPECT_EQ(m_Cache->Find(1), nullptr);

    // Light 1 had a record before; had Clear left its entry, this Store would be refused as a
    // second one.
    EXPECT_TRUE(m_Cache->Store(Record(Map(), 4.0f), 1)) << "the light stores again after the clear";
    m_Cache->Clear(*m_Pool);
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
}
