/*
 * Ties an animator component to its avatar, its controller and a playable graph, and renews these
 * ties when one of them changes. CreateBindings runs the whole path: avatar memory first, then
 * graph and controller playable, then the generic bindings that map clip curves to values, and
 * last the playables, which receive one shared binding record. ClearBindings undoes this and runs
 * before each full rebuild. The list of outputs decides which clips are gathered and which
 * playables are bound. Messages from the controller, clips and avatar end in a clear or a partial
 * rebuild.
 */
#include "Runtime/Animation/Animator.h"
#include <cstring>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/AvatarBinding.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/GenericBindingSet.h"
#include "Runtime/Animation/HumanTraitTables.h"
#include "Runtime/Animation/Morvane/AnimationSet.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/StreamHandleResolution.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"

namespace anim = Morvane::animation;

RTTI Animator::s_TypeRecord;

MessageDefinition kAnimatorMove("OnAnimatorMove", kMessageSendToScripts | kMessageDontSendToDisabled | kMessageMask);
MessageDefinition kAnimatorIK("OnAnimatorIK", kMessageSendToScripts | kMessageDontSendToDisabled | kMessageMask,
                              &GetSimpleTypeRecord(kSimpleTypeInt));

namespace
{
template<class T>
T* ResolveReference(const PPtr<T>& reference)
{
    // Null comes back when the object isn't found or is of another type; callers take that as
    // having no avatar, controller or renderer.
    return dynamic_pptr_cast<T>(Object::IDToPointer(reference.GetInstanceID()));
}

// ---- Class initialisation's tables -----------------------------------------------------------

void OnAnimatorControllerModifiedMessage(Object* receiver, int32_t, MessageData*)
{
    static_cast<Animator*>(receiver)->OnControllerModified();
}
void OnAnimatorOverrideClipMessage(Object* receiver, int32_t, MessageData*)
{
    static_cast<Animator*>(receiver)->OnOverrideClipModified();
}
void OnAnimatorMotionMessage(Object* receiver, int32_t, MessageData*)
{
    static_cast<Animator*>(receiver)->OnMotionModified();
}
void OnAnimatorAvatarMessage(Object* receiver, int32_t, MessageData*)
{
    static_cast<Animator*>(receiver)->OnAvatarModified();
}
void OnAnimatorComponentAddedMessage(Object* receiver, int32_t, MessageData* data)
{
    // A message without data becomes a null component, which OnComponentAdded ignores.
    static_cast<Animator*>(receiver)->OnComponentAdded(data != nullptr ? data->objectValue : nullptr);
}

// The state-machine behaviour message slots: a method declared by the behaviour class itself is
// left to the base (it is the empty default), one of the message's parameter count must take the
// message's types, any other count is used as found.
constexpr int kFirstBehaviourSlot = 20;
// The order matters: InitializeClass registers name i in slot 20 + i and treats the first five as
// state messages, the last two as state machine messages. OnStateIK is slot 24,
// OnStateMachineEnter slot 25.
const char* const kBehaviourSlotNames[7] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK",
                                            "OnStateMachineEnter", "OnStateMachineExit"};

ScriptingClassPtr BehaviourParameterClass(ScriptingMethodPtr method, int index)
{
    return GetScriptingClassFromType(GetScriptingMethodParamType(method, index));
}

bool BehaviourParametersMatch(ScriptingMethodPtr method, const ScriptingClassPtr* expected, int count)
{
    // Only the first count entries are compared, so one array of the long form also serves the
    // short form, which lacks the trailing playable.
    for (int i = 0; i < count; ++i)
    {
        if (BehaviourParameterClass(method, i) != expected[i])
            return false;
    }
    return true;
}

// Returns the method to call for the slot, or null to leave the slot empty. For a state message,
// (Animator, AnimatorStateInfo, Int32) has count 3 and passes against the first three classes;
// with a float in third place it is dropped. A method with one parameter is returned without any
// type check.
ScriptingMethodPtr ValidateBehaviourMethod(ScriptingMethodPtr method, bool stateMessage)
{
    if (method == nullptr)
        return nullptr;
    const ScriptingClassPtr declaring = GetScriptingMethodClass(method);
    if (declaring != nullptr && declaring == &ZelkoEngine::StateMachineBehaviour::s_ManagedClass)
        return nullptr;
    const ScriptingClassPtr animator = &ZelkoEngine::Animator::s_ManagedClass;
    const ScriptingClassPtr stateInfo = &ZelkoEngine::AnimatorStateInfo::s_ManagedClass;
    const ScriptingClassPtr int32 = GetCorlibClass("System", "Int32");
    const ScriptingClassPtr playable = &ZelkoEngine::Animations::AnimatorControllerPlayable::s_ManagedClass;
    const int count = GetScriptingMethodParamCount(method);
    if (stateMessage)
    {
        const ScriptingClassPtr longForm[4] = {animator, stateInfo, int32, playable};
        if (count == 4)
            return BehaviourParametersMatch(method, longForm, 4) ? method : nullptr;
        if (count == 3)
            return BehaviourParametersMatch(method, longForm, 3) ? method : nullptr;
        return method;
    }
    const ScriptingClassPtr longForm[3] = {animator, int32, playable};
    if (count == 3)
        return BehaviourParametersMatch(method, longForm, 3) ? method : nullptr;
    if (count == 2)
        return BehaviourParametersMatch(method, longForm, 2) ? method : nullptr;
    return method;
}

ScriptingMethodPtr ValidateStateMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr, MonoScript*)
{
    return ValidateBehaviourMethod(method, true);
}

ScriptingMethodPtr ValidateStateMachineMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr, MonoScript*)
{
    return ValidateBehaviourMethod(method, false);
}

// The transforms of the subtree, parents before children, depth first.
void GatherSubtree(Transform& start, dynamic_array<Transform*>& out)
{
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(&start);
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        out.push_back(transform);
        // Children are pushed last to first, so the first child is popped first. A root with
        // children A and B gives root, A, everything below A, then B.
        for (int i = transform->GetChildrenCount(); i-- > 0;)
            stack.push_back(&transform->GetChild(i));
    }
}

