#pragma once
class MemoryPool;

// The engine's shared pool of small blocks, "MemPoolAlloc": 64-byte blocks in bubbles of 32 KiB,
// aligned to 16, under the pool-allocation label. Every unit that takes blocks from it registers
// it from its static initializers; a guard keeps the first registration the only one, so the pool
// exists once. It is made by the initializer pass (order 1), listed among the registered pools,
// and destroyed by the cleanup pass. Main thread, like the passes.
namespace MemPoolAlloc
{
constexpr int kBlockSize = 64;

// Links the pool's init and cleanup node once, however many units call it (at program load).
void Register();
// The pool; null before the initializer pass and after the cleanup pass.
MemoryPool* Get();
}
