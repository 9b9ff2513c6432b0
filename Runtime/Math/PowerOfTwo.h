#pragma once
// Whether a texture's or a buffer's side or size is a power of two (zero and negatives are not).
// Any thread.
inline bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
