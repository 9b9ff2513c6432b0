/*
 * Turns the stored records of an animator controller (parameters, layers, state machines, blend
 * trees, clips, behaviours) into the linked constant graph that evaluation reads. The Transfer
 * templates move the records to and from storage, and the first request for the constant then runs
 * Assemble, which checks each cross reference while it allocates. Every piece is hooked into the
 * graph or the leaf list as it is made, so ReleaseAssembly can take down a half-built result as
 * well as a finished one. New records, a load or a read discard the assembly, and pointers handed
 * out before that are dead afterwards.
 */
#include "Runtime/Animation/AnimatorController.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace anim = Morvane::animation;

RTTI AnimatorController::s_TypeRecord;

// ---- Stored records ----

template<class TransferFunction>
void AnimatorControllerParameter::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, and reading and writing share it, so a field
    // moved here moves in the data too. Align follows the string and the trailing bool because
    // both can end off a word boundary, and the next field must start on one.
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_DefaultFloat, "m_DefaultFloat");
    transfer.Transfer(m_DefaultInt, "m_DefaultInt");
    transfer.Transfer(m_DefaultBool, "m_DefaultBool");
    transfer.Align();
}

// The stored names differ from the members here: m_Parameter is kept as "m_ConditionEvent" and the
// threshold under the spelling "m_EventTreshold". The strings belong to the data format, so
// correcting one would stop name-matched reading from finding the field in existing data.
template<class TransferFunction>
void AnimatorConditionRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(m_Parameter, "m_ConditionEvent");
    transfer.Align();
    transfer.Transfer(m_Threshold, "m_EventTreshold");
}

// Destination is a number with three meanings (nothing, a state, an encoded selector), which
// ControllerAssembly::Destination checks at assembly. Nothing is validated while transferring.
template<class TransferFunction>
void AnimatorTransitionRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Destination, "m_Destination");
    transfer.Transfer(m_Conditions, "m_Conditions");
    transfer.Transfer(m_Duration, "m_TransitionDuration");
    transfer.Transfer(m_Offset, "m_TransitionOffset");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
    transfer.Transfer(m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
    // Two bools were just written, so the stream is realigned before the four-byte interruption
    // source.
    transfer.Align();
    transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
    transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

// Both fields are indices into the controller's own lists. When the tree index is zero or more it
// wins and the clip index is not read; when both are negative the motion is empty.
template<class TransferFunction>
void AnimatorMotionRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_BlendTree, "m_BlendTree");
}

template<class TransferFunction>
void AnimatorStateRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Align();
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedParameter, "m_SpeedParameter");
    transfer.Align();
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    transfer.Transfer(m_MirrorParameter, "m_MirrorParameter");
    transfer.Align();
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_CycleOffsetParameter, "m_CycleOffsetParameter");
    transfer.Align();
    transfer.Transfer(m_TimeParameter, "m_TimeParameter");
    transfer.Align();
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Align();
    // One motion per layer that runs the machine, in the slot order LayerPlacement hands out. The
    // list may be shorter than the number of layers, but not longer.
    transfer.Transfer(m_Motions, "m_Motions");
    transfer.Transfer(m_Transitions, "m_Transitions");
}

// A selector transition has no timing of its own, just a destination and conditions, and both go
// through the same checks as those of a state's transition.
template<class TransferFunction>
void AnimatorSelectorTransitionRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Destination, "m_Destination");
    transfer.Transfer(m_Conditions, "m_Conditions");
}

// m_StateMachine is a name here, hashed at assembly, whereas the layer and behaviour records use
// the same member name for an index.
template<class TransferFunction>
void AnimatorSelectorRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachine, "m_StateMachine");
    transfer.Align();
    transfer.Transfer(m_IsEntry, "m_IsEntry");
    transfer.Align();
    transfer.Transfer(m_Transitions, "m_Transitions");
}

template<class TransferFunction>
void AnimatorStateMachineRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_DefaultState, "m_DefaultState");
    transfer.Transfer(m_States, "m_States");
    transfer.Transfer(m_AnyStateTransitions, "m_AnyStateTransitions");
    transfer.Transfer(m_Selectors, "m_Selectors");
}

template<class TransferFunction>
void AnimatorLayerRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_StateMachine, "m_StateMachine");
    // A negative index means the layer runs m_StateMachine itself. Otherwise it names the layer
    // whose machine is used, and this layer's own m_StateMachine is ignored.
    transfer.Transfer(m_SyncedLayerIndex, "m_SyncedLayerIndex");
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_BlendingMode, "m_BlendingMode");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
}

// Which fields matter depends on the parent's kind: the threshold for one-dimensional trees, the
// position for two-dimensional ones and the direct parameter for direct ones. All of them are
// stored regardless, which keeps the layout the same for each kind.
template<class TransferFunction>
void AnimatorBlendTreeChildRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_BlendTree, "m_BlendTree");
    transfer.Transfer(m_Threshold, "m_Threshold");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_DirectParameter, "m_DirectBlendParameter");
    transfer.Align();
    transfer.Transfer(m_Position, "m_Position");
}

template<class TransferFunction>
void AnimatorBlendTreeRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_Parameter, "m_BlendParameter");
    transfer.Align();
    transfer.Transfer(m_ParameterY, "m_BlendParameterY");
    transfer.Align();
    transfer.Transfer(m_Normalize, "m_NormalizedBlendValues");
    transfer.Align();
    transfer.Transfer(m_Children, "m_Childs");
}

// A negative m_State attaches the behaviour to the machine as a whole instead of to one state.
template<class TransferFunction>
void AnimatorBehaviourRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Behaviour, "m_Behaviour");
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_StateMachine, "m_StateMachine");
    transfer.Transfer(m_State, "m_State");
}

// ---- Assembly ----

namespace
{
// Zero is the ID for "no name", so an empty string maps to it explicitly and is kept out of the
// string table by Name.
uint32_t NameID(const core::string& name)
{
    return name.empty() ? 0 : ComputeCRC32(name.c_str(), name.size());
}

// The pieces of one assembly: the allocator, the records only the controller frees, the names.
struct ControllerAssembly
{
    // The allocator, leaf list and name table are references to the controller's own members. What
    // has been made therefore outlives this helper when assembly stops early, and ReleaseAssembly
    // still finds it.
    RuntimeBaseAllocator& allocator;
    dynamic_array<void*>& leaves;
    std::map<uint32_t, core::string>& names;
    const dynamic_array<AnimatorControllerParameter>& parameters;
    const dynamic_array<AnimatorBlendTreeRecord>& trees;
    uint32_t clipCount;
    // Holds the reason of the first failure, which Assemble logs once the failing helper has
    // returned.
    core::string error;

