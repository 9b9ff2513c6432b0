// The realtime GI manager: its module life, the gates of the per-frame update, the albedo loops,
// the scene systems and atlases of a fixture scene's GI data, and the lights sent to the kit.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenLights.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Tests/GIDataFixtureWriter.h"
#include "Runtime/GI/Tests/GIFixtureScene.h"
#include "Runtime/GI/Tests/GILightObject.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Transform/Transform.h"

using namespace gikit;

namespace enlighten_manager_tests
{
using gifixtures::FixtureScene;
// The argument is ignored, so realtime GI counts as supported whatever the render pipeline would
// answer.
bool SupportsEverything(int32_t)
{
    return true;
}
bool SupportsNothing(int32_t)
{
    return false;
}

// Realtime GI on for the scope (the render pipeline asked through the test's query).
struct RealtimeGIScope
{
    // The query is one setting for the whole process, and the destructor puts back null rather
    // than the query found before. Scopes must therefore not be nested: the end of an inner one
    // would take away the outer one's query too.
    RealtimeGIScope() { LightmapSettings::SetBakeTypeQuery(&SupportsEverything); }
    ~RealtimeGIScope() { LightmapSettings::SetBakeTypeQuery(nullptr); }
};

// Holds the kit's worker inside one command until released, so that the passes queued behind it
// stay queued.
struct WorkerGate
{
    // Opened with a release store and read with an acquire load, as two threads share it. The gate
    // has to outlive each command that points to it.
    std::atomic<bool> open{false};
};
class BlockingCommand : public Enlighten::Command
{
public:
    explicit BlockingCommand(WorkerGate* gate) : m_Gate(gate) {}
    void Execute(Enlighten::BaseWorker*) override
    {
        // There is no timeout: a thread that waits for the worker while the gate is shut waits for
        // ever. Yielding leaves the processor to the thread that will open it.
        while (!m_Gate->open.load(std::memory_order_acquire))
            std::this_thread::yield();
    }

private:
    WorkerGate* m_Gate;
};

// The albedo steps are handed to the manager as plain function pointers and can carry no state, so
// they count here. A test sets the counter it reads to zero just before the update it measures.
std::atomic<int> s_RenderSteps{0};
std::atomic<int> s_ApplySteps{0};
// A gate the next render step opens: an update that got that far may then wait for the worker.
WorkerGate* s_GateOpenedByRender = nullptr;
bool CountRender(const Geo::GeoGuid&)
{
    ++s_RenderSteps;
    // The pointer is set only around the measured update of the gates test; at other times the
    // step just counts and reports success.
    if (s_GateOpenedByRender != nullptr)
        s_GateOpenedByRender->open.store(true, std::memory_order_release);
    return true;
}
// False says that the system could not be updated, which has to leave its GUID in the queue for a
// later frame.
bool FailApply(const Geo::GeoGuid&)
{
    ++s_ApplySteps;
    return false;
}
bool SucceedApply(const Geo::GeoGuid&)
{
    ++s_ApplySteps;
    return true;
}

// ---- Module and update gates ----

TEST(EnlightenRuntimeManager, TheModuleStartsWithTheEngineAndItsCleanupUndoesEverything)
{
    // This works on the engine's own manager, not on a local one, because its creation and
    // destruction also touch the global callbacks, a player loop slot and the interface pointer.
    // Each of these is checked as set before the destruction and as cleared after it.
    ASSERT_TRUE(IsEnlightenRuntimeCreated()) << "made by the engine's initialisation";
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    EXPECT_EQ(GetIEnlighten(), static_cast<IEnlighten*>(manager));
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_TRUE(callbacks.shutdownBegin.IsRegistered(&DestroyEnlightenRuntimeManager));
    EXPECT_TRUE(callbacks.graphicsCapsReady.IsRegistered(&SelectIrradianceFormat));
    EXPECT_EQ(GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPostLateUpdateEnlightenRuntimeUpdate], &EnlightenRuntimeUpdateStep);
    EXPECT_EQ(manager->GetEnvironmentResolution(), 8);

    // A manager with an update manager of its own goes whole: no kit object is left.
    manager->CreateUpdateManager();
    ASSERT_NE(manager->GetUpdateManager(), nullptr);
    // This is the very function registered with shutdownBegin, so the call takes the path of an
    // engine shutdown. The local pointer to the manager is dead from here on; the lines below ask
    // for the manager again.
    DestroyEnlightenRuntimeManager(0);
    EXPECT_FALSE(IsEnlightenRuntimeCreated());
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetEnlightenRuntimeManager(), nullptr);
    EXPECT_FALSE(callbacks.shutdownBegin.IsRegistered(&DestroyEnlightenRuntimeManager));
    EXPECT_FALSE(callbacks.graphicsCapsReady.IsRegistered(&SelectIrradianceFormat));
    EXPECT_EQ(GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPostLateUpdateEnlightenRuntimeUpdate], nullptr);
    EXPECT_EQ(Geo::GeoGetLiveObjectCount(), 0) << "the facade holds no live object";

    // The second call finds a manager and must leave a single working one in place. Creating it
    // again also matters to later tests, which expect the engine's manager to exist.
    CreateEnlightenRuntimeManager();
    CreateEnlightenRuntimeManager();
    EXPECT_TRUE(IsEnlightenRuntimeCreated());
    EXPECT_EQ(GetIEnlighten(), static_cast<IEnlighten*>(GetEnlightenRuntimeManager()));
}

