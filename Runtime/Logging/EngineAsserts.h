#pragma once

// Whether the engine's own libraries were built checking Assert and AssertMsg: a test program
// defines ZELKO_ENABLE_ASSERTS for its own sources whatever the build, so a test of a check that
// the engine makes only where assertions are on asks this instead.
bool EngineChecksAsserts();
