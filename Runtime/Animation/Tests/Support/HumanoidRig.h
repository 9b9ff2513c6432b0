#pragma once
// A humanoid rig built in code for the animation tests: a root node and the 25 human bones in a
// T-pose facing +z (left on -x, the body's right along +x), three fingers of three phalanges on each hand (thumb, index,
// little), joint frames whose x axis runs along each bone with limits and lengths, the Human
// that maps it and an avatar constant over the same skeleton. Bones may be left unmapped to make a
// rig that lacks them. Carved from the caller's allocator; deterministic.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/Human.h"

class RuntimeBaseAllocator;

namespace HumanoidRig
{
struct Rig
{
    Morvane::skeleton::Skeleton* skeleton = nullptr;
    // Local T-pose, also the Human's reference pose.
    Morvane::skeleton::SkeletonPose* tPose = nullptr;
    Morvane::human::Human* human = nullptr;
    Morvane::animation::AvatarConstant* avatar = nullptr;

    // The skeleton node of a human bone in the full rig (whether mapped or not).
    static int32_t NodeOfBone(int32_t bone);
    // The node of phalange p of finger f (0 thumb, 1 index, 4 little) on the side (0 left).
    static int32_t NodeOfPhalange(int32_t side, int32_t finger, int32_t phalange);
    static constexpr int32_t kNodeCount = 1 + 25 + 18;
};

// The rig's transforms for the data builder: node 0 is "Rig", node 1 + b the human bone b's name,
// the phalanges "LeftThumb1" to "RightLittle3"; a node's path is its names below the root.
std::string NodeName(int32_t node);
std::string NodePath(int32_t node);
int32_t ParentOf(int32_t node);
// The T-pose position of a node below its parent (what Make gives its local pose).
Morvane::math::float3 LocalPosition(int32_t node);
// The rig as a prefab source: the nodes as game objects with their T-pose positions, children in
// node order; components, where given, gives a node's "components" array (empty for none).
std::string PrefabSource(const std::function<std::string(int32_t node)>& components = {});
// An avatar source over that prefab mapping each human bone to its node with kLimitMin/kLimitMax
// (degrees) on every axis, bones in missingBones left out.
std::string AvatarSource(const char* prefabPath, std::initializer_list<int32_t> missingBones = {});
constexpr float kLimitMin[3] = {-40.0f, -35.0f, -70.0f};
constexpr float kLimitMax[3] = {40.0f, 35.0f, 70.0f};

// missingBones are left unmapped (their m_HumanBoneIndex -1).
Rig Make(RuntimeBaseAllocator& allocator, std::initializer_list<int32_t> missingBones = {});
// Scratch poses over the rig's skeleton.
Morvane::skeleton::SkeletonPose* MakePose(const Rig& rig, RuntimeBaseAllocator& allocator);
} // namespace HumanoidRig
