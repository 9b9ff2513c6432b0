// The animation records' readers over any stored bytes. Input: a mode byte (bits 0-1: the record,
// 0 a clip constant, 1 a skeleton, 2 or 3 a skeleton pose, each of these replaced by an avatar
// constant when bit 4 is set; bit 2: the version-tolerant reader over the record's own type tree
// instead of the binary reader; bit 3, with bit 2: the other byte order), then the record's data,
// read from a block of exactly its bytes into a chained allocator. A skeleton read is one every
// skeleton operation can use, an avatar constant's human indexes only its own skeleton; every
// record read writes and reads back to the same bytes, and its blob is the same bytes twice. A
// clip constant read is then sampled, at times taken from its own bytes (and at NaN and the
// infinities), through its root motion, human pose and precomputations: whatever its streams,
// tables and indices say, nothing is read outside them and every memory goes back.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ClipRootMotion.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

namespace sk = Morvane::skeleton;
using Morvane::animation::AvatarConstant;
using Morvane::animation::ClipMuscleConstant;
using Morvane::memory::ChainedAllocator;

namespace
{
template<class T>
void Read(T& record, uint8_t* bytes, size_t size, bool tolerant, bool swap, RuntimeBaseAllocator& allocator)
{
    MemoryCacherReadBlocks reader(&bytes, int32_t(size), size > 0 ? size : 1);
    if (!tolerant)
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.SetUserData(&allocator);
        transfer.GetCache().Init(reader, 0, size);
        transfer.Transfer(record, "Base");
        transfer.GetCache().End();
        return;
    }
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeTransfer types(0, tree, &record, int32_t(sizeof(T)));
        types.Transfer(record, "Base");
    }
    SafeReadTransfer transfer;
    transfer.SetUserData(&allocator);
    transfer.Prepare(tree.Root(), 0, swap ? uint32_t(kTransferSwapBytes) : 0u, kMemTempAlloc).Init(reader, 0, size);
    transfer.Transfer(record, "Base");
    transfer.GetCache().End();
}

template<class T>
std::vector<uint8_t> Write(T& record)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCache().Init(sink);
    transfer.Transfer(record, "Base");
    transfer.GetCache().End();
    std::vector<uint8_t> bytes(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks blocks(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(blocks, bytes.data(), 0, bytes.size());
    return bytes;
}

template<class T>
void RoundTrip(T& record)
{
    std::vector<uint8_t> written = Write(record);
    ChainedAllocator again(4096, kMemAnimation);
    T* copy = T::CreateForTransfer(&again);
    Read(*copy, written.data(), written.size(), false, false, again);
    if (Write(*copy) != written)
        abort();
    // A null nested record is written as an empty one, which reads back as a record, so the blob
    // of what the input made may hold a null where the copy's holds an empty record: the blobs
    // compared are those of two reads of the written bytes, which must agree byte for byte.
    ChainedAllocator third(4096, kMemAnimation);
    T* again2 = T::CreateForTransfer(&third);
    Read(*again2, written.data(), written.size(), false, false, third);
    dynamic_array<uint8_t> first(kMemTempAlloc), second(kMemTempAlloc);
    BlobWriteTransfer a(0, &first, -2), b(0, &second, -2);
    a.Transfer(*again2);
    b.Transfer(*copy);
    if (first.size() != second.size() || memcmp(first.data(), second.data(), first.size()) != 0)
        abort();
}

// Every bone and phalange index of a read human names a node of its skeleton, or none.
void CheckHuman(const AvatarConstant& constant)
{
    const Morvane::human::Human* human = constant.m_Human.Get();
    if (human == nullptr)
        return;
    const uint32_t nodes = human->m_Skeleton.IsNull() ? 0 : human->m_Skeleton->m_Count;
    auto valid = [nodes](int32_t index) { return index == -1 || (index >= 0 && uint32_t(index) < nodes); };
    for (int32_t index : human->m_HumanBoneIndex)
        if (!valid(index))
            abort();
    for (const Morvane::hand::Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
        if (hand != nullptr)
            for (int32_t index : hand->m_HandBoneIndex)
                if (!valid(index))
                    abort();
}

// Samples a read clip constant as a clip playable would.
void SampleClip(ClipMuscleConstant& constant, const uint8_t* data, size_t size)
{
    namespace anim = Morvane::animation;
    const anim::Clip* clip = constant.m_Clip.Get();
    // Curve counts are not tied to stored arrays; a clip claiming millions is not sampled here.
    if (clip == nullptr || uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.curveCount > (1u << 16))
        return;
    Morvane::memory::HeapAllocator heap(kMemTempAlloc);
    anim::ClipMemory* memory = anim::CreateClipMemory(*clip, heap);
    anim::ClipOutput* previous = anim::CreateClipOutput(*clip, heap);
    anim::ClipOutput* current = anim::CreateClipOutput(*clip, heap);
    if (memory != nullptr && previous != nullptr && current != nullptr && anim::GetClipCurveCount(*clip) != 0)
    {
        std::vector<float> times = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), 0.5f};
        for (size_t i = 0; i + 4 <= size && times.size() < 12; i += 4)
        {
            float t;
            memcpy(&t, data + size - 4 - i, 4);
            times.push_back(t);
        }
        for (size_t i = 0; i + 1 < times.size(); ++i)
        {
            anim::EvaluateClip(*clip, anim::ClipInput{times[i]}, *memory, *previous);
            anim::EvaluateClip(*clip, anim::ClipInput{times[i + 1]}, *memory, *current);
            anim::ClipMuscleInput input;
            input.previousTime = times[i];
            input.time = times[i + 1];
            input.accumulateCycles = (i & 1) != 0;
            input.mirror = (i & 2) != 0;
            anim::MotionOutput motion;
            anim::EvaluateClipRootMotion(constant, input, previous->values, current->values, motion, true, nullptr);
            Morvane::human::HumanPose pose;
            anim::EvaluateClipHumanPose(constant, input, current->values, motion, pose);
        }
    }
    anim::DestroyClipOutput(current, heap);
    anim::DestroyClipOutput(previous, heap);
    anim::DestroyClipMemory(memory, heap);
    anim::PrecomputeClipStartStop(constant, true);
    anim::PrecomputeClipAverageSpeed(constant, anim::kAverageSpeedIntervals);
}

