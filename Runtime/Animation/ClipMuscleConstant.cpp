#include "Runtime/Animation/ClipMuscleConstant.h"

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

void ClipMuscleConstant::MoveIndicesOfVersion2()
{
    for (size_t to = kIndexCount - 1; to >= 51; --to)
        m_IndexArray[to] = m_IndexArray[to - 3];
}
} // namespace Morvane::animation
