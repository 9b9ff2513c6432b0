#pragma once
// The run-time record of one script class: its kind, its execution order and its well-known and
// message methods resolved once and stored by slot. Shared by every script and behaviour of the
// class through an atomic reference count; the script manager's map holds the creation
// reference. Built on the loading thread, read on the main thread.
#include <atomic>
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class MonoScript;
struct ScriptCommandListCache;

enum ScriptMethodSlot
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStart = 5,
    kSlotMain = 6,
    kSlotRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotCoroutineStart = 11,
    kSlotCoroutineMain = 12,
    kSlotRenderImageFilter = 13,
    kSlotDrawGizmos = 14,
    kSlotGUI = 15,
    kSlotValidateProperties = 16,
    kSlotOnDestroy = 17,
    kSlotAudioFilterRead = 18,
    kSlotDidApplyAnimationProperties = 19,
    kSlotFirstMessage = 27
};

enum ScriptKind
{
    kScriptBehaviour = 0,
    kScriptScriptableObject = 1,
    kScriptNotComputed = -1,
    kScriptNotDerived = -2,
    kScriptAbstract = -4,
    kScriptGeneric = -6,
    kScriptMissing = -7
};

typedef ScriptingMethodPtr (*ScriptMethodValidator)(ScriptingMethodPtr method, ScriptingClassPtr klass, MonoScript* script);

struct MonoScriptCache
{
    std::atomic<int32_t> refCount;
    ScriptingClassPtr klass;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptKind;
    uint64_t key;
    // Set by the animation module's classification: the class is or derives from the
    // state-machine behaviour class, and the class carries the shared-between-animators attribute.
    bool isStateMachineBehaviour;
    bool isSharedBetweenAnimators;
    int32_t executionOrder;
    uint64_t reserved;
    // The script-field command lists, built on the class's first transfer: null until then, set
    // once by compare-and-swap, destroyed with the record.
    std::atomic<ScriptCommandListCache*> commandListCache;

    int32_t GetRefCount() const { return refCount.load(); }
    void Retain();
    void Release();
    bool IsUsable() const { return scriptKind == kScriptBehaviour || scriptKind == kScriptScriptableObject; }
};

MonoScriptCache* CreateMonoScriptCache(ScriptingClassPtr klass, MonoScript* script, int executionOrder);
// The scripting manager's script-class callbacks (at most kMaxCallback of them): each runs on
// every cache record made for a class, once its kind is known. Main thread.
CallbackArray<MonoScriptCache&>& GetScriptClassCallbacks();
// The cache of the class from the manager's map, or a new one; the caller takes its reference
// with Retain.
MonoScriptCache* GetOrCreateMonoScriptCache(ScriptingClassPtr klass, MonoScript* script, int executionOrder);
core::string ScriptStatusMessage(int kind, const char* className);
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int count, MonoScript* script);
void RegisterScriptMessageSlot(int slot, ScriptMethodValidator validator, const char* name);

// A method of the class or its bases by name, static methods excluded, remembered per class and
// name; a null name never matches.
ScriptingMethodPtr FindScriptMethodCached(ScriptingClassPtr klass, const char* name);
void ClearScriptMethodCache();

// Execution order of objects and the awake-queue overrides of engine types.
int ExecutionOrderOf(InstanceID id);
int ExecutionOrderOfType(InstanceID id, const RTTI* type);
bool IsExecutedBefore(InstanceID a, InstanceID b);
int AwakeQueueOverrideOf(const RTTI* type);
