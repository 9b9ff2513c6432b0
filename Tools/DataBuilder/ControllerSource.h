#pragma once
// The stored fields of an AnimatorController made from a readable ".controller" source: the
// source's names are turned into the controller's records (states, selectors, parameters and
// trees by index), a live controller assembles its runtime constant from them to prove they hold,
// and its own transfer writes them back as fields through the controller layout. The clips stay
// named by their source paths in "m_AnimationClips", for the compiler to resolve. Main thread;
// needs the engine started (ClassLayouts).
//
// Source form: {"parameters": [{"name", "type": "float" | "int" | "bool" | "trigger", "default"}],
// "clips": [clip source paths], "blendTrees": [{"type": "1d" | "direct", "parameter",
// "normalize", "children": [{"clip": index | "tree": index, "threshold", "timeScale", "mirror",
// "cycleOffset", "parameter"}]}], "stateMachines": [{"name", "defaultState", "states": [{"name",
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
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"

class ClassLayouts;

// False with error, naming the machine, state or tree, when the source asks for what a
// controller cannot hold: a transition to a state that does not exist, a condition on an
// undeclared parameter or on one of a kind its mode does not read, a one-dimensional tree whose
// thresholds do not ascend, an index past the clips or trees, an unknown name of a kind.
bool MakeControllerFields(const JSONValue& source, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                          core::string& error);
