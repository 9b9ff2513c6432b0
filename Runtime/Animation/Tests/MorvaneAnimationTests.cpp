// The animation interface: its installation with the skin-matrix routine, bones found in a
// skeleton, the skin matrices relative to the root bone, bindings handed to the cache and property
// evaluators on a managed object.
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/MorvaneAnimation.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace MorvaneAnimationTests
{
    // The object that the evaluator test animates. Curves find these fields by name, so the names
    // here, those in the registration below and the curve attributes have to agree.
    struct Driven : ManagedObject
    {
        float gain;
        bool mute;
        ZELKO_MANAGED_CLASS();
    };
}
using namespace MorvaneAnimationTests;

ZELKO_BEGIN_MANAGED_CLASS(Driven, "Assembly-CSharp.dll", "MorvaneAnimationTests", "Driven", ManagedObject)
    ZELKO_FIELD(gain, kManagedFieldPublic)
    ZELKO_FIELD(mute, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// The log texts are compared whole, so a change of wording in the routine has to be repeated here.
constexpr char kNoPose[] = "no animated pose. thread failure.";
constexpr char kMisaligned[] = "Skin matrices must be 16-byte aligned";

// A matrix of rotation and translation without scale, which is what lets SetTRInverse invert it
// from the same two parts.
Matrix4x4f TR(const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

// Takes a plain float pointer so that one matrix can be checked in the middle of an output array;
// matrix i starts at element i * 16.
void ExpectMatrixNear(const float* actual, const Matrix4x4f& expected, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
}

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// The record is cleared first, so bindPoses, animator, rawMatrices and ownsRecord are null or
// false until a test sets them. The bone array and the output are only pointed to and must outlive
// the record.
SkinMatricesJobRecord MakeRecord(const uint16_t* bones, int32_t count, int32_t root, float* output)
{
    SkinMatricesJobRecord record = {};
    record.boneIndices = bones;
    record.boneCount = count;
    record.rootBoneIndex = root;
    record.output = output;
    return record;
}
}

TEST(MorvaneAnimation, LoadingInstallsTheInterfaceAndTheSkinRoutineAndUnloadingRemovesThem)
{
    // The program's start-up may have loaded the module already: it is loaded again afterwards.
    const bool wasLoaded = GetIAnimation() != nullptr;
    // With the pointer cleared, the checks below can only pass if the create call itself installed
    // the interface.
    SetIAnimation(nullptr);
    CreateMorvaneAnimationInterface();
    EXPECT_NE(dynamic_cast<MorvaneAnimation*>(GetIAnimation()), nullptr);
    EXPECT_EQ(GetSkinMatricesRoutine(), &ComputeSkinMatrices);
    DestroyMorvaneAnimationInterface();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetSkinMatricesRoutine(), nullptr);
    // Other tests in the same program may rely on the interface, so the state found at the start
    // is restored.
    if (wasLoaded)
        CreateMorvaneAnimationInterface();
}

TEST(MorvaneAnimation, RegisteredBindingsReachTheBindingCache)
{
    ASSERT_NE(GetGenericBindingCache(), nullptr);
    GenericPropertyBinding binding;
    MorvaneAnimation animation;
    // The binding registered below is a local of this test. Whatever held id 29 before is kept and
    // put back at the end, or the cache would be left with a pointer to a dead object.
    IAnimationBinding* before = GetGenericBindingCache()->GetCustomBinding(29);
    animation.RegisterAnimationBinding(*Transform::GetTypeStatic(), 29, &binding);
    EXPECT_EQ(GetGenericBindingCache()->GetCustomBinding(29), &binding);
    GetGenericBindingCache()->RegisterCustomBinding(*Transform::GetTypeStatic(), 29, before);
}

TEST(MorvaneAnimation, AnAnimatorWithTransformsOrWithoutASkeletonBindsNoBones)
{
    GameObject* object = CreateGameObject("Skinned", true, "Transform", "Animator", nullptr);
    Animator* animator = object->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    MorvaneAnimation animation;
    const uint32_t hashes[] = {1000, 1001};
    // The 7s are markers: a refused call must leave the caller's indices as they were.
    int16_t indices[2] = {7, 7};
    LogCapture log;
    EXPECT_TRUE(animator->GetHasTransformHierarchy()) << "the stored default";
    EXPECT_FALSE(animation.BindSkinnedMeshBones(*animator, hashes, 2, indices));
    // The transform hierarchy alone is enough to refuse, so it is switched off to let the next
    // call get as far as the missing skeleton.
    animator->SetHasTransformHierarchy(false);
    // A count of zero does not count as success here, unlike in FindSkeletonBoneIndices, where an
    // empty list on an existing skeleton is found.
    EXPECT_FALSE(animation.BindSkinnedMeshBones(*animator, hashes, 0, indices)) << "no avatar skeleton, even for no bones";
    EXPECT_EQ(indices[0], 7);
    EXPECT_TRUE(log.Entries().empty()) << "a missing skeleton is no error";
    // Comparing addresses shows that the animator's own fence comes back by reference; a fence
    // stored through a copy would be lost.
    EXPECT_EQ(&animation.GetAnimatorJobFence(*animator), &animator->GetJobFence());
    DestroyObjectImmediately(object);
}

