#pragma once
// What the scene and async-operation internal calls need of the scene manager and the scripting
// layer: scene lookups by handle, and the managed AsyncOperation handle of a scene load with the
// reference it holds. Main thread, except the release, which may come from a finalizer through
// the main-thread queue and uses the operation's atomic count.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include <cstdint>

class AsyncOperation;

// The name of the scene with that handle; null when no scene has it. Valid while the scene lives.
const char* GetSceneNameByHandle(int32_t handle);
// The active scene's handle; 0 when there is none.
int32_t GetActiveSceneHandle();
// Starts loading the scene by build index, or by name when the index is -1 (the scene manager's
// rule), and returns a new managed AsyncOperation that holds the operation's reference in its first field;
// null when nothing was started. The exception slot is cleared first.
ScriptingObjectPtr LoadSceneAsyncFromScripting(const core::string& sceneName, int32_t buildIndex, bool additive,
                                               bool mustCompleteNextFrame, ScriptingExceptionPtr* exception);
// The managed handle is gone: drops its wrapper handle and its reference; null does nothing.
void ReleaseAsyncOperationFromScripting(AsyncOperation* operation);
