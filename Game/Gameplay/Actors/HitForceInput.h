#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The force of one launch, by its terms (every term from the table's hit force, without the bonus).
struct HitForceInput
{
    float hitForce;   // the table value for the actor type
    int32_t side;     // 0 or 1
    bool bonusDrawn;
    bool lastLevel;   // the level is the world's last
    bool swinging;
    int32_t ballKind;
    int32_t mode;
};
