// The Animator over a scene the data builder makes from the animation tests' data folder: two
// instances of the generated humanoid rig (a box on every human bone, and a "Prop" box below the
// root that no human bone names) with the rig's avatar, one playing the test controller in update
// mode 0 and one on a rigid body in update mode 1 playing an override controller that replaces
// one clip, loaded as the player loads a level, advanced by the director's phases and rendered by
// the scene's camera on the OpenGL ES device on Mesa. Over 120 frames each rig's prop stays within
// 1e-4 of the blend the test computes from the controller's own playables (each leaf clip's curve
// at the leaf's clip time, the weights of the trees and state mixers, each layer over the ones
// before by its weight), and every bone keeps a finite pose with a unit rotation; a frame of the
// blend matches its reference, and the pixel at the projected centre of the right-hand box, from
// the transform the Animator wrote, has the box's colour.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/HumanPose.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Tests/BuiltSceneOnMesa.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"

namespace animator_scene
{
namespace fs = std::filesystem;
namespace anim = Morvane::animation;
namespace human = Morvane::human;
namespace sk = Morvane::skeleton;
namespace mm = Morvane::math;

constexpr int kSide = 128;
constexpr float kFrameTime = 1.0f / 30.0f;
constexpr DirectorAudioReading kNoAudioReading{false, 0, 0, 0};

// A box on every human bone: the right hand red, the head blue, the rest grey; the rig's root
// carries the Animator (and, for the physics rig, a kinematic body without gravity).
std::string RigComponents(int32_t node, bool physics)
{
    if (node == 0)
        return physics ? R"([{"class": "Animator", "fields": {}}, {"class": "Rigidbody", "fields": {"m_UseGravity": false, "m_IsKinematic": true}}])"
                       : R"([{"class": "Animator", "fields": {}}])";
    if (node > human::kHumanBoneCount)
        return std::string();
    const int32_t bone = node - 1;
    const char* material = bone == human::kRightHand ? "RightHand" : bone == human::kHead ? "Head" : "Bone";
    return std::string(R"([{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Box.mesh"}}, {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/)") +
           material + R"(.material"]}}])";
}

// Where a clip holds the prop at a clip time.
Vector3f SamplePropAt(const AnimationClip& clip, float clipTime)
{
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        if (curve.path == "Prop")
            return curve.curve.EvaluateWithoutCache(clipTime);
    ADD_FAILURE() << clip.GetName() << " does not move the prop";
    return Vector3f::zero;
}

// The muscle values of a clip at a clip time, through the clip's sampling.
void SampleMusclesAt(const AnimationClip& clip, float clipTime, float (&muscles)[human::HumanPose::kDoFCount])
{
    const anim::ClipMuscleConstant* constant = clip.GetClipConstant();
    Morvane::memory::HeapAllocator heap{kMemAnimation};
    const anim::Clip& sampled = *constant->m_Clip;
    anim::ClipMemory* memory = anim::CreateClipMemory(sampled, heap);
    anim::ClipOutput* output = anim::CreateClipOutput(sampled, heap);
    anim::ClipInput input;
    input.time = clipTime;
    anim::EvaluateClip(sampled, input, *memory, *output);
    human::HumanPose pose;
    anim::ReadHumanPose(*constant, output->values, pose);
    std::copy(pose.m_DoFArray, pose.m_DoFArray + human::HumanPose::kDoFCount, muscles);
    anim::DestroyClipOutput(output, heap);
    anim::DestroyClipMemory(memory, heap);
}

// The muscles a playable gives, blended as the prop's position is (see PlayableProp).
void PlayableMuscles(Playable& playable, float (&muscles)[human::HumanPose::kDoFCount])
{
    std::fill(muscles, muscles + human::HumanPose::kDoFCount, 0.0f);
    if (AnimationClipPlayable* leaf = dynamic_cast<AnimationClipPlayable*>(&playable))
    {
        if (leaf->GetClip() != nullptr)
            SampleMusclesAt(*leaf->GetClip(), leaf->GetSampledTime(), muscles);
        return;
    }
    const bool layers = dynamic_cast<AnimationLayerMixerPlayable*>(&playable) != nullptr;
    bool first = true;
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* input = playable.GetInput(i);
        const float weight = playable.GetInputWeight(i);
        if (input == nullptr || !(weight > 0.0f))
            continue;
        float from[human::HumanPose::kDoFCount];
        PlayableMuscles(*input, from);
        for (size_t m = 0; m < human::HumanPose::kDoFCount; ++m)
            muscles[m] = !layers ? muscles[m] + from[m] * weight : first ? from[m] : muscles[m] + (from[m] - muscles[m]) * weight;
        first = false;
    }
}

