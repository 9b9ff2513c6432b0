#pragma once
// A managed object held across frames. Strong records cache their object (resolving costs no
// runtime call); weak ones resolve through the runtime each time and read null once the target
// was collected. A record is owned by one engine object and used from its thread.
#include "Runtime/Scripting/ScriptingTypes.h"

enum ScriptingGCHandleWeakness
{
    kGCHandleNone = 0,
    kGCHandleWeak = 1,
    kGCHandleStrong = 2
};

class ScriptingGCHandle
{
public:
    static constexpr int64_t kInvalidHandle = -1;

    ScriptingGCHandle() : m_Handle(kInvalidHandle), m_Weakness(kGCHandleNone), m_Object(nullptr) {}

    void Acquire(ScriptingObjectPtr object, ScriptingGCHandleWeakness weakness);
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kGCHandleStrong); }
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, kGCHandleWeak); }
    void Release();
    void FreeHandleOnly();

    ScriptingObjectPtr Resolve() const;
    static ScriptingObjectPtr ResolveTarget(uint32_t handle);

    bool HasTarget() const { return m_Handle != kInvalidHandle; }
    int64_t GetHandle() const { return m_Handle; }
    ScriptingGCHandleWeakness GetWeakness() const { return static_cast<ScriptingGCHandleWeakness>(m_Weakness); }

private:
    int64_t m_Handle;
    int32_t m_Weakness;
    ScriptingObjectPtr m_Object;
};

// The managed runtime's handle table as the handle records reach it: every object holds one
// record, and the object root sits below the scripting backend, so the backend installs its calls
// here before main. Written before main, read afterwards; with none installed a record takes no
// handle and resolves to null.
struct ScriptingGCHandleHooks
{
    uint32_t (*newHandle)(ScriptingObjectPtr object, bool pinned) = nullptr;
    uint32_t (*newWeakHandle)(ScriptingObjectPtr object) = nullptr;
    ScriptingObjectPtr (*getTarget)(uint32_t handle) = nullptr;
    void (*freeHandle)(uint32_t handle) = nullptr;
};
ScriptingGCHandleHooks& GetScriptingGCHandleHooks();

