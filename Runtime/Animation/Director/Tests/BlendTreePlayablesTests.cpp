/*
 * Checks how a blend tree playable hands leaves to its clip inputs, turns an evaluated tree into
 * weights and clip settings and passes leaf times on, and how a pose playable captures and replays
 * a layer's output. TestTree builds the tree data in memory; the fixture's Tree makes three clips
 * and a playable whose pose input sits behind the clip inputs. The first three tests call Tree,
 * then AssignBlendTree, before they apply weights or set times, since those steps work on the
 * clips assigned there. The last test drives a pose playable directly, with a clip playable as the
 * source of the layer.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace
{
namespace anim = Morvane::animation;

// Trees as plain node lists in the test's own storage (offsets: it never moves): node 0 the
// root, leaves by clip index.
class TestTree
{
public:
    // The most nodes a tree can have, as nodes, child lists and pointers are fixed arrays; the
    // largest tree here has five.
    static constexpr size_t kCapacity = 8;
    static constexpr uint32_t kParameter = 11;
    TestTree() = default;
    TestTree(const TestTree&) = delete;
    // Children are node indices and may name nodes added later: Inner({1, 2}) followed by two
    // leaves links the root to both.
    void Inner(std::vector<uint32_t> children)
    {
        anim::BlendTreeNodeConstant& node = Next(std::move(children));
        node.blendType = anim::kBlendTreeDirect;
    }
    // The root as a one-dimensional node over the parameter, with one threshold per child.
    void OneDimensional(std::vector<uint32_t> children, std::vector<float> thresholds)
    {
        anim::BlendTreeNodeConstant& node = Next(std::move(children));
        node.blendType = anim::kBlendTree1d;
        node.blendEventID = kParameter;
        // The list moves into a member because the offset pointer set below needs storage that
        // outlives this call. A tree has room for one such node, since m_Data and m_Thresholds
        // exist once.
        m_Thresholds = std::move(thresholds);
        m_Data.thresholdCount = uint32_t(m_Thresholds.size());
        m_Data.thresholds.Set(m_Thresholds.data());
        node.blend1dData.Set(&m_Data);
    }
    void Leaf(uint32_t clip, bool mirrored = false, float leafValue = 0.0f)
    {
        anim::BlendTreeNodeConstant& node = Next({});
        node.clipIndex = clip;
        node.leafFlag = mirrored;
        // Copies the float's bytes as they are, with no numeric conversion to the type of the
        // field.
        memcpy(&node.leafValue, &leafValue, sizeof(leafValue));
    }
    const anim::BlendTreeConstant& Get()
    {
        // The links are set here, once the nodes are known. Calling Get again sets the same links
        // and returns the same object, so a reference from an earlier call stays good as long as
        // the TestTree lives.
        for (size_t i = 0; i < m_Count; ++i)
        {
            m_Nodes[i].childIndices.Set(m_Children[i].empty() ? nullptr : m_Children[i].data());
            m_Pointers[i].Set(&m_Nodes[i]);
        }
        m_Tree.nodeCount = uint32_t(m_Count);
        m_Tree.nodes.Set(m_Pointers);
        return m_Tree;
    }

private:
    // Fills the next free slot, so a node's index is its place in the order of calls and the first
    // call makes the root. The child count is read from the stored list, because the argument has
    // been moved from.
    anim::BlendTreeNodeConstant& Next(std::vector<uint32_t> children)
    {
        m_Children[m_Count] = std::move(children);
        anim::BlendTreeNodeConstant& node = m_Nodes[m_Count++];
        node.childCount = uint32_t(m_Children[m_Count - 1].size());
        return node;
    }
    anim::BlendTreeNodeConstant m_Nodes[kCapacity];
    std::vector<uint32_t> m_Children[kCapacity];
    OffsetPtr<anim::BlendTreeNodeConstant> m_Pointers[kCapacity];
    size_t m_Count = 0;
    std::vector<float> m_Thresholds;
    anim::Blend1dData m_Data;
    anim::BlendTreeConstant m_Tree;
};

// Tree must run before m_Pose is used, which is null until then. It also gives the state speed 2,
// the keep-values flag and tag 77, which the first test looks for again in the playable and its
// first clip.
class BlendTreePlayables : public AnimationPlayableFixture
{
protected:
    // A blend tree of clipInputs clip playables and a pose, over a set of three clips.
    AnimationBlendTreePlayable* Tree(int clipInputs)
    {
        for (int i = 0; i < 3; ++i)
            m_Clips.push_back(m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(float(i + 1), 0, 0)));
        m_Bindings.Build();
        AnimationBlendTreePlayable* tree = Add<AnimationBlendTreePlayable>();
        tree->CreateClipInputs(m_Graph, clipInputs);
        m_Pose = Add<AnimationPosePlayable>();
        // Connected after the clip inputs exist, so the pose takes the last index: 3 with three
        // clip inputs, 2 with two.
        AnimationPlayable::ConnectQuiet(m_Pose, tree, 0, -1);
        m_State.m_Speed = 2.0f;
        m_State.m_KeepValuesFlag = true;
        m_State.m_TagID = 77;
        return tree;
    }
    static AnimationClipPlayable* ClipAt(AnimationBlendTreePlayable& tree, int index) { return dynamic_cast<AnimationClipPlayable*>(tree.GetInput(index)); }
    // Looks at the record's clips first, so the set bindings are followed only when there are
    // clips.
    const anim::AnimationSet* Set() const { return Record().clips == nullptr ? nullptr : m_Bindings.SetBindings()->set; }

    std::vector<AnimationClip*> m_Clips;
    AnimationPosePlayable* m_Pose = nullptr;
    anim::StateConstant m_State;
};

TEST_F(BlendTreePlayables, LeavesTakeClipInputsInOrderAndSurplusInputsLoseTheirClips)
{
    AnimationBlendTreePlayable* tree = Tree(3);
    ASSERT_EQ(tree->GetInputCount(), 4);
    EXPECT_EQ(ClipAt(*tree, 0)->GetCreationTag(), AnimationBlendTreePlayable::kClipInputCreationTag);
    EXPECT_EQ(tree->GetInputWeight(0), 0.0f);
    EXPECT_FALSE(tree->HasConnectionsChanged()) << "built quietly";
    // Gives the surplus input a clip beforehand, so that the null seen after the assignment shows
    // it was taken away.
    ClipAt(*tree, 2)->SetClip(m_Clips[0]);

    TestTree shape;
    shape.Inner({1, 2});
    shape.Leaf(2);
    shape.Leaf(0);
    // Node 1 names clip 2 and node 2 names clip 0, so inputs 0 and 1 get m_Clips[2] and
    // m_Clips[0]: the inputs follow the order of the leaves, not that of the clip indices.
    tree->AssignBlendTree(&shape.Get(), &m_State, Set());
    EXPECT_EQ(ClipAt(*tree, 0)->GetClip(), m_Clips[2]) << "the inner node took no input";
    EXPECT_EQ(ClipAt(*tree, 1)->GetClip(), m_Clips[0]);
    EXPECT_EQ(ClipAt(*tree, 2)->GetClip(), nullptr) << "a surplus input loses its clip";
    EXPECT_EQ(tree->GetInput(3), m_Pose) << "the pose input is never touched";
    EXPECT_EQ(tree->GetClipCount(), 2u);
    EXPECT_EQ(ClipAt(*tree, 0)->GetStateInfo().tag, 77u);
    EXPECT_TRUE(tree->GetStateKeepValues());
    EXPECT_EQ(tree->GetStateSpeed(), 2.0f);

    // Leaves beyond the clip inputs and clip indices outside the set are left out.
    TestTree big;
    big.Inner({1, 2, 3, 4});
    big.Leaf(1);
    big.Leaf(9);
    big.Leaf(0);
    big.Leaf(2);
    // Four leaves meet three clip inputs. The leaf with index 9 leaves input 1 empty but still
    // uses up its place, so clip 0 lands on input 2 and the leaf for clip 2 finds no input. The
    // clip count of 3 includes the empty place.
    tree->AssignBlendTree(&big.Get(), &m_State, Set());
    EXPECT_EQ(ClipAt(*tree, 0)->GetClip(), m_Clips[1]);
    EXPECT_EQ(ClipAt(*tree, 1)->GetClip(), nullptr) << "index 9 names no clip of the set";
    EXPECT_EQ(ClipAt(*tree, 2)->GetClip(), m_Clips[0]);
    EXPECT_EQ(tree->GetClipCount(), 3u);
    tree->AssignBlendTree(nullptr, &m_State, Set());
    EXPECT_EQ(ClipAt(*tree, 0)->GetClip(), m_Clips[1]) << "no tree: nothing";
}

TEST_F(BlendTreePlayables, AppliedWeightsAndAMirroredLeafUnderAMirroredState)
{
    AnimationBlendTreePlayable* tree = Tree(2);
    TestTree single;
    // The root is itself the leaf, so it has the full weight of 1 and needs no parameter, which is
    // why the input is created from null.
    single.Leaf(1, true, 0.125f);
    const anim::BlendTreeConstant& shape = single.Get();
    tree->AssignBlendTree(&shape, &m_State, Set());
    anim::BlendTreeInput* input = anim::CreateBlendTreeInput(nullptr, m_Heap);
    // Room for four leaves serves both trees of this test, with one leaf and with three.
    anim::BlendTreeOutput* output = anim::CreateBlendTreeOutput(4, m_Heap);
    anim::BlendTreeWorkspace* workspace = anim::CreateBlendTreeWorkspace(4, m_Heap);
    tree->ApplyBlendTree(shape, m_State, *input, *output, *workspace, nullptr, 0, true, 0.25f);
    EXPECT_EQ(tree->GetInputWeight(0), 1.0f);
    AnimationClipPlayable* clip = ClipAt(*tree, 0);
    EXPECT_FALSE(clip->GetMirror()) << "a mirrored leaf in a mirrored state plays unmirrored";
    // The half cycle comes with the mirrored state: the second call, unmirrored and with no extra
    // offset, leaves just the leaf's 0.125.
    EXPECT_FLOAT_EQ(clip->GetCycleOffset(), 0.5f + 0.125f + 0.25f);
    EXPECT_FLOAT_EQ(clip->GetTimeFactor(), 2.0f);
    tree->ApplyBlendTree(shape, m_State, *input, *output, *workspace, nullptr, 0, false, 0.0f);
    EXPECT_TRUE(clip->GetMirror());
    EXPECT_FLOAT_EQ(clip->GetCycleOffset(), 0.125f);

    // A one-dimensional tree of more leaves than clip inputs, at the last leaf: its ordinal lies
    // past the clip inputs, and the pose behind them must not take its weight.
    TestTree wide;
    wide.OneDimensional({1, 2, 3}, {0.0f, 1.0f, 2.0f});
    wide.Leaf(0);
    wide.Leaf(1);
    wide.Leaf(2);
    tree->AssignBlendTree(&wide.Get(), &m_State, Set());
    EXPECT_EQ(tree->GetClipCount(), 2u);
    anim::ValueArrayConstant* parameters = anim::CreateValueArrayConstant(anim::kFloatType, 1, m_Heap);
    // The node finds its parameter by ID, the same kParameter that OneDimensional stored in
    // blendEventID. The value 2 equals the last threshold, so the third leaf, ordinal 2, takes the
    // full weight.
    parameters->m_ValueArray.Get()[0].m_ID = TestTree::kParameter;
    anim::ValueArray* values = anim::CreateValueArray(*parameters, m_Heap);
    values->m_FloatValues.Get()[0] = 2.0f;
    anim::BlendTreeInput* driven = anim::CreateBlendTreeInput(parameters, m_Heap);
    driven->values = values;
    // Cleared so that a weight found on input 2 afterwards can only come from the call below.
    for (int i = 0; i < tree->GetInputCount(); ++i)
        tree->SetInputWeight(i, 0.0f);
    tree->ApplyBlendTree(wide.Get(), m_State, *driven, *output, *workspace, nullptr, 0, false, 0.0f);
    EXPECT_EQ(output->entries[0].leafOrdinal, 2u);
    EXPECT_EQ(output->entries[0].weight, 1.0f);
    EXPECT_EQ(tree->GetInputWeight(2), 0.0f) << "the pose input";
    // The input goes before the values it points to, and the values before the description they
    // were made from.
    anim::DestroyBlendTreeInput(driven, m_Heap);
    anim::DestroyValueArray(values, m_Heap);
    anim::DestroyValueArrayConstant(parameters, m_Heap);
    anim::DestroyBlendTreeWorkspace(workspace, m_Heap);
    anim::DestroyBlendTreeOutput(output, m_Heap);
    anim::DestroyBlendTreeInput(input, m_Heap);
}

TEST_F(BlendTreePlayables, LeafTimesReachWeightedClipsAndAnswerForClipInputsOnly)
{
    AnimationBlendTreePlayable* tree = Tree(2);
    TestTree single;
    single.Leaf(0);
    tree->AssignBlendTree(&single.Get(), &m_State, Set());
    float duration = 3.0f, modifier = 0.5f;
    tree->SetPoseWeight(true);
    // The result tells whether a clip input has weight; the pose at input 2 does not count.
    EXPECT_FALSE(tree->SetLeafTimes(duration, modifier, false, 0.5f, 1.5f, 0.25f)) << "only the pose weighs";
    EXPECT_TRUE(m_Pose->IsCapturePending());
    tree->SetPoseWeight(false);
    EXPECT_EQ(tree->GetInputWeight(2), 0.0f);

    // The single leaf filled input 0, so input 1 has no clip.
    tree->SetInputWeight(1, 0.5f);
    EXPECT_TRUE(tree->SetLeafTimes(duration, modifier, false, 0.5f, 1.5f, 0.25f)) << "a weighted input without a clip counts";
    tree->SetInputWeight(0, 1.0f);
    EXPECT_TRUE(tree->SetLeafTimes(duration, modifier, false, 0.5f, 1.5f, 0.25f));
    AnimationClipPlayable* clip = ClipAt(*tree, 0);
    // The arguments 0.5 and 0.25 are normalized times, so the clip gets them scaled by its length,
    // while the state info takes 1.5 and 3 as given.
    EXPECT_DOUBLE_EQ(clip->GetTime(), 0.5 * clip->GetClipLength());
    EXPECT_FLOAT_EQ(clip->GetPreviousTime(), 0.25f * clip->GetClipLength());
    EXPECT_EQ(clip->GetStateInfo().time, 1.5f);
    EXPECT_EQ(clip->GetStateInfo().duration, 3.0f);
    EXPECT_EQ(clip->GetStateInfo().speedModifier, 0.5f);
    EXPECT_EQ(clip->GetNormalizedTimes()[0], -1.0f) << "not driven";

    // Driven by an unchanged parameter, the two normalized times meet after two calls.
    tree->SetLeafTimes(duration, modifier, true, 0.75f, 1.5f, 0.25f);
    tree->SetLeafTimes(duration, modifier, true, 0.75f, 1.5f, 0.25f);
    EXPECT_EQ(clip->GetNormalizedTimes()[0], 0.75f);
    EXPECT_EQ(clip->GetNormalizedTimes()[1], 0.75f);
    tree->SetLeafTimes(duration, modifier, true, 0.75f, 1.5f, 0.25f);
    EXPECT_EQ(clip->GetNormalizedTimes()[0], 0.75f);
}

TEST_F(BlendTreePlayables, APoseIsCapturedAtTheNextPropagationAndKeepsTheRootToTheFirstPass)
{
    AnimationClip* clip = m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(2, 2, 2), true);
    m_Bindings.Build();
    // The mask checks on the root position further down need a root, so the test stops here
    // without one.
    ASSERT_TRUE(Record().hasRootCurves);
    AnimationClipPlayable* source = AddClip(clip);
    // Halfway between (0, 0, 0) and (2, 2, 2), which is why the captured position is expected at
    // (1, 1, 1).
    source->SetTime(0.5);
    source->Bind(Record());
    NodeOutput layer = EvaluateBoth(*source);

    AnimationPosePlayable* pose = Add<AnimationPosePlayable>();
    pose->Bind(Record());
    pose->RequestCapture();
    const NodeOutput before = EvaluateBoth(*pose);
    EXPECT_TRUE(pose->IsCapturePending()) << "an evaluation captures nothing";
    EXPECT_TRUE(MaskIsEmpty(*pose->GetPoseOutput()->m_ValueMask));

    // The request made above is served here, from the output handed in along with the record, and
    // is then no longer pending.
    pose->PropagateBinding(Record(), layer.Get());
    EXPECT_FALSE(pose->IsCapturePending());
    ExpectVector(APosition(*pose->GetPoseOutput()), Vector3f(1, 1, 1), "the layer's output");

    NodeOutput first(Record());
    // The mask starts empty, so a bit set afterwards comes from this pass.
    anim::ValueArrayMaskClear(*first.Get()->m_ValueMask);
    pose->EvaluateFirstPass(Record(), PassInput(), *first.Get());
    const int32_t root = Record().rootPositionIndex;
    EXPECT_EQ(first.Get()->m_ValueMask->m_PositionValues.Get()[root], 1) << "the first pass writes the root";
    NodeOutput second(Record());
    anim::ValueArrayMaskClear(*second.Get()->m_ValueMask);
    AnimationPassOutput pass;
    pass.nodeOutput = second.Get();
    pose->EvaluateSecondPass(Record(), PassInput(), pass);
    EXPECT_EQ(second.Get()->m_ValueMask->m_PositionValues.Get()[root], 0) << "the second never does";
    ExpectVector(APosition(*second.Get()), Vector3f(1, 1, 1), "the captured pose");
    pose->Unbind();
    EXPECT_EQ(pose->GetPoseOutput(), nullptr);
}
} // namespace
