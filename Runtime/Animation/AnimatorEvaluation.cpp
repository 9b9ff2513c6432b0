// The Animator's frame: the two stage callbacks the animation outputs hand the director, the jobs
// they run for every Animator and hierarchy, and the main-thread steps between them (events,
// behaviour messages, root motion, inverse-kinematics callbacks, the post-write step).
#include <algorithm>
#include <cstring>
#include <functional>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/AnimatedTransformWriter.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AvatarBinding.h"
#include "Runtime/Animation/Director/AnimationClipEventRecord.h"
#include "Runtime/Animation/Director/AnimationNodeMixing.h"
#include "Runtime/Animation/Director/AnimationPassRecords.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/GenericBindingSet.h"
#include "Runtime/Animation/Morvane/AnimationNodeOutput.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/AvatarEvaluation.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/ControllerMemory.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/StateMachineBehaviourSender.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformStorageVersion.h"
#include "Runtime/Transform/TransformWorldSpace.h"

namespace anim = Morvane::animation;
namespace sk = Morvane::skeleton;
namespace math = Morvane::math;

// One animation playable an output feeds an Animator with, and the output's weight.
struct AnimatorWeightedPlayable
{
    float weight;
    HPlayable playable;
};

struct AnimatorEvaluationEntry
{
    TransformHierarchy* hierarchy = nullptr;
    uint32_t node = 0;
    uint64_t extraSystems = 0;
    Animator* animator = nullptr;
    dynamic_array<AnimatorWeightedPlayable> playables{kMemTempJobAlloc};
    dynamic_array<AnimationClipEventRecord> events{kMemTempJobAlloc};
    // Room for the one playable nearly every Animator has, so that gathering allocates nothing for
    // it; a second playable moves the list to storage of its own. The entry must then stay where
    // it is: the stage's list is reserved for every output before it is filled.
    AnimatorWeightedPlayable firstPlayable[1];
    void UseInlinePlayables() { playables.AssignExternal(firstPlayable, 0, 1); }
};

namespace
{
constexpr uint32_t kPhysicsChangeType = 64;
// The avatar input's flag bytes this stage drives.
constexpr uint32_t kInputLinearVelocityBlending = 2;
constexpr uint32_t kInputFeetGoals = 3;
constexpr uint32_t kInputDirectRoot = 4;
constexpr uint32_t kInputLayerZeroIK = 5;
// The workspace's flag bytes: goal hints, inverse kinematics, pose ready to write.
constexpr uint32_t kWorkspaceHint = 0;
constexpr uint32_t kWorkspaceIK = 1;
constexpr uint32_t kWorkspaceWrite = 2;
constexpr uint32_t kPrepareMessageMask = kStateMachineMessageStateEnter | kStateMachineMessageStateExit | kStateMachineMessageStateUpdate;
// The jobs of a stage take the entries (or hierarchy groups) in ranges of at least this many. A
// generic Animator's pass or write is about a microsecond of work on data that moves to the cache
// of whichever thread runs it: handed to workers in smaller ranges, 100 rigs took twice as long
// as on the main thread alone (bench/AnimatorFrameBench.cpp), so a stage of fewer runs inline.
constexpr int64_t kMinimumAnimatorsPerJob = 128;
// Retargeting and inverse kinematics are tens of microseconds per humanoid: a few make a job.
constexpr int64_t kMinimumHumansPerJob = 8;

MessageDefinition* FindMessageByName(const char* name)
{
    for (MessageDefinition* message : GetMessageList())
        if (std::strcmp(message->name, name) == 0)
            return message;
    return nullptr;
}

// "OnAnimatorMoveBuiltin" is defined by physics, which sits beside the animation: it is found by
// name once the message list is built.
MessageDefinition* AnimatorMoveBuiltinMessage()
{
    static MessageDefinition* s_Message = nullptr;
    if (s_Message == nullptr)
        s_Message = FindMessageByName("OnAnimatorMoveBuiltin");
    return s_Message;
}

Vector3f ToVector(const math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Vector3f ToVector(const math::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const math::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    return SqrMagnitude(q) <= 1e-30f ? Quaternionf::identity() : Normalize(q);
}
Vector3f Scaled(const Vector3f& a, const Vector3f& s)
{
    return Vector3f(a.x * s.x, a.y * s.y, a.z * s.z);
}

// The world transform of a node from the tree's records, without waiting for its fence.
math::xform GlobalXformOf(const TransformHierarchy& block, uint32_t node)
{
    Vector3f p;
    Quaternionf q;
    CalculateGlobalPositionAndRotation(block, int32_t(node), p, q);
    const Vector3f s = CalculateGlobalApproximateScale(block, int32_t(node));
    return math::xform{{p.x, p.y, p.z, 0.0f}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z, 0.0f}};
}

PlayableGraph* GraphOfOutput(const PlayableOutput* output)
{
    return output != nullptr ? output->GetGraph() : nullptr;
}

// The evaluation's scratch of one job or one call: the temporary job allocator, any thread.
Morvane::memory::HeapAllocator& TempJobAllocator()
{
    static Morvane::memory::HeapAllocator s_Allocator(kMemTempJobAlloc);
    return s_Allocator;
}

class DisallowImmediateDestruction
{
public:
    DisallowImmediateDestruction() : m_Previous(SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowImmediateDestruction)) {}
    ~DisallowImmediateDestruction() { SetDisallowedCallFlags(m_Previous); }

private:
    uint32_t m_Previous;
};
} // namespace

// The stage steps, with the Animator's private state.
struct AnimatorEvaluation
{
    typedef dynamic_array<AnimatorEvaluationEntry> EntryList;

    static float DeltaTimeOf(const Animator& animator, float graphDelta)
    {
        if (animator.m_UpdateMode == Animator::kUpdateUnscaledTime && IsGamePlaying())
            if (TimeManager* time = GetTimeManagerPtr())
                return time->GetActiveChannel().unscaledDeltaTime;
        return graphDelta;
    }

    // The Animator's transform and its storage place. Main-thread code between and within the
    // stages (root-motion, event, behaviour and inverse-kinematics callbacks) may reparent, replace
    // or destroy transforms, and every such change moves the storage version: what was found is
    // used while the version reads as it did then, else found again (and kept) as before. This
    // spares each stage the first touches of the game object, its component list and the
    // transform. Main thread.
    static Transform* OwnTransform(Animator& animator)
    {
        if (animator.m_KeptVersion != TransformStorageVersion::Get())
            KeepOwnTransform(animator);
        return animator.m_KeptTransform;
    }

    // The same, its storage synced as the transform's own access syncs it.
    static TransformAccess OwnTransformAccess(Animator& animator)
    {
        if (animator.m_KeptVersion != TransformStorageVersion::Get())
            KeepOwnTransform(animator);
        if (animator.m_KeptHierarchy != nullptr)
            TransformHierarchy::Sync(*animator.m_KeptHierarchy);
        return TransformAccess{animator.m_KeptHierarchy, animator.m_KeptNode};
    }

    // A job's look: the kept transform while current, else found again without keeping (storage
    // does not change while a stage's jobs run).
    static Transform* OwnTransformInJob(const Animator& animator)
    {
        return animator.m_KeptVersion == TransformStorageVersion::Get() ? animator.m_KeptTransform : animator.GetGameObject().GetTransformPtr();
    }

