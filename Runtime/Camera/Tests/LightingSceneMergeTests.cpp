// The merge of the loaded scenes' lighting into the active lightmap settings: scene B loaded
// additively onto A (lightmaps appended, B's renderers shifted, the ranges), the active scene
// changed to B and A unloaded (shifted back), both limits tested before anything moves, the
// lightmaps-mode warning, the inconsistent-settings report, the realtime-GI manager told of loads
// and unloads, and the one-word shift of the renderers' index pairs.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/SceneLightingSettingsRegistry.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/Tests/Support/NullEnlighten.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The parts of a scene's lightmap settings the merge reads, as the settings store them.
struct StoredSceneLighting
{
    EnlightenSceneMapping mapping;
    dynamic_array<LightmapData> lightmaps;
    // The test of differing modes below shows 1 reported as "Directional" and 0 as
    // "Non-Directional". Scenes get 1 unless a test passes another mode, so two default scenes
    // merge without the mode warning.
    int32_t lightmapsMode = 1;
    GISettings gi;

    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Data stored at version 11 keeps its lightmaps mode as written; a version 3 record, for
        // instance, comes back as mode 1 whatever it stored. With a lower number here the mode a
        // test asks for might not reach the settings.
        transfer.SetVersion(11);
        transfer.Transfer(mapping, "m_EnlightenSceneMapping");
        transfer.Transfer(lightmaps, "m_Lightmaps");
        transfer.Align();
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(gi, "m_GISettings");
    }
};

// A mapping of one system (renderer id rendererID) over atlasCount atlases.
void SetAtlases(EnlightenSceneMapping& mapping, int32_t atlasCount, int32_t rendererID)
{
    dynamic_array<EnlightenRendererInformation> renderers(kMemTempAlloc);
    renderers.resize_initialized(1);
    // The id needs no live object behind it: the mapping holds it as a PPtr and the tests never
    // resolve it. The constructor of TestScene passes 900000 plus the scene handle, so two scenes
    // never share a renderer id.
    renderers[0].renderer = PPtr<Object>(rendererID);
    dynamic_array<EnlightenSystemInformation> systems(kMemTempAlloc);
    systems.resize_initialized(1);
    systems[0].rendererSize = 1;
    dynamic_array<EnlightenSystemAtlasInformation> atlases(kMemTempAlloc);
    // The atlas records keep their initial contents, because the tests look at how many atlases a
    // mapping has and not at what is in them. The limit test asks for 65530 of them.
    atlases.resize_initialized(size_t(atlasCount));
    const dynamic_array<Hash128> probesets(kMemTempAlloc);
    const dynamic_array<EnlightenTerrainChunksInformation> chunks(kMemTempAlloc);
    // A failed ASSERT returns from this helper alone, not from the test that built the scene. The
    // test is marked as failed but goes on with a mapping that was not filled.
    ASSERT_TRUE(mapping.SetRecords(renderers, systems, probesets, atlases, chunks));
}

// One scene's objects: its lightmap settings, its renderers, and the awake queue a load of it
// would integrate (settings in queue 0, renderers in queue 14).
struct TestScene
{
    int32_t handle;
    // Owned by the scene, as are the renderers below: the destructor destroys them through these
    // raw pointers, so copying a TestScene would destroy its objects twice.
    LightmapSettings* settings = nullptr;
    std::vector<MeshRenderer*> renderers;
    LoadedObjectAwakeQueue queue{kMemTempAlloc};

