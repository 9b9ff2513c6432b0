#pragma once
// Blend trees: a read-only flat list of nodes (parents before children) whose leaves name clips and
// whose inner nodes blend their children one-dimensionally, in one of three two-dimensional ways or
// directly from parameters. The evaluation turns the controller's parameter values into one weight
// per leaf clip and the weighted duration. The constant is shared; input, output and workspace
// belong to one evaluating state (any thread, one evaluation at a time, no allocation). Indices
// and counts of the records are checked before they are followed.
#include <cstdint>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace Morvane::animation
{
struct ValueArrayConstant;
struct ValueArray;
struct ClipMuscleConstant;

struct float2
{
    float x, y;
};

enum BlendTreeType : uint32_t
{
    kBlendTree1d = 0,
    kBlendTreeSimpleDirectional2d = 1,
    kBlendTreeFreeformDirectional2d = 2,
    kBlendTreeFreeformCartesian2d = 3,
    kBlendTreeDirect = 4
};

struct Blend1dData
{
    uint32_t thresholdCount = 0;
    OffsetPtr<float> thresholds;
};

struct BlendNeighbourList
{
    uint32_t count = 0;
    OffsetPtr<uint32_t> children;
};

struct Blend2dData
{
    uint32_t positionCount = 0;
    OffsetPtr<float2> positions;
    uint32_t magnitudeCount = 0;
    OffsetPtr<float> magnitudes;
    uint32_t pairVectorCount = 0;
    OffsetPtr<float2> pairVectors;
    uint32_t pairFactorCount = 0;
    OffsetPtr<float> pairFactors;
    uint32_t neighbourListCount = 0;
    OffsetPtr<BlendNeighbourList> neighbourLists;
};

struct BlendDirectData
{
    uint32_t parameterCount = 0;
    OffsetPtr<uint32_t> parameterIDs;
    bool normalize = false;
};

struct BlendTreeNodeConstant
{
    static constexpr uint32_t kNoClip = 0xFFFFFFFFu;

    uint32_t blendType = kBlendTree1d;
    uint32_t blendEventID = 0;
    uint32_t blendEventYID = 0;
    uint32_t childCount = 0;
    OffsetPtr<uint32_t> childIndices;
    OffsetPtr<Blend1dData> blend1dData;
    OffsetPtr<Blend2dData> blend2dData;
    OffsetPtr<BlendDirectData> blendDirectData;
    uint32_t clipIndex = kNoClip;
    float clipFactor = 1.0f;
    uint32_t leafValue = 0;
    bool leafFlag = false;
};

struct BlendTreeConstant
{
    uint32_t nodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> nodes;
};

struct BlendTreeInput
{
    const ValueArrayConstant* parameters = nullptr;
    const ValueArray* values = nullptr;
};

struct BlendTreeLeaf
{
    float weight;
    uint32_t clipIndex;
    float reciprocalFactor;
    bool leafFlag;
    uint8_t padding[3];
    uint32_t leafValue;
    uint32_t leafOrdinal;
};
static_assert(sizeof(BlendTreeLeaf) == 24);

struct BlendTreeOutput
{
    BlendTreeLeaf* entries = nullptr;
    uint32_t maxLeaves = 0;
    float duration = 0;
};

// Arrays of size entries: the evaluation also keeps one weight per node here, so the size is the
// larger of the tree's node count and its largest child count.
struct BlendTreeWorkspace
{
    uint32_t size = 0;
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    int32_t* closestChildren = nullptr;
    float2* offsets = nullptr;
};

BlendTreeInput* CreateBlendTreeInput(const ValueArrayConstant* parameters, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, RuntimeBaseAllocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxLeaves, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t size, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator);
// Frees a tree assembled at run time from the same allocator, nested arrays first.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeConstant(BlendTreeConstant* tree, RuntimeBaseAllocator& allocator);

// The weights of one inner node's children at (x, y) into childWeights (childCount entries). In
// closest-child mode the freeform methods compute no weights (they stay 0) and give each child
// the workspace's closest-child entry instead: the other child whose pair weight bounds it most
// tightly, or -1 when none bounds it or some pair excludes it.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y,
                             bool closestChildMode = false);
// The leaf weights and the weighted duration; clips[i] is the constant of the controller's clip i.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const ClipMuscleConstant* const* clips, uint32_t clipCount);
} // namespace Morvane::animation
