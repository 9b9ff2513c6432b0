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

#if defined(__SANITIZE_THREAD__)
// The thread checker pairs atomics by address and size: a half-word load would not be seen to
// synchronise with the double-word swap that wrote it. Its build reads both halves at once.
inline AtomicDoubleWord AtomicLoadDoubleWord(const AtomicDoubleWord* word)
{
    unsigned __int128 bits = __atomic_load_n(reinterpret_cast<const unsigned __int128*>(word), __ATOMIC_ACQUIRE);
    AtomicDoubleWord value;
    __builtin_memcpy(&value, &bits, sizeof(value));
    return value;
}

inline void* AtomicLoadPointer(const AtomicDoubleWord* word)
{
    return AtomicLoadDoubleWord(word).pointer;
}

inline uint64_t AtomicLoadVersion(const AtomicDoubleWord* word)
{
    return AtomicLoadDoubleWord(word).version;
}
#else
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
#endif

// Full barrier. On failure `expected` receives the current value. Inline: it sits on every path
// of the lock-free containers and the job scheduler.
inline bool AtomicCompareExchangeDoubleWord(AtomicDoubleWord* word, AtomicDoubleWord& expected, AtomicDoubleWord desired)
{
    typedef unsigned __int128 Bits;
    static_assert(sizeof(AtomicDoubleWord) == sizeof(Bits), "a double word is two 64-bit words");
    Bits* target = reinterpret_cast<Bits*>(word);
    Bits expectedBits;
    Bits desiredBits;
    __builtin_memcpy(&expectedBits, &expected, sizeof(Bits));
    __builtin_memcpy(&desiredBits, &desired, sizeof(Bits));
#if defined(__x86_64__) && defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
    // cmpxchg16b inline; the 16-byte __atomic forms would go through a locking library call.
    Bits previous = __sync_val_compare_and_swap(target, expectedBits, desiredBits);
    if (previous == expectedBits)
        return true;
    __builtin_memcpy(&expected, &previous, sizeof(Bits));
    return false;
#else
    bool swapped = __atomic_compare_exchange_n(target, &expectedBits, desiredBits, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    if (!swapped)
        __builtin_memcpy(&expected, &expectedBits, sizeof(Bits));
    return swapped;
#endif
}

// Full barrier; returns the previous value.
AtomicDoubleWord AtomicExchangeDoubleWord(AtomicDoubleWord* word, AtomicDoubleWord desired);