    static void KeepOwnTransform(Animator& animator)
    {
        Transform* transform = animator.GetGameObject().GetTransformPtr();
        // Taking the access may build the storage, which moves the version: it is read after.
        const TransformAccess access = transform != nullptr ? transform->GetTransformAccess() : TransformAccess{nullptr, 0};
        animator.m_KeptTransform = transform;
        animator.m_KeptHierarchy = access.hierarchy;
        animator.m_KeptNode = access.index;
        animator.m_KeptVersion = transform != nullptr ? TransformStorageVersion::Get() : 0;
    }

    // m_AvatarX from the entry's node. A root node's world transform is a function of its own
    // local pose, which rarely moves from frame to frame: the last one is kept with the pose's
    // bytes and taken again while they read the same (AnimatorFrame bench; both stages' jobs
    // compute it).
    static math::xform AvatarXOf(Animator& animator, const TransformHierarchy& block, uint32_t node)
    {
        if (block.parentIndex[node] != -1)
            return GlobalXformOf(block, node);
        static_assert(sizeof(animator.m_KeptRootPose) == sizeof(TransformTRS), "the kept pose is a storage record's bytes");
        const TransformTRS& pose = block.nodeTRS[node];
        if (animator.m_HasKeptRootWorld && std::memcmp(animator.m_KeptRootPose, &pose, sizeof(TransformTRS)) == 0)
            return animator.m_KeptRootWorld;
        animator.m_KeptRootWorld = GlobalXformOf(block, node);
        std::memcpy(animator.m_KeptRootPose, &pose, sizeof(TransformTRS));
        animator.m_HasKeptRootWorld = true;
        return animator.m_KeptRootWorld;
    }

    static void FindEntryTransformsAgain(EntryList& entries)
    {
        for (AnimatorEvaluationEntry& entry : entries)
        {
            const TransformAccess access = OwnTransformAccess(*entry.animator);
            entry.hierarchy = access.hierarchy;
            entry.node = access.index;
        }
    }

    static bool IsHuman(const Animator& animator)
    {
        const anim::AvatarConstant* constant = animator.m_AvatarBindings.constant;
        return constant != nullptr && !constant->m_Human.IsNull();
    }

    static void Gather(const dynamic_array<PlayableOutput*>& outputs, bool prepare, bool forced, EntryList& entries, EntryList* humans)
    {
        // An entry holds its first playable inside itself, so the list never moves while it fills.
        entries.reserve(entries.size() + outputs.size());
        for (PlayableOutput* base : outputs)
        {
            AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(base);
            Animator* animator = output->GetTarget();
            Playable* source = output->GetSourcePlayable();
            if (animator == nullptr || source == nullptr)
                continue;
            if (!animator->GetEnabled() && !forced)
                continue;
            if (!animator->EnsureBindings())
                continue;
            if (prepare)
            {
                if (!animator->m_Visible && animator->m_CullingMode == Animator::kCullCompletely && !animator->m_AvatarBindings.memory->m_FirstEval)
                    continue;
            }
            else if (!animator->m_Visible)
                continue;
            AnimationPlayable* playable = FollowToAnimationPlayable(source, output->GetSourceOutputPort());
            if (playable == nullptr)
                continue;
            const AnimatorWeightedPlayable weighted{output->GetWeight(), playable->GetHandle()};
            AnimatorEvaluationEntry* existing = nullptr;
            if (animator->m_Outputs.size() > 1)
            {
                for (AnimatorEvaluationEntry& entry : entries)
                    if (entry.animator == animator)
                        existing = &entry;
            }
            if (existing != nullptr)
            {
                if (playable == animator->m_ControllerPlayable)
                    existing->playables.insert(existing->playables.begin(), weighted);
                else
                    existing->playables.push_back(weighted);
                continue;
            }
            animator->m_StreamBindings.RefreshTransformAccess();
            AnimatorEvaluationEntry& entry = entries.emplace_back();
            entry.UseInlinePlayables();
            const TransformAccess access = OwnTransformAccess(*animator);
            entry.hierarchy = access.hierarchy;
            entry.node = access.index;
            entry.animator = animator;
            TransformChangeDispatch* dispatch = animator->m_UpdateMode == Animator::kUpdateAnimatePhysics ? GetTransformChangeDispatchPtr() : nullptr;
            entry.extraSystems = dispatch != nullptr ? dispatch->GetSystemsForChangeTypes(kPhysicsChangeType) : 0;
            entry.playables.push_back(weighted);
            if (!prepare && humans != nullptr && IsHuman(*animator))
            {
                anim::AvatarWorkspace& workspace = *animator->m_AvatarBindings.workspace;
                workspace.m_Flags[kWorkspaceHint] = 1;
                workspace.m_Flags[kWorkspaceIK] = 1;
            }
        }
        // The human list copies the finished entries (an entry gains playables while gathering).
        if (humans != nullptr)
        {
            for (const AnimatorEvaluationEntry& entry : entries)
                if (IsHuman(*entry.animator))
                {
                    AnimatorEvaluationEntry& copy = humans->emplace_back();
                    copy.hierarchy = entry.hierarchy;
                    copy.node = entry.node;
                    copy.extraSystems = entry.extraSystems;
                    copy.animator = entry.animator;
                    copy.playables = entry.playables;
                }
        }
    }

    // ---- Passes ----

    // Evaluates the entry's playables into passOutput (a view over the avatar output).
    // The playable, then every playable below it that is marked for rebinding or unbound (a
    // state's leaf given its clip when a transition starts), bound with the record.
    static void BindChanged(AnimationPlayable& root, const AnimatorBindingRecord& record)
    {
        root.RequestBind(record);
        root.SetSubtreeChanged(false);
        dynamic_array<AnimationPlayable*> stack(kMemTempJobAlloc);
        for (int i = 0; i < root.GetInputCount(); ++i)
            if (AnimationPlayable* input = root.GetAnimationInput(i))
                stack.push_back(input);
        for (int guard = 0; !stack.empty() && guard < (1 << 16); ++guard)
        {
            AnimationPlayable* playable = stack.back();
            stack.pop_back();
            if (playable->NeedsRebind() || !playable->IsBound())
                playable->RequestBind(record);
            for (int i = 0; i < playable->GetInputCount(); ++i)
                if (AnimationPlayable* input = playable->GetAnimationInput(i))
                    stack.push_back(input);
        }
    }

