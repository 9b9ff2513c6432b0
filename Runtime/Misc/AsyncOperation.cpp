/*
 * Holds one native completion callback and one strong handle to a managed wrapper, and serves both
 * when the operation completes. SetCompletionCallback stores callback, target, user data and
 * cleanup as a set; InvokeCompletion or DropCompletionCallback then uses the set up and empties
 * it. InvokeCompletion runs the native callback first, then the managed event, and finally gives
 * up the wrapper.
 */
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

AsyncOperation::AsyncOperation(MemLabelId label)
    : ThreadSharedObject<AsyncOperation>(label), m_CompletionCallback(nullptr), m_CompletionCleanup(nullptr),
      m_CompletionUserData(nullptr), m_CompletionTarget(0)
{
}

AsyncOperation::~AsyncOperation()
{
    ReleaseScriptingObject();
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* target, void* userData,
                                           CompletionCleanup cleanup)
{
    m_CompletionCallback = callback;
    // Kept as an ID, not a pointer, so a target destroyed before completion is noticed instead of
    // called.
    m_CompletionTarget = target != nullptr ? target->GetInstanceID() : 0;
    m_CompletionUserData = userData;
    m_CompletionCleanup = cleanup;
}

void AsyncOperation::DropCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_CompletionCleanup != nullptr)
        m_CompletionCleanup(m_CompletionUserData);
    SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
}

void AsyncOperation::InvokeCompletion()
{
    if (m_CompletionCallback != nullptr)
    {
        // The set is copied and cleared before the call, so a callback that registers a new
        // completion does not have it wiped afterwards. Cleanup runs even when the target is gone.
        CompletionCallback callback = m_CompletionCallback;
        CompletionCleanup cleanup = m_CompletionCleanup;
        void* userData = m_CompletionUserData;
        InstanceID target = m_CompletionTarget;
        SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        if (Object* object = Object::IDToPointer(target))
            callback(object, userData);
        if (cleanup != nullptr)
            cleanup(userData);
    }
    ScriptingObjectPtr wrapper = m_ScriptingObject.Resolve();
    if (wrapper == nullptr)
        return;
    if (ScriptingMethodPtr method = GetCoreScriptingClasses().asyncOperation_InvokeCompletionEvent)
    {
        ScriptingInvocation invocation(wrapper, method);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    ReleaseScriptingObject();
}

void AsyncOperation::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    ReleaseScriptingObject();
    m_ScriptingObject.AcquireStrong(wrapper);
}

void AsyncOperation::ReleaseScriptingObject()
{
    if (m_ScriptingObject.HasTarget())
        m_ScriptingObject.Release();
}
