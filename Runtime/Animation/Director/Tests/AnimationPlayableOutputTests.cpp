/*
 * Tests when an animation output is listed on its Animator, and what it hands to the director. An
 * output takes a target and a source playable, and the tests read the Animator's list of output
 * records after each change to either. Further tests cover refused sources, a target that is
 * destroyed, the phases chosen for each update mode, and the hash of the output's name.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Tests/DirectorTestSupport.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
// Gives each test a new graph and a game object with an Animator. Tests create their own outputs
// and sources in that graph.
class AnimationPlayableOutputTest : public DirectorGraphFixture
{
protected:
    // The base fixture is set up before the graph is made. If the Animator is missing, the failed
    // assertion keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        DirectorGraphFixture::SetUp();
        m_Graph = NewGraph();
        m_Object = CreateGameObject("Animated", true, "Transform", "Animator", nullptr);
        m_Animator = m_Object->QueryComponent<Animator>();
        ASSERT_NE(m_Animator, nullptr);
    }
    void TearDown() override
    {
        // The object is null if a test has destroyed it itself. Otherwise it is destroyed before
        // the base fixture is torn down.
        if (m_Object != nullptr)
            DestroyObjectImmediately(m_Object);
        DirectorGraphFixture::TearDown();
    }
    AnimationPlayable* AddAnimation()
    {
        AnimationPlayable* playable = ZELKO_NEW(AnimationPlayable, kMemDirector)();
        m_Graph->AddPlayable(playable);
        return playable;
    }
    // Looks for the output's handle among the Animator's records, so an output counts as listed
    // only through a record of its own.
    bool Listed(AnimationPlayableOutput* output) const
    {
        for (const AnimatorOutputRecord& record : m_Animator->GetOutputs())
        {
            if (record.output == output->GetHandle())
                return true;
        }
        return false;
    }

    // A test that destroys m_Object has to set it to null for TearDown. m_Animator belongs to that
    // object and must not be used afterwards.
    PlayableGraph* m_Graph = nullptr;
    GameObject* m_Object = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(AnimationPlayableOutputTest, ListedExactlyWhileItHasATargetAndALiveSource)
{
    struct Case
    {
        const char* what;
        bool target;
        int source; // 0 none, 1 an animation playable, 2 a null source after one, 3 one marked for destruction
        bool listed;
    };
    const Case cases[] = {
        {"a target without a source", true, 0, false},
        {"a target and a source", true, 1, true},
        {"a null source after one", true, 2, false},
        {"a source marked for destruction", true, 3, false},
        {"a source without a target", false, 1, false},
    };
    for (const Case& c : cases)
    {
        // Every case has its own output, so no target or source carries over from the case before.
        AnimationPlayableOutput* output = AnimationPlayableOutput::Create(m_Graph, "case");
        if (c.target)
            output->SetTarget(m_Animator);
        AnimationPlayable* source = c.source != 0 ? AddAnimation() : nullptr;
        if (source != nullptr)
            output->SetSourcePlayable(source);
        if (c.source == 2)
            output->SetSourcePlayable(nullptr);
        if (c.source == 3)
        {
            // The output is first seen to be listed; otherwise its absence after the flag is
            // raised would prove nothing. Setting the port then makes the output handle its source
            // again, now marked for destruction.
            EXPECT_TRUE(Listed(output)) << c.what;
            source->SetFlag(kPlayableDestroyed, true);
            output->SetSourceOutputPort(0);
        }
        EXPECT_EQ(Listed(output), c.listed) << c.what;
        // The mark was raised for this case only and is lowered before the test goes on.
        if (c.source == 3)
            source->SetFlag(kPlayableDestroyed, false);
        // Taking the target away must unlist the output however the case left it, including those
        // that were never listed.
        output->SetTarget(nullptr);
        EXPECT_FALSE(Listed(output)) << c.what;
    }
    // Catches records left behind by any of the cases, whichever output they name.
    EXPECT_TRUE(m_Animator->GetOutputs().empty());
}

TEST_F(AnimationPlayableOutputTest, ARefusedSourceKeepsTheOldOneListed)
{
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(m_Graph, "refused");
    AnimationPlayable* source = AddAnimation();
    output->SetTarget(m_Animator);
    ASSERT_TRUE(output->SetSourcePlayable(source));
    // The port is changed after the output is listed, so the record on the Animator must follow
    // the change. The -3 appears there as 0.
    output->SetSourceOutputPort(-3);
    ASSERT_EQ(m_Animator->GetOutputs().size(), 1u);
    EXPECT_EQ(m_Animator->GetOutputs()[0].sourceOutputPort, 0) << "a negative port is kept as 0";
    EXPECT_TRUE(m_Animator->GetOutputs()[0].source == source->GetHandle());

    // A kind-1 playable is neither an animation playable nor a script playable.
    class OtherKind : public Playable
    {
    public:
        OtherKind() : Playable(1) {}
    };
    OtherKind* refused = ZELKO_NEW(OtherKind, kMemDirector)();
    m_Graph->AddPlayable(refused);
    // The refusal is reported by the return value and leaves the output as it was: same source,
    // still one record.
    EXPECT_FALSE(output->SetSourcePlayable(refused));
    EXPECT_EQ(output->GetSourcePlayable(), source);
    EXPECT_EQ(m_Animator->GetOutputs().size(), 1u);
    output->Destroy();
    EXPECT_TRUE(m_Animator->GetOutputs().empty()) << "destruction unlists";
}

TEST_F(AnimationPlayableOutputTest, TheTargetGoingDropsItForGood)
{
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(m_Graph, "target");
    AnimationPlayable* source = AddAnimation();
    output->SetTarget(m_Animator);
    output->SetSourcePlayable(source);
    // The address of a local serves as an object the output does not target. The notice about it
    // must change nothing, which shows that the output compares the pointer with its own target.
    int other = 0;
    output->OnTargetDestroy(&other);
    EXPECT_EQ(output->GetTarget(), m_Animator);
    EXPECT_TRUE(Listed(output));
    output->OnTargetDestroy(m_Animator);
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_TRUE(m_Animator->GetOutputs().empty());
    // A new source alone does not list the output again, because the target is gone until it is
    // set anew.
    output->SetSourcePlayable(AddAnimation());
    EXPECT_TRUE(m_Animator->GetOutputs().empty());

    // Destroying the Animator drops it from every output that lists it.
    output->SetTarget(m_Animator);
    EXPECT_TRUE(Listed(output));
    // Here the notice comes from the real destruction of the Animator rather than from a direct
    // call.
    DestroyObjectImmediately(m_Object);
    // Without this TearDown would destroy the object a second time.
    m_Object = nullptr;
    EXPECT_EQ(output->GetTarget(), nullptr);
}

TEST_F(AnimationPlayableOutputTest, StagePhasesFollowTheUpdateMode)
{
    struct Case
    {
        const char* what;
        int updateMode; // -1: no target
        int prepare, process;
    };
    const Case cases[] = {
        {"no target", -1, kDirectorAnimationBegin, kDirectorAnimationEnd},
        {"normal", Animator::kUpdateNormal, kDirectorAnimationBegin, kDirectorAnimationEnd},
        {"animate physics", Animator::kUpdateAnimatePhysics, kDirectorFixedUpdate, kDirectorFixedUpdatePostPhysics},
        {"unscaled time", Animator::kUpdateUnscaledTime, kDirectorAnimationBegin, kDirectorAnimationEnd},
    };
    // One output goes through all the cases, so each result must come from the present target and
    // mode and not from the case before.
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(m_Graph, "phases");
    for (const Case& c : cases)
    {
        output->SetTarget(c.updateMode < 0 ? nullptr : m_Animator);
        // The mode is changed after the target is set, and the callbacks are collected after both.
        // The phases must therefore follow the Animator's mode at the time of the request.
        if (c.updateMode >= 0)
            m_Animator->SetUpdateMode(c.updateMode);
        dynamic_array<PlayableOutputCallbackEntry> entries(kMemTempAlloc);
        output->GetEvaluationCallbacks(entries);
        // The entries are read by index below, so their number is checked first. Prepare comes
        // before process.
        ASSERT_EQ(entries.size(), 2u) << c.what;
        EXPECT_EQ(entries[0].callback, &Animator::PrepareStage) << c.what;
        EXPECT_EQ(entries[0].phase, c.prepare) << c.what;
        EXPECT_EQ(entries[1].callback, &Animator::ProcessStage) << c.what;
        EXPECT_EQ(entries[1].phase, c.process) << c.what;
    }
    // Puts the normal mode back after the last case has left the Animator on unscaled time.
    m_Animator->SetUpdateMode(Animator::kUpdateNormal);
}

TEST_F(AnimationPlayableOutputTest, TheAnimatorsOutputNameHashesAsItsBytes)
{
    const char* name = AnimationPlayableOutput::kAnimatorOutputName;
    // The length is fixed first because the hash below is taken over exactly 13 bytes.
    ASSERT_EQ(strlen(name), 13u);
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(m_Graph, name);
    // The hash depends on every byte, so the literal has to match the constant letter for letter.
    EXPECT_EQ(output->GetNameHash(), ComputeCRC32("AnimatorOuput", 13));
    // The standard check value of the CRC-32 proves the hash is the standard one.
    EXPECT_EQ(ComputeCRC32("123456789", 9), 0xCBF43926u);
    // The kind is asked for with a null argument, and the answer must be 0.
    EXPECT_EQ(output->GetOutputKind(nullptr), 0);
    // No output feeds the Animator: it binds over an empty animation set.
    EXPECT_EQ(m_Animator->GetBindingRecord().clipCount, 0u);
}
} // namespace
