/*
 * Keeps the list of runtime scenes, decides which one is active, and carries scenes through
 * loading, merging and unloading. A load request turns a name or build index into file paths,
 * creates and lists a scene object, and queues an operation; FinishSceneIntegration later marks
 * the scene loaded and activates it if no other is active. A scene links its root transforms in an
 * intrusive list and stores its level managers as instance IDs, while a global table holds the
 * managers in use. The scene list owns one reference to each scene and the loading list a second
 * one, so leaving either list goes with a Release.
 */
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <cstring>
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialization/IDCollectorFunctor.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Valid only for real nodes of a root list. The list head is no ListNode, so callers first check
// IsEmpty or compare with GetHead.
Transform* TransformOf(ListElement* element)
{
    return static_cast<ListNode<Transform>*>(element)->GetData();
}

// A kept root keeps its whole hierarchy and what each of its game objects references.
void CollectHierarchy(Transform& transform, OpenHashSet<int32_t>& out)
{
    // A transform without a game object adds nothing itself, but its children are still visited.
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        CollectPPtrs(*gameObject, out);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(transform.GetChild(i), out);
}

void RaiseSceneUnloaded(int handle)
{
    GetGlobalCallbacks().sceneRemoved.Invoke(handle);
}

// Nothing references a scene's level managers but the scene's own IDs, and the manager table holds
// only the active scene's: without this, the asset unload that follows a single-mode load would
// delete the new scene's render and lightmap settings, leaving their slots empty.
void KeepLevelManagers(const void* userData, GenericSlowGarbageCollector& collector)
{
    static_cast<const RuntimeSceneManager*>(userData)->KeepLevelManagers(collector);
}
}

// A new scene is not loaded, has no managers (ID 0 in each slot) and has build index -1, which
// GetScenePath takes to mean that the stored path is the one to report.
ZelkoScene::ZelkoScene(int32_t handle, MemLabelId label)
    : ThreadSharedObject<ZelkoScene>(label), m_Handle(handle), m_Path(kMemSceneManager), m_Name(kMemSceneManager),
      m_SharedAssetsPath(kMemSceneManager), m_BuildIndex(-1), m_LoadState(kNotLoaded), m_LevelManagers{},
      m_CullingMask(0x8000000000000000ull)
{
}

ZelkoScene::~ZelkoScene()
{
    // The transforms can outlive the scene, so each is unlinked and its scene pointer cleared;
    // otherwise it would point at freed memory. The game objects are not destroyed here.
    while (!m_Roots.IsEmpty())
        RemoveRootTransform(*TransformOf(m_Roots.First()));
}

void ZelkoScene::SetPaths(const core::string& path, const core::string& sharedAssetsPath, int32_t buildIndex)
{
    m_Path = path;
    // The name is the file name without extension: "Assets/Maps/Cave.unity" gives "Cave".
    m_Name = RemovePathExtension(GetLastPathComponent(path));
    m_SharedAssetsPath = sharedAssetsPath;
    m_BuildIndex = buildIndex;
}

// Managers are looked up by ID on each call, so one that was destroyed elsewhere yields null and
// not a dangling pointer. Null also covers an empty slot, a slot out of range and an object that
// is not a GameManager.
GameManager* ZelkoScene::GetLevelManager(int slot) const
{
    if (slot < kFirstLevelManagerSlot || slot >= kFirstLevelManagerSlot + kLevelManagerCount)
        return nullptr;
    Object* object = Object::IDToPointer(GetLevelManagerID(slot));
    return object != nullptr && object->Is<GameManager>() ? static_cast<GameManager*>(object) : nullptr;
}

void ZelkoScene::AddRootTransform(Transform& transform)
{
    // A root that is already linked stays where it is, even if the list belongs to another scene.
    // To move a root, call RemoveRootTransform first, as MergeScenes does.
    if (transform.GetSceneRootNode().IsInList())
        return;
    m_Roots.PushBack(transform.GetSceneRootNode());
    transform.SetSceneInternal(this);
}