TEST(MorvaneAnimation, BonesTakeTheIndexOfTheirFirstSkeletonNode)
{
    Morvane::memory::ChainedAllocator allocator(4096, kMemAnimation);
    // Node i of the chain carries the hash 1000 + i, so hash 1003 is expected at index 3. The
    // skeleton lives in the allocator's memory and must not be used after it.
    Morvane::skeleton::Skeleton* skeleton = RigBuilders::MakeChain(4, allocator);
    struct Case
    {
        std::vector<uint32_t> hashes;
        bool found;
        std::vector<int16_t> indices;
    };
    // Entries that are not written keep the 9 they start with. In the last row 1001 gives 1, the
    // unknown 77 gives -1 and ends the search, and 1002 is never looked up although the chain has
    // it.
    const Case cases[] = {
        {{1003, 1000, 1002}, true, {3, 0, 2, 9}},
        {{}, true, {9, 9, 9, 9}},
        {{1001, 77, 1002}, false, {1, -1, 9, 9}}, // stops at the missing bone
    };
    for (const Case& c : cases)
    {
        std::vector<int16_t> indices(4, 9);
        EXPECT_EQ(FindSkeletonBoneIndices(*skeleton, c.hashes.data(), int32_t(c.hashes.size()), indices.data()), c.found);
        EXPECT_EQ(indices, c.indices);
    }

    // A node past the 16-bit entries does not bind: it would wrap to another bone.
    Morvane::memory::ChainedAllocator large(1 << 20, kMemAnimation);
    // With 32770 nodes the indices run to 32769, while a signed 16-bit entry ends at 32767. The
    // first hash below lands on that last usable index; the second names an existing node at
    // 32768, which would be stored as -32768, so it is reported as not found.
    Morvane::skeleton::Skeleton* wide = RigBuilders::MakeChain(32770, large);
    const uint32_t far[] = {1000 + 32767, 1000 + 32768};
    int16_t indices[2] = {9, 9};
    EXPECT_FALSE(FindSkeletonBoneIndices(*wide, far, 2, indices));
    EXPECT_EQ(indices[0], 32767);
    EXPECT_EQ(indices[1], -1);
}

