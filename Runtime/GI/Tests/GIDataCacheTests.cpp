/*
 * Writes GI data files into a temporary folder, loads them through the cache and checks which
 * entries it makes, rolls back, commits and drops. A hash that loads in full stands in a "new" set
 * until CommitLoaded moves it to the "loaded" set. Entries then leave in two ways: a purge asks
 * the owner, played here by a double with two hash sets, while an unload goes by a wanted list.
 * The tests change the files, the double and the lists between calls, so the order of statements
 * matters.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include "Runtime/GI/Enlighten/GIDataCache.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/Tests/GIDataFixtureWriter.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace gidatacache_tests
{
using namespace gikit;

namespace
{
// The owner's answer to the purges: the hashes it holds as added systems and probe sets.
struct KitLookupDouble
{
    // Hashes are keyed by their two 64-bit halves, u64[0] first. Tests must insert them in that
    // order or the lookups below miss.
    std::set<std::pair<uint64_t, uint64_t>> systems;
    std::set<std::pair<uint64_t, uint64_t>> probeSets;

    // Static, so that it fits a plain function pointer; the cast holds because Lookup passes this
    // as the owner.
    static bool FindSystem(void* owner, const Hash128& hash)
    {
        return static_cast<KitLookupDouble*>(owner)->systems.count({hash.u64[0], hash.u64[1]}) != 0;
    }
    static bool FindProbeSet(void* owner, const Hash128& hash)
    {
        return static_cast<KitLookupDouble*>(owner)->probeSets.count({hash.u64[0], hash.u64[1]}) != 0;
    }
    // The cache gets a pointer to this double, not a copy of its sets, so a test can change them
    // after building the cache. The double must outlive the cache: it is a fixture member, the
    // caches are locals of the test bodies.
    GIDataCacheLookup Lookup() { return GIDataCacheLookup{this, &FindSystem, &FindProbeSet}; }
};

// Named as the cache, which the tests then reach as ::GIDataCache.
class GIDataCache : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        InstallGIKitServices();
        m_Scene = gifixtures::WriteSceneGIFolder(Root());
    }
    // The manager's order for a system: every load, even after a failure.
    void LoadSystem(::GIDataCache& cache, const Hash128& hash)
    {
        const core::string folder = Root().c_str();
        cache.CacheInputWorkspace(folder, hash);
        cache.CacheVisibilityData(folder, hash);
        cache.CacheSystemCore(folder, hash);
        // Last on purpose: after a rollback this call still runs and leaves an entry with material
        // data alone.
        cache.CacheMaterialData(folder, hash);
    }
    void Remove(const Hash128& hash, const char* tag)
    {
        std::remove(PathOf(GetGIDataRelativePath(hash, tag).c_str()).c_str());
    }
    // Leaves a file of three bytes in place, so the load fails on content, where Remove makes it
    // fail on absence.
    void Damage(const Hash128& hash, const char* tag)
    {
        gifixtures::WriteFile(Root(), GetGIDataRelativePath(hash, tag).c_str(), gifixtures::Bytes{1, 2, 3});
    }

    gifixtures::SceneGIFolder m_Scene;
    KitLookupDouble m_Kit;
};

bool Holds(HashedSortedSet<Hash128>& set, const Hash128& hash)
{
    return set.Find(hash) != set.end();
}
} // namespace

TEST_F(GIDataCache, SystemLoadsRollBackAndPurgeAsTheCacheRulesSay)
{
    const Hash128 first = m_Scene.systems[0];
    const Hash128 second = m_Scene.systems[1];
    // Capturing starts before both loads, so the count further down covers the good system as well
    // as the broken one.
    LogCapture log;
    ::GIDataCache cache(m_Kit.Lookup());
    LoadSystem(cache, first);
    RadiosityData* data = cache.FindSystemData(first);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, data->inputWorkspace);
    EXPECT_NE(nullptr, data->visibilityData);
    EXPECT_NE(nullptr, data->system);
    EXPECT_NE(nullptr, data->materialData);
    EXPECT_NE(nullptr, data->rgbxTexture);
    ASSERT_NE(nullptr, data->ecmImage);
    EXPECT_EQ(32, data->ecmImage->width);
    EXPECT_TRUE(Holds(cache.GetNewSystems(), first));
    EXPECT_FALSE(Holds(cache.GetLoadedSystems(), first));

    // A broken image rolls the system back: the material load after it makes an entry of its own,
    // and the hash is not new.
    Damage(second, "ecm");
    LoadSystem(cache, second);
    RadiosityData* rolledBack = cache.FindSystemData(second);
    ASSERT_NE(nullptr, rolledBack);
    EXPECT_EQ(nullptr, rolledBack->inputWorkspace);
    EXPECT_EQ(nullptr, rolledBack->system);
    EXPECT_EQ(nullptr, rolledBack->rgbxTexture);
    EXPECT_NE(nullptr, rolledBack->materialData);
    EXPECT_FALSE(Holds(cache.GetNewSystems(), second));
    EXPECT_EQ(1, log.CountLines("Failed reading from: '" + std::string(GetGIDataRelativePath(second, "ecm").c_str()) + "'."));

    // The second system is not new at this point, so the commit passes it by although it has an
    // entry.
    cache.CommitLoaded();
    EXPECT_TRUE(Holds(cache.GetLoadedSystems(), first));
    EXPECT_EQ(0u, cache.GetNewSystems().size());

    // Only systems the owner holds survive a purge.
    m_Kit.systems.insert({first.u64[0], first.u64[1]});
    // Dropping the second system shows that a purge also reaches entries that were never
    // committed.
    cache.PurgeSystemsUnknownToManager();
    EXPECT_NE(nullptr, cache.FindSystemData(first));
    EXPECT_EQ(nullptr, cache.FindSystemData(second));
    m_Kit.systems.clear();
    cache.PurgeSystemsUnknownToManager();
    EXPECT_EQ(nullptr, cache.FindSystemData(first));
    EXPECT_FALSE(Holds(cache.GetLoadedSystems(), first));
}

TEST_F(GIDataCache, AMissingCoreKeepsTheEntryOfTheOtherLoads)
{
    Remove(m_Scene.systems[0], "rsc");
    ::GIDataCache cache(m_Kit.Lookup());
    LoadSystem(cache, m_Scene.systems[0]);
    RadiosityData* data = cache.FindSystemData(m_Scene.systems[0]);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, data->inputWorkspace);
    EXPECT_NE(nullptr, data->visibilityData);
    EXPECT_NE(nullptr, data->materialData);
    EXPECT_EQ(nullptr, data->system);
    // Without the core no buffer is made.
    EXPECT_EQ(nullptr, data->GetAlbedoBuffer());
    EXPECT_EQ(nullptr, data->GetAlbedoTextureData());
    EXPECT_EQ(nullptr, data->PeekAlbedoTextureData());
    // No real width is -7, and the variable serves as both outputs, so a write to either one would
    // show.
    int32_t width = -7;
    EXPECT_FALSE(data->GetAlbedoTextureSize(width, width));
    EXPECT_EQ(-7, width);
    // The entry exists, yet without its core the system does not count as new.
    EXPECT_FALSE(Holds(cache.GetNewSystems(), m_Scene.systems[0]));
}

TEST_F(GIDataCache, BuffersAreMadeOnFirstUseAtHalfTheOutputSize)
{
    const Hash128 hash(0x77, 0x78);
    // Odd sizes show that halving rounds down: 65 / 2 gives 32 and 33 / 2 gives 16.
    gifixtures::WriteSystemFiles(Root(), hash, Geo::GeoGuid{3, 3}, 65, 33);
    ::GIDataCache cache(m_Kit.Lookup());
    LoadSystem(cache, hash);
    RadiosityData* data = cache.FindSystemData(hash);
    ASSERT_NE(nullptr, data);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(data->GetAlbedoTextureSize(width, height));
    EXPECT_EQ(32, width);
    EXPECT_EQ(16, height);
    // Asking for the size has made no buffer, and peeking makes none either.
    EXPECT_EQ(nullptr, data->PeekEmissiveTextureData());
    uint8_t* albedo = data->GetAlbedoTextureData();
    ASSERT_NE(nullptr, albedo);
    EXPECT_EQ(albedo, data->GetAlbedoTextureData());
    // No emissive getter has run yet, so the albedo request made this buffer too.
    EXPECT_NE(nullptr, data->PeekEmissiveTextureData());
    EXPECT_NE(nullptr, data->GetAlbedoBuffer());
    EXPECT_NE(nullptr, data->GetEmissiveBuffer());
    EXPECT_NE(nullptr, data->GetDynamicMaterialWorkspace());
    // The last byte of each buffer must be zero: 32 * 16 texels take 2048 bytes at 4 each for
    // albedo and 4096 at 8 each for emissive.
    EXPECT_EQ(0, albedo[32 * 16 * 4 - 1]);
    EXPECT_EQ(0, data->PeekEmissiveTextureData()[32 * 16 * 8 - 1]);
}

TEST_F(GIDataCache, UnloadingByAWantedListDropsOnlyWhatIsNotWanted)
{
    ::GIDataCache cache(m_Kit.Lookup());
    LoadSystem(cache, m_Scene.systems[0]);
    LoadSystem(cache, m_Scene.systems[1]);
    cache.CommitLoaded();

    // Equal content filled in the other order unloads nothing.
    HashedSortedSet<Hash128> wanted;
    wanted.Append(m_Scene.systems[1]);
    wanted.Append(m_Scene.systems[0]);
    cache.UnloadSystemsNotIn(wanted);
    EXPECT_NE(nullptr, cache.FindSystemData(m_Scene.systems[0]));
    EXPECT_NE(nullptr, cache.FindSystemData(m_Scene.systems[1]));

    wanted.Remove(m_Scene.systems[0]);
    // The list again has two hashes, as many as are loaded, so comparing sizes alone would miss
    // the change. This one was never cached, and wanting it loads nothing.
    wanted.Append(Hash128(1, 1));
    cache.UnloadSystemsNotIn(wanted);
    EXPECT_EQ(nullptr, cache.FindSystemData(m_Scene.systems[0]));
    EXPECT_NE(nullptr, cache.FindSystemData(m_Scene.systems[1]));
    EXPECT_EQ(1u, cache.GetLoadedSystems().size());
}

TEST_F(GIDataCache, ProbeSetsLoadCommitUnloadAndPurge)
{
    const Hash128 probeSet = m_Scene.probeSet;
    ::GIDataCache cache(m_Kit.Lookup());
    ASSERT_TRUE(cache.CacheProbeSet(Root().c_str(), probeSet));
    ProbeSetData* data = cache.FindProbeSetData(probeSet);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(4, data->probeSet->m_NumProbes);
    ASSERT_EQ(4u, data->positions->positions.size());
    // The last of the four probes is checked, so the positions must have been read to the end.
    EXPECT_EQ(3.0f, data->positions->positions[3].x);
    EXPECT_TRUE(Holds(cache.GetNewProbeSets(), probeSet));
    cache.CommitLoaded();
    EXPECT_TRUE(Holds(cache.GetLoadedProbeSets(), probeSet));

    HashedSortedSet<Hash128> wanted;
    wanted.Append(probeSet);
    // The double holds no probe sets yet, so the entry stays because of the wanted list alone.
    cache.UnloadProbeSetsNotIn(wanted);
    EXPECT_NE(nullptr, cache.FindProbeSetData(probeSet));
    m_Kit.probeSets.insert({probeSet.u64[0], probeSet.u64[1]});
    cache.PurgeProbeSetsUnknownToManager();
    EXPECT_NE(nullptr, cache.FindProbeSetData(probeSet));
    HashedSortedSet<Hash128> none;
    // An empty list drops the probe set even though the double still holds it.
    cache.UnloadProbeSetsNotIn(none);
    EXPECT_EQ(nullptr, cache.FindProbeSetData(probeSet));

    // Positions that do not read roll the probe set back.
    LogCapture log;
    Damage(probeSet, "pos");
    // Nothing is cached for the hash now, so the damaged file is really read. Unlike a system, a
    // failed probe set leaves no partial entry.
    EXPECT_FALSE(cache.CacheProbeSet(Root().c_str(), probeSet));
    EXPECT_EQ(nullptr, cache.FindProbeSetData(probeSet));
    EXPECT_EQ(0u, cache.GetNewProbeSets().size());
}
} // namespace gidatacache_tests