    // Makes a record that no Destroy function frees and puts it on the leaf list for
    // ReleaseAssembly. Anything that is freed together with its holder must not be made this way,
    // or it would be freed twice.
    template<class T>
    T* Leaf()
    {
        T* record = NewBlobRecord<T>(&allocator, 8);
        if (record != nullptr)
            leaves.push_back(record);
        return record;
    }
    // Null has two meanings: a count of zero, and a failed allocation. Callers therefore test the
    // count as well before they report a lack of memory.
    template<class T>
    T* LeafArray(size_t count)
    {
        if (count == 0)
            return nullptr;
        T* array = Morvane::memory::NewZeroedArray<T>(count, 8, allocator);
        if (array != nullptr)
            leaves.push_back(array);
        return array;
    }
    // Hashes the name and records the reverse mapping for StringFromID in one step. Code that
    // needs the hash of a name already recorded can use NameID instead.
    uint32_t Name(const core::string& name)
    {
        const uint32_t id = NameID(name);
        if (id != 0)
            names[id] = name;
        return id;
    }
    // Returns false so that a caller can write "return Fail(...)". Just the first message is kept,
    // since later ones would be consequences of it.
    bool Fail(const core::string& message)
    {
        if (error.empty())
            error = message;
        return false;
    }
    // Compares full names and not hashes, and returns a pointer into the record list, or null for
    // a name that is not declared. An empty name gets no special treatment here; OptionalParameter
    // deals with it before calling.
    const AnimatorControllerParameter* Parameter(const core::string& name) const
    {
        for (const AnimatorControllerParameter& parameter : parameters)
            if (parameter.m_Name == name)
                return &parameter;
        return nullptr;
    }
    // An optional parameter of a state: 0 when the name is empty.
    bool OptionalParameter(const core::string& name, uint32_t& id)
    {
        // The ID is cleared first, so it holds 0 for an empty name and also when the lookup fails.
        id = 0;
        if (name.empty())
            return true;
        if (Parameter(name) == nullptr)
            return Fail(Format("a state names the parameter '%s', which the controller does not declare", name.c_str()));
        id = Name(name);
        return true;
    }

    // Unlike a transition array, both the pointer array and the conditions are leaves, so a
    // failure part way needs no cleanup here. Each parameter must be declared; an empty name is
    // looked up like any other and does not count as optional.
    bool Conditions(const dynamic_array<AnimatorConditionRecord>& records, uint32_t& count, OffsetPtr<OffsetPtr<anim::ConditionConstant>>& array)
    {
        count = 0;
        OffsetPtr<anim::ConditionConstant>* pointers = LeafArray<OffsetPtr<anim::ConditionConstant>>(records.size());
        array.Set(pointers);
        if (pointers == nullptr && !records.empty())
            return Fail("out of memory");
        for (size_t i = 0; i < records.size(); ++i)
        {
            if (Parameter(records[i].m_Parameter) == nullptr)
                return Fail(Format("a condition reads the parameter '%s', which the controller does not declare", records[i].m_Parameter.c_str()));
            anim::ConditionConstant* condition = Leaf<anim::ConditionConstant>();
            if (condition == nullptr)
                return Fail("out of memory");
            condition->m_ConditionMode = uint32_t(records[i].m_ConditionMode);
            condition->m_ParameterID = Name(records[i].m_Parameter);
            condition->m_Threshold = records[i].m_Threshold;
            pointers[i].Set(condition);
            // The count rises after the pointer is set, so it never covers an empty slot if a
            // later condition fails.
            count = uint32_t(i + 1);
        }
        return true;
    }

    // Accepts -1, the index of a state, or the selector encoding plus the index of a selector.
    // With two selectors, encoding + 1 passes because 1 is below 2. The number is stored as it
    // came, so -1 becomes the largest uint32_t value, and it is stored even when the check then
    // fails.
    bool Destination(int32_t destination, uint32_t states, uint32_t selectors, uint32_t& result)
    {
        result = uint32_t(destination);
        if (destination == -1 || (destination >= 0 && uint32_t(destination) < states))
            return true;
        // The signed comparison comes first because for a smaller destination the unsigned
        // subtraction would wrap round to a huge number.
        if (destination >= int32_t(anim::kSelectorStateEncoding) && uint32_t(destination) - anim::kSelectorStateEncoding < selectors)
            return true;
        return Fail(Format("a transition leads to %d, which is neither a state nor a selector of its machine", destination));
    }

    // Mixed ownership: the pointer array is allocated plainly and goes with its holder, while the
    // transitions in it are leaves. Count and array start out cleared, so an empty list leaves the
    // holder with 0 and null.
    bool Transitions(const dynamic_array<AnimatorTransitionRecord>& records, uint32_t states, uint32_t selectors, uint32_t& count,
                     OffsetPtr<OffsetPtr<anim::TransitionConstant>>& array)
    {
        count = 0;
        array.Set(nullptr);
        if (records.empty())
            return true;
        // Freed with the state or machine that holds it.
        OffsetPtr<anim::TransitionConstant>* pointers = Morvane::memory::NewZeroedArray<OffsetPtr<anim::TransitionConstant>>(records.size(), 8, allocator);
        array.Set(pointers);
        if (pointers == nullptr)
            return Fail("out of memory");
        for (size_t i = 0; i < records.size(); ++i)
        {
            const AnimatorTransitionRecord& record = records[i];
            anim::TransitionConstant* transition = Leaf<anim::TransitionConstant>();
            if (transition == nullptr)
                return Fail("out of memory");
            // The transition is attached and counted before it is filled. If its destination or a
            // condition is refused, the holder still describes exactly the records that exist.
            pointers[i].Set(transition);
            count = uint32_t(i + 1);
            if (!Destination(record.m_Destination, states, selectors, transition->m_Destination) ||
                !Conditions(record.m_Conditions, transition->m_ConditionCount, transition->m_ConditionArray))
                return false;
            transition->m_Duration = record.m_Duration;
            transition->m_Offset = record.m_Offset;
            transition->m_ExitTime = record.m_ExitTime;
            transition->m_HasExitTime = record.m_HasExitTime;
            transition->m_HasFixedDuration = record.m_HasFixedDuration;
            transition->m_InterruptionSource = uint32_t(record.m_InterruptionSource);
            transition->m_OrderedInterruption = record.m_OrderedInterruption;
            transition->m_CanTransitionToSelf = record.m_CanTransitionToSelf;
        }
        return true;
    }

