#include "Runtime/Threading/AtomicDoubleWord.h"
#include <cstring>

namespace
{
typedef unsigned __int128 DoubleWordBits;

inline DoubleWordBits ToBits(const AtomicDoubleWord& value)
{
    DoubleWordBits bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline AtomicDoubleWord FromBits(DoubleWordBits bits)
{
    AtomicDoubleWord value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}
}

static_assert(sizeof(AtomicDoubleWord) == sizeof(DoubleWordBits), "a double word is two 64-bit words");

bool AtomicCompareExchangeDoubleWord(AtomicDoubleWord* word, AtomicDoubleWord& expected, AtomicDoubleWord desired)
{
    DoubleWordBits* target = reinterpret_cast<DoubleWordBits*>(word);
    DoubleWordBits expectedBits = ToBits(expected);
#if defined(__x86_64__) && defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
    // cmpxchg16b inline; the 16-byte __atomic forms would go through a locking library call.
    DoubleWordBits previous = __sync_val_compare_and_swap(target, expectedBits, ToBits(desired));
    if (previous == expectedBits)
        return true;
    expected = FromBits(previous);
    return false;
#else
    bool swapped = __atomic_compare_exchange_n(target, &expectedBits, ToBits(desired), false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    if (!swapped)
        expected = FromBits(expectedBits);
    return swapped;
#endif
}

AtomicDoubleWord AtomicExchangeDoubleWord(AtomicDoubleWord* word, AtomicDoubleWord desired)
{
    AtomicDoubleWord current = AtomicLoadDoubleWord(word);
    while (!AtomicCompareExchangeDoubleWord(word, current, desired))
    {
    }
    return current;
}
