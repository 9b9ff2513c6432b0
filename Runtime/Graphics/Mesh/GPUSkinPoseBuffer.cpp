#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include <new>
#include "Runtime/Memory/MemoryManager.h"

SharedBoneMatrixData* CreateSharedBoneMatrixData(uint32_t boneCount, uint32_t memLabel)
{
    const MemLabelId label{int32_t(memLabel)};
    SharedBoneMatrixData* data = ZELKO_NEW(SharedBoneMatrixData, label)();
    data->memLabel = memLabel;
    data->refCount.store(1, std::memory_order_relaxed);
    data->matrices = boneCount != 0 ? static_cast<Matrix4x4f*>(ZELKO_MALLOC_ALIGNED(label, sizeof(Matrix4x4f) * boneCount, 16)) : nullptr;
    data->boneCount = boneCount;
    return data;
}

void RetainSharedBoneMatrixData(SharedBoneMatrixData* data)
{
    if (data != nullptr)
        data->refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSharedBoneMatrixData(SharedBoneMatrixData* data)
{
    if (data == nullptr || data->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label{int32_t(data->memLabel)};
    if (data->matrices != nullptr)
        ZELKO_FREE(label, data->matrices);
    ZELKO_DELETE(data, label);
}