// Extends a running CRC by one path step, so a path's hash is had without building the string:
// "Hips" followed by a separated "Spine" hashes as "Hips/Spine". The running value must stay
// unfinalised; callers finalise a copy for comparing.
uint32_t ContinueNameCRC(uint32_t crc, const char* name, bool separator)
{
    if (separator)
        crc = CRC32Update(crc, "/", 1);
    return CRC32Update(crc, name, strlen(name));
}

// How many skeleton nodes below node match below transform, the children tried in rotation.
int32_t ScoreSkeletonBelow(const Morvane::skeleton::Skeleton& skeleton, int32_t node, Transform& transform, uint32_t crc, bool pathEmpty)
{
    const Morvane::skeleton::Node* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    const int32_t childCount = transform.GetChildrenCount();
    // A transform without children matches nothing below it; the rotation below would divide by 0.
    if (childCount == 0)
        return 0;
    int32_t score = 0;
    int32_t matchedSiblings = 0;
    // Starting after node relies on the skeleton storing parents before their children. The name
    // of the first transform isn't tested, because the IDs hash paths relative to it; for the same
    // reason its children's names get no leading separator.
    for (uint32_t j = uint32_t(node) + 1; j < skeleton.m_Count; ++j)
    {
        if (nodes[j].m_ParentId != node)
            continue;
        // The rotation's start is the matched sibling count, taken within the children.
        const int32_t start = matchedSiblings % childCount;
        // Siblings usually come in the same order on both sides, so the search begins after those
        // already matched. With 3 children and 2 matches so far the tries are children 2, 0, 1,
        // and a differing order is still found.
        for (int32_t k = 0; k < childCount; ++k)
        {
            Transform& child = transform.GetChild((start + k) % childCount);
            const uint32_t childCrc = ContinueNameCRC(crc, child.GetGameObject().GetName(), !pathEmpty);
            if (CRC32Finalize(childCrc) != ids[j])
                continue;
            // One point for this node plus the points of the subtree below it. The running
            // childCrc is handed down, not the finalised value, and the break below lets a node
            // match one transform at most.
            score += 1 + ScoreSkeletonBelow(skeleton, int32_t(j), child, childCrc, false);
            ++matchedSiblings;
            break;
        }
    }
    return score;
}

// Score for a hierarchy without the skeleton's transforms: the plain names of the direct children
// are hashed, not their paths, and looked up among the skeleton's name IDs. A child scores once
// for each equal ID, so a repeated ID counts repeatedly.
int32_t ScoreDirectChildren(const uint32_t* nameIDs, uint32_t nameIDCount, Transform& candidate)
{
    int32_t score = 0;
    for (int i = 0; i < candidate.GetChildrenCount(); ++i)
    {
        const char* name = candidate.GetChild(i).GetGameObject().GetName();
        const uint32_t hash = ComputeCRC32(name, strlen(name));
        for (uint32_t k = 0; k < nameIDCount; ++k)
        {
            if (nameIDs[k] == hash)
                ++score;
        }
    }
    return score;
}

// Every playable of the subtree unbound and bound with the record (each before its inputs), then
// the binding propagated from the root.
void BindSubtree(AnimationPlayable& root, const AnimatorBindingRecord& record)
{
    dynamic_array<AnimationPlayable*> stack(kMemTempAlloc);
    stack.push_back(&root);
    // The guard stops the walk after 65536 visits, so a cycle among the inputs can't hang it. A
    // playable reachable along two paths is simply unbound and bound again.
    for (int guard = 0; !stack.empty() && guard < (1 << 16); ++guard)
    {
        AnimationPlayable* playable = stack.back();
        stack.pop_back();
        playable->Unbind();
        playable->Bind(record);
        for (int i = playable->GetInputCount(); i-- > 0;)
            if (AnimationPlayable* input = playable->GetAnimationInput(i))
                stack.push_back(input);
    }
    // Propagation waits until the walk is over, so it starts from playables that already hold the
    // record.
    root.PropagateBinding(record, nullptr);
}

// Yields the next version number, skipping 0 and 1: 0 gives 2, 5 gives 6, and the highest value
// wraps to 2 instead of 0.
uint32_t NextBindingCounter(uint32_t counter)
{
    return counter == 0 || counter == 0xFFFFFFFFu ? 2 : counter + 1;
}

Morvane::math::xform WorldXformOf(Transform& transform)
{
    const Vector3f p = transform.GetPosition();
    const Quaternionf q = transform.GetRotation();
    const Vector3f s = transform.GetApproximateWorldScale();
    // Position and scale are widened to four floats with a zero in the last place; the rotation
    // uses all four.
    return Morvane::math::xform{{p.x, p.y, p.z, 0.0f}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z, 0.0f}};
}
} // namespace

// Picks the transform of the subtree under which most of the skeleton is found, by paths or,
// without a transform hierarchy, by direct child names. Null means that nothing scored. A
// candidate must beat the best score strictly, so on a tie the one met first, depth first, stays.
Transform* FindAvatarRoot(const Morvane::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& start,
                          bool hasTransformHierarchy)
{
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    candidates.reserve(size_t(skeleton.m_Count) * 2);
    GatherSubtree(start, candidates);
    Transform* best = nullptr;
    int32_t bestScore = 0;
    const uint32_t idCount = nameIDCount < skeleton.m_Count ? nameIDCount : skeleton.m_Count;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const int32_t score = hasTransformHierarchy ? ScoreSkeletonBelow(skeleton, 0, *candidates[i], CRC32Init(), true)
                                                    : ScoreDirectChildren(nameIDs, idCount, *candidates[i]);
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // The candidates are in depth-first order, so a later one has fewer descendants than there
        // are candidates left, and with one point per descendant it can't win any more. With 10
        // candidates and a best score of 6 at index 3, 6 are left and the search ends.
        if (size_t(bestScore) >= candidates.size() - i - 1)
            break;
    }
    return best;
}

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_AvatarUser(this)
    , m_ControllerUser(this, kMemAnimation)
    , m_ClipUsers(this, kMemAnimation)
    , m_Users(this, kMemAnimation)
    , m_RecordingBuffer(kMemAnimation)
    , m_AvatarAllocator(label)
    , m_BindingsAllocator(label)
    , m_ValuesAllocator(label)
{
}

Animator::~Animator()
{
    FreeGenericBindings();
    FreeAvatarBindings();
}

bool Animator::IsActiveAndEnabled() const
{
    return GetGameObjectPtr() != nullptr && IsActive() && GetEnabled();
}