bool RotationNear(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    const float same = std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
    const float opposite = std::max({std::fabs(a.x + b.x), std::fabs(a.y + b.y), std::fabs(a.z + b.z), std::fabs(a.w + b.w)});
    return std::min(same, opposite) <= tolerance;
}

// The prop's position a playable gives: a clip leaf its clip's at the leaf's time; a mixer the
// weighted sum of its inputs'; the layer mixer each layer after the first laid over the ones
// before by its weight. clips collects the leaves' clips that take part.
Vector3f PlayableProp(Playable& playable, std::vector<const AnimationClip*>& clips)
{
    if (AnimationClipPlayable* leaf = dynamic_cast<AnimationClipPlayable*>(&playable))
    {
        if (leaf->GetClip() == nullptr)
            return Vector3f::zero;
        clips.push_back(leaf->GetClip());
        return SamplePropAt(*leaf->GetClip(), leaf->GetSampledTime());
    }
    const bool layers = dynamic_cast<AnimationLayerMixerPlayable*>(&playable) != nullptr;
    Vector3f blended = Vector3f::zero;
    bool first = true;
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* input = playable.GetInput(i);
        const float weight = playable.GetInputWeight(i);
        if (input == nullptr || !(weight > 0.0f))
            continue;
        const Vector3f from = PlayableProp(*input, clips);
        if (!layers)
            blended += from * weight;
        else
            blended = first ? from : blended + (from - blended) * weight;
        first = false;
    }
    return blended;
}

// The rig's prefab with a green "Prop" box as the root's first child, where the clips' generic
// curves move it.
std::string WithProp(std::string prefab)
{
    const std::string opening = "\"children\": [";
    const size_t at = prefab.find(opening);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        prefab.insert(at + opening.size(), R"({"name": "Prop", "position": [0, 2, 0], "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Meshes/Box.mesh"}}, )"
                                           R"({"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/Prop.material"]}}], "children": []}, )");
    return prefab;
}

