// Avatar sources in the data: the test rig's prefab and avatar sources build into an avatar that
// loads with the constant the rig's own tables give through the avatar constructor, and sources
// that name what the rig lacks are refused naming the bone.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Utilities/CRC32.h"
#include "Tools/DataBuilder/AvatarSource.h"
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"
#include "Tools/DataBuilder/TypeTreeJson.h"

namespace avatarsource
{
namespace anim = Morvane::animation;
namespace human = Morvane::human;
namespace sk = Morvane::skeleton;
namespace mm = Morvane::math;
namespace fs = std::filesystem;
using HumanoidRig::Rig;

// The rig's nodes in the order a walk of its prefab meets them: a node before its children,
// children in node order.
std::vector<int32_t> WalkOrder()
{
    // Depth-first walk with an explicit stack, so a whole subtree is listed before the next
    // sibling. Positions in this list, not rig node numbers, are the indices used for parents,
    // skeleton nodes and human bones below.
    std::vector<int32_t> order;
    std::vector<int32_t> pending{0};
    while (!pending.empty())
    {
        const int32_t node = pending.back();
        pending.pop_back();
        order.push_back(node);
        // Children are pushed highest number first because the stack pops the last one pushed:
        // with children 1 and 2 of node 0, 2 goes in, then 1, and 1 comes out first. Stopping at
        // child > node relies on each node having a higher number than its parent; a child
        // numbered below its parent would never be listed.
        for (int32_t child = Rig::kNodeCount - 1; child > node; --child)
            if (HumanoidRig::ParentOf(child) == node)
                pending.push_back(child);
    }
    return order;
}

// Turns a rig node number into its position in the walk. A node that is not in the list gives -1,
// the same value that marks the root's missing parent.
int32_t WalkIndexOf(const std::vector<int32_t>& order, int32_t node)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == node)
            return int32_t(i);
    return -1;
}

// Hashes the characters of the path without a terminator. Both the skeleton IDs of the expected
// constant and the lookups in the avatar's path table go through here, so the two checks agree on
// one key for a node.
uint32_t PathHash(int32_t node)
{
    const std::string path = HumanoidRig::NodePath(node);
    return ComputeCRC32(path.c_str(), path.size());
}

// The rig's transforms as the builder takes them from its prefab.
std::vector<AvatarRigTransform> RigTransforms()
{
    const std::vector<int32_t> order = WalkOrder();
    std::vector<AvatarRigTransform> rig;
    for (int32_t node : order)
    {
        AvatarRigTransform transform;
        transform.path = HumanoidRig::NodePath(node).c_str();
        // The parent is a position in the returned list. A parent is walked before its children,
        // so this index is always lower than the transform's own.
        transform.parent = node == 0 ? -1 : WalkIndexOf(order, HumanoidRig::ParentOf(node));
        const mm::float3 t = HumanoidRig::LocalPosition(node);
        transform.position = Vector3f(t.x, t.y, t.z);
        rig.push_back(transform);
    }
    return rig;
}

