#pragma once
// The consistency check of a job group about to be scheduled, run where assertions are on (the
// test programs, Debug builds) each time a group leaves the created state, and by tests. The
// caller owns the group: nothing else sees it until it is scheduled.
#include "Runtime/Utilities/CoreString.h"

struct JobGroup;

// Whether a created group agrees with its state machine: an even version (created), not the
// queue's "no dependency" group, a list of instances that all name the group and ends at
// lastJob, as many instances as remain to run (one more with a combine job), a dependency array
// exactly when a count says so, and for-each groups with a share count and no index handed out
// yet. False with the first rule broken in problem. Linear in the group's instances.
bool ValidateCreatedJobGroup(const JobGroup& group, core::string& problem);

// The check before scheduling: a broken group is an assertion that names the rule. Does nothing
// where assertions are off.
void CheckJobGroupBeforeScheduling(const JobGroup& group);
