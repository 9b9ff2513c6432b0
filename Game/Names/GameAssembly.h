#pragma once
// The assembly every game class registers with: the game's scripts are one managed assembly, and
// the engine finds its behaviours by this name.
#define GAME_ASSEMBLY "Assembly-CSharp.dll"
