/*
 * Keeps a constraint's weighted sources and its place in the manager's behaviour list, and turns
 * stored references into live transforms. ConstraintManager resolves the sources through
 * ResolveTransform on each update, before any record is filled.
 */
#include "Runtime/Animation/Constraints/Constraint.h"
#include <algorithm>
#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/Transform/Transform.h"

Constraint::Constraint(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_ManagerNode(this), m_Sources(label) {}

Constraint::~Constraint() = default;

void Constraint::AddSource(const Transform& transform, float weight)
{
    ConstraintSource source;
    source.m_SourceTransform.SetInstanceID(transform.GetInstanceID());
    source.m_Weight = weight;
    m_Sources.push_back(source);
}

void Constraint::AddToManager()
{
    GetConstraintManager().AddBehaviour(m_ManagerNode, 0);
}

void Constraint::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

ConstraintEvaluationChoice Constraint::ChooseEvaluation() const
{
    // Nothing bounds the weight when it is set, so it is clamped here: 1.5 counts as 1 and -0.2 as
    // 0. Mode 2 ignores it.
    const float weight = std::clamp(GetWeight(), 0.0f, 1.0f);
    switch (GetEvaluationMode())
    {
    case 0: return {true, AppliesOffsets(), AppliesOffsets(), weight};
    case 2: return {false, false, false, 1.0f};
    case 3: return {false, true, false, weight};
    default: return {false, false, false, weight};
    }
}

void Constraint::GetSourceOffsets(uint32_t, Vector3f& translation, Vector3f& rotation) const
{
    translation = Vector3f::zero;
    rotation = Vector3f::zero;
}

Transform* Constraint::ResolveTransform(const PPtr<Transform>& reference)
{
    // An ID of 0 means no reference and skips the lookup. The type test protects the static_cast
    // from an ID that names another kind of object.
    Object* object = reference.GetInstanceID() == 0 ? nullptr : Object::FindObjectInMemory(reference.GetInstanceID());
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

TransformAccess Constraint::ResolveTransformAccess(const PPtr<Transform>& reference)
{
    Transform* transform = ResolveTransform(reference);
    return transform != nullptr ? transform->GetTransformAccess() : TransformAccess{nullptr, 0};
}
