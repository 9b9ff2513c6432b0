/*
 * Assembles small blend trees on a heap, evaluates them at chosen parameter values and compares
 * the weight each clip receives, along with the blended duration and the number of output entries.
 * A builder collects nodes in creation order, and that order is the index space the child lists
 * refer to, so a root is made first and its children are named by number before they exist.
 * Evaluate consumes the finished tree and destroys it, which means a tree can be evaluated once.
 * The last test calls the per-node weight function directly and therefore does its own clean-up.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace BlendTreeWeightsTests
{
using namespace Morvane::animation;

// A tree assembled at run time on the heap, freed by the tree's own destroy functions (so the
// sanitizers see every block go back).
class TreeBuilder
{
public:
    // Tree, input, output and workspace are all allocated from this heap and must be given back to
    // the same one, so the builder has to outlive the tree it made.
    Morvane::memory::HeapAllocator heap{kMemAnimation};

    // Copies the values byte for byte, so T must be trivially copyable. An empty vector gives
    // null, which is how a leaf ends up with a child count of 0 and no index array.
    template<class T>
    T* Array(const std::vector<T>& values)
    {
        if (values.empty())
            return nullptr;
        T* array = heap.AllocateArray<T>(values.size(), 4);
        memcpy(static_cast<void*>(array), values.data(), values.size() * sizeof(T));
        return array;
    }
    // The node's index in the tree is the number of nodes made before it. The event ids 11 and 12
    // are the ones Parameters gives to x and y, so every node built here blends on those two.
    BlendTreeNodeConstant* Node(uint32_t type, const std::vector<uint32_t>& children)
    {
        BlendTreeNodeConstant* node = new (heap.Allocate(sizeof(BlendTreeNodeConstant), 8)) BlendTreeNodeConstant;
        node->blendType = type;
        node->blendEventID = 11;
        node->blendEventYID = 12;
        node->childCount = uint32_t(children.size());
        node->childIndices.Set(Array(children));
        nodes.push_back(node);
        return node;
    }
    // A node without children acts as a leaf whatever its blend type. The value 100 + clip lets
    // Evaluate check that an output entry carries the clip index and leaf value of the same node.
    BlendTreeNodeConstant* Leaf(uint32_t clip)
    {
        BlendTreeNodeConstant* node = Node(kBlendTree1d, {});
        node->clipIndex = clip;
        node->leafValue = 100 + clip;
        return node;
    }
    // The number of thresholds is stored on its own and need not match the child count; the
    // damaged-tree test relies on that.
    void Thresholds(BlendTreeNodeConstant* node, const std::vector<float>& values)
    {
        Blend1dData* data = new (heap.Allocate(sizeof(Blend1dData), 8)) Blend1dData;
        data->thresholdCount = uint32_t(values.size());
        data->thresholds.Set(Array(values));
        node->blend1dData.Set(data);
    }
    // Positions with the pair tables the freeform methods read: cartesian pairs p_j - p_i over
    // their squared length, directional pairs (angle, magnitude) differences; every child a
    // neighbour of every other.
    void Positions(BlendTreeNodeConstant* node, const std::vector<float2>& p, bool directional)
    {
        const uint32_t n = uint32_t(p.size());
        std::vector<float> magnitudes;
        std::vector<float2> pairs(size_t(n) * n, float2{0, 0});
        std::vector<float> factors(size_t(n) * n, 0.0f);
        for (const float2& v : p)
            magnitudes.push_back(std::sqrt(v.x * v.x + v.y * v.y));
        for (uint32_t i = 0; i < n; ++i)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                float2 d{p[j].x - p[i].x, p[j].y - p[i].y};
                // Here a pair is (angle difference, magnitude difference). For i at (1, 0) and j
                // at (0, 1) it is (pi/2, 0). A child at the origin has magnitude 0 and takes angle
                // 0 from atan2.
                if (directional)
                    d = float2{std::atan2(p[j].y, p[j].x) - std::atan2(p[i].y, p[i].x), magnitudes[j] - magnitudes[i]};
                const float length2 = d.x * d.x + d.y * d.y;
                pairs[size_t(j) * n + i] = d;
                // The slot is row j, column i. With cartesian children at (0, 0) and (2, 0) the
                // pair is (2, 0), its squared length 4 and its factor 0.25. A zero length, on the
                // diagonal or for two children in one place, gets factor 0, which avoids a
                // division by zero.
                factors[size_t(j) * n + i] = length2 > 0 ? (directional ? 1.0f : 1.0f / length2) : 0.0f;
            }
        }
        Blend2dData* data = new (heap.Allocate(sizeof(Blend2dData), 8)) Blend2dData;
        data->positionCount = n;
        data->positions.Set(Array(p));
        data->magnitudeCount = n;
        data->magnitudes.Set(Array(magnitudes));
        data->pairVectorCount = data->pairFactorCount = n * n;
        data->pairVectors.Set(Array(pairs));
        data->pairFactors.Set(Array(factors));
        BlendNeighbourList* lists = heap.AllocateArray<BlendNeighbourList>(n, 4);
        for (uint32_t i = 0; i < n; ++i)
        {
            // A child is left out of its own list: with three children, list 1 holds 0 and 2. A
            // single child gets an empty list with a null array.
            std::vector<uint32_t> others;
            for (uint32_t j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(j);
            new (lists + i) BlendNeighbourList;
            lists[i].count = uint32_t(others.size());
            lists[i].children.Set(Array(others));
        }
        data->neighbourListCount = n;
        data->neighbourLists.Set(lists);
        node->blend2dData.Set(data);
    }
    // Ids go with children by position: the first id drives the first child. As with thresholds,
    // the two counts may differ.
    void Direct(BlendTreeNodeConstant* node, const std::vector<uint32_t>& ids, bool normalize)
    {
        BlendDirectData* data = new (heap.Allocate(sizeof(BlendDirectData), 8)) BlendDirectData;
        data->parameterCount = uint32_t(ids.size());
        data->parameterIDs.Set(Array(ids));
        data->normalize = normalize;
        node->blendDirectData.Set(data);
    }
    BlendTreeConstant* Tree()
    {
        BlendTreeConstant* tree = new (heap.Allocate(sizeof(BlendTreeConstant), 8)) BlendTreeConstant;
        // The tree holds an array of pointers to the nodes. Each pointer is constructed in its
        // final place before Set writes to it.
        OffsetPtr<BlendTreeNodeConstant>* array = heap.AllocateArray<OffsetPtr<BlendTreeNodeConstant>>(nodes.size(), 8);
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            new (array + i) OffsetPtr<BlendTreeNodeConstant>;
            array[i].Set(nodes[i]);
        }
        tree->nodeCount = uint32_t(nodes.size());
        tree->nodes.Set(array);
        // The nodes now belong to the tree and are freed with it. Clearing the list also makes the
        // next node index 0 again, so the builder can start another tree.
        nodes.clear();
        return tree;
    }

private:
    std::vector<BlendTreeNodeConstant*> nodes;
};

// Parameters 11 (x), 12 (y), 21 and 22 as floats 0-3.
struct Parameters
{
    Morvane::memory::HeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;

    Parameters(float x, float y, float a = 0, float b = 0)
    {
        constant = CreateValueArrayConstant(kFloatType, 4, heap);
        // These ids are the link to the trees: Node blends on 11 and 12, and the direct nodes in
        // the tests name 21 and 22. Position i here must match position i in the float values
        // copied below.
        const uint32_t ids[4] = {11, 12, 21, 22};
        for (uint32_t i = 0; i < 4; ++i)
            constant->m_ValueArray.Get()[i].m_ID = ids[i];
        values = CreateValueArray(*constant, heap);
        const float v[4] = {x, y, a, b};
        memcpy(values->m_FloatValues.Get(), v, sizeof(v));
    }
    ~Parameters()
    {
        // The values were created from the constant, so they go first.
        DestroyValueArray(values, heap);
        DestroyValueArrayConstant(constant, heap);
    }
};

// Evaluates a tree and gives each clip's weight (0 where it has no entry).
struct Evaluation
{
    std::vector<float> weights;
    float duration;
    // Counts the output entries in use, not the distinct clips: two leaves with the same clip
    // would count twice while their weights add up in one slot.
    uint32_t entries = 0;
};

// Takes over the tree and frees it from the builder's heap, so the caller must not touch it
// afterwards. Clip indices in the tree must be below clips, since they index the weights directly.
// Without constants the evaluation is told there are 0 clips.
Evaluation Evaluate(TreeBuilder& b, BlendTreeConstant* tree, const Parameters& p, uint32_t clips, uint32_t maxLeaves = 8,
                    const ClipMuscleConstant* const* constants = nullptr)
{
    BlendTreeInput* input = CreateBlendTreeInput(p.constant, b.heap);
    // The input only borrows these values. A Parameters temporary in the call lives until the full
    // expression ends, so they stay valid throughout the evaluation.
    input->values = p.values;
    BlendTreeOutput* output = CreateBlendTreeOutput(maxLeaves, b.heap);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(8, b.heap);
    EvaluateBlendTree(*tree, *input, *output, *workspace, constants, constants == nullptr ? 0 : clips);
    Evaluation e{std::vector<float>(clips, 0.0f), output->duration};
    for (uint32_t i = 0; i < output->maxLeaves; ++i)
    {
        const BlendTreeLeaf& leaf = output->entries[i];
        // The loop visits all maxLeaves slots, so an unused slot must be marked with kNoClip;
        // otherwise its index would be taken for a clip.
        if (leaf.clipIndex == BlendTreeNodeConstant::kNoClip)
            continue;
        ++e.entries;
        EXPECT_EQ(leaf.leafValue, 100 + leaf.clipIndex);
        e.weights[leaf.clipIndex] += leaf.weight;
    }
    DestroyBlendTreeWorkspace(workspace, b.heap);
    DestroyBlendTreeOutput(output, b.heap);
    DestroyBlendTreeInput(input, b.heap);
    DestroyBlendTreeConstant(tree, b.heap);
    return e;
}

void ExpectWeights(const Evaluation& e, const std::vector<float>& expected, const char* what)
{
    // A fatal failure returns from this helper, which keeps the loop from reading past the shorter
    // vector.
    ASSERT_EQ(e.weights.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(e.weights[i], expected[i], 1e-5f) << what << " clip " << i;
}

// The root takes index 0, so the leaf for clip i is node 1 + i. Two thresholds give children {1,
// 2} for clips 0 and 1.
BlendTreeConstant* OneDimensional(TreeBuilder& b, const std::vector<float>& thresholds)
{
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i < thresholds.size(); ++i)
        children.push_back(1 + i);
    BlendTreeNodeConstant* root = b.Node(kBlendTree1d, children);
    b.Thresholds(root, thresholds);
    for (uint32_t i = 0; i < thresholds.size(); ++i)
        b.Leaf(i);
    return b.Tree();
}

TEST(BlendTreeWeights, OneDimensionalThresholds)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    // Between two thresholds the weight is linear: x = 0.75 lies halfway from 0.5 to 1, so those
    // two get a half each and the child at 0 gets nothing. Outside the range the nearest end takes
    // all. Two equal thresholds hit exactly give both children 1, so the weights need not sum to
    // 1.
    const Case cases[] = {
        {{0, 1}, 0.25f, {0.75f, 0.25f}}, {{0, 1}, 1.0f, {0, 1}}, {{0, 1}, 7.0f, {0, 1}}, {{0, 1}, -3.0f, {1, 0}},
        {{0, 0.5f, 1}, 0.75f, {0, 0.5f, 0.5f}}, {{0.5f, 0.5f}, 0.5f, {1, 1}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder b;
        const Evaluation e = Evaluate(b, OneDimensional(b, c.thresholds), Parameters(c.x, 0), uint32_t(c.thresholds.size()));
        ExpectWeights(e, c.weights, "1d");
    }
}

// Same numbering as the 1D helper. Only the freeform directional type gets angle and magnitude
// pairs; the others get plain differences.
BlendTreeConstant* TwoDimensional(TreeBuilder& b, uint32_t type, const std::vector<float2>& positions)
{
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i < positions.size(); ++i)
        children.push_back(1 + i);
    BlendTreeNodeConstant* root = b.Node(type, children);
    b.Positions(root, positions, type == kBlendTreeFreeformDirectional2d);
    for (uint32_t i = 0; i < positions.size(); ++i)
        b.Leaf(i);
    return b.Tree();
}

TEST(BlendTreeWeights, TwoDimensionalMethods)
{
    const std::vector<float2> cross = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    struct Case
    {
        const char* what;
        uint32_t type;
        std::vector<float2> positions;
        float x, y;
        std::vector<float> weights;
    };
    // With a centre, (0.25, 0.25) takes 0.25 from each outer child and leaves 0.5 for the centre.
    // In the cartesian case at x = 0.25, child 0 loses the projection onto its pair, 1 - 0.25 =
    // 0.75, and child 1 is 0.75 away from the point, which leaves 0.25.
    const Case cases[] = {
        {"simple at the origin without a centre", kBlendTreeSimpleDirectional2d, cross, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"simple between two", kBlendTreeSimpleDirectional2d, cross, 0.5f, 0.5f, {0.5f, 0.5f, 0, 0}},
        {"simple with a centre", kBlendTreeSimpleDirectional2d, {{0, 0}, {1, 0}, {0, 1}}, 0.25f, 0.25f, {0.5f, 0.25f, 0.25f}},
        // Collinear children span nothing: they get 0 and the remainder is shared.
        {"simple collinear", kBlendTreeSimpleDirectional2d, {{1, 0}, {-1, 0}}, 0, 0.5f, {0.5f, 0.5f}},
        {"cartesian on a child", kBlendTreeFreeformCartesian2d, {{0, 0}, {1, 0}}, 1, 0, {0, 1}},
        {"cartesian between", kBlendTreeFreeformCartesian2d, {{0, 0}, {1, 0}}, 0.25f, 0, {0.75f, 0.25f}},
        {"directional on a child", kBlendTreeFreeformDirectional2d, {{0, 0}, {1, 0}, {0, 1}}, 1, 0, {0, 1, 0}},
        // Two children in one place make a degenerate pair, which limits nothing.
        {"directional degenerate pair", kBlendTreeFreeformDirectional2d, {{1, 0}, {1, 0}}, 1, 0, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder b;
        const Evaluation e = Evaluate(b, TwoDimensional(b, c.type, c.positions), Parameters(c.x, c.y), uint32_t(c.positions.size()));
        ExpectWeights(e, c.weights, c.what);
    }
}

TEST(BlendTreeWeights, DirectBlendingAndNestedNodes)
{
    for (bool normalize : {true, false})
    {
        TreeBuilder b;
        BlendTreeNodeConstant* root = b.Node(kBlendTreeDirect, {1, 2, 3});
        // Parameters holds no value under the third id, so that child is expected to get 0 in both
        // modes and to add nothing to the sum that normalising divides by, 0.8 + 0.6 = 1.4.
        b.Direct(root, {21, 22, 0xFFFFFFFFu}, normalize);
        b.Leaf(0);
        b.Leaf(1);
        b.Leaf(2);
        const Evaluation e = Evaluate(b, b.Tree(), Parameters(0, 0, 0.8f, 0.6f), 3);
        if (normalize)
            ExpectWeights(e, {0.8f / 1.4f, 0.6f / 1.4f, 0}, "normalised");
        else
            ExpectWeights(e, {0.8f, 0.6f, 0}, "as given");
    }
    // A 1D node under a direct node takes its parent's weight.
    TreeBuilder b;
    BlendTreeNodeConstant* root = b.Node(kBlendTreeDirect, {1, 2});
    b.Direct(root, {21, 22}, false);
    // Creation order fixes the numbers: root 0, inner 1, then clips 0, 1 and 2 at nodes 2, 3 and
    // 4. The inner node splits its parent's 0.5 at x = 0.25 into 0.5 * 0.75 = 0.375 and 0.5 * 0.25
    // = 0.125.
    BlendTreeNodeConstant* inner = b.Node(kBlendTree1d, {3, 4});
    b.Thresholds(inner, {0, 1});
    b.Leaf(0);
    b.Leaf(1);
    b.Leaf(2);
    const Evaluation e = Evaluate(b, b.Tree(), Parameters(0.25f, 0, 0.5f, 0.5f), 3);
    ExpectWeights(e, {0.5f, 0.375f, 0.125f}, "nested");
}

TEST(BlendTreeWeights, DurationWeighsClipLengths)
{
    ClipMuscleConstant two, four;
    two.m_StopTime = 2.0f;
    // A start other than 0 shows that length is stop minus start: 5 - 1 = 4, and the blend gives
    // 1.5 + 1 = 2.5. Counting the stop time alone would give 2.75.
    four.m_StartTime = 1.0f;
    four.m_StopTime = 5.0f;
    const ClipMuscleConstant* clips[2] = {&two, &four};
    {
        TreeBuilder b;
        const Evaluation e = Evaluate(b, OneDimensional(b, {0, 1}), Parameters(0.25f, 0), 2, 8, clips);
        EXPECT_NEAR(e.duration, 0.75f * 2.0f + 0.25f * 4.0f, 1e-5f);
    }
    {
        // Every leaf at weight 0.
        TreeBuilder b;
        BlendTreeNodeConstant* root = b.Node(kBlendTreeDirect, {1, 2});
        b.Direct(root, {21, 22}, false);
        b.Leaf(0);
        b.Leaf(1);
        const Evaluation e = Evaluate(b, b.Tree(), Parameters(0, 0, 0, 0), 2, 8, clips);
        // With no weight at all there is nothing to average, so the duration falls back to 1.
        // Leaves at weight 0 take no output entry.
        EXPECT_EQ(e.duration, 1.0f);
        EXPECT_EQ(e.entries, 0u);
    }
    {
        // Weights summing to a half stretch the duration to a whole.
        TreeBuilder b;
        BlendTreeNodeConstant* root = b.Node(kBlendTreeDirect, {1, 2});
        b.Direct(root, {21, 22}, false);
        b.Leaf(0);
        b.Leaf(1);
        const Evaluation e = Evaluate(b, b.Tree(), Parameters(0, 0, 0.5f, 0), 2, 8, clips);
        // Clip 0 adds 0.5 * 2 = 1, and dividing by the weight sum of 0.5 gives back its full
        // length of 2.
        EXPECT_NEAR(e.duration, 2.0f, 1e-5f);
    }
    TreeBuilder b;
    // A tree without nodes also reports a duration of 1. It is allocated from b.heap because
    // Evaluate destroys it there.
    BlendTreeConstant* empty = new (b.heap.Allocate(sizeof(BlendTreeConstant), 8)) BlendTreeConstant;
    EXPECT_EQ(Evaluate(b, empty, Parameters(0, 0), 1).duration, 1.0f);
}

// Indices and counts of a tree are checked: a child outside the node list gets nothing, a child
// beyond its node's thresholds gets nothing, and no entry goes past the output's room.
TEST(BlendTreeWeights, DamagedTreesWriteOnlyWhatTheyDescribe)
{
    {
        TreeBuilder b;
        // Only three nodes exist, so child 99 points nowhere. The ids keep their positions: child
        // 99 uses up 22, and node 2 reads 21, which gives both clips 0.5.
        BlendTreeNodeConstant* root = b.Node(kBlendTreeDirect, {1, 99, 2});
        b.Direct(root, {21, 22, 21}, false);
        b.Leaf(0);
        b.Leaf(1);
        const Evaluation e = Evaluate(b, b.Tree(), Parameters(0, 0, 0.5f, 0.5f), 2);
        ExpectWeights(e, {0.5f, 0.5f}, "child outside the list");
    }
    {
        TreeBuilder b;
        BlendTreeNodeConstant* root = b.Node(kBlendTree1d, {1, 2, 3});
        // Two thresholds for three children: the first two blend as if they were alone, 0.75 and
        // 0.25, and the third gets 0.
        b.Thresholds(root, {0, 1});
        b.Leaf(0);
        b.Leaf(1);
        b.Leaf(2);
        const Evaluation e = Evaluate(b, b.Tree(), Parameters(0.25f, 0), 3);
        ExpectWeights(e, {0.75f, 0.25f, 0}, "child beyond the thresholds");
    }
    {
        TreeBuilder b;
        BlendTreeNodeConstant* root = b.Node(kBlendTreeDirect, {1, 2});
        b.Direct(root, {21}, false);
        b.Leaf(0);
        b.Leaf(1);
        const Evaluation e = Evaluate(b, b.Tree(), Parameters(0, 0, 0.5f, 0.5f), 2, 1);
        EXPECT_EQ(e.entries, 1u);
        ExpectWeights(e, {0.5f, 0}, "one entry of room");
    }
}

TEST(BlendTreeWeights, ClosestChildModeNamesTheTightestOtherChild)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        std::vector<float2> positions;
        float x, y;
        // Expected index of the other child whose pair gives the lowest weight below 1, or -1 when
        // there is none or when a pair weighs 0 or less and excludes the child.
        std::vector<int32_t> closest;
    };
    // Cartesian at (0.9, 0): child 0's pairs weigh 0.1 (child 1) and 0.55 (child 2); child 1's
    // 0.9 (child 0) and 1.1; child 2's 0.45 (child 0), then -0.1 (child 1), which excludes it.
    // Directional at (0, 0.5): child 1 lies on the point, nothing bounds it below its start of 1,
    // and the pair of child 0 with child 1 weighs exactly 0.
    const Case cases[] = {
        {"cartesian on a line", kBlendTreeFreeformCartesian2d, {{0, 0}, {1, 0}, {2, 0}}, 0.9f, 0, {1, 0, -1}},
        {"directional", kBlendTreeFreeformDirectional2d, {{1, 0}, {0, 1}, {-1, 0}}, 0, 0.5f, {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder b;
        BlendTreeConstant* tree = TwoDimensional(b, c.type, c.positions);
        // The root is the first node TwoDimensional makes, so it sits at index 0.
        const BlendTreeNodeConstant& node = *tree->nodes.Get()[0].Get();
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(8, b.heap);
        // The filler 7 is neither a child index used here nor -1, so a slot that still holds 7 was
        // not written. The 5.0 in the weights does the same job: reading 0 afterwards proves that
        // the call stored it.
        std::fill(workspace->closestChildren, workspace->closestChildren + 8, 7);
        float weights[8];
        std::fill(weights, weights + 8, 5.0f);
        ComputeBlendNodeWeights(node, *workspace, weights, c.x, c.y, true);
        for (size_t i = 0; i < c.closest.size(); ++i)
        {
            EXPECT_EQ(workspace->closestChildren[i], c.closest[i]) << c.what << " child " << i;
            EXPECT_EQ(weights[i], 0.0f) << c.what << ": the mode computes no weights";
        }
        EXPECT_EQ(workspace->closestChildren[c.closest.size()], 7) << c.what << ": only the node's children";

        // The evaluation keeps the mode off: the weights come out as before.
        ComputeBlendNodeWeights(node, *workspace, weights, c.x, c.y);
        float sum = 0;
        for (size_t i = 0; i < c.closest.size(); ++i)
            sum += weights[i];
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << c.what;
        // This tree never went through Evaluate, so it and the workspace are released here, while
        // the builder's heap still exists.
        DestroyBlendTreeWorkspace(workspace, b.heap);
        DestroyBlendTreeConstant(tree, b.heap);
    }
}
} // namespace BlendTreeWeightsTests
