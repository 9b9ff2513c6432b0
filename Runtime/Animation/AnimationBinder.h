#pragma once
// The legacy animation's curve binding: every curve of a set of clips matched to the value it
// animates below a root transform, one bound curve per distinct property, with each clip's array
// pointing per bound curve at its own curve. Main thread only.
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
class MonoScript;
class Object;
class Transform;

// One distinct animated property of a component: its path below the root ("" the root), class,
// attribute and, for script properties, script. Equal when hash, class, path, attribute and
// script are.
struct BindingKey
{
    const char* path;
    const RTTI* type;
    const char* attribute;
    const Object* script;
    uint32_t hash;

    bool operator==(const BindingKey& other) const;
};

// xxHash32 of the path and of the attribute around the transform class's ID; never 0 or 1.
uint32_t ComputeBindingKeyHash(const char* path, const char* attribute);

// The stored field that the attribute ("m_LocalPosition.x") names on the target, through the
// class's stored layout: its address and its BoundCurveType (float, bool, int, or the material
// and sprite references). False when there is no such field of those kinds.
bool BindLegacyProperty(const RTTI& type, Object& target, const core::string& attribute, void*& outTarget, uint32_t& outType);
// A material attribute ("_Glow", "[1]._Color.a", "_MainTex_ST.ox") as the material slot and the
// type word of its bound curve. False for a malformed slot prefix, an unknown component letter or
// a property name ID that does not fit the type word.
bool ParseMaterialAttribute(const core::string& attribute, uint32_t& outSlot, uint32_t& outType);
// Writes one blended value to the bound curve's target.
void ApplyFloatToBinding(const BoundCurve& bound, float value);

// The bound curves of a set of clips, the outermost transforms they move, and each clip's array of
// curve addresses (null where the clip does not animate that bound curve).
class LegacyCurveBindings
{
public:
    LegacyCurveBindings();
    ~LegacyCurveBindings();
    LegacyCurveBindings(const LegacyCurveBindings&) = delete;
    LegacyCurveBindings& operator=(const LegacyCurveBindings&) = delete;

    // Binds the curves of the clips (nulls allowed) below root; clip i's array is GetClipCurves(i).
    void Rebuild(Transform& root, AnimationClip* const* clips, size_t clipCount);
    // False when a bound target was destroyed or replaced: the bindings are dropped and must be
    // rebuilt before the next sampling.
    bool Validate();
    void Clear();

    const dynamic_array<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    // The owner keeps its active states' mask in each bound curve.
    dynamic_array<BoundCurve>& GetBoundCurves() { return m_BoundCurves; }
    const dynamic_array<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    // One entry per bound curve: the address of the clip's AnimationCurve, AnimationCurveVec3 or
    // AnimationCurveQuat for it, or null.
    const void* const* GetClipCurves(size_t clipIndex) const;
    size_t GetClipCount() const { return m_ClipCount; }

private:
    dynamic_array<BoundCurve> m_BoundCurves;
    dynamic_array<Transform*> m_AffectedTransforms;
    dynamic_array<const void*> m_ClipCurves;
    size_t m_ClipCount = 0;
};