    // The nodes of a tree record (and of the inner trees it names) after the node list, parents first.
    bool TreeNodes(int32_t treeIndex, dynamic_array<anim::BlendTreeNodeConstant*>& nodes, uint32_t depth)
    {
        // Appends this tree's own node first and then recurses into its children, so index 0 of
        // the finished list is the root of the motion. A false return may leave nodes in the list;
        // MotionTree is responsible for freeing them.
        if (treeIndex < 0 || uint32_t(treeIndex) >= trees.size())
            return Fail(Format("a motion names the blend tree %d, which the controller does not hold", treeIndex));
        // A path through distinct trees cannot be deeper than the number of trees, so a greater
        // depth means that one was entered again.
        if (depth > trees.size())
            return Fail("the blend trees contain one another");
        const AnimatorBlendTreeRecord& record = trees[treeIndex];
        // A range test: it relies on the one-dimensional kind having the lowest value and the
        // direct kind the highest, with the two-dimensional kinds between them.
        if (record.m_BlendType < int32_t(anim::kBlendTree1d) || record.m_BlendType > int32_t(anim::kBlendTreeDirect))
            return Fail(Format("a blend tree of kind %d, which the controller cannot assemble", record.m_BlendType));
        anim::BlendTreeNodeConstant* node = NewBlobRecord<anim::BlendTreeNodeConstant>(&allocator, 8);
        if (node == nullptr)
            return Fail("out of memory");
        // Listed before anything can fail below, which lets MotionTree reach and free the node
        // even when it is half filled.
        nodes.push_back(node);
        const size_t children = record.m_Children.size();
        node->blendType = uint32_t(record.m_BlendType);
        node->childCount = uint32_t(children);
        uint32_t* childIndices = children == 0 ? nullptr : Morvane::memory::NewZeroedArray<uint32_t>(children, 4, allocator);
        node->childIndices.Set(childIndices);
        // The kind decides which data record the node gets: thresholds for one-dimensional trees,
        // plane data for two-dimensional ones, parameter IDs for direct ones. The other data
        // pointers are left as they were created.
        if (record.m_BlendType == anim::kBlendTree1d)
        {
            if (Parameter(record.m_Parameter) == nullptr)
                return Fail(Format("a blend tree reads the parameter '%s', which the controller does not declare", record.m_Parameter.c_str()));
            node->blendEventID = Name(record.m_Parameter);
            anim::Blend1dData* data = NewBlobRecord<anim::Blend1dData>(&allocator, 8);
            node->blend1dData.Set(data);
            float* thresholds = children == 0 ? nullptr : Morvane::memory::NewZeroedArray<float>(children, 4, allocator);
            if (data == nullptr || (children != 0 && thresholds == nullptr))
                return Fail("out of memory");
            data->thresholdCount = uint32_t(children);
            data->thresholds.Set(thresholds);
            for (size_t c = 0; c < children; ++c)
            {
                thresholds[c] = record.m_Children[c].m_Threshold;
                // Thresholds must rise strictly. For 0, 0.5, 0.5 the third is refused because 0.5
                // > 0.5 is false. Writing the test as a negated "greater" also refuses a NaN
                // compared with its neighbour, which a plain "less or equal" would let through.
                if (c > 0 && !(thresholds[c] > thresholds[c - 1]))
                    return Fail("the thresholds of a one-dimensional blend tree are not ascending");
            }
        }
        else if (record.m_BlendType != anim::kBlendTreeDirect)
        {
            // Two-dimensional trees read one parameter per axis, and both must be declared before
            // either is hashed into the node.
            for (const core::string* name : {&record.m_Parameter, &record.m_ParameterY})
                if (Parameter(*name) == nullptr)
                    return Fail(Format("a blend tree reads the parameter '%s', which the controller does not declare", name->c_str()));
            node->blendEventID = Name(record.m_Parameter);
            node->blendEventYID = Name(record.m_ParameterY);
            if (!PlaneData(record, *node))
                return false;
        }
        else
        {
            anim::BlendDirectData* data = NewBlobRecord<anim::BlendDirectData>(&allocator, 8);
            node->blendDirectData.Set(data);
            // A direct tree has no parameter of its own: child c is driven by the parameter at
            // ids[c], so this array must stay in child order.
            uint32_t* ids = children == 0 ? nullptr : Morvane::memory::NewZeroedArray<uint32_t>(children, 4, allocator);
            if (data == nullptr || (children != 0 && ids == nullptr))
                return Fail("out of memory");
            data->parameterCount = uint32_t(children);
            data->parameterIDs.Set(ids);
            data->normalize = record.m_Normalize;
            for (size_t c = 0; c < children; ++c)
            {
                if (Parameter(record.m_Children[c].m_DirectParameter) == nullptr)
                    return Fail(Format("a direct blend tree reads the parameter '%s', which the controller does not declare",
                                       record.m_Children[c].m_DirectParameter.c_str()));
                ids[c] = Name(record.m_Children[c].m_DirectParameter);
            }
        }
        if (children != 0 && childIndices == nullptr)
            return Fail("out of memory");
        for (size_t c = 0; c < children; ++c)
        {
            const AnimatorBlendTreeChildRecord& child = record.m_Children[c];
            // The next node appended is this child's, since both TreeNodes and Leaf add their own
            // node before anything else; the list size is thus its index. A root with a clip, an
            // inner tree of two clips and another clip gives the order root 0, clip 1, inner 2,
            // its clips 3 and 4, clip 5. The root's child indices are then 1, 2, 5 and the inner
            // tree's 3, 4.
            childIndices[c] = uint32_t(nodes.size());
            if (child.m_BlendTree >= 0)
            {
                // Inner indices must be greater than the holder's, so each recursion moves forward
                // through the tree list and no cycle can form. A record may still be named by
                // several trees, and each use gets its own copy of the nodes.
                if (child.m_BlendTree <= treeIndex)
                    return Fail("an inner blend tree must come after the tree that holds it");
                if (!TreeNodes(child.m_BlendTree, nodes, depth + 1))
                    return false;
                continue;
            }
            if (!Leaf(child.m_Clip, child.m_TimeScale, child.m_Mirror, child.m_CycleOffset, nodes))
                return false;
        }
        return true;
    }