    // Builds the settings the way a load does: the wanted values go into a StoredSceneLighting,
    // are serialized and read back into a new object, and OnAfterLoad then runs by hand because no
    // real load is there to call it. Loading through the stored form lets a test give a scene
    // lightmaps without any textures.
    TestScene(int32_t sceneHandle, int lightmapCount, int atlasCount = 0, int32_t mode = 1, bool realtime = true) : handle(sceneHandle)
    {
        StoredSceneLighting stored;
        stored.lightmaps.resize_initialized(size_t(lightmapCount));
        stored.lightmapsMode = mode;
        stored.gi.m_EnableRealtimeLightmaps = realtime;
        // With no atlases the mapping stays wholly empty, without even a system. The merge treats
        // a scene as having nothing to bring only when lightmaps, systems and probe sets are all
        // missing, so a system added here for zero atlases would change which path the scene
        // takes.
        if (atlasCount > 0)
            SetAtlases(stored.mapping, atlasCount, 900000 + sceneHandle);
        settings = CreateObject<LightmapSettings>();
        ReadTolerantly(*settings, Store(stored));
        settings->OnAfterLoad(kDefaultAwakeFromLoad);
        queue.Add(*settings);
    }
    // A renderer with those indices, loaded with the scene.
    MeshRenderer& AddRenderer(uint16_t index, uint16_t dynamic = BaseRenderer::kNoLightmap)
    {
        MeshRenderer* renderer = CreateObject<MeshRenderer>();
        renderer->SetLightmapIndex(index);
        renderer->SetLightmapIndexDynamic(dynamic);
        renderers.push_back(renderer);
        // The queue is how the merge learns which renderers came with the scene. A renderer left
        // out of it would keep its indices when the scene's lightmaps are appended behind others.
        queue.Add(*renderer);
        return *renderer;
    }
    // Gives the packed words in the order the renderers were added, so one vector comparison
    // covers both indices of each renderer.
    std::vector<uint32_t> Indices() const
    {
        std::vector<uint32_t> indices;
        for (const MeshRenderer* renderer : renderers)
            indices.push_back(renderer->GetLightmapIndexWord());
        return indices;
    }
    // A test that destroys one of these renderers itself has to take it out of the list first, or
    // it would be destroyed a second time here.
    ~TestScene()
    {
        for (MeshRenderer* renderer : renderers)
            DestroyObjectImmediately(renderer);
        DestroyObjectImmediately(settings);
    }
};

// Packs the two indices as the renderer does, baked in the low half and realtime in the high half:
// Word(3, 1) is 0x00010003, and Word(4) is 0xFFFF0004 because the missing realtime index is the
// marker 0xFFFF.
uint32_t Word(uint16_t index, uint16_t dynamic = BaseRenderer::kNoLightmap)
{
    // The widening comes before the shift, since a uint16_t would otherwise be promoted to int and
    // 0xFFFF shifted by 16 does not fit a signed 32-bit value.
    return uint32_t(index) | (uint32_t(dynamic) << 16);
}

// The probe-set part is expected to be zero because no scene in these tests stores probe sets.
void ExpectRange(const SceneRange& range, int32_t handle, int32_t first, int32_t count)
{
    EXPECT_EQ(range.sceneHandle, handle);
    EXPECT_EQ(range.firstIndex, first);
    EXPECT_EQ(range.count, count);
    EXPECT_EQ(range.firstProbeSet, 0);
    EXPECT_EQ(range.probeSetCount, 0);
}

// Slot 25 holds the scope's settings; the registry and the callbacks exist for the scope, and the
// previous slot and manager come back after it.
// The merge is tested alone: the realtime GI runtime hears nothing (tests that watch it install
// their own).
struct MergeScope
{
    // These initializers run before the constructor's body, so they record the state as it was
    // before the body installs anything. Moved into the body after the install calls, they would
    // save the scope's own objects as the previous ones.
    GameManager* previous = GetManagerFromTable(kLightmapSettingsSlot);
    bool installed = GetSceneLightingSettingsRegistry() != nullptr;
    IEnlighten* previousEnlighten = GetIEnlighten();
    NullEnlighten silentEnlighten;

    MergeScope()
    {
        SetIEnlighten(&silentEnlighten);
        LightmapSettings::InstallSceneCallbacks();
        // Answers yes for any bake type, so realtime GI counts as supported and a scene's own
        // m_EnableRealtimeLightmaps decides whether it is on. With no query set, realtime GI would
        // be off for all scenes and the inconsistent-settings report would find no difference.
        LightmapSettings::SetBakeTypeQuery([](int32_t) { return true; });
    }
    // Changes the slot and nothing else: no merge and no scene callback runs, so a test calls
    // those itself, in the order the scene manager would.
    void Activate(TestScene& scene) { SetManagerInTable(kLightmapSettingsSlot, scene.settings); }
    ~MergeScope()
    {
        SetIEnlighten(previousEnlighten);
        SetManagerInTable(kLightmapSettingsSlot, previous);
        LightmapSettings::SetBakeTypeQuery(nullptr);
        // The callbacks are taken down only if this scope put them up. A registry that existed
        // before the scope belongs to someone else and is left in place.
        if (!installed)
            LightmapSettings::RemoveSceneCallbacks();
    }
};

