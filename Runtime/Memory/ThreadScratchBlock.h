#pragma once

// Whether p lies in the calling thread's scratch block (the temporary label's own memory, not what
// overflowed it): a test of two bounds, without a lock, for callers that must tell blocks of
// different labels apart. False on a thread without a scratch block. Defined with the memory
// manager, which owns the threads' blocks.
bool IsInThreadScratchBlock(const void* p);