    static void EvaluatePlayables(AnimatorEvaluationEntry& entry, const AnimationPassInput& input, anim::AnimationNodeOutput& passOutput, bool firstPass,
                                  uint8_t reportedFlags[2])
    {
        Animator& animator = *entry.animator;
        const AnimatorBindingRecord& record = animator.m_BindingRecord;
        const bool direct = WritesPassOutputDirectly(entry);
        anim::AnimationNodeOutput* temporary = nullptr;
        if (!direct)
        {
            temporary = anim::CreateAnimationNodeOutput(*record.valueConstant, record.hasGenericRootMotion, record.isHuman != 0, record.avatarInputFlag,
                                                        TempJobAllocator());
            if (temporary == nullptr)
                return;
        }
        anim::AnimationNodeOutput& destination = direct ? passOutput : *temporary;
        for (const AnimatorWeightedPlayable& weighted : entry.playables)
        {
            AnimationPlayable* playable = static_cast<AnimationPlayable*>(weighted.playable.Resolve());
            if (playable == nullptr)
                continue;
            if (playable->NeedsRebind() || !playable->IsBound() || playable->IsSubtreeChanged())
                BindChanged(*playable, record);
            if (playable->NeedsBindingPropagation())
                playable->PropagateBinding(record, nullptr);
            anim::ResetAnimationNodeMotion(destination);
            // Each playable starts from nothing written: the pass's written mask is refilled
            // only where a blend reads it.
            anim::ValueArrayMaskClear(*destination.m_ValueMask);
            if (!firstPass && record.isHuman != 0)
                anim::ResetAnimationNodeHuman(destination);
            if (firstPass)
                playable->EvaluateFirstPass(record, input, destination);
            else
            {
                AnimationPassOutput pass;
                pass.nodeOutput = &destination;
                playable->EvaluateSecondPass(record, input, pass);
                reportedFlags[0] |= pass.flags[0];
                reportedFlags[1] |= pass.flags[1];
            }
            // The values the pass left unwritten take the defaults (the copy through the inverted
            // written mask, in one walk).
            if ((!firstPass || record.hasRootCurves != 0) && record.defaultValues != nullptr)
                anim::ValueArrayCopyUnmasked(*record.defaultValues, *destination.m_Values, *destination.m_ValueMask);
            if (!direct)
            {
                if (firstPass)
                    BlendNodeOutputFirstPass(record, input, destination, passOutput, weighted.weight, true, record.hasRootCurves != 0);
                else
                    BlendNodeOutputSecondPass(record, input, destination, passOutput, weighted.weight);
            }
        }
        anim::DestroyAnimationNodeOutput(temporary, TempJobAllocator());
    }

    static anim::AnimationNodeOutput PassOutputView(Animator& animator, anim::ValueArrayMask* mask)
    {
        anim::AvatarOutput& output = *animator.m_AvatarBindings.output;
        anim::AnimationNodeOutput view;
        view.m_Values = output.m_Values;
        view.m_ValueMask = mask;
        view.m_MotionOutput = output.m_MotionOutput;
        view.m_HumanPose = output.m_HumanPose;
        view.m_HumanPoseOverride = output.m_HumanPoseOverride;
        return view;
    }

    // One playable at weight one evaluates straight into the pass's output; otherwise each is
    // blended into it.
    static bool WritesPassOutputDirectly(const AnimatorEvaluationEntry& entry)
    {
        return entry.playables.size() == 1 && entry.playables[0].weight == 1.0f;
    }

    // A pass over the avatar output: the read mask it evaluates under (filled with the binding
    // record) and the written mask of its output (the root transform and "GravityWeight" in the
    // first pass, the rest in the second). A blended entry's written mask is refilled, as the
    // blends start from it; a direct one is cleared before its playable runs, so refilling it
    // would be lost work.
    static bool PreparePass(AnimatorEvaluationEntry& entry, bool firstPass, anim::AnimationNodeOutput& pass, AnimationPassInput& input)
    {
        Animator& animator = *entry.animator;
        const anim::ValueArrayMask* mask = animator.m_GenericBindings.passMasks[firstPass ? Animator::kFirstPassRead : Animator::kSecondPassRead];
        const int writtenIndex = firstPass ? Animator::kFirstPassWritten : Animator::kSecondPassWritten;
        anim::ValueArrayMask* written = WritesPassOutputDirectly(entry) ? animator.m_GenericBindings.passMasks[writtenIndex]
                                                                        : animator.FillPassMask(writtenIndex, firstPass);
        if (mask == nullptr || written == nullptr)
            return false;
        pass = PassOutputView(animator, written);
        input.evaluateGenerics = 1;
        input.valueMask = mask;
        input.avatarInput = animator.m_AvatarBindings.input;
        return true;
    }

    // An Animator's records were last read a stage earlier and the other Animators' work has
    // since pushed them out of the cache, so each stage's step first misses on them
    // (AnimatorFrame bench). A step fetches the Animator of the entry two ahead, then, through
    // the Animator fetched one step earlier, the records the next entry's step starts with.
    static void FetchAnimatorAhead(const Animator* animator)
    {
        __builtin_prefetch(&animator->m_AvatarBindings);
        __builtin_prefetch(&animator->m_GenericBindings);
        __builtin_prefetch(&animator->m_BindingRecord);
    }

    static void FetchPassEntriesAhead(const EntryList& entries, unsigned index)
    {
        if (index + 2 < entries.size())
        {
            FetchAnimatorAhead(entries[index + 2].animator);
            if (!entries[index + 2].playables.empty())
                __builtin_prefetch(entries[index + 2].playables[0].playable.node);
        }
        if (index + 1 < entries.size())
        {
            const AnimatorEvaluationEntry& next = entries[index + 1];
            const Animator::AvatarBindings& b = next.animator->m_AvatarBindings;
            __builtin_prefetch(b.output);
            __builtin_prefetch(b.memory);
            __builtin_prefetch(b.input);
            __builtin_prefetch(next.animator->m_GenericBindings.passMasks[Animator::kFirstPassWritten]);
            __builtin_prefetch(next.animator->m_GenericBindings.passMasks[Animator::kSecondPassWritten]);
            // A handle's node lives as long as the director: only its target may be gone, and a
            // fetch of a stale address is harmless.
            if (!next.playables.empty() && next.playables[0].playable.node != nullptr)
                __builtin_prefetch(next.playables[0].playable.node->target);
            if (next.hierarchy != nullptr)
                __builtin_prefetch(&next.hierarchy->nodeTRS[next.node]);
        }
    }

