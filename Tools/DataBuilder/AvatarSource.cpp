/*
 * Turns an avatar source and the transforms of its rig into the stored fields of an Avatar.
 * MakeAvatarFields checks the rig's order first, since the helpers index and walk it without
 * checks of their own. ReadHumanBones then resolves bone names and paths to node indices, and
 * BuildConstant makes the skeleton, the poses and, for a humanoid, the human from them. The result
 * lives in a temporary Avatar just long enough to be decoded into JSON fields. Node indices are
 * positions in the rig vector throughout, with 0 as the root and -1 for none.
 */
#include "Tools/DataBuilder/AvatarSource.h"
#include <cmath>
#include <cstring>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/ContentSources.h"

namespace
{
namespace anim = Morvane::animation;
namespace human = Morvane::human;
namespace sk = Morvane::skeleton;
namespace mm = Morvane::math;

constexpr float kDegreesToRadians = float(M_PI / 180.0);

// The bones a humanoid cannot be evaluated without.
const int32_t kRequiredBones[] = {human::kHips,         human::kSpine,        human::kLeftUpperLeg, human::kRightUpperLeg,
                                  human::kLeftLowerLeg, human::kRightLowerLeg, human::kLeftFoot,    human::kRightFoot,
                                  human::kLeftUpperArm, human::kRightUpperArm, human::kLeftLowerArm, human::kRightLowerArm,
                                  human::kLeftHand,     human::kRightHand,    human::kHead};

// What the source says of one human bone. A node of -1 means the bone is not mapped; the limits
// stay in degrees here and are converted in BuildConstant.
struct BoneSource
{
    int32_t node = -1;
    float min[3] = {};
    float max[3] = {};
};

// The match is exact, including case; -1 tells the caller that the name is unknown.
int32_t BoneOfName(const char* name)
{
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
        if (strcmp(human::HumanBoneName(bone), name) == 0)
            return bone;
    return -1;
}

bool ReadDegrees(const JSONValue& value, float (&out)[3])
{
    // ReadVector is tested first, so the finite checks look at values it has read. A NaN or
    // infinite limit would otherwise end up in the joint's axes.
    return ContentBuild::ReadVector(value, out) && std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

// The bones of the source's "human", each on the node its path names; false with error.
bool ReadHumanBones(const JSONValue& given, const std::vector<AvatarRigTransform>& rig, BoneSource (&bones)[human::kHumanBoneCount],
                    core::string& error)
{
    if (!given.IsObject())
    {
        error = "\"human\" must map human bones to their nodes";
        return false;
    }
    for (JSONValue::ConstMemberIterator m = given.MemberBegin(); m != given.MemberEnd(); ++m)
    {
        const char* boneName = m->name.GetString();
        const int32_t bone = BoneOfName(boneName);
        if (bone < 0)
        {
            error = Format("\"human\": no human bone is named \"%s\"", boneName);
            return false;
        }
        const JSONValue& entry = m->value;
        if (!entry.IsObject() || !entry.HasMember("node") || !entry["node"].IsString())
        {
            error = Format("\"human\".%s: a bone gives its \"node\" as the path below the rig root", boneName);
            return false;
        }
        const char* path = entry["node"].GetString();
        BoneSource& out = bones[bone];
        // The search stops at the first transform with this path, so when siblings share a name
        // the earlier one in walk order is taken.
        for (size_t i = 0; i < rig.size() && out.node < 0; ++i)
            if (rig[i].path == path)
                out.node = int32_t(i);
        if (out.node < 0)
        {
            error = Format("\"human\".%s: \"%s\" names no transform of the rig prefab", boneName, path);
            return false;
        }
        if (!entry.HasMember("min") || !entry.HasMember("max") || !ReadDegrees(entry["min"], out.min) || !ReadDegrees(entry["max"], out.max))
        {
            error = Format("\"human\".%s: \"min\" and \"max\" are three finite angles in degrees each", boneName);
            return false;
        }
    }
    // Checked after the whole object is read, because a bone left out has no entry of its own that
    // could fail above. BuildConstant depends on this when it indexes the rig with the hips' node.
    for (int32_t bone : kRequiredBones)
        if (bones[bone].node < 0)
        {
            error = Format("\"human\" lacks the required bone \"%s\"", human::HumanBoneName(bone));
            return false;
        }
    return true;
}

// The fourth component is filled with 0 for the translation and 1 for the scale.
mm::xform LocalXform(const AvatarRigTransform& transform)
{
    mm::xform x;
    x.t = mm::float3{transform.position.x, transform.position.y, transform.position.z, 0.0f};
    x.q = mm::float4{transform.rotation.x, transform.rotation.y, transform.rotation.z, transform.rotation.w};
    x.s = mm::float3{transform.scale.x, transform.scale.y, transform.scale.z, 1.0f};
    return x;
}

// The node's position in the rig root's space (the root's own transform left out).
Vector3f PositionBelowRoot(const std::vector<AvatarRigTransform>& rig, int32_t node)
{
    Vector3f position = rig[size_t(node)].position;
    // Each step applies the parent's scale, then its rotation, then its position. A node at (0, 1,
    // 0) under an unrotated parent with scale 2 and position (0, 0.1, 0) ends at height 2.1. The
    // loop stops at index 0, and it ends because parents have smaller indices than their children.
    for (int32_t up = rig[size_t(node)].parent; up > 0; up = rig[size_t(up)].parent)
    {
        const AvatarRigTransform& parent = rig[size_t(up)];
        position = RotateVector(parent.rotation, Scale(position, parent.scale)) + parent.position;
    }
    return position;
}

// The local distance to the node's first child; 0 for a leaf.
float FirstChildDistance(const std::vector<AvatarRigTransform>& rig, int32_t node)
{
    // Children come after their parent in the rig, so the search can start just behind the node.
    // The child's position is relative to the node, so its length is the distance, before the
    // node's own scale.
    for (size_t i = size_t(node) + 1; i < rig.size(); ++i)
        if (rig[i].parent == node)
            return Magnitude(rig[i].position);
    return 0.0f;
}

// Null bones make a generic avatar; otherwise bones must have passed ReadHumanBones. All parts are
// made with the allocator given, which MakeAvatarFields takes from the avatar that receives the
// constant.
anim::AvatarConstant* BuildConstant(const std::vector<AvatarRigTransform>& rig, const BoneSource* bones, RuntimeBaseAllocator& allocator)
{
    const uint32_t count = uint32_t(rig.size());
    // Gives each mapped node one axes slot, numbered in bone order, however many bones name it;
    // the other nodes keep -1. This is done ahead of the skeleton because CreateSkeleton needs the
    // number of slots.
    std::vector<int32_t> axesOfNode(count, -1);
    uint32_t axesCount = 0;
    if (bones != nullptr)
        for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
            if (bones[bone].node >= 0 && axesOfNode[size_t(bones[bone].node)] < 0)
                axesOfNode[size_t(bones[bone].node)] = int32_t(axesCount++);

    sk::Skeleton* skeleton = sk::CreateSkeleton(count, axesCount, allocator);
    sk::SkeletonPose* bindPose = sk::CreateSkeletonPose(*skeleton, allocator);
    sk::SkeletonPose* defaultPose = sk::CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node.Get()[i] = sk::Node{rig[i].parent, axesOfNode[i]};
        // The same hash of the same path keys the path table in MakeAvatarFields, so a node's ID
        // can be turned back into its path. The two computations have to stay alike.
        skeleton->m_ID.Get()[i] = ComputeCRC32(rig[i].path.c_str(), rig[i].path.size());
        bindPose->m_X.Get()[i] = LocalXform(rig[i]);
        defaultPose->m_X.Get()[i] = LocalXform(rig[i]);
    }
    if (bones == nullptr)
        return anim::CreateAvatarConstant(skeleton, bindPose, defaultPose, nullptr, nullptr, -1, mm::XformIdentity(), allocator);

    // The human gets the same skeleton and bind pose that are passed to the avatar constant below,
    // so both speak of the same node indices.
    human::Human* made = human::Human::CreateForTransfer(&allocator);
    made->m_Skeleton.Set(skeleton);
    made->m_SkeletonPose.Set(bindPose);
    made->m_LeftHand.Set(Morvane::hand::Hand::CreateForTransfer(&allocator));
    made->m_RightHand.Set(Morvane::hand::Hand::CreateForTransfer(&allocator));
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        const int32_t node = bones[bone].node;
        // Unmapped bones are recorded too, as -1, so that each bone has an entry in the index.
        made->m_HumanBoneIndex[bone] = node;
        if (node < 0)
            continue;
        // The slot is valid for a mapped bone, since the numbering above went over the same bones.
        sk::Axes& axes = skeleton->m_AxesArray.Get()[axesOfNode[size_t(node)]];
        // The defaults are set first and cover what the source does not give; the limits and the
        // length then replace theirs. A limit of 90 degrees is stored as about 1.5708.
        axes = sk::DefaultAxes();
        const BoneSource& given = bones[bone];
        axes.m_Limit.m_Min = mm::float3{given.min[0] * kDegreesToRadians, given.min[1] * kDegreesToRadians, given.min[2] * kDegreesToRadians, 0.0f};
        axes.m_Limit.m_Max = mm::float3{given.max[0] * kDegreesToRadians, given.max[1] * kDegreesToRadians, given.max[2] * kDegreesToRadians, 0.0f};
        axes.m_Length = FirstChildDistance(rig, node);
    }
    made->m_Scale = PositionBelowRoot(rig, bones[human::kHips].node).y;
    return anim::CreateAvatarConstant(skeleton, bindPose, defaultPose, made, nullptr, -1, mm::XformIdentity(), allocator);
}
} // namespace