// Needs no scene argument, because the node unlinks itself from whichever list holds it.
void ZelkoScene::RemoveRootTransform(Transform& transform)
{
    transform.GetSceneRootNode().RemoveFromList();
    transform.SetSceneInternal(nullptr);
}

namespace
{
// Scene names resolve case-insensitively: a bare name against each scene's file name, a path
// against the full path, then against the path without extension (with or without "Assets/").
int32_t FindSceneIndex(const dynamic_array<core::string>& scenes, const char* name)
{
    // A name without a slash is compared with file names only and never reaches the path passes.
    // The first match wins, so of two scenes with the same file name in different folders the
    // lower index is found.
    if (strchr(name, '/') == nullptr)
    {
        for (size_t i = 0; i < scenes.size(); ++i)
        {
            if (StrICmp((RemovePathExtension(GetLastPathComponent(scenes[i]))).c_str(), name) == 0)
                return int32_t(i);
        }
        return -1;
    }
    // This pass covers all scenes before extensions are dropped, so a full path match beats a
    // match without extension at a lower index.
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        if (StrICmp((scenes[i]).c_str(), name) == 0)
            return int32_t(i);
    }
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        core::string path = RemovePathExtension(scenes[i]);
        if (StrICmp((path).c_str(), name) == 0)
            return int32_t(i);
        // The stored path "Assets/Maps/Cave.unity" is found here by "maps/cave", and by the check
        // above as "assets/maps/cave". The test for the "Assets/" prefix looks at the stored path
        // and is case-sensitive.
        if (strncmp(path.c_str(), "Assets/", 7) == 0 && StrICmp((StripFirstPathComponent(path)).c_str(), name) == 0)
            return int32_t(i);
    }
    return -1;
}
}

// An index other than -1 takes priority and the name is then ignored. The output is reset first,
// so a failed lookup leaves no paths from an earlier call in it.
bool ResolveSceneNameOrIndex(const char* name, int32_t buildIndex, SceneFilePaths& out)
{
    out = SceneFilePaths();
    BuildSettings* settings = FindBuildSettings();
    // Without build settings the count is 0, so the range check below rejects any index before
    // settings is dereferenced.
    int32_t count = settings != nullptr ? int32_t(settings->scenes.size()) : 0;
    int32_t index = buildIndex == -1 ? (settings != nullptr && name != nullptr ? FindSceneIndex(settings->scenes, name) : -1) : buildIndex;
    if (index < 0 || index >= count)
        return false;
    out.scenePath = settings->scenes[size_t(index)];
    // The level name list may be shorter than the scene list. With two level names, index 3 falls
    // back to "level3"; its shared assets file is "sharedassets3.assets" either way.
    out.levelFilePath = size_t(index) < settings->m_LevelNames.size() ? settings->m_LevelNames[size_t(index)] : Format("level%d", int(index));
    out.buildIndex = index;
    if (out.scenePath.empty() && out.levelFilePath.empty())
        return false;
    out.sharedAssetsPath = Format("sharedassets%d.assets", int(index));
    return true;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemSceneManager), m_LoadingScenes(kMemSceneManager), m_ActiveScene(nullptr), m_IntegratingStack(kMemSceneManager),
      m_DontDestroyOnLoadScene(nullptr)
{
    // This scene is kept out of m_Scenes, so the code that unloads or lists scenes does not touch
    // it. It counts as loaded from the start.
    m_DontDestroyOnLoadScene = ZELKO_NEW(ZelkoScene, kMemSceneManager)(AllocateRuntimeInstanceID());
    m_DontDestroyOnLoadScene->SetPaths(core::string("DontDestroyOnLoad", kMemSceneManager), core::string(kMemSceneManager), -1);
    m_DontDestroyOnLoadScene->SetLoadState(ZelkoScene::kLoaded);
    // The destructor must unregister the same function and user data pair, or the callback would
    // run on a destroyed manager.
    GetGlobalCallbacks().addUnusedAssetRoots.Register(&::KeepLevelManagers, this);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GetGlobalCallbacks().addUnusedAssetRoots.Unregister(&::KeepLevelManagers, this);
    // A scene that is still loading sits in both lists and is released once for each, matching the
    // two references taken.
    for (ZelkoScene* scene : m_LoadingScenes)
        scene->Release();
    m_LoadingScenes.clear();
    for (ZelkoScene* scene : m_Scenes)
        scene->Release();
    m_Scenes.clear();
    m_DontDestroyOnLoadScene->Release();
}

ZelkoScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (ZelkoScene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    // Checked separately because this scene is not in m_Scenes. An unknown handle gives null.
    return handle == m_DontDestroyOnLoadScene->GetHandle() ? m_DontDestroyOnLoadScene : nullptr;
}

// Blocks until the load is done by draining the preload queue, which also completes operations
// that were queued earlier. The returned pointer carries no reference of its own; m_Scenes owns
// the scene.
ZelkoScene* RuntimeSceneManager::LoadScene(const core::string& scenePath, const core::string& levelFilePath,
                                           const core::string& sharedAssetsPath, int32_t buildIndex, SceneLoadMode mode,
                                           bool* levelFileFailed)
{
    ZelkoScene* scene = nullptr;
    LoadSceneOperation* operation = LoadSceneAsync(scenePath, levelFilePath, sharedAssetsPath, buildIndex, mode, true, &scene);
    if (operation != nullptr)
    {
        GetPreloadManager().WaitForAllOperations();
        // Must be read before the Release below, which may free the operation.
        if (levelFileFailed != nullptr)
            *levelFileFailed = operation->HasLevelFileFailed();
        operation->Release();
    }
    return scene;
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const core::string& scenePath, const core::string& levelFilePath,
                                                        const core::string& sharedAssetsPath, int32_t buildIndex, SceneLoadMode mode,
                                                        bool mustCompleteNextFrame, ZelkoScene** outScene)
{
    // Text typed into the scene being left has nowhere to go.
    ZelkoKeyboardLostFocus();
    ZelkoScene* scene = ZELKO_NEW(ZelkoScene, kMemSceneManager)(AllocateRuntimeInstanceID(), kMemSceneLoad);
    scene->SetPaths(scenePath, sharedAssetsPath, buildIndex);
    // The list takes over the reference from creation, so there is no AddRef. The scene is listed
    // while still kNotLoaded, and GetLoadedScenes skips it until its state changes.
    m_Scenes.push_back(scene);
    if (outScene != nullptr)
        *outScene = scene;
    return QueueLoadSceneOperation(*this, scene, levelFilePath, mode, mustCompleteNextFrame);
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneByNameOrIndex(const char* name, int32_t buildIndex, SceneLoadMode mode,
                                                                bool mustCompleteNextFrame)
{
    SceneFilePaths paths;
    if (ResolveSceneNameOrIndex(name, buildIndex, paths))
        return LoadSceneAsync(paths.scenePath, paths.levelFilePath, paths.sharedAssetsPath, paths.buildIndex, mode, mustCompleteNextFrame, nullptr);
    // The message follows the same priority as the lookup: index 7 with name "Cave" reports index
    // 7, since the name was never tried.
    if (buildIndex >= 0)
        ErrorString(Format("Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\n"
                           "To add a scene to the build settings use the menu File->Build Settings...", buildIndex).c_str());
    else if (name != nullptr && name[0] != 0)
        ErrorString(Format("Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\n"
                           "To add a scene to the build settings use the menu File->Build Settings...", name).c_str());
    else
        ErrorString(Format("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex).c_str());
    return nullptr;
}

ZelkoScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    // Before any scene has been activated, the one being integrated stands in, so code that runs
    // during a first load still gets a scene.
    return m_IntegratingStack.empty() ? nullptr : m_IntegratingStack.back();
}

ZelkoScene* RuntimeSceneManager::GetSceneForNewRoots() const
{
    // The reverse priority of GetActiveScene: roots created during integration belong to the scene
    // being integrated, even while another one is active.
    return m_IntegratingStack.empty() ? GetActiveScene() : m_IntegratingStack.back();
}

// False means that nothing changed, which includes the case where the scene is already active.
// Only a fully loaded scene is accepted.
bool RuntimeSceneManager::SetActiveScene(ZelkoScene* scene)
{
    if (scene == nullptr || scene->GetLoadState() != ZelkoScene::kLoaded || scene == m_ActiveScene)
        return false;
    ZelkoScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    // The pointer and the manager table are both switched before the listeners run, so they see
    // the new scene's managers. The previous scene may be null.
    ActivateSceneManagers(*scene);
    GetGlobalCallbacks().activeSceneChanged.Invoke(this, previous, scene);
    return true;
}

// Appends without clearing the output. Scenes that are loading or unloading are included too; only
// kNotLoaded is left out.
void RuntimeSceneManager::GetLoadedScenes(dynamic_array<ZelkoScene*>& out) const
{
    for (ZelkoScene* scene : m_Scenes)
    {
        if (scene->GetLoadState() != ZelkoScene::kNotLoaded)
            out.push_back(scene);
    }
}

ZelkoScene* RuntimeSceneManager::CreateEmptyScene()
{
    ZelkoScene* scene = ZELKO_NEW(ZelkoScene, kMemSceneManager)(AllocateRuntimeInstanceID());
    m_Scenes.push_back(scene);
    // With no awake queue there is nothing to adopt, so the managers are created new. This comes
    // before kLoaded, because from then on SetActiveScene accepts the scene and puts its managers
    // in the table.
    EnsureLevelManagers(*scene, nullptr);
    scene->SetLoadState(ZelkoScene::kLoaded);
    return scene;
}

ZelkoScene* RuntimeSceneManager::CreateSceneAndSetActive()
{
    ZelkoScene* scene = CreateEmptyScene();
    SetActiveScene(scene);
    return scene;
}

ZelkoScene& RuntimeSceneManager::CreateScene()
{
    DestroyScene();
    return *CreateSceneAndSetActive();
}

void RuntimeSceneManager::DestroyScene()
{
    // Cleared first, so that GetActiveScene cannot return a scene released in the loop.
    m_ActiveScene = nullptr;
    while (!m_Scenes.empty())
    {
        ZelkoScene* scene = m_Scenes.back();
        m_Scenes.pop_back();
        DestroyLevelManagers(*scene);
        // The roots are only unlinked. Unlike DestroySceneContents, this neither destroys their
        // game objects nor raises sceneRemoved.
        DetachSceneRoots(*scene);
        scene->Release();
    }
}

// Accepts a game object or a component on one. Null or another kind of object returns false
// silently, while a child object also logs a warning.
bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        gameObject = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Zelko::Component>())
        gameObject = static_cast<Zelko::Component*>(object)->GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    Transform* transform = gameObject->QueryComponent<Transform>();
    if (transform != nullptr && transform->GetParent() == nullptr)
    {
        // The root has to leave its present scene first, because AddRootToScene ignores a root
        // that is still linked.
        RemoveRootFromScene(*transform);
        AddRootToScene(*m_DontDestroyOnLoadScene, *transform);
        return true;
    }
    WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
    return false;
}

