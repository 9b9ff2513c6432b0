#pragma once

// The player's own version as "--version" prints it: "ZelkoPlayer <version>", then " (commit
// <hash>)" when it was built from a checkout. Not the engine's version string, which the start
// banner and the data carry.
const char* GetShellVersionText();
