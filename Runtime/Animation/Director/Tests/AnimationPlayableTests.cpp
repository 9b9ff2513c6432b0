/*
 * Checks how animation playables find each other in a graph and how binding and change flags
 * travel between them. Downward walks go from an input port through playables of other kinds to
 * the next animation playable; upward walks go from a playable through its consumers to the
 * topmost one. Each test wires a small graph by hand with Connect, whose last two arguments are
 * the source's output port and the consumer's input port, where -1 appends a new input. Flags are
 * then read on every level of interest, to show which playables a call touched and which it left
 * alone.
 */
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Director/Core/Tests/DirectorTestSupport.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// A script-like playable of kind 3 that the animation walks look through.
class PassThroughPlayable : public Playable
{
public:
    PassThroughPlayable() : Playable(3) {}
};

class AnimationPlayableBase : public DirectorGraphFixture
{
protected:
    void SetUp() override
    {
        DirectorGraphFixture::SetUp();
        m_Graph = NewGraph();
    }
    AnimationPlayable* AddAnimation()
    {
        // The base class itself is created, so these tests see the behaviour shared by the
        // animation playables and not that of a mixer or clip.
        AnimationPlayable* playable = ZELKO_NEW(AnimationPlayable, kMemDirector)();
        m_Graph->AddPlayable(playable);
        return playable;
    }
    Playable* AddPassThrough()
    {
        Playable* playable = ZELKO_NEW(PassThroughPlayable, kMemDirector)();
        m_Graph->AddPlayable(playable);
        return playable;
    }
    PlayableGraph* m_Graph = nullptr;
};

TEST_F(AnimationPlayableBase, LooksThroughOtherKindsAlongTheirPorts)
{
    AnimationPlayable* mixer = AddAnimation();
    AnimationPlayable* clip = AddAnimation();
    Playable* script = AddPassThrough();
    // The second output must exist before it is connected. Mixer input 0 then reads output 1 and
    // mixer input 1 reads output 0, crossed on purpose so that a walk using the mixer's own port
    // number would end at the wrong input.
    script->SetOutputCount(2);
    ASSERT_TRUE(Playable::Connect(script, mixer, 1, -1));
    ASSERT_TRUE(Playable::Connect(script, mixer, 0, -1));
    script->SetInputCount(2);
    // The port mixer input 0 reads is the script's output 1, so the walk continues at its input 1.
    ASSERT_TRUE(Playable::Connect(clip, script, 0, 1));

    EXPECT_EQ(mixer->GetAnimationInput(0), clip);
    EXPECT_EQ(mixer->GetAnimationInput(1), nullptr) << "the script's input 0 is empty";
    // The mixer has inputs 0 and 1 only, so 2 and -1 are out of range and give null like an empty
    // port.
    EXPECT_EQ(mixer->GetAnimationInput(2), nullptr);
    EXPECT_EQ(mixer->GetAnimationInput(-1), nullptr);
}