// Each case builds a fresh manager with one GUID queued for rendering and runs one update. Whether
// the gates let the update through shows in the render count and in whether the GUID has left the
// queue. The closed cases shut one gate each, and the last shows that synchronous mode ignores the
// limit on queued passes.
TEST(EnlightenRuntimeManager, UpdateGatesAsPart20150Says)
{
    const Geo::GeoGuid guid{42, 42};
    struct Case
    {
        const char* name;
        bool realtimeOn;
        bool updateManager;
        bool paused;
        bool passesQueued;
        bool synchronous;
        bool runs;
    } const cases[] = {
        {"everything open", true, true, false, false, false, true},
        {"realtime GI off", false, true, false, false, false, false},
        {"no update manager", true, false, false, false, false, false},
        {"paused", true, true, true, false, false, false},
        {"two passes queued", true, true, false, true, false, false},
        {"two passes queued, synchronous", true, true, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightmapSettings::SetBakeTypeQuery(c.realtimeOn ? &SupportsEverything : &SupportsNothing);
        EnlightenRuntimeManager manager;
        // The counters are static and outlive a manager. Without the reset the count of 1 expected
        // below would include the updates of earlier cases and tests.
        EnlightenRuntimeManager::ResetAlbedoFrameCounters();
        manager.SetAlbedoStepsForTests(&CountRender, &SucceedApply);
        if (c.updateManager)
            manager.CreateUpdateManager();
        if (c.paused)
            manager.PauseUpdates();
        WorkerGate gate;
        if (c.passesQueued)
        {
            // The first update starts the worker; the gate holds it, so two passes stay queued.
            manager.GetUpdateManager()->Update();
            SendWorkerCommand(*manager.GetUpdateManager(), BlockingCommand(&gate));
            manager.GetUpdateManager()->Update();
            // This checks the preparation itself: if the worker had finished a pass in the
            // meantime, the case would no longer exercise the limit.
            ASSERT_TRUE(manager.GetUpdateManager()->IsQueuedUpdateLimitReached());
        }
        manager.SetSynchronousMode(c.synchronous);
        manager.QueueAlbedoRender(guid);
        s_RenderSteps = 0;
        // In the synchronous case the update waits for the worker, which sits in the blocking
        // command, so the render step has to open the gate from inside the update or both would
        // wait for ever. In the asynchronous case the update is refused, no render step runs, and
        // the gate is opened after the update instead.
        s_GateOpenedByRender = &gate;
        manager.Update();
        s_GateOpenedByRender = nullptr;
        gate.open.store(true, std::memory_order_release);
        EXPECT_EQ(s_RenderSteps.load(), c.runs ? 1 : 0);
        // A refused update must not lose work: the GUID stays queued, so 1 is left where the
        // update did not run and 0 where it did.
        EXPECT_EQ(manager.GetPendingAlbedoRenders().size(), c.runs ? 0u : 1u);
        if (c.runs)
        {
            EXPECT_EQ(manager.GetAlbedoUpdateCount(), 1u) << "the rendered system was applied";
        }
        if (c.paused)
        {
            // A preload that finds everything loaded clears the pause.
            EXPECT_TRUE(manager.PreloadSceneData(10, -1, nullptr, nullptr));
            // The GUID queued during the pause is still there, and this update renders it. The
            // counter was last cleared before the refused update, so a total of 1 belongs to this
            // one alone.
            manager.Update();
            EXPECT_EQ(s_RenderSteps.load(), 1);
        }
        // The commands are drained while the gate still exists, since the blocking command reads
        // it. The case without an update manager has nothing to drain.
        if (manager.GetUpdateManager() != nullptr)
            manager.GetUpdateManager()->FlushCommands();
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
}

// Two GUIDs wait to be applied and the step fails at first, then succeeds. The first update must
// stop at the failing GUID and keep both, and the next one must work through the whole queue.
TEST(EnlightenRuntimeManager, AlbedoAppliesStopAtTheFirstFailureAndSyncModeEndsWithTheCounters)
{
    RealtimeGIScope realtime;
    EnlightenRuntimeManager manager;
    EnlightenRuntimeManager::ResetAlbedoFrameCounters();
    manager.CreateUpdateManager();
    manager.SetAlbedoStepsForTests(&CountRender, &FailApply);
    manager.QueueAlbedoApply(Geo::GeoGuid{1, 0});
    manager.QueueAlbedoApply(Geo::GeoGuid{2, 0});
    s_ApplySteps = 0;
    {
        LogCapture log;
        manager.Update();
        // The pass ran: the worker threads it started have printed their lines inside the capture.
        manager.GetUpdateManager()->FlushCommands();
        ASSERT_EQ(log.Entries().size(), 1u) << "one error a frame, not one a retry";
        EXPECT_EQ(log.Entries()[0].message, "Failed to issue albedo update.");
    }
    // One call for two queued GUIDs: the loop ended at the first failure and neither retried that
    // GUID nor went on to the second.
    EXPECT_EQ(s_ApplySteps.load(), 1);
    EXPECT_EQ(manager.GetPendingAlbedoApplies().size(), 2u) << "the failed GUID stays in front";
    // The count goes up by one an update and not by one a GUID: the failed update brings it to 1,
    // and the next, which applies both GUIDs, to 2.
    EXPECT_EQ(manager.GetAlbedoUpdateCount(), 1u);

    manager.SetAlbedoStepsForTests(&CountRender, &SucceedApply);
    manager.GetUpdateManager()->FlushCommands();
    manager.Update();
    EXPECT_TRUE(manager.GetPendingAlbedoApplies().empty());
    EXPECT_EQ(manager.GetAlbedoUpdateCount(), 2u);

    // Synchronous mode with no systems: one kit pass a frame.
    manager.GetUpdateManager()->FlushCommands();
    manager.SetSynchronousMode(true);
    // Read only after the flush above. A pass still queued from the asynchronous updates would
    // otherwise finish later and be counted on top of the two synchronous ones.
    const int32_t before = manager.GetUpdateManager()->GetCompletedPassCount();
    manager.Update();
    manager.Update();
    EXPECT_EQ(manager.GetUpdateManager()->GetCompletedPassCount(), before + 2);
}

// A change of the irradiance format has to be noticed by the next update, which replaces the
// update manager. State already sent to the old one, such as the environment, then has to be sent
// again, and the hash comparison at the end checks that.
TEST(EnlightenRuntimeManager, AFormatOrModeChangeRebuildsTheUpdateManagerAndSendsEverythingAgain)
{
    RealtimeGIScope realtime;
    EnlightenRuntimeManager manager;
    EnlightenRuntimeManager::ResetAlbedoFrameCounters();
    EXPECT_FALSE(manager.NeedsUpdateManagerRecreation() && manager.GetUpdateManager() != nullptr);
    manager.CreateUpdateManager();
    EXPECT_EQ(manager.GetUpdateManager()->GetWorkerProperties().m_MaxQueuedUpdates, 2);
    EXPECT_EQ(manager.GetWorkerProperties().m_BounceScale, 1.0f) << "no LightmapSettings: 1.0 each";
    EXPECT_FALSE(manager.NeedsUpdateManagerRecreation());
    manager.Update();
    manager.GetUpdateManager()->FlushCommands();
    manager.InvalidateEnvironment();
    const int32_t saved = irradianceTextureFormat[0];
    // The value is chosen to differ from the current one on any device: a saved 22 becomes 4, and
    // the kit's output format is then expected to be 6; any other value becomes 22, for which 5 is
    // expected.
    irradianceTextureFormat[0] = saved == 22 ? 4 : 22;
    EXPECT_TRUE(manager.NeedsUpdateManagerRecreation());
    manager.Update();
    EXPECT_EQ(manager.GetUpdateManager()->GetProperties().m_IrradianceOutputFormat, irradianceTextureFormat[0] == 22 ? 5 : 6);
    EXPECT_FALSE(manager.NeedsUpdateManagerRecreation());
    EXPECT_EQ(manager.GetSentEnvironmentHash(), manager.GetEnvironmentHash()) << "the environment went to the new update manager";
    // The format is a global that other managers read, so it has to be put back. Only EXPECT
    // checks stand between the change and this line, so a failed check cannot skip it.
    irradianceTextureFormat[0] = saved;
    manager.GetUpdateManager()->FlushCommands();
}

TEST(EnlightenRuntimeManager, AChangedLightmapsModeRebuildsTheUpdateManagerWithTheSystemsAddedAgain)
{
    RealtimeGIScope realtime;
    FixtureScene scene;
    EnlightenRuntimeManager manager;
    EnlightenRuntimeManager::ResetAlbedoFrameCounters();
    // No CreateUpdateManager call comes before this: adding the scene's systems makes the update
    // manager as well, with the solve type taken from the scene's lightmaps mode.
    manager.UpdateSceneSystems(6, false, core::string(scene.folder.Path().c_str()));
    ASSERT_EQ(manager.GetSystemObjects().size(), 2u);
    EXPECT_EQ(manager.GetUpdateManager()->GetProperties().m_SolveType, 1) << "directional";
    EXPECT_FALSE(manager.NeedsUpdateManagerRecreation());
    // The settings get data of their own before the mode is written, so that the write does not
    // reach another holder of the same shared data.
    scene.settings->MakeSharedDataUnique();
    scene.settings->GetOrCreateSharedData()->m_LightmapsMode = 0;
    EXPECT_TRUE(manager.NeedsUpdateManagerRecreation());
    // Synchronous mode makes the rebuild and the new manager's pass finish inside the single
    // update, so the outputs can be checked right after it without a flush.
    manager.SetSynchronousMode(true);
    manager.Update();
    EXPECT_EQ(manager.GetUpdateManager()->GetProperties().m_SolveType, 0);
    ASSERT_EQ(manager.GetSystemObjects().size(), 2u) << "every loaded system went to the new update manager";
    for (const auto& entry : manager.GetSystemObjects())
        EXPECT_NE(manager.GetUpdateManager()->FindSystem(entry.first), nullptr);
    EXPECT_EQ(manager.GetAtlasTextures().size(), 1u);
    // Two systems with two uses each make 4. Had the old systems kept theirs when they were added
    // again, the count would be 8 and the atlas could never be freed.
    EXPECT_EQ(manager.GetAtlasTextures().begin()->second->useCount.load(), 4) << "the old systems gave their uses back";
    EXPECT_TRUE(manager.AreOutputsReady()) << "written by the new update manager's pass";
}

// ---- Scene systems and atlases ----

TEST(EnlightenSceneSystems, AFixtureSceneAddsItsSystemsAndProbeSetAndPublishesTheAtlas)
{
    // One manager is taken through the whole life of a scene: load, publication, solve, a repeated
    // sync, unload and release of the atlas. Each block starts from the state the one before it
    // left, so their order matters.
    RealtimeGIScope realtime;
    FixtureScene scene;
    EnlightenRuntimeManager manager;
    EnlightenRuntimeManager::ResetAlbedoFrameCounters();
    // The pause is set so that its end can be observed: the preload without time fails and leaves
    // it on, and only the later one, which finds everything loaded, clears it. Adding the systems
    // works while paused.
    manager.PauseUpdates();
    EXPECT_FALSE(manager.PreloadSceneData(0, -1, scene.settings, nullptr)) << "nothing is loaded within no time";
    {
        LogCapture log;
        manager.UpdateSceneSystems(7, false, core::string(scene.folder.Path().c_str()));
        EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    }
    ASSERT_EQ(manager.GetSystemObjects().size(), 2u);
    ASSERT_EQ(manager.GetAtlasTextures().size(), 1u);
    const AtlasTextures& atlas = *manager.GetAtlasTextures().begin()->second;
    EXPECT_EQ(atlas.useCount.load(), 4) << "two systems, two outputs each";
    for (int j = 0; j < 3; ++j)
    {
        Texture2D* texture = manager.GetAtlasTextureOfSystem(scene.data.systems[0], j);
        ASSERT_NE(texture, nullptr) << j;
        EXPECT_EQ(texture, manager.GetAtlasTextureOfSystem(scene.data.systems[1], j)) << "one atlas serves both";
        // Only the start of the name is compared, as rfind with position 0 matches nowhere else.
        // The suffix differs from texture to texture, and for the irradiance it also depends on
        // the device.
        EXPECT_EQ(std::string(texture->GetName()).rfind("Zelko GI (64x64)", 0), 0u) << texture->GetName();
        EXPECT_EQ(texture->GetDataWidth(), 64);
    }
    // The directionality placement copied each system's RGBX image into texture 2.
    EXPECT_TRUE(atlas.valid[2].load());
    // Published: the realtime table holds the atlas's three IDs.
    SharedLightmapSettingsData* shared = scene.settings->GetSharedData();
    ASSERT_EQ(shared->m_RealtimeLightmapCount, 1);
    // The table holds device texture IDs while the atlas holds instance IDs, so the latter are
    // looked up and converted before the comparison. An ID without an object converts to the black
    // texture's ID.
    const auto deviceID = [](int32_t instanceID) { return GetTextureIDOrBlack(dynamic_pptr_cast<Texture2D>(Object::IDToPointer(instanceID))); };
    EXPECT_EQ(shared->m_RealtimeLightmaps[0].lightmap, deviceID(atlas.textureIDs[0]));
    EXPECT_EQ(shared->m_RealtimeLightmaps[0].directionalLightmap, deviceID(atlas.textureIDs[1]));
    EXPECT_EQ(shared->m_RealtimeLightmaps[0].shadowMask, deviceID(atlas.textureIDs[2]));
    // This guards the comparisons above: if the atlas textures did not exist, both sides would be
    // the black texture's ID and would still agree.
    EXPECT_NE(shared->m_RealtimeLightmaps[0].lightmap, GetTextureIDOrBlack(nullptr));
    shared->Release();
    // The probe output is attached to the light probes, one element a probe.
    EXPECT_EQ(manager.GetProbeOutput().size(), 4u);
    // The addresses are compared, not the values: the light probes refer to the manager's own
    // array, so what the kit writes there reaches them without a copy.
    EXPECT_EQ(scene.probes->GetRealtimeCoefficients(), &manager.GetProbeOutput());
    EXPECT_EQ(manager.GetProbeSetKeys().size(), 1u);
    EXPECT_TRUE(manager.FindKitSystem(scene.data.systems[0]));
    EXPECT_TRUE(manager.FindKitProbeSet(scene.data.probeSet));

    // Everything is loaded now: the preload answers true and the manager runs again.
    EXPECT_TRUE(manager.PreloadSceneData(100, -1, scene.settings, nullptr));
    EXPECT_FALSE(manager.IsPaused());

    // The outputs are not ready before an update; one synchronous frame writes them.
    EXPECT_FALSE(manager.AreOutputsReady());
    manager.SetSynchronousMode(true);
    manager.Update();
    manager.Update();
    EXPECT_TRUE(manager.AreOutputsReady());
    EXPECT_GE(manager.GetOutputUpdateCount(), 1u);
    for (const auto& entry : manager.GetSystemObjects())
        EXPECT_EQ(entry.second->m_UpdateCounter, 0) << "the synchronous loop ran every system's update";

    // An unchanged mapping adds and removes nothing.
    const AtlasedSystem* first = manager.GetSystemObjects().begin()->second;
    manager.UpdateSceneSystems(7, false, core::string(scene.folder.Path().c_str()));
    // The same address means that the record was kept, not removed and made again. The use count
    // of 4 says the same for the atlas, where adding the systems twice would give 8.
    EXPECT_EQ(manager.GetSystemObjects().begin()->second, first);
    EXPECT_EQ(manager.GetAtlasTextures().begin()->second->useCount.load(), 4);

    // The scene unloads: its systems leave, and the next update frees the atlas record.
    scene.SetMapping(32, false);
    // The ID is copied now because the coming update frees the record that atlas refers to; the
    // reference must not be used after that.
    const int32_t irradianceID = atlas.textureIDs[0];
    manager.UpdateSceneSystems(7, false, core::string());
    EXPECT_TRUE(manager.GetSystemObjects().empty());
    EXPECT_TRUE(manager.GetProbeSetKeys().empty());
    ASSERT_EQ(manager.GetAtlasTextures().size(), 1u) << "freed by the next update, not at once";
    manager.Update();
    EXPECT_TRUE(manager.GetAtlasTextures().empty());
    // The record's removal alone would not prove that the texture went too, so the lookup by ID
    // checks the object itself.
    EXPECT_EQ(Object::IDToPointer(irradianceID), nullptr);
}

TEST(EnlightenSceneSystems, ASystemOutsideItsAtlasIsNotPlacedAndAnAtlasInUseIsNotReleased)
{
    RealtimeGIScope realtime;
    FixtureScene scene(48); // the second system is 16 wide: 48 + 16 fits; make it not fit
    // At x = 56 the second system, 16 wide, would end at 72, beyond the atlas width of 64. The
    // first system still fits, so the atlas is made for it alone.
    scene.SetMapping(56, true);
    EnlightenRuntimeManager manager;
    {
        LogCapture log;
        manager.UpdateSceneSystems(3, false, core::string(scene.folder.Path().c_str()));
        ASSERT_EQ(log.Entries().size(), 1u) << "logged once for the system";
        EXPECT_NE(log.Entries()[0].message.find("does not lie inside its 64 x 64 atlas"), std::string::npos) << log.Entries()[0].message;
    }
    ASSERT_EQ(manager.GetAtlasTextures().size(), 1u);
    AtlasTextures& atlas = *manager.GetAtlasTextures().begin()->second;
    // One placed system with two outputs makes 2 uses, against 4 when both systems fit. The
    // refused system takes no use and therefore finds no texture in the line below.
    EXPECT_EQ(atlas.useCount.load(), 2) << "only the first system is placed";
    EXPECT_EQ(manager.GetAtlasTextureOfSystem(scene.data.systems[1], 0), nullptr);
    manager.SetSynchronousMode(true);
    // An update frees atlas records that nobody uses. This one has 2 uses left and has to survive,
    // because the reference taken above is used again below.
    manager.Update();
    {
        LogCapture log;
        // Called directly, past the manager's own check, to show that the release refuses by
        // itself while the use count is above 0: it logs one error and leaves the textures alone.
        AtlasTextures::Release(atlas);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Attempting to release atlas texture that is in use. Cannot release texture.");
    }
    EXPECT_NE(Object::IDToPointer(atlas.textureIDs[0]), nullptr) << "the textures stay";
}

// The engine's GI allocator that refuses every allocation with one tag, as a kit out of memory
// for that object would.
class RefusingGIAllocator : public Geo::AnsiAllocator
{
public:
    explicit RefusingGIAllocator(const char* refusedTag) : m_RefusedTag(refusedTag) {}
    void* MallocAligned(size_t size, size_t alignment, const char* tag) override
    {
        // The tags are compared by content, since equal strings need not share an address. An
        // allocation without a tag is never refused.
        if (tag != nullptr && std::strcmp(tag, m_RefusedTag) == 0)
            return nullptr;
        // Memory is taken under the same label that FreeAligned gives back to, and the two have to
        // stay in agreement. The option makes a real shortage return null as well, just like a
        // refused tag.
        return MallocWithLabel(size, alignment, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    void FreeAligned(void* memory, size_t, const char*) override { FreeWithLabel(memory, kMemGI); }

private:
    const char* m_RefusedTag;
};

// One case refuses the system object itself and the other its solution space. Either way the
// failed system must leave nothing behind: no object, no key and no use of the atlas, while the
// probe set, which needs neither tag, is still added.
TEST(EnlightenSceneSystems, SystemsTheKitCannotAllocateLeaveNoRecordAndGiveTheirAtlasUsesBack)
{
    RealtimeGIScope realtime;
    struct Case
    {
        const char* refusedTag;
        const char* message;
        int32_t usesLeft;
    } const cases[] = {
        {"AtlasedSystem", "Failed to allocate system.", 0},
        {"SystemSolutionSpace", "Failed to allocate system solution space.", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.refusedTag);
        FixtureScene scene;
        EnlightenRuntimeManager manager;
        // The update manager is made before the refusing allocator goes in, so only the adding of
        // the scene's systems meets the refusal.
        manager.CreateUpdateManager();
        RefusingGIAllocator refusing(c.refusedTag);
        Geo::GeoInstallAllocator(&refusing);
        {
            LogCapture log;
            manager.UpdateSceneSystems(4, false, core::string(scene.folder.Path().c_str()));
            size_t refused = 0;
            for (const auto& entry : log.Entries())
                refused += entry.message.find(c.message) != std::string::npos ? 1 : 0;
            // Two systems tried twice make 4. The messages are searched and counted rather than
            // the entries, because other lines may be logged along with them.
            EXPECT_EQ(refused, 4u) << "both systems, at the load and again at the sync with the loaded data";
        }
        // The usual services have to return before the local allocator goes out of scope, because
        // the kit was handed its address. It also lets the update below allocate normally.
        InstallGIKitServices();
        EXPECT_TRUE(manager.GetSystemObjects().empty());
        EXPECT_TRUE(manager.GetSystemKeys().empty());
        // The removed systems gave their uses back: the next update frees the atlas record.
        for (const auto& entry : manager.GetAtlasTextures())
            EXPECT_EQ(entry.second->useCount.load(), c.usesLeft);
        manager.Update();
        EXPECT_TRUE(manager.GetAtlasTextures().empty());
        EXPECT_EQ(manager.GetProbeSetKeys().size(), 1u) << "the probe set is added all the same";
    }
}

TEST(EnlightenSceneSystems, AProbeSetWhoseProbesPassTheOutputIsNotAdded)
{
    RealtimeGIScope realtime;
    FixtureScene scene;
    // The light probes give the set two probes from offset 2; its data file holds four.
    scene.probes->GetData().m_ProbeSets[0].m_Offset = 2;
    // By the light probes' own numbers the set would fit, 2 + 2 = 4 probes. The data file holds 4,
    // so the kit would write up to 2 + 4 = 6 in an output of 4, and it is the file's count that
    // has to be checked.
    scene.probes->GetData().m_ProbeSets[0].m_Size = 2;
    EnlightenRuntimeManager manager;
    LogCapture log;
    manager.UpdateSceneSystems(4, false, core::string(scene.folder.Path().c_str()));
    EXPECT_TRUE(manager.GetProbeSetKeys().empty());
    // The first entry is read next, so an empty log has to end the test here.
    ASSERT_FALSE(log.Entries().empty());
    const std::string& message = log.Entries()[0].message;
    EXPECT_NE(message.find(Hash128ToString(scene.data.probeSet).c_str()), std::string::npos) << message;
    EXPECT_NE(message.find("4 probes at offset 2, beyond the 4 probes of the output"), std::string::npos) << message;
    EXPECT_EQ(manager.GetSystemObjects().size(), 2u);
}

// The kit's probe sets write through a raw pointer into the manager's output array. When one set
// goes, the array shrinks and the offsets of the rest move, so the remaining sets have to be added
// again with new pointers even though their data is the same.
TEST(EnlightenSceneSystems, RemovingOneProbeSetReaddsTheOthersAtTheirNewOffsets)
{
    RealtimeGIScope realtime;
    FixtureScene scene;
    const Hash128 second(0x3a3b3c3d11223344ull, 0x5566778899aabbccull);
    const Geo::GeoGuid secondGuid{8, 0x5053};
    gifixtures::WriteProbeSetFiles(scene.folder.Path(), second, secondGuid, 2);
    LightProbeData& probeData = scene.probes->GetData();
    // Four positions belong to the fixture's own set and two to the new one, which therefore
    // starts at offset 4. The output gets one element for each position.
    probeData.m_Positions.resize_initialized(6, Vector3f(0, 0, 0));
    ProbeSetIndex set;
    set.m_Hash = second;
    set.m_Offset = 4;
    set.m_Size = 2;
    probeData.m_ProbeSets.push_back(set);
    scene.mappedProbeSets.push_back(second);
    scene.SetMapping(32, true);
    EnlightenRuntimeManager manager;
    const core::string folder(scene.folder.Path().c_str());
    manager.UpdateSceneSystems(4, false, folder);
    ASSERT_EQ(manager.GetProbeSetKeys().size(), 2u);
    ASSERT_EQ(manager.GetProbeOutput().size(), 6u);
    // Gives the address a kit probe set writes to, or null when the update manager does not know
    // the GUID. Comparing it with an element of the output shows which offset the set was added
    // with.
    const auto outputOf = [&](const Geo::GeoGuid& guid) {
        Enlighten::BaseProbeSet* probeSet = manager.GetUpdateManager()->FindProbeSet(guid);
        return probeSet != nullptr ? probeSet->m_Output : nullptr;
    };
    EXPECT_EQ(outputOf(secondGuid), reinterpret_cast<const float*>(&manager.GetProbeOutput()[4]));

    // The first set goes: the second is added again at offset 0 of the smaller output.
    probeData.m_ProbeSets.erase(probeData.m_ProbeSets.begin());
    probeData.m_ProbeSets[0].m_Offset = 0;
    probeData.m_Positions.resize_initialized(2, Vector3f(0, 0, 0));
    scene.mappedProbeSets = {second};
    scene.SetMapping(32, true);
    manager.UpdateSceneSystems(4, false, folder);
    ASSERT_EQ(manager.GetProbeSetKeys().size(), 1u);
    ASSERT_EQ(manager.GetProbeOutput().size(), 2u);
    // The old pointer was to element 4, which an output of 2 elements does not have. Element 0
    // proves that the set was added again and not just kept.
    EXPECT_EQ(outputOf(secondGuid), reinterpret_cast<const float*>(&manager.GetProbeOutput()[0]));
    EXPECT_EQ(outputOf(Geo::GeoGuid{7, 0x5053}), nullptr);
}

// The fixture's mapping names an atlas with two systems, but UpdateSceneSystems was never called,
// so the manager has no output for it. Publishing has to cope with that instead of failing.
TEST(EnlightenSceneSystems, PublishingAnAtlasWhoseSystemsWereNotAddedGivesBlackAndWarns)
{
    FixtureScene scene;
    EnlightenRuntimeManager manager;
    LogCapture log;
    manager.PublishRealtimeLightmaps();
    // One warning is expected for the atlas, not one for each of its two systems; it names the
    // first.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "GI output for inputsystem: " + std::string(Hash128ToString(FixtureScene::SystemGuid(0)).c_str()) + " (" +
                                            std::string(Hash128ToString(scene.data.systems[0]).c_str()) + ") is missing.");
    SharedLightmapSettingsData* shared = scene.settings->GetSharedData();
    // The entry stays in the table with the black texture, so the number of realtime lightmaps
    // still matches the mapping.
    ASSERT_EQ(shared->m_RealtimeLightmapCount, 1);
    EXPECT_EQ(shared->m_RealtimeLightmaps[0].lightmap, GetTextureIDOrBlack(nullptr));
    shared->Release();
}

// ---- The fast emission path ----

TEST(GIEmission, AnAnimatedEmissionColourUpdatesTheEmissiveBufferWithoutRendering)
{
    // An emission colour can be applied without rendering the system again: the colour goes
    // straight into the emissive buffer and the system is queued for the apply step only. The
    // second object has a renderer too, but the mapping never names it, so it serves as the
    // refused case.
    RealtimeGIScope realtime;
    FixtureScene scene;
    GameObject* object = CreateGameObject("GI glowing", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    GameObject* other = CreateGameObject("GI unmapped", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    // The renderer draws material 1 of system 0 (the data's material GUIDs are {i + 1, 0x4d41}).
    const auto mapRenderer = [&](uint64_t materialA) {
        EnlightenRendererInformation info;
        info.renderer = PPtr<Object>(renderer->GetInstanceID());
        info.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
        info.systemId = 0;
        info.instanceHash = HashFromGuid(Geo::GeoGuid{materialA, 0x4d41});
        // The list is replaced, not extended, so a second call with another material leaves the
        // renderer with that one alone. SetMapping has to follow for the change to count.
        scene.mappedRenderers.assign(1, info);
        scene.SetMapping(32, true);
    };
    mapRenderer(1);
    EnlightenRuntimeManager manager;
    EnlightenRuntimeManager::ResetAlbedoFrameCounters();
    manager.UpdateSceneSystems(8, false, core::string(scene.folder.Path().c_str()));
    ASSERT_EQ(manager.GetSystemObjects().size(), 2u);
    // The queue has to be empty here, or the single entry expected after the colour change could
    // come from the loading.
    ASSERT_TRUE(manager.GetPendingAlbedoApplies().empty());
    RadiosityData* data = manager.GetDataCache().FindSystemData(scene.data.systems[0]);
    ASSERT_NE(data, nullptr);

    const ColorRGBAf colour(0.5f, 0.25f, 1.0f, 1.0f);
    ASSERT_TRUE(manager.UpdateRendererEmissiveColor(renderer, colour));
    ASSERT_EQ(manager.GetPendingAlbedoApplies().size(), 1u);
    EXPECT_EQ(manager.GetPendingAlbedoApplies()[0], GuidFromHash(FixtureScene::SystemGuid(0)));
    // The emissive buffer's points: the (unrendered, zero) emission plus the colour made linear.
    ASSERT_NE(data->emissiveBuffer, nullptr);
    const uint8_t* points = reinterpret_cast<const uint8_t*>(data->emissiveBuffer) + 16;
    // Four half floats of 2 bytes each are the first point. They are copied out because the byte
    // pointer gives no promise of type or alignment.
    uint16_t first[4];
    std::memcpy(first, points, sizeof(first));
    EXPECT_NEAR(Geo::HalfToFloat(first[0]), ShaderPropertySheet::GammaToLinear(0.5f), 1e-3f);
    EXPECT_NEAR(Geo::HalfToFloat(first[1]), ShaderPropertySheet::GammaToLinear(0.25f), 1e-3f);
    // The value 1 is the same in gamma and linear space and exact as a half float, so it is
    // compared exactly. The other channels are rounded and need the tolerance.
    EXPECT_EQ(Geo::HalfToFloat(first[2]), 1.0f);
    const uint8_t* texture = data->PeekEmissiveTextureData();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture[0] | texture[1] | texture[7], 0) << "the rendered emission is not touched";

    // A renderer the mapping does not hold, a null one and a material the data does not list: refused.
    EXPECT_FALSE(manager.UpdateRendererEmissiveColor(other->QueryComponent<MeshRenderer>(), colour));
    EXPECT_FALSE(manager.UpdateRendererEmissiveColor(nullptr, colour));
    // Material 9 gives a GUID that the system's data does not list, while renderer and system stay
    // mapped. This separates the refusal for the material from the one for the renderer.
    mapRenderer(9);
    EXPECT_FALSE(manager.UpdateRendererEmissiveColor(renderer, colour));
    // The refused calls queued nothing; the one entry is still that of the accepted colour.
    EXPECT_EQ(manager.GetPendingAlbedoApplies().size(), 1u);
    DestroyObjectImmediately(object);
    DestroyObjectImmediately(other);
}

// ---- Lights ----

TEST(EnlightenLights, EveryLightRecordHoldsTheManagersFalloffTableWhileAnyHolderLives)
{
    ASSERT_TRUE(IsEnlightenRuntimeCreated());
    const SharedLightData::ZelkoInputLightFalloffTable* table = GetEnlightenRuntimeManager()->GetLightFalloffTable();
    float expected[16];
    FillGILightFalloffTable(expected);
    ASSERT_EQ(std::memcmp(table->GetValues(), expected, sizeof(expected)), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table->GetValues()) % 16, 0u);
    // Other lights may hold the table already, so the checks below measure changes from this count
    // and not absolute values.
    const int32_t before = table->GetRefCount();
    {
        GILightObject made(2, Vector3f(0, 0, 0));
        EXPECT_EQ(made.light->GetSharedLightData().GetLightFalloffTable(), table) << "a new light takes the manager's table";
        EXPECT_EQ(table->GetRefCount(), before + 1);
        // A copy for a changed light holds a reference of its own.
        SharedLightData* held = made.light->GetSharedLightDataPtr();
        // A second holder makes the record shared, so the setter below has to give the light a
        // copy instead of changing it in place. Old record and copy then each hold the table,
        // hence before + 2, and releasing the old one takes the count back to before + 1.
        held->AddRef();
        made.light->SetBounceIntensity(2.0f);
        ASSERT_NE(made.light->GetSharedLightDataPtr(), held);
        EXPECT_EQ(made.light->GetSharedLightData().GetLightFalloffTable(), table);
        EXPECT_EQ(table->GetRefCount(), before + 2);
        held->Release();
        EXPECT_EQ(table->GetRefCount(), before + 1);
    }
    EXPECT_EQ(table->GetRefCount(), before) << "the destroyed light gave its reference back";

    // Without the manager a record keeps what it holds (a new one holds nothing), and the table
    // outlives the manager while a light holds it.
    GILightObject kept(2, Vector3f(0, 0, 0));
    // This record is made while the manager exists but gets no table by construction; only a reset
    // asks the manager for one. Resetting it after the destruction has to leave it without a
    // table.
    SharedLightData fresh(kMemDefault);
    DestroyEnlightenRuntimeManager(0);
    fresh.Reset();
    EXPECT_EQ(fresh.GetLightFalloffTable(), nullptr);
    kept.light->Reset();
    // The local pointer can still be used although the manager is gone, because the light's
    // reference keeps the table alive. The contents are compared as well, since an equal address
    // alone would not show that.
    ASSERT_EQ(kept.light->GetSharedLightData().GetLightFalloffTable(), table);
    EXPECT_EQ(std::memcmp(kept.light->GetSharedLightData().GetLightFalloffTableData(), expected, sizeof(expected)), 0);
    CreateEnlightenRuntimeManager();
    // With a manager present the reset swaps the light to the new table and drops its reference to
    // the old one, so the local pointer must not be read after this.
    kept.light->Reset();
    EXPECT_EQ(kept.light->GetSharedLightData().GetLightFalloffTable(), GetEnlightenRuntimeManager()->GetLightFalloffTable()) << "the new manager's table";
}

// A light's key in the kit changes with its values, so a changed light is removed under the old
// key and sent under a new one, and an unchanged light costs nothing. UpdateLights is called
// directly to look at single frames without the rest of the update.
TEST(EnlightenLights, OnlyChangedLightsAreSentEachFrame)
{
    static_assert(sizeof(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>) == 112, "directional command");
    static_assert(sizeof(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>) == 112, "point command");
    static_assert(sizeof(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>) == 144, "spot command");
    RealtimeGIScope realtime;
    EnlightenRuntimeManager manager;
    manager.CreateUpdateManager();
    Enlighten::BaseWorker* worker = manager.GetUpdateManager()->GetWorker();
    GILightObject point(2, Vector3f(1, 2, 3));
    GILightObject spot(0, Vector3f(0, 5, 0));
    spot.light->SetSpotAngle(30.0f);
    GILightObject dark(1, Vector3f(0, 0, 0));
    dark.light->SetBounceIntensity(0.0f);

    manager.UpdateLights();
    ASSERT_EQ(manager.GetLightRecords().size(), 3u) << "a light with bounce intensity 0 keeps a record";
    int sent = 0;
    for (const RealtimeLightRecord& record : manager.GetLightRecords())
    {
        int32_t type = -1;
        // The record's key doubles as the light's GUID in the kit. A null result means the worker
        // does not hold it, and the type tells which structure the returned memory has.
        const void* stored = worker->FindLight(GuidFromHash(record.key), &type);
        if (record.instanceID == dark.light->GetInstanceID())
        {
            EXPECT_EQ(stored, nullptr) << "never sent";
            continue;
        }
        ASSERT_NE(stored, nullptr);
        ++sent;
        if (type == 0)
        {
            Enlighten::Spotlight s;
            std::memcpy(&s, stored, sizeof(s));
            // The outer angle is the full cone in radians: 30 degrees x pi / 180 = 0.5235988.
            EXPECT_FLOAT_EQ(s.m_OuterAngle, 0.5235988f);
            EXPECT_FLOAT_EQ(s.m_InnerAngle, 0.38051811f);
            EXPECT_FLOAT_EQ(s.m_Position[1], 5.0f);
            EXPECT_EQ(s.m_Position[3], 1.0f);
            EXPECT_EQ(s.m_FalloffTable, spot.light->GetSharedLightData().GetLightFalloffTableData()) << "the light's own table";
        }
    }
    EXPECT_EQ(sent, 2);

    // Unchanged: nothing is sent or removed.
    dynamic_array<RealtimeLightRecord> before(kMemTempAlloc);
    for (const RealtimeLightRecord& record : manager.GetLightRecords())
        before.push_back(record);
    manager.UpdateLights();
    ASSERT_EQ(manager.GetLightRecords().size(), 3u);
    // The records are compared byte by byte, so a new key, another order or any other changed
    // field would show. The copy was needed because the update works on the manager's own records.
    EXPECT_EQ(std::memcmp(before.data(), manager.GetLightRecords().begin(), before.size() * sizeof(RealtimeLightRecord)), 0);

    // A moved point light goes under a new key; its old key leaves the kit.
    Hash128 oldKey;
    for (const RealtimeLightRecord& record : manager.GetLightRecords())
        if (record.instanceID == point.light->GetInstanceID())
            oldKey = record.key;
    // Only x changes, from 1 to 4, which is enough for a new key.
    point.object->GetTransformPtr()->SetPosition(Vector3f(4, 2, 3));
    manager.UpdateLights();
    EXPECT_EQ(worker->FindLight(GuidFromHash(oldKey), nullptr), nullptr);
    ASSERT_EQ(manager.GetLightRecords().size(), 3u);
    for (const RealtimeLightRecord& record : manager.GetLightRecords())
        if (record.instanceID == point.light->GetInstanceID())
        {
            EXPECT_NE(record.key, oldKey);
            EXPECT_NE(worker->FindLight(GuidFromHash(record.key), nullptr), nullptr);
        }
    // Only the bake output changes (its mixed lighting mode): a new key all the same.
    Hash128 spotKey;
    for (const RealtimeLightRecord& record : manager.GetLightRecords())
        if (record.instanceID == spot.light->GetInstanceID())
            spotKey = record.key;
    LightBakingOutput baking = spot.light->GetBakingOutput();
    // The mode is switched to whichever of two values it does not have: 0 becomes 1 and anything
    // else 0. The light therefore changes whatever it started with.
    baking.lightmapBakeMode.mixedLightingMode = baking.lightmapBakeMode.mixedLightingMode == 0 ? 1 : 0;
    spot.light->SetBakingOutput(baking);
    manager.UpdateLights();
    // Without the flag the loop would pass even if the changed light had dropped out of the
    // records altogether.
    bool spotFound = false;
    for (const RealtimeLightRecord& record : manager.GetLightRecords())
    {
        if (record.instanceID == spot.light->GetInstanceID())
        {
            spotFound = true;
            EXPECT_NE(record.key, spotKey);
        }
    }
    EXPECT_TRUE(spotFound) << "still a realtime light";
    EXPECT_EQ(worker->FindLight(GuidFromHash(spotKey), nullptr), nullptr);

    // The dark light gets a bounce: a new key, sent in that frame.
    dark.light->SetBounceIntensity(1.0f);
    manager.UpdateLights();
    for (const RealtimeLightRecord& record : manager.GetLightRecords())
    {
        if (record.instanceID == dark.light->GetInstanceID())
        {
            EXPECT_NE(worker->FindLight(GuidFromHash(record.key), nullptr), nullptr);
        }
    }
}

TEST(EnlightenLights, TheFalloffTableAndTheLightStructuresAreTheKitsLayout)
{
    float table[16];
    FillGILightFalloffTable(table);
    const float expected[16] = {0, 0, 0.0793201f, 0.122807f, 0.1691843f, 0.21875f, 0.2718447f, 0.328859f,
                                0.3902439f, 0.4565217f, 0.5283019f, 0.6062992f, 0.691358f, 0.7844828f, 0.8868778f, 1.0f};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(table[i], expected[i], 2e-6f) << i;

    // A directional light: type 2, byte 0, eight bytes 0, its forward axis, its colour, -1.
    SharedLightValues light;
    light.m_Type = 1;
    light.m_Color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    // Intensity and bounce intensity multiply to 2 x 0.5 = 1, so the expected colour is the
    // light's own colour made linear: 1 stays 1 and 0.5 becomes about 0.214.
    light.m_Intensity = 2;
    light.m_BounceIntensity = 0.5f;
    light.localToWorld = Matrix4x4f::identity;
    GILightStructure structure;
    ASSERT_TRUE(FillGILightStructure(light, table, structure));
    uint8_t bytes[64];
    // The structure is read as raw bytes because its layout is what is being checked; access by
    // member name would hide a field at the wrong offset.
    std::memcpy(bytes, &structure.directional, 64);
    int32_t code;
    std::memcpy(&code, bytes, 4);
    EXPECT_EQ(code, 2);
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    float vectors[8];
    // Eight floats from byte 16 on: the first four are the direction, which for an identity matrix
    // is +Z with a last component of 0, and the other four the colour. They end at byte 48, where
    // the final integer is read.
    std::memcpy(vectors, bytes + 16, sizeof(vectors));
    EXPECT_EQ(vectors[2], 1.0f);
    EXPECT_EQ(vectors[3], 0.0f);
    EXPECT_FLOAT_EQ(vectors[4], 1.0f) << "gamma 1 x 2 x 0.5 = 1 stays 1";
    EXPECT_FLOAT_EQ(vectors[5], 0.214041144f) << "0.5 made linear";
    EXPECT_FLOAT_EQ(vectors[7], 1.0f);
    int32_t last;
    std::memcpy(&last, bytes + 48, 4);
    EXPECT_EQ(last, -1);
    light.m_Type = 3;
    EXPECT_FALSE(FillGILightStructure(light, table, structure)) << "area lights are not sent";

    // More than 499 removed keys go through the temporary index list.
    HashedSortedSet<RealtimeLightRecord> records;
    dynamic_array<Hash128> keys(kMemTempAlloc);
    for (uint64_t i = 0; i < 700; ++i)
    {
        RealtimeLightRecord& record = records.Append();
        record.key = Hash128(i * 7919 + 1, i);
        record.instanceID = int32_t(i);
        // One record in seven is kept, those with i = 3, 10, ... 696, which makes 100. The other
        // 600 are removed, enough to pass the 499 mark. The keys all differ, so each removes one
        // record.
        if (i % 7 != 3)
            keys.push_back(record.key);
    }
    records.RemoveKeys(keys.data(), keys.size());
    ASSERT_EQ(records.size(), 100u);
    for (const RealtimeLightRecord& record : records)
        EXPECT_EQ(record.instanceID % 7, 3);
}
} // namespace enlighten_manager_tests
