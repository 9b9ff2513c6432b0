#include "Runtime/Animation/Morvane/BlendTree.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace Morvane::animation
{
namespace
{
constexpr float kInversePi = 0.31830987f;

template<class T>
T* NewRecord(RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), 8);
    return memory == nullptr ? nullptr : new (memory) T;
}

template<class T>
T* ZeroedArray(uint32_t count, RuntimeBaseAllocator& allocator, bool zero = true)
{
    T* array = allocator.AllocateArray<T>(count, 4);
    if (array != nullptr && zero)
        memset(static_cast<void*>(array), 0, size_t(count) * sizeof(T));
    return array;
}

void Free(RuntimeBaseAllocator& allocator, void* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}

float Length(float2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Children that the node's data describes and the workspace holds: the others get nothing.
uint32_t UsableChildren(uint32_t childCount, uint32_t dataCount, const BlendTreeWorkspace& workspace)
{
    return std::min({childCount, dataCount, workspace.size});
}

void Weights1d(const Blend1dData& data, uint32_t n, float* weights, float x)
{
    const float* t = data.thresholds.Get();
    x = std::clamp(x, t[0], t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float b = t[i];
        float w;
        if (x >= b)
        {
            if (i + 1 == n)
                w = 1.0f;
            else
            {
                const float d = t[i + 1];
                w = d < x ? 0.0f : (b == d ? 1.0f : (x - d) / (b - d));
            }
        }
        else if (i == 0)
            w = 1.0f;
        else
        {
            const float d = t[i - 1];
            w = x < d ? 0.0f : (b == d ? 1.0f : (x - d) / (b - d));
        }
        weights[i] = w;
    }
}

void WeightsSimpleDirectional(const Blend2dData& data, uint32_t n, float* weights, float x, float y)
{
    const float2* p = data.positions.Get();
    std::fill(weights, weights + n, 0.0f);
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (p[i].x == 0.0f && p[i].y == 0.0f)
            {
                weights[i] = 1.0f;
                return;
            }
        }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, left = -1, right = -1;
    float bestLeft = -100000.0f, bestRight = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (p[i].x == 0.0f && p[i].y == 0.0f)
        {
            if (centre != -1)
            {
                std::fill(weights, weights + n, 0.0f);
                return;
            }
            centre = int32_t(i);
            continue;
        }
        const float length = Length(p[i]);
        const float2 u{p[i].x / length, p[i].y / length};
        const float v = u.x * x + u.y * y;
        const float side = u.x * y - u.y * x;
        if (side > 0.0f)
        {
            if (v > bestLeft)
                bestLeft = v, left = int32_t(i);
        }
        else if (v > bestRight)
            bestRight = v, right = int32_t(i);
    }
    float m = 1.0f;
    if (left != -1 && right != -1)
    {
        const float2 a = p[left], b = p[right];
        const float w = a.x * b.y - a.y * b.x;
        // Collinear children span no area: they take nothing and the rest stays whole.
        if (w != 0.0f)
        {
            float alpha = (b.y * x - b.x * y) / w;
            float beta = (a.x * y - a.y * x) / w;
            m = 1.0f - alpha - beta;
            if (m < 0.0f)
            {
                m = 0.0f;
                const float sum = alpha + beta;
                alpha /= sum;
                beta /= sum;
            }
            else if (m > 1.0f)
            {
                m = 1.0f;
                alpha = beta = 0.0f;
            }
            weights[left] = alpha;
            weights[right] = beta;
        }
    }
    if (centre != -1)
        weights[centre] = m;
    else
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += m / float(n);
    }
}

bool FreeformDataFits(const Blend2dData& data, uint32_t n)
{
    const uint64_t pairs = uint64_t(n) * n;
    return data.magnitudeCount >= n && data.pairVectorCount >= pairs && data.pairFactorCount >= pairs && data.neighbourListCount >= n &&
           !data.magnitudes.IsNull() && !data.pairVectors.IsNull() && !data.pairFactors.IsNull() && !data.neighbourLists.IsNull();
}

void NormalizeWeights(float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(n);
}

// The pair weight (i, j) of the directional method; false for a degenerate pair, which bounds
// nothing.
bool DirectionalPairWeight(const Blend2dData& data, uint32_t n, const float2* offsets, bool atOrigin, uint32_t i, uint32_t j, float& h)
{
    const float2* p = data.positions.Get();
    const float2 pair = data.pairVectors.Get()[size_t(j) * n + i];
    float c = pair.x;
    const float d = pair.y, g = data.pairFactors.Get()[size_t(j) * n + i];
    float e = offsets[i].x;
    const float f = offsets[i].y;
    if (p[i].x == 0.0f && p[i].y == 0.0f)
        c = offsets[j].x;
    else if (p[j].x == 0.0f && p[j].y == 0.0f)
        c = e;
    else if (c == 0.0f)
        e = 0.0f;
    else if (atOrigin)
        e = c;
    const float denominator = d * d + c * c;
    if (denominator == 0.0f)
        return false;
    h = 1.0f - (d * f * g + c * e) / denominator;
    return true;
}

