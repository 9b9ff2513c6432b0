#pragma once
// MessageTimeline plays a scripted sequence on its own object: each entry sends one message by name
// (requiring a receiver), with no argument or a text, integer or float one, once the time since the
// first update reaches the entry's time plus startDelay; at most one entry a frame, in list order.
// An argument that does not parse logs its error once and the timeline goes on with the next entry.
// Also the scene behaviours that have nothing to do but must load. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct TimelineEntry : ManagedObject
{
    static constexpr int32_t kNoArgument = 0;
    static constexpr int32_t kText = 1;
    static constexpr int32_t kInteger = 2;
    static constexpr int32_t kFloat = 3;

    float time;
    ManagedString* message;
    ManagedString* argument;
    int32_t argumentKind;
    ZELKO_MANAGED_CLASS();
};
