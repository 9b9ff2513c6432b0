/*
 * Makes skeletons, poses and value-array constants whose contents follow from the arguments alone.
 * MakeChain and MakeRandomTree only choose parents and leave the building to MakeSkeleton, without
 * axes. Random values come from a Sequence started afresh from the seed in each call, so the
 * number and order of draws are part of the result.
 */
#include "Runtime/Animation/Tests/Support/RigBuilders.h"
#include <cmath>
#include "Runtime/Animation/Morvane/Memory.h"

namespace sk = Morvane::skeleton;
using Morvane::math::xform;

namespace
{
// A small linear congruential sequence: the same numbers on every host.
struct Sequence
{
    uint32_t state;
    float Next()
    {
        // Relies on unsigned arithmetic wrapping at 32 bits.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result is at least 0 and below 1. Seed 0
        // first gives 3960563 / 16777216, about 0.236.
        return float(state >> 8) / float(1u << 24);
    }
    float Between(float low, float high) { return low + (high - low) * Next(); }
};
} // namespace

namespace RigBuilders
{
sk::Skeleton* MakeSkeleton(const std::vector<int32_t>& parents, uint32_t axesCount, RuntimeBaseAllocator& allocator)
{
    sk::Skeleton* skeleton = sk::CreateSkeleton(uint32_t(parents.size()), axesCount, allocator);
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        skeleton->m_Node.Get()[i].m_ParentId = parents[i];
        skeleton->m_ID.Get()[i] = 1000 + i;
    }
    return skeleton;
}

sk::Skeleton* MakeChain(uint32_t count, RuntimeBaseAllocator& allocator)
{
    std::vector<int32_t> parents(count);
    // The conversion comes before the subtraction, so node 0 gets -1, the mark of a root.
    for (uint32_t i = 0; i < count; ++i)
        parents[i] = int32_t(i) - 1;
    return MakeSkeleton(parents, 0, allocator);
}

sk::Skeleton* MakeRandomTree(uint32_t count, uint32_t seed, RuntimeBaseAllocator& allocator)
{
    Sequence random{seed};
    std::vector<int32_t> parents(count);
    // Scaling by i and truncating picks an earlier node: for i = 4, a draw of 0.6 gives 2.4 and so
    // parent 2. The root takes no draw.
    for (uint32_t i = 0; i < count; ++i)
        parents[i] = i == 0 ? -1 : int32_t(random.Next() * float(i)) % int32_t(i);
    return MakeSkeleton(parents, 0, allocator);
}

sk::SkeletonPose* MakeRandomPose(const sk::Skeleton& skeleton, uint32_t seed, RuntimeBaseAllocator& allocator)
{
    Sequence random{seed};
    sk::SkeletonPose* pose = sk::CreateSkeletonPose(skeleton, allocator);
    for (uint32_t i = 0; i < pose->m_Count; ++i)
    {
        xform& x = pose->m_X.Get()[i];
        // Braced lists are evaluated from left to right, which fixes which draw goes to which
        // component.
        x.t = {random.Between(-2, 2), random.Between(-2, 2), random.Between(-2, 2), 0};
        // The last component is at least 0.2, so the length below cannot be zero.
        float q[4] = {random.Between(-1, 1), random.Between(-1, 1), random.Between(-1, 1), random.Between(0.2f, 1)};
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        x.q = {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
        x.s = {random.Between(0.5f, 1.5f), random.Between(0.5f, 1.5f), random.Between(0.5f, 1.5f), 1};
    }
    return pose;
}
Morvane::animation::ValueArrayConstant* MakeValueArrayConstant(const std::vector<uint32_t>& types, RuntimeBaseAllocator& allocator)
{
    using namespace Morvane::animation;
    ValueArrayConstant* constant = CreateValueArrayConstant(kLastType, uint32_t(types.size()), allocator);
    uint32_t next[16] = {};
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        const uint32_t type = types[i];
        // Triggers are counted with the bools but keep their own type in the entry: types 4, 9, 4
        // get indices 0, 1, 2.
        const uint32_t array = type == kTriggerType ? uint32_t(kBoolType) : type;
        // Types of 16 and above have no counter and get index 0.
        constant->m_ValueArray.Get()[i] = ValueConstant{100 + i, type, array < 16 ? next[array]++ : 0};
    }
    return constant;
}
} // namespace RigBuilders
