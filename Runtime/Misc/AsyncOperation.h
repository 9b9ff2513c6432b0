#pragma once
#include <cstdint>
#include "Runtime/Utilities/SharedObject.h"

class Object;

// An operation that runs over several frames and that callers wait for. Shared by reference
// count between the main thread and the loading thread; completion callbacks run on the main
// thread only, at most once.
class AsyncOperation : public ThreadSharedObject<AsyncOperation>
{
public:
    typedef void (*CompletionCallback)(Object* target, void* userData);
    typedef void (*CompletionCleanup)(void* userData);

    explicit AsyncOperation(MemLabelId label) : ThreadSharedObject<AsyncOperation>(label) {}
    ~AsyncOperation() override = default;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    virtual void InvokeCompletion();

    // The target is an instance ID, 0 for none; all null arguments clear the callback.
    void SetCompletionCallback(CompletionCallback callback, int32_t targetInstanceID, void* userData, CompletionCleanup cleanup);
    // Runs the cleanup and forgets the callback without calling it.
    void ClearCompletionCallback();
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

private:
    CompletionCallback m_CompletionCallback = nullptr;
    CompletionCleanup m_CompletionCleanup = nullptr;
    void* m_CompletionUserData = nullptr;
    int32_t m_CompletionTarget = 0;
};