    // The two-dimensional data: the positions and magnitudes, and per pair (i, j), at j x n + i,
    // what the freeform weights measure the input against. Cartesian: the vector from child i to
    // child j and its inverse squared length. Directional, in the polar plane of angle and
    // magnitude: the signed angle from child i to child j, their magnitude difference over twice
    // their mean magnitude, and the inverse of twice that mean (the angle weighs twice the
    // magnitude). Every other child is a neighbour.
    bool PlaneData(const AnimatorBlendTreeRecord& record, anim::BlendTreeNodeConstant& node)
    {
        const size_t n = record.m_Children.size();
        anim::Blend2dData* data = NewBlobRecord<anim::Blend2dData>(&allocator, 8);
        node.blend2dData.Set(data);
        if (data == nullptr)
            return Fail("out of memory");
        // A tree without children keeps an empty data record, and this early return also keeps n -
        // 1 below from being computed for n = 0.
        if (n == 0)
            return true;
        anim::float2* positions = Morvane::memory::NewZeroedArray<anim::float2>(n, 8, allocator);
        float* magnitudes = Morvane::memory::NewZeroedArray<float>(n, 4, allocator);
        // Pair tables grow with the square of the child count: 4 children need 16 entries, 20 need
        // 400. The entries where i equals j are never written and keep their zeros.
        anim::float2* pairVectors = Morvane::memory::NewZeroedArray<anim::float2>(n * n, 8, allocator);
        float* pairFactors = Morvane::memory::NewZeroedArray<float>(n * n, 4, allocator);
        anim::BlendNeighbourList* lists = Morvane::memory::NewZeroedArray<anim::BlendNeighbourList>(n, 8, allocator);
        // All arrays are attached before any is tested, so if one allocation fails the others are
        // still reachable from the node.
        data->positions.Set(positions);
        data->magnitudes.Set(magnitudes);
        data->pairVectors.Set(pairVectors);
        data->pairFactors.Set(pairFactors);
        data->neighbourLists.Set(lists);
        if (positions == nullptr || magnitudes == nullptr || pairVectors == nullptr || pairFactors == nullptr || lists == nullptr)
            return Fail("out of memory");
        // Counts are set once every array is known to exist, so a nonzero count here implies a
        // valid pointer.
        data->positionCount = data->magnitudeCount = data->neighbourListCount = uint32_t(n);
        data->pairVectorCount = data->pairFactorCount = uint32_t(n * n);
        for (size_t i = 0; i < n; ++i)
        {
            const Vector2f& p = record.m_Children[i].m_Position;
            // One NaN or infinite coordinate would spread into every pair entry of that child, so
            // it is refused before any pair is computed.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return Fail("a two-dimensional blend tree places a child at a position that is not finite");
            positions[i] = anim::float2{p.x, p.y};
            magnitudes[i] = std::sqrt(p.x * p.x + p.y * p.y);
        }
        const bool directional = record.m_BlendType == anim::kBlendTreeFreeformDirectional2d;
        for (size_t i = 0; i < n; ++i)
        {
            // A single child has no neighbours: it gets a null list and a count of 0, and the
            // inner loop skips its only index.
            uint32_t* neighbours = n > 1 ? Morvane::memory::NewZeroedArray<uint32_t>(n - 1, 4, allocator) : nullptr;
            lists[i].children.Set(neighbours);
            if (n > 1 && neighbours == nullptr)
                return Fail("out of memory");
            lists[i].count = uint32_t(n - 1);
            uint32_t listed = 0;
            for (size_t j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                neighbours[listed++] = uint32_t(j);
                const anim::float2 a = positions[i], b = positions[j];
                // The child measured from is the column and the child measured to is the row. With
                // n = 3, the pair from child 0 to child 2 is at 2 x 3 + 0 = 6, and the reverse
                // pair is at 0 x 3 + 2 = 2.
                anim::float2& vector = pairVectors[j * n + i];
                float& factor = pairFactors[j * n + i];
                if (directional)
                {
                    const float mean = 0.5f * (magnitudes[i] + magnitudes[j]);
                    float angle = 0.0f;
                    // A child at the origin has no direction, so its angle to any other child
                    // stays 0 and the division by the two magnitudes is avoided.
                    if (magnitudes[i] > 0.0f && magnitudes[j] > 0.0f)
                    {
                        // Rounding can push the quotient slightly past 1 for parallel vectors, and
                        // acos would then return NaN; the clamp keeps it in range.
                        const float cosine = std::clamp((a.x * b.x + a.y * b.y) / (magnitudes[i] * magnitudes[j]), -1.0f, 1.0f);
                        angle = std::acos(cosine);
                        // acos gives just the size of the angle; the cross product gives its side,
                        // positive being counterclockwise. Exactly opposite children have a cross
                        // product of 0 and keep +pi in both directions.
                        if (a.x * b.y - a.y * b.x < 0.0f)
                            angle = -angle;
                    }
                    constexpr float kAngleWeight = 2.0f;
                    // Two children at the origin have a mean of 0 and get a scale of 0 instead of
                    // a division by zero. For a = (1, 0) and b = (0, 2) the mean is 1.5 and the
                    // scale 1/3, so the pair stores the angle 1.571, the magnitude part (2 - 1) /
                    // 3 = 0.333 and the factor 0.333.
                    const float scale = mean > 0.0f ? 1.0f / (kAngleWeight * mean) : 0.0f;
                    vector = anim::float2{angle, (magnitudes[j] - magnitudes[i]) * scale};
                    factor = scale;
                }
                else
                {
                    vector = anim::float2{b.x - a.x, b.y - a.y};
                    const float squared = vector.x * vector.x + vector.y * vector.y;
                    // From (0, 0) to (3, 4) the squared length is 25 and the factor 0.04. Children
                    // at the same point get a factor of 0 with a zero vector, where a division
                    // would give infinity.
                    factor = squared > 0.0f ? 1.0f / squared : 0.0f;
                }
            }
        }
        return true;
    }

    // Shares its name with the record helper above but does something else: it appends a blend
    // tree node that plays one clip. That node is owned by the node list and later by the tree,
    // and is not on the leaf list.
    bool Leaf(int32_t clip, float timeScale, bool mirror, float cycleOffset, dynamic_array<anim::BlendTreeNodeConstant*>& nodes)
    {
        // The clip index is kept as a position in the controller's clip list, so that list and
        // everything built in parallel to it must keep the same order.
        if (clip < 0 || uint32_t(clip) >= clipCount)
            return Fail(Format("a motion names the clip %d, which the controller's list does not hold", clip));
        anim::BlendTreeNodeConstant* leaf = NewBlobRecord<anim::BlendTreeNodeConstant>(&allocator, 8);
        if (leaf == nullptr)
            return Fail("out of memory");
        nodes.push_back(leaf);
        leaf->clipIndex = uint32_t(clip);
        leaf->clipFactor = timeScale;
        leaf->leafFlag = mirror;
        // Copies the four bytes of the float as they are, so no numeric conversion happens
        // whatever type the field has.
        memcpy(&leaf->leafValue, &cycleOffset, sizeof(cycleOffset));
        return true;
    }

