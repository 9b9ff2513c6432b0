// The playable handle calls of the managed scripting API.
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingAPI/CoreModule/PlayablesApi.h"

namespace
{
using ManagedPlayableHandle = ZelkoEngine::Playables::PlayableHandle;

// The managed value and the engine's handle share their layout: a node pointer and a version.
HPlayable ToHandle(const ManagedPlayableHandle* handle)
{
    return HPlayable{static_cast<HandleNode*>(handle->m_Handle), handle->m_Version};
}

// A script call's test of a handle: true when it holds; an invalid handle raises an argument
// exception, and the null handle does too unless null is allowed.
bool CheckPlayableHandle(const HPlayable& handle, bool allowNull)
{
    if (handle.IsValid())
        return true;
    if (!(handle == kNullPlayableHandle))
        RaiseArgumentException("The Playable is invalid. It has either been Disposed or was never created.");
    if (allowNull)
        return true;
    RaiseArgumentNullException("The Playable is null.");
}

bool PlayableHandle_IsValid_Injected(ManagedPlayableHandle* handle)
{
    return ToHandle(handle).IsValid();
}

ManagedObject* PlayableHandle_GetPlayableType_Injected(ManagedPlayableHandle* handle)
{
    const HPlayable playable = ToHandle(handle);
    if (!CheckPlayableHandle(playable, false))
        return nullptr;
    return GetScriptingSystemTypeOfClass(playable.Resolve()->GetScriptClass());
}
}

ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Playables", PlayableHandle, IsValid_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Playables", PlayableHandle, GetPlayableType_Injected)