// Records what the realtime-GI manager is told.
struct RecordingEnlighten : NullEnlighten
{
    // Both overrides write to one list, so comparing it checks the order across loads and unloads
    // as well as the arguments.
    std::vector<std::string> calls;
    void OnSceneLoaded(int sceneHandle, int loadMode) override { calls.push_back("loaded " + std::to_string(sceneHandle) + " " + std::to_string(loadMode)); }
    void UpdateSceneSystems(int sceneHandle, bool additive, const core::string& folder) override
    {
        calls.push_back("systems " + std::to_string(sceneHandle) + (additive ? " additive" : " removed") + (folder.empty() ? "" : " folder"));
    }
};
}

TEST(LightingSceneMerge, AnAdditiveSceneIsAppendedAndShiftedBackWhenTheFirstUnloads)
{
    MergeScope scope;
    RecordingEnlighten enlighten;
    // This is the scope's silent manager, not the one from before the test. Putting it back at the
    // end leaves the scope's destructor to restore the outer one.
    IEnlighten* previousEnlighten = GetIEnlighten();
    SetIEnlighten(&enlighten);
    TestScene a(31, 3, 1);
    TestScene b(32, 2, 1);
    // The three renderers cover both indices set, baked alone and realtime alone. A has 3
    // lightmaps and 1 atlas, so B's baked indices should move by 3 and its realtime ones by 1,
    // while missing indices stay missing.
    b.AddRenderer(0, 0);
    b.AddRenderer(1, BaseRenderer::kNoLightmap);
    b.AddRenderer(BaseRenderer::kNoLightmap, 0);
    MeshRenderer& aRenderer = a.AddRenderer(2, 0);

    scope.Activate(a);
    // A's settings are already the active ones, so this load records the range 0 to 3 and appends
    // nothing. Had it appended, the count after B's load would be 8 and not 5.
    LightmapSettings::OnSceneLoadedWithObjects(a.handle, &a.queue, 2);
    ASSERT_EQ(a.settings->GetLightmapSceneRanges().size(), 1u);
    ExpectRange(a.settings->GetLightmapSceneRanges()[0], 31, 0, 3);

    LogCapture log;
    LightmapSettings::OnSceneLoadedWithObjects(b.handle, &b.queue, 1);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_EQ(a.settings->GetLightmapCount(), 5);
    EXPECT_EQ(a.settings->GetOrCreateSharedData()->m_BakedLightmapCount, 5);
    // Traced: (0, 0) becomes (3, 1), (1, none) becomes (4, none) and (none, 0) becomes (none, 1).
    EXPECT_EQ(b.Indices(), (std::vector<uint32_t>{Word(3, 1), Word(4), Word(BaseRenderer::kNoLightmap, 1)}));
    EXPECT_EQ(aRenderer.GetLightmapIndexWord(), Word(2, 0)) << "the active scene's renderers stay";
    ASSERT_EQ(a.settings->GetLightmapSceneRanges().size(), 2u);
    ExpectRange(a.settings->GetLightmapSceneRanges()[0], 31, 0, 3);
    ExpectRange(a.settings->GetLightmapSceneRanges()[1], 32, 3, 2);
    EXPECT_EQ(a.settings->GetEnlightenSceneMapping().GetSystemAtlases().size(), 2u);
    EXPECT_EQ(b.settings->GetLightmapCount(), 2) << "the loaded scene's own settings keep theirs";

    // A is active and unloads: the scene manager first makes B active, whose settings take the
    // merged data; then A's part goes and B's renderers move back.
    ZelkoScene sceneA(31);
    ZelkoScene sceneB(32);
    // The scene's slot id is what ties a scene to its lightmap settings; the active-scene callback
    // gets scenes, not settings, and finds both objects through these ids.
    sceneA.SetLevelManagerID(kLightmapSettingsSlot, a.settings->GetInstanceID());
    sceneB.SetLevelManagerID(kLightmapSettingsSlot, b.settings->GetInstanceID());
    LightmapSettings::OnActiveSceneChanged(nullptr, &sceneA, &sceneB);
    EXPECT_EQ(b.settings->GetLightmapCount(), 5);
    EXPECT_EQ(b.settings->GetLightmapsMode(), 1);
    // The slot has to point at B before A unloads, because the unload takes the range out of
    // whichever settings are active. The callback above moved the data but the slot is changed by
    // hand here.
    scope.Activate(b);
    // The list is emptied before the renderer is destroyed, so the destructor of the scene does
    // not destroy it again.
    a.renderers.clear();
    DestroyObjectImmediately(&aRenderer);
    // Removing A's range takes 3 lightmaps and 1 atlas from the front. B's range drops from first
    // index 3 to 0 and its words go back by the same amounts, for example from (3, 1) to (0, 0).
    LightmapSettings::OnSceneUnloaded(a.handle);
    EXPECT_EQ(b.settings->GetLightmapCount(), 2);
    ASSERT_EQ(b.settings->GetLightmapSceneRanges().size(), 1u);
    ExpectRange(b.settings->GetLightmapSceneRanges()[0], 32, 0, 2);
    EXPECT_EQ(b.Indices(), (std::vector<uint32_t>{Word(0, 0), Word(1), Word(BaseRenderer::kNoLightmap, 0)}));

    // The last scene's range going moves nothing.
    LightmapSettings::OnSceneUnloaded(b.handle);
    EXPECT_EQ(b.Indices(), (std::vector<uint32_t>{Word(0, 0), Word(1), Word(BaseRenderer::kNoLightmap, 0)}));
    EXPECT_EQ(enlighten.calls,
              (std::vector<std::string>{"loaded 31 2", "loaded 32 1", "systems 31 removed", "systems 32 removed"}));
    SetIEnlighten(previousEnlighten);
}