bool MakeAvatarFields(const JSONValue& source, const std::vector<AvatarRigTransform>& rig, const char* name, ClassLayouts& layouts,
                      JSONValue& fields, JSONAllocator& allocator, core::string& error)
{
    const ClassLayout* layout = layouts.Of(Avatar::GetTypeStatic());
    if (layout == nullptr)
    {
        error = "the avatar class gives no stored layout";
        return false;
    }
    if (rig.empty() || !rig[0].path.empty() || rig[0].parent != -1)
    {
        error = "the rig prefab gives no root transform";
        return false;
    }
    // Each parent must have a smaller index than its child: for transform 3, parents 0 to 2 are
    // accepted and 3 or more is refused. Without this PositionBelowRoot could walk in a circle and
    // FirstChildDistance could miss a child.
    for (size_t i = 1; i < rig.size(); ++i)
        if (rig[i].parent < 0 || size_t(rig[i].parent) >= i)
        {
            error = Format("the rig transform \"%s\" comes before its parent", rig[i].path.c_str());
            return false;
        }
    BoneSource bones[human::kHumanBoneCount];
    const bool humanoid = source.IsObject() && source.HasMember("human");
    if (humanoid && !ReadHumanBones(source["human"], rig, bones, error))
        return false;

    // The checks that return early are all done by now. From here on the function must run through
    // to DeleteObject, so failures are kept in made.
    Avatar* avatar = CreateObject<Avatar>();
    avatar->SetName(name);
    Avatar::PathTable paths;
    for (const AvatarRigTransform& transform : rig)
        paths.emplace(ComputeCRC32(transform.path.c_str(), transform.path.size()), transform.path);
    avatar->SetBuiltConstant(BuildConstant(rig, humanoid ? bones : nullptr, avatar->GetAllocator()), std::move(paths));
    // The constant is read back from the avatar, so a constant that was not made and one that the
    // avatar did not take are reported alike.
    bool made = avatar->GetAvatarConstant() != nullptr;
    if (!made)
        error = "the avatar's runtime constant could not be made from the rig";
    else
    {
        made = DecodeObjectFields(*avatar, layout->tree, fields, allocator);
        if (!made)
            error = "the avatar's stored data does not fit the avatar layout";
    }
    // The avatar served only to produce the fields and goes away after a failure as well as after
    // a success.
    DeleteObject(avatar);
    return made;
}