class AnimatorScene : public BuiltSceneOnMesa<AnimatorScene>
{
public:
    static constexpr const char* kFolderName = "animatorscene";
    static constexpr int kScreenSide = kSide;
    // The data folder's sources, the test controller beside them, the see-through colour program
    // of the game's data, and the rig's prefabs and avatar as the rig writes them.
    static void WriteSources(const fs::path& content)
    {
        const fs::path data(ZELKO_ANIMATION_TEST_DATA);
        fs::create_directories(content);
        fs::copy(data / "AnimatorScene", content, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(data / "TestController.controller", content / "TestController.controller", fs::copy_options::overwrite_existing);
        WriteText(content / "Shaders/UnlitTransparent.glsl", ReadAssetText("Content/Shaders/UnlitTransparent.glsl"));
        WriteText(content / "Prefabs/Humanoid.prefab", WithProp(HumanoidRig::PrefabSource([](int32_t node) { return RigComponents(node, false); })));
        WriteText(content / "Prefabs/PhysicsHumanoid.prefab", WithProp(HumanoidRig::PrefabSource([](int32_t node) { return RigComponents(node, true); })));
        // The avatar describes the rig without the prop, which stays a generic transform.
        WriteText(content / "Prefabs/HumanoidRig.prefab", HumanoidRig::PrefabSource([](int32_t node) { return RigComponents(node, false); }));
        WriteText(content / "Avatars/Humanoid.avatar", HumanoidRig::AvatarSource("Prefabs/HumanoidRig.prefab"));
    }

protected:
    void SetUp() override
    {
        // The engine's job system, as the program started it: tests of the job workers stop it.
        InitializeJobSystem();
        BuiltSceneOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GetDirectorManager().ProcessGraphOperations();
        for (const char* name : {"Eye", "Humanoid", "PhysicsHumanoid"})
            ASSERT_NE(m_Level.Find(name), nullptr) << name;
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
        // The camera draws into a square target of the screen's size, as the other frame tests do.
        RenderTexture* target = CreateSquareRenderTexture(kSide, kRTFormatARGB32, 2);
        m_Owned.push_back(target);
        m_Camera->SetTargetTexture(target);
        GetRenderManager().ApplyPendingCameraChanges();
    }
    void TearDown() override
    {
        BuiltSceneOnMesa::TearDown();
        GetDirectorManager().ProcessGraphOperations();
    }

    Animator& AnimatorOf(const char* name) { return *m_Level.Find(name)->QueryComponent<Animator>(); }

    // One frame of the director: fixed time and its phases, then game time and the animation phases.
    static void Frame()
    {
        DirectorManager& director = GetDirectorManager();
        director.SampleFixedTime(1.0f, kFrameTime, kFrameTime);
        director.RunPhase(kDirectorFixedUpdate);
        director.RunPhase(kDirectorFixedUpdatePostPhysics);
        director.SampleTime(1.0f, kFrameTime, kFrameTime, kNoAudioReading);
        director.RunPhase(kDirectorAnimationBegin);
        director.RunPhase(kDirectorAnimationEnd);
    }

    // The rig's prop against the blend its controller's playables give; every node of the rig a
    // finite pose with a unit rotation. The clips that took part are collected.
    // Every human bone but the hips (placed from the body root) against the blended muscles
    // retargeted onto the rig's own human.
    void ExpectBonesFollowTheRetargetedMuscles(Animator& animator, AnimatorControllerPlayable& playable, const char* name, int frame)
    {
        const anim::AvatarConstant* avatar = animator.GetAvatarConstant();
        ASSERT_TRUE(avatar != nullptr && !avatar->m_Human.IsNull()) << name;
        const human::Human& rigHuman = *avatar->m_Human;
        const sk::Skeleton& skeleton = *rigHuman.m_Skeleton;
        human::HumanPose pose;
        PlayableMuscles(*playable.GetLayerMixer(), pose.m_DoFArray);
        Morvane::memory::HeapAllocator heap{kMemAnimation};
        sk::SkeletonPose* local = sk::CreateSkeletonPose(skeleton, heap);
        sk::SkeletonPose* global = sk::CreateSkeletonPose(skeleton, heap);
        human::HumanPose work;
        human::HumanPoseToSkeleton(rigHuman, pose, nullptr, mm::XformIdentity(), work, *local, *global);
        // The rig's transforms by their path hashes below the Animator.
        std::map<uint32_t, Transform*> byID;
        std::vector<std::pair<Transform*, std::string>> walk{{animator.GetGameObject().GetTransformPtr(), std::string()}};
        while (!walk.empty())
        {
            auto [transform, path] = walk.back();
            walk.pop_back();
            byID[ComputeCRC32(path.c_str(), path.size())] = transform;
            for (int c = 0; c < transform->GetChildrenCount(); ++c)
            {
                Transform& child = transform->GetChild(c);
                walk.emplace_back(&child, path.empty() ? std::string(child.GetGameObject().GetName()) : path + "/" + child.GetGameObject().GetName());
            }
        }
        for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
        {
            const int32_t node = rigHuman.m_HumanBoneIndex[bone];
            if (bone == human::kHips || node < 0)
                continue;
            const auto found = byID.find(skeleton.m_ID.Get()[node]);
            ASSERT_NE(found, byID.end()) << name << ": " << human::HumanBoneName(bone);
            const mm::float4 q = local->m_X.Get()[node].q;
            const Quaternionf expected(q.x, q.y, q.z, q.w);
            const Quaternionf actual = found->second->GetLocalRotation();
            EXPECT_TRUE(RotationNear(actual, expected, 1e-4f)) << name << " frame " << frame << ": " << human::HumanBoneName(bone) << " is ("
                                                              << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                                              << "), the retargeted pose (" << expected.x << ", " << expected.y << ", "
                                                              << expected.z << ", " << expected.w << ")";
        }
        sk::DestroySkeletonPose(global, heap);
        sk::DestroySkeletonPose(local, heap);
    }

    // The prop against the blend, the human bones against the retargeted muscles, and every node
    // of the rig a finite pose with a unit rotation; the clips that took part are collected.
    void ExpectRigFollowsItsPlayables(const char* name, int frame, std::vector<const AnimationClip*>& clips)
    {
        Animator& animator = AnimatorOf(name);
        AnimatorControllerPlayable* playable = animator.GetControllerPlayable();
        EXPECT_TRUE(playable != nullptr && playable->GetLayerMixer() != nullptr) << name;
        Transform* root = animator.GetGameObject().GetTransformPtr();
        Transform* prop = root->FindRelativeTransformWithPath("Prop", false);
        EXPECT_NE(prop, nullptr) << name;
        if (playable == nullptr || playable->GetLayerMixer() == nullptr || prop == nullptr)
            return;
        const Vector3f expected = PlayableProp(*playable->GetLayerMixer(), clips);
        const Vector3f actual = prop->GetLocalPosition();
        EXPECT_LE(Magnitude(actual - expected), 1e-4f) << name << " frame " << frame << ": the prop is at (" << actual.x << ", " << actual.y << ", "
                                                       << actual.z << "), the blend at (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
        ExpectBonesFollowTheRetargetedMuscles(animator, *playable, name, frame);
        std::vector<Transform*> walk{root};
        while (!walk.empty())
        {
            Transform* transform = walk.back();
            walk.pop_back();
            const Vector3f p = transform->GetLocalPosition();
            const Quaternionf q = transform->GetLocalRotation();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << name << ": " << transform->GetGameObject().GetName();
            EXPECT_NEAR(SqrMagnitude(q), 1.0f, 1e-4f) << name << ": " << transform->GetGameObject().GetName();
            for (int c = 0; c < transform->GetChildrenCount(); ++c)
                walk.push_back(&transform->GetChild(c));
        }
    }

    Camera* m_Camera = nullptr;
};

TEST_F(AnimatorScene, TheRigsFollowTheirControllersOver120Frames)
{
    Animator& walking = AnimatorOf("Humanoid");
    Animator& physics = AnimatorOf("PhysicsHumanoid");
    EXPECT_EQ(walking.GetUpdateMode(), 0);
    EXPECT_EQ(physics.GetUpdateMode(), int(Animator::kUpdateAnimatePhysics));
    ASSERT_TRUE(walking.IsBindingValid());
    ASSERT_TRUE(physics.IsBindingValid());
    ASSERT_NE(dynamic_pptr_cast<AnimatorOverrideController>(Object::IDToPointer(physics.GetController().GetInstanceID())), nullptr);
    ASSERT_NE(m_Level.Find("PhysicsHumanoid")->QueryComponent<Rigidbody>(), nullptr);

    // 120 frames: Move, its transition to Idle (from three quarters of Move at half speed, 45
    // frames in), then Idle.
    std::vector<const AnimationClip*> walkingClips, physicsClips;
    for (int frame = 0; frame < 120; ++frame)
    {
        Frame();
        ExpectRigFollowsItsPlayables("Humanoid", frame, walkingClips);
        ExpectRigFollowsItsPlayables("PhysicsHumanoid", frame, physicsClips);
        if (HasFailure())
            return;
    }
    // The override rig played its replacement where the base plays "Wave".
    const auto played = [](const std::vector<const AnimationClip*>& clips, const char* name) {
        return std::any_of(clips.begin(), clips.end(), [name](const AnimationClip* clip) { return strcmp(clip->GetName(), name) == 0; });
    };
    EXPECT_TRUE(played(walkingClips, "Wave") && played(walkingClips, "Run") && played(walkingClips, "Walk"));
    EXPECT_TRUE(played(physicsClips, "Nod") && !played(physicsClips, "Wave"));
}
} // namespace animator_scene

