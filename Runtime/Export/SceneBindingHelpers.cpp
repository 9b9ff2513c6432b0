#include "Runtime/Export/SceneBindingHelpers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"

const char* GetSceneNameByHandle(int32_t handle)
{
    ZelkoScene* scene = GetSceneManager().GetSceneByHandle(handle);
    return scene != nullptr ? scene->GetName().c_str() : nullptr;
}

int32_t GetActiveSceneHandle()
{
    ZelkoScene* scene = GetSceneManager().GetActiveScene();
    return scene != nullptr ? scene->GetHandle() : 0;
}

ScriptingObjectPtr LoadSceneAsyncFromScripting(const core::string& sceneName, int32_t buildIndex, bool additive,
                                               bool mustCompleteNextFrame, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingClassPtr klass = GetCoreScriptingClasses().asyncOperation;
    if (klass == nullptr)
    {
        // Without the handle class the caller could never give the operation back.
        ErrorString("LoadSceneAsync: the managed class AsyncOperation is missing");
        return nullptr;
    }
    LoadSceneOperation* operation = GetSceneManager().LoadSceneByNameOrIndex(
        sceneName.c_str(), buildIndex, additive ? kSceneLoadAdditive : kSceneLoadSingle, mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr;
    // The operation's creation reference passes to the managed handle.
    AsyncOperation* native = operation;
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
    {
        native->Release();
        return nullptr;
    }
    *static_cast<AsyncOperation**>(UnboxScriptingObject(wrapper)) = native;
    native->SetScriptingObject(wrapper);
    return wrapper;
}

void ReleaseAsyncOperationFromScripting(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    operation->ReleaseScriptingObject();
    operation->Release();
}