void RuntimeSceneManager::AddRootToScene(ZelkoScene& scene, Transform& transform)
{
    // AddRootTransform makes the same check, but it is needed here as well so that
    // rootAddedToScene fires only for a root that was really added.
    if (transform.GetSceneRootNode().IsInList())
        return;
    scene.AddRootTransform(transform);
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        GetGlobalCallbacks().rootAddedToScene.Invoke(gameObject);
}

void RuntimeSceneManager::RemoveRootFromScene(Transform& transform)
{
    ZelkoScene::RemoveRootTransform(transform);
}

void RuntimeSceneManager::DetachSceneRoots(ZelkoScene& scene)
{
    while (!scene.GetRoots().IsEmpty())
        ZelkoScene::RemoveRootTransform(*TransformOf(scene.GetRoots().First()));
}

void RuntimeSceneManager::AddLoadingScene(ZelkoScene* scene)
{
    // The extra reference keeps the scene alive during the load even if it is dropped from
    // m_Scenes. FinishSceneIntegration or CleanupLoadingScenes gives it back.
    scene->AddRef();
    m_LoadingScenes.push_back(scene);
}

void RuntimeSceneManager::PushIntegratingScene(ZelkoScene* scene)
{
    // Holds a plain pointer without a reference. Integrations can nest, so scenes must finish in
    // the reverse order of their pushes.
    m_IntegratingStack.push_back(scene);
}

