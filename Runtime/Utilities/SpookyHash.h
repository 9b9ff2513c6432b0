#pragma once
#include <cstddef>
#include <cstdint>

// SpookyHash V2, 128-bit form. hash1 and hash2 are the seeds on entry and the hash on return,
// so fields hashed one after another chain through them. Pure and reentrant.
void SpookyHash128(const void* bytes, size_t length, uint64_t* hash1, uint64_t* hash2);
