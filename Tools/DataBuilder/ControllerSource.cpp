/*
 * Compiles the JSON source of an animator controller into the stored fields of an
 * AnimatorController. MakeControllerFields counts the clips, then runs the passes for parameters,
 * blend trees, state machines, layers and behaviours in that order, because later passes look
 * names and indices up in the records of earlier ones. The filled records go into a temporary
 * controller, which must assemble before its fields are decoded through the class layout. The
 * passes share one reader that keeps the first error, and that text is what the caller gets.
 */
#include "Tools/DataBuilder/ControllerSource.h"
#include <cstring>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Morvane/BlendTree.h"
#include "Runtime/Animation/Morvane/StateMachine.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ClassLayouts.h"

namespace
{
namespace anim = Morvane::animation;

// Reads members of one source object; the first problem is kept with the place it was met.
class SourceReader
{
public:
    // Empty as long as nothing has failed. The passes test it at their end, so a text set here
    // fails the source even when the call that set it could only return null.
    core::string error;

    // The result is false in every case, so callers can write "return Fail(...)". Since the first
    // text is kept, an outer caller may add a general message without hiding the precise one.
    bool Fail(const core::string& where, const core::string& what)
    {
        if (error.empty())
            error = where + ": " + what;
        return false;
    }
    // Null for a missing member and also for a value that is no object, as FindMember may only be
    // asked of an object. An entry such as 5 in a list thus reads like an item with no members.
    static const JSONValue* Member(const JSONValue& object, const char* name)
    {
        if (!object.IsObject())
            return nullptr;
        const auto found = object.FindMember(name);
        return found == object.MemberEnd() ? nullptr : &found->value;
    }
    // A missing member counts as success and leaves value untouched, so the default already in the
    // record stands; Integer, Flag and Text follow the same rule. Here 1 and 1.0 are both taken
    // and give the same float.
    bool Number(const JSONValue& object, const char* name, float& value, const core::string& where)
    {
        const JSONValue* member = Member(object, name);
        if (member == nullptr)
            return true;
        if (!member->IsNumber())
            return Fail(where, Format("\"%s\" is not a number", name));
        value = float(member->GetDouble());
        return true;
    }
    bool Integer(const JSONValue& object, const char* name, int32_t& value, const core::string& where)
    {
        const JSONValue* member = Member(object, name);
        if (member == nullptr)
            return true;
        // IsInt holds only for numbers written whole that fit 32 bits: 2 is taken, while 2.0 and
        // 3000000000 are refused.
        if (!member->IsInt())
            return Fail(where, Format("\"%s\" is not a whole number", name));
        value = member->GetInt();
        return true;
    }
    bool Flag(const JSONValue& object, const char* name, bool& value, const core::string& where)
    {
        const JSONValue* member = Member(object, name);
        if (member == nullptr)
            return true;
        if (!member->IsBool())
            return Fail(where, Format("\"%s\" is not true or false", name));
        value = member->GetBool();
        return true;
    }
    bool Text(const JSONValue& object, const char* name, core::string& value, const core::string& where)
    {
        const JSONValue* member = Member(object, name);
        if (member == nullptr)
            return true;
        if (!member->IsString())
            return Fail(where, Format("\"%s\" is not a string", name));
        value = member->GetString();
        return true;
    }
    // The position of text among names; -1 (and an error) when it is none of them.
    int32_t Choice(const JSONValue& object, const char* name, const char* const* names, int32_t count, int32_t fallback, const core::string& where)
    {
        core::string text;
        if (!Text(object, name, text, where))
            return -1;
        // A missing member and an empty string both end here, so an empty entry in names can never
        // be chosen; it only holds a position. The fallback may itself be -1, in which case the
        // caller gets -1 with no error set.
        if (text.empty())
            return fallback;
        for (int32_t i = 0; i < count; ++i)
            if (text == names[i])
                return i;
        Fail(where, Format("\"%s\" is no %s this controller knows", text.c_str(), name));
        return -1;
    }
    // Null has two meanings: the member is missing, which is allowed, or it is of another type,
    // and then the error is set. Callers loop zero times in both cases and tell them apart by
    // testing the error afterwards.
    const JSONValue* Array(const JSONValue& object, const char* name, const core::string& where)
    {
        const JSONValue* member = Member(object, name);
        if (member != nullptr && !member->IsArray())
        {
            Fail(where, Format("\"%s\" is not an array", name));
            return nullptr;
        }
        return member;
    }
};

struct ControllerSourceCompiler
{
    SourceReader reader;
    // Grows pass by pass. Cross-references in it are positions in these arrays, so nothing may be
    // removed or reordered once a later pass has run.
    AnimatorController::Records records;
    // Length of the source's clip list, set before the passes run. Clip indices are checked
    // against it: with 3 clips, 0 to 2 are accepted.
    uint32_t clipCount = 0;