float CartesianPairWeight(const Blend2dData& data, uint32_t n, const float2* offsets, uint32_t i, uint32_t j)
{
    const float2 pair = data.pairVectors.Get()[size_t(j) * n + i];
    return 1.0f - (offsets[i].x * pair.x + offsets[i].y * pair.y) * data.pairFactors.Get()[size_t(j) * n + i];
}

// Closest-child mode of both freeform methods: per child the last other child, over all children
// in order, whose pair weight fell below the running minimum (which starts at start[i]); -1 when
// none did or some pair weight is not positive.
template<class StartWeight, class PairWeight>
void FindClosestChildren(uint32_t n, int32_t* closest, StartWeight startWeight, PairWeight pairWeight)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        float minimum = startWeight(i);
        int32_t found = -1;
        for (uint32_t j = 0; j < n; ++j)
        {
            float h;
            if (j == i || !pairWeight(i, j, h))
                continue;
            if (h <= 0.0f)
            {
                found = -1;
                break;
            }
            if (h < minimum)
            {
                minimum = h;
                found = int32_t(j);
            }
        }
        closest[i] = found;
    }
}

void WeightsFreeformDirectional(const Blend2dData& data, uint32_t n, BlendTreeWorkspace& workspace, float* weights, float x, float y,
                                bool closestChildMode)
{
    const float2* p = data.positions.Get();
    const float* magnitudes = data.magnitudes.Get();
    const BlendNeighbourList* neighbours = data.neighbourLists.Get();
    float2* offsets = workspace.offsets;
    const float l = std::sqrt(x * x + y * y);
    const bool atOrigin = x == 0.0f && y == 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        if (!atOrigin && !(p[i].x == 0.0f && p[i].y == 0.0f))
        {
            const float cosine = std::clamp((p[i].x * x + p[i].y * y) / (Length(p[i]) * l), -1.0f, 1.0f);
            angle = std::acos(cosine);
            if (p[i].x * y - p[i].y * x < 0.0f)
                angle = -angle;
        }
        offsets[i] = float2{angle, l - magnitudes[i]};
    }
    if (closestChildMode)
    {
        FindClosestChildren(
            n, workspace.closestChildren, [&](uint32_t i) { return 1.0f - std::fabs(offsets[i].x) * kInversePi; },
            [&](uint32_t i, uint32_t j, float& h) { return DirectionalPairWeight(data, n, offsets, atOrigin, i, j, h); });
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f - std::fabs(offsets[i].x) * kInversePi;
        const uint32_t count = neighbours[i].count;
        const uint32_t* list = neighbours[i].children.Get();
        for (uint32_t k = 0; list != nullptr && k < count; ++k)
        {
            const uint32_t j = list[k];
            float h;
            if (j >= n || !DirectionalPairWeight(data, n, offsets, atOrigin, i, j, h))
                continue;
            if (h <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    NormalizeWeights(weights, n);
}

void WeightsFreeformCartesian(const Blend2dData& data, uint32_t n, BlendTreeWorkspace& workspace, float* weights, float x, float y,
                              bool closestChildMode)
{
    const float2* p = data.positions.Get();
    const BlendNeighbourList* neighbours = data.neighbourLists.Get();
    float2* offsets = workspace.offsets;
    for (uint32_t i = 0; i < n; ++i)
        offsets[i] = float2{x - p[i].x, y - p[i].y};
    if (closestChildMode)
    {
        FindClosestChildren(
            n, workspace.closestChildren, [](uint32_t) { return 1.0f; },
            [&](uint32_t i, uint32_t j, float& h) {
                h = CartesianPairWeight(data, n, offsets, i, j);
                return true;
            });
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f;
        const uint32_t count = neighbours[i].count;
        const uint32_t* list = neighbours[i].children.Get();
        for (uint32_t k = 0; list != nullptr && k < count; ++k)
        {
            const uint32_t j = list[k];
            if (j >= n || j == i)
                continue;
            const float h = CartesianPairWeight(data, n, offsets, i, j);
            if (h < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    NormalizeWeights(weights, n);
}

// The float value of a declared parameter.
bool FindParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    if (input.parameters == nullptr || input.values == nullptr)
        return false;
    const int32_t entry = FindValueIndex(input.parameters, id);
    if (entry < 0)
        return false;
    const uint32_t index = input.parameters->m_ValueArray.Get()[entry].m_Index;
    if (index >= input.values->m_FloatCount || input.values->m_FloatValues.IsNull())
        return false;
    value = input.values->m_FloatValues.Get()[index];
    return true;
}
} // namespace

BlendTreeInput* CreateBlendTreeInput(const ValueArrayConstant* parameters, RuntimeBaseAllocator& allocator)
{
    BlendTreeInput* input = NewRecord<BlendTreeInput>(allocator);
    if (input != nullptr)
        input->parameters = parameters;
    return input;
}

void DestroyBlendTreeInput(BlendTreeInput* input, RuntimeBaseAllocator& allocator)
{
    Free(allocator, input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxLeaves, RuntimeBaseAllocator& allocator)
{
    BlendTreeOutput* output = NewRecord<BlendTreeOutput>(allocator);
    if (output == nullptr || maxLeaves == 0)
        return output;
    output->entries = ZeroedArray<BlendTreeLeaf>(maxLeaves, allocator);
    if (output->entries == nullptr)
    {
        Free(allocator, output);
        return nullptr;
    }
    for (uint32_t i = 0; i < maxLeaves; ++i)
        output->entries[i].reciprocalFactor = 1.0f;
    output->maxLeaves = maxLeaves;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    Free(allocator, output->entries);
    Free(allocator, output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t size, RuntimeBaseAllocator& allocator)
{
    BlendTreeWorkspace* workspace = NewRecord<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr || size == 0)
        return workspace;
    workspace->nodeWeights = ZeroedArray<float>(size, allocator);
    workspace->childWeights = ZeroedArray<float>(size, allocator);
    workspace->closestChildren = ZeroedArray<int32_t>(size, allocator);
    workspace->offsets = ZeroedArray<float2>(size, allocator, false);
    if (workspace->nodeWeights == nullptr || workspace->childWeights == nullptr || workspace->closestChildren == nullptr || workspace->offsets == nullptr)
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        return nullptr;
    }
    workspace->size = size;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    Free(allocator, workspace->nodeWeights);
    Free(allocator, workspace->childWeights);
    Free(allocator, workspace->closestChildren);
    Free(allocator, workspace->offsets);
    Free(allocator, workspace);
}

void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, RuntimeBaseAllocator& allocator)
{
    if (node == nullptr)
        return;
    Free(allocator, node->childIndices.Get());
    if (Blend1dData* data = node->blend1dData.Get())
    {
        Free(allocator, data->thresholds.Get());
        Free(allocator, data);
    }
    if (Blend2dData* data = node->blend2dData.Get())
    {
        Free(allocator, data->positions.Get());
        Free(allocator, data->magnitudes.Get());
        Free(allocator, data->pairVectors.Get());
        Free(allocator, data->pairFactors.Get());
        if (BlendNeighbourList* lists = data->neighbourLists.Get())
        {
            for (uint32_t i = 0; i < data->neighbourListCount; ++i)
                Free(allocator, lists[i].children.Get());
            Free(allocator, lists);
        }
        Free(allocator, data);
    }
    if (BlendDirectData* data = node->blendDirectData.Get())
    {
        Free(allocator, data->parameterIDs.Get());
        Free(allocator, data);
    }
    Free(allocator, node);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, RuntimeBaseAllocator& allocator)
{
    if (tree == nullptr)
        return;
    if (OffsetPtr<BlendTreeNodeConstant>* nodes = tree->nodes.Get())
    {
        for (uint32_t i = 0; i < tree->nodeCount; ++i)
            DestroyBlendTreeNodeConstant(nodes[i].Get(), allocator);
        Free(allocator, nodes);
    }
    Free(allocator, tree);
}

void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y,
                             bool closestChildMode)
{
    const uint32_t children = std::min(node.childCount, workspace.size);
    std::fill(childWeights, childWeights + children, 0.0f);
    if (closestChildMode)
        std::fill(workspace.closestChildren, workspace.closestChildren + children, -1);
    switch (node.blendType)
    {
        case kBlendTree1d:
        {
            const Blend1dData* data = node.blend1dData.Get();
            const uint32_t n = data == nullptr || data->thresholds.IsNull() ? 0 : UsableChildren(node.childCount, data->thresholdCount, workspace);
            if (n != 0)
                Weights1d(*data, n, childWeights, x);
            break;
        }
        case kBlendTreeSimpleDirectional2d:
        case kBlendTreeFreeformDirectional2d:
        case kBlendTreeFreeformCartesian2d:
        {
            const Blend2dData* data = node.blend2dData.Get();
            const uint32_t n = data == nullptr || data->positions.IsNull() ? 0 : UsableChildren(node.childCount, data->positionCount, workspace);
            if (n == 0)
                break;
            if (node.blendType == kBlendTreeSimpleDirectional2d)
                WeightsSimpleDirectional(*data, n, childWeights, x, y);
            else if (FreeformDataFits(*data, n))
            {
                if (node.blendType == kBlendTreeFreeformDirectional2d)
                    WeightsFreeformDirectional(*data, n, workspace, childWeights, x, y, closestChildMode);
                else
                    WeightsFreeformCartesian(*data, n, workspace, childWeights, x, y, closestChildMode);
            }
            break;
        }
        default:
            break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const ClipMuscleConstant* const* clips, uint32_t clipCount)
{
    for (uint32_t i = 0; i < output.maxLeaves; ++i)
        output.entries[i].clipIndex = BlendTreeNodeConstant::kNoClip;
    output.duration = 0.0f;
    const OffsetPtr<BlendTreeNodeConstant>* nodes = tree.nodes.Get();
    const uint32_t nodeCount = nodes == nullptr ? 0 : tree.nodeCount;
    if (nodeCount == 0)
    {
        output.duration = 1.0f;
        return;
    }
    float* nodeWeights = workspace.nodeWeights;
    float* childWeights = workspace.childWeights;
    // Weights are kept for the nodes the workspace holds; the others weigh nothing.
    const uint32_t weighted = std::min(nodeCount, workspace.size);
    std::fill(nodeWeights, nodeWeights + weighted, 0.0f);
    if (weighted != 0)
        nodeWeights[0] = 1.0f;
    uint32_t written = 0, ordinal = 0;
    float sum = 0.0f;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = nodes[i].Get();
        if (node == nullptr)
            continue;
        const float weight = i < weighted ? nodeWeights[i] : 0.0f;
        if (node->clipIndex != BlendTreeNodeConstant::kNoClip)
        {
            if (weight > 0.0f && written < output.maxLeaves)
            {
                const float k = node->clipFactor;
                BlendTreeLeaf& leaf = output.entries[written++];
                leaf.weight = weight;
                leaf.clipIndex = node->clipIndex;
                leaf.reciprocalFactor = k == 0.0f ? 1.0f : 1.0f / k;
                leaf.leafFlag = node->leafFlag;
                leaf.leafValue = node->leafValue;
                leaf.leafOrdinal = ordinal;
                const ClipMuscleConstant* clip = clips != nullptr && node->clipIndex < clipCount ? clips[node->clipIndex] : nullptr;
                const float length = clip == nullptr ? 0.0f : clip->m_StopTime - clip->m_StartTime;
                output.duration += std::fabs(length * k) * weight;
                sum += weight;
            }
            ++ordinal;
            continue;
        }
        const uint32_t* childIndices = node->childIndices.Get();
        const uint32_t children = childIndices == nullptr ? 0 : std::min(node->childCount, workspace.size);
        if (children == 0)
            continue;
        float x = 0.0f, y = 0.0f;
        // A node whose parameters are not declared gives its children nothing.
        std::fill(childWeights, childWeights + children, 0.0f);
        switch (node->blendType)
        {
            case kBlendTree1d:
                if (FindParameter(input, node->blendEventID, x))
                    ComputeBlendNodeWeights(*node, workspace, childWeights, x, 0.0f);
                break;
            case kBlendTreeSimpleDirectional2d:
            case kBlendTreeFreeformDirectional2d:
            case kBlendTreeFreeformCartesian2d:
                if (FindParameter(input, node->blendEventID, x) && FindParameter(input, node->blendEventYID, y))
                    ComputeBlendNodeWeights(*node, workspace, childWeights, x, y);
                break;
            case kBlendTreeDirect:
            {
                const BlendDirectData* data = node->blendDirectData.Get();
                const uint32_t* ids = data == nullptr ? nullptr : data->parameterIDs.Get();
                const uint32_t described = ids == nullptr ? 0 : data->parameterCount;
                float total = 0.0f;
                for (uint32_t k = 0; k < children; ++k)
                {
                    float e = 0.0f;
                    if (k < described && ids[k] != 0xFFFFFFFFu)
                        FindParameter(input, ids[k], e);
                    childWeights[k] = std::max(e, 0.0f);
                    total += e;
                }
                if (total > 1.0f && data != nullptr && data->normalize)
                {
                    for (uint32_t k = 0; k < children; ++k)
                        childWeights[k] /= total;
                }
                break;
            }
            default:
                break;
        }
        for (uint32_t k = 0; k < children; ++k)
        {
            // A child outside the node list (or not after its parent) gets nothing.
            const uint32_t child = childIndices[k];
            if (child > i && child < weighted)
                nodeWeights[child] = childWeights[k] * weight;
        }
    }
    if (sum == 0.0f)
        output.duration = 1.0f;
    else if (sum < 1.0f)
        output.duration /= sum;
}
} // namespace Morvane::animation