namespace animator_scene
{
TEST_F(AnimatorScene, AFrameOfTheBlendMatchesItsReferenceAndTheComputedPixels)
{
    // The renderers draw with the transforms the Animator wrote in the frame before.
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    Transform* prop = m_Level.Find("Humanoid")->GetTransformPtr()->FindRelativeTransformWithPath("Prop", false);
    ASSERT_NE(prop, nullptr);
    ASSERT_GT(prop->GetLocalPosition().x, 0.1f) << "the blend moved the prop";
    ASSERT_GT(std::fabs(m_Level.Find("Humanoid")->GetTransformPtr()->FindRelativeTransformWithPath("Hips/Spine", false)->GetLocalRotation().z), 0.01f)
        << "the retargeted blend bent the spine";
    const std::vector<uint8_t> rows = RenderCameraFrame(*m_Camera);
    ASSERT_EQ(rows.size(), size_t(kSide) * kSide * 4);
    const RGBAImage image = RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());
    EXPECT_TRUE(MatchesReference(image, ZELKO_ANIMATION_REFERENCES_FOLDER "/AnimatorSceneFrame.png"));

    // The pixels at the centres of the right-hand box and the prop, projected by the camera from
    // the world positions the Animator's write gave them, have those boxes' colours; a corner is
    // the clear colour.
    Transform* hand = m_Level.Find("Humanoid")->GetTransformPtr()->FindRelativeTransformWithPath(
        HumanoidRig::NodePath(HumanoidRig::Rig::NodeOfBone(human::kRightHand)).c_str(), false);
    ASSERT_NE(hand, nullptr);
    const struct
    {
        Transform* box;
        uint8_t colour[3];
    } checks[] = {{hand, {255, 0, 0}}, {prop, {0, 255, 0}}};
    for (const auto& check : checks)
    {
        bool visible = false;
        const Vector3f screen = m_Camera->WorldToScreen(check.box->GetPosition(), Camera::kMonoEye, &visible);
        ASSERT_TRUE(visible) << check.box->GetGameObject().GetName();
        const int x = int(std::floor(screen.x)), y = int(std::floor(screen.y));
        ASSERT_TRUE(x >= 0 && x < kSide && y >= 0 && y < kSide) << x << ", " << y;
        const uint8_t* pixel = &rows[(size_t(y) * kSide + size_t(x)) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], check.colour[c], 8) << check.box->GetGameObject().GetName() << " at " << x << ", " << y << ", channel " << c;
    }
    EXPECT_NEAR(rows[0], 26, 2);
}
} // namespace animator_scene