// The constant the rig's sources describe, made with the avatar constructor from the rig's own
// tables: path-hash IDs, T-pose bind and default poses, identity frames with the source's limits
// and the first child's distance as length, the default human with the hips' height as scale.
anim::AvatarConstant* ExpectedConstant(RuntimeBaseAllocator& allocator)
{
    const std::vector<int32_t> order = WalkOrder();
    const uint32_t count = uint32_t(order.size());
    // One skeleton node for each rig node, but axes entries only for the human bones. The skeleton
    // and the pose are later given to both the human and the avatar, so the two count nodes in the
    // same walk order.
    sk::Skeleton* skeleton = sk::CreateSkeleton(count, human::kHumanBoneCount, allocator);
    sk::SkeletonPose* pose = sk::CreateSkeletonPose(*skeleton, allocator);
    sk::SkeletonPose* defaults = sk::CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t node = order[i];
        // Nodes 1 to kHumanBoneCount carry bones 0 to kHumanBoneCount - 1, the same number that
        // indexes m_AxesArray below: node 1 uses entry 0. The root and nodes past that range get
        // -1, meaning no axes.
        const int32_t bone = node >= 1 && node <= human::kHumanBoneCount ? node - 1 : -1;
        skeleton->m_Node.Get()[i] = sk::Node{node == 0 ? -1 : WalkIndexOf(order, HumanoidRig::ParentOf(node)), bone};
        skeleton->m_ID.Get()[i] = PathHash(node);
        pose->m_X.Get()[i] = mm::XformIdentity();
        // Only the translation is replaced; the rest of the transform stays identity. The default
        // pose then copies the finished entry, so both poses are equal.
        pose->m_X.Get()[i].t = HumanoidRig::LocalPosition(node);
        defaults->m_X.Get()[i] = pose->m_X.Get()[i];
    }
    human::Human* made = human::Human::CreateForTransfer(&allocator);
    made->m_Skeleton.Set(skeleton);
    made->m_SkeletonPose.Set(pose);
    made->m_LeftHand.Set(Morvane::hand::Hand::CreateForTransfer(&allocator));
    made->m_RightHand.Set(Morvane::hand::Hand::CreateForTransfer(&allocator));
    // The rig's limits are in degrees and the constant holds radians, so a limit of 90 becomes
    // about 1.571.
    const float toRadians = float(M_PI / 180.0);
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        const int32_t node = Rig::NodeOfBone(bone);
        made->m_HumanBoneIndex[bone] = WalkIndexOf(order, node);
        sk::Axes& axes = skeleton->m_AxesArray.Get()[bone];
        // Defaults go in first, since the lines after it overwrite only the limits and the length.
        // Every bone gets the same limits.
        axes = sk::DefaultAxes();
        const float* min = HumanoidRig::kLimitMin;
        const float* max = HumanoidRig::kLimitMax;
        axes.m_Limit.m_Min = mm::float3{min[0] * toRadians, min[1] * toRadians, min[2] * toRadians, 0};
        axes.m_Limit.m_Max = mm::float3{max[0] * toRadians, max[1] * toRadians, max[2] * toRadians, 0};
        // A bone whose node has no child keeps length 0. Otherwise the lowest-numbered child
        // decides and the loop stops there: a child at local offset (0, 3, 4) gives length 5,
        // whatever further children follow.
        axes.m_Length = 0.0f;
        for (int32_t child = node + 1; child < Rig::kNodeCount; ++child)
            if (HumanoidRig::ParentOf(child) == node)
            {
                const mm::float3 t = HumanoidRig::LocalPosition(child);
                axes.m_Length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
                break;
            }
    }
    made->m_Scale = HumanoidRig::LocalPosition(Rig::NodeOfBone(human::kHips)).y;
    return anim::CreateAvatarConstant(skeleton, pose, defaults, made, nullptr, -1, mm::XformIdentity(), allocator);
}

// Serializes the constant as a blob and copies the bytes out of the temporary array. The caller
// uses only the size; contents are compared through WriteBinary.
std::vector<uint8_t> BlobOf(anim::AvatarConstant& constant)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer writer(0, &blob, -2);
    writer.Transfer(constant);
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

// The avatar a source compiles to over the rig, read back from the stored bytes; null with error.
Avatar* Compile(ClassLayouts& layouts, const std::string& text, const std::vector<AvatarRigTransform>& rig, core::string& error)
{
    // Source text becomes avatar fields, the fields become bytes laid out by Avatar's type tree,
    // and the bytes are read into a new object. Both failure returns come before the object is
    // created, so null leaves nothing to delete; on success the caller must delete the avatar.
    JSONDocument source;
    ParseJSON(source, text.c_str());
    JSONDocument fields;
    // The document has to be an object before MakeAvatarFields can add members to it. The values
    // are made with this document's own allocator, so they live as long as it does.
    fields.SetObject();
    if (!MakeAvatarFields(source, rig, "Rig", layouts, fields, fields.GetAllocator(), error))
        return nullptr;
    const ClassLayout* layout = layouts.Of(Avatar::GetTypeStatic());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    dynamic_array<EncodedReference> references(kMemTempAlloc);
    if (!EncodeStoredData(layout->tree, fields, bytes, references, error))
        return nullptr;
    Avatar* avatar = CreateObject<Avatar>();
    ReadObjectBytes(*avatar, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // Runs after the bytes are read, because the after-load step needs the fields in place.
    avatar->OnAfterLoad(kDefaultAwakeFromLoad);
    return avatar;
}

// Shared by the direct compile and the full content build, so both must give the same avatar. A
// failed ASSERT here leaves only this function; the calling test carries on.
void ExpectTheRigsAvatar(Avatar& avatar)
{
    ASSERT_NE(avatar.GetAvatarConstant(), nullptr);
    EXPECT_TRUE(avatar.IsHuman());
    EXPECT_STREQ(avatar.GetName(), "Rig");
    // The expected constant is built from this allocator and must not be used after the function
    // returns.
    Morvane::memory::ChainedAllocator allocator(4096, kMemTempAlloc);
    anim::AvatarConstant& expected = *ExpectedConstant(allocator);
    // The stored size is the blob's as built, before a reader gives the absent root-motion
    // skeleton its default records; the stream holds those either way.
    EXPECT_EQ(avatar.GetAvatarSize(), BlobOf(expected).size());
    EXPECT_TRUE(WriteBinary(const_cast<anim::AvatarConstant&>(*avatar.GetAvatarConstant())) == WriteBinary(expected))
        << "the loaded constant's stream is the one the rig's tables make";
    // Every path, the root's empty one included, under its hash; the map walks keys ascending.
    const Avatar::PathTable& paths = avatar.GetPathTable();
    // The equal size together with a successful lookup for each node shows that the table has no
    // extra entries. Two paths with the same hash would share a key and make the size fall short.
    ASSERT_EQ(paths.size(), size_t(Rig::kNodeCount));
    for (int32_t node = 0; node < Rig::kNodeCount; ++node)
    {
        const auto found = paths.find(PathHash(node));
        // Must be fatal, since the next line dereferences the iterator.
        ASSERT_NE(found, paths.end()) << HumanoidRig::NodePath(node);
        EXPECT_EQ(found->second, HumanoidRig::NodePath(node).c_str());
    }
    EXPECT_EQ(paths.begin()->first, 0u);
    EXPECT_EQ(paths.begin()->second, "");
}
} // namespace avatarsource