    static void PrepareJob(void* userData, unsigned index)
    {
        FetchPassEntriesAhead(*static_cast<EntryList*>(userData), index);
        AnimatorEvaluationEntry& entry = (*static_cast<EntryList*>(userData))[index];
        Animator& animator = *entry.animator;
        if (!animator.IsBindingValid() || animator.m_AvatarBindings.output->m_Values == nullptr)
            return;
        anim::AvatarMemory& memory = *animator.m_AvatarBindings.memory;
        anim::AvatarInput& input = *animator.m_AvatarBindings.input;
        anim::AvatarOutput& output = *animator.m_AvatarBindings.output;
        const anim::AvatarConstant& avatar = *animator.m_AvatarBindings.constant;
        const AnimatorBindingRecord& record = animator.m_BindingRecord;
        memory.m_AvatarX = AvatarXOf(animator, *entry.hierarchy, entry.node);
        animator.m_DeltaPosition = Vector3f(0, 0, 0);
        animator.m_DeltaRotation = Quaternionf::identity();
        animator.m_Velocity = Vector3f(0, 0, 0);
        animator.m_AngularVelocity = Vector3f(0, 0, 0);

        anim::AnimationNodeOutput pass;
        AnimationPassInput passInput;
        if (!PreparePass(entry, true, pass, passInput))
            return;

        bool any = false;
        bool all = true;
        for (const AnimatorWeightedPlayable& weighted : entry.playables)
        {
            if (!(weighted.weight > 0.0f))
                continue;
            const AnimationPlayable* playable = static_cast<AnimationPlayable*>(weighted.playable.Resolve());
            const bool direct = playable != nullptr && playable->WritesRootDirectly(weighted.weight);
            any = any || direct;
            all = all && direct;
        }
        input.m_Flags[kInputDirectRoot] = any ? 1 : 0;
        // The events span from the time each clip sampled last frame to this frame's: they are
        // collected before the pass samples this frame's time (after it, both ends are equal and
        // no event would ever fire).
        if ((animator.m_Flags & Animator::kRunningEvents) == 0)
        {
            for (const AnimatorWeightedPlayable& weighted : entry.playables)
                if (AnimationPlayable* playable = static_cast<AnimationPlayable*>(weighted.playable.Resolve()))
                    playable->CollectAnimationEvents(entry.events, 1.0f);
        }
        uint8_t flags[2] = {0, 0};
        EvaluatePlayables(entry, passInput, pass, true, flags);
        input.m_Flags[kInputDirectRoot] = all ? 1 : 0;

        const bool human = IsHuman(animator);
        if ((record.hasGenericRootMotion != 0 || human) && output.m_MotionOutput != nullptr)
        {
            anim::MotionOutput& motion = *output.m_MotionOutput;
            const float dt = input.m_DeltaTime;
            motion.deltaTime = dt;
            if (input.m_Flags[kInputLinearVelocityBlending] == 0)
            {
                const float inverse = dt != 0.0f ? 1.0f / dt : 0.0f;
                motion.velocity = math::float4{motion.velocity.x * inverse, motion.velocity.y * inverse, motion.velocity.z * inverse, 0.0f};
                motion.angularVelocity =
                    math::float4{motion.angularVelocity.x * inverse, motion.angularVelocity.y * inverse, motion.angularVelocity.z * inverse, 0.0f};
            }
            anim::UpdateFeetPivot(avatar, input, memory, *animator.m_AvatarBindings.workspace, output);
            const float h = human ? avatar.m_Human->m_Scale : 1.0f;
            motion.rootX.t = math::float3{motion.rootX.t.x * h, motion.rootX.t.y * h, motion.rootX.t.z * h, 0.0f};
            const Vector3f T = ToVector(memory.m_AvatarX.t);
            const Quaternionf Q = ToQuaternion(memory.m_AvatarX.q);
            const Vector3f S = ToVector(memory.m_AvatarX.s);
            const Vector3f velocity = ToVector(motion.velocity);
            animator.m_DeltaPosition = RotateVector(Q, Scaled(velocity * (h * dt), S));
            animator.m_DeltaRotation = NormalizeOrIdentity(ToQuaternion(anim::GetDeltaRotation(motion)));
            animator.m_Velocity = RotateVector(Q, Scaled(velocity * h, S));
            animator.m_AngularVelocity = RotateVector(Q, ToVector(motion.angularVelocity));
            (void)T;
            anim::AccumulateAvatarRootMotion(avatar, input, output, memory);
            const Vector3f newT = ToVector(memory.m_AvatarX.t);
            const Quaternionf newQ = ToQuaternion(memory.m_AvatarX.q);
            const Vector3f newS = ToVector(memory.m_AvatarX.s);
            animator.m_BodyPosition = newT + RotateVector(newQ, Scaled(ToVector(motion.rootX.t), newS));
            animator.m_BodyRotation = NormalizeOrIdentity(newQ * ToQuaternion(motion.rootX.q));
            animator.m_PivotPosition = newT + RotateVector(newQ, Scaled(ToVector(memory.m_Pivot) * h, newS));
        }
    }

    static void ProcessJob(void* userData, unsigned index)
    {
        FetchPassEntriesAhead(*static_cast<EntryList*>(userData), index);
        AnimatorEvaluationEntry& entry = (*static_cast<EntryList*>(userData))[index];
        Animator& animator = *entry.animator;
        if (!animator.IsBindingValid() || animator.m_AvatarBindings.output->m_Values == nullptr)
            return;
        animator.m_AvatarBindings.memory->m_AvatarX = AvatarXOf(animator, *entry.hierarchy, entry.node);
        anim::AnimationNodeOutput pass;
        AnimationPassInput passInput;
        if (!PreparePass(entry, false, pass, passInput))
            return;
        uint8_t flags[2] = {0, 0};
        EvaluatePlayables(entry, passInput, pass, false, flags);
        if (IsHuman(animator))
        {
            animator.m_AvatarBindings.input->m_Flags[kInputFeetGoals] = flags[0];
            animator.m_AvatarBindings.input->m_Flags[kInputLayerZeroIK] = flags[1];
        }
    }

    static bool ReusesIKPose(const Animator& animator)
    {
        if (animator.m_AvatarBindings.input->m_Flags[1] != 0)
            return true;
        if (animator.m_ControllerPlayables.size() != animator.m_Outputs.size())
            return false;
        for (const AnimatorControllerPlayable* playable : animator.m_ControllerPlayables)
            if (playable->GetLayerCount() > 1)
                return false;
        return true;
    }

    static void PrepareIKJob(void* userData, unsigned index)
    {
        AnimatorEvaluationEntry& entry = (*static_cast<EntryList*>(userData))[index];
        Animator& animator = *entry.animator;
        if (!animator.IsBindingValid())
            return;
        const Animator::AvatarBindings& b = animator.m_AvatarBindings;
        anim::PrepareHumanIK(*b.constant, *b.input, *b.output, *b.memory, *b.workspace, ReusesIKPose(animator));
    }

    static void IKJob(void* userData, unsigned index)
    {
        AnimatorEvaluationEntry& entry = (*static_cast<EntryList*>(userData))[index];
        Animator& animator = *entry.animator;
        if (!animator.IsBindingValid())
            return;
        const Animator::AvatarBindings& b = animator.m_AvatarBindings;
        b.memory->m_AvatarX = AvatarXOf(animator, *entry.hierarchy, entry.node);
        if (b.workspace->m_Flags[kWorkspaceIK] != 0)
        {
            anim::SolveHumanIK(*b.constant, *b.input, *b.output, *b.memory, *b.workspace, b.workspace->m_Flags[kWorkspaceHint] != 0);
            anim::RetargetHumanToSkeleton(*b.constant, *b.input, *b.output, *b.memory, *b.workspace);
        }
    }

    // ---- Writing ----

    // A run of the hierarchy order: entries order[first] to order[first + count - 1].
    struct WriteGroup
    {
        EntryList* entries;
        const uint32_t* order;
        uint32_t first;
        uint32_t count;
    };

    static void WriteEntry(AnimatorEvaluationEntry& entry)
    {
        Animator& animator = *entry.animator;
        if (!animator.IsBindingValid())
            return;
        const Animator::AvatarBindings& b = animator.m_AvatarBindings;
        if (b.workspace->m_Flags[kWorkspaceWrite] == 0)
            return;
        b.workspace->m_Flags[kWorkspaceWrite] = 0;
        anim::AvatarOutput& output = *b.output;
        if (output.m_Values == nullptr)
            return;
        Transform* own = OwnTransformInJob(animator);
        if (animator.m_HasTransformHierarchy)
        {
            if (IsHuman(animator) && output.m_SkeletonPose != nullptr && b.skeleton != nullptr)
                WriteSkeletonPoseToTransforms(*b.skeleton, *output.m_SkeletonPose, 1, entry.extraSystems);
            WriteTransformBindings(*animator.m_GenericBindings.set, *output.m_Values, own, entry.extraSystems);
            return;
        }
        WriteExposedTransforms(entry);
    }

