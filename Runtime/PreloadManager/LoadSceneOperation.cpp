#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include <algorithm>
#include <chrono>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/DamagedData.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/UnloadUnusedAssets.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

// Sent after a single-mode load with the scene's build index. Defined at program load like every
// engine message, so that it is numbered with the others at start-up; a record made later keeps
// id -1 and no receiver is ever found for it.
MessageDefinition kLevelWasLoadedMessage("OnLevelWasLoaded", kMessageSendToScripts, &GetSimpleTypeRecord(kSimpleTypeInt));

namespace
{
// The persistent manager's whole-file flag for a scene's level file.
constexpr uint32_t kLoadLevelAsSceneFile = 1;
// Hide-flag bit that marks objects kept across a world replacement.
constexpr uint32_t kKeepAcrossLoadHideFlag = 0x8000u >> Object::kHideFlagsShift;

bool IsDerivedFromClassID(const RTTI* type, int32_t classID)
{
    const RTTI* base = SerializedFile::FindTypeByClassID(classID);
    return type != nullptr && base != nullptr && RTTI::IsDerivedFrom(*type, *base);
}

// Classes integrated one by one while the loading thread still reads.
bool IsIndividuallyIntegrated(const RTTI* type, bool includeMaterials)
{
    static const int32_t kClassIDs[] = {74, 27, 83, 43, 21, 213};
    for (size_t i = 0; i < (includeMaterials ? 6u : 4u); ++i)
    {
        if (IsDerivedFromClassID(type, kClassIDs[i]))
            return true;
    }
    return false;
}

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

LoadOperation::LoadOperation(MemLabelId label)
    : PreloadManagerOperation(label), m_ObjectQueue(ZELKO_NEW(ChunkedRingQueue<int32_t>, kMemSerialization)(kMemSerialization, 1024))
{
}

LoadOperation::~LoadOperation()
{
    DropQueue();
}

void LoadOperation::OnObjectLoaded(Object* object, void* operation)
{
    if (object == nullptr || !IsIndividuallyIntegrated(object->GetType(), false))
        return;
    static_cast<LoadOperation*>(operation)->m_ObjectQueue->Push(object->GetInstanceID());
}

void LoadOperation::QueueForIntegration(const dynamic_array<int32_t>& instanceIDs)
{
    for (int32_t id : instanceIDs)
        m_ObjectQueue->Push(id);
}

bool LoadOperation::IntegrateQueued(int budgetMs)
{
    if (m_ObjectQueue == nullptr)
        return true;
    PersistentManager& persistent = GetPersistentManager();
    double start = NowMs();
    int32_t id = 0;
    while (NowMs() - start < double(budgetMs))
    {
        if (!m_ObjectQueue->Peek(id))
            return true;
        if (!persistent.TryLockIntegration())
            return false;
        persistent.TakeCompletedObjectAndUnlock(id);
        m_ObjectQueue->Pop();
    }
    return !m_ObjectQueue->Peek(id);
}

void LoadOperation::DropQueue()
{
    ZELKO_DELETE(m_ObjectQueue, kMemSerialization);
}

LoadSceneOperation::LoadSceneOperation(ZelkoScene* scene, const core::string& levelFilePath, SceneLoadMode mode, bool mustCompleteNextFrame)
    : LoadOperation(kMemFile), m_Scene(scene), m_LevelFilePath(levelFilePath, kMemFile), m_AwakeQueue(kMemFile), m_Mode(mode),
      m_AllowSceneActivation(true), m_Settled(false), m_MustCompleteNextFrame(mustCompleteNextFrame), m_LevelFileFailed(false)
{
    m_Scene->AddRef();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_Scene->Release();
}

namespace
{
CallbackArray<const LoadSceneOperation::Timings*, const char*> s_SceneLoadObservers;

// The observers of one run are forgotten at its clean-up.
void ForgetSceneLoadObservers(void*)
{
    s_SceneLoadObservers.Clear();
}

InitCleanupRegistry::Node s_SceneLoadObserversNode;
RegisterInitCleanup s_SceneLoadObserversRegistration(s_SceneLoadObserversNode, nullptr, &ForgetSceneLoadObservers, 0);
}

CallbackArray<const LoadSceneOperation::Timings*, const char*>& LoadSceneOperation::GetSceneLoadObservers()
{
    return s_SceneLoadObservers;
}

void LoadSceneOperation::ReportTimings(float performMs, float integrateMs, float timeSlicedMs, float totalMs)
{
    Timings timings = {m_Scene->GetBuildIndex(), performMs, integrateMs, timeSlicedMs, totalMs};
    GetSceneLoadObservers().Invoke(&timings, m_Scene->GetName().c_str());
}

void LoadSceneOperation::Perform()
{
    // Realtime GI stays idle until the scene's GI data is loaded (asked on the integration steps).
    if (IEnlighten* enlighten = GetIEnlighten())
        enlighten->PauseUpdates();
    PersistentManager& persistent = GetPersistentManager();
    const uint32_t damagedBefore = GetDamagedDataReadCount();
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    dynamic_array<int32_t> preload(kMemTempAlloc);
    if (!sharedAssets.empty())
    {
        int32_t id = persistent.GetInstanceIDForPathAndLocalID(sharedAssets, 1);
        LoadProgress probe;
        persistent.LoadObjectBatchThreaded(&id, 1, probe, false);
        Object* object = persistent.FindObjectReadByLoadingThread(id);
        if (object != nullptr && object->Is<PreloadData>())
            static_cast<PreloadData*>(object)->GetAssetInstanceIDs(preload);
    }
    core::string error = persistent.ReportLoadError(m_LevelFilePath);
    // A level file that is missing reads as no error to the persistent manager, but nothing of the
    // scene can be read from it.
    if (error.empty() && persistent.GetSerializedFileByPath(m_LevelFilePath) == nullptr)
        error = Format("Unknown error occurred while loading '%s'.", m_LevelFilePath.c_str());
    if (!error.empty())
    {
        // The world stays as it is: a load that read nothing must not replace it.
        ErrorString(error.c_str());
        m_LevelFileFailed = true;
    }

    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    dynamic_array<const RTTI*> types(kMemTempAlloc);
    dynamic_array<int64_t> loadList(kMemTempAlloc);
    dynamic_array<size_t> deferredAwake(kMemTempAlloc);
    persistent.Lock(kMutexLock);
    if (!m_LevelFileFailed)
        persistent.ListFileObjectsWithTypes(m_LevelFilePath, localIDs, types);
    persistent.Unlock(kMutexLock);
    for (size_t i = 0; i < localIDs.size(); ++i)
    {
        if (types[i] != nullptr && types[i]->IsDerivedFrom(*GlobalGameManager::GetTypeStatic()))
            continue;
        if (types[i] != nullptr && !IsIndividuallyIntegrated(types[i], true))
            deferredAwake.push_back(loadList.size());
        loadList.push_back(localIDs[i]);
    }

    LoadProgress progress;
    progress.output = &m_Progress;
    progress.scale = 0.9f;
    progress.total = float(preload.size() + loadList.size());
    progress.onObjectLoaded.push_back(LoadProgress::Callback{&LoadOperation::OnObjectLoaded, this});
    if (!preload.empty())
        persistent.LoadObjectBatchThreaded(preload.data(), int(preload.size()), progress, true);
    if (!sharedAssets.empty() && persistent.ReportLoadError(sharedAssets).empty())
        persistent.LoadWholeFileThreaded(sharedAssets, nullptr, nullptr, -1, 0, progress);
    dynamic_array<int32_t> pending(kMemTempAlloc);
    persistent.CollectPendingInstanceIDsInAwakeOrder(pending);
    QueueForIntegration(pending);

    persistent.Lock(kMutexLock);
    if (!loadList.empty())
    {
        dynamic_array<int32_t> instanceIDs(loadList.size(), 0, kMemTempAlloc);
        persistent.LoadWholeFileThreaded(m_LevelFilePath, loadList.data(), instanceIDs.data(), int(loadList.size()),
                                         kLoadLevelAsSceneFile, progress, kMutexLock);
        dynamic_array<int32_t> deferredIDs(kMemTempAlloc);
        for (size_t index : deferredAwake)
            deferredIDs.push_back(instanceIDs[index]);
        persistent.MovePendingObjectsToQueue(deferredIDs.data(), int(deferredIDs.size()), m_AwakeQueue, kMutexLock);
        pending.clear();
        persistent.CollectPendingInstanceIDsInAwakeOrder(pending, kMutexLock);
        QueueForIntegration(pending);
    }
    persistent.Unlock(kMutexLock);
    if (!m_LevelFileFailed && GetDamagedDataReadCount() != damagedBefore)
    {
        ErrorString(Format("The scene '%s' can't be loaded: its data is damaged (the lines above say where).", m_Scene->GetName().c_str()).c_str());
        m_DataDamaged = true;
    }
    m_Progress = 0.9f;
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    if (!IntegrateQueued(budgetMs))
        return false;
    // The final integration waits for one more call after everything was integrated.
    if (!m_Settled && GetState() == kPerformed)
    {
        m_Settled = true;
        return false;
    }
    if (!m_Settled)
        return false;
    // The scene's realtime GI data is loaded within the steps' budgets before the scene goes on
    // (the objects were all read: the loading thread is done with the awake queue).
    if (!m_GIDataPreloaded)
    {
        IEnlighten* enlighten = GetIEnlighten();
        // At least a millisecond a step: a step that found its budget spent would otherwise never
        // let a scene without GI data finish.
        m_GIDataPreloaded = enlighten == nullptr ||
                            enlighten->PreloadSceneData(std::max(budgetMs, 1), m_Scene->GetHandle(), FindLoadedLightmapSettings(), nullptr);
    }
    return m_GIDataPreloaded;
}

namespace
{
const LoadedObjectAwakeQueue* s_IntegratingSceneAwakeQueue = nullptr;
}

LightmapSettings* LoadSceneOperation::FindLoadedLightmapSettings() const
{
    // The lightmap settings are a class of a layer above this one: found by their class ID.
    constexpr int32_t kLightmapSettingsClassID = 157;
    const RTTI* type = FindTypeByPersistentTypeID(kLightmapSettingsClassID);
    if (type == nullptr)
        return nullptr;
    // Read but not registered yet: the queue's items hold the objects themselves.
    for (const LoadedObjectAwakeItem& item : m_AwakeQueue.GetQueue(0))
        if (item.object != nullptr && item.type != nullptr && RTTI::IsDerivedFrom(*item.type, *type))
            return reinterpret_cast<LightmapSettings*>(item.object);
    return nullptr;
}

void LoadSceneOperation::AwakeScene(bool registerFirst)
{
    RuntimeSceneManager& manager = GetSceneManager();
    if (registerFirst)
        m_AwakeQueue.RegisterAll();
    manager.EnsureLevelManagers(*m_Scene, &m_AwakeQueue);
    if (m_Mode != kSceneLoadAdditive)
        manager.ActivateSceneManagers(*m_Scene);
    GetGlobalCallbacks().beforeSceneIntegrate.Invoke(m_Scene->GetHandle(), m_Scene, int(m_Mode));
    m_AwakeQueue.AwakeAll(kDidLoadFromDisk);
    // The callbacks find the loaded objects through the queue (the lighting merge reads its
    // managers and renderers); a load from inside a callback nests.
    const LoadedObjectAwakeQueue* const outer = s_IntegratingSceneAwakeQueue;
    s_IntegratingSceneAwakeQueue = &m_AwakeQueue;
    GetGlobalCallbacks().afterSceneIntegrate.Invoke(m_Scene->GetHandle(), m_Scene, int(m_Mode));
    s_IntegratingSceneAwakeQueue = outer;
}

const LoadedObjectAwakeQueue* LoadSceneOperation::GetIntegratingSceneAwakeQueue()
{
    return s_IntegratingSceneAwakeQueue;
}

void LoadSceneOperation::ReplaceWorld()
{
    RuntimeSceneManager& manager = GetSceneManager();
    OpenHashSet<int32_t> kept(kMemTempAlloc);
    manager.CollectDontDestroyOnLoadObjects(kept);
    dynamic_array<int32_t> marked(kMemTempAlloc);
    for (int32_t id : kept)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || (object->GetHideFlags() & kKeepAcrossLoadHideFlag) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kKeepAcrossLoadHideFlag);
        marked.push_back(id);
    }
    UnloadPreviousScenesAndLog();
    for (int32_t id : marked)
    {
        if (Object* object = Object::IDToPointer(id))
            object->SetHideFlags(object->GetHideFlags() & ~kKeepAcrossLoadHideFlag);
    }
    m_AwakeQueue.RegisterAll();
    AwakeScene(false);
    if (m_Mode == kSceneLoadSingle)
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(GameObject::GetTypeStatic(), found, false);
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (Object* object : found)
            ids.push_back(object->GetInstanceID());
        for (int32_t id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (object == nullptr || !static_cast<GameObject*>(object)->IsActive())
                continue;
            MessageData data;
            data.type = &GetSimpleTypeRecord(kSimpleTypeInt);
            data.intValue = m_Scene->GetBuildIndex();
            static_cast<GameObject*>(object)->SendMessage(kLevelWasLoadedMessage, data);
        }
    }
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& manager = GetSceneManager();
    manager.PushIntegratingScene(m_Scene);
    DropQueue();
    GetPersistentManager().FinishThreadedLoads();
    if (m_DataDamaged)
        m_AwakeQueue.RegisterAll();  // no script may run on objects read from damaged data
    else if (m_Mode == kSceneLoadAdditive || m_LevelFileFailed)
        AwakeScene(true);
    else
        ReplaceWorld();
    // A replaced world resets the per-scene engine state (physics settings applied once more,
    // after-load delayed calls) once the new scene's objects are awake.
    if (m_Mode != kSceneLoadAdditive && !m_LevelFileFailed && !m_DataDamaged)
        PlayerAfterSceneLoad();
    manager.FinishSceneIntegration(m_Scene, m_Mode);
    // Touches that began in the old scene belong to nothing of the new one.
    ResetInputFrame();
    m_AwakeQueue.Clear();
    m_Progress = 1.0f;
}

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(bool flag1, bool flag2)
    : PreloadManagerOperation(kMemDefault), m_Flag1(flag1), m_Flag2(flag2)
{
    GetPreloadManager().AddToQueue(this);
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadUnusedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssetsImmediate(m_Flag1, m_Flag2);
    m_Progress = 1.0f;
}

LoadSceneOperation* QueueLoadSceneOperation(RuntimeSceneManager& manager, ZelkoScene* scene, const core::string& levelFilePath,
                                            SceneLoadMode mode, bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = ZELKO_NEW(LoadSceneOperation, kMemFile)(scene, levelFilePath, mode, mustCompleteNextFrame);
    scene->SetLoadState(ZelkoScene::kLoading);
    manager.AddLoadingScene(scene);
    GetPreloadManager().AddToQueue(operation);
    if (mode == kSceneLoadSingle)
    {
        UnloadUnusedAssetsOperation* unload = ZELKO_NEW(UnloadUnusedAssetsOperation, kMemDefault)(true, false);
        unload->Release();
    }
    return operation;
}
