/*
 * Creates, shares and frees one reference-counted block that holds a header and its bone matrices:
 * creation hands out the first reference, and the release that drops the last one destroys the
 * header and frees the block.
 */
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include <new>
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The header rounded up to the matrices' cache-line alignment.
constexpr size_t kMatrixArrayHeaderSize = (sizeof(MatrixArrayJobOutput) + 63) & ~size_t(63);
}

MatrixArrayJobOutput* CreateMatrixArrayJobOutput(uint32_t count, uint32_t memLabel)
{
    const MemLabelId label{int32_t(memLabel)};
    void* block = ZELKO_MALLOC_ALIGNED(label, kMatrixArrayHeaderSize + sizeof(Matrix4x4f) * count, 64);
    MatrixArrayJobOutput* output = new (block) MatrixArrayJobOutput();
    output->memLabel = memLabel;
    output->refCount.store(1, std::memory_order_relaxed);
    output->matrices = count != 0 ? reinterpret_cast<Matrix4x4f*>(static_cast<char*>(block) + kMatrixArrayHeaderSize) : nullptr;
    output->count = count;
    return output;
}

void RetainMatrixArrayJobOutput(MatrixArrayJobOutput* output)
{
    if (output != nullptr)
        output->refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseMatrixArrayJobOutput(MatrixArrayJobOutput* output)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes the other holders' writes visible before the block goes.
    if (output == nullptr || output->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Read the label first, as it lies inside the block.
    const MemLabelId label{int32_t(output->memLabel)};
    output->~MatrixArrayJobOutput();
    ZELKO_FREE(label, output);
}
