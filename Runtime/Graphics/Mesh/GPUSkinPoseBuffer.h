#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"

// A device's storage of one skinned mesh's bone poses for GPU skinning: made by the device's
// NewGPUSkinPoseBuffer, filled by UpdateSkinPoseBuffer and freed by DeleteGPUSkinPoseBuffer. The
// devices derive their own; the base holds nothing. Used on the thread that owns the device.
struct GPUSkinPoseBuffer
{
    virtual ~GPUSkinPoseBuffer() = default;
};

// The bone matrices of one skinned mesh for one frame, shared by the job that fills them and the
// device that uploads them: the job holds one reference while it writes (the fence tells its end),
// the device another until it has read them. Header and matrices are one 64-byte aligned block, the
// matrices right after the header, so each matrix sits on its own cache line. The last release
// frees the block with its memory label; the count of references changes atomically.
struct MatrixArrayJobOutput
{
    virtual ~MatrixArrayJobOutput() = default;

    uint32_t memLabel;
    std::atomic<int32_t> refCount;
    Matrix4x4f* matrices;
    uint32_t count;
    JobFence fence;
};

// A block of count matrices (uninitialised) with one reference; the label must be a valid one.
MatrixArrayJobOutput* CreateMatrixArrayJobOutput(uint32_t count, uint32_t memLabel);
void RetainMatrixArrayJobOutput(MatrixArrayJobOutput* output);
// Drops a reference; the thread that drops the last one frees the block. Null does nothing.
void ReleaseMatrixArrayJobOutput(MatrixArrayJobOutput* output);
