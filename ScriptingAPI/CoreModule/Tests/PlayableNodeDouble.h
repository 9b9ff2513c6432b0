#pragma once
// The engine's playable nodes as tests see them: a record with a version and the class of its
// script playable, and the two handle calls registered under their internal-call names. One
// definition for every test program, so a wrapper's slot binds the same double whichever test
// runs first.
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/PlayablesApi.h"

struct PlayableNodeDouble
{
    int32_t version;
    ManagedClass* playableClass;
};

// Valid when the node exists and its version is the handle's with the lowest bit cleared.
inline bool PlayableIsValidDouble(ZelkoEngine::Playables::PlayableHandle* handle)
{
    return handle->m_Handle != nullptr && static_cast<PlayableNodeDouble*>(handle->m_Handle)->version == (handle->m_Version & ~1);
}
inline ManagedObject* PlayableTypeDouble(ZelkoEngine::Playables::PlayableHandle* handle)
{
    ManagedClass* klass = static_cast<PlayableNodeDouble*>(handle->m_Handle)->playableClass;
    return klass != nullptr ? GetManagedSystemType(klass) : nullptr;
}

inline void UsePlayableNodeDoubles()
{
    RegisterAllInternalCalls();
    AddManagedInternalCall("ZelkoEngine.Playables.PlayableHandle::IsValid_Injected", reinterpret_cast<const void*>(&PlayableIsValidDouble), 0);
    AddManagedInternalCall("ZelkoEngine.Playables.PlayableHandle::GetPlayableType_Injected",
                           reinterpret_cast<const void*>(&PlayableTypeDouble), 0);
}
