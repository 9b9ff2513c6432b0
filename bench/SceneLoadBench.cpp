// Loading a level of the built game: the player's synchronous single-mode load of Level-1-1 from
// the built data (its level file and shared assets read from the data archive, every object
// produced, read, registered, integrated and awakened, the previous world replaced, then the
// collection of unused assets that follows every single-mode load), against the part of that work
// no loader of the same data can avoid: the assets the scene's preload data lists (some in other
// files) and the same two files read from the archive (their blocks decompressed), their objects
// produced and read by the same readers and registered without integration or awakening, the
// full collection of the managed heap that a load replacing the world runs, and the same
// collection of unused assets over them. Between iterations, untimed, the level goes, the
// unused assets are unloaded and both files' streams are closed, so that every load reads and
// decompresses again. One load per repetition: back-to-back loads of the anchor slow down from one
// to the next (the work its clean-up leaves behind runs inside the next one), so each repetition
// times one load. Each kind loads once before any is measured (WarmUp).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/UnloadUnusedAssets.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace fs = std::filesystem;

namespace
{
const char kLevel[] = "Level-1-1";
// The persistent manager's whole-file flag for a scene's level file, as the scene load passes it.
constexpr uint32_t kLoadLevelAsSceneFile = 1;

SceneFilePaths& LevelFiles()
{
    static SceneFilePaths files;
    return files;
}

// Untimed: the level's objects and the assets only it used go, and the files are read again.
void ForgetLevel()
{
    GetSceneManager().CreateScene();
    UnloadUnusedAssetsImmediate(true, true);
    PersistentManager& persistent = GetPersistentManager();
    persistent.UnloadStream(LevelFiles().levelFilePath, true);
    persistent.UnloadStream(LevelFiles().sharedAssetsPath, true);
    // The deleter's thread destroys the objects after the main thread let them go; it finishes
    // here, or it would run inside the next timed load.
    DestroyBatchDeleter();
    CreateBatchDeleter();
}

// The player's load of the level; false when it did not load.
bool LoadAsPlayer()
{
    const SceneFilePaths& files = LevelFiles();
    bool failed = false;
    ZelkoScene* scene = GetSceneManager().LoadScene(files.scenePath, files.levelFilePath, files.sharedAssetsPath, files.buildIndex, kSceneLoadSingle, &failed);
    return scene != nullptr && !failed;
}

// The unavoidable part of the load, its level objects' IDs left in levelIDs; false when the
// level file held no objects.
struct UnavoidableLoad
{
    dynamic_array<int64_t> localIDs{kMemTempAlloc};
    dynamic_array<const RTTI*> types{kMemTempAlloc};
    dynamic_array<int64_t> levelObjects{kMemTempAlloc};
    dynamic_array<int32_t> levelIDs{kMemTempAlloc};
    dynamic_array<int32_t> pending{kMemTempAlloc};
    dynamic_array<int32_t> preload{kMemTempAlloc};

    bool Load();
    // Untimed: the level's objects go, then what else ForgetLevel lets go.
    void Forget();
};

// Run once of each kind before anything is measured: the first load of a process also makes what
// every later one finds made, and whichever side the run order took first would pay for it.
bool WarmUp()
{
    const bool player = LoadAsPlayer();
    ForgetLevel();
    UnavoidableLoad unavoidable;
    const bool anchor = unavoidable.Load();
    unavoidable.Forget();
    return player && anchor;
}
}

// ratio-target: SceneLoad <= 1.5
void BM_SceneLoad_Ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        const bool loaded = LoadAsPlayer();
        state.PauseTiming();
        if (!loaded)
            state.SkipWithError("the level did not load");
        ForgetLevel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneLoad_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);

