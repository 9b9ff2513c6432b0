#pragma once
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"

// The animation binding kind of the skinned mesh renderer's blend-shape weights.
constexpr int32_t kBlendshapeBindingKind = 20;

// Blend-shape weights of a skinned mesh renderer as float curves: "blendShape.NAME" binds the
// mesh's first channel whose name hash is the CRC-32 of NAME; a bound curve's index is the channel
// index. The stored path "m_BlendShapeWeights.Array.data[N]" names channel N. Stateless; main
// thread only.
class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const override;
    const RTTI* BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const core::string& path) const override;
    core::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override;
};

// Creates the binding and registers it with the animation module when one is present; deletes it.
void InstallBlendshapePropertyBinding();
void CleanupBlendshapePropertyBinding();
