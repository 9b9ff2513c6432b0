#pragma once
// The behaviours the scenes carry that do nothing but must load: a constructor and two empty
// messages each.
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
