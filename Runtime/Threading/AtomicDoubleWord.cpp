#include "Runtime/Threading/AtomicDoubleWord.h"

AtomicDoubleWord AtomicExchangeDoubleWord(AtomicDoubleWord* word, AtomicDoubleWord desired)
{
    AtomicDoubleWord current = AtomicLoadDoubleWord(word);
    while (!AtomicCompareExchangeDoubleWord(word, current, desired))
    {
    }
    return current;
}