void Animator::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Loaded data may name another avatar or controller, so everything is bound afresh whatever
    // the load mode. For an inactive object CreateBindings returns at once.
    Rebind();
}

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = 0;
    m_UpdateMode = 0;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
    m_KeepAnimatorControllerStateOnDisable = false;
}

void Animator::OnDeactivate(int mode)
{
    Super::OnDeactivate(mode);
    // ClearBindings doesn't touch the list of animated renderers, so they are let go here;
    // otherwise they would keep their animated properties while the animator is inactive.
    ReleaseAnimatedRenderers();
    ClearBindings();
    ClearCullingRenderers();
}

void Animator::ApplyUpdateModeToGraph()
{
    // Selects only the phase in which the graph runs. Unscaled time shares the phase of the normal
    // mode and differs in the time mode, which CreatePlayableGraph sets.
    if (PlayableGraph* graph = m_Graph.Resolve())
        graph->SetUpdatePhase(m_UpdateMode == kUpdateAnimatePhysics ? kDirectorFixedUpdate : kDirectorAnimationBegin);
}

const dynamic_array<int32_t>* Animator::GetBehaviours() const
{
    if (GetGameObjectPtr() == nullptr || !IsActive() || m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
        return nullptr;
    // The pointer leads into the controller playable and is good only while that playable exists,
    // so it must not be kept across SetController or a clear.
    return &m_ControllerPlayable->GetBehaviours();
}

void Animator::SetController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    // The order counts. The clear unbinds the old playable's subtree and so needs it alive; the
    // playable must then go, because CreateControllerPlayable does nothing while one exists; and
    // the new reference must stand before Rebind reads it.
    ClearBindings();
    DestroyControllerPlayable();
    m_Controller = PPtr<RuntimeAnimatorController>(controller != nullptr ? controller->GetInstanceID() : 0);
    Rebind();
}

// ---- Rebinding --------------------------------------------------------------------------------

void Animator::Rebind()
{
    // While this flag is set the bindings are in use and must stay as they are. CreateBindings and
    // ClearBindings test it too. The request is dropped, not queued.
    if ((m_Flags & kRunningPostWrite) != 0)
        return;
    CreateBindings();
    InitializeCulling();
}

void Animator::CreateBindings()
{
    if ((m_Flags & kRunningPostWrite) != 0 || GetGameObjectPtr() == nullptr || !IsActive())
        return;
    ClearBindings();
    CreateAvatarBindings();
    // No constant means there is neither an avatar nor a transform hierarchy to stand in for one,
    // or that building failed. Nothing below can work without it, so the animator stays unbound.
    if (m_AvatarBindings.constant == nullptr)
        return;
    if (!m_Graph.IsValid())
        CreatePlayableGraph();
    // From here each step feeds on the one before: the generic bindings gather clips from the
    // playables behind the outputs, the playables are bound with the record that those bindings
    // fill, and the renderers are read from the new float bindings.
    CreateControllerPlayable();
    BuildGenericBindings();
    BindPlayables();
    CollectAnimatedRenderers();
}

void Animator::ClearBindings()
{
    if ((m_Flags & kRunningPostWrite) != 0)
        return;
    // The event is sent while the bindings still exist. The fence is then waited on, because jobs
    // may still be using the memory that the following lines free.
    Object::InvokeEvent(this, kAnimatorClearEvent);
    SyncFence(m_JobFence);
    FreeAvatarBindings();
    m_Clips.clear();
    FreeGenericBindings();
    if (m_ControllerPlayable != nullptr)
    {
        // The unbind reaches every playable below through the walk of every playable's subtree.
        dynamic_array<AnimationPlayable*> stack(kMemTempAlloc);
        stack.push_back(m_ControllerPlayable);
        for (int guard = 0; !stack.empty() && guard < (1 << 16); ++guard)
        {
            AnimationPlayable* playable = stack.back();
            stack.pop_back();
            playable->Unbind();
            for (int i = 0; i < playable->GetInputCount(); ++i)
                if (AnimationPlayable* input = playable->GetAnimationInput(i))
                    stack.push_back(input);
        }
    }
    UnlinkClipUsers();
    // When the animator is off, its graph stops and the controller playable goes, and with it the
    // state machine's progress. With the keep flag the playable survives, and
    // CreateControllerPlayable finds it on the next enable and leaves it alone.
    if (!IsActiveAndEnabled())
    {
        if (PlayableGraph* graph = m_Graph.Resolve())
        {
            graph->Stop();
            if (!m_KeepAnimatorControllerStateOnDisable)
                DestroyControllerPlayable();
        }
    }
    // Takes the animator off the avatar's user list, so the avatar's messages stop until
    // CreateAvatarBindings lists it again.
    m_AvatarUser.Clear();
}

void Animator::UnlinkClipUsers()
{
    m_ClipUsers.Clear();
}

Transform& Animator::GetAvatarRoot()
{
    // The root is remembered as an instance ID, not a pointer: if the transform has been destroyed
    // the lookup fails and the search runs again. Zero means that nothing is cached.
    if (m_CachedAvatarRoot != 0)
    {
        if (Transform* cached = dynamic_pptr_cast<Transform>(Object::IDToPointer(m_CachedAvatarRoot)))
            return *cached;
    }
    // The animator's own transform is the fallback, used without an avatar, with an empty skeleton
    // or when no transform matches it. The game object must exist.
    Transform* root = GetGameObject().GetTransformPtr();
    if (Avatar* avatar = ResolveReference(m_Avatar))
    {
        const anim::AvatarConstant* constant = avatar->GetAvatarConstant();
        if (constant != nullptr && !constant->m_AvatarSkeleton.IsNull())
        {
            if (Transform* found = FindAvatarRoot(*constant->m_AvatarSkeleton, constant->m_SkeletonNameIDArray.Get(), constant->m_SkeletonNameIDCount,
                                                  *root, m_HasTransformHierarchy))
                root = found;
        }
    }
    m_CachedAvatarRoot = root != nullptr ? root->GetInstanceID() : 0;
    return *root;
}