    // Without a transform hierarchy: the pose is built from the values and given to the exposed
    // transforms relative to the Animator's transform.
    static void WriteExposedTransforms(AnimatorEvaluationEntry& entry)
    {
        Animator& animator = *entry.animator;
        const Animator::AvatarBindings& b = animator.m_AvatarBindings;
        const anim::AvatarConstant& avatar = *b.constant;
        anim::AvatarOutput& output = *b.output;
        const sk::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
        if (skeleton == nullptr || skeleton->m_Count == 0 || output.m_SkeletonPose == nullptr || output.m_SkeletonMatrixPose == nullptr ||
            avatar.m_DefaultPose.IsNull())
            return;
        const GenericBindingValues* values = animator.m_GenericBindings.set->values;
        if (values == nullptr || values->nodes == nullptr)
            return;
        anim::SkeletonPoseFromValueArray(skeleton->m_Count, *avatar.m_DefaultPose, *output.m_Values, &values->nodes[0].position, *output.m_SkeletonPose,
                                        nullptr, false);
        if (!IsHuman(animator))
            output.m_SkeletonPose->m_X.Get()[0] = b.memory->m_AvatarX;
        sk::SkeletonPoseToMatrixPose(*output.m_SkeletonPose, *output.m_SkeletonMatrixPose);
        sk::SkeletonMatrixPoseComputeGlobal(*skeleton, *output.m_SkeletonMatrixPose, *output.m_SkeletonMatrixPose);
        // Exposed transforms take their node's global pose relative to the Animator.
        sk::SkeletonPose* global = output.m_SkeletonPose;
        sk::SkeletonPoseComputeGlobal(*skeleton, *output.m_SkeletonPose, *global);
        const math::xform& rootX = b.memory->m_AvatarX;
        AnimatedTransformWriter writer(entry.extraSystems);
        for (int32_t i = 0; b.skeleton != nullptr && i < b.skeleton->exposedCount; ++i)
        {
            const ExposedTransform& exposed = b.skeleton->exposed[i];
            if (exposed.transform == nullptr || exposed.skeletonIndex < 0 || uint32_t(exposed.skeletonIndex) >= global->m_Count)
                continue;
            const math::xform relative = math::InvMul(rootX, global->m_X.Get()[exposed.skeletonIndex]);
            const Vector3f position = ToVector(relative.t);
            const Quaternionf rotation = NormalizeOrIdentity(ToQuaternion(relative.q));
            const bool scaled = animator.m_GenericBindings.set->scaleAnimated != nullptr && i < int32_t(animator.m_GenericBindings.set->exposedCount) &&
                                animator.m_GenericBindings.set->scaleAnimated[i] != 0;
            const Vector3f scale = ToVector(relative.s);
            writer.Write(*exposed.transform, &position, &rotation, scaled ? &scale : nullptr);
        }
        b.memory->m_SkeletonPoseOutputReady = true;
    }

    // The write-back fetches ahead in the hierarchy order, past its own group (a rig of its own
    // is a group of one): the Animator of the entry two ahead, the records the write of the one
    // ahead starts with (as the passes' steps do).
    static void FetchWriteEntriesAhead(const WriteGroup& group, uint32_t i)
    {
        const EntryList& entries = *group.entries;
        const size_t at = size_t(group.first) + i;
        if (at + 2 < entries.size())
            FetchAnimatorAhead(entries[group.order[at + 2]].animator);
        if (at + 1 < entries.size())
        {
            const Animator& next = *entries[group.order[at + 1]].animator;
            __builtin_prefetch(next.m_AvatarBindings.workspace);
            __builtin_prefetch(next.m_AvatarBindings.output);
            __builtin_prefetch(next.m_GenericBindings.set);
            __builtin_prefetch(next.GetGameObjectPtr());
        }
    }

    static void WriteGroupJob(void* userData, unsigned index)
    {
        const WriteGroup& group = static_cast<const WriteGroup*>(userData)[index];
        AnimatedTransformWriter::DeferredQueueScope deferred;
        for (uint32_t i = 0; i < group.count; ++i)
        {
            FetchWriteEntriesAhead(group, i);
            WriteEntry((*group.entries)[group.order[group.first + i]]);
        }
    }

    // Whether the entry's write stays in its own tree. A script may have moved a bound transform
    // into another tree, which another group's job may be writing at the same time.
    static bool WritesOnlyItsTree(const AnimatorEvaluationEntry& entry)
    {
        const Animator& animator = *entry.animator;
        if (!animator.m_HasTransformHierarchy || !animator.IsBindingValid())
            return true;
        if (animator.m_GenericBindings.set != nullptr &&
            !TransformTargetsLieIn(*animator.m_GenericBindings.set, OwnTransformInJob(animator), entry.hierarchy))
            return false;
        return !IsHuman(animator) || animator.m_AvatarBindings.skeleton == nullptr ||
               SkeletonTargetsLieIn(*animator.m_AvatarBindings.skeleton, 1, entry.hierarchy);
    }

    // One job per transform tree: the entries ordered by tree (list order within a tree) and cut
    // where it changes. The order is sorted, not the entries: the steps after the write keep
    // taking the entries in list order, and sorting them would move their event arrays about. An
    // entry that would write another tree too is written apart, on this thread, after the jobs.
    static void WriteGroups(EntryList& entries)
    {
        if (entries.empty())
            return;
        dynamic_array<uint32_t> order(kMemTempJobAlloc);
        dynamic_array<uint32_t> apart(kMemTempJobAlloc);
        order.reserve(entries.size());
        for (uint32_t i = 0; i < entries.size(); ++i)
            (WritesOnlyItsTree(entries[i]) ? order : apart).push_back(i);
        std::sort(order.begin(), order.end(), [&entries](uint32_t a, uint32_t b) {
            const TransformHierarchy* ha = entries[a].hierarchy;
            const TransformHierarchy* hb = entries[b].hierarchy;
            return ha != hb ? std::less<const TransformHierarchy*>()(ha, hb) : a < b;
        });
        dynamic_array<WriteGroup> groups(kMemTempJobAlloc);
        for (uint32_t i = 0; i < order.size(); ++i)
        {
            TransformHierarchy* hierarchy = entries[order[i]].hierarchy;
            if (groups.empty() || entries[order[groups.back().first]].hierarchy != hierarchy)
            {
                groups.push_back(WriteGroup{&entries, order.data(), i, 0});
                // The jobs find every tree synced.
                TransformHierarchy::Sync(*hierarchy);
            }
            ++groups.back().count;
        }
        RunJobForEachInRanges(&WriteGroupJob, groups.data(), int64_t(groups.size()), kMinimumAnimatorsPerJob);
        s_LastWriteGroupCount = uint32_t(groups.size());
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
            for (const WriteGroup& group : groups)
                dispatch->QueueHierarchy(*entries[order[group.first]].hierarchy);
        // Outside a deferred scope their writers queue every tree they change.
        for (const uint32_t index : apart)
            WriteEntry(entries[index]);
    }

    // ---- Main-thread steps ----