TEST(MorvaneAnimation, SkinMatricesAreTheBonesRelativeToTheRootTimesTheirBindPoses)
{
    // An eighth of a turn about y: 0.3826834 and 0.9238795 are the sine and cosine of 22.5
    // degrees. It is normalized because the rounded digits are not exactly of unit length.
    const Quaternionf rootRotation = Normalize(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
    const Matrix4x4f pose[] = {
        TR(Vector3f(1.0f, 2.0f, 3.0f), rootRotation),
        TR(Vector3f(1.0f, 3.0f, 3.0f), Normalize(Quaternionf(0.2f, 0.1f, 0.0f, 0.97f))),
        TR(Vector3f(-2.0f, 0.5f, 4.0f), Quaternionf::identity()),
    };
    Matrix4x4f rootInverse;
    rootInverse.SetTRInverse(pose[0].GetPosition(), rootRotation);
    // The pose has three matrices, so index 9 must be caught before it is used to read one; its
    // output becomes the identity.
    const uint16_t bones[] = {2, 1, 0, 9}; // the last lies outside the pose
    alignas(16) float output[4 * 16];

    SkinMatricesJobRecord record = MakeRecord(bones, 4, 0, output);
    // The root's rotation is passed beside the pose and has to belong to the same root bone, here
    // pose[0], because the inverse is built from that bone's position and this rotation.
    WriteSkinMatrices(record, pose, 3, rootRotation);
    for (int i = 0; i < 3; ++i)
    {
        // The order of the factors matters, as matrix products do not commute: the inverse of the
        // root first, then the bone. For the third entry, bone 0, the two cancel to the identity.
        Matrix4x4f expected = rootInverse;
        expected *= pose[bones[i]];
        ExpectMatrixNear(output + i * 16, expected, "relative to the root");
    }
    ExpectMatrixNear(output + 2 * 16, IdentityMatrix(), "the root itself");
    ExpectMatrixNear(output + 3 * 16, IdentityMatrix(), "a bone outside the pose");

    SharedMeshData* mesh = SharedMeshData::Create(kMemAnimation);
    // The mesh holds one bind pose for a record of four bones, so only the first output matrix is
    // compared.
    mesh->m_BindPose.push_back(TR(Vector3f(0.0f, 0.0f, -1.0f), Quaternionf::identity()));
    record.bindPoses = mesh;
    WriteSkinMatrices(record, pose, 3, rootRotation);
    Matrix4x4f bound = rootInverse;
    bound *= pose[2];
    bound *= mesh->m_BindPose[0];
    ExpectMatrixNear(output, bound, "times the bind pose");
    // The record only borrows the mesh. Its pointer is cleared before the reference is given up,
    // because the same record is written again below.
    record.bindPoses = nullptr;
    mesh->Release();

    // The root index is still 0, yet the pose comes out unchanged: raw output skips the step
    // relative to the root.
    record.rawMatrices = true;
    WriteSkinMatrices(record, pose, 3, rootRotation);
    ExpectMatrixNear(output + 16, pose[1], "raw matrices are the pose");

    record.rawMatrices = false;
    // Index 5 is past the three matrices of the pose, so there is no root to invert and the bones
    // stay as they are in the pose.
    record.rootBoneIndex = 5;
    WriteSkinMatrices(record, pose, 3, rootRotation);
    ExpectMatrixNear(output + 16, pose[1], "a root outside the pose moves nothing");
}

TEST(MorvaneAnimation, SkinMatricesWithoutAPoseOrMisalignedAreStillWritten)
{
    const Matrix4x4f pose[] = {TR(Vector3f(1.0f, 0.0f, 0.0f), Quaternionf::identity())};
    const uint16_t bones[] = {0, 0};
    // Two matrices and four floats to spare, so a matrix that starts one float late still fits.
    alignas(16) float storage[2 * 16 + 4];
    {
        // This capture ends with its block, so its one entry does not count towards the second
        // capture further down.
        LogCapture log;
        // One float past a 16-byte boundary is 4 bytes off. The routine reports that but must
        // still write the matrix correctly.
        float* misaligned = storage + 1;
        // A root of -1 means no root, so the expected matrix is the pose itself.
        SkinMatricesJobRecord record = MakeRecord(bones, 1, -1, misaligned);
        WriteSkinMatrices(record, pose, 1, Quaternionf::identity());
        ExpectMatrixNear(misaligned, pose[0], "written anyway");
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, kMisaligned);
    }
    GameObject* object = CreateGameObject("Skinned", true, "Transform", "Animator", nullptr);
    // The job frees a record marked as owned, so this one comes from the heap under the job label
    // instead of the stack. It must not be touched after ComputeSkinMatrices returns.
    SkinMatricesJobRecord* owned = static_cast<SkinMatricesJobRecord*>(ZELKO_MALLOC(kMemTempJobAlloc, sizeof(SkinMatricesJobRecord)));
    *owned = MakeRecord(bones, 2, 0, storage);
    owned->animator = object->QueryComponent<Animator>();
    owned->ownsRecord = true;
    // No element of an identity matrix is 5, so the check below shows that the output was really
    // written.
    storage[0] = 5.0f;
    LogCapture log;
    ComputeSkinMatrices(owned); // frees the record
    ExpectMatrixNear(storage, IdentityMatrix(), "identity without a pose");
    ExpectMatrixNear(storage + 16, IdentityMatrix(), "identity without a pose");
    // The record has two bones, but the missing pose is reported once and not per bone.
    ASSERT_EQ(log.Entries().size(), 1u) << "one error per job";
    EXPECT_EQ(log.Entries()[0].message, kNoPose);
    DestroyObjectImmediately(object);
}

