#pragma once
// The clips the props' animations play, with their member names. Main thread for the names.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The clips the props' animations play, by member name.
enum class PropClip : int32_t
{
    Idle,
    Open,
    Close,
    Wave,
    Spin,
    Pose
};

ZELKO_DECLARE_MANAGED_ENUM(PropClip);

// The member name of the clip.
ManagedString* PropClipName(PropClip clip);