using namespace avatarsource;

TEST(AvatarSource, TheRigsSourcesGiveTheConstantOfItsTablesAndEveryPath)
{
    ClassLayouts layouts;
    core::string error;
    LogCapture log;
    Avatar* avatar = Compile(layouts, HumanoidRig::AvatarSource("Rigs/Rig.prefab"), RigTransforms(), error);
    ASSERT_NE(avatar, nullptr) << error.c_str();
    // Success alone is not enough: a valid source must also compile without logging anything.
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    ExpectTheRigsAvatar(*avatar);
    DeleteObject(avatar);
}

TEST(AvatarSource, WithoutAHumanTheAvatarIsGenericOverEveryTransform)
{
    ClassLayouts layouts;
    core::string error;
    // With no "human" member, all rig transforms still become skeleton nodes, while the axes and
    // the human index table stay empty, as both exist for human bones.
    Avatar* avatar = Compile(layouts, R"({"prefab": "Rigs/Rig.prefab"})", RigTransforms(), error);
    ASSERT_NE(avatar, nullptr) << error.c_str();
    ASSERT_NE(avatar->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(avatar->IsHuman());
    const sk::Skeleton& skeleton = *avatar->GetAvatarConstant()->m_AvatarSkeleton;
    EXPECT_EQ(skeleton.m_Count, uint32_t(Rig::kNodeCount));
    EXPECT_EQ(skeleton.m_AxesCount, 0u);
    EXPECT_EQ(avatar->GetAvatarConstant()->m_HumanSkeletonIndexCount, 0u);
    DeleteObject(avatar);
}

TEST(AvatarSource, SourcesNamingWhatTheRigLacksAreRefusedNamingTheBone)
{
    const std::string rigSource = HumanoidRig::AvatarSource("Rigs/Rig.prefab");
    // The expected text is the start of the error message; a null pointer marks a source that must
    // compile.
    struct Case
    {
        std::string source;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"prefab": "R", "human": {"Hips": {"node": "Pelvis", "min": [0, 0, 0], "max": [0, 0, 0]}}})",
         "\"human\".Hips: \"Pelvis\" names no transform of the rig prefab"},
        {R"({"prefab": "R", "human": {"Tail": {"node": "Hips", "min": [0, 0, 0], "max": [0, 0, 0]}}})", "\"human\": no human bone is named \"Tail\""},
        {R"({"prefab": "R", "human": {"Hips": {"node": "Hips", "min": [0, 0], "max": [0, 0, 0]}}})",
         "\"human\".Hips: \"min\" and \"max\" are three finite angles"},
        {R"({"prefab": "R", "human": {"Hips": {"min": [0, 0, 0], "max": [0, 0, 0]}}})", "\"human\".Hips: a bone gives its \"node\""},
        {R"({"prefab": "R", "human": []})", "\"human\" must map human bones"},
        // The optional bones may go; each required one is named when it is missing.
        {HumanoidRig::AvatarSource("R", {human::kChest, human::kUpperChest, human::kNeck, human::kJaw, human::kLeftToes}), nullptr},
        {HumanoidRig::AvatarSource("R", {human::kHead}), "\"human\" lacks the required bone \"Head\""},
        {HumanoidRig::AvatarSource("R", {human::kRightLowerArm}), "\"human\" lacks the required bone \"RightLowerArm\""},
        {HumanoidRig::AvatarSource("R", {human::kLeftFoot}), "\"human\" lacks the required bone \"LeftFoot\""},
        {HumanoidRig::AvatarSource("R", {human::kSpine}), "\"human\" lacks the required bone \"Spine\""},
    };
    // The layouts serve all cases, while the error string is made anew for each, so a message
    // can't carry over from an earlier case.
    ClassLayouts layouts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        core::string error;
        Avatar* avatar = Compile(layouts, c.source, RigTransforms(), error);
        if (c.expected == nullptr)
        {
            // A failure here ends the whole test and skips the remaining cases, whereas the
            // refusal checks below record a failure and go on.
            ASSERT_NE(avatar, nullptr) << error.c_str();
            EXPECT_TRUE(avatar->IsHuman());
            DeleteObject(avatar);
            continue;
        }
        EXPECT_EQ(avatar, nullptr);
        // Comparing the position with 0 requires the message to begin with the expected text; more
        // may follow it. An empty error gives npos and fails.
        EXPECT_EQ(std::string(error.c_str()).find(c.expected), 0u) << error.c_str();
    }
}

