#pragma once
#include "Runtime/Interfaces/AnimationBinding.h"

// The animation binding of script behaviours: the float curve "m_Enabled" reads and writes the
// behaviour's enabled state (any value outside [-0.001, 0.001] enables). Has no state. One
// instance exists while the MonoBehaviour class is initialized and an animation module is
// installed. Main thread only.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outBinding) const override;
    const RTTI* BindValue(Object& target, const GenericBinding& binding, int32_t& outIndex) const override;
};

// Made and registered with the animation interface under binding kind 24 when one exists
// (answers the binding, or null); freed again at class cleanup.
MonoBehaviourPropertyBinding* InitializeMonoBehaviourAnimationBinding();
void CleanupMonoBehaviourAnimationBinding();
