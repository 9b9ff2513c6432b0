#pragma once
// The shadow casters a render pipeline gathers for one light: a fence for the job that fills
// them, a count, the render nodes they draw and three arrays of caster records (casters, their
// material passes and the cascades). Objects come from a process-wide pool and go back to it in
// their reusable state (the node queue keeps its storage, the arrays are freed); nothing in this
// system takes any yet, a pipeline would. The pool's stack is lock-free, so a job thread may
// return an object; the pool itself is made by the init registry's initialize pass and emptied by
// its cleanup pass, on the main thread.
#include <cstdint>
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/AtomicStack.h"
#include "Runtime/Utilities/DynamicArray.h"

class ScriptableShadowCasterData
{
public:
    ScriptableShadowCasterData();
    // Waits for the fence's job before anything goes.
    virtual ~ScriptableShadowCasterData();
    ScriptableShadowCasterData(const ScriptableShadowCasterData&) = delete;
    ScriptableShadowCasterData& operator=(const ScriptableShadowCasterData&) = delete;

    // The reusable state: the node queue cleared keeping its storage, the count 0, the arrays freed.
    virtual void Reset();

    // One from the pool (a new one when it holds none); null before the pool exists.
    static ScriptableShadowCasterData* Take();
    // Back to the pool in its reusable state; destroyed when the pool is gone. Any thread.
    static void Return(ScriptableShadowCasterData* data);
    // How many objects the pool holds now (for checks; walks the stack).
    static int PooledCount();

    JobFence fence;
    uint64_t count = 0;
    RenderNodeQueue nodes;
    dynamic_array<ShadowCasterData> casters;
    dynamic_array<ShadowCasterPart> parts;
    dynamic_array<ShadowCascadeInfo> cascades;

private:
    friend struct ShadowCasterPoolAccess;
    // The object's link in the pool's stack (its first payload word is the object).
    AtomicNode m_Link;
};