void Animator::CreateAvatarBindings()
{
    const anim::AvatarConstant* constant = nullptr;
    if (Avatar* avatar = ResolveReference(m_Avatar))
    {
        constant = avatar->GetAvatarConstant();
        // The animator registers even if the avatar has no constant yet, so that it still hears
        // when the avatar changes.
        avatar->AddUser(m_AvatarUser);
    }
    if (constant == nullptr)
    {
        // Without an avatar a constant with no skeleton stands in, but only where real transforms
        // exist to bind to. It belongs to this animator, unlike an avatar's constant, and
        // ownsConstant tells FreeAvatarBindings to destroy it.
        if (!m_HasTransformHierarchy)
            return;
        constant = anim::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, Morvane::math::XformIdentity(), m_AvatarAllocator);
        if (constant == nullptr)
            return;
        m_AvatarBindings.ownsConstant = true;
    }
    AvatarBindings& b = m_AvatarBindings;
    b.constant = constant;
    b.memory = anim::CreateAvatarMemory(*constant, m_AvatarAllocator);
    b.input = anim::CreateAvatarInput(*constant, m_AvatarAllocator);
    b.workspace = anim::CreateAvatarWorkspace(*constant, m_AvatarAllocator);
    b.output = anim::CreateAvatarOutput(*constant, m_HasTransformHierarchy, m_AvatarAllocator);
    Transform& root = GetAvatarRoot();
    b.skeleton = m_HasTransformHierarchy ? CreateAvatarBinding(root, *constant, m_AvatarAllocator)
                                         : CreateExposedTransforms(root, *constant, m_AvatarAllocator);
    // All or nothing: if one part failed, the parts already made are freed, including an owned
    // constant. Hence initialized also promises a non-null constant, which BuildGenericBindings
    // relies on.
    b.initialized = b.memory != nullptr && b.input != nullptr && b.workspace != nullptr && b.output != nullptr && b.skeleton != nullptr;
    if (!b.initialized)
    {
        FreeAvatarBindings();
        return;
    }
    // The avatar starts from the world placement of the animator's own object, which can be
    // another transform than the avatar root found above.
    b.memory->m_AvatarX = WorldXformOf(*GetGameObject().GetTransformPtr());
}

void Animator::FreeAvatarBindings()
{
    AvatarBindings& b = m_AvatarBindings;
    // The output's value arrays are reached through the output and come from another allocator, so
    // they must go before the output itself.
    if (b.output != nullptr)
        anim::DestroyAvatarOutputValues(*b.output, m_ValuesAllocator);
    if (b.ownsConstant)
        anim::DestroyAvatarConstant(const_cast<anim::AvatarConstant*>(b.constant), m_AvatarAllocator);
    anim::DestroyAvatarInput(b.input, m_AvatarAllocator);
    anim::DestroyAvatarOutput(b.output, m_AvatarAllocator);
    anim::DestroyAvatarMemory(b.memory, m_AvatarAllocator);
    anim::DestroyAvatarWorkspace(b.workspace, m_AvatarAllocator);
    DestroyAvatarBinding(b.skeleton, m_AvatarAllocator);
    // The reset clears every pointer and the initialized flag, so freed memory isn't reached again
    // and GetAvatarConstant knows that it must rebuild.
    b = AvatarBindings();
}

const anim::AvatarConstant* Animator::GetAvatarConstant()
{
    // Builds the avatar side on demand, without graph or generic bindings. The result can still be
    // null, and a later CreateBindings clears it and starts over.
    if (!m_AvatarBindings.initialized)
        CreateAvatarBindings();
    return m_AvatarBindings.constant;
}

// ---- Generic bindings --------------------------------------------------------------------------

AnimationPlayable* FollowToAnimationPlayable(Playable* source, int port)
{
    // Playables of another kind are looked through along their ports.
    for (int guard = 0; source != nullptr && guard < (1 << 16); ++guard)
    {
        // Kind 0 marks an animation playable, and the cast is valid for that kind alone.
        if (source->GetKind() == 0)
            return static_cast<AnimationPlayable*>(source);
        if (port < 0 || port >= source->GetInputCount())
            return nullptr;
        Playable* next = source->GetInput(port);
        // Both next values are read from the current playable before source moves on. Arriving at
        // port 1 of a pass-through playable leads to its input 1, and then to the port on that
        // input which feeds it.
        port = source->GetInputSourcePort(port);
        source = next;
    }
    return nullptr;
}

AnimationPlayable* Animator::OutputAnimationPlayable(const AnimatorOutputRecord& record) const
{
    // Asks the output for its source as it is now, not for the handle recorded by AddOutput, so a
    // source connected since then is followed.
    PlayableOutput* output = record.output.Resolve();
    return output != nullptr ? FollowToAnimationPlayable(output->GetSourcePlayable(), output->GetSourceOutputPort()) : nullptr;
}

void Animator::FreeGenericBindings()
{
    if (m_AvatarBindings.output != nullptr)
        anim::DestroyAvatarOutputValues(*m_AvatarBindings.output, m_ValuesAllocator);
    // The loop variable is a reference to the pointer, so the destroy call works on the stored
    // member and not on a copy.
    for (anim::ValueArrayMask*& mask : m_GenericBindings.passMasks)
        anim::DestroyValueArrayMask(mask, m_ValuesAllocator);
    DestroyGenericBindings(m_GenericBindings.set, m_BindingsAllocator);
    // A set taken from the controller is only borrowed and must not be released here. An owned one
    // goes after the generic bindings that were built from it.
    if (m_GenericBindings.ownsAnimationSet)
        ReleaseAnimationSetBindings(const_cast<AnimationSetBindings*>(m_GenericBindings.animationSet), m_BindingsAllocator);
    m_GenericBindings = GenericBindings();
    // The record holds pointers into the memory just freed, so it has to be emptied along with it.
    m_BindingRecord.Clear();
}