void RuntimeSceneManager::FinishSceneIntegration(ZelkoScene* scene, SceneLoadMode)
{
    // The top of the stack is marked loaded, not the argument. This has to precede the
    // SetActiveScene call below, which refuses a scene in any other state.
    if (!m_IntegratingStack.empty())
        m_IntegratingStack.back()->SetLoadState(ZelkoScene::kLoaded);
    for (size_t i = 0; i < m_LoadingScenes.size(); ++i)
    {
        if (m_LoadingScenes[i] == scene)
        {
            m_LoadingScenes.erase(m_LoadingScenes.begin() + i);
            scene->Release();
            break;
        }
    }
    ZelkoScene* popped = m_IntegratingStack.empty() ? scene : m_IntegratingStack.back();
    if (!m_IntegratingStack.empty())
        m_IntegratingStack.pop_back();
    // A load that finishes beside an active scene leaves that scene active. After UnloadAllScenes
    // has cleared the pointer, the next scene to finish takes over.
    if (m_ActiveScene == nullptr)
        SetActiveScene(popped);
}

// Works in two passes: the first adopts managers found in the awake queue, the second creates
// those still lacking. A null queue skips the adoption.
void RuntimeSceneManager::EnsureLevelManagers(ZelkoScene& scene, const LoadedObjectAwakeQueue* awakeQueue)
{
    GameManagerTable& table = GetGameManagerTable();
    for (int i = 0; i < ZelkoScene::kLevelManagerCount; ++i)
    {
        int slot = ZelkoScene::kFirstLevelManagerSlot + i;
        scene.SetLevelManagerID(slot, 0);
        const RTTI* type = table.types[slot];
        if (type == nullptr || awakeQueue == nullptr)
            continue;
        bool found = false;
        for (const LoadedObjectAwakeItem& item : awakeQueue->GetQueue(0))
        {
            // Types must match exactly; an object of a derived type is not adopted.
            if (item.object == nullptr || item.object->GetType() != type)
                continue;
            if (!found)
            {
                // The first match decides the slot. If it is no LevelGameManager the ID stays 0
                // and the second pass creates a manager. With two valid matches, the first is kept
                // and the second only logs an error.
                scene.SetLevelManagerID(slot, item.object->Is<LevelGameManager>() ? item.object->GetInstanceID() : 0);
                found = true;
            }
            else if (Object::IDToPointer(scene.GetLevelManagerID(slot)) != nullptr)
                ErrorString(Format("Multiple managers are loaded of type: %s", type->className).c_str());
        }
    }
    for (int i = 0; i < ZelkoScene::kLevelManagerCount; ++i)
    {
        int slot = ZelkoScene::kFirstLevelManagerSlot + i;
        const RTTI* type = table.types[slot];
        // Testing the resolved object and not just the ID also replaces a manager whose ID no
        // longer leads to a live object.
        if (type == nullptr || Object::IDToPointer(scene.GetLevelManagerID(slot)) != nullptr)
            continue;
        Object* manager = CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        // No serialized data fills a manager created here, so it is reset before it goes through
        // the after-load step.
        manager->Reset();
        manager->OnAfterLoad(kDefaultAwakeFromLoad);
        manager->SetName(type->className);
        scene.SetLevelManagerID(slot, manager->GetInstanceID());
    }
}

void RuntimeSceneManager::ActivateSceneManagers(ZelkoScene& scene)
{
    for (int i = 0; i < ZelkoScene::kLevelManagerCount; ++i)
    {
        int slot = ZelkoScene::kFirstLevelManagerSlot + i;
        // A slot for which the scene has no manager leaves the table entry as it was.
        if (GameManager* manager = scene.GetLevelManager(slot))
            SetManagerInTable(slot, manager);
    }
}

