#pragma once
#include <cstdint>

// A pointer and a 64-bit version changed together by one double-word compare-and-swap. Every
// successful update that matters for ABA must change the version. The two halves may be read
// separately: a torn read only makes the following compare-and-swap fail.
struct alignas(16) AtomicDoubleWord
{
    void* pointer;
    uint64_t version;
};

inline void* AtomicLoadPointer(const AtomicDoubleWord* word)
{
    return __atomic_load_n(&word->pointer, __ATOMIC_ACQUIRE);
}

inline uint64_t AtomicLoadVersion(const AtomicDoubleWord* word)
{
    return __atomic_load_n(&word->version, __ATOMIC_ACQUIRE);
}

// Version first, then pointer; see the torn-read rule above.
inline AtomicDoubleWord AtomicLoadDoubleWord(const AtomicDoubleWord* word)
{
    AtomicDoubleWord value;
    value.version = AtomicLoadVersion(word);
    value.pointer = AtomicLoadPointer(word);
    return value;
}

// Full barrier. On failure `expected` receives the current value.
bool AtomicCompareExchangeDoubleWord(AtomicDoubleWord* word, AtomicDoubleWord& expected, AtomicDoubleWord desired);
// Full barrier; returns the previous value.
AtomicDoubleWord AtomicExchangeDoubleWord(AtomicDoubleWord* word, AtomicDoubleWord desired);
