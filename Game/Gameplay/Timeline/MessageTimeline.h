#pragma once
// MessageTimeline plays a scripted sequence on its own object: each entry sends one message by name
// (requiring a receiver), with no argument or a text, integer or float one, once the time since the
// first update reaches the entry's time plus startDelay; at most one entry a frame, in list order.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Timeline/TimelineEntry.h"

struct MessageTimeline : ZelkoEngine::MonoBehaviour
{
    float startDelay;
    ManagedArrayOf<TimelineEntry*>* entries;
    float elapsed;
    int32_t nextEntry;
    bool running;

    void Ctor() { running = true; }
    void Start() {}
    void Update();
    ZELKO_MANAGED_CLASS();
};