    // The pointer leads into records.parameters and holds only until that array grows; the passes
    // after Parameters no longer add to it. An empty name finds nothing, because Parameters
    // refuses to declare one.
    const AnimatorControllerParameter* Parameter(const core::string& name) const
    {
        for (const AnimatorControllerParameter& parameter : records.parameters)
            if (parameter.m_Name == name)
                return &parameter;
        return nullptr;
    }

    bool Parameters(const JSONValue& source)
    {
        const JSONValue* list = reader.Array(source, "parameters", "parameters");
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JSONValue& item = (*list)[i];
            const core::string where = Format("parameter %u", unsigned(i));
            AnimatorControllerParameter parameter;
            // The position of a word in kTypes picks the constant in kTypeIDs, so both lists must
            // keep the same order and length: "bool" is position 2 and gives kBoolType. Without a
            // "type" the fallback 0 makes the parameter a float.
            static const char* const kTypes[] = {"float", "int", "bool", "trigger"};
            static const int32_t kTypeIDs[] = {anim::kFloatType, anim::kIntType, anim::kBoolType, anim::kTriggerType};
            if (!reader.Text(item, "name", parameter.m_Name, where))
                return false;
            if (parameter.m_Name.empty())
                return reader.Fail(where, "it has no name");
            // The later passes find a parameter by its name alone, so names have to be unique; the
            // check runs before the new one is added and so cannot match itself.
            if (Parameter(parameter.m_Name) != nullptr)
                return reader.Fail(where, Format("\"%s\" is declared twice", parameter.m_Name.c_str()));
            const int32_t type = reader.Choice(item, "type", kTypes, 4, 0, where);
            if (type < 0)
                return false;
            parameter.m_Type = kTypeIDs[type];
            // No conversion between kinds is made. A float takes 1 or 1.5, an int takes 1 but not
            // 1.5, and a bool or trigger takes true or false but not 0 or 1.
            if (const JSONValue* value = SourceReader::Member(item, "default"))
            {
                if (parameter.m_Type == anim::kFloatType && value->IsNumber())
                    parameter.m_DefaultFloat = float(value->GetDouble());
                else if (parameter.m_Type == anim::kIntType && value->IsInt())
                    parameter.m_DefaultInt = value->GetInt();
                else if ((parameter.m_Type == anim::kBoolType || parameter.m_Type == anim::kTriggerType) && value->IsBool())
                    parameter.m_DefaultBool = value->GetBool();
                else
                    return reader.Fail(where, "its default is not of its type");
            }
            records.parameters.push_back(parameter);
        }
        return reader.error.empty();
    }

