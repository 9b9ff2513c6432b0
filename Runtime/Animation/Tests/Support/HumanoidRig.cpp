/*
 * Describes one humanoid rig and gives it out in two forms: as runtime records through Make, and
 * as source text through PrefabSource and AvatarSource. Both forms draw on kBones and on the same
 * node numbering, 0 for the root, 1 to 25 for the human bones and 26 to 43 for the phalanges, so
 * their hierarchy and positions agree. NodeName, ParentOf and LocalPosition work out their answers
 * from the node number alone and need no Rig. A change to the numbering has to be made in all of
 * these functions together.
 */
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include <cmath>
#include <cstdio>
#include <vector>
#include "Runtime/Animation/Morvane/Memory.h"

namespace sk = Morvane::skeleton;
namespace human = Morvane::human;
using Morvane::math::float3;
using Morvane::math::float4;

namespace
{
// Sine and cosine of 45 degrees, which makes the frames using it quarter turns. It has to stay
// above them, and they above kBones, because constants computed at start-up are initialised in the
// order they are declared.
const float kHalf = std::sqrt(0.5f);
// Joint frames that turn a bone's x axis onto its direction in the T-pose.
const float4 kAlongX = {0, 0, 0, 1};
// A half turn about y, which takes +x to -x.
const float4 kAlongMinusX = {0, 1, 0, 0};
const float4 kAlongY = {0, 0, kHalf, kHalf};
const float4 kAlongMinusY = {0, 0, -kHalf, kHalf};
// A quarter turn of -90 degrees about y; the negative sign is what sends +x to +z and not to -z.
const float4 kAlongZ = {0, -kHalf, 0, kHalf};

// A row's place in kBones must equal its bone number: ParentOf and LocalPosition look up
// kBones[node - 1], while Make goes by the bone field. Parents also have to come before their
// children, which PrefabSource relies on.
struct BoneRow
{
    int32_t bone;
    int32_t parentBone; // -1: the root node
    // Relative to the parent bone. Down a leg the heights add up to 1.0 - 0.05 - 0.45 - 0.45 -
    // 0.05 = 0, so the toes are level with the root node.
    float3 t;           // local position in the T-pose
    float4 frame;       // post rotation of its axes
    // Along the arms, the legs and the spine this equals the offset of the next bone, as with 0.45
    // for the upper leg, so the two change together. The foot is an exception: its 0.16 is longer
    // than the way to the toes.
    float length;
};

// Node 1 + b is human bone b.
const BoneRow kBones[25] = {
    {human::kHips, -1, {0, 1.0f, 0, 0}, kAlongY, 0.1f},
    {human::kLeftUpperLeg, human::kHips, {-0.1f, -0.05f, 0, 0}, kAlongMinusY, 0.45f},
    {human::kRightUpperLeg, human::kHips, {0.1f, -0.05f, 0, 0}, kAlongMinusY, 0.45f},
    {human::kLeftLowerLeg, human::kLeftUpperLeg, {0, -0.45f, 0, 0}, kAlongMinusY, 0.45f},
    {human::kRightLowerLeg, human::kRightUpperLeg, {0, -0.45f, 0, 0}, kAlongMinusY, 0.45f},
    {human::kLeftFoot, human::kLeftLowerLeg, {0, -0.45f, 0, 0}, kAlongZ, 0.16f},
    {human::kRightFoot, human::kRightLowerLeg, {0, -0.45f, 0, 0}, kAlongZ, 0.16f},
    {human::kSpine, human::kHips, {0, 0.1f, 0, 0}, kAlongY, 0.15f},
    {human::kChest, human::kSpine, {0, 0.15f, 0, 0}, kAlongY, 0.15f},
    {human::kUpperChest, human::kChest, {0, 0.15f, 0, 0}, kAlongY, 0.15f},
    {human::kNeck, human::kUpperChest, {0, 0.15f, 0, 0}, kAlongY, 0.1f},
    {human::kHead, human::kNeck, {0, 0.1f, 0, 0}, kAlongY, 0.2f},
    {human::kLeftShoulder, human::kUpperChest, {-0.05f, 0.1f, 0, 0}, kAlongMinusX, 0.1f},
    {human::kRightShoulder, human::kUpperChest, {0.05f, 0.1f, 0, 0}, kAlongX, 0.1f},
    {human::kLeftUpperArm, human::kLeftShoulder, {-0.1f, 0, 0, 0}, kAlongMinusX, 0.28f},
    {human::kRightUpperArm, human::kRightShoulder, {0.1f, 0, 0, 0}, kAlongX, 0.28f},
    {human::kLeftLowerArm, human::kLeftUpperArm, {-0.28f, 0, 0, 0}, kAlongMinusX, 0.25f},
    {human::kRightLowerArm, human::kRightUpperArm, {0.28f, 0, 0, 0}, kAlongX, 0.25f},
    {human::kLeftHand, human::kLeftLowerArm, {-0.25f, 0, 0, 0}, kAlongMinusX, 0.08f},
    {human::kRightHand, human::kRightLowerArm, {0.25f, 0, 0, 0}, kAlongX, 0.08f},
    {human::kLeftToes, human::kLeftFoot, {0, -0.05f, 0.12f, 0}, kAlongZ, 0.05f},
    {human::kRightToes, human::kRightFoot, {0, -0.05f, 0.12f, 0}, kAlongZ, 0.05f},
    {human::kLeftEye, human::kHead, {-0.03f, 0.08f, 0.08f, 0}, kAlongZ, 0.02f},
    {human::kRightEye, human::kHead, {0.03f, 0.08f, 0.08f, 0}, kAlongZ, 0.02f},
    {human::kJaw, human::kHead, {0, 0.02f, 0.05f, 0}, kAlongZ, 0.08f},
};

// Finger numbers as the hand counts them. The position in this array is the slot used in node
// numbers, so its order has to match both kFingerNames and NodeOfPhalange.
const int32_t kFingers[3] = {0, 1, 4};
const char* const kFingerNames[3] = {"Thumb", "Index", "Little"};

void SetAxes(sk::Axes& axes, const float4& frame, float length)
{
    // Fields not set below keep their default values.
    axes = sk::DefaultAxes();
    // Zero muscles give the T-pose: the joint frame before and after the rotation is the same.
    axes.m_PreQ = frame;
    axes.m_PostQ = frame;
    axes.m_Type = 1;
    // Read as radians, these are about 40, 34 and 69 degrees: near the kLimitMin and kLimitMax
    // that AvatarSource writes but not equal to them, so the two avatars agree only roughly.
    axes.m_Limit.m_Min = {-0.7f, -0.6f, -1.2f, 0};
    axes.m_Limit.m_Max = {0.7f, 0.6f, 1.2f, 0};
    axes.m_Length = length;
}
} // namespace

