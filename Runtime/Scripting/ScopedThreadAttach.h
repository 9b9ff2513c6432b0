#pragma once
// Attaches a thread other than the main thread to the managed runtime before it touches managed
// objects. It has no state: an attached thread stays attached until it ends, when the runtime
// detaches it.
#include "Runtime/Scripting/ScriptingTypes.h"

class ScopedThreadAttach
{
public:
    explicit ScopedThreadAttach(ScriptingDomainPtr domain);
    ~ScopedThreadAttach() {}
    ScopedThreadAttach(const ScopedThreadAttach&) = delete;
    ScopedThreadAttach& operator=(const ScopedThreadAttach&) = delete;
};