    bool Conditions(const JSONValue& item, dynamic_array<AnimatorConditionRecord>& conditions, const core::string& where)
    {
        const JSONValue* list = reader.Array(item, "conditions", where);
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JSONValue& c = (*list)[i];
            const core::string place = Format("%s, condition %u", where.c_str(), unsigned(i));
            // A word's position is the stored mode, compared below with the kConditionMode
            // constants. The empty entries at 0 and 5 must therefore stay: "equals" gives 6 with
            // them and would give 4 without.
            static const char* const kModes[] = {"", "if", "ifNot", "greater", "less", "", "equals", "notEqual"};
            AnimatorConditionRecord condition;
            condition.m_ConditionMode = reader.Choice(c, "mode", kModes, 8, -1, place);
            // The fallback -1 marks a condition without a mode. This message is only kept when
            // nothing more precise came before it, so an unknown mode or a threshold that is no
            // number is still reported as such.
            if (condition.m_ConditionMode <= 0 || !reader.Text(c, "parameter", condition.m_Parameter, place) ||
                !reader.Number(c, "threshold", condition.m_Threshold, place))
                return reader.Fail(place, "it has no mode");
            const AnimatorControllerParameter* parameter = Parameter(condition.m_Parameter);
            if (parameter == nullptr)
                return reader.Fail(place, Format("the parameter \"%s\" is not declared", condition.m_Parameter.c_str()));
            const int32_t type = parameter->m_Type;
            const int32_t mode = condition.m_ConditionMode;
            // "if" reads a bool or a trigger, "ifNot" only a bool, "greater" and "less" a float or
            // an int, and the two equality modes only an int. So "equals" on a float parameter is
            // refused here, while the source's names are still at hand for the message.
            const bool fits = mode == anim::kConditionModeIf      ? (type == anim::kBoolType || type == anim::kTriggerType)
                              : mode == anim::kConditionModeIfNot ? type == anim::kBoolType
                              : mode == anim::kConditionModeGreater || mode == anim::kConditionModeLess
                                  ? (type == anim::kFloatType || type == anim::kIntType)
                                  : type == anim::kIntType;
            if (!fits)
                return reader.Fail(place, Format("the mode \"%s\" does not read the parameter \"%s\" of its kind", kModes[mode], condition.m_Parameter.c_str()));
            conditions.push_back(condition);
        }
        return reader.error.empty();
    }

    // Resolves "to" in its two forms: a string becomes the position of that state, and
    // {"selector": 1} becomes kSelectorStateEncoding + 1. Names are searched in the source's state
    // list and not in machine.m_States, which is still being filled while transitions are read;
    // that lets a state lead to one further down the list. The machine itself serves only the
    // error text.
    bool Destination(const JSONValue& item, const AnimatorStateMachineRecord& machine, const JSONValue& states, int32_t& destination,
                     const core::string& where)
    {
        const JSONValue* to = SourceReader::Member(item, "to");
        if (to == nullptr)
            return reader.Fail(where, "it leads nowhere (no \"to\")");
        if (to->IsObject())
        {
            int32_t selector = -1;
            if (!reader.Integer(*to, "selector", selector, where))
                return false;
            destination = int32_t(anim::kSelectorStateEncoding) + selector;
            // Only the lower bound is tested here. The callers know how many selectors the machine
            // has and test the upper one.
            return selector >= 0 || reader.Fail(where, "the selector index is negative");
        }
        if (!to->IsString())
            return reader.Fail(where, "\"to\" names no state");
        for (rapidjson::SizeType s = 0; states.IsArray() && s < states.Size(); ++s)
        {
            const JSONValue* name = SourceReader::Member(states[s], "name");
            if (name != nullptr && name->IsString() && strcmp(name->GetString(), to->GetString()) == 0)
            {
                destination = int32_t(s);
                return true;
            }
        }
        return reader.Fail(where, Format("the state \"%s\" does not exist in the machine \"%s\"", to->GetString(), machine.m_Name.c_str()));
    }

    // Reads the transitions of a state as well as the any-state ones of a machine; member says
    // under which name the list stands in owner. Records are appended in source order, and a
    // missing list adds none.
    bool Transitions(const JSONValue& owner, const char* member, const AnimatorStateMachineRecord& machine, const JSONValue& states, uint32_t selectors,
                     dynamic_array<AnimatorTransitionRecord>& transitions, const core::string& where)
    {
        const JSONValue* list = reader.Array(owner, member, where);
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JSONValue& item = (*list)[i];
            const core::string place = Format("%s, transition %u", where.c_str(), unsigned(i));
            AnimatorTransitionRecord transition;
            static const char* const kSources[] = {"none", "source", "destination", "sourceThenDestination", "destinationThenSource"};
            // Presence of the member decides, not its value: "exitTime": 0 gives a transition with
            // an exit time of 0, while leaving it out gives one without an exit time.
            transition.m_HasExitTime = SourceReader::Member(item, "exitTime") != nullptr;
            transition.m_InterruptionSource = reader.Choice(item, "interruption", kSources, 5, 0, place);
            if (!Destination(item, machine, states, transition.m_Destination, place) || !Conditions(item, transition.m_Conditions, place) ||
                !reader.Number(item, "exitTime", transition.m_ExitTime, place) || !reader.Number(item, "duration", transition.m_Duration, place) ||
                !reader.Flag(item, "fixedDuration", transition.m_HasFixedDuration, place) || !reader.Number(item, "offset", transition.m_Offset, place) ||
                transition.m_InterruptionSource < 0 || !reader.Flag(item, "ordered", transition.m_OrderedInterruption, place) ||
                !reader.Flag(item, "canTransitionToSelf", transition.m_CanTransitionToSelf, place))
                return false;
            // States lie below the encoding and selectors from it upwards, so subtracting it gives
            // the selector's index back. With 2 selectors, 0 and 1 pass and 2 is refused. The
            // count comes from the source list, because the selector records are built only after
            // the states.
            if (transition.m_Destination >= int32_t(anim::kSelectorStateEncoding) &&
                uint32_t(transition.m_Destination) - anim::kSelectorStateEncoding >= selectors)
                return reader.Fail(place, "the selector does not exist");
            transitions.push_back(transition);
        }
        return reader.error.empty();
    }

    // Fills one motion of a state. A null entry is allowed and leaves the record as it was made.
    // Tree indices are checked against records.trees, so Trees has to be finished before Machines
    // calls this.
    bool Motion(const JSONValue& item, AnimatorMotionRecord& motion, const core::string& where)
    {
        if (item.IsNull())
            return true;
        if (!reader.Integer(item, "clip", motion.m_Clip, where) || !reader.Integer(item, "tree", motion.m_BlendTree, where))
            return false;
        // A clip index the source writes must lie in the list, so an explicit -1 is refused; only
        // a member that is left out may keep the record's default. That is why the member is
        // looked up again.
        if (motion.m_Clip >= int32_t(clipCount) || (SourceReader::Member(item, "clip") != nullptr && motion.m_Clip < 0))
            return reader.Fail(where, Format("the clip %d is not in the list", motion.m_Clip));
        if (SourceReader::Member(item, "tree") != nullptr && (motion.m_BlendTree < 0 || motion.m_BlendTree >= int32_t(records.trees.size())))
            return reader.Fail(where, Format("the blend tree %d does not exist", motion.m_BlendTree));
        return true;
    }

    bool Trees(const JSONValue& source)
    {
        const JSONValue* list = reader.Array(source, "blendTrees", "blendTrees");
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JSONValue& item = (*list)[i];
            const core::string where = Format("blend tree %u", unsigned(i));
            // The position becomes m_BlendType and is compared with the kBlendTree constants
            // below, so the order has to follow theirs.
            static const char* const kTypes[] = {"1d", "simpleDirectional2d", "freeformDirectional2d", "freeformCartesian2d", "direct"};
            AnimatorBlendTreeRecord tree;
            tree.m_BlendType = reader.Choice(item, "type", kTypes, 5, 0, where);
            if (tree.m_BlendType < 0 || !reader.Text(item, "parameter", tree.m_Parameter, where) ||
                !reader.Text(item, "parameterY", tree.m_ParameterY, where) || !reader.Flag(item, "normalize", tree.m_Normalize, where))
                return false;
            // Planar trees blend over two parameters and need both declared, a 1d tree needs only
            // the first, and a direct tree needs neither, because there each child names its own.
            const bool planar = tree.m_BlendType != anim::kBlendTree1d && tree.m_BlendType != anim::kBlendTreeDirect;
            if (tree.m_BlendType != anim::kBlendTreeDirect && Parameter(tree.m_Parameter) == nullptr)
                return reader.Fail(where, Format("the parameter \"%s\" is not declared", tree.m_Parameter.c_str()));
            if (planar && Parameter(tree.m_ParameterY) == nullptr)
                return reader.Fail(where, Format("the parameter \"%s\" is not declared", tree.m_ParameterY.c_str()));
            const JSONValue* children = reader.Array(item, "children", where);
            for (rapidjson::SizeType c = 0; children != nullptr && c < children->Size(); ++c)
            {
                const JSONValue& child = (*children)[c];
                const core::string place = Format("%s, child %u", where.c_str(), unsigned(c));
                AnimatorBlendTreeChildRecord record;
                if (!reader.Integer(child, "clip", record.m_Clip, place) || !reader.Integer(child, "tree", record.m_BlendTree, place) ||
                    !reader.Number(child, "threshold", record.m_Threshold, place) || !reader.Number(child, "timeScale", record.m_TimeScale, place) ||
                    !reader.Flag(child, "mirror", record.m_Mirror, place) || !reader.Number(child, "cycleOffset", record.m_CycleOffset, place) ||
                    !reader.Text(child, "parameter", record.m_DirectParameter, place))
                    return false;
                if (const JSONValue* position = SourceReader::Member(child, "position"))
                {
                    if (!position->IsArray() || position->Size() != 2 || !(*position)[0].IsNumber() || !(*position)[1].IsNumber())
                        return reader.Fail(place, "\"position\" is not [x, y]");
                    record.m_Position = Vector2f(float((*position)[0].GetDouble()), float((*position)[1].GetDouble()));
                }
                else if (planar)
                    return reader.Fail(place, "a child of a two-dimensional tree needs a \"position\"");
                // A child without an inner tree plays a clip, so its clip index has to be in the
                // list.
                if (record.m_BlendTree < 0 && (record.m_Clip < 0 || record.m_Clip >= int32_t(clipCount)))
                    return reader.Fail(place, Format("the clip %d is not in the list", record.m_Clip));
                // An inner tree has to come later in the list than its holder, which rules out
                // cycles: tree 0 may hold tree 2, but tree 2 can hold neither itself nor tree 0.
                // The upper bound is the source list's length, since later trees are not in
                // records.trees yet.
                if (record.m_BlendTree >= 0 && (record.m_BlendTree <= int32_t(i) || record.m_BlendTree >= int32_t(list->Size())))
                    return reader.Fail(place, "an inner tree must be a later tree of the list");
                // Each threshold of a 1d tree has to be greater than the one before it: 0, 0.5, 1
                // passes and 0, 0.5, 0.5 is refused. The first child has nothing to be compared
                // with.
                if (tree.m_BlendType == anim::kBlendTree1d && !tree.m_Children.empty() && !(record.m_Threshold > tree.m_Children.back().m_Threshold))
                    return reader.Fail(where, "its thresholds are not ascending");
                if (tree.m_BlendType == anim::kBlendTreeDirect && Parameter(record.m_DirectParameter) == nullptr)
                    return reader.Fail(place, Format("the parameter \"%s\" is not declared", record.m_DirectParameter.c_str()));
                tree.m_Children.push_back(record);
            }
            records.trees.push_back(tree);
        }
        return reader.error.empty();
    }

    // Builds each machine in full before adding it: the states with their motions and transitions,
    // then the any-state transitions, then the selectors. The source's state list and the selector
    // count are taken first, because a transition may lead to something that is only read later.
    bool Machines(const JSONValue& source)
    {
        const JSONValue* list = reader.Array(source, "stateMachines", "stateMachines");
        for (rapidjson::SizeType m = 0; list != nullptr && m < list->Size(); ++m)
        {
            const JSONValue& item = (*list)[m];
            AnimatorStateMachineRecord machine;
            if (!reader.Text(item, "name", machine.m_Name, Format("state machine %u", unsigned(m))))
                return false;
            const core::string where = Format("state machine \"%s\"", machine.m_Name.c_str());
            // Stands in for a missing state list, so the code below can loop over and search
            // stateList without a null test. It is static because stateList is a reference to it.
            static const JSONValue kNone(rapidjson::kArrayType);
            const JSONValue* states = reader.Array(item, "states", where);
            const JSONValue& stateList = states != nullptr ? *states : kNone;
            const JSONValue* selectors = reader.Array(item, "selectors", where);
            const uint32_t selectorCount = selectors != nullptr ? selectors->Size() : 0;
            core::string defaultState;
            if (!reader.Text(item, "defaultState", defaultState, where))
                return false;
            machine.m_DefaultState = 0;
            // Without a "defaultState" there is nothing to find, so the check after the loop
            // passes. A name that is given must turn up among the states.
            bool foundDefault = defaultState.empty();
            for (rapidjson::SizeType s = 0; s < stateList.Size(); ++s)
            {
                const JSONValue& stateItem = stateList[s];
                AnimatorStateRecord state;
                if (!reader.Text(stateItem, "name", state.m_Name, where))
                    return false;
                const core::string place = Format("%s, state \"%s\"", where.c_str(), state.m_Name.c_str());
                if (state.m_Name == defaultState)
                {
                    machine.m_DefaultState = int32_t(s);
                    foundDefault = true;
                }
                if (!reader.Text(stateItem, "tag", state.m_Tag, place) || !reader.Number(stateItem, "speed", state.m_Speed, place) ||
                    !reader.Text(stateItem, "speedParameter", state.m_SpeedParameter, place) || !reader.Flag(stateItem, "mirror", state.m_Mirror, place) ||
                    !reader.Text(stateItem, "mirrorParameter", state.m_MirrorParameter, place) ||
                    !reader.Number(stateItem, "cycleOffset", state.m_CycleOffset, place) ||
                    !reader.Text(stateItem, "cycleOffsetParameter", state.m_CycleOffsetParameter, place) ||
                    !reader.Text(stateItem, "timeParameter", state.m_TimeParameter, place) || !reader.Flag(stateItem, "loop", state.m_Loop, place) ||
                    !reader.Flag(stateItem, "writeDefaults", state.m_WriteDefaultValues, place))
                    return false;
                // Walked together with kinds, entry by entry: the mirror parameter has to be a
                // bool and the other three floats. An empty name means the state reads no
                // parameter for that value and is skipped.
                const core::string* parameters[] = {&state.m_SpeedParameter, &state.m_MirrorParameter, &state.m_CycleOffsetParameter, &state.m_TimeParameter};
                const int32_t kinds[] = {anim::kFloatType, anim::kBoolType, anim::kFloatType, anim::kFloatType};
                for (int p = 0; p < 4; ++p)
                {
                    if (parameters[p]->empty())
                        continue;
                    const AnimatorControllerParameter* parameter = Parameter(*parameters[p]);
                    if (parameter == nullptr || parameter->m_Type != kinds[p])
                        return reader.Fail(place, Format("the parameter \"%s\" is not declared with the kind the state reads", parameters[p]->c_str()));
                }
                const JSONValue* motions = reader.Array(stateItem, "motions", place);
                for (rapidjson::SizeType k = 0; motions != nullptr && k < motions->Size(); ++k)
                {
                    AnimatorMotionRecord motion;
                    if (!Motion((*motions)[k], motion, Format("%s, motion %u", place.c_str(), unsigned(k))))
                        return false;
                    // A null motion is added too, so positions stay those of the source: [null,
                    // {"clip": 0}] gives two motions with the clip at position 1.
                    state.m_Motions.push_back(motion);
                }
                if (!Transitions(stateItem, "transitions", machine, stateList, selectorCount, state.m_Transitions, place))
                    return false;
                machine.m_States.push_back(state);
            }
            if (!foundDefault)
                return reader.Fail(where, Format("the default state \"%s\" does not exist", defaultState.c_str()));
            if (!Transitions(item, "anyState", machine, stateList, selectorCount, machine.m_AnyStateTransitions, where + ", any state"))
                return false;
            // With no selector list the count is 0, so selectors is not dereferenced when it is
            // null.
            for (uint32_t s = 0; s < selectorCount; ++s)
            {
                const JSONValue& selectorItem = (*selectors)[s];
                const core::string place = Format("%s, selector %u", where.c_str(), unsigned(s));
                AnimatorSelectorRecord selector;
                if (!reader.Text(selectorItem, "stateMachine", selector.m_StateMachine, place) || !reader.Flag(selectorItem, "entry", selector.m_IsEntry, place))
                    return false;
                // A selector's transition carries only a destination and conditions, so it is read
                // here and not through Transitions, which would also read times, interruption and
                // flags.
                const JSONValue* transitions = reader.Array(selectorItem, "transitions", place);
                for (rapidjson::SizeType t = 0; transitions != nullptr && t < transitions->Size(); ++t)
                {
                    const core::string at = Format("%s, transition %u", place.c_str(), unsigned(t));
                    AnimatorSelectorTransitionRecord transition;
                    if (!Destination((*transitions)[t], machine, stateList, transition.m_Destination, at) ||
                        !Conditions((*transitions)[t], transition.m_Conditions, at))
                        return false;
                    // The bound Transitions applies to its own destinations. A selector may lead
                    // to a later selector of the same machine, since the count covers the whole
                    // source list.
                    if (transition.m_Destination >= int32_t(anim::kSelectorStateEncoding) &&
                        uint32_t(transition.m_Destination) - anim::kSelectorStateEncoding >= selectorCount)
                        return reader.Fail(at, "the selector does not exist");
                    selector.m_Transitions.push_back(transition);
                }
                machine.m_Selectors.push_back(selector);
            }
            records.machines.push_back(machine);
        }
        return reader.error.empty();
    }

    // Gives each layer either the machine it names or the earlier layer it follows. A non-empty
    // "syncedLayer" decides for the second, and "stateMachine" is then not looked up.
    bool Layers(const JSONValue& source)
    {
        const JSONValue* list = reader.Array(source, "layers", "layers");
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JSONValue& item = (*list)[i];
            AnimatorLayerRecord layer;
            if (!reader.Text(item, "name", layer.m_Name, Format("layer %u", unsigned(i))))
                return false;
            const core::string where = Format("layer \"%s\"", layer.m_Name.c_str());
            static const char* const kBlending[] = {"override", "additive"};
            core::string machine, synced;
            layer.m_BlendingMode = reader.Choice(item, "blending", kBlending, 2, 0, where);
            if (layer.m_BlendingMode < 0 || !reader.Text(item, "stateMachine", machine, where) || !reader.Text(item, "syncedLayer", synced, where) ||
                !reader.Number(item, "weight", layer.m_DefaultWeight, where) || !reader.Flag(item, "ikPass", layer.m_IKPass, where) ||
                !reader.Flag(item, "timing", layer.m_SyncedLayerAffectsTiming, where))
                return false;
            if (!synced.empty())
            {
                // Only layers already added are searched, and of those only ones that follow no
                // other, so following is one step deep. If B follows A, a layer C cannot follow B
                // but has to name A. Behaviours relies on this when it takes the machine from the
                // followed layer.
                for (size_t l = 0; l < records.layers.size(); ++l)
                    if (records.layers[l].m_Name == synced && records.layers[l].m_SyncedLayerIndex < 0)
                        layer.m_SyncedLayerIndex = int32_t(l);
                if (layer.m_SyncedLayerIndex < 0)
                    return reader.Fail(where, Format("the layer \"%s\" it follows is no earlier layer with a machine of its own", synced.c_str()));
            }
            else
            {
                // Cleared before the search, so that a name no machine has, or a missing one, is
                // seen as a negative index below.
                layer.m_StateMachine = -1;
                for (size_t m = 0; m < records.machines.size(); ++m)
                    if (records.machines[m].m_Name == machine)
                        layer.m_StateMachine = int32_t(m);
                if (layer.m_StateMachine < 0)
                    return reader.Fail(where, Format("the state machine \"%s\" does not exist", machine.c_str()));
            }
            records.layers.push_back(layer);
        }
        return reader.error.empty();
    }

    // After the machines and layers: each behaviour names its machine, its state (none: the
    // machine's own) and its layer (none: the first layer that runs the machine).
    bool Behaviours(const JSONValue& source, std::vector<ControllerBehaviourSource>& out)
    {
        const JSONValue* list = reader.Array(source, "behaviours", "behaviours");
        // Looked up in its assembly directly: the builder's script manager loads no animation module.
        ScriptingClassPtr base = FindScriptingClass("ZelkoEngine.AnimationModule.dll", "ZelkoEngine", "StateMachineBehaviour");
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JSONValue& item = (*list)[i];
            const core::string where = Format("behaviour %u", unsigned(i));
            ControllerBehaviourSource behaviour;
            core::string machineName, stateName, layerName;
            if (!reader.Text(item, "class", behaviour.className, where) || !reader.Text(item, "stateMachine", machineName, where) ||
                !reader.Text(item, "state", stateName, where) || !reader.Text(item, "layer", layerName, where))
                return false;
            // An empty name is not looked up. A class that is found must also derive from
            // StateMachineBehaviour, and when that base class itself is not found, every behaviour
            // is refused.
            behaviour.klass = behaviour.className.empty() ? nullptr : FindBehaviourScriptClass(behaviour.className.c_str());
            if (behaviour.klass == nullptr || base == nullptr || !ScriptingClassIsSubclassOf(behaviour.klass, base))
                return reader.Fail(where, Format("\"%s\" is no state-machine behaviour class", behaviour.className.c_str()));
            // Points into the source document and is not a copy, so the source has to stay alive
            // as long as the entries in out are used. Null means the behaviour sets no fields.
            behaviour.fields = SourceReader::Member(item, "fields");
            if (behaviour.fields != nullptr && !behaviour.fields->IsObject())
                return reader.Fail(where, "\"fields\" is not an object");
            AnimatorBehaviourRecord record;
            record.m_StateMachine = -1;
            for (size_t m = 0; m < records.machines.size(); ++m)
                if (records.machines[m].m_Name == machineName)
                    record.m_StateMachine = int32_t(m);
            if (record.m_StateMachine < 0)
                return reader.Fail(where, Format("the state machine \"%s\" does not exist", machineName.c_str()));
            const AnimatorStateMachineRecord& machine = records.machines[size_t(record.m_StateMachine)];
            if (!stateName.empty())
            {
                // The state is searched only in the machine just resolved, so states of different
                // machines may share a name.
                for (size_t st = 0; st < machine.m_States.size(); ++st)
                    if (machine.m_States[st].m_Name == stateName)
                        record.m_State = int32_t(st);
                if (record.m_State < 0)
                    return reader.Fail(where, Format("the state \"%s\" of \"%s\" does not exist", stateName.c_str(), machineName.c_str()));
            }
            record.m_Layer = -1;
            for (size_t l = 0; l < records.layers.size() && record.m_Layer < 0; ++l)
            {
                const AnimatorLayerRecord& layer = records.layers[l];
                // A following layer runs the machine of the layer it follows. One step is enough,
                // because Layers lets a layer follow only one that has a machine of its own.
                const int32_t layerMachine = layer.m_SyncedLayerIndex >= 0 ? records.layers[size_t(layer.m_SyncedLayerIndex)].m_StateMachine : layer.m_StateMachine;
                // Without a layer name only layers with their own machine count; a named layer may
                // also be a following one. Say layer 0 "Base" runs machine 0 and layer 1 "Hurt"
                // follows it: a behaviour on machine 0 gets layer 0 when it names none and layer 1
                // when it names "Hurt".
                if (layerMachine == record.m_StateMachine && (layerName.empty() ? layer.m_SyncedLayerIndex < 0 : layer.m_Name == layerName))
                    record.m_Layer = int32_t(l);
            }
            if (record.m_Layer < 0)
                return reader.Fail(where, layerName.empty() ? Format("no layer runs the state machine \"%s\"", machineName.c_str())
                                                            : Format("the layer \"%s\" does not run the state machine \"%s\"", layerName.c_str(), machineName.c_str()));
            // The record and the source entry are added together, so index i means the same
            // behaviour in both lists.
            records.behaviours.push_back(record);
            out.push_back(behaviour);
        }
        return reader.error.empty();
    }
};
} // namespace

