#pragma once
// The leaderboard service's placeholder photo of a player: a new 76 x 76 texture of format 5 with
// one image and no mip chain, without contents, made as a run-time object (it is never in a file)
// and returned as its managed wrapper; null when the texture cannot be made. Main thread.
#include "Runtime/Scripting/ScriptingTypes.h"

constexpr int kPlaceholderUserImageSize = 76;

ScriptingObjectPtr CreatePlaceholderUserImage();
