/*
 * Attaches only when no scripting thread is current, so nested scopes on one thread attach once.
 */
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Threading/Thread.h"

ScopedThreadAttach::ScopedThreadAttach(ScriptingDomainPtr domain)
{
    if (!IsMainThread() && GetCurrentScriptingThread() == nullptr)
        AttachScriptingThread(domain);
}