    // A motion as a tree: a clip is a tree of one leaf.
    anim::BlendTreeConstant* MotionTree(const AnimatorMotionRecord& motion)
    {
        // Returns null with the reason in error, or a tree that owns all its nodes. The caller
        // must attach the result straight away, because nothing else refers to it.
        anim::BlendTreeConstant* tree = NewBlobRecord<anim::BlendTreeConstant>(&allocator, 8);
        if (tree == nullptr)
        {
            Fail("out of memory");
            return nullptr;
        }
        dynamic_array<anim::BlendTreeNodeConstant*> nodes(kMemTempAlloc);
        // A clip played directly gets a time scale of 1, no mirroring and no cycle offset; other
        // values need a blend tree child.
        const bool built = motion.m_BlendTree >= 0 ? TreeNodes(motion.m_BlendTree, nodes, 0) : Leaf(motion.m_Clip, 1.0f, false, 0.0f, nodes);
        OffsetPtr<anim::BlendTreeNodeConstant>* pointers =
            nodes.empty() ? nullptr : Morvane::memory::NewZeroedArray<OffsetPtr<anim::BlendTreeNodeConstant>>(nodes.size(), 8, allocator);
        if (pointers == nullptr)
        {
            // Nothing holds the nodes yet: free them here.
            for (anim::BlendTreeNodeConstant* node : nodes)
                anim::DestroyBlendTreeNodeConstant(node, allocator);
            anim::DestroyBlendTreeConstant(tree, allocator);
            // When building failed, the error already holds the precise reason, so a message is
            // added here just for the case where the nodes were built but their pointer array was
            // not.
            if (built && !nodes.empty())
                Fail("out of memory");
            else if (built)
                Fail("a motion plays nothing");
            return nullptr;
        }
        // The nodes are handed to the tree even after a failed build, so that the single destroy
        // call below frees them along with it.
        for (size_t i = 0; i < nodes.size(); ++i)
            pointers[i].Set(nodes[i]);
        tree->nodeCount = uint32_t(nodes.size());
        tree->nodes.Set(pointers);
        if (!built)
        {
            anim::DestroyBlendTreeConstant(tree, allocator);
            return nullptr;
        }
        return tree;
    }
};

// The synchronized layer index of every layer and the synchronized-layer count of every machine;
// false when a layer names a machine or layer that does not exist.
bool LayerPlacement(const dynamic_array<AnimatorLayerRecord>& layers, size_t machines, dynamic_array<uint32_t>& machineOf,
                    dynamic_array<uint32_t>& synchronizedIndex, dynamic_array<uint32_t>& synchronizedCounts, core::string& error)
{
    // A slot is a layer's position among the layers that run the same machine, and a state keeps
    // one motion per slot. If layer 0 runs machine 0, layer 1 runs machine 1 and layer 2 follows
    // layer 0, the machines are 0, 1, 0, the slots 0, 0, 1 and the counts 2 and 1.
    machineOf.resize_initialized(layers.size(), 0);
    synchronizedIndex.resize_initialized(layers.size(), 0);
    synchronizedCounts.resize_initialized(machines, 0);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const AnimatorLayerRecord& layer = layers[i];
        int32_t owner = int32_t(i);
        if (layer.m_SyncedLayerIndex >= 0)
        {
            owner = layer.m_SyncedLayerIndex;
            // Following goes one step: the followed layer must run a machine itself. This also
            // refuses a layer that follows itself, and chains of followers.
            if (uint32_t(owner) >= layers.size() || layers[owner].m_SyncedLayerIndex >= 0)
            {
                error = Format("the layer '%s' follows a layer that does not run a state machine of its own", layer.m_Name.c_str());
                return false;
            }
        }
        const int32_t machine = layers[owner].m_StateMachine;
        if (machine < 0 || size_t(machine) >= machines)
        {
            error = Format("the layer '%s' runs a state machine the controller does not hold", layers[owner].m_Name.c_str());
            return false;
        }
        machineOf[i] = uint32_t(machine);
        // Slots are given in layer order, not owner first: a follower listed before its owner
        // takes the lower slot. The motion lists of the states must be in that same order.
        synchronizedIndex[i] = synchronizedCounts[machine]++;
    }
    return true;
}
} // namespace

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(kMemAnimation), m_BehaviourIDs(kMemDynamicArray), m_ClipConstants(kMemDynamicArray),
      m_LeafRecords(kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    ReleaseAssembly();
}

// The destructor releases again, which does no harm because ReleaseAssembly leaves null pointers
// and empty lists behind.
void AnimatorController::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    ReleaseAssembly();
}

void AnimatorController::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    Changed();
}

// Releasing comes before notifying, so a user that reacts by asking for the constant gets a new
// one and not the stale one. Every pointer obtained earlier is already dead when the message
// arrives.
void AnimatorController::Changed()
{
    ReleaseAssembly();
    NotifyUsers(kDidModifyAnimatorController);
}

// Replacing the records first is fine because ReleaseAssembly works from the assembled graph alone
// and does not read them.
void AnimatorController::SetRecords(Records records)
{
    m_Records = std::move(records);
    Changed();
}

// m_Assembled means "tried", not "succeeded". ReleaseAssembly clears it after a failure, so it is
// set once more here; otherwise each request would repeat the failing work and its error message.
// After a failure the result stays null until the assembly is discarded. Setting the flag before
// Assemble keeps a nested request from starting a second assembly.
const anim::ControllerConstant* AnimatorController::GetControllerConstant(bool create)
{
    if (!m_Assembled && create)
    {
        m_Assembled = true;
        if (!Assemble())
            ReleaseAssembly();
        m_Assembled = true;
    }
    return m_Constant;
}

// Checks the constant first, so the bindings are handed out together with a controller that
// assembled or not at all.
const AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    return GetControllerConstant() != nullptr ? m_SetBindings : nullptr;
}

// Reads the records and not the assembly, so it works before assembly and after a failed one.
// Order and duplicates are kept, so position i matches clip index i in the motions.
dynamic_array<int32_t> AnimatorController::GetAnimationClips() const
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const PPtr<AnimationClip>& clip : m_Records.clips)
        ids.push_back(clip.GetInstanceID());
    return ids;
}

// The table is filled during assembly, so before that, and for ID 0 or an unknown ID, the result
// is an empty string.
core::string AnimatorController::StringFromID(uint32_t id) const
{
    const auto found = m_StringTable.find(id);
    return found == m_StringTable.end() ? core::string() : found->second;
}

// Does not start an assembly: null means there is no constant now. The address is that of a
// member, but its contents are cleared with every release.
const StateMachineBehaviourTable* AnimatorController::GetBehaviourTable() const
{
    return m_Constant != nullptr ? &m_BehaviourTable : nullptr;
}