    static void FireEvents(AnimatorEvaluationEntry& entry)
    {
        Animator& animator = *entry.animator;
        // Without records there is nothing to fire or free (AnimatorFrame bench: most frames).
        if ((animator.m_Flags & Animator::kRunningEvents) != 0 || entry.events.empty())
            return;
        animator.m_Flags |= Animator::kRunningEvents;
        if (animator.m_FireEvents)
        {
            for (size_t i = 0; i < entry.events.size() && animator.IsBindingValid(); ++i)
            {
                const AnimationClipEventRecord record = entry.events[i];
                AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(record.instanceID));
                if (clip == nullptr)
                    continue;
                struct
                {
                    int32_t clip;
                    float weight;
                } clipInfo{clip->GetInstanceID(), record.weight};
                AnimationEventRange range;
                range.time = record.time;
                range.previousTime = record.previousTime;
                range.speed = record.speed;
                range.stateInfo = &record.stateInfo;
                range.clipInfo = &clipInfo;
                clip->FireEvents(range, animator);
            }
        }
        entry.events.clear();
        animator.m_Flags &= ~Animator::kRunningEvents;
    }

    // The behaviour messages of every controller playable's state machines under the mask. The
    // first-role mask goes to the current state (the exit state once a transition ended), the
    // second-role mask to the next state (the new current state once a transition ended), the
    // interrupted mask to the interrupted state; the roles come from the machine's event codes.
    static bool SendStateMessages(Animator& animator, uint32_t mask)
    {
        // An Animator without behaviours, the common one, costs its callers no call (AnimatorFrame bench).
        return animator.m_HasBehaviours && SendStateMessagesToBehaviours(animator, mask);
    }

    static bool SendStateMessagesToBehaviours(Animator& animator, uint32_t mask)
    {
        bool received = false;
        const dynamic_array<AnimatorControllerPlayable*> playables(animator.m_ControllerPlayables);
        for (AnimatorControllerPlayable* playable : playables)
        {
            const HPlayable handle = playable->GetHandle();
            if (!playable->HasBehaviours() || !playable->IsValid() || playable->GetMemory().memory->m_FirstEval == 0)
                continue;
            const anim::ControllerConstant& constant = *playable->GetMemory().constant;
            const anim::ControllerWorkspace& workspace = *playable->GetMemory().workspace;
            for (uint32_t s = 0; s < workspace.m_StateMachineCount && handle.IsValid() && animator.IsBindingValid(); ++s)
            {
                const anim::StateMachineOutput* output = workspace.m_StateMachineOutput[s];
                if (output == nullptr)
                    continue;
                const bool swap = output->transitionEnded;
                uint32_t first = 0, second = 0, interrupted = 0;
                if (output->stateCode == anim::kStateMachineEntered)
                    first |= kStateMachineMessageStateEnter | kStateMachineMessageStateUpdate;
                else if (output->stateCode == anim::kStateMachineUpdated)
                    first |= kStateMachineMessageStateUpdate;
                else if (output->stateCode == anim::kStateMachineEnded)
                {
                    first |= kStateMachineMessageStateExit;
                    second |= kStateMachineMessageStateUpdate;
                }
                if (output->transitionCode == anim::kStateMachineEntered)
                    second |= kStateMachineMessageStateEnter | kStateMachineMessageStateUpdate;
                if (output->interruptionCode == anim::kStateMachineEnded)
                    interrupted |= kStateMachineMessageStateExit;
                for (uint32_t l = 0; l < constant.m_LayerCount && handle.IsValid() && animator.IsBindingValid(); ++l)
                {
                    const anim::LayerConstant* layer = constant.m_LayerArray.Get()[l].Get();
                    if (layer == nullptr || layer->m_StateMachineIndex != s)
                        continue;
                    const auto send = [&](uint32_t roleMask, int32_t which) {
                        const uint32_t message = roleMask & mask;
                        AnimatorStateInfo info;
                        if (message != 0 && handle.IsValid() && playable->GetAnimatorStateInfo(int32_t(l), which, info))
                            for (uint32_t bit = 1; bit <= message; bit <<= 1)
                                if ((message & bit) != 0)
                                    received = SendStateMessage(playable->GetMessageContext(), info, int32_t(l), bit) || received;
                    };
                    send(first, swap ? 2 : 0);
                    send(interrupted, 3);
                    send(second, swap ? 0 : 1);
                }
            }
        }
        return received;
    }

    static void ApplyRootMotion(AnimatorEvaluationEntry& entry)
    {
        Animator& animator = *entry.animator;
        animator.m_Flags |= Animator::kRunningRootMotion;
        GameObject& object = animator.GetGameObject();
        bool scriptHandled = false;
        if (object.CanReceiveMessage(kAnimatorMove))
        {
            MessageData data;
            animator.SendMessage(kAnimatorMove, data);
            scriptHandled = true;
        }
        bool behaviourHandled = false;
        {
            DisallowImmediateDestruction disallow;
            behaviourHandled = SendStateMessages(animator, kStateMachineMessageStateMove);
        }
        if (!animator.IsBindingValid())
        {
            animator.m_Flags &= ~Animator::kRunningRootMotion;
            return;
        }
        const Animator::AvatarBindings& b = animator.m_AvatarBindings;
        const anim::AvatarOutput& output = *b.output;
        const AnimatorBindingRecord& record = animator.m_BindingRecord;
        const bool rootCurves = animator.m_GenericBindings.animationSet != nullptr && animator.m_GenericBindings.animationSet->set != nullptr &&
                                (animator.m_GenericBindings.animationSet->set->flags & 1) != 0;
        Transform& transform = *OwnTransform(animator);
        if (b.input->m_Flags[kInputDirectRoot] != 0 && ((output.m_MotionOutput != nullptr && rootCurves) || IsHuman(animator)))
        {
            if (output.m_MotionOutput != nullptr && output.m_Values != nullptr)
                WriteRootMotionTransform(*animator.m_GenericBindings.set, *output.m_Values, output.m_MotionOutput->motionX, transform, entry.extraSystems);
            transform.QueueHierarchyForDispatch();
            animator.m_Flags &= ~Animator::kRunningRootMotion;
            return;
        }
        if (!scriptHandled && !behaviourHandled && animator.m_ApplyRootMotion)
        {
            AnimatorRootMotionRecord motion;
            motion.deltaPosition = animator.m_DeltaPosition;
            motion.targetRotation = NormalizeOrIdentity(ToQuaternion(b.memory->m_AvatarX.q));
            motion.gravityWeight = output.m_MotionOutput != nullptr ? output.m_MotionOutput->gravityWeight : 0.0f;
            if (MessageDefinition* builtin = AnimatorMoveBuiltinMessage())
            {
                MessageData data;
                data.type = builtin->parameterType;
                data.extra = &motion;
                object.SendMessage(*builtin, data);
            }
            const bool moving = !(animator.m_Velocity == Vector3f(0, 0, 0)) || !(animator.m_AngularVelocity == Vector3f(0, 0, 0));
            if (motion.handled == 0 && moving)
                WriteWorldPose(transform, ToVector(b.memory->m_AvatarX.t), motion.targetRotation);
        }
        if (!scriptHandled && !behaviourHandled && HasRootTransformBinding(*animator.m_GenericBindings.set, animator.m_ApplyRootMotion) &&
            output.m_Values != nullptr)
            WriteRootTransformBindings(*animator.m_GenericBindings.set, *output.m_Values, transform, animator.m_ApplyRootMotion,
                                       animator.m_UpdateMode == Animator::kUpdateAnimatePhysics);
        (void)record;
        animator.m_Flags &= ~Animator::kRunningRootMotion;
    }

    // The built-in root write: the world pose through the parent, marked as this Part's writes
    // are (positions and rotations compared, descendants marked once).
    static void WriteWorldPose(Transform& transform, const Vector3f& position, const Quaternionf& rotation)
    {
        TransformAccess access = transform.GetTransformAccess();
        Vector3f localPosition = position;
        Quaternionf localRotation = rotation;
        WorldPoseToParentSpace(*access.hierarchy, int32_t(access.index), localPosition, localRotation);
        AnimatedTransformWriter writer(0);
        writer.Write(transform, &localPosition, &localRotation, nullptr);
    }

    static void CallIK(AnimatorEvaluationEntry& entry, int32_t layer)
    {
        Animator& animator = *entry.animator;
        animator.m_Flags |= Animator::kRunningIK;
        if (animator.GetGameObject().CanReceiveMessage(kAnimatorIK))
        {
            MessageData data = MessageData::FromInt(layer, kAnimatorIK.parameterType);
            animator.SendMessage(kAnimatorIK, data);
        }
        {
            DisallowImmediateDestruction disallow;
            SendStateMessages(animator, kStateMachineMessageStateIK);
        }
        animator.m_Flags &= ~Animator::kRunningIK;
    }

    static bool WantsIK(const Animator& animator, int32_t pass)
    {
        for (const AnimatorControllerPlayable* playable : animator.m_ControllerPlayables)
        {
            if (!playable->IsValid() || playable->GetLayerCount() <= pass)
                continue;
            const anim::LayerConstant* layer = playable->GetMemory().constant->m_LayerArray.Get()[pass].Get();
            if (layer != nullptr && layer->m_IKPass)
                return true;
        }
        return pass == 0 && animator.m_AvatarBindings.input->m_Flags[kInputLayerZeroIK] != 0;
    }

    static void PostWrite(AnimatorEvaluationEntry& entry, float graphDelta)
    {
        Animator& animator = *entry.animator;
        if (animator.GetGameObjectPtr() == nullptr || !animator.IsActive())
            return;
        animator.m_Flags |= Animator::kRunningPostWrite;
        const anim::AvatarOutput* output = animator.m_AvatarBindings.output;
        if (animator.m_GenericBindings.set != nullptr && output != nullptr && output->m_Values != nullptr)
            WriteFloatBindings(*animator.m_GenericBindings.set, *output->m_Values);
        if (animator.IsBindingValid() && output->m_Values != nullptr)
        {
            WriteIntBindings(*animator.m_GenericBindings.set, *output->m_Values);
            WriteObjectBindings(*animator.m_GenericBindings.set, *output->m_Values);
            animator.m_StreamBindings.WriteSceneValues();
            // The transform's own queueing, from the kept storage place.
            const TransformAccess own = OwnTransformAccess(animator);
            TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
            if (own.hierarchy != nullptr && dispatch != nullptr)
                dispatch->QueueHierarchy(*own.hierarchy);
            anim::ClearFirstEvaluation(*animator.m_AvatarBindings.memory, graphDelta);
        }
        animator.m_Flags &= ~Animator::kRunningPostWrite;
    }

    static float GraphDelta(const dynamic_array<PlayableOutput*>& outputs)
    {
        if (outputs.empty())
            return 0.0f;
        const PlayableGraph* graph = GraphOfOutput(outputs[0]);
        return graph != nullptr ? float(graph->GetLastDeltaTime()) : 0.0f;
    }

    static void Prepare(const dynamic_array<PlayableOutput*>& outputs, bool forced)
    {
        const float g = GraphDelta(outputs);
        for (PlayableOutput* base : outputs)
        {
            Animator* animator = static_cast<AnimationPlayableOutput*>(base)->GetTarget();
            if (animator != nullptr && base->GetSourcePlayable() == nullptr)
                animator->EnsureBindings();
        }
        EntryList entries(kMemTempJobAlloc);
        Gather(outputs, true, forced, entries, nullptr);
        if (entries.empty())
            return;
        for (AnimatorEvaluationEntry& entry : entries)
        {
            Animator& animator = *entry.animator;
            animator.m_AvatarBindings.input->m_DeltaTime = DeltaTimeOf(animator, g);
            animator.m_AvatarBindings.input->m_Flags[kInputLinearVelocityBlending] = animator.m_LinearVelocityBlending ? 1 : 0;
            animator.m_StreamBindings.ReadSceneValues();
            SyncFence(animator.m_JobFence);
            animator.m_AvatarBindings.memory->m_SkeletonPoseOutputReady = false;
        }
        RunJobForEachInRanges(&PrepareJob, &entries, int64_t(entries.size()), kMinimumAnimatorsPerJob);
        {
            DisallowImmediateDestruction disallow;
            for (AnimatorEvaluationEntry& entry : entries)
            {
                if (!entry.animator->IsBindingValid())
                    continue;
                FireEvents(entry);
                if (entry.animator->IsBindingValid())
                    SendStateMessages(*entry.animator, kPrepareMessageMask);
            }
        }
        // "OnAnimatorMove" runs here too with immediate destruction forbidden: the loop still
        // holds the later entries' Animators, which a script destroying one at once would free.
        DisallowImmediateDestruction disallow;
        for (AnimatorEvaluationEntry& entry : entries)
        {
            Animator& animator = *entry.animator;
            for (AnimatorControllerPlayable* playable : animator.m_ControllerPlayables)
                playable->AcknowledgeFirstEvaluation();
            if (!animator.IsBindingValid())
                continue;
            ApplyRootMotion(entry);
            if (!animator.m_Visible && animator.IsBindingValid())
                anim::ClearFirstEvaluation(*animator.m_AvatarBindings.memory, g);
        }
    }

    static void Process(const dynamic_array<PlayableOutput*>& outputs, bool forced)
    {
        const float g = GraphDelta(outputs);
        EntryList entries(kMemTempJobAlloc);
        EntryList humans(kMemTempJobAlloc);
        Gather(outputs, false, forced, entries, &humans);
        uint64_t gathered = TransformStorageVersion::Get();
        int32_t passes = 0;
        if (!entries.empty())
        {
            RunJobForEachInRanges(&ProcessJob, &entries, int64_t(entries.size()), kMinimumAnimatorsPerJob);
            for (AnimatorEvaluationEntry& entry : entries)
            {
                Animator& animator = *entry.animator;
                if (!animator.IsBindingValid())
                    continue;
                animator.m_AvatarBindings.workspace->m_Flags[kWorkspaceWrite] = 1;
                const int32_t count = animator.m_LargestLayerCount != 0 ? animator.m_LargestLayerCount
                                                                         : int32_t(animator.m_AvatarBindings.input->m_Flags[kInputLayerZeroIK]);
                passes = std::max(passes, count);
            }
        }
        if (!humans.empty())
        {
            RunJobForEachInRanges(&PrepareIKJob, &humans, int64_t(humans.size()), kMinimumHumansPerJob);
            RunJobForEachInRanges(&IKJob, &humans, int64_t(humans.size()), kMinimumHumansPerJob);
            WriteGroups(humans);
            for (int32_t i = 0; i < passes; ++i)
            {
                {
                    // "OnAnimatorIK" too runs with immediate destruction forbidden: the stage
                    // still holds every entry's Animator, which a script could otherwise free.
                    DisallowImmediateDestruction disallow;
                    for (AnimatorEvaluationEntry& entry : humans)
                    {
                        Animator& animator = *entry.animator;
                        if (!animator.IsBindingValid())
                            continue;
                        const bool wanted = WantsIK(animator, i);
                        if (wanted)
                            CallIK(entry, i);
                        if (animator.IsBindingValid())
                        {
                            anim::AvatarWorkspace& workspace = *animator.m_AvatarBindings.workspace;
                            workspace.m_Flags[kWorkspaceHint] = 0;
                            workspace.m_Flags[kWorkspaceIK] = wanted ? 1 : 0;
                            workspace.m_Flags[kWorkspaceWrite] = wanted ? 1 : 0;
                        }
                    }
                }
                // The callbacks may have moved transforms to other storage (a tree of their own
                // gone): the jobs and writes after them read every entry's place found again.
                if (TransformStorageVersion::Get() != gathered)
                {
                    FindEntryTransformsAgain(humans);
                    FindEntryTransformsAgain(entries);
                    gathered = TransformStorageVersion::Get();
                }
                RunJobForEachInRanges(&IKJob, &humans, int64_t(humans.size()), kMinimumHumansPerJob);
                WriteGroups(humans);
            }
        }
        WriteGroups(entries);
        DisallowImmediateDestruction disallow;
        for (AnimatorEvaluationEntry& entry : entries)
            PostWrite(entry, g);
    }

    static uint32_t s_LastWriteGroupCount;
};

