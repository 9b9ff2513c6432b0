/*
 * Copies the curves whose attribute resolves to a field of the target, then samples each copy at
 * the requested time and writes the value through its binding into the object data passed in.
 */
#include "Runtime/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Memory/MemoryManager.h"

AnimatedPropertyEvaluator::AnimatedPropertyEvaluator(const dynamic_array<FloatCurve>& curves, ScriptingObjectPtr target)
    : m_Entries(kMemAnimation)
{
    for (const FloatCurve& curve : curves)
    {
        ScriptFieldBinding binding;
        if (!ResolveScriptFieldBinding(curve.attribute, target, binding))
            continue;
        m_Entries.push_back(Entry{binding, ZELKO_NEW(AnimationCurve, kMemAnimation)(curve.curve)});
    }
}

AnimatedPropertyEvaluator::~AnimatedPropertyEvaluator()
{
    for (Entry& entry : m_Entries)
        ZELKO_DELETE(entry.curve, kMemAnimation);
}

void AnimatedPropertyEvaluator::Evaluate(void* data, float time)
{
    for (Entry& entry : m_Entries)
    {
        const AnimationCurve& curve = *entry.curve;
        // A curve with one key has the same value at every time, so the key is read directly and
        // evaluation is skipped.
        const float value = curve.GetKeyCount() == 1 ? curve.m_Curve[0].value : entry.curve->Evaluate(time);
        WriteBoundScriptField(entry.binding, data, value);
    }
}
