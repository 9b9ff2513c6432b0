#include <gtest/gtest.h>
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"

namespace
{
namespace anim = Morvane::animation;

class AnimationMixerPlayables : public AnimationPlayableFixture
{
protected:
    // A mixer over clips moving "A" to (4, 8, 12) and to (-4, 0, 4), both at time 0.5.
    AnimationMixerPlayable* MixerOfTwo(float first, float second)
    {
        AnimationClip* a = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(4, 8, 12));
        AnimationClip* b = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(-4, 0, 4));
        m_Bindings.Build();
        AnimationMixerPlayable* mixer = Add<AnimationMixerPlayable>();
        for (AnimationClip* clip : {a, b})
        {
            AnimationClipPlayable* playable = AddClip(clip);
            playable->SetTime(0.5);
            playable->Bind(Record());
            Playable::Connect(playable, mixer, 0, -1);
            m_Clips.push_back(playable);
        }
        mixer->SetInputWeight(0, first);
        mixer->SetInputWeight(1, second);
        return mixer;
    }
    std::vector<AnimationClipPlayable*> m_Clips;
};

TEST_F(AnimationMixerPlayables, OneInputOfWeightOnePassesStraightThrough)
{
    AnimationMixerPlayable* mixer = MixerOfTwo(1.0f, 0.0f);
    const NodeOutput alone = EvaluateBoth(*m_Clips[0]);
    const NodeOutput mixed = EvaluateBoth(*mixer);
    const Vector3f a = APosition(*alone.Get()), m = APosition(*mixed.Get());
    EXPECT_EQ(memcmp(&a, &m, sizeof(a)), 0) << "bit for bit";
    ExpectVector(m, Vector3f(2, 4, 6), "the first clip halfway");
}

TEST_F(AnimationMixerPlayables, WeightsBelowOneAreCompletedWithTheDefaults)
{
    struct Case
    {
        const char* what;
        float first, second;
        Vector3f expected;
    };
    // The scene holds "A" at (7, 8, 9): the defaults fill what the weights leave.
    const Case cases[] = {
        {"0.99 alone", 0.99f, 0.0f, Vector3f(2 * 0.99f + 7 * 0.01f, 4 * 0.99f + 8 * 0.01f, 6 * 0.99f + 9 * 0.01f)},
        {"a quarter and three quarters", 0.25f, 0.75f, Vector3f(2 * 0.25f - 2 * 0.75f, 4 * 0.25f, 6 * 0.25f + 2 * 0.75f)},
        {"half and half of nothing", 0.25f, 0.25f, Vector3f(0 + 7 * 0.5f, 1 + 8 * 0.5f, 2 + 9 * 0.5f)},
    };
    for (const Case& c : cases)
    {
        m_Clips.clear();
        AnimationMixerPlayable* mixer = MixerOfTwo(c.first, c.second);
        const NodeOutput mixed = EvaluateBoth(*mixer);
        ExpectVector(APosition(*mixed.Get()), c.expected, c.what);
        EXPECT_TRUE(APositionFlag(*mixed.Get())) << c.what;
    }
}

TEST_F(AnimationMixerPlayables, DelayedAndEmptyInputsAreLeftOut)
{
    AnimationMixerPlayable* mixer = MixerOfTwo(1.0f, 0.5f);
    m_Clips[1]->SetDelay(1.0);
    const NodeOutput mixed = EvaluateBoth(*mixer);
    ExpectVector(APosition(*mixed.Get()), Vector3f(2, 4, 6), "only the first clip, passed straight");

    mixer->SetInputWeight(0, 0.0f);
    NodeOutput none(Record());
    anim::ValueArrayMaskFill(*none.Get()->m_ValueMask, true);
    AnimationPassOutput pass;
    pass.nodeOutput = none.Get();
    mixer->EvaluateSecondPass(Record(), PassInput(), pass);
    EXPECT_TRUE(MaskIsEmpty(*none.Get()->m_ValueMask)) << "no live input writes nothing";
}
} // namespace
