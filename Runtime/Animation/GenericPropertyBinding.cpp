/*
 * Lets animation curves drive native values of an object by property name. Register fills parallel
 * tables under the CRC-32 of each name; GenerateBinding turns an attribute string into that hash,
 * BindValue turns the hash into a table index, and GetFloatValue and SetFloatValue use that index
 * to reach the accessor. An object constructed at start-up also installs the two functions through
 * which other modules make and free such bindings.
 */
#include "Runtime/Animation/GenericPropertyBinding.h"
#include <cstring>
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Classes below the animation module bind their float properties through the factory of the
// animation interface, installed before main: a generic binding in the animation's memory.
IAnimationBinding* MakeFloatPropertyBinding(const AnimatedFloatProperty* properties, int count)
{
    // The caller owns the result and gives it back through FreeFloatPropertyBinding, which deletes
    // it under the same memory label.
    GenericPropertyBinding* binding = ZELKO_NEW(GenericPropertyBinding, kMemAnimation)();
    const RTTI& type = GetSimpleTypeRecord(kSimpleTypeFloat);
    for (int i = 0; i < count; ++i)
        binding->Register(properties[i].name, type, properties[i].get, properties[i].set, 0);
    return binding;
}

void FreeFloatPropertyBinding(IAnimationBinding* binding)
{
    // Nothing checks the type here, so the pointer must be one that MakeFloatPropertyBinding
    // returned.
    GenericPropertyBinding* generic = static_cast<GenericPropertyBinding*>(binding);
    ZELKO_DELETE(generic, kMemAnimation);
}

const RunBeforeMain s_AnimatedPropertyBindingFactoryInstaller([] {
    AnimatedPropertyBindingFactory& factory = GetAnimatedPropertyBindingFactory();
    factory.make = &MakeFloatPropertyBinding;
    factory.free = &FreeFloatPropertyBinding;
});
}

uint32_t ComputePropertyNameHash(const char* propertyName)
{
    return ComputeCRC32(propertyName, strlen(propertyName));
}

bool GenericPropertyBinding::Register(const char* propertyName, const RTTI& valueType, Getter getter, Setter setter, uint8_t kind)
{
    // The tables are fixed: a seventeenth property would be written past their ends.
    ZELKO_FAIL_IF(m_Count >= kMaxProperties, false,
                  "Animation binding property '%s' was not registered: a binding holds at most %d properties.", propertyName,
                  kMaxProperties);
    m_NameHashes[m_Count] = ComputePropertyNameHash(propertyName);
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_ValueTypes[m_Count] = &valueType;
    m_Kinds[m_Count] = kind;
    // The count goes up last; FindProperty looks only at slots below it.
    ++m_Count;
    return true;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    // The index is not checked: it must be one that BindValue gave out for this same binding,
    // since it selects the function to call.
    return m_Getters[bound.index](*bound.targetObject, bound);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    m_Setters[bound.index](*bound.targetObject, bound, value);
}

int32_t GenericPropertyBinding::FindProperty(uint32_t nameHash) const
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_NameHashes[i] == nameHash)
            return i;
    return -1;
}

bool GenericPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const
{
    const uint32_t hash = ComputeCRC32(attribute.c_str(), attribute.size());
    const int32_t index = FindProperty(hash);
    // An object-reference curve is refused even when its name is registered, because these
    // properties pass through float accessors. On refusal outBinding is left untouched; on success
    // only attribute and customType are written, and the caller fills in the rest.
    if (index < 0 || isPPtrCurve)
        return false;
    outBinding.attribute = hash;
    outBinding.customType = m_Kinds[index];
    return true;
}

const RTTI* GenericPropertyBinding::BindValue(Object&, const GenericBinding& binding, int32_t& outIndex) const
{
    const int32_t index = FindProperty(binding.attribute);
    if (index < 0 || binding.isPPtrCurve)
        return nullptr;
    outIndex = index;
    return m_ValueTypes[index];
}