// Builds everything in dependency order and returns false at the first problem, without undoing
// anything. The caller must then run ReleaseAssembly, as GetControllerConstant does.
bool AnimatorController::Assemble()
{
    ControllerAssembly assembly{m_Allocator, m_LeafRecords, m_StringTable, m_Records.parameters, m_Records.trees, uint32_t(m_Records.clips.size()), core::string()};
    const auto fail = [&](const core::string& why) {
        ErrorStringObject(Format("The animator controller '%s' cannot be assembled: %s.", GetName(), why.c_str()).c_str(), GetInstanceID());
        return false;
    };

    dynamic_array<uint32_t> machineOf(kMemTempAlloc), synchronizedIndex(kMemTempAlloc), synchronizedCounts(kMemTempAlloc);
    core::string placementError;
    // Runs before any allocation because each state needs to know how many layers share its
    // machine in order to size its motion arrays.
    if (!LayerPlacement(m_Records.layers, m_Records.machines.size(), machineOf, synchronizedIndex, synchronizedCounts, placementError))
        return fail(placementError);

    anim::ControllerConstant* constant = NewBlobRecord<anim::ControllerConstant>(&m_Allocator, 8);
    if (constant == nullptr)
        return fail("out of memory");
    // Stored at once, while still empty, because ReleaseAssembly finds the rest of the graph
    // through this pointer. For the same reason the child counts below rise one record at a time.
    m_Constant = constant;

    // Parameters: one value of each kind's next index; bools and triggers share theirs.
    anim::ValueArrayConstant* values = anim::CreateValueArrayConstant(anim::kFloatType, uint32_t(m_Records.parameters.size()), m_Allocator);
    if (values == nullptr)
        return fail("out of memory");
    constant->m_Values.Set(values);
    // One running index per value type, addressed by the type number itself. The type check in the
    // loop must therefore come before the table is used.
    uint32_t next[10] = {};
    for (size_t i = 0; i < m_Records.parameters.size(); ++i)
    {
        const AnimatorControllerParameter& parameter = m_Records.parameters[i];
        const int32_t type = parameter.m_Type;
        if (type != anim::kFloatType && type != anim::kIntType && type != anim::kBoolType && type != anim::kTriggerType)
            return fail(Format("the parameter '%s' is of kind %d", parameter.m_Name.c_str(), type));
        // Names identify parameters everywhere else, by text in Parameter and by hash in the
        // constants, so a second declaration would be ambiguous.
        for (size_t j = 0; j < i; ++j)
        {
            if (m_Records.parameters[j].m_Name == parameter.m_Name)
                return fail(Format("the parameter '%s' is declared twice", parameter.m_Name.c_str()));
        }
        anim::ValueConstant& entry = values->m_ValueArray.Get()[i];
        entry.m_ID = assembly.Name(parameter.m_Name);
        entry.m_Type = uint32_t(type);
        // Float Speed, bool Jump, trigger Fire and float Turn get the indices 0, 0, 1, 1: Fire
        // continues the bool numbering because both live in the bool array, and Turn is the second
        // float.
        entry.m_Index = next[type == anim::kTriggerType ? int32_t(anim::kBoolType) : type]++;
    }
    // Must follow the loop above, because the default array is laid out from the types and indices
    // filled in there.
    anim::ValueArray* defaults = anim::CreateValueArray(*values, m_Allocator);
    if (defaults == nullptr)
        return fail("out of memory");
    constant->m_DefaultValues.Set(defaults);
    // Entry i still belongs to parameter i, so the type selects the array and the entry's index
    // the place in it. Triggers fall into the last branch and are stored as bools.
    for (size_t i = 0; i < m_Records.parameters.size(); ++i)
    {
        const anim::ValueConstant& entry = values->m_ValueArray.Get()[i];
        if (entry.m_Type == anim::kFloatType)
            defaults->m_FloatValues.Get()[entry.m_Index] = m_Records.parameters[i].m_DefaultFloat;
        else if (entry.m_Type == anim::kIntType)
            defaults->m_IntValues.Get()[entry.m_Index] = m_Records.parameters[i].m_DefaultInt;
        else
            defaults->m_BoolValues.Get()[entry.m_Index] = m_Records.parameters[i].m_DefaultBool ? 1 : 0;
    }

    // State machines, their states, transitions and selectors.
    const size_t machineCount = m_Records.machines.size();
    OffsetPtr<anim::StateMachineConstant>* machines =
        machineCount == 0 ? nullptr : Morvane::memory::NewZeroedArray<OffsetPtr<anim::StateMachineConstant>>(machineCount, 8, m_Allocator);
    if (machineCount != 0 && machines == nullptr)
        return fail("out of memory");
    constant->m_StateMachineArray.Set(machines);
    for (size_t m = 0; m < machineCount; ++m)
    {
        const AnimatorStateMachineRecord& record = m_Records.machines[m];
        anim::StateMachineConstant* machine = NewBlobRecord<anim::StateMachineConstant>(&m_Allocator, 8);
        if (machine == nullptr)
            return fail("out of memory");
        machines[m].Set(machine);
        constant->m_StateMachineCount = uint32_t(m + 1);
        const uint32_t stateCount = uint32_t(record.m_States.size());
        const uint32_t selectorCount = uint32_t(record.m_Selectors.size());
        const uint32_t layers = synchronizedCounts[m];
        machine->m_SynchronizedLayerCount = layers;
        // A negative index is refused even for a machine without states. In that case the upper
        // bound is not applied, since no index could satisfy it.
        if (record.m_DefaultState < 0 || (stateCount != 0 && uint32_t(record.m_DefaultState) >= stateCount))
            return fail(Format("the default state of the machine '%s' is not one of its states", record.m_Name.c_str()));
        machine->m_DefaultState = uint32_t(record.m_DefaultState);
        assembly.Name(record.m_Name);

        OffsetPtr<anim::StateConstant>* states =
            stateCount == 0 ? nullptr : Morvane::memory::NewZeroedArray<OffsetPtr<anim::StateConstant>>(stateCount, 8, m_Allocator);
        if (stateCount != 0 && states == nullptr)
            return fail("out of memory");
        machine->m_StateArray.Set(states);
        for (uint32_t s = 0; s < stateCount; ++s)
        {
            const AnimatorStateRecord& stateRecord = record.m_States[s];
            anim::StateConstant* state = NewBlobRecord<anim::StateConstant>(&m_Allocator, 8);
            if (state == nullptr)
                return fail("out of memory");
            states[s].Set(state);
            machine->m_StateCount = s + 1;
            // A state is known by its short name and by machine and state joined with a dot: "Run"
            // in "Base" gives "Base.Run". The behaviour table below hashes the same joined form,
            // so the two must change together.
            const core::string path = record.m_Name + "." + stateRecord.m_Name;
            state->m_StateIdentifiers[0] = assembly.Name(stateRecord.m_Name);
            state->m_StateIdentifiers[1] = assembly.Name(path);
            state->m_StateIdentifiers[2] = state->m_StateIdentifiers[1];
            state->m_TagID = assembly.Name(stateRecord.m_Tag);
            // The four optional parameters are checked in turn and the first undeclared one stops
            // the chain, leaving its message in assembly.error.
            if (!assembly.OptionalParameter(stateRecord.m_SpeedParameter, state->m_SpeedParameterID) ||
                !assembly.OptionalParameter(stateRecord.m_MirrorParameter, state->m_MirrorParameterID) ||
                !assembly.OptionalParameter(stateRecord.m_CycleOffsetParameter, state->m_CycleOffsetParameterID) ||
                !assembly.OptionalParameter(stateRecord.m_TimeParameter, state->m_TimeParameterID))
                return fail(assembly.error);
            state->m_Speed = stateRecord.m_Speed;
            state->m_CycleOffset = stateRecord.m_CycleOffset;
            // The stored flag is the opposite of the record's: writing defaults on means keeping
            // values off.
            state->m_KeepValuesFlag = !stateRecord.m_WriteDefaultValues;
            state->m_Loop = stateRecord.m_Loop;
            state->m_Mirror = stateRecord.m_Mirror;
            // An extra motion would belong to no layer and would run past the arrays sized below.
            if (stateRecord.m_Motions.size() > layers)
                return fail(Format("the state '%s' has more motions than its machine has layers", stateRecord.m_Name.c_str()));
            int32_t* indices = layers == 0 ? nullptr : Morvane::memory::NewZeroedArray<int32_t>(layers, 4, m_Allocator);
            OffsetPtr<anim::BlendTreeConstant>* trees =
                layers == 0 ? nullptr : Morvane::memory::NewZeroedArray<OffsetPtr<anim::BlendTreeConstant>>(layers, 8, m_Allocator);
            if (layers != 0 && (indices == nullptr || trees == nullptr))
            {
                // Neither array is attached to the state yet, so ReleaseAssembly could not reach
                // them and whichever exists is freed here.
                Morvane::memory::DeallocateIfAny(m_Allocator, indices);
                Morvane::memory::DeallocateIfAny(m_Allocator, trees);
                return fail("out of memory");
            }
            state->m_BlendTreeIndexArray.Set(indices);
            state->m_BlendTreeIndexCount = layers;
            state->m_BlendTreeArray.Set(trees);
            for (uint32_t k = 0; k < layers; ++k)
            {
                // Zeroed memory would point every slot at the first tree, so each starts at -1,
                // meaning no motion. Trees are packed without gaps: three slots holding a clip,
                // nothing and a blend tree give the indices 0, -1, 1 and two trees.
                indices[k] = -1;
                const AnimatorMotionRecord none;
                const AnimatorMotionRecord& motion = k < stateRecord.m_Motions.size() ? stateRecord.m_Motions[k] : none;
                if (motion.m_Clip < 0 && motion.m_BlendTree < 0)
                    continue;
                anim::BlendTreeConstant* tree = assembly.MotionTree(motion);
                if (tree == nullptr)
                    return fail(assembly.error);
                indices[k] = int32_t(state->m_BlendTreeCount);
                trees[state->m_BlendTreeCount++].Set(tree);
            }
            if (!assembly.Transitions(stateRecord.m_Transitions, stateCount, selectorCount, state->m_TransitionCount, state->m_TransitionArray))
                return fail(assembly.error);
        }
        if (!assembly.Transitions(record.m_AnyStateTransitions, stateCount, selectorCount, machine->m_AnyStateTransitionCount,
                                  machine->m_AnyStateTransitionArray))
            return fail(assembly.error);

        // Selectors, their arrays and their transitions are all leaves, so returning early from
        // the loop below loses nothing even though the machine does not refer to them yet.
        OffsetPtr<anim::SelectorStateConstant>* selectors = assembly.LeafArray<OffsetPtr<anim::SelectorStateConstant>>(selectorCount);
        if (selectorCount != 0 && selectors == nullptr)
            return fail("out of memory");
        for (uint32_t s = 0; s < selectorCount; ++s)
        {
            const AnimatorSelectorRecord& selectorRecord = record.m_Selectors[s];
            anim::SelectorStateConstant* selector = assembly.Leaf<anim::SelectorStateConstant>();
            if (selector == nullptr)
                return fail("out of memory");
            selectors[s].Set(selector);
            selector->m_StateMachineID = assembly.Name(selectorRecord.m_StateMachine);
            selector->m_IsEntry = selectorRecord.m_IsEntry;
            const size_t count = selectorRecord.m_Transitions.size();
            OffsetPtr<anim::SelectorTransitionConstant>* transitions = assembly.LeafArray<OffsetPtr<anim::SelectorTransitionConstant>>(count);
            if (count != 0 && transitions == nullptr)
                return fail("out of memory");
            selector->m_TransitionArray.Set(transitions);
            for (size_t t = 0; t < count; ++t)
            {
                anim::SelectorTransitionConstant* transition = assembly.Leaf<anim::SelectorTransitionConstant>();
                if (transition == nullptr)
                    return fail("out of memory");
                transitions[t].Set(transition);
                selector->m_TransitionCount = uint32_t(t + 1);
                // Selectors lead to the same kinds of destination as states do, including other
                // selectors of the same machine.
                if (!assembly.Destination(selectorRecord.m_Transitions[t].m_Destination, stateCount, selectorCount, transition->m_Destination) ||
                    !assembly.Conditions(selectorRecord.m_Transitions[t].m_Conditions, transition->m_ConditionCount, transition->m_ConditionArray))
                    return fail(assembly.error);
            }
        }
        // Leaf arrays are freed with the other leaves; the machine's destroy must not free them too.
        machine->m_SelectorStateCount = selectorCount;
        machine->m_SelectorStateArray.Set(selectors);
    }

    // Layers.
    const size_t layerCount = m_Records.layers.size();
    OffsetPtr<anim::LayerConstant>* layers =
        layerCount == 0 ? nullptr : Morvane::memory::NewZeroedArray<OffsetPtr<anim::LayerConstant>>(layerCount, 8, m_Allocator);
    if (layerCount != 0 && layers == nullptr)
        return fail("out of memory");
    constant->m_LayerArray.Set(layers);
    for (size_t i = 0; i < layerCount; ++i)
    {
        anim::LayerConstant* layer = NewBlobRecord<anim::LayerConstant>(&m_Allocator, 8);
        if (layer == nullptr)
            return fail("out of memory");
        layers[i].Set(layer);
        constant->m_LayerCount = uint32_t(i + 1);
        const AnimatorLayerRecord& record = m_Records.layers[i];
        assembly.Name(record.m_Name);
        // The pair places the layer: which machine it runs, and which slot of every state's motion
        // index array it reads. Both were computed in LayerPlacement, and the motion arrays above
        // were sized from the same counts.
        layer->m_StateMachineIndex = machineOf[i];
        layer->m_StateMachineSynchronizedLayerIndex = synchronizedIndex[i];
        layer->m_DefaultWeight = record.m_DefaultWeight;
        layer->m_LayerBlendingMode = uint32_t(record.m_BlendingMode);
        layer->m_IKPass = record.m_IKPass;
        layer->m_SyncedLayerAffectsTiming = record.m_SyncedLayerAffectsTiming;
    }

    // Behaviours: the table sorted by owner (a state's full path, or the machine's name) and layer.
    m_BehaviourIDs.clear();
    m_BehaviourTable.entries.clear();
    m_BehaviourTable.indices.clear();
    dynamic_array<std::pair<std::pair<uint32_t, int32_t>, uint32_t>> owners(kMemTempAlloc);
    for (size_t b = 0; b < m_Records.behaviours.size(); ++b)
    {
        const AnimatorBehaviourRecord& record = m_Records.behaviours[b];
        // The machine index is tested before it is used to look up the number of states; the order
        // of these conditions matters. A negative state passes, as it means the whole machine.
        if (record.m_StateMachine < 0 || size_t(record.m_StateMachine) >= machineCount ||
            (record.m_State >= 0 && size_t(record.m_State) >= m_Records.machines[record.m_StateMachine].m_States.size()) || record.m_Layer < 0 ||
            size_t(record.m_Layer) >= layerCount)
            return fail("a behaviour is attached to a state, machine or layer the controller does not hold");
        const AnimatorStateMachineRecord& machine = m_Records.machines[record.m_StateMachine];
        // NameID is enough here because both forms of the name were put in the string table when
        // the machine and its states were built.
        const uint32_t owner = record.m_State >= 0 ? NameID(machine.m_Name + "." + machine.m_States[record.m_State].m_Name) : NameID(machine.m_Name);
        owners.push_back(std::make_pair(std::make_pair(owner, record.m_Layer), uint32_t(b)));
        // IDs are kept in record order, unsorted; the table's indices refer to positions in this
        // list.
        m_BehaviourIDs.push_back(record.m_Behaviour.GetInstanceID());
    }
    // The key is owner and layer alone, so stability is what keeps behaviours on the same owner
    // and layer in record order.
    std::stable_sort(owners.begin(), owners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < owners.size(); ++i)
    {
        // Opens an entry whenever owner or layer changes and otherwise extends the last one.
        // Records 0 (owner A, layer 1), 1 (A, layer 0) and 2 (A, layer 1) sort to 1, 0, 2. That
        // gives an entry for layer 0 with first 0 and count 1, and one for layer 1 with first 1
        // and count 2.
        if (m_BehaviourTable.entries.empty() || m_BehaviourTable.entries.back().ownerID != owners[i].first.first ||
            m_BehaviourTable.entries.back().layerIndex != owners[i].first.second)
        {
            StateMachineBehaviourTableEntry entry;
            entry.ownerID = owners[i].first.first;
            entry.layerIndex = owners[i].first.second;
            entry.first = uint32_t(i);
            m_BehaviourTable.entries.push_back(entry);
        }
        ++m_BehaviourTable.entries.back().count;
        m_BehaviourTable.indices.push_back(owners[i].second);
    }

    // The clips' constants and the animation set over them.
    m_ClipConstants.clear();
    for (const PPtr<AnimationClip>& reference : m_Records.clips)
    {
        AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(reference.GetInstanceID()));
        if (clip != nullptr && !clip->IsLegacy())
            clip->EnsureClipConstant();
        // A clip that cannot be resolved still takes a slot, holding null. Dropping it would shift
        // the later clips away from the clip indices stored in the blend tree leaves.
        m_ClipConstants.push_back(clip != nullptr ? clip->GetClipConstant() : nullptr);
    }
    m_SetBindings = BuildAnimationSetFromClipReferences(m_Records.clips, m_Allocator);
    // The clip constants above stay valid only while the clips do not change: hear of it.
    RegisterClipDependencies();
    return true;
}

