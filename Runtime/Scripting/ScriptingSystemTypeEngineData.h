#pragma once
// The word the engine attached to the class of a System.Type object (see
// SetScriptingClassEngineType), null for null, for an object that is not a System.Type and for a
// class without one. The backend's GetScriptingSystemTypeEngineData is this; the typed component
// queries, which ask it on every call, include this header to have it inline. Relaxed: the word is
// written on the main thread before scripts run.
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Scripting/ScriptingTypes.h"

inline const void* GetScriptingSystemTypeEngineDataInline(ScriptingObjectPtr systemType)
{
    const ManagedClass* klass = GetManagedClassFromSystemType(systemType);
    return klass != nullptr ? klass->engineData.load(std::memory_order_relaxed) : nullptr;
}

// The engine type's range of type indices (first index and count of the subtree, see
// RTTI::IsDerivedFrom), kept on the System.Type object itself by SetScriptingClassEngineType: a
// typed query starts its search one load after it has the type object, where the class's word
// takes three. A span of zero: no engine type (or not a System.Type object).
struct ScriptingEngineRange
{
    uint32_t first;
    uint32_t span;
};

constexpr uint64_t PackScriptingEngineRange(uint32_t first, uint32_t span)
{
    return uint64_t(first) | uint64_t(span) << 32;
}

inline ScriptingEngineRange GetScriptingSystemTypeEngineRange(ScriptingObjectPtr systemType)
{
    // A typed query nearly always passes a type object: the search follows without a jump.
    // Hint measured by bench/CoreApiBenchmarks.cpp (TypedGetComponent).
    if (systemType == nullptr || systemType->klass != &System::Type::s_ManagedClass) [[unlikely]]
        return {0, 0};
    const uint64_t word = static_cast<const System::Type*>(systemType)->m_EngineWord.load(std::memory_order_relaxed);
    return {uint32_t(word), uint32_t(word >> 32)};
}