// The limit of 65533 is tested before any renderer moves: a refused scene appends nothing and its
// renderers lose their baked lightmap; its realtime shift still applies.
TEST(LightingSceneMerge, TheLightmapLimitIsTestedBeforeTheRenderersMove)
{
    // The two values sit on either side of the limit: 65523 + 10 is exactly 65533 and is accepted,
    // 65524 + 10 is 65534 and is refused.
    for (int inUse : {65523, 65524})
    {
        MergeScope scope;
        TestScene a(41, inUse, 2);
        TestScene b(42, 10, 1);
        // In the accepted case index 7 becomes 7 + 65523 = 65530. The realtime index goes from 0
        // to 2 in both cases, since A has 2 atlases and the two kinds of index are judged
        // separately.
        b.AddRenderer(7, 0);
        // 0xFFFE is a marker like 0xFFFF. It must come through both the shift and the refusal
        // unchanged, where an ordinary index would be moved or replaced by kNoLightmap.
        b.AddRenderer(BaseRenderer::kNoLightmap - 1, BaseRenderer::kNoLightmap);
        scope.Activate(a);
        LightmapSettings::OnSceneLoadedWithObjects(a.handle, &a.queue, 2);
        LogCapture log;
        LightmapSettings::OnSceneLoadedWithObjects(b.handle, &b.queue, 5);
        if (inUse == 65523)
        {
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_EQ(a.settings->GetLightmapCount(), 65533);
            EXPECT_EQ(b.Indices(), (std::vector<uint32_t>{Word(65530, 2), Word(0xFFFE)}));
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
            EXPECT_NE(log.Text().find("Can't append 10 lightmaps, since that would exceed the 65533 lightmaps limit. "), std::string::npos)
                << log.Text();
            EXPECT_EQ(a.settings->GetLightmapCount(), 65524);
            EXPECT_EQ(a.settings->GetLightmapSceneRanges().size(), 1u) << "no range for the refused scene";
            // The first renderer shows the refusal acting on half a word: the low half turns into
            // kNoLightmap while the high half still takes the realtime shift of 2.
            EXPECT_EQ(b.Indices(), (std::vector<uint32_t>{Word(BaseRenderer::kNoLightmap, 2), Word(0xFFFE)}));
            EXPECT_EQ(a.settings->GetEnlightenSceneMapping().GetSystemAtlases().size(), 3u) << "the mapping still appended";
        }
    }
}