// Takes down whatever exists, from nothing at all to a complete assembly, by testing each pointer
// and trusting just the counts raised during the build. Parts are freed before the record they are
// reached through, and the leaves last.
void AnimatorController::ReleaseAssembly()
{
    ReleaseAnimationSetBindings(m_SetBindings, m_Allocator);
    m_SetBindings = nullptr;
    if (anim::ControllerConstant* constant = m_Constant)
    {
        OffsetPtr<anim::StateMachineConstant>* machines = constant->m_StateMachineArray.Get();
        for (uint32_t m = 0; machines != nullptr && m < constant->m_StateMachineCount; ++m)
        {
            anim::StateMachineConstant* machine = machines[m].Get();
            if (machine == nullptr)
                continue;
            OffsetPtr<anim::StateConstant>* states = machine->m_StateArray.Get();
            for (uint32_t s = 0; states != nullptr && s < machine->m_StateCount; ++s)
            {
                anim::StateConstant* state = states[s].Get();
                if (state == nullptr)
                    continue;
                OffsetPtr<anim::BlendTreeConstant>* trees = state->m_BlendTreeArray.Get();
                // The bound is the number of packed trees and not the number of slots, so empty
                // slots do not matter. This must happen before the state is destroyed, since the
                // trees are reached through it.
                for (uint32_t t = 0; trees != nullptr && t < state->m_BlendTreeCount; ++t)
                    anim::DestroyBlendTreeConstant(trees[t].Get(), m_Allocator);
                anim::DestroyStateConstant(state, m_Allocator);
            }
            // The selector array is a leaf record, freed below.
            machine->m_SelectorStateArray.Set(nullptr);
            anim::DestroyStateMachineConstant(machine, m_Allocator);
        }
        OffsetPtr<anim::LayerConstant>* layers = constant->m_LayerArray.Get();
        for (uint32_t i = 0; layers != nullptr && i < constant->m_LayerCount; ++i)
            anim::DestroyLayerConstant(layers[i].Get(), m_Allocator);
        anim::DestroyValueArray(constant->m_DefaultValues.Get(), m_Allocator);
        anim::DestroyValueArrayConstant(constant->m_Values.Get(), m_Allocator);
        anim::DestroyControllerConstant(constant, m_Allocator);
        m_Constant = nullptr;
    }
    // Leaf records are plain memory without a destroy function, freed newest first. They wait
    // until the graph above is gone because its arrays point at them.
    for (size_t i = m_LeafRecords.size(); i-- > 0;)
        m_Allocator.Deallocate(m_LeafRecords[i]);
    m_LeafRecords.clear();
    m_StringTable.clear();
    m_BehaviourTable.entries.clear();
    m_BehaviourTable.indices.clear();
    m_BehaviourIDs.clear();
    m_ClipConstants.clear();
    // Lets the next request assemble again. GetControllerConstant sets the flag back after a
    // failed attempt to prevent exactly that.
    m_Assembled = false;
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Records.parameters, "m_AnimatorParameters");
    transfer.Transfer(m_Records.layers, "m_AnimatorLayers");
    transfer.Transfer(m_Records.machines, "m_StateMachines");
    transfer.Transfer(m_Records.trees, "m_BlendTrees");
    transfer.Transfer(m_Records.clips, "m_AnimationClips");
    transfer.Transfer(m_Records.behaviours, "m_StateMachineBehaviours");
    // Once new records have been read, the old constant no longer describes them. The choice is
    // made at compile time, so a writing transfer leaves a live assembly alone. Users are not told
    // here; that follows in OnAfterLoad.
    if constexpr (TransferFunction::kIsReading)
        ReleaseAssembly();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AnimatorController)

namespace
{
// Plain function form needed by the message table. The receiver arrives as a generic Object, so
// the cast filters out anything that is not a controller.
void OnControllerClipChanged(Object* receiver, int32_t, MessageData*)
{
    if (AnimatorController* controller = dynamic_pptr_cast<AnimatorController>(receiver))
        controller->OnClipChanged();
}
} // namespace

void AnimatorController::InitializeClass()
{
    // Modifying and deleting a clip share one handler because either one invalidates the clip
    // constants that an assembly holds.
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidModifyMotion, &OnControllerClipChanged, kDidModifyMotion.parameterType);
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidDeleteMotion, &OnControllerClipChanged, kDidDeleteMotion.parameterType);
}

void AnimatorController::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // The message handlers are hooked up through the class's initialize callback, so they are
    // registered once for the type and not for each controller.
    callbacks.initialize = &AnimatorController::InitializeClass;
    RegisterObjectClassOf<AnimatorController>("AnimatorController", "", "Animation", kClassID, kClassFlagNone, callbacks);
}