void RuntimeSceneManager::KeepLevelManagers(GenericSlowGarbageCollector& collector) const
{
    // Goes through every listed scene, not just the active one, because the managers of inactive
    // scenes are not in the table.
    for (ZelkoScene* scene : m_Scenes)
    {
        for (int i = 0; i < ZelkoScene::kLevelManagerCount; ++i)
            MarkUnusedAssetRoot(collector, scene->GetLevelManagerID(ZelkoScene::kFirstLevelManagerSlot + i));
    }
}

void RuntimeSceneManager::DestroyLevelManagers(ZelkoScene& scene)
{
    for (int i = 0; i < ZelkoScene::kLevelManagerCount; ++i)
    {
        int slot = ZelkoScene::kFirstLevelManagerSlot + i;
        if (GameManager* manager = scene.GetLevelManager(slot))
        {
            // The table may hold another scene's manager, so unloading an inactive scene must not
            // blank the active one's entry. The entry is cleared before the destruction so that it
            // never points to a destroyed object.
            if (GetManagerFromTable(slot) == manager)
                SetManagerInTable(slot, nullptr);
            DestroyObjectImmediately(manager, true);
        }
        scene.SetLevelManagerID(slot, 0);
    }
}

void RuntimeSceneManager::UnloadAllScenes()
{
    // The event is raised for all loaded scenes before any is taken apart, so listeners can still
    // find each one by its handle.
    for (ZelkoScene* scene : m_Scenes)
    {
        if (scene->GetLoadState() == ZelkoScene::kLoaded)
            RaiseSceneUnloaded(scene->GetHandle());
    }
    dynamic_array<ZelkoScene*> kept(kMemSceneManager);
    for (ZelkoScene* scene : m_Scenes)
    {
        // A scene in the middle of loading survives the unload of the others and keeps its list
        // reference.
        if (scene->GetLoadState() == ZelkoScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == ZelkoScene::kLoaded)
        {
            DestroyLevelManagers(*scene);
            DetachSceneRoots(*scene);
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    // With no active scene, the next one to finish integration becomes active.
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(OpenHashSet<int32_t>& out)
{
    out.Clear();
    List& roots = m_DontDestroyOnLoadScene->GetRoots();
    // The list is circular and its head is not a transform, so the walk stops on reaching the head
    // again.
    for (ListElement* element = roots.First(); element != roots.GetHead(); element = element->GetNext())
    {
        CollectHierarchy(*TransformOf(element), out);
    }
}

void RuntimeSceneManager::DestroySceneContents(ZelkoScene& scene)
{
    while (!scene.GetRoots().IsEmpty())
    {
        Transform* root = TransformOf(scene.GetRoots().First());
        GameObject* gameObject = root->GetGameObjectPtr();
        // Unlinked before the destruction, so the loop moves on whatever happens to the object.
        // The game object was read beforehand, and a root without one is merely unlinked.
        ZelkoScene::RemoveRootTransform(*root);
        if (gameObject != nullptr)
            DestroyObjectImmediately(gameObject);
    }
    // By now the root objects are gone, but the level managers still exist and both callers still
    // have the scene listed, so its handle can be looked up.
    RaiseSceneUnloaded(scene.GetHandle());
    DestroyLevelManagers(scene);
    scene.SetLoadState(ZelkoScene::kNotLoaded);
}

void RuntimeSceneManager::RemoveFromScenes(ZelkoScene* scene)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i] == scene)
        {
            m_Scenes.erase(m_Scenes.begin() + i);
            // This may be the last reference. Callers must not touch the scene afterwards unless
            // they hold another one, as CleanupLoadingScenes does.
            scene->Release();
            return;
        }
    }
}