uint32_t AnimatorEvaluation::s_LastWriteGroupCount = 0;

uint32_t GetAnimatorLastWriteGroupCount()
{
    return AnimatorEvaluation::s_LastWriteGroupCount;
}

void Animator::PrepareStage(const dynamic_array<PlayableOutput*>& outputs)
{
    EvaluateOutputs(outputs, true, false, false);
}

void Animator::ProcessStage(const dynamic_array<PlayableOutput*>& outputs)
{
    EvaluateOutputs(outputs, false, true, false);
}

void Animator::EvaluateOutputs(const dynamic_array<PlayableOutput*>& outputs, bool prepare, bool process, bool forced)
{
    if (prepare)
        AnimatorEvaluation::Prepare(outputs, forced);
    if (process)
        AnimatorEvaluation::Process(outputs, forced);
}

bool Animator::EnsureBindings()
{
    if (!m_AvatarBindings.initialized || m_GenericBindings.set == nullptr)
        CreateBindings();
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr && m_ControllerPlayable->IsValid())
        if (anim::ControllerInput* input = m_ControllerPlayable->GetMemory().input)
            input->m_SpeedFactor = m_Speed;
    return IsBindingValid();
}

namespace
{
// The values of the bindings that drive controller parameters take the parameters' current values,
// matched by identifier; the map lives on the stack up to 499 entries.
void CopyControllerParameters(const AnimatorControllerPlayable& playable, const anim::ValueArrayConstant& destinationConstant, anim::ValueArray& destination)
{
    const AnimatorControllerPlayable::Memory& memory = playable.GetMemory();
    const anim::ValueArrayConstant* sourceConstant = memory.constant->m_Values.Get();
    const anim::ValueArray* source = memory.memory->m_Values.Get();
    if (sourceConstant == nullptr || source == nullptr)
        return;
    constexpr uint32_t kStackMapEntries = 499;
    int32_t stackMap[kStackMapEntries];
    dynamic_array<int32_t> heapMap(kMemTempAlloc);
    int32_t* map = stackMap;
    if (destinationConstant.m_Count > kStackMapEntries)
    {
        heapMap.resize_uninitialized(destinationConstant.m_Count);
        map = heapMap.data();
    }
    bool any = false;
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const anim::ValueConstant& entry = destinationConstant.m_ValueArray.Get()[i];
        map[i] = -1;
        if (entry.m_Type != anim::kFloatType && entry.m_Type != anim::kIntType && entry.m_Type != anim::kBoolType)
            continue;
        const int32_t found = anim::FindValueIndex(sourceConstant, entry.m_ID);
        if (found >= 0 && sourceConstant->m_ValueArray.Get()[found].m_Type == entry.m_Type)
        {
            map[i] = found;
            any = true;
        }
    }
    if (any)
        anim::ValueArrayCopyByDestinationMap(*sourceConstant, *source, destinationConstant, destination, map);
}
} // namespace

