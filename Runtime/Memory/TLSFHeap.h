#pragma once
#include <cstddef>

// A two-level segregated-fit heap inside one caller-given piece of memory: the control
// structure at its start, the rest one free block followed by a zero-size sentinel. 32 second-
// level lists per first level, 25 first levels, 8-byte block granularity, 24-byte minimum block,
// 8 bytes of header per used block. Constant-time allocation and release.
// Invariant: no two free blocks are physical neighbours; the bitmaps mark exactly the non-empty
// free lists. Threading: none of its own; the owner locks.
struct TLSFHeap;

constexpr size_t kTLSFMinimumPoolSize = 6576;

typedef void (*TLSFWalker)(void* ptr, size_t size, int used, void* user);

// Null (after a console message) when the memory is too small or too large for one heap.
TLSFHeap* tlsf_create(void* memory, size_t bytes);
void* tlsf_memalign(TLSFHeap* heap, size_t align, size_t size);
void tlsf_free(TLSFHeap* heap, void* ptr);
void* tlsf_realloc(TLSFHeap* heap, void* ptr, size_t align, size_t size);
size_t tlsf_block_size(const void* ptr);
// Number of inconsistencies found; 0 for a sound heap.
int tlsf_check(TLSFHeap* heap);
// Calls the walker (the default one prints each block when null) for every block of the pool.
void tlsf_walk_pool(TLSFHeap* heap, TLSFWalker walker, void* user);
