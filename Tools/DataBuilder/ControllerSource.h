#pragma once
// The stored fields of an AnimatorController made from a readable ".controller" source: the
// source's names are turned into the controller's records (states, selectors, parameters and
// trees by index), a live controller assembles its runtime constant from them to prove they hold,
// and its own transfer writes them back as fields through the controller layout. The clips stay
// named by their source paths in "m_AnimationClips", for the compiler to resolve. Main thread;
// needs the engine started (ClassLayouts).
//
// Source form: {"parameters": [{"name", "type": "float" | "int" | "bool" | "trigger", "default"}],
// "clips": [clip source paths], "blendTrees": [{"type": "1d" | "simpleDirectional2d" |
// "freeformDirectional2d" | "freeformCartesian2d" | "direct", "parameter", "parameterY" (the two-
// dimensional kinds), "normalize", "children": [{"clip": index | "tree": index, "threshold",
// "position": [x, y] (the two-dimensional kinds), "timeScale", "mirror", "cycleOffset",
// "parameter"}]}], "stateMachines": [{"name", "defaultState", "states": [{"name",
// "tag", "speed", "speedParameter", "mirror", "mirrorParameter", "cycleOffset",
// "cycleOffsetParameter", "timeParameter", "loop", "writeDefaults", "motions": [{"clip": index} |
// {"tree": index} | null, one per layer of the machine], "transitions": [transition]}],
// "anyState": [transition], "selectors": [{"stateMachine", "entry", "transitions": [{"to",
// "conditions"}]}]}], "layers": [{"name", "stateMachine" | "syncedLayer", "weight", "blending":
// "override" | "additive", "ikPass", "timing"}]}. A transition is {"to": state name or
// {"selector": index}, "conditions": [{"mode": "if" | "ifNot" | "greater" | "less" | "equals" |
// "notEqual", "parameter", "threshold"}], "exitTime" (present: the transition has one),
// "duration", "fixedDuration", "offset", "interruption": "none" | "source" | "destination" |
// "sourceThenDestination" | "destinationThenSource", "ordered", "canTransitionToSelf"}.
// "behaviours": [{"class": script class, "stateMachine", "state" (absent: the machine's own),
// "layer" (absent: the machine's first layer), "fields": {stored fields of the script}}] attaches
// state-machine behaviours: the controller's list names them in order, with null references the
// compiler points at the behaviour objects it stores beside the controller.
#include <vector>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class ClassLayouts;

// A behaviour the source attaches: its script class and the fields the source gives it (null for
// none), read from the source document.
struct ControllerBehaviourSource
{
    core::string className;
    ScriptingClassPtr klass = nullptr;
    const JSONValue* fields = nullptr;
};

// False with error, naming the machine, state or tree, when the source asks for what a
// controller cannot hold: a transition to a state that does not exist, a condition on an
// undeclared parameter or on one of a kind its mode does not read, a one-dimensional tree whose
// thresholds do not ascend, an index past the clips or trees, an unknown name of a kind, a
// behaviour of a class that is no state-machine behaviour or on a state or layer that is not there.
bool MakeControllerFields(const JSONValue& source, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                          std::vector<ControllerBehaviourSource>& behaviours, core::string& error);
