#pragma once
// Conversions between native values and managed script-field values, shared by the script-field
// transfer kinds: wrapper classes whose first field points to a native record, strings, arrays of
// engine-object references and arrays of nested objects. A managed array is reused only when its
// length equals the count. A failed managed allocation leaves the slot or element as it was (null)
// and nothing is written through it. Run on the transfer's thread; no locks.
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Makes a slot hold an array of exactly count elements (the existing one when its length is count);
// false when a new array was needed and could not be made.
bool ResizeScriptArraySlot(ScriptFieldArraySlot& slot, ScriptingClassPtr elementClass, uint32_t count);
inline bool ResizeNestedScriptObjectArray(ScriptFieldArraySlot& slot, ScriptingClassPtr elementClass, uint32_t count)
{
    return ResizeScriptArraySlot(slot, elementClass, count);
}

void ScriptStringToString(ScriptingStringPtr string, core::string& out);
void StringArrayToScriptArray(const dynamic_array<core::string>& strings, ScriptFieldArraySlot& slot, ScriptingClassPtr stringClass);
void ScriptArrayToStringArray(const ScriptFieldArraySlot& slot, dynamic_array<core::string>& strings);
void InstanceIDArrayToScriptArray(const int32_t* ids, size_t count, ScriptFieldArraySlot& slot, ScriptingClassPtr elementClass,
                                  uint32_t transferFlags);
void ScriptArrayToInstanceIDArray(const ScriptFieldArraySlot& slot, dynamic_array<int32_t>& ids);
// Writing callers give a missing array as an empty one.
inline uint32_t ScriptSlotCount(const ScriptFieldArraySlot& slot) { return slot.length == kScriptFieldNoArray ? 0 : slot.length; }

// The wrapper in *wrapperSlot, created and constructed when null; false when it can't be made.
template<class T>
bool CopyNativeToScriptWrapper(ScriptingClassPtr klass, const T& value, ScriptingObjectPtr* wrapperSlot)
{
    if (*wrapperSlot == nullptr)
        *wrapperSlot = NewConstructedScriptingObject(klass);
    T* native = static_cast<T*>(GetCachedPtrFromScriptingWrapper(*wrapperSlot));
    if (native == nullptr)
        return false;
    *native = value;
    return true;
}

// wrapperSlot is the caller's copy of the field: a wrapper made for a null field is not stored.
template<class T>
void CopyScriptWrapperToNative(ScriptingClassPtr klass, ScriptingObjectPtr* wrapperSlot, T& value)
{
    if (*wrapperSlot == nullptr)
        *wrapperSlot = NewConstructedScriptingObject(klass);
    if (const T* native = static_cast<const T*>(GetCachedPtrFromScriptingWrapper(*wrapperSlot)))
        value = *native;
}

template<class T>
void NativeArrayToScriptArray(const dynamic_array<T>& values, ScriptFieldArraySlot& slot, ScriptingClassPtr elementClass)
{
    if (!ResizeScriptArraySlot(slot, elementClass, uint32_t(values.size())))
        return;
    for (size_t i = 0; i < values.size(); ++i)
        CopyNativeToScriptWrapper(elementClass, values[i], GetScriptingArrayObjectElementPtr(slot.array, int32_t(i)));
}

template<class T>
void ScriptArrayToNativeArray(const ScriptFieldArraySlot& slot, dynamic_array<T>& values, ScriptingClassPtr elementClass)
{
    const uint32_t count = ScriptSlotCount(slot);
    values.clear();
    values.resize_initialized(count, T());
    for (uint32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = *GetScriptingArrayObjectElementPtr(slot.array, int32_t(i));
        if (element != nullptr)
            CopyScriptWrapperToNative(elementClass, &element, values[i]);
    }
}
