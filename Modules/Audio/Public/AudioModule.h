#pragma once
// The audio module: it publishes its IAudio object through GetIAudio when the module registry
// initializes its modules, with its three player-loop steps, and withdraws both at its cleanup.
// Main thread only.
#include "Runtime/Interfaces/IAudio.h"

// The module's player-loop steps (installed while the module exists).
void AudioFixedUpdateStep();
void UpdateAudioStep();
void UpdateVideoTexturesStep();

// The module registry's callbacks of the audio module.
void CreateAudioModule();
void DestroyAudioModule();
