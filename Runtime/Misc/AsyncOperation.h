#pragma once
// The reference-counted base of every operation that runs over several frames and that scripts
// can wait for. The count is shared atomically with the loading thread; completion, the managed
// event and handle changes happen on the main thread only.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/SharedObject.h"

class AsyncOperation : public ThreadSharedObject<AsyncOperation>
{
public:
    typedef void (*CompletionCallback)(Object* target, void* userData);
    typedef void (*CompletionCleanup)(void* userData);

    explicit AsyncOperation(MemLabelId label);
    ~AsyncOperation() override;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    virtual void InvokeCompletion();

    void SetCompletionCallback(CompletionCallback callback, Object* target, void* userData, CompletionCleanup cleanup);
    void DropCompletionCallback();
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    void SetScriptingObject(ScriptingObjectPtr wrapper);
    void ReleaseScriptingObject();

private:
    CompletionCallback m_CompletionCallback;
    CompletionCleanup m_CompletionCleanup;
    void* m_CompletionUserData;
    InstanceID m_CompletionTarget;
    ScriptingGCHandle m_ScriptingObject;
};
