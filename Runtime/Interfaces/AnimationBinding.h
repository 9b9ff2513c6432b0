#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"

class Object;
struct RTTI;

// A curve attribute as a binding recognised it: the identifiers of the animated path and of the
// attribute (CRC-32 of their names, or small fixed numbers), the script of a script property, the
// persistent class ID of the bound component (-1: none), the kind the binding reports for it
// (0 resolved by the binding cache itself, 8 an Animator muscle or human value, 20 to 37 a
// registered custom binding, the rotation order for transform Euler curves), whether the curve
// animates object references and whether the script field it names is an enum. Plain data; a
// clip stores its bindings in this form (the enum flag is worked out again and never stored).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    int32_t typeID = -1;
    uint8_t customType = 0;
    bool isPPtrCurve = false;
    bool isIntCurve = false;
};

// What a bound curve writes. 14 to 16 (material properties) carry the shader property name ID in
// bits 5-28 and the component in bits 29-31 of the type word; 20 to 37 are the indices of the
// custom bindings that other modules register.
enum BoundCurveType : uint32_t
{
    kUnbound = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
    kBindFloat = 5,
    kBindBool = 6,
    kBindGameObjectActive = 7,
    kBindObjectReference = 9,
    kBindInt = 10,
    kBindDiscreteInt = 11,
    kBindMaterialReference = 12,
    kBindSpriteReference = 13,
    kBindMaterialFloat = 14,
    kBindMaterialVector = 15,
    kBindMaterialScaleOffset = 16,
    kBindCustomFirst = 20,
    kBindCustomLast = 37,
    kBindCustomCount = kBindCustomLast + 1
};

// The bool rule of animated values: set when the value lies outside ±0.001.
inline bool CurveValueToBool(float value) { return value < -0.001f || value > 0.001f; }

// A curve bound to one target: the object, the property's index in its custom binding (the
// binding's own numbering), then the address of the animated value (for material properties the
// material slot as an integer), the BoundCurveType, the custom binding that writes it (null for
// the types the animation writes itself), the target's instance ID (to notice a destroyed target)
// and the mask of the active states that animate it. Plain data, main thread.
class IAnimationBinding;
struct BoundCurve
{
    Object* targetObject = nullptr;
    int32_t index = 0;
    void* targetPtr = nullptr;
    uint32_t targetType = kUnbound;
    const IAnimationBinding* customBinding = nullptr;
    int32_t targetInstanceID = 0;
    uint32_t stateMask = 0;
};

// How the animation system reads and writes the animatable properties of one class of objects,
// in the animation interface's order of operations. A binding recognises curve attributes by name
// (GenerateBinding), resolves them for a target (BindValue, which answers the value-type record
// of the property or null), then moves sampled values through GetFloatValue / SetFloatValue.
// Implementations hold no per-target state. Main thread only.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    // Every binding of this kind answers itself here, and no object-reference binding below.
    virtual const IAnimationBinding* GetFloatBinding() const { return this; }
    virtual const void* GetReferenceBinding() const { return nullptr; }
    // Object-reference curves: the referenced object's instance ID (0 none) moves through these.
    virtual void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const { (void)bound, (void)instanceID; }
    virtual int32_t GetObjectValue(const BoundCurve& bound) const { (void)bound; return 0; }
    virtual bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const = 0;
    virtual const RTTI* BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const = 0;
    virtual core::string GetSerializedPropertyPath(const GenericBinding&) const { return core::string(); }
    virtual core::string GetCurveDisplayName(const GenericBinding&) const { return core::string(); }
    // A stored property path of the target as the curve attribute that animates it, and a bound
    // curve's stored path back; empty where the binding has no such form.
    virtual core::string SerializedPropertyPathToCurveAttribute(Object& target, const core::string& path) const
    {
        (void)target, (void)path;
        return core::string();
    }
    virtual core::string CurveAttributeToSerializedPath(const BoundCurve& bound) const
    {
        (void)bound;
        return core::string();
    }
};