// The realtime atlases have the same limit: a mapping that would pass it is not appended and the
// scene's realtime indices are dropped, while its lightmaps are appended.
TEST(LightingSceneMerge, AnAtlasTotalPastTheLimitIsRefused)
{
    MergeScope scope;
    // 65530 atlases and 4 more make 65534, one past the limit, while the 1 + 1 lightmaps are far
    // below theirs. The refusal therefore can come from the atlases alone.
    TestScene a(51, 1, 65530);
    TestScene b(52, 1, 4);
    b.AddRenderer(0, 3);
    scope.Activate(a);
    LightmapSettings::OnSceneLoadedWithObjects(a.handle, &a.queue, 2);
    LogCapture log;
    LightmapSettings::OnSceneLoadedWithObjects(b.handle, &b.queue, 1);
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_NE(log.Text().find("Can't append 4 realtime lightmap atlases"), std::string::npos) << log.Text();
    EXPECT_EQ(a.settings->GetEnlightenSceneMapping().GetSystemAtlases().size(), 65530u);
    EXPECT_EQ(a.settings->GetEnlightenSceneMapping().GetSceneRanges().size(), 1u);
    EXPECT_EQ(a.settings->GetLightmapCount(), 2);
    // The baked index still moves from 0 to 1, behind A's one lightmap. The realtime index 3 is
    // dropped, because no atlas of this scene was appended for it to point at.
    EXPECT_EQ(b.Indices(), (std::vector<uint32_t>{Word(1, BaseRenderer::kNoLightmap)}));
}

