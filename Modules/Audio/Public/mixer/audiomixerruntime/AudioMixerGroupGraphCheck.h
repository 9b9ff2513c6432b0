#pragma once
// The consistency check of one mixer's group graph in the audio kit, run where assertions are on
// (the test programs, the sanitized and Debug builds) after the graph is built, re-routed or a
// group is silenced, and by tests on a graph they break on purpose. Main thread, as the graph's
// changes are.
#include "Runtime/Utilities/CoreString.h"

struct AudioMixerConstant;
struct AudioMixerMemory;

// Whether the kit's channel groups follow the constant's tree: the memory made from this
// constant, no channel group serving two groups, each group other than the master below its
// parent's channel group, the master's chain of parents never reaching a group of its own mixer
// (a loop), and each silenced flag 0 or 1. Groups the kit failed to make are skipped. False with
// the first rule broken (and its group) in problem. Linear in the groups and the master's depth.
bool ValidateAudioMixerGroupGraph(const AudioMixerConstant& constant, const AudioMixerMemory& memory, core::string& problem);

// The check after a change: a broken graph is an assertion that names the rule. Does nothing
// where assertions are off.
void CheckAudioMixerGroupGraph(const AudioMixerConstant& constant, const AudioMixerMemory& memory);