namespace animator_scene
{
// A second graph playing one of the data's clips into the humanoid at weight 0.5: the Animator
// lists its own output first and lays the second over it by half.
TEST_F(AnimatorScene, ASecondGraphsOutputAtHalfWeightMixesIntoTheBuiltRig)
{
    Animator& animator = AnimatorOf("Humanoid");
    const AnimationClip* wave = nullptr;
    std::vector<const AnimationClip*> seen;
    Frame();
    PlayableProp(*animator.GetControllerPlayable()->GetLayerMixer(), seen);
    for (const AnimationClip* clip : seen)
        wave = strcmp(clip->GetName(), "Wave") == 0 ? clip : wave;
    ASSERT_NE(wave, nullptr);

    PlayableGraph* graph = GetDirectorManager().CreateGraph("Second");
    AnimationClipPlayable* second = AnimationClipPlayable::Create(graph);
    second->SetClip(const_cast<AnimationClip*>(wave));
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(graph, "Second");
    output->SetWeight(0.5f);
    output->SetSourcePlayable(second);
    output->SetTarget(&animator);
    graph->SetTimeUpdateMode(1);
    graph->SetUpdatePhase(kDirectorAnimationBegin);
    graph->Play();
    ASSERT_EQ(animator.GetOutputs().size(), 2u);
    EXPECT_TRUE(animator.GetOutputs()[0].output == animator.GetOwnOutput());

    Transform* prop = animator.GetGameObject().GetTransformPtr()->FindRelativeTransformWithPath("Prop", false);
    ASSERT_NE(prop, nullptr);
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame();
        const Vector3f own = PlayableProp(*animator.GetControllerPlayable()->GetLayerMixer(), seen);
        const Vector3f laid = SamplePropAt(*wave, second->GetSampledTime());
        const Vector3f expected = own + (laid - own) * 0.5f;
        EXPECT_LE(Magnitude(prop->GetLocalPosition() - expected), 1e-4f) << "frame " << frame;
        if (frame == 9)
        {
            EXPECT_GT(Magnitude(laid - own), 0.01f) << "the two outputs differ where they are compared";
        }
    }
    GetDirectorManager().DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessGraphOperations();
}
} // namespace animator_scene