namespace HumanoidRig
{
int32_t Rig::NodeOfBone(int32_t bone) { return 1 + bone; }
int32_t Rig::NodeOfPhalange(int32_t side, int32_t finger, int32_t phalange)
{
    // Only 0, 1 and 4 are meaningful fingers; other numbers fall into the little finger's slot.
    const int32_t slot = finger == 0 ? 0 : finger == 1 ? 1 : 2;
    // The right little finger's last phalange is 26 + 9 + 6 + 2 = 43, the last of the 44 nodes.
    return 26 + 9 * side + 3 * slot + phalange;
}

Rig Make(RuntimeBaseAllocator& allocator, std::initializer_list<int32_t> missingBones)
{
    Rig rig;
    const uint32_t count = uint32_t(Rig::kNodeCount);
    // One axes record for each node but the root, so a node's record is at node - 1.
    rig.skeleton = sk::CreateSkeleton(count, count - 1, allocator);
    rig.tPose = sk::CreateSkeletonPose(*rig.skeleton, allocator);
    sk::Node* nodes = rig.skeleton->m_Node.Get();
    Morvane::math::xform* pose = rig.tPose->m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
        rig.skeleton->m_ID.Get()[i] = 5000 + i;
    nodes[0] = sk::Node{-1, -1};
    for (const BoneRow& row : kBones)
    {
        const int32_t node = Rig::NodeOfBone(row.bone);
        nodes[node] = sk::Node{row.parentBone < 0 ? 0 : Rig::NodeOfBone(row.parentBone), node - 1};
        // Only the translation is written; the rotation and scale stay as CreateSkeletonPose left
        // them.
        pose[node].t = row.t;
        SetAxes(rig.skeleton->m_AxesArray.Get()[node - 1], row.frame, row.length);
    }
    for (int32_t side = 0; side < 2; ++side)
    {
        for (int32_t f = 0; f < 3; ++f)
        {
            for (int32_t p = 0; p < 3; ++p)
            {
                const int32_t node = Rig::NodeOfPhalange(side, kFingers[f], p);
                nodes[node] = sk::Node{ParentOf(node), node - 1};
                pose[node].t = LocalPosition(node);
                SetAxes(rig.skeleton->m_AxesArray.Get()[node - 1], side == 0 ? kAlongMinusX : kAlongX, 0.03f);
            }
        }
    }

    rig.human = human::Human::CreateForTransfer(&allocator);
    rig.human->m_Skeleton.Set(rig.skeleton);
    rig.human->m_SkeletonPose.Set(rig.tPose);
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
        rig.human->m_HumanBoneIndex[bone] = Rig::NodeOfBone(bone);
    // Runs after the full mapping so that it overrides it. The node itself stays in the skeleton,
    // and its children keep their place.
    for (int32_t bone : missingBones)
        rig.human->m_HumanBoneIndex[bone] = -1;
    for (int32_t side = 0; side < 2; ++side)
    {
        Morvane::hand::Hand* hand = Morvane::hand::Hand::CreateForTransfer(&allocator);
        // The hand's table has room for five fingers, three entries each: the little finger fills
        // 12 to 14, and the entries of fingers 2 and 3 are not touched.
        for (int32_t f = 0; f < 3; ++f)
            for (int32_t p = 0; p < 3; ++p)
                hand->m_HandBoneIndex[3 * kFingers[f] + p] = Rig::NodeOfPhalange(side, kFingers[f], p);
        (side == 0 ? rig.human->m_LeftHand : rig.human->m_RightHand).Set(hand);
    }
    rig.human->m_HasLeftHand = true;
    rig.human->m_HasRightHand = true;
    rig.avatar = Morvane::animation::CreateAvatarConstant(rig.skeleton, rig.tPose, rig.tPose, rig.human, nullptr, -1, Morvane::math::XformIdentity(), allocator);
    return rig;
}

std::string NodeName(int32_t node)
{
    if (node == 0)
        return "Rig";
    if (node <= human::kHumanBoneCount)
        return human::HumanBoneName(node - 1);
    // Node 43 gives phalange 17: side 1, slot 8 / 3 = 2 and number 17 % 3 + 1 = 3, hence
    // "RightLittle3".
    const int32_t phalange = node - Rig::NodeOfPhalange(0, 0, 0);
    const int32_t side = phalange / 9;
    return std::string(side == 0 ? "Left" : "Right") + kFingerNames[(phalange % 9) / 3] + std::to_string(phalange % 3 + 1);
}

int32_t ParentOf(int32_t node)
{
    if (node == 0)
        return -1;
    if (node <= human::kHumanBoneCount)
    {
        const int32_t parentBone = kBones[node - 1].parentBone;
        return parentBone < 0 ? 0 : Rig::NodeOfBone(parentBone);
    }
    const int32_t phalange = node - Rig::NodeOfPhalange(0, 0, 0);
    // The first phalange of a finger hangs from the hand; the other two follow their parent
    // directly in number.
    return phalange % 3 == 0 ? Rig::NodeOfBone(phalange / 9 == 0 ? human::kLeftHand : human::kRightHand) : node - 1;
}

std::string NodePath(int32_t node)
{
    std::string path;
    // Stops before the root, so node 0 has an empty path and the hips' path is just their name.
    for (int32_t n = node; n > 0; n = ParentOf(n))
        path = path.empty() ? NodeName(n) : NodeName(n) + "/" + path;
    return path;
}

float3 LocalPosition(int32_t node)
{
    if (node == 0)
        return float3{0, 0, 0, 0};
    if (node <= human::kHumanBoneCount)
        return kBones[node - 1].t;
    const int32_t phalange = node - Rig::NodeOfPhalange(0, 0, 0);
    const float sign = phalange / 9 == 0 ? -1.0f : 1.0f;
    const int32_t f = (phalange % 9) / 3;
    // Slots 0, 1 and 2 lie at z 0.03, 0 and -0.03, which puts the thumb in front. Later phalanges
    // are 0.03 apart, the length Make gives their axes.
    return phalange % 3 == 0 ? float3{sign * 0.04f, 0, 0.03f * float(1 - f), 0} : float3{sign * 0.03f, 0, 0, 0};
}

std::string PrefabSource(const std::function<std::string(int32_t node)>& components)
{
    // Written depth first with an explicit list: each entry either opens a node or closes one.
    std::string text = "{\"root\": ";
    std::vector<int32_t> pending{0};
    while (!pending.empty())
    {
        const int32_t entry = pending.back();
        pending.pop_back();
        if (entry < 0)
        {
            text += "]}";
            // After a node closes, the top of the list is either its next sibling, which needs a
            // comma, or the parent's own closing mark, which does not.
            if (!pending.empty() && pending.back() >= 0)
                text += ", ";
            continue;
        }
        const float3 t = LocalPosition(entry);
        char position[96];
        // Nine significant digits are enough to read back the same float.
        snprintf(position, sizeof(position), "[%.9g, %.9g, %.9g]", double(t.x), double(t.y), double(t.z));
        const std::string listed = components ? components(entry) : std::string();
        text += "{\"name\": \"" + NodeName(entry) + "\", \"position\": " + position + (listed.empty() ? "" : ", \"components\": " + listed) +
                ", \"children\": [";
        // The closing mark goes in below the children, so it is reached once all of them are
        // written. The children are pushed from the highest number down, so that the lowest is
        // popped first.
        pending.push_back(-1);
        for (int32_t child = Rig::kNodeCount - 1; child > entry; --child)
            if (ParentOf(child) == entry)
                pending.push_back(child);
    }
    return text + "}";
}

std::string AvatarSource(const char* prefabPath, std::initializer_list<int32_t> missingBones)
{
    char limits[128];
    snprintf(limits, sizeof(limits), "\"min\": [%g, %g, %g], \"max\": [%g, %g, %g]", double(kLimitMin[0]), double(kLimitMin[1]),
             double(kLimitMin[2]), double(kLimitMax[0]), double(kLimitMax[1]), double(kLimitMax[2]));
    std::string text = std::string("{\"prefab\": \"") + prefabPath + "\", \"human\": {";
    // Tracks whether a bone has been written, since bone 0 may itself be missing and the comma
    // cannot depend on the number.
    bool first = true;
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        bool missing = false;
        for (int32_t left : missingBones)
            missing = missing || left == bone;
        if (missing)
            continue;
        // A path may run through the node of a missing bone, because PrefabSource still writes
        // that node.
        text += std::string(first ? "" : ", ") + "\"" + human::HumanBoneName(bone) + "\": {\"node\": \"" + NodePath(Rig::NodeOfBone(bone)) +
                "\", " + limits + "}";
        first = false;
    }
    return text + "}}";
}

sk::SkeletonPose* MakePose(const Rig& rig, RuntimeBaseAllocator& allocator)
{
    // Not filled with the T-pose; a caller who wants that copies it from rig.tPose.
    return sk::CreateSkeletonPose(*rig.skeleton, allocator);
}
} // namespace HumanoidRig