void UseSkeleton(const sk::Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    if (!sk::IsSkeletonWellFormed(skeleton))
        abort();
    sk::SkeletonPose* local = sk::CreateSkeletonPose(skeleton, allocator);
    sk::SkeletonPose* global = sk::CreateSkeletonPose(skeleton, allocator);
    sk::SkeletonPoseComputeGlobal(skeleton, *local, *global);
    if (skeleton.m_Count > 0)
    {
        const int32_t last = int32_t(skeleton.m_Count - 1);
        sk::SkeletonPoseComputeGlobalChain(skeleton, *local, *global, last, 0);
        sk::SkeletonPoseComputeLocalChain(skeleton, *global, *local, last, 0);
        (void)sk::SkeletonPoseGlobalRotation(skeleton, *local, last);
    }
    std::vector<int32_t> index(skeleton.m_Count), reverse(skeleton.m_Count);
    sk::SkeletonBuildIndexArray(index.data(), skeleton, skeleton);
    sk::SkeletonBuildReverseIndexArray(reverse.data(), index.data(), skeleton, skeleton);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7fffffff)
        return 0;
    const uint8_t mode = data[0];
    const size_t length = size - 1;
    // A block of exactly the stored bytes: a read past them is a sanitizer report.
    std::vector<uint8_t> block(data + 1, data + size);
    uint8_t* bytes = length > 0 ? block.data() : nullptr;
    uint8_t empty = 0;
    if (bytes == nullptr)
        bytes = &empty;
    const bool tolerant = (mode & 4) != 0;
    const bool swap = tolerant && (mode & 8) != 0;
    ChainedAllocator allocator(4096, kMemAnimation);
    if ((mode & 16) != 0)
    {
        AvatarConstant* constant = AvatarConstant::CreateForTransfer(&allocator);
        Read(*constant, bytes, length, tolerant, swap, allocator);
        CheckHuman(*constant);
        RoundTrip(*constant);
        return 0;
    }
    switch (mode & 3)
    {
    case 0:
    {
        ClipMuscleConstant* constant = ClipMuscleConstant::CreateForTransfer(&allocator);
        Read(*constant, bytes, length, tolerant, swap, allocator);
        RoundTrip(*constant);
        SampleClip(*constant, bytes, length);
        break;
    }
    case 1:
    {
        sk::Skeleton* skeleton = sk::Skeleton::CreateForTransfer(&allocator);
        Read(*skeleton, bytes, length, tolerant, swap, allocator);
        UseSkeleton(*skeleton, allocator);
        RoundTrip(*skeleton);
        break;
    }
    default:
    {
        sk::SkeletonPose* pose = sk::SkeletonPose::CreateForTransfer(&allocator);
        Read(*pose, bytes, length, tolerant, swap, allocator);
        RoundTrip(*pose);
        break;
    }
    }
    return 0;
}