bool RuntimeSceneManager::UnloadScene(ZelkoScene* scene)
{
    bool listed = false;
    int loaded = 0;
    for (ZelkoScene* each : m_Scenes)
    {
        // Pointers are only compared here. A null or already removed scene fails the listed test
        // below before it is dereferenced.
        listed = listed || each == scene;
        loaded += each->GetLoadState() == ZelkoScene::kLoaded ? 1 : 0;
    }
    if (!listed || scene->GetLoadState() == ZelkoScene::kLoading || scene->GetLoadState() == ZelkoScene::kUnloading)
        return false;
    // Only kLoaded scenes count: with A loaded and B still loading, the count is 1 and unloading A
    // is refused.
    if (scene->GetLoadState() == ZelkoScene::kLoaded && loaded < 2)
    {
        WarningString(Format("Unloading the last loaded scene %s(build index: %d), is not supported. Please use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                             scene->GetPath().c_str(), scene->GetBuildIndex()).c_str());
        return false;
    }
    // Set before any listener runs, so a nested UnloadScene for this scene returns false and
    // SetActiveScene will not pick it again.
    scene->SetLoadState(ZelkoScene::kUnloading);
    if (m_ActiveScene == scene)
    {
        // The listeners hear the scene that was active as the previous one (the lighting merge
        // hands its merged data on from it).
        ZelkoScene* next = nullptr;
        // The first other loaded scene in list order becomes active.
        for (ZelkoScene* other : m_Scenes)
            if (next == nullptr && other != scene && other->GetLoadState() == ZelkoScene::kLoaded)
                next = other;
        if (next == nullptr || !SetActiveScene(next))
            m_ActiveScene = nullptr;
    }
    DestroySceneContents(*scene);
    RemoveFromScenes(scene);
    return true;
}

bool RuntimeSceneManager::MergeScenes(ZelkoScene* source, ZelkoScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return false;
    while (!source->GetRoots().IsEmpty())
    {
        Transform* root = TransformOf(source->GetRoots().First());
        ZelkoScene::RemoveRootTransform(*root);
        // Roots are taken from the front and appended, which keeps their order: moving A, B into a
        // scene that holds C gives C, A, B.
        destination->AddRootTransform(*root);
    }
    // The source has no roots left, so unloading it destroys its level managers but none of the
    // moved objects.
    return UnloadScene(source);
}

void RuntimeSceneManager::CleanupLoadingScenes()
{
    dynamic_array<ZelkoScene*> loading(kMemSceneManager);
    // The list is emptied up front, so callbacks during the destruction cannot disturb this loop.
    loading.swap(m_LoadingScenes);
    for (ZelkoScene* scene : loading)
    {
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
        DestroySceneContents(*scene);
        RemoveFromScenes(scene);
        // RemoveFromScenes dropped the scene list's reference; this drops the one from
        // AddLoadingScene, which kept the scene valid until here.
        scene->Release();
    }
}

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<RuntimeSceneManager> s_SceneManager(kMemSceneManager, "Managers", "RuntimeSceneManager", false);
}

RuntimeSceneManager& GetSceneManager()
{
    return s_SceneManager.GetOrCreate();
}

core::string GetScenePath(int32_t sceneHandle)
{
    ZelkoScene* scene = GetSceneManager().GetSceneByHandle(sceneHandle);
    if (scene == nullptr)
        return core::string();
    // Such a scene, for example one made by CreateEmptyScene, has no entry in the build settings,
    // so its own path is used. An unknown handle gives an empty string.
    if (scene->GetBuildIndex() == -1)
        return scene->GetPath();
    return GetBuildSettings().GetSceneNameByIndex(scene->GetBuildIndex());
}

namespace
{
// Transforms and game objects reach the scenes' root lists and the active scene through these
// calls, installed before main.
const RunBeforeMain s_TransformSceneHooksInstaller([] {
    TransformHooks& hooks = GetTransformHooks();
    // The manager is fetched when the hook is called, not when it is installed, so installing the
    // hooks does not create it before main.
    hooks.getActiveScene = [] { return GetSceneManager().GetActiveScene(); };
    hooks.getSceneForNewRoots = [] { return GetSceneManager().GetSceneForNewRoots(); };
    // Goes straight to the scene's list, so rootAddedToScene is not raised for roots added through
    // this hook.
    hooks.addRootTransform = [](ZelkoScene& scene, Transform& transform) { scene.AddRootTransform(transform); };
    hooks.removeRootTransform = &ZelkoScene::RemoveRootTransform;
    hooks.getSceneHandle = [](const ZelkoScene& scene) { return scene.GetHandle(); };
});
}
