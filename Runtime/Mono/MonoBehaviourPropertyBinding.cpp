/*
 * Lets an animation curve switch script behaviours on and off, with the enabled state read as 1 or
 * 0 and written through a threshold; one stateless binding object, kept in a static pointer,
 * serves all behaviours.
 */
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
constexpr int32_t kMonoBehaviourBindingKind = 24;
MonoBehaviourPropertyBinding* s_Binding = nullptr;
}

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return static_cast<MonoBehaviour*>(bound.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    // The small band around zero counts as off: 0.0005 disables, 0.5 and -1 enable. NaN fails both
    // comparisons and disables.
    static_cast<MonoBehaviour*>(bound.targetObject)->SetEnabled(value > 0.001f || value < -0.001f);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding&) const
{
    return attribute == "m_Enabled" && !isPPtrCurve;
}

const RTTI* MonoBehaviourPropertyBinding::BindValue(Object&, const GenericBinding&, int32_t&) const
{
    return &GetSimpleTypeRecord(kSimpleTypeBool);
}

MonoBehaviourPropertyBinding* InitializeMonoBehaviourAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call answers the existing binding without registering it again.
    if (animation == nullptr || s_Binding != nullptr)
        return s_Binding;
    s_Binding = ZELKO_NEW(MonoBehaviourPropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(*MonoBehaviour::GetTypeStatic(), kMonoBehaviourBindingKind, s_Binding);
    return s_Binding;
}

void CleanupMonoBehaviourAnimationBinding()
{
    if (s_Binding != nullptr)
        ZELKO_DELETE(s_Binding, kMemAnimation);
    // Cleared so that a later initialization makes and registers a new binding.
    s_Binding = nullptr;
}
