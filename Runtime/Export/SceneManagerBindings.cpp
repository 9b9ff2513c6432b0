// Internal calls of the managed Scene, SceneManager and AsyncOperation: scene names and the
// active scene by handle, asynchronous scene loads and the release of their managed handles.
// All static; main thread (the release is queued there by the handle's finalizer).
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Export/SceneBindingHelpers.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace
{
ScriptingStringPtr Scene_GetNameInternal(int32_t handle)
{
    const char* name = GetSceneNameByHandle(handle);
    return name != nullptr ? CreateScriptingString(name) : nullptr;
}

void SceneManager_GetActiveScene_Injected(ZelkoEngine::SceneManagement::Scene* result)
{
    CheckBindingResult(result).m_Handle = GetActiveSceneHandle();
}

// Managed bools arrive as 32-bit integers.
ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName, int32_t sceneBuildIndex,
                                                                int32_t isAdditive, int32_t mustCompleteNextFrame)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr operation;
    {
        const core::string name = ScriptingStringToUtf8(sceneName);
        operation = LoadSceneAsyncFromScripting(name, sceneBuildIndex, isAdditive != 0, mustCompleteNextFrame != 0, &exception);
    }
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return operation;
}

void AsyncOperation_InternalDestroy(void* operation)
{
    ReleaseAsyncOperationFromScripting(static_cast<AsyncOperation*>(operation));
}
}

void Register_Scene_GetNameInternal()
{
    RegisterInternalCall("ZelkoEngine.SceneManagement.Scene::GetNameInternal", &Scene_GetNameInternal);
}

void Register_SceneManager_GetActiveScene_Injected()
{
    RegisterInternalCall("ZelkoEngine.SceneManagement.SceneManager::GetActiveScene_Injected", &SceneManager_GetActiveScene_Injected);
}

void Register_SceneManager_LoadSceneAsyncNameIndexInternal()
{
    RegisterInternalCall("ZelkoEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                         &SceneManager_LoadSceneAsyncNameIndexInternal);
}

void Register_AsyncOperation_InternalDestroy()
{
    RegisterInternalCall("ZelkoEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
}