void Animator::BuildGenericBindings()
{
    if (!m_AvatarBindings.initialized)
        return;
    m_Clips.clear();
    for (const AnimatorOutputRecord& record : m_Outputs)
    {
        if (AnimationPlayable* playable = OutputAnimationPlayable(record))
            playable->CollectAnimationClips(m_Clips);
    }
    RuntimeAnimatorController* controller = ResolveReference(m_Controller);
    const AnimationSetBindings* set = nullptr;
    bool owned = false;
    // The controller's ready-made set covers only its own clips, so it serves only if a single
    // output exists. With two outputs, or without a controller, a set is built from all gathered
    // clips and is owned here.
    if (controller != nullptr && m_Outputs.size() == 1)
        set = controller->GetAnimationSetBindings();
    else
    {
        // Works on a copy, so that the stream bindings' clip enters the set without being listed
        // in m_Clips.
        dynamic_array<AnimationClip*> clips(m_Clips);
        if (AnimationClip* streamClip = m_StreamBindings.GetBindingClip())
            clips.push_back(streamClip);
        set = BuildAnimationSet(clips, m_BindingsAllocator);
        owned = set != nullptr;
        // A set built here depends directly on the clips, so the animator joins the users of the
        // playables' assets and of each clip to hear of changes. The branch with the controller's
        // set doesn't do this.
        for (const AnimatorOutputRecord& record : m_Outputs)
        {
            if (AnimationPlayable* playable = OutputAnimationPlayable(record))
                playable->RegisterAssetUsers(m_ClipUsers);
        }
        for (AnimationClip* clip : m_Clips)
            clip->AddUser(m_ClipUsers);
    }
    if (set == nullptr || set->set == nullptr)
    {
        // The set isn't stored in m_GenericBindings yet, so FreeGenericBindings couldn't release
        // it; this has to happen here.
        if (owned)
            ReleaseAnimationSetBindings(const_cast<AnimationSetBindings*>(set), m_BindingsAllocator);
        return;
    }
    // Must come before the new set is stored, as it would otherwise release an owned one straight
    // away. It also resets the mask pointers that are filled below.
    FreeGenericBindings();
    m_GenericBindings.animationSet = set;
    m_GenericBindings.ownsAnimationSet = owned;
    const anim::AvatarConstant* avatar = m_AvatarBindings.constant;
    Transform& root = GetAvatarRoot();
    // With a hierarchy the curves are bound to transforms below the root; without one they go
    // through the avatar and its skeleton binding, both non-null once initialized is set.
    m_GenericBindings.set = m_HasTransformHierarchy
                                ? CreateGenericBindings(*set, root, avatar, m_AllowConstantClipSamplingOptimization, m_BindingsAllocator)
                                : CreateGenericBindingsOptimized(*set, root, *avatar, *m_AvatarBindings.skeleton,
                                                                 m_AllowConstantClipSamplingOptimization, m_BindingsAllocator);
    GenericBindingSet* bindings = m_GenericBindings.set;
    if (bindings == nullptr || bindings->values == nullptr)
    {
        FreeGenericBindings();
        return;
    }
    // Bit 0 of the set's flag word: some clip holds root-motion or motion curves.
    const bool withMotion = m_ApplyRootMotion || !avatar->m_Human.IsNull() || avatar->m_RootMotionBoneIndex != -1 || (set->set->flags & 1) != 0;
    // Any one of the four conditions asks for motion output. BuildBindingRecord later looks at
    // m_MotionOutput to decide on generic root motion, so the values have to be made first.
    anim::CreateAvatarOutputValues(*m_AvatarBindings.output, withMotion, *bindings->values->constant, m_ValuesAllocator);
    // The output starts from the default values, so a value that no clip has written yet holds its
    // default.
    if (m_AvatarBindings.output->m_Values != nullptr && bindings->values->defaults != nullptr)
        anim::ValueArrayCopy(*bindings->values->defaults, *m_AvatarBindings.output->m_Values);
    // The masks are only allocated here. BuildBindingRecord fills them, and FillPassMask skips one
    // that is null, so the call has to come last.
    for (anim::ValueArrayMask*& mask : m_GenericBindings.passMasks)
        mask = anim::CreateValueArrayMask(*bindings->values->constant, m_ValuesAllocator);
    BuildBindingRecord();
}

void Animator::CollectAnimatedRenderers()
{
    m_AnimatedRenderers.clear();
    const GenericBindingSet* set = m_GenericBindings.set;
    if (set == nullptr)
        return;
    const Object* previous = nullptr;
    for (uint32_t i = 0; i < set->floatBindingCount; ++i)
    {
        const BoundCurve& bound = set->floatBindings[i];
        // Only neighbouring repeats are skipped: targets A, A, B, A give the IDs of A, B, A.
        // Storing IDs lets ReleaseAnimatedRenderers pass over a renderer that was destroyed in the
        // meantime.
        if (bound.targetType != uint32_t(kRendererMaterialPropertyBindingKind) || bound.targetObject == nullptr || bound.targetObject == previous)
            continue;
        previous = bound.targetObject;
        m_AnimatedRenderers.push_back(bound.targetObject->GetInstanceID());
    }
}

void Animator::ReleaseAnimatedRenderers()
{
    for (int32_t id : m_AnimatedRenderers)
    {
        if (Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(id)))
            renderer->ReleaseCustomProperties();
    }
    m_AnimatedRenderers.clear();
}

// ---- Graph, output and controller playable ---------------------------------------------------

void Animator::CreatePlayableGraph()
{
    const core::string name = Format("%s.Animator", GetName());
    PlayableGraph* graph = GetDirectorManager().CreateGraph(name.c_str());
    m_Graph = graph->GetHandle();
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(graph, AnimationPlayableOutput::kAnimatorOutputName);
    m_OwnOutput = output->GetHandle();
    // A controller playable may already exist, so it is connected to the new output here;
    // otherwise CreateControllerPlayable makes the connection.
    if (m_ControllerPlayable != nullptr)
        output->SetSourcePlayable(m_ControllerPlayable);
    output->SetTarget(this);
    graph->SetTimeUpdateMode(m_UpdateMode == kUpdateUnscaledTime ? 2 : 1);
    ApplyUpdateModeToGraph();
    RuntimeAnimatorController* controller = ResolveReference(m_Controller);
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
    {
        // Playables that run another controller and have lost their validity are rebuilt. The
        // animator's own controller is left to CreateControllerPlayable.
        if (playable->GetAnimatorController() != controller && !playable->IsValid())
            playable->Rebuild();
    }
}

