#include "Runtime/Misc/AsyncOperation.h"

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, int32_t targetInstanceID, void* userData, CompletionCleanup cleanup)
{
    m_CompletionCallback = callback;
    m_CompletionTarget = targetInstanceID;
    m_CompletionUserData = userData;
    m_CompletionCleanup = cleanup;
}

void AsyncOperation::ClearCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_CompletionCleanup != nullptr)
        m_CompletionCleanup(m_CompletionUserData);
    m_CompletionCallback = nullptr;
}

void AsyncOperation::InvokeCompletion()
{
    if (m_CompletionCallback == nullptr)
        return;
    // A target is an object known by instance ID; no object here can be resolved from one, so a
    // callback for a target is treated as one whose target is gone: skipped, its cleanup still run.
    if (m_CompletionTarget == 0)
        m_CompletionCallback(nullptr, m_CompletionUserData);
    if (m_CompletionCleanup != nullptr)
        m_CompletionCleanup(m_CompletionUserData);
    m_CompletionCallback = nullptr;
}