// Returns true with fields and behaviours filled, or false with error set. After a failure
// behaviours may already hold entries, so they count only when the result is true. Strings added
// here for the clips are copied into allocator.
bool MakeControllerFields(const JSONValue& source, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                          std::vector<ControllerBehaviourSource>& behaviours, core::string& error)
{
    behaviours.clear();
    const ClassLayout* layout = layouts.Of(AnimatorController::GetTypeStatic());
    if (layout == nullptr)
    {
        error = "the animator controller class gives no stored layout";
        return false;
    }
    if (!source.IsObject())
    {
        error = "a controller source is a JSON object";
        return false;
    }
    ControllerSourceCompiler compiler;
    const JSONValue* clips = compiler.reader.Array(source, "clips", "clips");
    for (rapidjson::SizeType i = 0; clips != nullptr && i < clips->Size(); ++i)
    {
        if (!(*clips)[i].IsString())
        {
            error = Format("clips: entry %u is not a source path", unsigned(i));
            return false;
        }
        // One empty reference for each clip keeps the length of the controller's clip list equal
        // to the source's, so the indices in motions and trees stay in range. The paths are put in
        // at the end.
        compiler.records.clips.push_back(PPtr<AnimationClip>());
    }
    compiler.clipCount = clips != nullptr ? clips->Size() : 0;
    // The reader's error is tested first because a "clips" member that is no array has set it
    // without stopping anything. The order of the calls matters: trees need the parameters,
    // machines the parameters and trees, layers the machines, and behaviours the machines and
    // layers.
    if (!compiler.reader.error.empty() || !compiler.Parameters(source) || !compiler.Trees(source) || !compiler.Machines(source) ||
        !compiler.Layers(source) || !compiler.Behaviours(source, behaviours))
    {
        error = compiler.reader.error;
        return false;
    }
    AnimatorController* controller = CreateObject<AnimatorController>();
    controller->SetName(name);
    // The records are moved into the controller; compiler.records must not be read after this.
    controller->SetRecords(std::move(compiler.records));
    // The runtime assembles what the records say: a source it refuses is refused here.
    bool made = controller->GetControllerConstant() != nullptr;
    if (!made)
        error = "the controller's records do not assemble into a runtime constant";
    else if (!(made = DecodeObjectFields(*controller, layout->tree, fields, allocator)))
        error = "the controller's stored data does not fit the controller layout";
    // Reached whether or not the steps above succeeded, so the temporary controller is released on
    // failure as well. By now fields holds what was decoded from it.
    DeleteObject(controller);
    if (!made)
        return false;
    // The clips stay named by their source paths.
    JSONValue list(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; clips != nullptr && i < clips->Size(); ++i)
        list.PushBack(JSONValue((*clips)[i].GetString(), allocator), allocator);
    // The decoded list came from the empty references, so it is replaced by the paths in the same
    // order: clip index 1 still means the second path. Both branches move list, which is left
    // empty afterwards.
    if (fields.HasMember("m_AnimationClips"))
        fields["m_AnimationClips"] = list;
    else
        fields.AddMember("m_AnimationClips", list, allocator);
    return true;
}
