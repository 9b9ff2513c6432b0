#pragma once
// The common part of the six constraint components: a weight, an active flag and a list of
// weighted source transforms, the evaluation mode and offset switch the manager asks for, and the
// link by which an enabled constraint on an active GameObject is listed with the ConstraintManager.
// Each concrete constraint fills its own evaluation record. Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/ConstraintEvaluation.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/DynamicArray.h"

class Transform;

struct ConstraintSource
{
    PPtr<Transform> m_SourceTransform;
    float m_Weight = 1.0f;

    static const char* GetTypeString() { return "ConstraintSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_SourceTransform, "sourceTransform");
        transfer.Transfer(m_Weight, "weight");
    }
};

// What an evaluation mode takes of a component (see Constraint::ChooseEvaluation).
struct ConstraintEvaluationChoice
{
    bool restValues;
    bool offsets;
    bool axisMasks;
    float weight;
};

class Constraint : public Behaviour
{
public:
    Constraint(MemLabelId label, ObjectCreationMode mode);
    ~Constraint() override;

    virtual float GetWeight() const { return m_Weight; }
    virtual bool IsActive() const { return m_Active; }
    virtual bool AppliesOffsets() const { return m_AppliesOffsets; }
    virtual const dynamic_array<ConstraintSource>& GetSources() const { return m_Sources; }
    // 0 the component's own values; 2 defaults at full weight; 3 defaults with the offsets; other
    // values defaults alone.
    virtual int32_t GetEvaluationMode() const { return m_EvaluationMode; }

    void SetWeight(float weight) { m_Weight = weight; }
    void SetActive(bool active) { m_Active = active; }
    void SetAppliesOffsets(bool applies) { m_AppliesOffsets = applies; }
    void SetEvaluationMode(int32_t mode) { m_EvaluationMode = mode; }
    void AddSource(const Transform& transform, float weight);
    dynamic_array<ConstraintSource>& GetSourcesForEdit() { return m_Sources; }

    // The record's kind, rest and offset values, masks, weight and aim settings (not its sources
    // and constrained node, which the manager fills).
    virtual void FillJobRecord(ConstraintJobRecord& record) const = 0;
    // The translation and rotation offsets (Euler degrees) of source i: zero but for the parent kind.
    virtual void GetSourceOffsets(uint32_t source, Vector3f& translation, Vector3f& rotation) const;

    // The transform a reference names, or null when it names none (or another kind of object).
    static Transform* ResolveTransform(const PPtr<Transform>& reference);
    // Its place in the transform storage after its tree's fence; a null hierarchy for none.
    static TransformAccess ResolveTransformAccess(const PPtr<Transform>& reference);

    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    // The evaluation-mode table the position, rotation, scale, parent and aim kinds follow.
    ConstraintEvaluationChoice ChooseEvaluation() const;
    template<class TransferFunction>
    void TransferConstraint(TransferFunction& transfer)
    {
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Active, "m_Active");
        transfer.Align();
        transfer.Transfer(m_Sources, "m_Sources");
    }

private:
    BehaviourListNode m_ManagerNode;
    dynamic_array<ConstraintSource> m_Sources;
    float m_Weight = 1.0f;
    bool m_Active = true;
    bool m_AppliesOffsets = true;
    int32_t m_EvaluationMode = 0;
};

// Bits 0-2 of an axis byte as a mask of x, y and z: never more than 7.
inline int32_t ConstraintAxisBits(uint8_t flags, int shift) { return int32_t((flags >> shift) & 7u); }
