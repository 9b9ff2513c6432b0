#pragma once
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"

// The animation binding of an engine class that exposes a few native properties by name: up to
// 16 properties, each known by the CRC-32 of its name, with a getter, a setter, the value-type
// record (float, int or bool) and a kind the registrant chooses. Filled once at class set-up, read
// afterwards; with two names of equal CRC-32 the first registered wins. Main thread only.
class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*Getter)(Object& target, const BoundCurve& bound);
    typedef void (*Setter)(Object& target, const BoundCurve& bound, float value);
    static constexpr int kMaxProperties = 16;

    GenericPropertyBinding() = default;

    // Stores the property at the next index; false, logged, once 16 are registered (they stay).
    bool Register(const char* propertyName, const RTTI& valueType, Getter getter, Setter setter, uint8_t kind);
    int32_t GetPropertyCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const override;
    const RTTI* BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const override;

private:
    int32_t FindProperty(uint32_t nameHash) const;

    uint32_t m_NameHashes[kMaxProperties] = {};
    Getter m_Getters[kMaxProperties] = {};
    Setter m_Setters[kMaxProperties] = {};
    const RTTI* m_ValueTypes[kMaxProperties] = {};
    uint8_t m_Kinds[kMaxProperties] = {};
    int32_t m_Count = 0;
};

uint32_t ComputePropertyNameHash(const char* propertyName);
