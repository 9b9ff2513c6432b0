#pragma once
#include <cstdint>

// The shell's OpenGL ES contexts as the engine sees them. Any thread.

// The context current on the calling thread (made by the shell or by the window's library) as a
// 64-bit handle; 0 when none is.
uint64_t ZelkoGetCurrentGLESContext();
