#pragma once
// Small rigs for the animation tests: skeletons of n nodes with chosen parents and axes, poses
// over them and value-array constants of given kinds, carved from the caller's allocator.
// Deterministic for a given seed.
#include <cstdint>
#include <vector>
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

class RuntimeBaseAllocator;

namespace RigBuilders
{
// A skeleton whose node i has parents[i] as its parent, ID 1000 + i and no axes; axesCount
// default axes records.
Morvane::skeleton::Skeleton* MakeSkeleton(const std::vector<int32_t>& parents, uint32_t axesCount, RuntimeBaseAllocator& allocator);
// A chain: node i's parent is i - 1.
Morvane::skeleton::Skeleton* MakeChain(uint32_t count, RuntimeBaseAllocator& allocator);
// A random tree of count nodes (each parent below its child), from seed.
Morvane::skeleton::Skeleton* MakeRandomTree(uint32_t count, uint32_t seed, RuntimeBaseAllocator& allocator);
// A pose over the skeleton with random translations, unit rotations and positive scales near 1.
Morvane::skeleton::SkeletonPose* MakeRandomPose(const Morvane::skeleton::Skeleton& skeleton, uint32_t seed, RuntimeBaseAllocator& allocator);
// A value-array constant with one entry per type given: ID 100 + entry number, and each entry's
// index the count of earlier entries of its array (4 and 9 share the bools).
Morvane::animation::ValueArrayConstant* MakeValueArrayConstant(const std::vector<uint32_t>& types, RuntimeBaseAllocator& allocator);
} // namespace RigBuilders
