#pragma once

// Tells the processor that the caller is in a spin-wait loop: saves power and lets the other
// hardware thread of the core run. A no-op where the architecture has no such hint.
inline void ProcessorPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}
