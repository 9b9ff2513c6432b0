#pragma once
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/DynamicArray.h"

// Animation binding kinds of the renderer class.
constexpr int32_t kRendererMaterialSlotBindingKind = 21;
constexpr int32_t kRendererMaterialPropertyBindingKind = 22;
constexpr int32_t kRendererGenericBindingKind = 26;
// The trail's animated width: "m_Parameters.widthMultiplier", a float.
constexpr int32_t kTrailWidthBindingKind = 30;

// Material slots as object-reference curves: "m_Materials.Array.data[N]" binds slot N (N >= 0).
// A slot at or past the material count neither reads (0) nor writes. Stateless; main thread.
class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetObjectValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const override;
    const RTTI* BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const override;
};

// Shader properties of a renderer's materials as float curves: "material.NAME" a float,
// "material.NAME.c" one component (r g b a colour, x y z w vector). Values are written to the
// renderer's own property sheet and read from it, else from the first material that has the
// property. The attribute word: bits 0-27 the name's hash, 28-29 the component, 30-31 the kind
// (0 vector, 1 colour, 2 float). Bound curves index the binding's table of resolved names.
// Main thread only.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    static constexpr uint32_t kKindVector = 0;
    static constexpr uint32_t kKindColor = 1;
    static constexpr uint32_t kKindFloat = 2;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const override;
    const RTTI* BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const override;

private:
    struct Resolved
    {
        FastPropertyName name;
        uint8_t component;
        uint8_t kind;
    };
    mutable dynamic_array<Resolved> m_Resolved{kMemAnimation};
};

// The sorting order a curve value sets: rounded half away from zero below 0 and half up above
// (1.5 -> 2, -1.5 -> -1), saturated to the 16-bit range; false for NaN (order unchanged).
bool SortingOrderFromCurveValue(float value, int16_t& out);

// Creates the renderer's three bindings and the trail's width binding and registers them with the animation module, when one is present.
void RegisterRendererAnimationBindings();
void CleanupRendererAnimationBindings();
const IAnimationBinding* GetRendererBinding(int32_t kind);
