#pragma once
#include <cstdio>
#include <cstdlib>

// Ends the child of a death test with the code, without exit-time destructors. A child of a
// program that started the engine still runs the engine's threads (the batch deleter, the job
// workers, the finalizer thread); destroying the statics they lock would race with them, which
// the thread sanitizer reports and ends the child with its own code. Output is flushed first.
[[noreturn]] inline void EndDeathTestChild(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}
