#pragma once
#include <cstdint>

struct CameraCullingContext;
struct CullingOutput;
struct JobFence;
struct SceneCullingParameters;

// Ranges of a culled list hold at least this many nodes, and a list has at most kMaxCullingRanges.
constexpr int32_t kMinNodesPerCullingRange = 256;
constexpr int32_t kMaxCullingRanges = 16;

// Culls every non-empty renderer list of the context in parallel: each list is cut into ranges
// (one without job workers), a job per range writes the visible indices of its nodes at the
// range's place in the list's output, and a combine step per list moves them together and sets
// the output's size. On entry fence is the dependency of every job; on return it covers every
// list's jobs (unchanged when all lists are empty). Each output list has room for its list's
// nodes. The context, parameters and nodes must stay unchanged until the fence is done.
// Main thread.
void ScheduleSceneCullingListJobs(const CameraCullingContext& context, JobFence& fence, CullingOutput& output, const SceneCullingParameters& parameters);
// How many of the five output lists hold at least one index.
int CountNonEmptyCullingOutputs(const CullingOutput& output);
