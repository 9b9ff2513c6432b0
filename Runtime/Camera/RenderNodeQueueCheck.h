#pragma once
// The consistency check of a render-node queue, run where assertions are on (the test programs,
// the sanitized and Debug builds) when a preparation has finished and before the queue releases
// its nodes, and by tests on a queue they break on purpose. Main thread, as the queue's owner is.
#include "Runtime/Utilities/CoreString.h"

class RenderNodeQueue;

// Whether the queue's counts and nodes agree: a size within the array, prepared and projector
// counts that fit in it, a shared-cleanup range within the array whose nodes below the size all
// have that cleanup, and nodes below the size whose material and custom-property counts match
// their arrays (materials for a count above 0; a list with its hashes when the hash word's array
// bit is set, else at most the one inline sheet). False with the first rule broken (and its
// node) in problem. Linear in the size.
bool ValidateRenderNodeQueue(const RenderNodeQueue& queue, core::string& problem);

// The checks at the two steps: a broken queue is an assertion that names the rule. Before a
// release every job fence of the queue must also be done, since the release frees what the jobs
// write. Both do nothing where assertions are off.
void CheckRenderNodeQueueAfterPreparation(const RenderNodeQueue& queue);
void CheckRenderNodeQueueBeforeRelease(const RenderNodeQueue& queue);
