#include "Runtime/Utilities/BitSetWords.h"
#include <cstring>

void ClearBits(uint32_t* words, int bitCount)
{
    memset(words, 0, sizeof(uint32_t) * size_t(BitWordCount(bitCount)));
}

void CopyBits(const uint32_t* source, int bitCount, uint32_t* destination)
{
    memcpy(destination, source, sizeof(uint32_t) * size_t(BitWordCount(bitCount)));
}

void RemoveBits(const uint32_t* source, int bitCount, uint32_t* destination)
{
    const int words = BitWordCount(bitCount);
    for (int i = 0; i < words; ++i)
        destination[i] &= ~source[i];
}

void FillWithAllOnes(uint32_t* words, int wordCount)
{
    memset(words, 0xff, sizeof(uint32_t) * size_t(wordCount));
}