void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = ResolveReference(m_Controller);
    PlayableGraph* graph = m_Graph.Resolve();
    // An existing playable is kept, which lets the state machine go on after a disable that
    // preserved it. Without a graph there is nothing to create it in.
    if (controller == nullptr || m_ControllerPlayable != nullptr || graph == nullptr)
        return;
    AnimatorControllerPlayable* playable = graph->CreatePlayable<AnimatorControllerPlayable>();
    if (playable == nullptr)
        return;
    if (!playable->CanEvaluateInJob())
        graph->DisableJobEvaluation();
    playable->SetAnimator(this);
    playable->SetAnimatorController(controller);
    // Asked a second time because the playable has its controller only now. One refusal turns off
    // job evaluation for the whole graph, and nothing here turns it on again.
    if (!playable->CanEvaluateInJob())
        graph->DisableJobEvaluation();
    m_ControllerPlayable = playable;
    if (PlayableOutput* output = m_OwnOutput.Resolve())
        output->SetSourcePlayable(playable);
    // Joins the controller's users, the way by which the animator learns that the controller was
    // modified. DestroyControllerPlayable leaves the list again.
    controller->AddUser(m_ControllerUser);
    if (IsActiveAndEnabled() && IsGamePlaying())
        graph->Play();
}

void Animator::DestroyControllerPlayable()
{
    PlayableGraph* graph = m_Graph.Resolve();
    if (m_ControllerPlayable != nullptr && graph != nullptr)
    {
        AnimatorControllerPlayable* playable = m_ControllerPlayable;
        // The output lets go of its source before the playable is destroyed, so it isn't left
        // connected to a dead one.
        if (PlayableOutput* output = m_OwnOutput.Resolve())
            output->SetSourcePlayable(nullptr);
        graph->DestroyPlayable(playable->GetHandle());
    }
    // Cleared even if the graph no longer resolves, since the pointer is of no use without its
    // graph and would keep CreateControllerPlayable from making a new playable.
    m_ControllerPlayable = nullptr;
    m_ControllerUser.Clear();
}

// ---- Outputs ----------------------------------------------------------------------------------

void Animator::AddOutput(AnimationPlayableOutput* output)
{
    const HPlayableOutput handle = output->GetHandle();
    // Adding the same output twice has no effect; handles are compared, not pointers.
    for (const AnimatorOutputRecord& record : m_Outputs)
    {
        if (record.output == handle)
            return;
    }
    Playable* source = output->GetSourcePlayable();
    const int port = output->GetSourceOutputPort();
    // An output without a source is listed with the null handle, and a port of -1 is stored as 0.
    const AnimatorOutputRecord record{handle, source != nullptr ? source->GetHandle() : kNullPlayableHandle, port < 0 ? 0 : port};
    // The output fed by the animator's own controller goes to the front, so each walk over the
    // outputs meets it first.
    if (source != nullptr && source == m_ControllerPlayable)
        m_Outputs.insert(m_Outputs.begin(), record);
    else
        m_Outputs.push_back(record);
    // Another output can bring other clips, so the old value layout no longer holds. It is only
    // freed here; a later build makes the new one.
    FreeGenericBindings();
    ApplyCullingToOutputs();
    CollectControllerPlayables();
}

void Animator::RemoveOutput(AnimationPlayableOutput* output)
{
    const HPlayableOutput handle = output->GetHandle();
    for (size_t i = 0; i < m_Outputs.size(); ++i)
    {
        if (!(m_Outputs[i].output == handle))
            continue;
        // If the controller's output goes, the animator forgets the playable without destroying
        // it; that remains a matter for its graph.
        if (m_ControllerPlayable != nullptr && output->ResolveSource() == m_ControllerPlayable)
        {
            m_ControllerPlayable = nullptr;
            m_ControllerUser.Clear();
        }
        // Erasing shifts the later records, so the loop must not continue; AddOutput admits no
        // duplicates, so one removal is enough.
        m_Outputs.erase(m_Outputs.begin() + i);
        CollectControllerPlayables();
        return;
    }
}

void Animator::RebindOutput(Playable* playable, int port)
{
    if (GetGameObjectPtr() == nullptr || !IsActive() || playable == nullptr)
        return;
    AnimationPlayable* animation = FollowToAnimationPlayable(playable, port);
    const bool bound = m_AvatarBindings.initialized && m_GenericBindings.set != nullptr;
    // The costly rebuild runs only when the playable asks for it, isn't bound or has a changed
    // subtree. If the animator is bound but none of this holds, refreshing the record is enough;
    // if it isn't bound, only the playable lists are renewed.
    if (animation != nullptr && bound && (animation->NeedsRebind() || !animation->IsBound() || animation->IsSubtreeChanged()))
    {
        // The defaults are written while the old bindings still exist, because a property animated
        // so far may be missing from the new ones and would keep its last animated value.
        WriteDefaultValues();
        FreeGenericBindings();
        BuildGenericBindings();
        BindPlayables();
    }
    else if (bound)
        BuildBindingRecord();
    CollectControllerPlayables();
}

// ---- Binding the playables --------------------------------------------------------------------

