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

// Whether a chain of created groups handed to the queue at once (a batch) forms a sound job
// graph: count groups linked from first's node to last's, each node naming its group, no group
// waiting on its own coming run, and no group waiting on the coming run of a group later in the
// chain (a group can only have been given the fence of one made before it, so the waits of a
// chain never close a loop). Both null for an empty chain. False with the first rule broken in
// problem. n log n in the chain's length and the dependencies.
bool ValidateJobGroupChain(const JobGroup* first, const JobGroup* last, int32_t count, core::string& problem);

// The check before a batch is scheduled: a broken chain is an assertion that names the rule.
// Does nothing where assertions are off.
void CheckJobGroupChainBeforeScheduling(const JobGroup* first, const JobGroup* last, int32_t count);
