#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"

namespace Morvane::animation
{
Clip* Clip::CreateForTransfer(void* allocator)
{
    return NewBlobRecord<Clip>(allocator, 8);
}

ClipMuscleConstant::ClipMuscleConstant()
{
    for (int32_t& index : m_IndexArray)
        index = -1;
}

ClipMuscleConstant* ClipMuscleConstant::CreateForTransfer(void* allocator)
{
    return NewBlobRecord<ClipMuscleConstant>(allocator, 16);
}

uint32_t ClipMuscleConstant::CountBlobSize()
{
    ClipMuscleConstant prototype;
    BlobSizeTransfer size(true);
    size.Transfer(prototype);
    return uint32_t(size.GetSize());
}

uint32_t ClipMuscleConstant::MeasureBlobLength()
{
    // The clip constant's blob is always laid out for the wide-offset build target.
    constexpr int32_t kWideOffsetTarget = -2;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer writer(0, &blob, kWideOffsetTarget);
    writer.Transfer(*this);
    return uint32_t(blob.size());
}

void ClipMuscleConstant::MoveIndicesOfVersion2()
{
    for (size_t to = kIndexCount - 1; to >= 51; --to)
        m_IndexArray[to] = m_IndexArray[to - 3];
}
} // namespace Morvane::animation