void Animator::BuildBindingRecord()
{
    // The version moves on even if the record ends up empty, so two builds in a row don't carry
    // the same number.
    m_BindingCounter = NextBindingCounter(m_BindingCounter);
    const GenericBindingSet* bindings = m_GenericBindings.set;
    if (bindings == nullptr || bindings->values == nullptr || m_GenericBindings.animationSet == nullptr)
    {
        m_BindingRecord.Clear();
        return;
    }
    const GenericBindingValues& values = *bindings->values;
    const anim::AnimationSet& set = *m_GenericBindings.animationSet->set;
    const anim::AvatarConstant* avatar = m_AvatarBindings.constant;
    AnimatorBindingRecord& r = m_BindingRecord;
    // Everything set from here on is borrowed from the generic bindings, the animation set and the
    // avatar. The record must therefore be rebuilt or cleared whenever one of them is freed.
    r.Clear();
    r.version = m_BindingCounter;
    r.valueConstant = values.constant;
    r.defaultValues = values.defaults;
    r.valueSet = &values;
    r.avatarConstant = avatar;
    r.clipCount = set.clipCount;
    r.clips = set.clips;
    r.setValues = set.values;
    r.setIndex0 = set.index0;
    r.setIndex1 = set.index1;
    r.setFlags = set.flags;
    r.skeletonBindings = values.nodes;
    if (set.values != nullptr)
    {
        r.setValueEntries = set.values->m_ValueArray.Get();
        r.setValueEntryCount = set.values->m_Count;
    }
    // Stays -1 if no value has this name. The first match wins, and the index stored is the
    // entry's own m_Index rather than its position i in the list.
    r.gravityWeightIndex = -1;
    const uint32_t gravityID = ComputeCRC32("GravityWeight", 13);
    for (uint32_t i = 0; values.constant != nullptr && i < values.constant->m_Count; ++i)
    {
        const anim::ValueConstant& entry = values.constant->m_ValueArray.Get()[i];
        if (entry.m_ID == gravityID)
        {
            r.gravityWeightIndex = int32_t(entry.m_Index);
            r.gravityWeightField = int32_t(entry.m_Type);
            break;
        }
    }
    r.rootPositionIndex = bindings->rootPositionIndex;
    r.rootRotationIndex = bindings->rootRotationIndex;
    r.rootScaleIndex = bindings->rootScaleIndex;
    r.hasRootCurves = r.rootPositionIndex >= 0 || r.rootRotationIndex >= 0 || r.rootScaleIndex >= 0;
    // FillPassMask reads the root and gravity indices out of the record, so both masks can be
    // filled only after those are set.
    FillPassMask(kFirstPassRead, true);
    FillPassMask(kSecondPassRead, false);
    r.allConstantsMatch = bindings->allConstantsMatch;
    const bool human = avatar != nullptr && !avatar->m_Human.IsNull();
    r.isHuman = human ? 1 : 0;
    // Root motion counts as generic only for an avatar without a human part, and only if
    // BuildGenericBindings had motion output made.
    r.hasGenericRootMotion = !human && m_AvatarBindings.output != nullptr && m_AvatarBindings.output->m_MotionOutput != nullptr;
    r.avatarInputFlag = m_AvatarBindings.input != nullptr ? m_AvatarBindings.input->m_Flags[1] : 0;
    r.animator = this;
    r.streamBindings = &m_StreamBindings;
    StreamHandleBindings handles;
    handles.skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    handles.nodeValues = values.nodes;
    handles.nodeCount = values.nodeCount;
    const AnimationSetBindings& animationSet = *m_GenericBindings.animationSet;
    handles.floatBindings = animationSet.floatBindings;
    handles.floatBindingCount = animationSet.floatBindingCount;
    r.floatBindings = animationSet.floatBindings;
    r.floatBindingCount = animationSet.floatBindingCount;
    handles.intBindings = animationSet.enumBindings;
    handles.intBindingCount = animationSet.enumBindingCount;
    handles.objectBindings = animationSet.referenceBindings;
    handles.objectBindingCount = animationSet.referenceBindingCount;
    // The stream handles are resolved against the same tables as the record, so they have to be
    // renewed each time the record is.
    m_StreamBindings.Rebind(handles);
}

anim::ValueArrayMask* Animator::FillPassMask(int which, bool rootOnly)
{
    anim::ValueArrayMask* mask = m_GenericBindings.passMasks[which];
    if (mask == nullptr)
        return nullptr;
    const AnimatorBindingRecord& r = m_BindingRecord;
    // The two masks are opposites. With rootOnly everything starts off and the root transform and
    // gravity weight are switched on; without it everything starts on and those are switched off.
    // For a gravity index of 3, float 3 is 1 in the first mask and 0 in the second.
    anim::ValueArrayMaskFill(*mask, !rootOnly);
    anim::ValueArrayMaskSetTransform(r.rootPositionIndex, r.rootRotationIndex, r.rootScaleIndex, *mask, rootOnly);
    // The index is checked against the float count because the record takes it from any value of
    // that name, whatever its type.
    if (r.gravityWeightIndex >= 0 && uint32_t(r.gravityWeightIndex) < mask->m_FloatCount)
        mask->m_FloatValues.Get()[r.gravityWeightIndex] = rootOnly ? 1 : 0;
    return mask;
}

void Animator::BindPlayables()
{
    for (const AnimatorOutputRecord& record : m_Outputs)
    {
        if (AnimationPlayable* root = OutputAnimationPlayable(record))
            BindSubtree(*root, m_BindingRecord);
    }
    // Worked out afresh from the controller playables last gathered, so CollectControllerPlayables
    // must have run since the outputs changed; AddOutput, RemoveOutput and RebindOutput see to
    // that.
    m_HasBehaviours = false;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_HasBehaviours = m_HasBehaviours || playable->HasBehaviours();
}

void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    for (const AnimatorOutputRecord& record : m_Outputs)
    {
        if (AnimationPlayable* playable = OutputAnimationPlayable(record))
            playable->CollectControllerPlayables(m_ControllerPlayables);
    }
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
    {
        const int32_t layers = playable->GetLayerCount();
        // This maximum only grows here: after a playable with 3 layers, a later collection that
        // finds 1 leaves it at 3.
        if (layers > m_LargestLayerCount)
            m_LargestLayerCount = layers;
    }
}

// ---- Enable, disable, teardown ----------------------------------------------------------------

void Animator::AddToManager()
{
    // Graph and playable are made only if missing, so enabling again after RemoveFromManager,
    // which merely stops the graph, resumes with the existing ones.
    if (!m_Graph.IsValid())
        CreatePlayableGraph();
    if (m_ControllerPlayable == nullptr)
        CreateControllerPlayable();
    if (IsGamePlaying())
        if (PlayableGraph* graph = m_Graph.Resolve())
            graph->Play();
}

void Animator::RemoveFromManager()
{
    if (PlayableGraph* graph = m_Graph.Resolve())
        graph->Stop();
}

void Animator::CleanupBeforeDestroy()
{
    // Comes first because it waits for the jobs and walks the controller playable's subtree, which
    // is gone once the graph is destroyed.
    ClearBindings();
    m_StreamBindings.Reset();
    if (m_Graph.IsValid())
    {
        DestroyControllerPlayable();
        if (PlayableOutput* output = m_OwnOutput.Resolve())
            output->SetSourcePlayable(nullptr);
        GetDirectorManager().DestroyGraph(m_Graph);
    }
    // The handles are nulled so that IsValid reports no graph and nothing resolves them from here
    // on.
    m_Graph = kNullPlayableGraphHandle;
    m_OwnOutput = kNullPlayableOutputHandle;
    m_Users.Clear();
    // On a copy: each output unlists itself as it drops its target.
    const dynamic_array<AnimatorOutputRecord> records(m_Outputs);
    for (const AnimatorOutputRecord& record : records)
    {
        // Outputs in other graphs can target this animator too, and they have to drop it before it
        // is gone.
        if (PlayableOutput* output = record.output.Resolve())
            output->OnTargetDestroy(this);
    }
    m_Outputs.clear();
    ClearCullingRenderers();
    Super::CleanupBeforeDestroy();
}

