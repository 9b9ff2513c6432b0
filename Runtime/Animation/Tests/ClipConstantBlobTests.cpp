// The flat blob of a clip constant: its length, which a clip stores to size the one block its
// reader takes, and where the blocks of its pointees fall.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"

namespace clipconstantblob
{
namespace anim = Morvane::animation;

template<class T>
void FillArray(RuntimeBaseAllocator& allocator, OffsetPtr<T>& pointer, uint32_t& count, uint32_t n)
{
    T* elements = allocator.AllocateArray<T>(n);
    for (uint32_t i = 0; i < n; ++i)
        elements[i] = T();
    pointer.Set(elements);
    count = n;
}

int64_t SlotAt(const dynamic_array<uint8_t>& blob, size_t offset)
{
    int64_t slot = 0;
    memcpy(&slot, blob.data() + offset, sizeof(slot));
    return slot;
}
} // namespace clipconstantblob

using namespace clipconstantblob;

TEST(ClipConstantBlob, LengthsFollowTheBlockRules)
{
    Morvane::memory::ChainedAllocator allocator(4096, kMemAnimation);
    anim::ClipMuscleConstant* empty = anim::ClipMuscleConstant::CreateForTransfer(&allocator);
    EXPECT_EQ(anim::ClipMuscleConstant::CountBlobSize(), 2400u);
    EXPECT_EQ(empty->MeasureBlobLength(), 2400u);

    // 2400 + Clip 80 + 10 streamed words + 3 constant values, to 2536 for the 8-aligned binding
    // record, + 16 + 2 values of 12 + 5 deltas of 8; no reference pose.
    anim::ClipMuscleConstant* c = anim::ClipMuscleConstant::CreateForTransfer(&allocator);
    anim::Clip* clip = anim::Clip::CreateForTransfer(&allocator);
    FillArray(allocator, clip->m_StreamedClip.data, clip->m_StreamedClip.dataSize, 10);
    FillArray(allocator, clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount, 3);
    anim::ValueArrayConstant* binding = anim::ValueArrayConstant::CreateForTransfer(&allocator);
    FillArray(allocator, binding->m_ValueArray, binding->m_Count, 2);
    clip->m_Binding.Set(binding);
    c->m_Clip.Set(clip);
    FillArray(allocator, c->m_ValueArrayDelta, c->m_ValueArrayCount, 5);
    EXPECT_EQ(c->MeasureBlobLength(), 2616u);

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer writer(0, &blob, -2);
    writer.Transfer(*c);
    ASSERT_EQ(blob.size(), 2616u);
    // The clip follows the constant; the absent reference pose has a zero slot and no block.
    EXPECT_EQ(SlotAt(blob, offsetof(anim::ClipMuscleConstant, m_Clip)), int64_t(2400 - offsetof(anim::ClipMuscleConstant, m_Clip)));
    EXPECT_EQ(SlotAt(blob, offsetof(anim::ClipMuscleConstant, m_ValueArrayReferencePose)), 0);
    EXPECT_EQ(SlotAt(blob, offsetof(anim::ClipMuscleConstant, m_ValueArrayDelta)), int64_t(2576 - offsetof(anim::ClipMuscleConstant, m_ValueArrayDelta)));
    // A clip without dense samples: its sample slot is zero.
    EXPECT_EQ(SlotAt(blob, 2400 + offsetof(anim::Clip, m_DenseClip) + offsetof(anim::DenseClip, m_SampleArray)), 0);
}