void Animator::WriteDefaultValues()
{
    const GenericBindingSet* set = m_GenericBindings.set;
    if (set == nullptr || set->values == nullptr || set->values->defaults == nullptr || m_AvatarBindings.skeleton == nullptr)
        return;
    anim::ValueArray& defaults = *set->values->defaults;
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->IsValid())
        CopyControllerParameters(*m_ControllerPlayable, *set->values->constant, defaults);
    WriteFloatBindings(*set, defaults);
    WriteIntBindings(*set, defaults);
    WriteObjectBindings(*set, defaults);
    const uint64_t extra = m_UpdateMode == kUpdateAnimatePhysics && GetTransformChangeDispatchPtr() != nullptr
                               ? GetTransformChangeDispatchPtr()->GetSystemsForChangeTypes(kPhysicsChangeType)
                               : 0;
    const anim::AvatarConstant* avatar = m_AvatarBindings.constant;
    if (avatar != nullptr && anim::AvatarHasHumanSkeleton(*avatar) && m_AvatarBindings.skeleton->pose != nullptr)
        WriteSkeletonPoseToTransforms(*m_AvatarBindings.skeleton, *m_AvatarBindings.skeleton->pose, 1, extra);
    WriteTransformBindings(*set, defaults, m_ApplyRootMotion ? GetGameObject().GetTransformPtr() : nullptr, extra);
}

// ---- Skinning ---------------------------------------------------------------------------------

const sk::SkeletonMatrixPose* Animator::GetSkinningPose(sk::SkeletonMatrixPose*& temporary, int32_t node, Quaternionf& outRotation,
                                                        TransformHierarchy* rootHierarchy, uint32_t rootIndex)
{
    temporary = nullptr;
    outRotation = Quaternionf::identity();
    const AvatarBindings& b = m_AvatarBindings;
    if (!b.initialized || b.output == nullptr || b.output->m_SkeletonMatrixPose == nullptr || b.constant == nullptr)
        return nullptr;
    const sk::Skeleton* skeleton = b.constant->m_AvatarSkeleton.Get();
    if (skeleton == nullptr)
        return nullptr;
    if (b.memory->m_SkeletonPoseOutputReady && b.output->m_SkeletonPose != nullptr)
    {
        // A node outside the pose rotates nothing.
        if (node >= 0 && uint32_t(node) < b.output->m_SkeletonPose->m_Count)
            outRotation = NormalizeOrIdentity(ToQuaternion(b.output->m_SkeletonPose->m_X.Get()[node].q));
        return b.output->m_SkeletonMatrixPose;
    }
    if (b.constant->m_DefaultPose.IsNull())
        return nullptr;
    sk::SkeletonPose* local = sk::CreateSkeletonPose(*skeleton, TempJobAllocator());
    sk::SkeletonPose* global = sk::CreateSkeletonPose(*skeleton, TempJobAllocator());
    temporary = sk::CreateSkeletonMatrixPose(*skeleton, TempJobAllocator());
    if (local == nullptr || global == nullptr || temporary == nullptr)
    {
        sk::DestroySkeletonPose(local, TempJobAllocator());
        sk::DestroySkeletonPose(global, TempJobAllocator());
        ReleaseSkinningPose(temporary);
        temporary = nullptr;
        return nullptr;
    }
    sk::SkeletonPoseCopy(*b.constant->m_DefaultPose, *local);
    if (local->m_Count > 0 && rootHierarchy != nullptr)
        local->m_X.Get()[0] = GlobalXformOf(*rootHierarchy, rootIndex);
    sk::SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    sk::SkeletonPoseToMatrixPose(*global, *temporary);
    if (node >= 0 && uint32_t(node) < global->m_Count)
        outRotation = NormalizeOrIdentity(ToQuaternion(global->m_X.Get()[node].q));
    sk::DestroySkeletonPose(local, TempJobAllocator());
    sk::DestroySkeletonPose(global, TempJobAllocator());
    return temporary;
}

void Animator::ReleaseSkinningPose(sk::SkeletonMatrixPose* temporary)
{
    sk::DestroySkeletonMatrixPose(temporary, TempJobAllocator());
}
