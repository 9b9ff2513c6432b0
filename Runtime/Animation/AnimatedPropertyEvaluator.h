#pragma once
#include "Runtime/Animation/ScriptFieldBinding.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Math/AnimationCurve.h"

// Float curves played on the fields of one managed object: each curve whose dotted attribute
// names a float, double or bool field of the object's class keeps the field's binding and its own
// copy of the curve; the others are dropped when it is made. Main thread.
class AnimatedPropertyEvaluator : public IAnimatedPropertyEvaluator
{
public:
    AnimatedPropertyEvaluator(const dynamic_array<FloatCurve>& curves, ScriptingObjectPtr target);
    ~AnimatedPropertyEvaluator() override;
    AnimatedPropertyEvaluator(const AnimatedPropertyEvaluator&) = delete;
    AnimatedPropertyEvaluator& operator=(const AnimatedPropertyEvaluator&) = delete;

    void Evaluate(void* data, float time) override;
    size_t GetBoundCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        ScriptFieldBinding binding;
        AnimationCurve* curve;
    };
    dynamic_array<Entry> m_Entries;
};
