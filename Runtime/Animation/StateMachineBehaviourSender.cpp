/*
 * Delivers one state or state-machine message to the scripts attached to its owner and layer. Both
 * send functions feed DispatchBehaviourMessage, which looks up the owner's range in the sorted
 * behaviour table, maps each index to a live behaviour and invokes the cached script method for
 * the message. Script code may tear down the controller in the middle of this, so the sender is
 * asked again before each behaviour whether it is still valid.
 */
#include "Runtime/Animation/StateMachineBehaviourSender.h"
#include <algorithm>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "ScriptingAPI/CoreModule/PlayablesApi.h"

namespace
{
// The script method cache slot of a message; -1 for anything but one of the seven bits.
int BehaviourMessageSlot(uint32_t message)
{
    // Whole values are compared, so a combination such as 3 (enter and exit) maps to no slot; send
    // one message per call.
    switch (message)
    {
        case kStateMachineMessageStateEnter: return 20;
        case kStateMachineMessageStateExit: return 21;
        case kStateMachineMessageStateUpdate: return 22;
        case kStateMachineMessageStateMove: return 23;
        case kStateMachineMessageStateIK: return 24;
        case kStateMachineMessageMachineEnter: return 25;
        case kStateMachineMessageMachineExit: return 26;
        default: return -1;
    }
}

struct BehaviourMessageArguments
{
    // Null marks a state-machine message; stateMachineID is read only in that case.
    const AnimatorStateInfo* stateInfo;
    uint32_t stateMachineID;
};

bool DispatchBehaviourMessage(const StateMachineMessageContext& context, uint32_t ownerID, int32_t layerIndex, uint32_t message,
                              const BehaviourMessageArguments& arguments)
{
    IStateMachineBehaviourSender* sender = context.sender;
    if (sender == nullptr)
        return false;
    const StateMachineBehaviourTable* table = sender->GetBehaviourTable();
    if (table == nullptr)
        return false;
    const StateMachineBehaviourRange range = FindBehaviourRange(*table, ownerID, layerIndex);
    if (range.count == 0)
        return false;
    const bool stateMessage = arguments.stateInfo != nullptr;
    // The ID serves both the wrapper lookup and the log context; it is 0 without an Animator.
    const InstanceID animatorID = context.animator != nullptr ? context.animator->GetInstanceID() : 0;
    bool called = false;
    // FindBehaviourRange has cut the range to the index array, so table->indices[i] stays in
    // bounds.
    for (uint32_t i = range.first; i < range.first + range.count; ++i)
    {
        // A previous call may have released the controller's memory and its instances.
        if (!sender->IsValid())
            return called;
        // Fetched anew on each turn, after the validity check, so no reference to the list is held
        // across a script call.
        const dynamic_array<InstanceID>& behaviours = sender->GetBehaviours();
        const uint32_t b = table->indices[i];
        if (b >= behaviours.size())
            continue;
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(behaviours[b]));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int slot = BehaviourMessageSlot(message);
        // The message is only examined once a live, enabled behaviour is found, so an unknown one
        // warns once for each such behaviour and is silent when there is none.
        if (slot < 0)
        {
            WarningStringObject(Format("Unknow Message ID: %x", message).c_str(), animatorID);
            continue;
        }
        ScriptingMethodPtr method = behaviour->GetMethod(slot);
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.contextInstanceID = behaviour->GetInstanceID();
        invocation.Arguments().AddObject(context.animator != nullptr ? InstanceIDToScriptingWrapper(animatorID) : nullptr);
        // Declared outside the branch because the invocation is given its address and it must live
        // until Invoke; the same goes for the playable handle below.
        AnimatorStateInfo stateInfo;
        if (stateMessage)
        {
            stateInfo = *arguments.stateInfo;
            invocation.Arguments().AddStruct(&stateInfo);
            invocation.Arguments().AddInt(layerIndex);
        }
        else
        {
            invocation.Arguments().AddInt(int32_t(arguments.stateMachineID));
        }
        const int32_t parameters = GetScriptingMethodParamCount(method);
        ZelkoEngine::Playables::PlayableHandle handle = ZelkoEngine::Playables::PlayableHandle::get_Null();
        // The playable is an optional last argument. A state method takes Animator, state info and
        // layer, so a fourth parameter asks for it; a state-machine method takes Animator and ID,
        // so a third does. Without a playable in the context the null handle is passed.
        if ((stateMessage && parameters == 4) || (!stateMessage && parameters == 3))
        {
            if (context.playable != nullptr)
            {
                const HPlayable native = context.playable->GetHandle();
                handle.m_Handle = native.node;
                handle.m_Version = native.version;
            }
            invocation.Arguments().AddStruct(&handle);
        }
        // The flag is added to those already set and the earlier set is put back afterwards, so a
        // message sent from within a script leaves the outer call's restrictions in place.
        const uint32_t previous = SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowImmediateDestruction);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        SetDisallowedCallFlags(previous);
        // A script that throws does not count as called, and the loop still goes on to the next
        // behaviour.
        if (exception == nullptr)
            called = true;
    }
    return called;
}
} // namespace

StateMachineBehaviourRange FindBehaviourRange(const StateMachineBehaviourTable& table, uint32_t ownerID, int32_t layerIndex)
{
    // The comparison must match the table's sort order, owner first and then layer, or the binary
    // search misses entries.
    const auto before = [](const StateMachineBehaviourTableEntry& entry, const std::pair<uint32_t, int32_t>& key) {
        return entry.ownerID != key.first ? entry.ownerID < key.first : entry.layerIndex < key.second;
    };
    const auto found = std::lower_bound(table.entries.begin(), table.entries.end(), std::make_pair(ownerID, layerIndex), before);
    StateMachineBehaviourRange range;
    // lower_bound gives the first entry not below the key, which may belong to another owner: with
    // entries (5,0), (5,1), (9,0), the key (7,0) lands on (9,0) and must be refused.
    if (found == table.entries.end() || found->ownerID != ownerID || found->layerIndex != layerIndex)
        return range;
    // A damaged table may state any range: keep to the index array.
    const uint32_t size = uint32_t(table.indices.size());
    // Cutting first before count keeps the subtraction from wrapping. With 10 indices, first 8 and
    // count 5 become 8 and 2, while first 12 and count 5 become 10 and 0.
    range.first = std::min(found->first, size);
    range.count = std::min(found->count, size - range.first);
    return range;
}

bool IsSenderValid(const StateMachineMessageContext& context)
{
    return context.sender != nullptr && context.sender->IsValid();
}

bool SendStateMessage(const StateMachineMessageContext& context, const AnimatorStateInfo& stateInfo, int32_t layerIndex, uint32_t message)
{
    // The third of the state's identifiers is the one the behaviour table is searched by.
    return DispatchBehaviourMessage(context, stateInfo.stateIdentifiers[2], layerIndex, message, BehaviourMessageArguments{&stateInfo, 0});
}

bool SendStateMachineMessage(const StateMachineMessageContext& context, uint32_t stateMachineID, int32_t layerIndex, uint32_t message)
{
    // The ID is used twice, as the owner to look up and as the argument the script receives.
    return DispatchBehaviourMessage(context, stateMachineID, layerIndex, message, BehaviourMessageArguments{nullptr, stateMachineID});
}
