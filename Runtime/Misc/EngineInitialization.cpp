#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include <algorithm>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"

namespace
{
bool s_EngineInitialized = false;
bool s_GraphicsInitialized = false;
bool s_BuiltinResourcesReady = false;

// Hide-flag bit of objects that survive the world's teardown passes (kept across loads).
constexpr uint32_t kDontUnloadHideFlag = 4;

void ResetRendererScene()
{
    if (void (*destroyAll)() = GetRendererSceneHooks().destroyAllNodes)
        destroyAll();
}

// A registration made from code that may run more than once.
void RegisterOnce(CallbackArray<>& array, CallbackArray<>::Function function)
{
    if (!array.IsRegistered(function))
        array.Register(function);
}

void CollectIDs(const RTTI* type, dynamic_array<InstanceID>& out)
{
    out.clear();
    FindObjectIDsOfType(type, out, false);
}

// One teardown pass over the root game objects. The first spares hide flag 4 and takes game
// objects without a Transform too; the second takes only the Transform roots the first spared,
// leaving the rest to the plain deletion passes.
void DestroyRootGameObjects(bool firstPass)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectIDs(GameObject::GetTypeStatic(), ids);
    for (InstanceID id : ids)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::FindObjectInMemory(id));
        // The members of a hierarchy destroyed earlier in the loop wait for the batch deleter,
        // already detached from their root: they are on their way out, not roots to destroy again.
        if (gameObject == nullptr || gameObject->IsPersistent() || gameObject->IsDestroying())
            continue;
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (transform != nullptr ? transform->GetParent() != nullptr : !firstPass)
            continue;
        if (firstPass && (gameObject->GetHideFlags() & kDontUnloadHideFlag) != 0)
            continue;
        DestroyObjectImmediately(gameObject);
    }
}

void ReleaseScriptInstances()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectIDs(MonoBehaviour::GetTypeStatic(), ids);
    std::stable_sort(ids.begin(), ids.end(), [](InstanceID a, InstanceID b) { return ExecutionOrderOf(a) < ExecutionOrderOf(b); });
    for (InstanceID id : ids)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::FindObjectInMemory(id));
        if (behaviour != nullptr && !behaviour->IsDestroyingComponent() && behaviour->GetInstance() != nullptr)
            behaviour->ReleaseScriptInstance();
    }
}

// Deletes every remaining object the filter accepts; ids are looked up again before each delete,
// since deleting one object may take others with it.
template<class Filter>
void DeleteObjectsWhere(Filter accept, bool registryLocked)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectIDs(Object::GetTypeStatic(), ids);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindObjectInMemory(id);
        if (object == nullptr || !accept(*object))
            continue;
        if (registryLocked)
            DeleteObjectNoLock(object);
        else
            DeleteObject(object);
    }
}
}

bool InitializeEngineNoGraphics()
{
    s_EngineInitialized = true;
    SetCurrentThreadAsMainThread();
    InitializeJobSystem();
    CreateBatchDeleter();
    // The player creates the persistent manager before this, to remap the built-in resource
    // files; other hosts of the engine get it here.
    CreatePersistentManager();
    RegisterNativeClasses();
    TypeRegistry::InitializeAllTypes();
    CreateManagedAttributeManager();
    BuildClassIDRemap();
    CreateAsyncReadManager();
    GetMessageDispatchTable().Init(Object::GetTypeStatic());
    GameManagerTable::InitTypes();
    GetModuleRegistry().InitializeModules();
    GetModuleRegistry().createCallbacks.Invoke();
    CreateScreenManager();
    InitRenderBufferManager();
    TypeRegistry::CallInitializeCallbacks();
    RegisterNativePlayerLoopCallbacks();
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    PrintfConsole("Initialize engine version: %s\n", GetEngineVersionWithRevision());
    CreateGlobalShaderContext();
    CreateFrameTimingManager();
    // The formats other units declare in static data point at shared formats from now on.
    PredeclaredVertexFormat::ResolveAll();
    TypeRegistry::CallPostInitializeCallbacks();
    GetMessageDispatchTable().Build();
    GetBuiltinResourceManager().InitializeResources();
    s_BuiltinResourcesReady = true;
    RegisterOnce(GetGlobalCallbacks().graphicsCapsReady, &ResetRendererScene);
    s_GraphicsInitialized = true;
    // Shaders read the time vectors before the first camera renders.
    SetShaderTimeValues(-1.0f);
    GetGlobalCallbacks().initEngineGraphics.Invoke();
    // The level was applied when the settings loaded, before the device existed; once more now.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings();
    // With the device and the level's settings in place, before any frame draws with them.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_GraphicsInitialized;
}

bool AreBuiltinResourcesReady()
{
    return s_BuiltinResourcesReady;
}

bool CleanupEngineGraphics()
{
    if (!s_GraphicsInitialized)
        return true;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr(); pool != nullptr)
        pool->Cleanup();
    ReleaseSkyboxBuffers();
    GetBuiltinResourceManager().UnloadAllResources();
    // The error shader went with the built-in resources; its model goes now.
    Shader::CleanupBuiltinShaders();
    s_BuiltinResourcesReady = false;
    DestroyGlobalShaderContext();
    PredeclaredVertexFormat::ClearAll();
    DestroyFrameTimingManager();
    s_GraphicsInitialized = false;
    return true;
}

void DestroyAllObjects()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.shutdownBegin.Invoke(0);
    DestroyRootGameObjects(true);
    DestroyRootGameObjects(false);
    ReleaseScriptInstances();

    // The managers' file locations are forgotten under the object lock; the persistent manager's
    // file lock comes first, in the one order of the two locks.
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr)
        persistent->Lock(kMutexLock);
    LockObjectRegistry();
    const auto isManager = [](const Object& object) { return object.Is<GameManager>(); };
    DeleteObjectsWhere([&](const Object& object) { return (object.GetHideFlags() & kDontUnloadHideFlag) == 0 && !isManager(object); }, true);
    callbacks.shutdownAfterSceneObjects.Invoke(0);
    DeleteObjectsWhere([&](const Object& object) { return !isManager(object); }, true);
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetManagerFromTable(slot);
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->ForgetObjectLocation(manager->GetInstanceID());
        DeleteObjectNoLock(manager);
        SetManagerInTable(slot, nullptr);
    }
    DeleteObjectsWhere([](const Object&) { return true; }, true);
    UnlockObjectRegistry();
    if (persistent != nullptr)
        persistent->Unlock(kMutexLock);
    callbacks.shutdownAfterObjects.Invoke(0);
}

void CleanupEngine()
{
    if (!s_EngineInitialized)
        return;
    s_EngineInitialized = false;
    if (IsGfxDevice())
    {
        GetGfxDrawInterface().SyncAsyncJobs();
        GetGfxFrameInterface().FinishRendering();
    }
    // Cached text meshes are objects too: their generators let go of them before all objects go.
    if (TextRendering::ITextRendering* text = GetTextRenderingInterface())
        text->FlushTextMeshGenerators();
    DestroyAllObjects();
    Shader::CleanupBuiltinShaders();
    ClearClassIDRemap();
    DestroyManagedAttributeManager();
    GetMessageDispatchTable().Clear();
    TypeRegistry::CallCleanupCallbacks();
    GetModuleRegistry().InitializeModules();
    GetModuleRegistry().destroyCallbacks.Invoke();
    CleanupEngineGraphics();
    DestroyBatchDeleter();
    CleanupRenderBufferManager();
    DestroyScreenManager();
    StopJobWorkers();
}
