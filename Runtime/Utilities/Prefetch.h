#pragma once

// Asks for the cache line holding address for writing, ahead of a store or an atomic change to
// it: the line comes exclusive, so the store does not wait for the copies on other cores to be
// dropped after the line arrives. A holder about to write many objects last touched on other
// cores puts this a few objects ahead, so that the misses overlap instead of queueing.
// __builtin_prefetch(address, 1) would be the portable form, but for the default x86-64 target
// the compiler turns it into a read prefetch; every x86-64 processor this runs on has the write
// prefetch (older ones execute it as a no-op).
inline void PrefetchForWriting(const void* address)
{
#if defined(__x86_64__)
    __asm__ __volatile__("prefetchw (%0)" : : "r"(address));
#else
    __builtin_prefetch(address, 1, 3);
#endif
}
