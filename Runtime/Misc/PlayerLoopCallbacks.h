#pragma once

// Installs the engine core's own player-loop steps into the system table; called once by engine
// initialization, on the main thread.
void RegisterNativePlayerLoopCallbacks();
