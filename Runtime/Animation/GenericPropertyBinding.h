#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RTTI;

// A property resolved for one target: the object and the property's entry in its binding.
struct BoundProperty
{
    Object* target;
    int32_t index;
};

// How the animation module reads and writes the animatable properties of one class of objects.
// Implementations are stateless after set-up. Main thread only.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const BoundProperty& bound) const = 0;
    virtual void SetFloatValue(const BoundProperty& bound, float value) const = 0;
    virtual void SetReferenceValue(const BoundProperty& bound, int32_t instanceID) const = 0;
    virtual int32_t GetReferenceValue(const BoundProperty& bound) const = 0;
    // The entry of the property whose name has this CRC-32, -1 when there is none.
    virtual int32_t FindProperty(uint32_t nameHash) const = 0;
    virtual int32_t GetPropertyCount() const = 0;
    virtual core::string GetPropertyPath(int32_t index) const = 0;
    virtual core::string GetPropertyDisplayName(int32_t index) const = 0;
};

// A table of float properties, each known by the CRC-32 of its name, with a getter and a setter.
// Filled once at class set-up and read afterwards. Main thread only.
class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*Getter)(Object& target);
    typedef void (*Setter)(Object& target, float value);

    GenericPropertyBinding();

    void Register(const char* propertyName, const RTTI& type, Getter getter, Setter setter, int32_t kind);

    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetReferenceValue(const BoundProperty&, int32_t) const override {}
    int32_t GetReferenceValue(const BoundProperty&) const override { return 0; }
    int32_t FindProperty(uint32_t nameHash) const override;
    int32_t GetPropertyCount() const override { return int32_t(m_Entries.size()); }
    core::string GetPropertyPath(int32_t) const override { return core::string(); }
    core::string GetPropertyDisplayName(int32_t) const override { return core::string(); }

private:
    struct Entry
    {
        uint32_t nameHash;
        const RTTI* type;
        Getter getter;
        Setter setter;
        int32_t kind;
    };
    dynamic_array<Entry> m_Entries;
};

uint32_t ComputePropertyNameHash(const char* propertyName);
