#pragma once
// MessageTimeline plays a scripted sequence on its own object: each entry sends one message by name
// (requiring a receiver), with no argument or a text, integer or float one, once the time since the
// first update reaches the entry's time plus startDelay; at most one entry a frame, in list order.
// An argument that does not parse logs its error once and the timeline goes on with the next entry.
// Also the scene behaviours that have nothing to do but must load. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Behaviours the scenes carry that do nothing: a constructor and two empty messages each.
#define ZELKO_IDLE_BEHAVIOURS(BEHAVIOUR)                                                                             \
    BEHAVIOUR(IdleBehaviour1) BEHAVIOUR(IdleBehaviour2) BEHAVIOUR(IdleBehaviour3) BEHAVIOUR(IdleBehaviour4)           \
    BEHAVIOUR(IdleBehaviour5) BEHAVIOUR(IdleBehaviour6) BEHAVIOUR(IdleBehaviour7) BEHAVIOUR(IdleBehaviour8)           \
    BEHAVIOUR(IdleBehaviour9) BEHAVIOUR(IdleBehaviour10) BEHAVIOUR(IdleBehaviour11) BEHAVIOUR(IdleBehaviour12)        \
    BEHAVIOUR(IdleBehaviour13) BEHAVIOUR(IdleBehaviour14) BEHAVIOUR(IdleBehaviour15) BEHAVIOUR(IdleBehaviour16)

#define ZELKO_IDLE_BEHAVIOUR_DECLARATION(NAME)                                                                       \
    struct NAME : ZelkoEngine::MonoBehaviour                                                                        \
    {                                                                                                               \
        void Ctor() {}                                                                                              \
        void Start() {}                                                                                             \
        void Update() {}                                                                                            \
        ZELKO_MANAGED_CLASS();                                                                                      \
    };

ZELKO_IDLE_BEHAVIOURS(ZELKO_IDLE_BEHAVIOUR_DECLARATION)

#undef ZELKO_IDLE_BEHAVIOUR_DECLARATION
