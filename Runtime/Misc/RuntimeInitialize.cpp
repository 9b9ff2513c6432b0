#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"

namespace
{
bool s_RuntimeStarted = false;
}

void RuntimeInitialize()
{
    if (s_RuntimeStarted)
        return;
    s_RuntimeStarted = true;
    SetCurrentThreadAsMainThread();
    GetMemoryManager().EnsureMainThreadInitialized();
}

void RuntimeCleanup()
{
    if (!s_RuntimeStarted)
        return;
    s_RuntimeStarted = false;
    GetMemoryManager().FrameMaintenance(true);
    MemoryManager::ThreadCleanup();
}

bool IsRuntimeInitialized()
{
    return s_RuntimeStarted;
}