// The whole road: an Animator's avatar field names the source, the build makes the rig prefab's
// transforms into the avatar beside the scene, and the player's loader reads it back.
TEST(AvatarSource, AContentBuildStoresTheAvatarAnAnimatorNamesAndRefusesAMissingNode)
{
    // Each round has its own temporary folder and log, so the broken build can't pick up output
    // from the whole one.
    for (const bool broken : {false, true})
    {
        SCOPED_TRACE(broken ? "broken" : "whole");
        TemporaryFolder sources("avatars");
        const fs::path content = fs::path(sources.Path()) / "Assets/Content";
        WriteText(content / "Scenes.list", "Scenes/A.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        WriteText(content / "Rigs/Rig.prefab", HumanoidRig::PrefabSource());
        std::string avatarSource = HumanoidRig::AvatarSource("Rigs/Rig.prefab");
        // The 14 is the length of the searched text, quotes and space included. The edit leaves
        // valid JSON that names a node the rig lacks. It depends on the exact spacing AvatarSource
        // writes: if the text were not found, replace would throw std::out_of_range.
        if (broken)
            avatarSource.replace(avatarSource.find("\"node\": \"Hips\""), 14, "\"node\": \"Hip\"");
        WriteText(content / "Rigs/Rig.avatar", avatarSource);
        WriteText(content / "Scenes/A.scene",
                  R"({"objects": [{"name": "Actor", "components": [{"class": "Animator", "fields": {"m_Avatar": "Rigs/Rig.avatar"}}]}]})");
        LogCapture log;
        const std::string data = sources.PathOf("Data");
        const bool built = BuildDataFolder(core::string((sources.Path() + "/Assets").c_str()), core::string(data.c_str()));
        if (broken)
        {
            // The build must fail as a whole, and the log must give both the source file and the
            // same reason the direct compile reports.
            EXPECT_FALSE(built);
            EXPECT_NE(log.Text().find("Rig.avatar"), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find("\"human\".Hips: \"Hip\" names no transform of the rig prefab"), std::string::npos) << log.Text();
            continue;
        }
        ASSERT_TRUE(built) << log.Text();
        // Locals are destroyed in reverse order, so opened goes before mounted, and both go before
        // the temporary folder that holds the data.
        MountedDataFolder mounted;
        ASSERT_TRUE(mounted.Mount(data));
        OpenedFilesScope opened;
        Avatar* avatar = nullptr;
        // The avatar's local ID is not known in advance, so it is found by class name. If the file
        // lists no Avatar, the pointer stays null and the assertion below stops the test.
        for (const auto& [localID, className] : BuiltFileObjects::ListObjects("sharedassets0.assets"))
            if (className == "Avatar")
                avatar = BuiltFileObjects::Load<Avatar>("sharedassets0.assets", localID);
        ASSERT_NE(avatar, nullptr);
        // The check includes the name "Rig", which the direct compile passes in as an argument but
        // which here has to come out of the build itself.
        ExpectTheRigsAvatar(*avatar);
    }
}