TEST(LightingSceneMerge, ADifferentLightmapsModeWarnsAndTheActiveModeStays)
{
    MergeScope scope;
    TestScene a(61, 1, 0, 1);
    TestScene b(62, 1, 0, 0);
    scope.Activate(a);
    LightmapSettings::OnSceneLoadedWithObjects(a.handle, &a.queue, 2);
    LogCapture log;
    LightmapSettings::OnSceneLoadedWithObjects(b.handle, &b.queue, 1);
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_NE(log.Text().find("The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: "
                              "Non-Directional. Will use: Directional."),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(a.settings->GetLightmapsMode(), 1);
    // The mode difference is a warning and not a refusal: B's lightmap is appended all the same.
    EXPECT_EQ(a.settings->GetLightmapCount(), 2);

    // A scene without lightmaps, systems or probe sets changes nothing (and says nothing).
    TestScene empty(63, 0, 0, 0);
    // This scene's mode is 0 as well, so the silence shows that the modes are not compared for a
    // scene that brings nothing. A new capture is used because the first one already holds the
    // warning.
    LogCapture quiet;
    LightmapSettings::OnSceneLoadedWithObjects(empty.handle, &empty.queue, 1);
    EXPECT_TRUE(quiet.Entries().empty()) << quiet.Text();
    EXPECT_EQ(a.settings->GetLightmapSceneRanges().size(), 2u);
}

// A scene without lightmaps, systems or probe sets only swaps in its light probes (when it has
// probes) and tells the realtime-GI manager; one without lightmap settings only tells it.
TEST(LightingSceneMerge, AnAdditiveSceneWithoutLightmapsBringsOnlyItsProbes)
{
    MergeScope scope;
    RecordingEnlighten enlighten;
    IEnlighten* previousEnlighten = GetIEnlighten();
    SetIEnlighten(&enlighten);
    TestScene a(81, 2);
    TestScene b(82, 0);
    LightProbes* empty = CreateObject<LightProbes>();
    LightProbes* filled = CreateObject<LightProbes>();
    // One position and one set of coefficients make this asset count as having probes; the other
    // asset keeps neither.
    filled->GetData().m_Positions.push_back(Vector3f(0, 0, 0));
    filled->GetBakedCoefficients().resize_initialized(1, SphericalHarmonicsL2());
    const PPtr<LightProbes> before(empty->GetInstanceID());
    a.settings->SetLightProbes(before);
    scope.Activate(a);
    LightmapSettings::OnSceneLoadedWithObjects(a.handle, &a.queue, 2);

    b.settings->SetLightProbes(PPtr<LightProbes>(empty->GetInstanceID()));
    LightmapSettings::OnSceneLoadedWithObjects(b.handle, &b.queue, 1);
    EXPECT_EQ(a.settings->GetLightProbesInstanceID(), empty->GetInstanceID()) << "an asset without probes is not taken";
    b.settings->SetLightProbes(PPtr<LightProbes>(filled->GetInstanceID()));
    LightmapSettings::OnSceneLoadedWithObjects(b.handle, &b.queue, 1);
    EXPECT_EQ(a.settings->GetLightProbesInstanceID(), filled->GetInstanceID());
    EXPECT_EQ(a.settings->GetLightmapCount(), 2);
    EXPECT_EQ(a.settings->GetLightmapSceneRanges().size(), 1u);
    // Three loads have run, yet two entries exist: loading handle 82 again replaces its entry and
    // does not add one.
    EXPECT_EQ(GetSceneLightingSettingsRegistry()->lightmapSettings.Size(), 2) << "recorded for the report";

    // An empty queue stands for a scene without lightmap settings. The load is still passed on to
    // the realtime-GI manager, as the fourth call shows.
    LoadedObjectAwakeQueue nothing(kMemTempAlloc);
    LightmapSettings::OnSceneLoadedWithObjects(83, &nothing, 1);
    EXPECT_EQ(enlighten.calls, (std::vector<std::string>{"loaded 81 2", "loaded 82 1", "loaded 82 1", "loaded 83 1"}));
    LightmapSettings::OnSceneUnloaded(83);
    LightmapSettings::OnSceneUnloaded(b.handle);
    EXPECT_EQ(enlighten.calls.size(), 4u) << "scenes without realtime-GI ranges unload without telling it";
    SetIEnlighten(previousEnlighten);
    DestroyObjectImmediately(filled);
    DestroyObjectImmediately(empty);
}

TEST(LightingSceneMerge, ScenesThatDifferInRealtimeGIAreReported)
{
    for (bool secondRealtime : {true, false})
    {
        MergeScope scope;
        // Neither scene has lightmaps or systems, so nothing is merged and an entry in the log can
        // come only from the comparison of the settings.
        TestScene a(71, 0);
        TestScene b(72, 0, 0, 1, secondRealtime);
        scope.Activate(a);
        LogCapture log;
        LightmapSettings::OnSceneLoadedWithObjects(a.handle, &a.queue, 2);
        LightmapSettings::OnSceneLoadedWithObjects(b.handle, &b.queue, 1);
        if (secondRealtime)
        {
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
            EXPECT_NE(log.Text().find("Your current multi-scene setup has inconsistent Lighting settings which may lead to different lighting "
                                      "when loading scenes individually or in a different order! Consider homogenizing the following:\n"
                                      "1/2 scenes have different Realtime GI settings.\n"),
                      std::string::npos)
                << log.Text();
            // The report lists just the settings that differ. The skyboxes are the same in both
            // scenes, so no line about them may appear.
            EXPECT_EQ(log.Text().find("skyboxes"), std::string::npos);
        }
        // Unloading removes each scene's entry from the registry. Entries left behind would be
        // counted in the next pass, where the report expects exactly two scenes.
        LightmapSettings::OnSceneUnloaded(b.handle);
        LightmapSettings::OnSceneUnloaded(a.handle);
        EXPECT_EQ(GetSceneLightingSettingsRegistry()->lightmapSettings.Size(), 0);
    }
}

TEST(LightingSceneMerge, TheShiftMovesBothIndicesInOneWordAndNeverTheMarkers)
{
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    BaseRenderer* list[] = {renderer};
    // Each shift is a threshold and an amount: an index at or above the threshold moves. In the
    // first row 3 reaches 3 and becomes 0, while 4 reaches 0 and becomes 6; the negative amount in
    // the low half must not borrow from the high half. In the last row no index can reach the
    // threshold 0xFFFFFFFF, so the baked 9 stays and the realtime 9 becomes 10.
    const struct
    {
        uint32_t before;
        LightmapIndexShift baked;
        LightmapIndexShift realtime;
        uint32_t after;
    } cases[] = {
        {Word(3, 4), {3, -3}, {0, 2}, Word(0, 6)},
        {Word(2, 4), {3, -3}, {5, -1}, Word(2, 4)},       // both below their thresholds
        {Word(0xFFFE, 0xFFFF), {0, 5}, {0, 5}, Word(0xFFFE, 0xFFFF)},
        {Word(0xFFFD, 1), {0, 0}, {0, 0}, Word(0xFFFD, 1)}, // no shift at all
        {Word(9, 9), {0xFFFFFFFF, 0}, {0, 1}, Word(9, 10)},
    };
    for (const auto& c : cases)
    {
        renderer->SetLightmapIndexWord(c.before);
        EXPECT_EQ(renderer->GetLightmapIndex(), uint16_t(c.before & 0xFFFF)) << "the low half is the baked index";
        ShiftRendererLightmapIndices(list, 1, c.baked, c.realtime);
        EXPECT_EQ(renderer->GetLightmapIndexWord(), c.after) << std::hex << c.before;
    }
    DestroyObjectImmediately(renderer);
}
