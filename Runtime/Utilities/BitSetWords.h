#pragma once
#include <cstdint>

// Bit sets stored as arrays of 32-bit words: bit i is bit (i mod 32) of word i / 32.

inline int BitWordCount(int bitCount) { return (bitCount + 31) / 32; }
void ClearBits(uint32_t* words, int bitCount);
void CopyBits(const uint32_t* source, int bitCount, uint32_t* destination);
// destination &= ~source, word by word.
void RemoveBits(const uint32_t* source, int bitCount, uint32_t* destination);
void FillWithAllOnes(uint32_t* words, int wordCount);

inline bool IsBitSet(const uint32_t* words, uint32_t index) { return (words[index >> 5] >> (index & 31)) & 1u; }
inline void SetBit(uint32_t* words, uint32_t index) { words[index >> 5] |= 1u << (index & 31); }
inline void ResetBit(uint32_t* words, uint32_t index) { words[index >> 5] &= ~(1u << (index & 31)); }
