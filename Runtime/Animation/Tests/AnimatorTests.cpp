/*
 * Drives Animators through the director's phases, one frame at a time, and checks what arrives in
 * transforms, bindings, outputs, logs and script callbacks. The rig fixture supplies the Animator
 * with its children "A" and "B", the clip and controller makers and Frame; a test adds outputs or
 * a controller, runs frames and compares the result with a blend worked out from the playables
 * themselves. Callbacks cannot return anything to a test, so they leave their traces in static
 * logs and run steps held in static functions, which the tests clear around their use. Objects put
 * at the front of m_Made are destroyed after those behind them, so clips, controllers and holders
 * go in there to outlast the rigs that use them.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/Animation/Director/AnimationBlendTreePlayable.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/HumanTraitTables.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Tests/Support/AnimatorRig.h"
#include "Runtime/Animation/Tests/Support/ChangeWatch.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableGraphHeap.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"

// One assembly name shared by the script registrations below, so that all the test scripts
// register as classes of the same assembly.
#define ANIMATOR_TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace AnimatorTestScripts
{
// The log the scripts write into, in the order the messages arrive. Entries read "OnAnimatorMove",
// "OnAnimatorIK 2" or "Enter", "Update" or "Exit" followed by a path hash and a layer. It outlives
// the single test, so a test that reads it clears it first.
std::vector<std::string> s_Calls;

// Takes the root over: its presence alone suppresses the Animator's own root writes.
struct RootTaker : ZelkoEngine::MonoBehaviour
{
    void OnAnimatorMove() { s_Calls.push_back("OnAnimatorMove"); }
    ZELKO_MANAGED_CLASS();
};

// Hears the inverse-kinematics passes.
struct IKListener : ZelkoEngine::MonoBehaviour
{
    // The layer's number goes into the entry, so that a test can tell a pass of layer 2 from one
    // of another layer and not merely count passes.
    void OnAnimatorIK(int32_t layer) { s_Calls.push_back("OnAnimatorIK " + std::to_string(layer)); }
    ZELKO_MANAGED_CLASS();
};

// Runs the test's step when the Animator hands it the root: main-thread code between the stages.
struct RootMoveStep : ZelkoEngine::MonoBehaviour
{
    void OnAnimatorMove()
    {
        // Calling an empty std::function throws, and the script stays on its rig during frames in
        // which the test has set no step; such frames pass through here and do nothing.
        if (s_Step)
            s_Step();
    }
    // Static because the test has no hold on the script instance the engine makes. The steps
    // capture the test's locals by reference, so a test sets this back to nullptr before those
    // locals go away.
    static std::function<void()> s_Step;
    ZELKO_MANAGED_CLASS();
};
std::function<void()> RootMoveStep::s_Step;

// Runs the test's step on each inverse-kinematics pass: main-thread code inside the process stage.
struct IKStep : ZelkoEngine::MonoBehaviour
{
    void OnAnimatorIK(int32_t)
    {
        // The same guard as in RootMoveStep: frames run before the test sets its step, and after
        // it takes the step away, must not call an empty function.
        if (s_Step)
            s_Step();
    }
    // One step for every instance of the script. The callback may come several times in a frame,
    // so a step that must act once has to count its own calls.
    static std::function<void()> s_Step;
    ZELKO_MANAGED_CLASS();
};
std::function<void()> IKStep::s_Step;

// Records the state messages it receives with the state's full path hash.
struct StateRecorder : ZelkoEngine::StateMachineBehaviour
{
    // The three messages differ in the word they log and share Record, so the order of the entries
    // is the order in which the stages sent the messages.
    void OnStateEnter(ZelkoEngine::Animator*, ZelkoEngine::AnimatorStateInfo info, int32_t layer) { Record("Enter", info, layer); }
    void OnStateUpdate(ZelkoEngine::Animator*, ZelkoEngine::AnimatorStateInfo info, int32_t layer) { Record("Update", info, layer); }
    void OnStateExit(ZelkoEngine::Animator*, ZelkoEngine::AnimatorStateInfo info, int32_t layer) { Record("Exit", info, layer); }
    static void Record(const char* what, const ZelkoEngine::AnimatorStateInfo& info, int32_t layer)
    {
        // The hash is printed as unsigned because the tests build the expected text from
        // ComputeCRC32's unsigned result; a hash of 2^31 or more printed as a signed number would
        // carry a minus sign and not match. For layer 0 an entry reads "Enter", the hash and "0",
        // with single spaces between them.
        s_Calls.push_back(std::string(what) + " " + std::to_string(uint32_t(info.m_FullPath)) + " " + std::to_string(layer));
    }
    ZELKO_MANAGED_CLASS();
};

// Methods whose parameters the message slots refuse, and one of another count, which they keep.
struct MistypedSlots : ZelkoEngine::StateMachineBehaviour
{
    // Three parameters, as the message has, but an integer where StateRecorder's method takes the
    // state info. The count agrees and a type does not, which is the case that must leave the slot
    // empty.
    void OnStateEnter(ZelkoEngine::Animator*, int32_t, int32_t) {}
    // No parameters at all: the count differs from the message's, so the types are not compared
    // and the method is kept.
    void OnStateUpdate() {}
    // A float stands second, where the accepted OnStateMachineEnter below has an integer, so this
    // one must be refused although the count is right.
    void OnStateMachineExit(ZelkoEngine::Animator*, float) {}
    // The well-typed counterpart: it shows that the refusals come from the parameters and not from
    // the class or its registration.
    void OnStateMachineEnter(ZelkoEngine::Animator*, int32_t) {}
    ZELKO_MANAGED_CLASS();
};
} // namespace AnimatorTestScripts

using namespace AnimatorTestScripts;

// The registrations tie the C++ structs to the names the scripting side looks them up by. The
// methods of the MonoBehaviour scripts are registered as private and the tests still expect them
// to be called, so the message lookup may not depend on a method being public.
ZELKO_BEGIN_MANAGED_CLASS(RootTaker, ANIMATOR_TEST_ASSEMBLY, "AnimatorTestScripts", "RootTaker", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnAnimatorMove, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RootMoveStep, ANIMATOR_TEST_ASSEMBLY, "AnimatorTestScripts", "RootMoveStep", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnAnimatorMove, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(IKStep, ANIMATOR_TEST_ASSEMBLY, "AnimatorTestScripts", "IKStep", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnAnimatorIK, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(IKListener, ANIMATOR_TEST_ASSEMBLY, "AnimatorTestScripts", "IKListener", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnAnimatorIK, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(StateRecorder, ANIMATOR_TEST_ASSEMBLY, "AnimatorTestScripts", "StateRecorder", ZelkoEngine::StateMachineBehaviour)
    ZELKO_METHOD(OnStateEnter, kManagedMethodPublic)
    ZELKO_METHOD(OnStateUpdate, kManagedMethodPublic)
    ZELKO_METHOD(OnStateExit, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MistypedSlots, ANIMATOR_TEST_ASSEMBLY, "AnimatorTestScripts", "MistypedSlots", ZelkoEngine::StateMachineBehaviour)
    ZELKO_METHOD(OnStateEnter, kManagedMethodPublic)
    ZELKO_METHOD(OnStateUpdate, kManagedMethodPublic)
    ZELKO_METHOD(OnStateMachineExit, kManagedMethodPublic)
    ZELKO_METHOD(OnStateMachineEnter, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

uint32_t GetAnimatorLastWriteGroupCount();

namespace
{
namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;

// Compares each component on its own, so at the default tolerance a vector may be off by about
// 1.7e-4 in length (1e-4 on all three axes) and still pass. It uses EXPECT, so a frame loop goes
// on after a mismatch; the text says which check of the loop failed.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, const char* what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

using AnimatorComponent = AnimatorRigFixture;
using AnimatorEvaluation = AnimatorRigFixture;
using AnimatorSkinning = AnimatorRigFixture;

// ---- The component ----------------------------------------------------------------------------

TEST_F(AnimatorComponent, ResetRestoresTheModesButKeepsBlendingAndConstantSampling)
{
    // Every property is first moved away from the value expected after Reset, or, for the last
    // two, to the value that must survive it. Without this a Reset that did nothing to a mode
    // would go unnoticed.
    m_Animator->SetCullingMode(2);
    m_Animator->SetUpdateMode(1);
    m_Animator->SetApplyRootMotion(true);
    m_Animator->SetHasTransformHierarchy(false);
    m_Animator->SetKeepAnimatorControllerStateOnDisable(true);
    m_Animator->SetLinearVelocityBlending(true);
    m_Animator->SetAllowConstantClipSamplingOptimization(false);
    // Five properties go back to their defaults here. Linear velocity blending stays true and
    // constant sampling stays false, which are the values just set, so a Reset that touched either
    // would show.
    m_Animator->Reset();
    EXPECT_EQ(m_Animator->GetCullingMode(), 0);
    EXPECT_EQ(m_Animator->GetUpdateMode(), 0);
    EXPECT_FALSE(m_Animator->GetApplyRootMotion());
    EXPECT_TRUE(m_Animator->GetHasTransformHierarchy());
    EXPECT_FALSE(m_Animator->GetKeepAnimatorControllerStateOnDisable());
    EXPECT_TRUE(m_Animator->GetLinearVelocityBlending()) << "kept";
    EXPECT_FALSE(m_Animator->GetAllowConstantClipSamplingOptimization()) << "kept";
}

TEST_F(AnimatorComponent, WithoutAnAvatarAHierarchyBindsWithADefaultConstantItOwns)
{
    // The rig has been given no avatar, so the binding has to come from the transforms alone, and
    // the Animator makes the constant that an avatar would otherwise supply.
    ASSERT_TRUE(m_Animator->EnsureBindings());
    EXPECT_TRUE(m_Animator->OwnsAvatarConstant());
    const anim::AvatarConstant* constant = m_Animator->GetAvatarConstant();
    ASSERT_NE(constant, nullptr);
    // The default constant is present but hollow: no skeleton, no human and -1 for the root motion
    // bone. Code that reads an Animator's constant therefore has to test these members as well as
    // the pointer.
    EXPECT_TRUE(constant->m_AvatarSkeleton.IsNull());
    EXPECT_TRUE(constant->m_Human.IsNull());
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    // The Animator owns this constant and frees it together with the bindings, so the local
    // pointer read above is dangling from here on and the checks below ask the Animator instead.
    m_Animator->ClearBindings();
    EXPECT_FALSE(m_Animator->OwnsAvatarConstant()) << "freed with the bindings";
    EXPECT_FALSE(m_Animator->IsBindingValid());

    // Without a hierarchy there is nothing to bind without an avatar.
    m_Animator->SetHasTransformHierarchy(false);
    // With neither an avatar nor a hierarchy there is no source of bones, so binding fails and
    // must not leave an avatar memory behind.
    EXPECT_FALSE(m_Animator->EnsureBindings());
    EXPECT_EQ(m_Animator->GetAvatarMemory(), nullptr);
}

TEST_F(AnimatorComponent, TheGraphIsNamedAfterTheObjectAndItsOutputAfterTheAnimator)
{
    // Giving the Animator a controller is enough to build the graph, its output and the
    // controller's playable; no frame has run when the checks below look at them.
    m_Animator->SetController(MakeController(true));
    PlayableGraph* graph = m_Animator->GetGraph().Resolve();
    ASSERT_NE(graph, nullptr);
    EXPECT_STREQ(graph->GetName(), "Rig.Animator");
    PlayableOutput* output = m_Animator->GetOwnOutput().Resolve();
    ASSERT_NE(output, nullptr);
    // The output keeps its name as a hash, so the comparison rests on exactly these 13 characters;
    // another spelling or another length gives another hash.
    EXPECT_EQ(output->GetNameHash(), ComputeCRC32("AnimatorOuput", 13));
    EXPECT_EQ(static_cast<AnimationPlayableOutput*>(output)->GetTarget(), m_Animator);
    EXPECT_EQ(output->GetSourcePlayable(), m_Animator->GetControllerPlayable());
    EXPECT_TRUE(graph->IsPlaying());
    // The phase follows the update mode. In the default mode the graph runs with the frame's
    // animation phases; in the physics mode the Animator works in the fixed phases, as
    // AnimatePhysicsPreparesAndWritesInTheFixedPhases shows.
    EXPECT_EQ(graph->GetUpdatePhase(), kDirectorAnimationBegin);
}

TEST_F(AnimatorComponent, OutputsAreListedOnceWithTheControllersOwnFirst)
{
    // The foreign output is added before any controller exists, so it first holds the front place.
    // That the controller's output later stands ahead of it then shows a rule of order and not the
    // order of adding.
    AnimationPlayableOutput* second = AddClipOutput(*m_Animator, StillClip(Vector3f(1, 2, 3)), 0.5f);
    ASSERT_EQ(m_Animator->GetOutputs().size(), 1u);
    m_Animator->AddOutput(second);
    EXPECT_EQ(m_Animator->GetOutputs().size(), 1u) << "listed once";
    // This controller has two layers, which is where the largest layer count of 2 checked below
    // comes from.
    m_Animator->SetController(MakeController(false));
    const dynamic_array<AnimatorOutputRecord>& outputs = m_Animator->GetOutputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_TRUE(outputs[0].output == m_Animator->GetOwnOutput()) << "the controller's output goes first";
    EXPECT_TRUE(outputs[1].output == second->GetHandle());
    ASSERT_EQ(m_Animator->GetControllerPlayables().size(), 1u);
    EXPECT_EQ(m_Animator->GetLargestLayerCount(), 2);

    // The largest layer count stays when the two-layer controller goes.
    m_Animator->SetController(MakeController(true));
    // The playable in use now has one layer while the largest count remains 2: the count is a
    // high-water mark, so it must not be read as the number of layers of the current controller.
    EXPECT_EQ(m_Animator->GetControllerPlayables()[0]->GetLayerCount(), 1);
    EXPECT_EQ(m_Animator->GetLargestLayerCount(), 2);
    // Taking the controller away removes its playable and its output; the foreign output moves up
    // to the first place and stays listed, since it belongs to another graph.
    m_Animator->SetController(nullptr);
    EXPECT_TRUE(m_Animator->GetControllerPlayables().empty());
    EXPECT_EQ(m_Animator->GetLargestLayerCount(), 2);
    ASSERT_EQ(m_Animator->GetOutputs().size(), 1u);
    EXPECT_TRUE(m_Animator->GetOutputs()[0].output == second->GetHandle());
}

TEST_F(AnimatorComponent, DestructionReleasesTheOutputsOfOtherGraphsAndItsOwnGraph)
{
    Animator* animator = nullptr;
    GameObject& rig = MakeRig("Other", animator);
    animator->SetController(MakeController(true));
    AnimationPlayableOutput* second = AddClipOutput(*animator, StillClip(Vector3f(1, 2, 3)), 1.0f);
    // The handle is copied while the Animator exists, because afterwards there is no one left to
    // ask. A handle can still be tested for validity once its graph is gone, which a plain pointer
    // could not.
    const HPlayableGraph graph = animator->GetGraph();
    ASSERT_TRUE(graph.IsValid());
    // The rig leaves the fixture's list before it is destroyed here; otherwise the tear-down would
    // destroy it a second time through a dangling pointer.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &rig));
    DestroyObjectImmediately(&rig);
    // The second output lives in a graph that is not the Animator's and so survives it. Its target
    // has to be cleared, or the next frame of that graph would reach into a freed Animator.
    EXPECT_EQ(second->GetTarget(), nullptr);
    EXPECT_FALSE(graph.IsValid());
}

// A property of the mesh filter that, when animation writes it, asks the Animator to rebind: the
// write runs inside the post-write step, which must refuse.
struct PostWriteProbe
{
    // The property's accessors are plain function pointers and cannot capture, so the Animator
    // under test goes in and the observations come out through these statics.
    static Animator* s_Animator;
    static bool s_Written;
    static bool s_FlagSeen;
    static bool s_ValidAfter;
    // The reading side has no part in the test and gives a fixed value.
    static float Get(Object&, const BoundCurve&) { return 0.0f; }
    static void Set(Object&, const BoundCurve&, float)
    {
        s_Written = true;
        // The flag is sampled before the two calls, so it tells the state in which the write
        // arrived. IsBindingValid is read last: had ClearBindings been carried out, it would be
        // false here.
        s_FlagSeen = (s_Animator->GetRunningFlags() & Animator::kRunningPostWrite) != 0;
        s_Animator->Rebind();
        s_Animator->ClearBindings();
        s_ValidAfter = s_Animator->IsBindingValid();
    }
};
Animator* PostWriteProbe::s_Animator = nullptr;
bool PostWriteProbe::s_Written = false;
bool PostWriteProbe::s_FlagSeen = false;
bool PostWriteProbe::s_ValidAfter = false;

TEST_F(AnimatorComponent, RebindingAndClearingAreRefusedDuringThePostWriteStep)
{
    // Looks for the first custom slot that no binding holds, so as not to displace one the engine
    // registered. The loop stops as soon as index is set; when every slot is taken it stays -1 and
    // the assertion ends the test before anything is registered.
    GenericBindingCache& cache = *GetGenericBindingCache();
    int32_t index = -1;
    for (int32_t i = int32_t(kBindCustomFirst); i <= int32_t(kBindCustomLast) && index < 0; ++i)
        if (cache.GetCustomBinding(i) == nullptr)
            index = i;
    ASSERT_GE(index, 0);
    GenericPropertyBinding binding;
    binding.Register("probe", GetSimpleTypeRecord(kSimpleTypeFloat), &PostWriteProbe::Get, &PostWriteProbe::Set, 0);
    cache.RegisterCustomBinding(*MeshFilter::GetTypeStatic(), index, &binding);
    // "A" needs the component the curve below names, or there would be no object for the property
    // and the setter would not be called.
    AddComponentByName(*m_A, "MeshFilter", nullptr);

    AnimationClip* clip = CreateObject<AnimationClip>();
    // At the front of the list the clip is destroyed after the rig, whose bindings still refer to
    // it until then.
    m_Made.insert(m_Made.begin(), clip);
    AnimationCurve curve;
    // The two keys differ, so the curve is a moving one over its second and the frame at 0.25
    // falls inside it.
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 2.0f));
    clip->AddFloatCurve(curve, core::string("A"), MeshFilter::GetTypeStatic(), core::string("probe"));
    // The constant is built once the curve is in, since the playable samples the clip through it;
    // the output is added after that.
    clip->EnsureClipConstant();
    AddClipOutput(*m_Animator, clip, 1.0f);
    PostWriteProbe::s_Animator = m_Animator;
    PostWriteProbe::s_Written = false;
    // One frame goes through prepare, process and write, and the setter above runs within the last
    // of them.
    Frame(0.25f);
    // Null under the same index withdraws the probe before the local binding goes out of scope.
    // The assertions stand after this line on purpose: one that returned earlier would leave the
    // registration in the cache for the tests that follow.
    cache.RegisterCustomBinding(*MeshFilter::GetTypeStatic(), index, nullptr);
    PostWriteProbe::s_Animator = nullptr;
    // Without this the checks below would say nothing: had the property not been written, the two
    // flags would merely hold whatever they held before.
    ASSERT_TRUE(PostWriteProbe::s_Written) << "the property was animated";
    EXPECT_TRUE(PostWriteProbe::s_FlagSeen);
    EXPECT_TRUE(PostWriteProbe::s_ValidAfter) << "the bindings in use were kept";
    // The running flags are a marker for the length of a step; one left set would make the
    // Animator refuse to rebind from then on.
    EXPECT_EQ(m_Animator->GetRunningFlags(), 0u);
}

// ---- The avatar root -----------------------------------------------------------------------------

class AvatarRootSearch : public ::testing::Test
{
protected:
    // Objects go first, then the skeleton, which is freed through the same allocator that made it.
    // The list holds parentless objects alone, because destroying an object takes its children
    // along.
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        sk::DestroySkeleton(m_Skeleton, m_Allocator);
    }
    // Builds one transform and attaches it without keeping its world pose, so the nesting of the
    // calls reads like the tree: Make("b", &Make("a2", &x)) puts "a2" below x and "b" below "a2".
    Transform& Make(const char* name, Transform* parent)
    {
        GameObject* object = CreateGameObject(name, true, "Transform", nullptr);
        if (parent != nullptr)
            object->GetTransformPtr()->SetParent(parent, false);
        else
            m_Objects.push_back(object);
        return *object->GetTransformPtr();
    }
    // Node 0 is the candidate; node i > 0 hangs below parents[i] with the path's hash as its ID.
    const sk::Skeleton& Skeleton(const std::vector<int32_t>& parents, const std::vector<const char*>& paths)
    {
        // Sized by the parents list, so paths needs at least as many entries. A test calls this
        // once: m_Skeleton holds a single skeleton, and TearDown frees the one it then points to.
        m_Skeleton = sk::CreateSkeleton(uint32_t(parents.size()), 0, m_Allocator);
        for (size_t i = 0; i < parents.size(); ++i)
        {
            m_Skeleton->m_Node.Get()[i].m_ParentId = parents[i];
            // An ID is the CRC32 of the whole path below the candidate, not of the node's own
            // name: "a2/b" and "b" are different nodes. The candidate's own node has ID 0 and its
            // entry in paths is not read.
            m_Skeleton->m_ID.Get()[i] = i == 0 ? 0 : ComputeCRC32(paths[i], strlen(paths[i]));
        }
        return *m_Skeleton;
    }
    // Declared ahead of the skeleton it serves, and used again by TearDown to free it.
    Morvane::memory::HeapAllocator m_Allocator{kMemAnimation};
    sk::Skeleton* m_Skeleton = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(AvatarRootSearch, TheFirstCandidateWinsOnEqualScoresAndNothingMatchingFindsNone)
{
    // X and Y carry the same subtree: "a" and "a2" with "b" below it. Against the skeleton's nodes
    // "a", "a2" and "a2/b" each of them matches three, so the scores tie and the order of the walk
    // decides.
    Transform& top = Make("Top", nullptr);
    Transform& x = Make("X", &top);
    Make("a", &x);
    Make("b", &Make("a2", &x));
    Transform& y = Make("Y", &top);
    Make("a", &y);
    Make("b", &Make("a2", &y));
    // The parent list {-1, 0, 0, 2} puts "a" and "a2" directly below the candidate and the last
    // node below node 2, which is "a2".
    const sk::Skeleton& skeleton = Skeleton({-1, 0, 0, 2}, {"", "a", "a2", "a2/b"});
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, 0, top, true), &x) << "X and Y score 3: the first in depth-first order";
    // A candidate whose child matches no node scores nothing, and a best score of nothing must
    // give null, not the transform the search began with.
    Transform& lone = Make("Lone", nullptr);
    Make("z", &lone);
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, 0, lone, true), nullptr);
    // Without a hierarchy the direct children are counted against the name IDs.
    const uint32_t names[] = {ComputeCRC32("a", 1), ComputeCRC32("a2", 2)};
    // With the hierarchy flag off only names at the first level count: X has both "a" and "a2"
    // there and so has Y, and again the first one found wins. "b" lies a level deeper and has no
    // say.
    EXPECT_EQ(FindAvatarRoot(skeleton, names, 2, top, false), &x);
}

TEST_F(AvatarRootSearch, TheRotationStaysWithinTheChildrenAndAChildlessTransformMatchesNothing)
{
    // Two sibling nodes of the same name under one child: the second try starts past the only child.
    Transform& top = Make("Top", nullptr);
    // The skeleton below asks twice for a child named "b", and this candidate has just one. The
    // second search begins after the child that was matched, so it must wrap or stop at the end of
    // the children instead of reading past them.
    Transform& candidate = Make("C", &top);
    Make("b", &candidate);
    const sk::Skeleton& skeleton = Skeleton({-1, 0, 0}, {"", "b", "b"});
    // One matched node of the two is enough for the candidate to be found; the missing sibling
    // does not rule it out.
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, 0, top, true), &candidate);
    Transform& childless = Make("Empty", nullptr);
    // With no children there is nothing to rotate through, so the search has to deal with a count
    // of zero and answer null.
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, 0, childless, true), nullptr);
}

// ---- Messages and class initialisation ------------------------------------------------------------

TEST_F(AnimatorComponent, AClipChangeClearsTheBindingsAndTellsTheAnimatorsOwnUsers)
{
    AnimationClip* clip = StillClip(Vector3f(1, 2, 3));
    AddClipOutput(*m_Animator, clip, 1.0f);
    // Binding comes first: there must be valid bindings for the clip's message to clear, and the
    // message has to find its way from the clip to this Animator.
    ASSERT_TRUE(m_Animator->EnsureBindings());
    // A user of the Animator: a controller, which drops its assembly on "OnDidDeleteMotion".
    AnimatorController* user = MakeController(true);
    // The controller's constant is built now, so that its later absence proves the message
    // arrived; a controller that had not built one would look the same as one that dropped it.
    ASSERT_NE(user->GetControllerConstant(true), nullptr);
    UserListLink link(user);
    m_Animator->GetUserList().AddUser(link);
    // One message from the clip has two effects: the Animator drops its own bindings and passes
    // word on to its users, of which the linked controller is one.
    clip->NotifyUsers(kDidModifyMotion);
    EXPECT_FALSE(m_Animator->IsBindingValid());
    // Asked with false, the controller reports what it holds at the moment; with true, as above,
    // it would build the constant again and hide the drop.
    EXPECT_EQ(user->GetControllerConstant(false), nullptr) << "\"OnDidDeleteMotion\" forwarded";
    EXPECT_TRUE(m_Animator->EnsureBindings()) << "rebuilt on the next use";
}

TEST_F(AnimatorComponent, ClassInitialisationRegistersTheTablesAndCleanupUndoesThem)
{
    // Other suites build and free the two tables themselves: start from the cleaned-up state.
    Animator::CleanupClass();
    // The cleaned state is checked too, so that the same checks after InitializeClass show that
    // this call, and no earlier suite, filled the tables and registered the callback.
    EXPECT_FALSE(GetGlobalCallbacks().animatorArray28.IsRegistered(&Animator::RebuildAll));
    EXPECT_EQ(anim::GetMuscleBindingNameCount(), 0);
    EXPECT_TRUE(GetHumanTraitTables().m_MuscleNames.empty());
    // The test ends with the class initialised, the state the tests after it rely on. Cleaning up
    // last would leave them without the muscle names and without the global rebuild.
    Animator::InitializeClass();
    EXPECT_TRUE(GetGlobalCallbacks().animatorArray28.IsRegistered(&Animator::RebuildAll));
    EXPECT_EQ(anim::GetMuscleBindingNameCount(), anim::kMuscleBindingCount);
    EXPECT_EQ(GetHumanTraitTables().m_MuscleNames.size(), size_t(kHumanTraitMuscleCount));

    // The global rebuild rebinds every Animator.
    m_Animator->ClearBindings();
    // The Animator's bindings were just cleared, so finding them valid after the callback means
    // that the rebuild reached it without any call on the Animator itself.
    GetGlobalCallbacks().animatorArray28.Invoke();
    EXPECT_TRUE(m_Animator->IsBindingValid());
}

TEST_F(AnimatorComponent, TheBehaviourSlotsTakeOnlyMethodsOfTheMessagesParameters)
{
    MonoScriptCache* cache = GetOrCreateMonoScriptCache(&AnimatorTestScripts::MistypedSlots::s_ManagedClass, nullptr, 0);
    ASSERT_NE(cache, nullptr);
    // The test holds a reference of its own while it reads the method table, paired with the
    // Release at the end.
    cache->Retain();
    // The largest slot read below is 26, so the table has to hold at least 27 entries; the
    // assertion stops the test before an index could run past them.
    ASSERT_GE(cache->methods.size(), size_t(27));
    EXPECT_EQ(cache->methods[20], nullptr) << "OnStateEnter with three mistyped parameters";
    // Here the count of parameters differs, so the slot takes the method as found. Compare slot
    // 20, where the count agrees and a wrong type empties the slot.
    EXPECT_NE(cache->methods[22], nullptr) << "OnStateUpdate of another parameter count is used as found";
    EXPECT_NE(cache->methods[25], nullptr) << "OnStateMachineEnter (Animator, int)";
    EXPECT_EQ(cache->methods[26], nullptr) << "OnStateMachineExit with a float";
    // MistypedSlots declares no method for this slot, so a lookup that climbed into the base class
    // would show up as a non-null entry.
    EXPECT_EQ(cache->methods[21], nullptr) << "the base class's own methods are not taken";
    cache->Release();
}

// ---- Evaluation -----------------------------------------------------------------------------------

// The blend the test computes from the controller's own tree: each leaf's weight times where its
// clip holds "A" at the time the leaf sampled (clip i: x = (i + 1) t on [0, 1]).
Vector3f BlendedPosition(AnimatorControllerPlayable& playable, const std::vector<AnimationClip*>& clips)
{
    // Reads layer 0's state mixer and its input 0 alone, without that input's weight. The result
    // therefore holds for a controller with the base layer alone, in the first few tenths of a
    // second while its blend tree state plays unmixed; callers keep to that.
    AnimationStateMachineMixerPlayable* mixer = playable.GetStateMachineMixer(0, 0);
    AnimationBlendTreePlayable* tree = dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(0));
    float x = 0.0f;
    for (int i = 0; tree != nullptr && i < tree->GetInputCount(); ++i)
    {
        AnimationClipPlayable* leaf = dynamic_cast<AnimationClipPlayable*>(tree->GetInput(i));
        // Leaves without a clip or without weight are skipped, as they add nothing. The negated
        // comparison also turns away a weight that is not a number.
        if (leaf == nullptr || leaf->GetClip() == nullptr || !(tree->GetInputWeight(i) > 0.0f))
            continue;
        // The slope comes from the clip's place in the list: clip 0 moves "A" to 1 in a second,
        // clip 1 to 2, clip 2 to 3. A clip that is not in the list keeps slope 0 and adds nothing.
        float slope = 0.0f;
        for (size_t c = 0; c < clips.size(); ++c)
            if (clips[c] == leaf->GetClip())
                slope = float(c + 1);
        // The clips hold their end values outside [0, 1], hence the clamp. With weights 0.25 and
        // 0.75 on clips 0 and 1, both at 0.5, the sum is 0.25 * 1 * 0.5 + 0.75 * 2 * 0.5 = 0.875.
        const float t = std::clamp(leaf->GetSampledTime(), 0.0f, 1.0f);
        x += tree->GetInputWeight(i) * slope * t;
    }
    return Vector3f(x, 0, 0);
}

TEST_F(AnimatorEvaluation, TheBlendTreeStateWritesTheBlendedClipsIntoTheHierarchy)
{
    // One layer, because BlendedPosition reads the base layer and an upper one would move "A" away
    // from its answer.
    m_Animator->SetController(MakeController(true));
    AnimatorControllerPlayable* playable = m_Animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    ASSERT_TRUE(playable->IsValid());
    for (int frame = 0; frame < 6; ++frame)
    {
        Frame(0.1f);
        // The expected value is read after the frame, from the weights and sampled times the
        // leaves then hold. The test thus checks sampling, blending and writing without repeating
        // the rules by which the time advances.
        const Vector3f expected = BlendedPosition(*playable, ControllerClips());
        ExpectVectorNear(APosition(), expected, "A follows the blend");
    }
    // Zero would equal zero in every comparison above, so the test also asks that "A" has really
    // gone somewhere.
    EXPECT_GT(APosition().x, 0.1f) << "the blend moved";
    // "B" is scaled by every clip the same way.
    const Vector3f scale = m_B->GetTransformPtr()->GetLocalScale();
    EXPECT_GT(scale.x, 1.0f);
}

TEST_F(AnimatorEvaluation, ASecondGraphsOutputAtHalfWeightMixesIntoTheOwnOutput)
{
    m_Animator->SetController(MakeController(true));
    // The still clip holds "A" at x = 10 whatever the time, so the second output is a constant
    // against which the moving own output can be told apart.
    AddClipOutput(*m_Animator, StillClip(Vector3f(10, 0, 0)), 0.5f);
    ASSERT_EQ(m_Animator->GetOutputs().size(), 2u);
    EXPECT_TRUE(m_Animator->GetOutputs()[0].output == m_Animator->GetOwnOutput());
    AnimatorControllerPlayable* playable = m_Animator->GetControllerPlayable();
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(0.1f);
        const Vector3f own = BlendedPosition(*playable, ControllerClips());
        // Laid over by half: own + (10 - own) * 0.5, which is (own + 10) * 0.5. With the own
        // output at 0.2 "A" stands at 5.1. A second output that was added instead of mixed would
        // give 5.2.
        ExpectVectorNear(APosition(), Vector3f((own.x + 10.0f) * 0.5f, 0, 0), "halfway to the second output");
    }
}

TEST_F(AnimatorEvaluation, ASingleOutputOfWeightOneSetsThePose)
{
    // No controller is set, so this output of a foreign graph is the Animator's sole source and
    // gives the whole pose.
    AddClipOutput(*m_Animator, StillClip(Vector3f(4, 0, 0)), 1.0f);
    Frame(0.1f);
    ExpectVectorNear(APosition(), Vector3f(4, 0, 0), "one output at weight 1 sets the pose");
    // "B" is bound by no curve of this clip and must come out of the write with the scale it had,
    // not with zeros from an unwritten value.
    ExpectVectorNear(m_B->GetTransformPtr()->GetLocalScale(), Vector3f(1, 1, 1), "what no clip animates keeps its value");
}

template<class T>
bool SameArray(uint32_t countA, const T* a, uint32_t countB, const T* b)
{
    // Compares bytes, with no tolerance: two rigs that did the same work must agree to the last
    // bit. An empty array may have a null pointer, so memcmp is not reached when the count is 0.
    return countA == countB && (countA == 0 || std::memcmp(a, b, sizeof(T) * countA) == 0);
}

// A value array and a mask have the same five arrays (values or flags): equal in every one.
template<class Arrays>
bool SameArrays(const Arrays& a, const Arrays& b)
{
    // The counts are compared along with the contents, so arrays of different length make it false
    // and are not read past their ends.
    return SameArray(a.m_PositionCount, a.m_PositionValues.Get(), b.m_PositionCount, b.m_PositionValues.Get()) &&
           SameArray(a.m_QuaternionCount, a.m_QuaternionValues.Get(), b.m_QuaternionCount, b.m_QuaternionValues.Get()) &&
           SameArray(a.m_ScaleCount, a.m_ScaleValues.Get(), b.m_ScaleCount, b.m_ScaleValues.Get()) &&
           SameArray(a.m_FloatCount, a.m_FloatValues.Get(), b.m_FloatCount, b.m_FloatValues.Get()) &&
           SameArray(a.m_IntCount, a.m_IntValues.Get(), b.m_IntCount, b.m_IntValues.Get());
}

// The passes' written masks are the stages' scratch: an output straight into the pass clears it
// and a blended one refills it, so whatever a frame left in them changes no value or flag of the
// next. Two rigs play the same; one has its masks set to all written before every frame.
TEST_F(AnimatorEvaluation, WhatThePassesWrittenMasksHeldBeforeAFrameChangesNoValueOrFlag)
{
    // Each case takes another way through the passes: one layer goes straight in, a second layer
    // or a second output goes through a blend, and root curves add values of their own.
    struct Case
    {
        const char* name;
        bool oneLayer;
        bool additiveUpper;
        float secondOutputWeight; // 0: the controller's output alone
        bool rootCurves;
    };
    const Case cases[] = {
        {"one layer", true, false, 0.0f, false},
        {"two layers", false, false, 0.0f, false},
        {"additive upper layer", false, true, 0.0f, false},
        {"one layer blended with a second output", true, false, 0.5f, false},
        {"blended with root curves", false, true, 0.5f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both rigs play the same controller, so any difference between them comes from the masks
        // and not from their sources.
        AnimatorController* controller = MakeController(c.oneLayer);
        if (c.additiveUpper)
        {
            // The records are made afresh and the second layer's blending mode is changed to 1
            // before they replace the controller's own. The behaviours are dropped, as no script
            // has a part in this test.
            AnimatorController::Records records = TestControllerRecords::Make(ControllerClips());
            records.behaviours.clear();
            records.layers[1].m_BlendingMode = 1;
            controller->SetRecords(std::move(records));
        }
        Animator* rigs[2] = {};
        for (Animator*& animator : rigs)
        {
            GameObject& rig = MakeRig("Rig", animator);
            for (const char* name : {"A", "B"})
            {
                // The children are in place before SetController, so that the clips' paths "A" and
                // "B" find their transforms when the Animator binds.
                GameObject* child = CreateGameObject(name, true, "Transform", nullptr);
                child->GetTransformPtr()->SetParent(rig.GetTransformPtr(), false);
            }
            animator->SetController(controller);
            // Each rig gets an output of its own with the same clip values and weight, which keeps
            // the two in step frame by frame.
            if (c.secondOutputWeight > 0.0f)
                AddClipOutput(*animator, MovingClip(Vector3f(1, 2, 3), Vector3f(4, 5, 6), c.rootCurves), c.secondOutputWeight);
        }
        for (int frame = 0; frame < 4; ++frame)
        {
            // Only the second rig's masks are filled. Before the first frame they may not have
            // been made yet, hence the test for null; from then on each frame starts with every
            // entry marked as written.
            for (bool firstPass : {true, false})
                if (Morvane::animation::ValueArrayMask* mask = rigs[1]->GetWrittenPassMaskForTests(firstPass))
                    Morvane::animation::ValueArrayMaskFill(*mask, true);
            Frame(0.1f);
            const Morvane::animation::AvatarOutput* outputs[2] = {rigs[0]->GetAvatarOutput(), rigs[1]->GetAvatarOutput()};
            // Checked with ASSERT because the next lines go through these pointers.
            ASSERT_TRUE(outputs[0] != nullptr && outputs[0]->m_Values != nullptr && outputs[1]->m_Values != nullptr);
            EXPECT_TRUE(SameArrays(*outputs[0]->m_Values, *outputs[1]->m_Values)) << "frame " << frame;
            for (bool firstPass : {true, false})
            {
                const Morvane::animation::ValueArrayMask* clean = rigs[0]->GetWrittenPassMaskForTests(firstPass);
                const Morvane::animation::ValueArrayMask* poisoned = rigs[1]->GetWrittenPassMaskForTests(firstPass);
                ASSERT_TRUE(clean != nullptr && poisoned != nullptr);
                // The masks are compared after the frame too: equal values alone would not show a
                // mark that stayed behind in the filled mask and was not acted on this time.
                EXPECT_TRUE(SameArrays(*clean, *poisoned)) << "frame " << frame << (firstPass ? ", first pass" : ", second pass");
            }
            // Root curves are written to the rig's own transform and are not covered by the
            // arrays, so the positions are compared separately, and exactly.
            EXPECT_EQ(rigs[0]->GetGameObject().GetTransformPtr()->GetLocalPosition(), rigs[1]->GetGameObject().GetTransformPtr()->GetLocalPosition());
        }
    }
}

// An Animator's graph carves its nodes and the records their binding made from its one heap, and
// nothing of them is left in it once the Animator and its graph are gone.
TEST_F(AnimatorEvaluation, TheGraphsNodesAndTheirBindingRecordsShareItsHeapAndLeaveNothingInIt)
{
    Animator* animator = nullptr;
    GameObject& rig = MakeRig("Heap", animator);
    for (const char* name : {"A", "B"})
    {
        GameObject* child = CreateGameObject(name, true, "Transform", nullptr);
        child->GetTransformPtr()->SetParent(rig.GetTransformPtr(), false);
    }
    animator->SetController(MakeController(false));
    // The frame makes the Animator bind, and with that the clip leaves get the memory and output
    // records whose place is checked below.
    Frame(0.1f);
    PlayableGraph* graph = animator->GetGraph().Resolve();
    ASSERT_NE(graph, nullptr);
    PlayableGraphHeap* heap = graph->GetHeap();
    ASSERT_NE(heap, nullptr);
    int boundClips = 0;
    // The playables hang in an intrusive list whose head is a sentinel and not a playable, so the
    // walk ends on reaching it and the cast is applied to real nodes alone.
    for (ListElement* e = graph->GetPlayables().First(); e != graph->GetPlayables().GetHead(); e = e->GetNext())
    {
        Playable* playable = static_cast<Playable*>(e);
        EXPECT_TRUE(heap->Contains(playable));
        const AnimationClipPlayable* clip = ExactPlayableCast<AnimationClipPlayable>(playable);
        // Playables that are no clip leaves, and leaves that were not bound, have no records to
        // look for. The counter makes sure that at least one leaf was examined.
        if (clip == nullptr || clip->GetMemory().clipMemory == nullptr)
            continue;
        ++boundClips;
        EXPECT_TRUE(heap->Contains(clip->GetMemory().clipMemory));
        EXPECT_TRUE(heap->Contains(clip->GetMemory().clipOutput));
    }
    EXPECT_GT(boundClips, 0);
    // One live piece for each playable would mean that the nodes alone were in the heap; the
    // strict comparison asks for at least one piece more.
    EXPECT_GT(heap->GetLivePieceCount(), graph->GetPlayableCount()) << "the binding's records lie beside the nodes";

    // The reference keeps the heap alive past its graph, so that its count can still be read.
    // Without it the heap could be gone when the last check asks.
    heap->Retain();
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &rig));
    DestroyObjectImmediately(&rig);
    // Carries out the graph operations still waiting in the director, so the count is taken when
    // the graph's pieces have been given back.
    GetDirectorManager().ProcessGraphOperations();
    EXPECT_EQ(heap->GetLivePieceCount(), 0);
    heap->Release();
}

TEST_F(AnimatorEvaluation, AnimatePhysicsPreparesAndWritesInTheFixedPhases)
{
    m_Animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    AddClipOutput(*m_Animator, StillClip(Vector3f(3, 0, 0)), 1.0f);
    const Vector3f before = APosition();
    DirectorManager& director = GetDirectorManager();
    // The frame's phases are run by hand instead of through Frame, so that "A" can be looked at
    // between them. In this mode they must leave it alone although an output is ready.
    director.SampleTime(1.0f, 0.1f, 0.1f, DirectorAudioReading{false, 0, 0, 0});
    director.RunPhase(kDirectorAnimationBegin);
    director.RunPhase(kDirectorAnimationEnd);
    ExpectVectorNear(APosition(), before, "nothing in the frame phases");
    director.SampleFixedTime(1.0f, 0.02f, 0.02f);
    director.RunPhase(kDirectorFixedUpdate);
    // The work is split around the physics step: the fixed phase before it prepares, and the pose
    // appears in the phase after it. A write already here would come too early for physics.
    ExpectVectorNear(APosition(), before, "the prepare stage writes no pose");
    director.RunPhase(kDirectorFixedUpdatePostPhysics);
    ExpectVectorNear(APosition(), Vector3f(3, 0, 0), "written after physics");
}

TEST_F(AnimatorEvaluation, RootCurvesMoveTheRootUnlessAScriptTakesTheRoot)
{
    AddClipOutput(*m_Animator, MovingClip(Vector3f(0, 0, 0), Vector3f(2, 0, 0), true), 1.0f);
    Transform& root = *m_Rig->GetTransformPtr();
    // The clip takes both the root and "A" from 0 to 2 in a second, so half a second puts them
    // near x = 1; the check asks just for a clear move.
    Frame(0.5f);
    EXPECT_GT(root.GetLocalPosition().x, 0.1f) << "the root curve is written without root motion";
    // A place the clip does not pass through, set before the script joins, so that a root write by
    // the Animator would be plain to see.
    root.SetLocalPosition(Vector3f(-5, 0, 0));
    AnimatorTestScripts::s_Calls.clear();
    // The script's method does nothing to the transform. Its presence alone changes who is in
    // charge of the root.
    AddScriptBehaviour(*m_Rig, &AnimatorTestScripts::RootTaker::s_ManagedClass);
    Frame(0.1f);
    ASSERT_EQ(AnimatorTestScripts::s_Calls.size(), 1u);
    EXPECT_EQ(AnimatorTestScripts::s_Calls[0], "OnAnimatorMove");
    ExpectVectorNear(root.GetLocalPosition(), Vector3f(-5, 0, 0), "the script handles the root");
    // The clip is now at 0.5 + 0.1 = 0.6 seconds, so "A" stands at 0.6 * 2 = 1.2: handing over the
    // root stops neither the clip nor the write of the other bones.
    ExpectVectorNear(APosition(), Vector3f(0.6f * 2.0f, 0, 0), "the rest is still written", 1e-3f);
}

// A script's "OnAnimatorMove" that destroys another Animator at once is refused, as every script
// callback of the stages is: the stage still holds the Animators it gathered, and the later ones
// would be read after they were freed. The other rig is still evaluated and written.
TEST_F(AnimatorEvaluation, AnAnimatorDestroyedAtOnceFromOnAnimatorMoveIsRefused)
{
    Animator* other = nullptr;
    GameObject& otherRig = MakeRig("Other", other);
    GameObject* otherA = CreateGameObject("A", true, "Transform", nullptr);
    otherA->GetTransformPtr()->SetParent(otherRig.GetTransformPtr(), false);
    // Listed behind its rig, the child is destroyed before it. The rig would otherwise take the
    // child along and leave a dangling entry in the list.
    m_Made.push_back(otherA);
    // "A" was attached after the rig was made, so the Animator binds again to find it.
    other->Rebind();
    AddClipOutput(*m_Animator, StillClip(Vector3f(4, 5, 6)), 1.0f);
    AddClipOutput(*other, StillClip(Vector3f(1, 2, 3)), 1.0f);
    AddScriptBehaviour(*m_Rig, &AnimatorTestScripts::RootMoveStep::s_ManagedClass);
    int calls = 0;
    AnimatorTestScripts::RootMoveStep::s_Step = [&] {
        // The count lets the first call alone try the destruction; the check after the frame that
        // there was one call also shows that the refusal did not make the callback run again.
        if (calls++ == 0)
            DestroyObjectImmediately(other);
    };
    LogCapture log;
    Frame(0.1f);
    AnimatorTestScripts::RootMoveStep::s_Step = nullptr;
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(otherRig.QueryComponent<Animator>(), other) << "the destruction was refused";
    // Exactly one entry: the refusal is reported, and nothing else went wrong in the frame. The
    // capture starts just before the frame, so messages of the set-up are not counted.
    EXPECT_EQ(log.Entries().size(), 1u) << "the refusal is logged";
    ExpectVectorNear(APosition(), Vector3f(4, 5, 6), "the script's own rig");
    // The other rig has its full pose, so the refusal did not merely keep the object alive: its
    // Animator went through the remaining stages as well.
    ExpectVectorNear(otherA->GetTransformPtr()->GetLocalPosition(), Vector3f(1, 2, 3), "the other rig");
}

// The stages keep the Animator's transform and its storage place from one look to the next. A
// script between the prepare and process stages that moves the rig into another tree (its own
// tree's storage goes), out of one, or grows its tree past its storage's room (the storage is
// made again) must be followed: the process stage reads the rig's world pose where it now is, and
// the pose is written.
TEST_F(AnimatorEvaluation, TheStagesFollowTheTransformAScriptBetweenThemMoves)
{
    enum Step
    {
        kIntoHolder,
        kOutOfHolder,
        kGrowTree
    };
    struct Case
    {
        const char* name;
        Step step;
        Vector3f world;
    };
    // The rig's local position is (1, 2, 3) throughout and the holder stands at (10, 0, 0) without
    // a rotation: below the holder the world position is (11, 2, 3), outside it the local one.
    const Case cases[] = {{"moved into another tree", kIntoHolder, Vector3f(11, 2, 3)},
                          {"moved out of a tree", kOutOfHolder, Vector3f(1, 2, 3)},
                          {"its tree grown past its storage", kGrowTree, Vector3f(1, 2, 3)}};
    AddClipOutput(*m_Animator, StillClip(Vector3f(4, 5, 6)), 1.0f);
    AddScriptBehaviour(*m_Rig, &AnimatorTestScripts::RootMoveStep::s_ManagedClass);
    Transform& rig = *m_Rig->GetTransformPtr();
    rig.SetLocalPosition(Vector3f(1, 2, 3));
    // The holder goes after the rig in the tear-down (it would take the rig with it); a node
    // before the rig's place in it.
    GameObject* holder = CreateGameObject("Holder", true, "Transform", nullptr);
    m_Made.insert(m_Made.begin(), holder);
    holder->GetTransformPtr()->SetLocalPosition(Vector3f(10, 0, 0));
    GameObject* before = CreateGameObject("Before", true, "Transform", nullptr);
    before->GetTransformPtr()->SetParent(holder->GetTransformPtr(), false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the opposite of what its step does: below the holder for the step
        // that leaves it, and as a root for the other two.
        rig.SetParent(c.step == kOutOfHolder ? holder->GetTransformPtr() : nullptr, false);
        // A frame with no step set lets the stages take up the rig's present storage, so that in
        // the next frame there is something out of date to be caught with.
        Frame(0.1f);
        ExpectVectorNear(APosition(), Vector3f(4, 5, 6), "the pose before the change");
        const TransformAccess was = rig.GetTransformAccess();
        AnimatorTestScripts::RootMoveStep::s_Step = [&] {
            if (c.step == kGrowTree)
            {
                // Forty more transforms in the rig's tree outgrow the room made for it, and its
                // storage moves although the rig's parent does not change.
                for (int i = 0; i < 40; ++i)
                {
                    GameObject* leaf = CreateGameObject("Leaf", true, "Transform", nullptr);
                    leaf->GetTransformPtr()->SetParent(m_B->GetTransformPtr(), false);
                    m_Made.push_back(leaf);
                }
            }
            else
                rig.SetParent(c.step == kIntoHolder ? holder->GetTransformPtr() : nullptr, false);
        };
        // "A" already stands where the still clip puts it. Moving it away makes the next write
        // visible; otherwise a frame that wrote nothing would pass.
        m_A->GetTransformPtr()->SetLocalPosition(Vector3f(0, 0, 0));
        Frame(0.1f);
        AnimatorTestScripts::RootMoveStep::s_Step = nullptr;
        const TransformAccess now = rig.GetTransformAccess();
        // Guards the test itself: if the step left the storage in place, the checks below would
        // pass without having tried the case.
        ASSERT_TRUE(now.hierarchy != was.hierarchy || now.index != was.index) << "the step moved the rig's storage";
        const anim::AvatarMemory* memory = m_Animator->GetAvatarMemory();
        ASSERT_NE(memory, nullptr);
        // m_AvatarX is what the stage took from the transform, so it shows directly which storage
        // was read; an old place would give the world position from before the step.
        ExpectVectorNear(Vector3f(memory->m_AvatarX.t.x, memory->m_AvatarX.t.y, memory->m_AvatarX.t.z), c.world,
                         "the process stage read the rig where it now is");
        ExpectVectorNear(rig.GetPosition(), c.world, "the rig's world position");
        ExpectVectorNear(APosition(), Vector3f(4, 5, 6), "the pose written after the change");
    }
}

// Each stage's job takes the Animator's world transform from its node; a root's is kept with the
// local pose it came from. Whatever part of that pose moves, between the frames or between the
// stages (from "OnAnimatorMove"), the next job's m_AvatarX is the transform's world pose, as it is
// for a root given a parent with its local pose unchanged.
TEST_F(AnimatorEvaluation, TheAvatarTransformFollowsEveryChangeOfTheRootsPose)
{
    AddClipOutput(*m_Animator, StillClip(Vector3f(4, 5, 6)), 1.0f);
    AddScriptBehaviour(*m_Rig, &AnimatorTestScripts::RootMoveStep::s_ManagedClass);
    Transform& rig = *m_Rig->GetTransformPtr();
    GameObject* holder = CreateGameObject("Holder", true, "Transform", nullptr);
    m_Made.insert(m_Made.begin(), holder);
    holder->GetTransformPtr()->SetLocalPosition(Vector3f(10, 0, 0));
    holder->GetTransformPtr()->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    // The memory is made when the Animator first binds, in its first frame.
    const auto avatarX = [this] { return m_Animator->GetAvatarMemory()->m_AvatarX; };
    Frame(0.1f);
    ASSERT_NE(m_Animator->GetAvatarMemory(), nullptr);
    const auto expectWorld = [&rig](const Morvane::math::xform& x, const char* stage) {
        SCOPED_TRACE(stage);
        ExpectVectorNear(Vector3f(x.t.x, x.t.y, x.t.z), rig.GetPosition(), "position", 1e-5f);
        // The rotations are compared component by component, so a quaternion of opposite sign
        // counts as different although it turns the same way: the stage has to give the
        // transform's own value.
        const Quaternionf q = rig.GetRotation();
        ExpectVectorNear(Vector3f(x.q.x, x.q.y, x.q.z), Vector3f(q.x, q.y, q.z), "rotation", 1e-5f);
        EXPECT_NEAR(x.q.w, q.w, 1e-5f);
        ExpectVectorNear(Vector3f(x.s.x, x.s.y, x.s.z), rig.GetApproximateWorldScale(), "scale", 1e-5f);
    };
    // The changes build on the present pose, so each can be applied twice, once between frames and
    // once between stages, and makes a difference both times. The parent case toggles: the first
    // call puts the rig below the holder, the second takes it out.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"moved", [&] { rig.SetLocalPosition(rig.GetLocalPosition() + Vector3f(1, 0, 0.5f)); }},
        {"turned", [&] { rig.SetLocalRotation(rig.GetLocalRotation() * Quaternionf(0.28f, 0, 0, 0.96f)); }},
        {"scaled", [&] { rig.SetLocalScale(rig.GetLocalScale() * 1.5f); }},
        {"scaled unevenly", [&] { rig.SetLocalScale(Scale(rig.GetLocalScale(), Vector3f(1, 2, -1))); }},
        {"given a parent, its local pose kept", [&] { rig.SetParent(rig.GetParent() == nullptr ? holder->GetTransformPtr() : nullptr, false); }},
    };
    Morvane::math::xform atMove = Morvane::math::XformIdentity();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Makes the rig a root again, the case in which the world pose is kept from one job to the
        // next. The local pose carries over, so later cases run on a moved, turned and scaled rig.
        rig.SetParent(nullptr, false);
        Frame(0.1f);
        c.change();
        // The callback comes after the prepare stage and before the process stage, so the copy
        // taken here is the prepare job's value, which the process stage would replace.
        AnimatorTestScripts::RootMoveStep::s_Step = [&] { atMove = avatarX(); };
        Frame(0.1f);
        // Comparing with the rig's pose after the frame is sound because nothing else moves it:
        // the clip has no root curve and the script leaves the root as it is.
        expectWorld(atMove, "the prepare stage, after a change between the frames");
        AnimatorTestScripts::RootMoveStep::s_Step = [&] { c.change(); };
        Frame(0.1f);
        AnimatorTestScripts::RootMoveStep::s_Step = nullptr;
        // The change came after the prepare job had read the root, so a process job that reused
        // that reading would be off by the whole change.
        expectWorld(avatarX(), "the process stage, after a change between the stages");
    }
}

// A bound bone moved to a tree of its own is still written by its Animator, and its change reaches
// the change systems interested in it there.
TEST_F(AnimatorEvaluation, ABoneMovedToAnotherTreeIsWrittenAndItsChangeHandedOut)
{
    AddClipOutput(*m_Animator, MovingClip(Vector3f(0, 0, 0), Vector3f(10, 0, 0)), 1.0f);
    Frame(0.1f);
    GameObject* holder = CreateGameObject("Holder", true, "Transform", nullptr);
    m_Made.insert(m_Made.begin(), holder);
    Transform& a = *m_A->GetTransformPtr();
    // The parent changes after the Animator has bound "A". The binding has to hold on to the
    // transform itself, as the path from the rig no longer leads to it.
    a.SetParent(holder->GetTransformPtr(), false);
    ChangeWatch watch;
    watch.Interest(*holder->GetTransformPtr());
    // Takes what is already pending, such as the change of parent, so that the next Collect speaks
    // of the frame alone.
    watch.Collect();
    const Vector3f before = a.GetLocalPosition();
    Frame(0.1f);
    EXPECT_GT(a.GetLocalPosition().x, before.x) << "the clip moved A on";
    const std::map<Transform*, uint64_t> changed = watch.Collect();
    EXPECT_EQ(changed.count(&a), 1u) << "A's change is handed out from its new tree";
    // No tree job ran: the one Animator here has a bone outside its own tree, and a job that owns
    // a single tree may not write into another.
    EXPECT_EQ(GetAnimatorLastWriteGroupCount(), 0u) << "written apart from the tree jobs";
}

TEST_F(AnimatorEvaluation, RootMotionWithZeroVelocitiesLeavesTheTransformAlone)
{
    m_Animator->SetApplyRootMotion(true);
    AddClipOutput(*m_Animator, StillClip(Vector3f(1, 0, 0)), 1.0f);
    Transform& root = *m_Rig->GetTransformPtr();
    // A place away from the origin, so that a root motion which wrote its own position instead of
    // leaving the transform alone would show.
    root.SetLocalPosition(Vector3f(2, 3, 4));
    Frame(0.1f);
    // The still clip has no motion curves for the root, so the velocity is zero; the step that
    // applies root motion must then not write at all.
    ExpectVectorNear(m_Animator->GetVelocity(), Vector3f(0, 0, 0), "no motion");
    ExpectVectorNear(root.GetLocalPosition(), Vector3f(2, 3, 4), "untouched");
    ExpectVectorNear(APosition(), Vector3f(1, 0, 0), "the pose is written");
}

TEST_F(AnimatorEvaluation, OneWriteJobPerTransformTree)
{
    AddClipOutput(*m_Animator, StillClip(Vector3f(1, 0, 0)), 1.0f);
    // A second Animator on a child of the same tree, and a third on a tree of its own.
    GameObject* child = CreateGameObject("Child", true, "Transform", "Animator", nullptr);
    child->GetTransformPtr()->SetParent(m_B->GetTransformPtr(), false);
    Animator* nested = child->QueryComponent<Animator>();
    // The nested Animator was made before it had its place in the tree and binds again there.
    nested->Rebind();
    AddClipOutput(*nested, StillClip(Vector3f(2, 0, 0)), 1.0f);
    Animator* other = nullptr;
    MakeRig("Other", other);
    AddClipOutput(*other, StillClip(Vector3f(3, 0, 0)), 1.0f);
    Frame(0.1f);
    // Three Animators but two trees: the rig and the one below "B" share a job, since two jobs
    // writing one tree would collide, and the third has a job to itself.
    EXPECT_EQ(GetAnimatorLastWriteGroupCount(), 2u);
    ExpectVectorNear(APosition(), Vector3f(1, 0, 0), "the first tree's Animator wrote");
}

TEST_F(AnimatorEvaluation, StagesOfManyAnimatorsRunInRangesOnTheJobWorkersAndEachWritesItsOwnPose)
{
    // Enough rigs for the director's graph wave and every stage to cut ranges for the workers.
    constexpr int kRigCount = 300;
    AnimatorController* controller = MakeController(true);
    std::vector<Animator*> animators;
    std::vector<Transform*> bones;
    for (int r = 0; r < kRigCount; ++r)
    {
        Animator* animator = nullptr;
        GameObject& rig = MakeRig("Many", animator);
        GameObject* bone = CreateGameObject("A", true, "Transform", nullptr);
        bone->GetTransformPtr()->SetParent(rig.GetTransformPtr(), false);
        animator->SetController(controller);
        animators.push_back(animator);
        bones.push_back(bone->GetTransformPtr());
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        // Each rig blends by a speed of its own, so that a pose written to the wrong rig shows.
        for (int r = 0; r < kRigCount; ++r)
            ASSERT_EQ(animators[size_t(r)]->GetControllerPlayable()->SetFloat(ComputeCRC32("Speed", 5), float(r % 3) * 0.5f), kParameterSuccess);
        Frame(0.1f);
        for (int r = 0; r < kRigCount; ++r)
        {
            const Vector3f expected = BlendedPosition(*animators[size_t(r)]->GetControllerPlayable(), ControllerClips());
            // An ASSERT, so that one fault stops the test at the first wrong rig instead of
            // reporting up to 300 of them for each frame.
            ASSERT_NEAR(bones[size_t(r)]->GetLocalPosition().x, expected.x, 1e-5f) << "rig " << r << " frame " << frame;
        }
    }
    EXPECT_EQ(GetAnimatorLastWriteGroupCount(), uint32_t(kRigCount));
    // Rig 0 has speed 0 and rig 1 has 0.5. Equal poses would mean that the comparisons above could
    // not tell the rigs apart.
    EXPECT_NE(bones[0]->GetLocalPosition().x, bones[1]->GetLocalPosition().x) << "the rigs' poses differ";

    // A bone moved into another rig's tree is still its own Animator's, whose write then goes
    // apart from the tree jobs: the job of the tree it now lies in writes that tree meanwhile.
    bones[0]->SetParent(animators[1]->GetGameObject().GetTransformPtr(), false);
    for (int frame = 0; frame < 2; ++frame)
    {
        Frame(0.1f);
        for (int r = 0; r < 2; ++r)
        {
            const Vector3f expected = BlendedPosition(*animators[size_t(r)]->GetControllerPlayable(), ControllerClips());
            ASSERT_NEAR(bones[size_t(r)]->GetLocalPosition().x, expected.x, 1e-5f) << "rig " << r << " frame " << frame;
        }
    }
    // One fewer than the number of rigs: rig 0 spans two trees and is left out of the jobs, while
    // rig 1 still has its own.
    EXPECT_EQ(GetAnimatorLastWriteGroupCount(), uint32_t(kRigCount - 1)) << "the first rig's Animator wrote apart";
}

// The record the physics components read is the Animator's, field for field.
static_assert(sizeof(AnimatorRootMotionRecord) == sizeof(RootMotionData));
// Equal sizes alone would also pass for two records with their fields in another order, so the
// places of a few fields are fixed as well. A mismatch stops the build rather than giving physics
// wrong values.
static_assert(offsetof(AnimatorRootMotionRecord, targetRotation) == offsetof(RootMotionData, targetRotation));
static_assert(offsetof(AnimatorRootMotionRecord, gravityWeight) == offsetof(RootMotionData, gravityWeight));
static_assert(offsetof(AnimatorRootMotionRecord, handled) == offsetof(RootMotionData, handled));

// A second-long clip moving the rig's root along +x by distance, with the motion curves that
// make it root motion.
AnimationClip* RootMotionClip(float distance)
{
    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName("RootMotion");
    AnimationCurveVec3 curve;
    KeyframeTpl<Vector3f> first(0.0f, Vector3f(0, 0, 0)), last(1.0f, Vector3f(distance, 0, 0));
    // Both tangents equal the slope between the keys, which makes the cubic a straight line: the
    // position at t is distance * t and the speed is the same throughout. With distance 2 that is
    // 2 units a second.
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = Vector3f(distance, 0, 0);
    curve.AddKey(first);
    curve.AddKey(last);
    clip->AddPositionCurve(curve, core::string(""));
    // Set before the constant is built, because the motion curves have to be part of what the
    // constant then holds.
    clip->SetGenerateMotionCurves(true);
    clip->EnsureClipConstant();
    return clip;
}

TEST_F(AnimatorEvaluation, RootMotionMovesARigidBodyThroughTheBuiltinMessageOrElseTheTransform)
{
    AnimationClip* clip = RootMotionClip(2.0f);
    m_Made.insert(m_Made.begin(), clip);
    m_Animator->SetApplyRootMotion(true);
    AddClipOutput(*m_Animator, clip, 1.0f);
    Transform& root = *m_Rig->GetTransformPtr();
    Frame(0.1f);
    // A second frame, so that the values read below come from a step between two sampled times and
    // not from the clip's start.
    Frame(0.1f);
    ASSERT_GT(m_Animator->GetVelocity().x, 0.5f) << "the clip's root motion reached the Animator";
    // Velocity and movement describe the same step: at 2 units a second a frame of 0.1 moves the
    // rig by 0.2. The check ties the two together without fixing either.
    EXPECT_NEAR(m_Animator->GetDeltaPosition().x, m_Animator->GetVelocity().x * 0.1f, 1e-4f);
    EXPECT_GT(root.GetPosition().x, 0.05f) << "without a body the transform moves";

    // With a body the body takes the motion and the transform is left to physics.
    Rigidbody* body = static_cast<Rigidbody*>(AddComponentByName(*m_Rig, "Rigidbody", nullptr));
    ASSERT_NE(body, nullptr);
    // Taken after the body was added, so any difference is due to the next frame alone.
    const Vector3f before = root.GetPosition();
    Frame(0.1f);
    // Moving the transform as well would apply the motion twice, once here and once when physics
    // moves the body by the velocity it was given.
    ExpectVectorNear(root.GetPosition(), before, "the body moves itself", 1e-5f);
    EXPECT_GT(body->GetVelocity().x, 0.5f) << "the body was given the animation's velocity";
}

struct FiredEvent
{
    // The record copies what it needs while the callback runs, since the state and clip info
    // behind the pointers are not known to last beyond it.
    std::string function;
    uint32_t fullPath;
    int32_t clip;
    Object* target;
};
// The event hook is a plain function pointer and cannot capture a test's locals, so the fired
// events are gathered here; the test empties the list before it begins.
std::vector<FiredEvent> s_FiredEvents;

void RecordFiredEvent(const AnimationEvent& event, Object& target, const void* stateInfo, const void* clipInfo)
{
    // The infos come as untyped pointers, and either may be null; a 0 then stands in the record.
    // Of the state info the third identifier is kept, which the test compares with full path
    // hashes, and of the clip info the leading integer, compared with the clip's instance ID.
    const AnimatorStateInfo* info = static_cast<const AnimatorStateInfo*>(stateInfo);
    const int32_t* clip = static_cast<const int32_t*>(clipInfo);
    s_FiredEvents.push_back(FiredEvent{event.functionName.c_str(), info != nullptr ? info->stateIdentifiers[2] : 0, clip != nullptr ? clip[0] : 0, &target});
}

TEST_F(AnimatorEvaluation, EventsAndStateMessagesReachTheirReceiversInFrameOrder)
{
    // The Idle state carries the recorder; its clip (clip 0) an event halfway.
    std::vector<AnimationClip*> clips = ControllerClips();
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Halfway";
    clips[0]->AddEvent(event);
    // The script object is made through the scripting side and its native half taken from the
    // wrapper, since the controller's records refer to the native object.
    ScriptingObjectPtr wrapper = CreateScriptableObjectWithType(GetScriptingSystemTypeOfClass(&AnimatorTestScripts::StateRecorder::s_ManagedClass), true);
    MonoBehaviour* recorder = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(wrapper));
    m_Made.insert(m_Made.begin(), recorder);
    AnimatorController* controller = CreateObject<AnimatorController>();
    m_Made.insert(m_Made.begin(), controller);
    AnimatorController::Records records = TestControllerRecords::Make(clips, recorder);
    // With the base layer alone every message carries layer 0, so the expected text can be fixed
    // and upper layers add no messages of their own.
    TestControllerRecords::KeepBaseLayerOnly(records);
    controller->SetRecords(std::move(records));

    // The hook is shared by the whole program, so the one in place is put back once the frames
    // have run.
    const AnimationClip::EventCall saved = AnimationClip::GetEventCall();
    AnimationClip::SetEventCall(&RecordFiredEvent);
    s_FiredEvents.clear();
    AnimatorTestScripts::s_Calls.clear();
    m_Animator->SetController(controller);
    AnimatorControllerPlayable* playable = m_Animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    EXPECT_TRUE(m_Animator->HasBehaviours());
    // Move leaves for Idle at exit time 0.75; Idle's clip passes 0.5 while it plays.
    for (int frame = 0; frame < 40; ++frame)
        Frame(0.1f);
    ASSERT_FALSE(AnimatorTestScripts::s_Calls.empty()) << "Idle was entered";
    const uint32_t idle = ComputeCRC32("Base.Idle", 9);
    // The part common to all of Idle's messages. With the word put before it, it gives exactly the
    // text that StateRecorder::Record writes.
    const std::string prefix = " " + std::to_string(idle) + " 0";
    EXPECT_EQ(AnimatorTestScripts::s_Calls.front(), "Enter" + prefix);
    // From the second message on there may be nothing but updates: another "Enter" would mean that
    // the state was entered twice, and an "Exit" that it was left early.
    for (size_t i = 1; i < AnimatorTestScripts::s_Calls.size(); ++i)
        EXPECT_EQ(AnimatorTestScripts::s_Calls[i], "Update" + prefix) << i;
    // The trigger takes Idle to Jump: its last message is the exit.
    playable->SetTrigger(ComputeCRC32("Jump", 4));
    // Half a second is enough for the transition. Once it ends, Idle sends nothing more, so its
    // exit must stand last in the log and occur once.
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.1f);
    EXPECT_EQ(AnimatorTestScripts::s_Calls.back(), "Exit" + prefix);
    const size_t exits = std::count(AnimatorTestScripts::s_Calls.begin(), AnimatorTestScripts::s_Calls.end(), "Exit" + prefix);
    EXPECT_EQ(exits, 1u);

    AnimationClip::SetEventCall(saved);
    ASSERT_FALSE(s_FiredEvents.empty());
    for (const FiredEvent& fired : s_FiredEvents)
    {
        EXPECT_EQ(fired.function, "Halfway");
        EXPECT_EQ(fired.clip, clips[0]->GetInstanceID());
        EXPECT_EQ(fired.target, m_Animator);
        // Clip 0 is played by two states, as Idle's own clip and as a leaf of Move's blend tree,
        // so the event may carry either path.
        EXPECT_TRUE(fired.fullPath == idle || fired.fullPath == ComputeCRC32("Base.Move", 9)) << "the state playing the clip";
    }
}

// The humanoid test rig as a hierarchy below a new root with an Animator, over an avatar built
// from the same rig whose node IDs are the nodes' path hashes.
Animator& MakeHumanoid(std::vector<Object*>& made)
{
    // The avatar goes to the front of the list and the hierarchy to the back, so the Animator is
    // gone before the avatar it uses.
    Avatar* avatar = CreateObject<Avatar>();
    made.insert(made.begin(), avatar);
    // The rig is built in the avatar's own allocator because the avatar is given the built
    // constant further down and has to be able to keep it.
    HumanoidRig::Rig rig = HumanoidRig::Make(avatar->GetAllocator());
    Avatar::PathTable paths;
    std::vector<GameObject*> nodes(HumanoidRig::Rig::kNodeCount, nullptr);
    for (int32_t node = 0; node < HumanoidRig::Rig::kNodeCount; ++node)
    {
        // The root's path is empty and the others run from below it. The same text gives the
        // skeleton's node ID and the entry in the path table, which is how a node of the avatar
        // finds its transform.
        const std::string path = node == 0 ? std::string() : HumanoidRig::NodePath(node);
        const uint32_t id = ComputeCRC32(path.c_str(), path.size());
        rig.skeleton->m_ID.Get()[node] = id;
        paths[id] = core::string(path.c_str());
        GameObject* object = node == 0 ? CreateGameObject("Humanoid", true, "Transform", "Animator", nullptr)
                                       : CreateGameObject(HumanoidRig::NodeName(node).c_str(), true, "Transform", nullptr);
        if (node > 0)
        {
            // Reads the parent's object from the table, so a node's parent must come before it in
            // the numbering; a parent not made yet would be a null pointer here.
            object->GetTransformPtr()->SetParent(nodes[HumanoidRig::ParentOf(node)]->GetTransformPtr(), false);
            const Morvane::math::float3 t = HumanoidRig::LocalPosition(node);
            object->GetTransformPtr()->SetLocalPosition(Vector3f(t.x, t.y, t.z));
        }
        nodes[node] = object;
    }
    made.push_back(nodes[0]);
    // The IDs must be in the skeleton by now, since this hands over the finished constant; the
    // path table is moved and is not to be read afterwards.
    avatar->SetBuiltConstant(rig.avatar, std::move(paths));
    Animator& animator = *nodes[0]->QueryComponent<Animator>();
    animator.SetAvatar(avatar);
    // The Animator was made before its children and its avatar, so it has to bind anew.
    animator.Rebind();
    return animator;
}

// The test controller with a third layer, synchronized with the base and the only one with the
// IK pass.
AnimatorController* MakeIKPassController(std::vector<Object*>& made, const std::vector<AnimationClip*>& clips)
{
    AnimatorController* controller = CreateObject<AnimatorController>();
    made.insert(made.begin(), controller);
    AnimatorController::Records records = TestControllerRecords::Make(clips);
    records.behaviours.clear();
    // A copy of the second layer's record, so the new layer is tied to the base layer's state
    // machine in the same way. The name and the IK pass are then set on the copy alone.
    AnimatorLayerRecord third = records.layers[1];
    third.m_Name = "IK";
    third.m_IKPass = true;
    records.layers.push_back(third);
    // A layer that shares the base's state machine takes its motion from the base's states, one
    // entry for each layer. The third layer therefore needs another entry in every state, and the
    // base motion is repeated for it.
    for (AnimatorStateRecord& state : records.machines[0].m_States)
        state.m_Motions.push_back(state.m_Motions[0]);
    controller->SetRecords(std::move(records));
    return controller;
}

TEST_F(AnimatorEvaluation, AHumanoidWithAnIKPassOnLayerTwoHearsOnAnimatorIKOncePerFrameWithTwo)
{
    Animator& animator = MakeHumanoid(m_Made);
    ASSERT_NE(animator.GetAvatarConstant(), nullptr);
    // Inverse kinematics applies to a human, so the test first makes sure that the avatar has one;
    // without it the silence of the script would have another cause.
    ASSERT_FALSE(animator.GetAvatarConstant()->m_Human.IsNull());
    animator.SetController(MakeIKPassController(m_Made, ControllerClips()));
    ASSERT_NE(animator.GetControllerPlayable(), nullptr);
    ASSERT_TRUE(animator.GetControllerPlayable()->IsValid());
    EXPECT_EQ(animator.GetLargestLayerCount(), 3);
    AnimatorTestScripts::s_Calls.clear();
    AddScriptBehaviour(animator.GetGameObject(), &AnimatorTestScripts::IKListener::s_ManagedClass);
    for (int frame = 0; frame < 3; ++frame)
    {
        AnimatorTestScripts::s_Calls.clear();
        Frame(0.1f);
        // The whole log is compared, so it must hold one call and no other. Three layers play, but
        // a pass is announced for the one that asks for it, by its index.
        EXPECT_EQ(AnimatorTestScripts::s_Calls, (std::vector<std::string>{"OnAnimatorIK 2"})) << "frame " << frame;
    }
    // Retargeting and the write left every bone a finite pose with a unit rotation.
    EXPECT_TRUE(animator.IsBindingValid());
    std::vector<Transform*> stack{animator.GetGameObject().GetTransformPtr()};
    int bones = 0;
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        const Vector3f p = transform->GetLocalPosition();
        const Quaternionf q = transform->GetLocalRotation();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << transform->GetGameObject().GetName();
        EXPECT_NEAR(SqrMagnitude(q), 1.0f, 1e-4f) << transform->GetGameObject().GetName();
        ++bones;
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            stack.push_back(&transform->GetChild(i));
    }
    // The walk must have met every node of the rig; a broken hierarchy would otherwise pass with
    // just the few bones it still had.
    EXPECT_EQ(bones, HumanoidRig::Rig::kNodeCount);
}

// An OnAnimatorIK script that moves the humanoid into another tree (its own tree's storage goes)
// inside the process stage: the IK pass after it and the write read the humanoid where it now is.
TEST_F(AnimatorEvaluation, AnIKCallbackThatMovesTheHumanoidIntoAnotherTreeIsFollowed)
{
    Animator& animator = MakeHumanoid(m_Made);
    animator.SetController(MakeIKPassController(m_Made, ControllerClips()));
    ASSERT_EQ(animator.GetLargestLayerCount(), 3);
    Transform& root = *animator.GetGameObject().GetTransformPtr();
    GameObject* holder = CreateGameObject("Holder", true, "Transform", nullptr);
    m_Made.insert(m_Made.begin(), holder);
    holder->GetTransformPtr()->SetLocalPosition(Vector3f(10, 0, 0));
    AddScriptBehaviour(animator.GetGameObject(), &AnimatorTestScripts::IKStep::s_ManagedClass);
    Frame(0.1f);
    const Vector3f local = root.GetLocalPosition();
    const TransformAccess was = root.GetTransformAccess();
    // The step runs again on every IK callback, but giving the root the parent it already has
    // changes nothing further.
    AnimatorTestScripts::IKStep::s_Step = [&] { root.SetParent(holder->GetTransformPtr(), false); };
    Frame(0.1f);
    AnimatorTestScripts::IKStep::s_Step = nullptr;
    ASSERT_NE(root.GetTransformAccess().hierarchy, was.hierarchy) << "the step moved the humanoid's storage";
    const Vector3f world = root.GetPosition();
    // The holder has no rotation or scale, so the world position is the local one with 10 added to
    // x. This also shows that the frame left the local pose alone.
    ExpectVectorNear(world, local + Vector3f(10, 0, 0), "the humanoid in the holder");
    const anim::AvatarMemory& memory = *animator.GetAvatarMemory();
    ExpectVectorNear(Vector3f(memory.m_AvatarX.t.x, memory.m_AvatarX.t.y, memory.m_AvatarX.t.z), world, "the IK pass read it where it now is");
    // Takes the humanoid out again, so that the fixture's tear-down destroys it by its own entry
    // and not as a child of the holder.
    root.SetParent(nullptr, false);
}

// A humanoid's bone moved to a tree of its own is still posed by its Animator, and the change the
// pose makes there reaches the change systems interested in it.
TEST_F(AnimatorEvaluation, AHumanoidBoneMovedToAnotherTreeHasItsPosedChangeHandedOut)
{
    Animator& animator = MakeHumanoid(m_Made);
    animator.SetController(MakeController(true));
    Frame(0.1f);
    Transform& root = *animator.GetGameObject().GetTransformPtr();
    ASSERT_GT(root.GetChildrenCount(), 0);
    Transform& hips = root.GetChild(0);
    GameObject* holder = CreateGameObject("Holder", true, "Transform", nullptr);
    m_Made.insert(m_Made.begin(), holder);
    hips.SetParent(holder->GetTransformPtr(), false);
    const Vector3f posed = hips.GetLocalPosition();
    // The pose hardly changes from one frame to the next, so the bone is pushed 5 units aside: the
    // write then has a real difference to make and a change to report.
    hips.SetLocalPosition(posed + Vector3f(5, 0, 0));
    ChangeWatch watch;
    watch.Interest(*holder->GetTransformPtr());
    watch.Collect();
    Frame(0.1f);
    // The bound is wide because the clip has played on since the pose was noted; it still tells
    // the animated place from the one 5 units away.
    EXPECT_LT(std::fabs(hips.GetLocalPosition().x - posed.x), 1.0f) << "the pose set the bone back";
    const std::map<Transform*, uint64_t> changed = watch.Collect();
    EXPECT_EQ(changed.count(&hips), 1u) << "the bone's change is handed out from its new tree";
    EXPECT_EQ(GetAnimatorLastWriteGroupCount(), 0u) << "written apart from the tree jobs";
    // The hips return to their rig, so that the holder's destruction does not take part of the
    // humanoid with it.
    hips.SetParent(&root, false);
}

// An "OnAnimatorIK" script that destroys its own Animator at once is refused, as in the prepare
// stage: the IK passes still read that Animator after the callback.
TEST_F(AnimatorEvaluation, AnAnimatorDestroyedAtOnceFromOnAnimatorIKIsRefused)
{
    Animator& animator = MakeHumanoid(m_Made);
    animator.SetController(MakeIKPassController(m_Made, ControllerClips()));
    AddScriptBehaviour(animator.GetGameObject(), &AnimatorTestScripts::IKStep::s_ManagedClass);
    int calls = 0;
    AnimatorTestScripts::IKStep::s_Step = [&] {
        if (calls++ == 0)
            DestroyObjectImmediately(&animator);
    };
    LogCapture log;
    Frame(0.1f);
    AnimatorTestScripts::IKStep::s_Step = nullptr;
    EXPECT_GE(calls, 1);
    ASSERT_EQ(animator.GetGameObject().QueryComponent<Animator>(), &animator) << "the destruction was refused";
    EXPECT_EQ(log.Entries().size(), 1u) << "the refusal is logged";
    // The Animator has not merely survived: its bindings are still in use, so a destruction
    // refused halfway through its work would be noticed.
    EXPECT_TRUE(animator.IsBindingValid());
}

TEST_F(AnimatorSkinning, TheSkinningPoseWithoutAHierarchyAndANodeOutsideIt)
{
    Animator& animator = MakeHumanoid(m_Made);
    animator.SetHasTransformHierarchy(false);
    animator.Rebind();
    ASSERT_TRUE(animator.EnsureBindings());
    sk::SkeletonMatrixPose* temporary = nullptr;
    // Not a unit rotation and not the identity, so that a value left untouched can be told from
    // one that was set.
    Quaternionf rotation(1, 2, 3, 4);
    Transform& root = *animator.GetGameObject().GetTransformPtr();
    // Without a hierarchy the rig's bones have no transforms to read; the root's is still there
    // and places the whole pose in the world.
    root.SetPosition(Vector3f(0, 0, 5));
    const TransformAccess access = root.GetTransformAccess();
    // No frame has run yet, so there is no written pose. The Animator makes one from the default
    // pose and returns it through temporary, which the caller then has to give back.
    const sk::SkeletonMatrixPose* pose = animator.GetSkinningPose(temporary, 100000, rotation, access.hierarchy, access.index);
    ASSERT_NE(pose, nullptr) << "a pose made from the default pose before the first write";
    EXPECT_EQ(pose, temporary);
    EXPECT_EQ(pose->m_Count, uint32_t(HumanoidRig::Rig::kNodeCount));
    EXPECT_EQ(rotation.w, 1.0f) << "a node outside the pose rotates nothing";
    // The fourth column of the matrix holds the translation, and the root was put at z = 5.
    EXPECT_FLOAT_EQ(pose->m_X.Get()[0].m_Column[3].z, 5.0f) << "the root takes the root transform's world pose";
    animator.ReleaseSkinningPose(temporary);

    AddClipOutput(animator, StillClip(Vector3f(1, 0, 0)), 1.0f);
    Frame(0.1f);
    ASSERT_TRUE(animator.GetAvatarMemory()->m_SkeletonPoseOutputReady);
    // Asked with -1 this time: an index below the range is outside the pose just as one above it
    // is.
    pose = animator.GetSkinningPose(temporary, -1, rotation, access.hierarchy, access.index);
    ASSERT_NE(pose, nullptr);
    // The pose now belongs to the Animator, and a null temporary tells the caller that there is
    // nothing to release.
    EXPECT_EQ(temporary, nullptr) << "the written pose is handed out as it is";
    EXPECT_EQ(rotation.w, 1.0f);
}

// ---- Culling --------------------------------------------------------------------------------------

class AnimatorCullingTest : public AnimatorRigFixture
{
protected:
    Renderer& AddRenderer(GameObject& object)
    {
        Zelko::Component* component = AddComponentByName(object, "MeshRenderer", nullptr);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_NE(component, nullptr);
        return *static_cast<Renderer*>(component);
    }
};
using AnimatorCulling = AnimatorCullingTest;

TEST_F(AnimatorCulling, ModeZeroListsNoRendererAndStaysVisible)
{
    AddRenderer(*m_A);
    // The renderers are gathered when the Animator binds, and this one was added afterwards to a
    // child. Binding again gives it its chance, so the empty list below is due to the mode.
    m_Animator->Rebind();
    EXPECT_TRUE(m_Animator->GetCullingRenderers().empty());
    EXPECT_TRUE(m_Animator->IsVisible());
}

TEST_F(AnimatorCulling, ModeOneRunsThePrepareStageButWritesNothingUntilVisible)
{
    Renderer& renderer = AddRenderer(*m_A);
    // The mode is set before the rebind, since the rebind decides by the mode whether to list the
    // renderers.
    m_Animator->SetCullingMode(Animator::kCullUpdateTransforms);
    m_Animator->Rebind();
    ASSERT_EQ(m_Animator->GetCullingRenderers().size(), 1u);
    // The renderer has not been shown yet, so the Animator starts out invisible.
    EXPECT_FALSE(m_Animator->IsVisible());
    // The clip moves "A" and the root: the root's curve is written by the prepare stage.
    AddClipOutput(*m_Animator, MovingClip(Vector3f(0, 0, 0), Vector3f(2, 0, 0), true), 1.0f);
    const Vector3f before = APosition();
    Frame(0.25f);
    ExpectVectorNear(APosition(), before, "invisible: no pose written");
    // A quarter of a second at 2 units a second puts the root at 0.5. The sources thus went on
    // playing while "A" stood still, which is what separates this mode from mode two.
    EXPECT_NEAR(m_Rig->GetTransformPtr()->GetLocalPosition().x, 0.5f, 1e-4f) << "the prepare stage ran";
    renderer.BecameVisible();
    EXPECT_TRUE(m_Animator->IsVisible());
    // No frame lies between the renderer's call and this check: the Animator processes and writes
    // at once from the time already reached, 0.25 * 2 = 0.5, so the object does not show an old
    // pose.
    ExpectVectorNear(APosition(), Vector3f(0.5f, 0, 0), "caught up at once");
}

TEST_F(AnimatorCulling, ModeTwoPausesTheSourcesAndCatchesUpWhenVisible)
{
    Renderer& renderer = AddRenderer(*m_A);
    m_Animator->SetCullingMode(Animator::kCullCompletely);
    m_Animator->Rebind();
    AnimationClipPlayable* playable = nullptr;
    AddClipOutput(*m_Animator, StillClip(Vector3f(6, 0, 0)), 1.0f, &playable);
    // The pause comes with adding the output, before any frame: an Animator that is invisible in
    // this mode does not let a new source start.
    EXPECT_EQ(playable->GetPlayState(), 0) << "paused while invisible";
    const Vector3f before = APosition();
    Frame(0.1f);
    ExpectVectorNear(APosition(), before, "skipped");
    renderer.BecameVisible();
    EXPECT_EQ(playable->GetPlayState(), 1);
    // Nothing was prepared while it was invisible, so becoming visible has to run the prepare
    // stage as well as the process stage; in mode one the second is enough.
    ExpectVectorNear(APosition(), Vector3f(6, 0, 0), "both stages ran at once");
}

TEST_F(AnimatorCulling, TwoRenderersKeepItVisibleWhileOneIs)
{
    Renderer& first = AddRenderer(*m_A);
    Renderer& second = AddRenderer(*m_B);
    m_Animator->SetCullingMode(Animator::kCullUpdateTransforms);
    m_Animator->Rebind();
    ASSERT_EQ(m_Animator->GetCullingRenderers().size(), 2u);
    first.BecameVisible();
    second.BecameVisible();
    // The first goes out of view while the second stays in. The Animator must look at its other
    // renderers and not take over the state of the one that spoke last.
    first.BecameInvisible();
    ASSERT_TRUE(second.IsInScene());
    EXPECT_TRUE(m_Animator->IsVisible()) << "the second renderer still shows";
    second.BecameInvisible();
    EXPECT_FALSE(m_Animator->IsVisible());
}

TEST_F(AnimatorCulling, ARendererAddedToTheAnimatorsObjectJoinsAtOnce)
{
    m_Animator->SetCullingMode(Animator::kCullUpdateTransforms);
    m_Animator->Rebind();
    EXPECT_TRUE(m_Animator->GetCullingRenderers().empty());
    // The renderer is on the Animator's own object, so the Animator hears of the new component
    // directly. One added to a child sends it no word and is found when the hierarchy is searched
    // again.
    AddRenderer(*m_Rig);
    EXPECT_EQ(m_Animator->GetCullingRenderers().size(), 1u);
    AddRenderer(*m_B);
    EXPECT_EQ(m_Animator->GetCullingRenderers().size(), 1u) << "a child's renderer waits for the next rebind";
}

TEST_F(AnimatorCulling, ADisabledAnimatorStoresVisibilityAndDoesNothing)
{
    Renderer& renderer = AddRenderer(*m_A);
    m_Animator->SetCullingMode(Animator::kCullCompletely);
    m_Animator->Rebind();
    AnimationClipPlayable* playable = nullptr;
    AddClipOutput(*m_Animator, StillClip(Vector3f(6, 0, 0)), 1.0f, &playable);
    const Vector3f before = APosition();
    // Disabled before the renderer shows, so the call meets an Animator that may note the
    // visibility but must neither start its sources nor write.
    m_Animator->SetEnabled(false);
    renderer.BecameVisible();
    EXPECT_TRUE(m_Animator->IsVisible());
    EXPECT_EQ(playable->GetPlayState(), 0) << "the playables are left alone";
    ExpectVectorNear(APosition(), before, "nothing evaluated");
}

// ---- Override controllers -------------------------------------------------------------------------

class AnimatorOverrideControllerTest : public AnimatorRigFixture
{
protected:
    // The test controller over the given clips; oneLayer keeps the base layer alone, as the blend
    // the tests compute reads only it.
    AnimatorController* Base(const std::vector<AnimationClip*>& clips, bool oneLayer = false) { return MakeController(oneLayer, &clips); }
    // Makes an override controller from pairs of an original clip and its replacement; a null on
    // either side becomes instance ID 0. The pairs are passed on as given, repeated originals
    // included, since some tests are about those.
    AnimatorOverrideController* Override(RuntimeAnimatorController* base, std::vector<std::pair<AnimationClip*, AnimationClip*>> pairs)
    {
        AnimatorOverrideController* controller = CreateObject<AnimatorOverrideController>();
        m_Made.insert(m_Made.begin(), controller);
        dynamic_array<AnimationClipOverride> clips(kMemTempAlloc);
        for (const auto& pair : pairs)
        {
            AnimationClipOverride entry;
            entry.m_OriginalClip = PPtr<AnimationClip>(pair.first != nullptr ? pair.first->GetInstanceID() : 0);
            entry.m_OverrideClip = PPtr<AnimationClip>(pair.second != nullptr ? pair.second->GetInstanceID() : 0);
            clips.push_back(entry);
        }
        // The pairs go in before the base is set, so that setting a base without a constant finds
        // them there; that test expects them to be emptied.
        controller->SetClips(clips);
        controller->SetController(base);
        return controller;
    }
    // Copies the list into a standard vector, so that gtest can compare it as a whole and print
    // both sides when they differ.
    static std::vector<int32_t> IDs(const dynamic_array<int32_t>& ids) { return std::vector<int32_t>(ids.begin(), ids.end()); }
    static int32_t ID(const AnimationClip* clip) { return clip->GetInstanceID(); }
};

TEST_F(AnimatorOverrideControllerTest, TheFirstPairOfAClipCountsInBothLists)
{
    const std::vector<AnimationClip*>& clips = ControllerClips();
    AnimationClip* first = StillClip(Vector3f(5, 0, 0));
    AnimationClip* second = StillClip(Vector3f(6, 0, 0));
    // Two pairs name the same original. The first one counts, and the second must show in neither
    // of the two lists below.
    AnimatorOverrideController* controller = Override(Base(clips), {{clips[1], first}, {clips[1], second}});
    EXPECT_EQ(IDs(controller->GetAnimationClips()), (std::vector<int32_t>{ID(clips[0]), ID(first), ID(clips[2])}));
    // The dependency list follows the base clips in ascending order of their IDs, not in the
    // controller's order, so the expectation is sorted the same way instead of relying on the
    // order in which the clips were made.
    std::vector<int32_t> sorted = {ID(clips[0]), ID(clips[1]), ID(clips[2])};
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> dependencies;
    for (int32_t id : sorted)
        dependencies.push_back(id == ID(clips[1]) ? ID(first) : 0);
    EXPECT_EQ(IDs(controller->GetDependencyClips()), dependencies) << "ascending base clips; 0 where no pair names one";
    EXPECT_TRUE(controller->HasCachedAnimationSet());
    ASSERT_NE(controller->GetOverrideClips(), nullptr);
    // The pairs themselves are kept as they were given; the duplicate is passed over when they are
    // read and not removed.
    EXPECT_EQ(controller->GetOverrideClips()->size(), 2u);
}

TEST_F(AnimatorOverrideControllerTest, ARepeatedBaseClipIsReplacedEachTimeAndListedOnceAsADependency)
{
    const std::vector<AnimationClip*>& clips = ControllerClips();
    AnimationClip* replacement = StillClip(Vector3f(5, 0, 0));
    // The base holds clip 0 in its first and third places. The clip list keeps the base's places,
    // so the replacement appears twice, while the dependencies go by distinct clips and come to
    // two.
    AnimatorOverrideController* controller = Override(Base({clips[0], clips[1], clips[0]}), {{clips[0], replacement}});
    EXPECT_EQ(IDs(controller->GetAnimationClips()), (std::vector<int32_t>{ID(replacement), ID(clips[1]), ID(replacement)}));
    EXPECT_EQ(controller->GetDependencyClips().size(), 2u);
}

TEST_F(AnimatorOverrideControllerTest, ANullOverrideKeepsTheBaseClipAndNamesNoDependency)
{
    const std::vector<AnimationClip*>& clips = ControllerClips();
    AnimatorOverrideController* controller = Override(Base(clips), {{clips[2], nullptr}});
    EXPECT_EQ(IDs(controller->GetAnimationClips()), (std::vector<int32_t>{ID(clips[0]), ID(clips[1]), ID(clips[2])}));
    // The pair is there but has no replacement, so clip 2 stays in the list and its dependency
    // entry is 0, like that of a clip no pair names.
    for (int32_t id : IDs(controller->GetDependencyClips()))
        EXPECT_EQ(id, 0);
    EXPECT_EQ(controller->GetClipDependencies().size(), 0u) << "nothing that does not resolve is linked";
}

TEST_F(AnimatorOverrideControllerTest, ABaseWithoutAConstantEmptiesThePairsAndAMissingBaseAnswersNothing)
{
    const std::vector<AnimationClip*>& clips = ControllerClips();
    AnimatorController* broken = Base(clips);
    AnimatorController::Records records = broken->GetRecords();
    // The controller has three clips, so index 7 names none of them and no constant can be built
    // from the records.
    records.machines[0].m_States[2].m_Motions[0].m_Clip = 7;
    broken->SetRecords(std::move(records));
    // The capture begins after the records are replaced, so the one entry expected is the error
    // raised when the override controller asks its base for the constant.
    LogCapture log;
    AnimatorOverrideController* controller = Override(broken, {{clips[0], clips[1]}});
    EXPECT_EQ(log.Entries().size(), 1u) << "the base's own error";
    EXPECT_TRUE(controller->GetClips().empty());
    // Not just emptied: the storage is given back too, as a capacity of 0 shows.
    EXPECT_EQ(controller->GetClips().capacity(), 0u);
    EXPECT_FALSE(controller->HasCachedAnimationSet());

    // An override controller with no base at all. Each query has to answer with null, false or
    // something empty instead of going through the missing base.
    AnimatorOverrideController* orphan = Override(nullptr, {});
    EXPECT_EQ(orphan->GetControllerConstant(true), nullptr);
    EXPECT_TRUE(orphan->GetAnimationClips().empty());
    EXPECT_TRUE(orphan->GetBehaviours().empty());
    EXPECT_EQ(orphan->GetBehaviourTable(), nullptr);
    EXPECT_FALSE(orphan->CanEvaluateOffMainThread());
    EXPECT_EQ(orphan->StringFromID(1), core::string());
}

// The state machines time their states by the clips that play: an override's longer clips make
// its states last as long as a base controller holding those clips itself.
TEST_F(AnimatorOverrideControllerTest, ItsStatesLastAsLongAsTheClipsThatReplaceTheBases)
{
    const std::vector<AnimationClip*>& clips = ControllerClips();
    std::vector<AnimationClip*> longer;
    for (int i = 0; i < 3; ++i)
    {
        AnimationClip* clip = CreateObject<AnimationClip>();
        m_Made.push_back(clip);
        clip->SetName("LongClip");
        AnimationCurveVec3 curve;
        curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.AddKey(KeyframeTpl<Vector3f>(2.5f, Vector3f(float(i + 1), 0, 0)));
        clip->AddPositionCurve(curve, core::string("A"));
        AnimationClipSettings settings = clip->GetSettings();
        // The stop time gives the clip's length, and it must be set before the constant is built.
        // The last key lies at the same 2.5 seconds.
        settings.stopTime = 2.5f;
        clip->SetSettings(settings);
        clip->EnsureClipConstant();
        longer.push_back(clip);
    }
    // All three clips are replaced, so whichever state plays, its length has to come from the long
    // clips and not from the base's short ones.
    m_Animator->SetController(Override(Base(clips, true), {{clips[0], longer[0]}, {clips[1], longer[1]}, {clips[2], longer[2]}}));
    Animator* direct = nullptr;
    GameObject& rig = MakeRig("Direct", direct);
    GameObject* a = CreateGameObject("A", true, "Transform", nullptr);
    a->GetTransformPtr()->SetParent(rig.GetTransformPtr(), false);
    // The measure to compare with: a plain controller that holds the long clips itself and runs
    // beside the override controller in the same frames.
    direct->SetController(Base(longer, true));
    direct->Rebind();
    ASSERT_TRUE(m_Animator->EnsureBindings());
    ASSERT_TRUE(direct->EnsureBindings());
    AnimatorControllerPlayable* overridden = m_Animator->GetControllerPlayable();
    AnimatorControllerPlayable* own = direct->GetControllerPlayable();
    ASSERT_NE(overridden, nullptr);
    ASSERT_NE(own, nullptr);
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame(0.1f);
        ExpectVectorNear(APosition(), a->GetTransformPtr()->GetLocalPosition(), "the override plays as the base of its clips");
        AnimatorStateInfo seen, expected;
        ASSERT_TRUE(overridden->GetAnimatorStateInfo(0, 0, seen));
        ASSERT_TRUE(own->GetAnimatorStateInfo(0, 0, expected));
        // Compares the state itself, so a transition that one of the two made a frame earlier is
        // caught in that very frame, before the times drift apart.
        EXPECT_EQ(seen.stateIdentifiers[0], expected.stateIdentifiers[0]) << "frame " << frame;
        EXPECT_NEAR(seen.duration, expected.duration, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(seen.time, expected.time, 1e-5f) << "frame " << frame;
    }
    EXPECT_GT(APosition().x, 0.1f) << "the clips moved A";
    AnimatorStateInfo info;
    ASSERT_TRUE(overridden->GetAnimatorStateInfo(0, 0, info));
    // Two rigs that were both timed wrongly would still agree with each other; this bound is an
    // absolute one and ties the length to the long clips.
    EXPECT_GT(info.duration, 2.0f) << "a state of the 2.5-second clips lasts longer than one second at the state's speed";
}

TEST_F(AnimatorOverrideControllerTest, TheBasesChangeClearsTheCachesAndTheAnimatorRebinds)
{
    const std::vector<AnimationClip*>& clips = ControllerClips();
    // Moves "A" ten units in a second, much faster than any base clip, so the place of "A" tells
    // which clip was playing.
    AnimationClip* replacement = MovingClip(Vector3f(0, 0, 0), Vector3f(10, 0, 0));
    AnimatorController* base = Base(clips, true);
    AnimatorOverrideController* controller = Override(base, {{clips[0], replacement}});
    m_Animator->SetController(controller);
    ASSERT_TRUE(m_Animator->EnsureBindings());
    AnimatorControllerPlayable* playable = m_Animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    Frame(0.1f);
    Frame(0.1f);
    // The blend tree's first leaf plays the replacement: the test computes the blend with it.
    AnimationStateMachineMixerPlayable* mixer = playable->GetStateMachineMixer(0, 0);
    AnimationBlendTreePlayable* tree = dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(0));
    float expected = 0.0f;
    bool replaced = false;
    for (int i = 0; i < tree->GetInputCount(); ++i)
    {
        AnimationClipPlayable* leaf = dynamic_cast<AnimationClipPlayable*>(tree->GetInput(i));
        if (leaf == nullptr || !(tree->GetInputWeight(i) > 0.0f))
            continue;
        replaced = replaced || leaf->GetClip() == replacement;
        const float t = std::clamp(leaf->GetSampledTime(), 0.0f, 1.0f);
        // Slope 10 for the replacement and 2 for the clip that was left, clip 1. With weights of a
        // half each at 0.2 seconds the sum is 0.5 * 10 * 0.2 + 0.5 * 2 * 0.2 = 1.2.
        expected += tree->GetInputWeight(i) * (leaf->GetClip() == replacement ? 10.0f : 2.0f) * t;
    }
    // If no leaf with weight played the replacement, the sum above would not test the override at
    // all.
    EXPECT_TRUE(replaced);
    ExpectVectorNear(APosition(), Vector3f(expected, 0, 0), "the override plays in place of the base clip");

    // The message starts at the base and travels up: the override controller drops what it derived
    // from the base, and the Animator using it drops its bindings in turn.
    base->NotifyUsers(kDidModifyAnimatorController);
    EXPECT_FALSE(controller->HasCachedClips());
    EXPECT_FALSE(controller->HasCachedAnimationSet());
    EXPECT_FALSE(m_Animator->IsBindingValid()) << "the Animator heard of it";
    // The caches are filled again on demand, so a controller whose caches were cleared answers as
    // before without being set up again.
    EXPECT_EQ(controller->GetAnimationClips().size(), 3u) << "rebuilt on the next query";
    EXPECT_TRUE(m_Animator->EnsureBindings());
}
} // namespace