bool UnavoidableLoad::Load()
{
    const SceneFilePaths& files = LevelFiles();
    PersistentManager& persistent = GetPersistentManager();
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    // The locks as the scene load takes them: the shared assets read object by object,
    // the level file under the file lock held once.
    LoadProgress progress;
    // The assets the scene uses, listed by the preload data at local ID 1 of its shared
    // assets, come first: some of them live in other files, which a load reads too.
    int32_t preloadDataID = persistent.GetInstanceIDForPathAndLocalID(files.sharedAssetsPath, 1);
    persistent.LoadObjectBatchThreaded(&preloadDataID, 1, progress, false);
    preload.clear();
    if (Object* object = persistent.FindObjectReadByLoadingThread(preloadDataID); object != nullptr && object->Is<PreloadData>())
        static_cast<PreloadData*>(object)->GetAssetInstanceIDs(preload);
    persistent.LoadObjectBatchThreaded(preload.data(), int(preload.size()), progress, true);
    persistent.LoadWholeFileThreaded(files.sharedAssetsPath, nullptr, nullptr, -1, 0, progress);
    persistent.Lock(kMutexLock);
    persistent.ListFileObjectsWithTypes(files.levelFilePath, localIDs, types);
    levelObjects.clear();
    for (size_t i = 0; i < localIDs.size(); ++i)
        if (types[i] == nullptr || !types[i]->IsDerivedFrom(*GlobalGameManager::GetTypeStatic()))
            levelObjects.push_back(localIDs[i]);
    levelIDs.resize_initialized(levelObjects.size(), 0);
    persistent.LoadWholeFileThreaded(files.levelFilePath, levelObjects.data(), levelIDs.data(), int(levelObjects.size()),
                                     kLoadLevelAsSceneFile, progress, kMutexLock);
    pending.clear();
    persistent.CollectPendingInstanceIDsInAwakeOrder(pending, kMutexLock);
    persistent.MovePendingObjectsToQueue(pending.data(), int(pending.size()), queue, kMutexLock);
    persistent.Unlock(kMutexLock);
    // A load that replaces the world runs a full collection of the managed heap once its
    // objects are in (the script fields it read made managed objects, and the old world's
    // are garbage), and a single-mode load is always followed by the collection of the
    // assets nothing uses any more, the managed heap walked and run-time objects not taken
    // as roots: it runs over what is registered then, the level's objects among them.
    queue.RegisterAll();
    if (IsScriptingRuntimeStarted())
        CollectScriptingGarbage();
    UnloadUnusedAssetsImmediate(true, false);
    return !levelObjects.empty();
}

void UnavoidableLoad::Forget()
{
    // The game objects go with their components, then what else the level file held, then the
    // assets.
    for (int32_t id : levelIDs)
        if (Object* object = Object::IDToPointer(id); object != nullptr && object->Is<GameObject>())
            DestroyObjectImmediately(object, true);
    for (int32_t id : levelIDs)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectImmediately(object, true);
    ForgetLevel();
}

void BM_SceneLoad_Anchor(benchmark::State& state)
{
    UnavoidableLoad unavoidable;
    for (auto _ : state)
    {
        const bool loaded = unavoidable.Load();
        state.PauseTiming();
        if (!loaded)
            state.SkipWithError("the level file holds no objects");
        unavoidable.Forget();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneLoad_Anchor)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The player's own files go to a folder of this run, never to the user's.
    const fs::path home = fs::temp_directory_path() / ("zelko-scene-load-bench-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    const char* arguments[] = {argv[0], "-nographics"};
    ZelkoInitBootConfig(2, arguments);
    ZelkoInitPlayerNoGraphics(ZELKO_PLAYER_BUNDLE);
    ZelkoInitPlayerGraphics();
    if (!ResolveSceneNameOrIndex(kLevel, -1, LevelFiles()))
    {
        fprintf(stderr, "the built data lists no scene %s\n", kLevel);
        return 1;
    }
    if (!WarmUp())
    {
        fprintf(stderr, "the level %s did not load\n", kLevel);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ZelkoShutdown();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return 0;
}