// ---- Messages ---------------------------------------------------------------------------------

void Animator::OnControllerModified()
{
    // The unbind inside needs the controller playable alive, so the clear precedes its
    // destruction. No rebuild happens here; that is left to a later Rebind or enable.
    ClearBindings();
    DestroyControllerPlayable();
    RuntimeAnimatorController* controller = ResolveReference(m_Controller);
    // Walks a copy, since destroying a playable can change the member list through its output.
    const dynamic_array<AnimatorControllerPlayable*> playables(m_ControllerPlayables);
    for (AnimatorControllerPlayable* playable : playables)
    {
        RuntimeAnimatorController* other = playable->GetAnimatorController();
        // Playables that run a different controller are destroyed only if that controller has no
        // constant left to run on; the others stay as they are.
        if (other != nullptr && other != controller && other->GetControllerConstant(false) == nullptr)
            if (PlayableGraph* graph = playable->GetGraph())
                graph->DestroyPlayable(playable->GetHandle());
    }
}

void Animator::OnOverrideClipModified()
{
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->AssignClips();
    FreeGenericBindings();
    BuildGenericBindings();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        BindSubtree(*playable, m_BindingRecord);
}

void Animator::OnMotionModified()
{
    // Serves both the modified and the deleted message of a motion, and in either case passes a
    // deletion on to the animator's own users after its bindings are gone.
    ClearBindings();
    MessageData data;
    m_Users.SendMessage(kDidDeleteMotion, data);
}

void Animator::OnAvatarModified()
{
    // The root was found by matching the avatar's skeleton, so a changed avatar may lead to
    // another transform.
    m_CachedAvatarRoot = 0;
    ClearBindings();
}

void Animator::OnComponentAdded(Object* component)
{
    // Only a renderer matters here, as it may add to what culling has to watch. Other components
    // and null are ignored.
    if (component != nullptr && component->Is<Renderer>())
        InitializeCulling();
}

// ---- Stored form ------------------------------------------------------------------------------

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, with the alignment after each run of flags as
    // part of it. Moving a field or an Align breaks data already written unless the version is
    // raised and converted.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kMetaBit23);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kMetaBit23);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kMetaBit23);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kMetaBit23);
    transfer.Transfer(m_KeepAnimatorControllerStateOnDisable, "m_KeepAnimatorControllerStateOnDisable", kMetaBit23);
    transfer.Align();
    // The conversion is compiled into the safe reader alone; for the other transfers this branch
    // doesn't exist.
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        // Before version 3 the update mode was one flag: animate physics or not. It holds over a
        // stored update mode.
        if (transfer.IsStoredVersionAtMost(2))
        {
            bool animatePhysics = false;
            // A stored true gives update mode 1 and false gives 0. The local starts as false, so
            // the result is defined even if the field is absent.
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? 1 : 0;
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Animator)

// ---- Class registration -----------------------------------------------------------------------

void Animator::RebuildAll()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(GetTypeStatic(), animators, false);
    for (Object* object : animators)
    {
        Animator& animator = static_cast<Animator&>(*object);
        // The flag is up only during this animator's Rebind, so code called from there can tell a
        // global rebuild from a single one. Inactive animators are visited too, but get no
        // bindings.
        animator.m_Flags |= kRunningGlobalRebuild;
        animator.Rebind();
        animator.m_Flags &= ~kRunningGlobalRebuild;
    }
}

void Animator::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const RTTI& type = *GetTypeStatic();
    table.AddHandler(type, kDidModifyAnimatorController, &OnAnimatorControllerModifiedMessage, kDidModifyAnimatorController.parameterType);
    table.AddHandler(type, kDidModifyOverrideClip, &OnAnimatorOverrideClipMessage, kDidModifyOverrideClip.parameterType);
    table.AddHandler(type, kDidModifyMotion, &OnAnimatorMotionMessage, kDidModifyMotion.parameterType);
    // Deletion shares the handler of modification: either way the bindings to the motion can't be
    // kept.
    table.AddHandler(type, kDidDeleteMotion, &OnAnimatorMotionMessage, kDidDeleteMotion.parameterType);
    table.AddHandler(type, kDidModifyAvatar, &OnAnimatorAvatarMessage, kDidModifyAvatar.parameterType);
    table.AddHandler(type, kDidAddComponent, &OnAnimatorComponentAddedMessage, kDidAddComponent.parameterType);

    anim::ControllerConstant::RegisterFieldRenames();
    anim::LayerConstant::RegisterFieldRenames();
    anim::AvatarConstant::RegisterFieldRenames();
    anim::StateConstant::RegisterFieldRenames();
    anim::StateMachineConstant::RegisterFieldRenames();

    anim::InitMuscleBindingNames();
    InitializeHumanTraitTables();

    // The first five slots take the check for messages that carry an AnimatorStateInfo, the last
    // two the check without it.
    for (int i = 0; i < 7; ++i)
        RegisterScriptMessageSlot(kFirstBehaviourSlot + i, i < 5 ? &ValidateStateMessageMethod : &ValidateStateMachineMessageMethod,
                                  kBehaviourSlotNames[i]);

    // The engine-wide event the global rebuild answers is the animator's own array of the table.
    if (!GetGlobalCallbacks().animatorArray28.IsRegistered(&Animator::RebuildAll))
        GetGlobalCallbacks().animatorArray28.Register(&Animator::RebuildAll);
}

void Animator::CleanupClass()
{
    CleanupHumanTraitTables();
    anim::CleanupMuscleBindingNames();
    // Undoes the registration made by InitializeClass, so that the event no longer calls into a
    // class that has been shut down.
    GetGlobalCallbacks().animatorArray28.Unregister(&Animator::RebuildAll);
}

void Animator::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &Animator::InitializeClass;
    callbacks.cleanup = &Animator::CleanupClass;
    RegisterObjectClassOf<Animator>("Animator", "", "Animation", 95, 0, callbacks);
}