// The mixers' live inputs: a playable straight at the port and one found through a playable of
// another kind take the port's weight alike; no weight, an empty walk or a delay give none.
TEST_F(AnimationPlayableBase, LiveInputWeightsComeFromThePortWhereverItsPlayableStands)
{
    AnimationPlayable* mixer = AddAnimation();
    AnimationPlayable* direct = AddAnimation();
    AnimationPlayable* behind = AddAnimation();
    AnimationPlayable* delayed = AddAnimation();
    Playable* script = AddPassThrough();
    Playable* emptyScript = AddPassThrough();
    ASSERT_TRUE(Playable::Connect(direct, mixer, 0, -1));
    ASSERT_TRUE(Playable::Connect(script, mixer, 0, -1));
    ASSERT_TRUE(Playable::Connect(behind, script, 0, -1));
    ASSERT_TRUE(Playable::Connect(emptyScript, mixer, 0, -1));
    ASSERT_TRUE(Playable::Connect(delayed, mixer, 0, -1));
    // Four inputs are connected so far; this adds ports 4 and 5, which get a weight below but no
    // playable.
    mixer->SetInputCount(6);
    delayed->SetDelay(0.5);
    const float weights[] = {0.25f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        mixer->SetInputWeight(i, weights[i]);
    struct Case
    {
        int port;
        float weight;
        AnimationPlayable* input;
    };
    // Port 2 leads to a script without inputs, port 3 to the delayed playable, port 4 to nothing,
    // and 6 and -1 lie outside the range. Weights 0.25 and 0.5 are exact in a float, so they can
    // be compared with EXPECT_EQ.
    const Case cases[] = {{0, 0.25f, direct}, {1, 0.5f, behind}, {2, 0.0f, nullptr}, {3, 0.0f, nullptr}, {4, 0.0f, nullptr}, {6, 0.0f, nullptr}, {-1, 0.0f, nullptr}};
    for (const Case& c : cases)
    {
        // Starts as non-null, so a null afterwards shows that the call itself cleared the
        // reference.
        AnimationPlayable* input = direct;
        EXPECT_EQ(mixer->GetLiveInputWeight(c.port, input), c.weight) << "port " << c.port;
        EXPECT_EQ(input, c.input) << "port " << c.port;
    }
    // Port 0 was live in the loop above; only its weight changes here.
    mixer->SetInputWeight(0, 0.0f);
    AnimationPlayable* input = direct;
    EXPECT_EQ(mixer->GetLiveInputWeight(0, input), 0.0f);
    EXPECT_EQ(input, nullptr) << "a port without weight is not live";
}

// The exact cast answers for the class itself only: not for its base, another animation class, a
// playable of another kind or none.
TEST_F(AnimationPlayableBase, ExactCastsAnswerOnlyForTheirOwnClass)
{
    AnimationClipPlayable* clip = AnimationClipPlayable::Create(m_Graph);
    AnimationBlendTreePlayable* tree = m_Graph->CreatePlayable<AnimationBlendTreePlayable>();
    AnimationMixerPlayable* mixer = m_Graph->CreatePlayable<AnimationMixerPlayable>();
    // Without these checks a failed creation would go unnoticed, since casting null gives null and
    // the comparisons with the pointer itself would still hold.
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(mixer, nullptr);
    Playable* const others[] = {mixer, AddAnimation(), AddPassThrough(), nullptr};
    EXPECT_EQ(ExactPlayableCast<AnimationClipPlayable>(clip), clip);
    EXPECT_EQ(ExactPlayableCast<AnimationBlendTreePlayable>(tree), tree);
    EXPECT_EQ(ExactPlayableCast<AnimationClipPlayable>(tree), nullptr);
    EXPECT_EQ(ExactPlayableCast<AnimationBlendTreePlayable>(clip), nullptr);
    for (Playable* other : others)
    {
        EXPECT_EQ(ExactPlayableCast<AnimationClipPlayable>(other), nullptr);
        EXPECT_EQ(ExactPlayableCast<AnimationBlendTreePlayable>(other), nullptr);
    }
}

TEST_F(AnimationPlayableBase, MarkNeedsRebindFlagsTheTopmostAnimationPlayable)
{
    AnimationPlayable* root = AddAnimation();
    AnimationPlayable* mixer = AddAnimation();
    AnimationPlayable* leaf = AddAnimation();
    ASSERT_TRUE(Playable::Connect(mixer, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(leaf, mixer, 0, -1));
    EXPECT_EQ(FindRootAnimationPlayable(leaf, 0), root);
    // The second argument is the kind the walk may pass through. The leaf's consumer is of kind 0,
    // so asking for 3 stops at the leaf itself.
    EXPECT_EQ(FindRootAnimationPlayable(leaf, 3), leaf) << "a consumer of another kind ends the walk at once";

    // The rebind flag stays on the playable that was marked, while the root learns of it through
    // its subtree flag. The mixer between them gets neither, so code looking for changes has to
    // ask the root.
    leaf->MarkNeedsRebind();
    EXPECT_TRUE(leaf->NeedsRebind());
    EXPECT_TRUE(root->IsSubtreeChanged());
    EXPECT_FALSE(mixer->IsSubtreeChanged());
    root->MarkNeedsRebind();
    EXPECT_TRUE(root->NeedsRebind());

    // A consumer of another kind ends the walk below it.
    Playable* script = AddPassThrough();
    // The chain is now leaf, mixer, root, script, top. Although top is an animation playable too,
    // the upward walk does not look through the script as the downward one does.
    AnimationPlayable* top = AddAnimation();
    Playable::DisconnectFromConsumers(root);
    ASSERT_TRUE(Playable::Connect(root, script, 0, -1));
    ASSERT_TRUE(Playable::Connect(script, top, 0, -1));
    EXPECT_EQ(FindRootAnimationPlayable(leaf, 0), root);
}

TEST_F(AnimationPlayableBase, TwoOutputPortsEndTheWalkWithNone)
{
    AnimationPlayable* root = AddAnimation();
    AnimationPlayable* shared = AddAnimation();
    // Only output 0 gets connected, yet the mere presence of a second port leaves the walk without
    // a single way up.
    shared->SetOutputCount(2);
    ASSERT_TRUE(Playable::Connect(shared, root, 0, -1));
    EXPECT_EQ(FindRootAnimationPlayable(shared, 0), nullptr);
    // With no root found, the playable's own rebind flag is still set but no subtree flag is,
    // neither on the consumer nor on the playable itself.
    shared->MarkNeedsRebind();
    EXPECT_TRUE(shared->NeedsRebind());
    EXPECT_FALSE(root->IsSubtreeChanged());
    EXPECT_FALSE(shared->IsSubtreeChanged());
}

TEST_F(AnimationPlayableBase, QuietConnectionsDoNotReportChanges)
{
    AnimationPlayable* quietRoot = AddAnimation();
    AnimationPlayable* quietLeaf = AddAnimation();
    ASSERT_TRUE(AnimationPlayable::ConnectQuiet(quietLeaf, quietRoot, 0, -1));
    EXPECT_FALSE(quietRoot->HasConnectionsChanged());

    AnimationPlayable* root = AddAnimation();
    AnimationPlayable* mixer = AddAnimation();
    AnimationPlayable* leaf = AddAnimation();
    ASSERT_TRUE(AnimationPlayable::ConnectQuiet(mixer, root, 0, -1));
    // This ordinary connection raises the flag on the mixer alone. The root's own flag stays down,
    // and HasConnectionsChanged finds the change by looking at the inputs as well.
    ASSERT_TRUE(Playable::Connect(leaf, mixer, 0, -1));
    EXPECT_FALSE(root->GetConnectionsChangedFlag());
    EXPECT_TRUE(root->HasConnectionsChanged()) << "a change below counts";

    const AnimatorBindingRecord bindings;
    // Propagating a binding from the root clears the flags below it too, so one call settles the
    // whole tree.
    root->PropagateBinding(bindings, nullptr);
    EXPECT_FALSE(root->HasConnectionsChanged());
    EXPECT_FALSE(mixer->GetConnectionsChangedFlag());
}

TEST_F(AnimationPlayableBase, BindAndUnbindKeepTheFlags)
{
    AnimationPlayable* playable = AddAnimation();
    playable->MarkNeedsRebind();
    const AnimatorBindingRecord bindings;
    // The default record still has the unbound version, and the playable counts as bound all the
    // same. Binding also answers the pending rebind request.
    playable->RequestBind(bindings);
    EXPECT_TRUE(playable->IsBound());
    EXPECT_FALSE(playable->NeedsRebind());
    EXPECT_EQ(bindings.version, AnimatorBindingRecord::kUnboundVersion);
    playable->Unbind();
    EXPECT_FALSE(playable->IsBound());
    // Bound again so that OnDestroy has a binding to drop.
    playable->RequestBind(bindings);
    playable->OnDestroy();
    EXPECT_FALSE(playable->IsBound()) << "destruction unbinds first";
    EXPECT_EQ(playable->GetAssetReference(), 0u);
}

TEST_F(AnimationPlayableBase, CyclesEndEveryWalkWithNone)
{
    // Consumers in a ring: the upward walk never meets a free port.
    AnimationPlayable* first = AddAnimation();
    AnimationPlayable* second = AddAnimation();
    ASSERT_TRUE(Playable::Connect(first, second, 0, -1));
    ASSERT_TRUE(Playable::Connect(second, first, 0, -1));
    // Each of the two is the other's consumer. A walk with no limit would hang the test here
    // instead of failing it.
    EXPECT_EQ(FindRootAnimationPlayable(first, 0), nullptr);
    // Marking uses the same upward walk, so it too must return, with the playable's own flag set
    // even though no root is found.
    first->MarkNeedsRebind();
    EXPECT_TRUE(first->NeedsRebind());

    // A script playable whose input reads its own output port: the downward walk stays on it.
    AnimationPlayable* mixer = AddAnimation();
    Playable* script = AddPassThrough();
    ASSERT_TRUE(Playable::Connect(script, mixer, 0, -1));
    ASSERT_TRUE(script->SetInputConnection(script, -1, 0));
    // The script leads back to itself and never to an animation playable, so the walk has to give
    // up and return null.
    EXPECT_EQ(mixer->GetAnimationInput(0), nullptr);
}
} // namespace
