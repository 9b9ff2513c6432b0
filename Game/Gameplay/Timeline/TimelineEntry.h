#pragma once
// One entry of a MessageTimeline: a time, a message name and its argument (none, text, integer or
// float).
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