TEST(MorvaneAnimation, EvaluatorsPlayTheCurvesThatNameFieldsOfTheObject)
{
    Driven* target = static_cast<Driven*>(AllocateManagedObject(&Driven::s_ManagedClass));
    ASSERT_NE(target, nullptr);
    dynamic_array<FloatCurve> curves(kMemAnimation);
    curves.resize_initialized(3);
    curves[0].attribute = "gain";
    curves[0].curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    curves[0].curve.AddKey(KeyframeTpl<float>(1.0f, 2.0f));
    curves[1].attribute = "mute";
    curves[1].curve.AddKey(KeyframeTpl<float>(0.0f, 0.0005f)); // one key: its value throughout
    // No field has this name. The curve is passed over, and the evaluator is still created for the
    // other two.
    curves[2].attribute = "missing";
    curves[2].curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));

    MorvaneAnimation animation;
    // Without a list of curves there is nothing to evaluate, and the result is null instead of an
    // empty evaluator.
    EXPECT_EQ(animation.CreateAnimatedPropertyEvaluator(nullptr, reinterpret_cast<ScriptingObjectPtr>(target)), nullptr);
    IAnimatedPropertyEvaluator* evaluator = animation.CreateAnimatedPropertyEvaluator(&curves, reinterpret_cast<ScriptingObjectPtr>(target));
    ASSERT_NE(evaluator, nullptr);
    // Starts as true, so that false afterwards can only come from the curve.
    target->mute = true;
    evaluator->Evaluate(target, 1.0f);
    EXPECT_FLOAT_EQ(target->gain, 2.0f);
    EXPECT_FALSE(target->mute) << "0.0005 lies inside the bool rule's dead band";
    // The pointer is taken by reference and set to null, which makes the second call below
    // harmless.
    animation.DestroyAnimatedPropertyEvaluator(evaluator);
    EXPECT_EQ(evaluator, nullptr);
    animation.DestroyAnimatedPropertyEvaluator(evaluator);
}

namespace
{
// The Animator as version 2 stored it: one animate-physics flag for the update mode.
struct OldAnimator
{
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Avatar;
    PPtr<Object> m_Controller;
    int32_t m_CullingMode = 2;
    int32_t m_UpdateMode = 0;
    bool m_ApplyRootMotion = true;
    bool m_AnimatePhysics = true;
    bool m_HasTransformHierarchy = false;

    // The old layout has to carry the class name under which the Animator is stored.
    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is how the reader tells this layout from the current one, which is version
        // 3, and knows to convert the old flag.
        transfer.SetVersion(2);
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Avatar, "m_Avatar");
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy");
        transfer.Align();
    }
};
}

TEST(MorvaneAnimation, TheAnimatorStoresItsFieldsAndReadsTheOldUpdateFlag)
{
    GameObject* object = CreateGameObject("Animated", true, "Transform", "Animator", nullptr);
    Animator& animator = *object->QueryComponent<Animator>();
    TypeTree tree;
    SerializedFile::GenerateTypeTree(animator, tree, 0);
    // The whole layout is compared as text, so a field that is added, renamed, moved or given
    // other flags fails here. Such a change alters the stored form and needs a look at how older
    // data is read.
    EXPECT_EQ(StoredFormSupport::Describe(tree, "", 1),
              "Base (Animator) 50 0 v3\n"
              "  m_GameObject (PPtr<GameObject>) 12 41\n"
              "  m_Enabled (UInt8) 1 4101\n"
              "  m_Avatar (PPtr<Avatar>) 12 0\n"
              "  m_Controller (PPtr<RuntimeAnimatorController>) 12 0\n"
              "  m_CullingMode (int) 4 0\n"
              "  m_UpdateMode (int) 4 0\n"
              "  m_ApplyRootMotion (bool) 1 800000\n"
              "  m_LinearVelocityBlending (bool) 1 804000\n"
              "  m_HasTransformHierarchy (bool) 1 800000\n"
              "  m_AllowConstantClipSamplingOptimization (bool) 1 800000\n"
              "  m_KeepAnimatorControllerStateOnDisable (bool) 1 804000\n");

    OldAnimator old;
    TypeTree stored;
    GenerateTestTypeTree(old, stored);
    // The bytes are read through the tree that describes them, so fields are matched with the
    // stored layout and not with the Animator's present one.
    SafeReadBytes(animator, WriteBinary(old), stored);
    // The stored update mode is 0 while the flag is true, so the 1 can only have come from the
    // flag.
    EXPECT_EQ(animator.GetUpdateMode(), 1) << "animate physics";
    EXPECT_EQ(animator.GetCullingMode(), 2);
    EXPECT_TRUE(animator.GetApplyRootMotion());
    EXPECT_FALSE(animator.GetHasTransformHierarchy());
    old.m_AnimatePhysics = false;
    // The opposite case: a stored mode of 2 with the flag off has to give 0, since version 2 data
    // takes its update mode from the flag alone.
    old.m_UpdateMode = 2;
    GenerateTestTypeTree(old, stored);
    SafeReadBytes(animator, WriteBinary(old), stored);
    EXPECT_EQ(animator.GetUpdateMode(), 0) << "the old flag overrides a stored update mode";
    DestroyObjectImmediately(object);
}
