#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/OpenHashSet.h"
#include "Runtime/Utilities/SharedObject.h"

class GameManager;
class GenericSlowGarbageCollector;
class LoadedObjectAwakeQueue;
class LoadSceneOperation;
class Object;
class Transform;

enum SceneLoadMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2
};

// One scene record: its handle, paths, build index, load state, its four level managers and the
// list of its root transforms (a transform is in at most one root list). Reference-counted
// because its load operation, which the loading thread touches, holds it too; everything else is
// main thread only.
class ZelkoScene : public ThreadSharedObject<ZelkoScene>
{
public:
    enum LoadState : int32_t { kNotLoaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3 };
    static constexpr int kLevelManagerCount = 4;
    static constexpr int kFirstLevelManagerSlot = 23;

    explicit ZelkoScene(int32_t handle, MemLabelId label = kMemSceneManager);
    ~ZelkoScene() override;

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    LoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(LoadState state) { m_LoadState = state; }
    // Path, name (the last component without extension), shared-assets path and build index.
    void SetPaths(const core::string& path, const core::string& sharedAssetsPath, int32_t buildIndex);
    uint64_t GetCullingMask() const { return m_CullingMask; }
    int32_t GetLevelManagerID(int slot) const { return m_LevelManagers[slot - kFirstLevelManagerSlot]; }
    void SetLevelManagerID(int slot, int32_t instanceID) { m_LevelManagers[slot - kFirstLevelManagerSlot] = instanceID; }
    // The manager of table slot 23-26 (loaded when needed), or null.
    GameManager* GetLevelManager(int slot) const;

    // Links the transform at the end of the root list unless it is in a root list already.
    void AddRootTransform(Transform& transform);
    static void RemoveRootTransform(Transform& transform);
    List& GetRoots() { return m_Roots; }

private:
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    int32_t m_BuildIndex;
    LoadState m_LoadState;
    int32_t m_LevelManagers[kLevelManagerCount];
    List m_Roots;
    uint64_t m_CullingMask;
};

// The resolved files of a scene request.
struct SceneFilePaths
{
    core::string scenePath;
    core::string levelFilePath;
    core::string sharedAssetsPath;
    int32_t buildIndex = -1;
};

// Turns a scene name (build index -1) or a build index into the scene's files through the build
// settings; false when the build settings do not list it.
bool ResolveSceneNameOrIndex(const char* name, int32_t buildIndex, SceneFilePaths& out);

// The scenes of the player: every loaded or loading scene in creation order (one reference each),
// the scenes being loaded (one reference each), the active scene, the scenes whose integration is
// running and the DontDestroyOnLoad scene, which is in no list. Main thread only.
class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual ZelkoScene* GetSceneByHandle(int32_t handle);
    virtual bool MergeScenes(ZelkoScene* source, ZelkoScene* destination);

    // levelFileFailed, when given, tells whether the level file could not be read.
    ZelkoScene* LoadScene(const core::string& scenePath, const core::string& levelFilePath, const core::string& sharedAssetsPath,
                          int32_t buildIndex, SceneLoadMode mode, bool* levelFileFailed = nullptr);
    LoadSceneOperation* LoadSceneAsync(const core::string& scenePath, const core::string& levelFilePath, const core::string& sharedAssetsPath,
                                       int32_t buildIndex, SceneLoadMode mode, bool mustCompleteNextFrame, ZelkoScene** outScene);
    // Logs the matching error and returns null when the build settings do not list the scene.
    LoadSceneOperation* LoadSceneByNameOrIndex(const char* name, int32_t buildIndex, SceneLoadMode mode, bool mustCompleteNextFrame);

    // The active scene, else the scene being integrated, else null.
    ZelkoScene* GetActiveScene() const;
    bool SetActiveScene(ZelkoScene* scene);
    void GetLoadedScenes(dynamic_array<ZelkoScene*>& out) const;
    size_t GetSceneCount() const { return m_Scenes.size(); }
    ZelkoScene* GetSceneAt(size_t index) const { return m_Scenes[index]; }
    const dynamic_array<ZelkoScene*>& GetLoadingScenes() const { return m_LoadingScenes; }
    ZelkoScene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoadScene; }

    ZelkoScene* CreateEmptyScene();
    ZelkoScene* CreateSceneAndSetActive();
    // Replaces every scene by one new empty active scene.
    ZelkoScene& CreateScene();
    // Unloads and releases every scene.
    void DestroyScene();

    bool DontDestroyOnLoad(Object* object);
    void AddRootToScene(ZelkoScene& scene, Transform& transform);
    void RemoveRootFromScene(Transform& transform);
    void DetachSceneRoots(ZelkoScene& scene);

    // The scene load's bookkeeping.
    void AddLoadingScene(ZelkoScene* scene);
    void PushIntegratingScene(ZelkoScene* scene);
    // The scene a new root joins when it has no previous root: the top of the integrating stack,
    // else the active scene (an additive load's objects belong to the loading scene).
    ZelkoScene* GetSceneForNewRoots() const;
    void FinishSceneIntegration(ZelkoScene* scene, SceneLoadMode mode);
    void EnsureLevelManagers(ZelkoScene& scene, const LoadedObjectAwakeQueue* awakeQueue);
    void ActivateSceneManagers(ZelkoScene& scene);
    void UnloadAllScenes();
    void CollectDontDestroyOnLoadObjects(OpenHashSet<int32_t>& out);
    // Keeps every listed scene's level managers through a collection of unused assets.
    void KeepLevelManagers(GenericSlowGarbageCollector& collector) const;

    bool UnloadScene(ZelkoScene* scene);
    void CleanupLoadingScenes();

private:
    void DestroyLevelManagers(ZelkoScene& scene);
    void DestroySceneContents(ZelkoScene& scene);
    void RemoveFromScenes(ZelkoScene* scene);

    dynamic_array<ZelkoScene*> m_Scenes;
    dynamic_array<ZelkoScene*> m_LoadingScenes;
    ZelkoScene* m_ActiveScene;
    dynamic_array<ZelkoScene*> m_IntegratingStack;
    ZelkoScene* m_DontDestroyOnLoadScene;
};

RuntimeSceneManager& GetSceneManager();
// The file path of the scene of the handle: its own path for a scene outside the build list
// (build index -1), else the path the build settings list at its index; empty without a scene.
core::string GetScenePath(int32_t sceneHandle);
