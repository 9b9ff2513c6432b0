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

// The bone matrices of one skinned mesh for one frame, shared by the skinning job that fills them
// and the device that uploads them: the job holds one reference while it writes (the fence tells
// its end), the device another until it has read them. The last release frees the record and its
// matrices with the record's memory label.
struct SharedBoneMatrixData
{
    uint32_t memLabel;
    std::atomic<int32_t> refCount;
    Matrix4x4f* matrices;
    uint32_t boneCount;
    JobFence fence;
};

// A record of boneCount matrices (uninitialised) with one reference; the label must be a valid one.
SharedBoneMatrixData* CreateSharedBoneMatrixData(uint32_t boneCount, uint32_t memLabel);
void RetainSharedBoneMatrixData(SharedBoneMatrixData* data);
// Drops a reference; the thread that drops the last one frees the record. Null does nothing.
void ReleaseSharedBoneMatrixData(SharedBoneMatrixData* data);
