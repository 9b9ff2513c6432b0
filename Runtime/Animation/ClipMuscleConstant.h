#pragma once
// The runtime form of an animation clip that the animation runtime samples: the humanoid delta
// pose, the root-motion transforms, the curve data (Clip) with the description of the values it
// fills, the value-array index and delta tables, and the loop and root-motion flags. One
// relocatable layout (offset pointers) built into the clip's allocator and read-only afterwards;
// stored as "ClipMuscleConstant" version 3, whose tolerant reader upgrades versions 1 and 2.
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Morvane/HumanPose.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace Morvane::animation
{
// The key stream: packed 32-bit words and the number of curves it animates.
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferCountedArray<RuntimeBaseAllocator>(transfer, dataSize, "dataSize", data, "data", uint32_t(0));
        transfer.Transfer(curveCount, "curveCount");
    }
};

// Curves sampled at a fixed rate: frame count x curve count samples.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_SampleArraySize, "m_SampleArraySize", m_SampleArray, "m_SampleArray", 0.0f);
    }
};

// Curves that keep one value for the whole clip.
struct ConstantClip
{
    uint32_t curveCount = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferCountedArray<RuntimeBaseAllocator>(transfer, curveCount, "curveCount", data, "data", 0.0f);
    }
};

// The curve data proper and the description of the value array it fills.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    static Clip* CreateForTransfer(void* allocator);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};
static_assert(sizeof(Clip) == 80 && offsetof(Clip, m_DenseClip) == 24 && offsetof(Clip, m_ConstantClip) == 56 && offsetof(Clip, m_Binding) == 72);

// One value-array curve's value at the clip's start and stop.
struct ValueDelta
{
    float m_Start = 0;
    float m_Stop = 0;

    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    static constexpr size_t kIndexCount = 200;

    human::HumanPose m_DeltaPose;
    math::xform m_StartX = math::XformIdentity();
    math::xform m_StopX = math::XformIdentity();
    math::xform m_LeftFootStartX = math::XformIdentity();
    math::xform m_RightFootStartX = math::XformIdentity();
    math::float3 m_AverageSpeed = {0, 0, 0, 0};
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kIndexCount];
    uint32_t m_ValueArrayCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    // The default state: identity transforms, every index -1, stop time 1.
    ClipMuscleConstant();
    ClipMuscleConstant(const ClipMuscleConstant&) = delete;
    ClipMuscleConstant& operator=(const ClipMuscleConstant&) = delete;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    // A constant in its default state from the allocator a reader carries as its user data.
    static ClipMuscleConstant* CreateForTransfer(void* allocator);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The bytes of this record's own block in a flat blob (2400): its fields at their memory
    // offsets, pointees not counted.
    static uint32_t CountBlobSize();
    // The length of the whole flat blob of the constant with 8-byte offsets: this record, then
    // each present pointee in a block of its own, none shared. A clip stores it so that a reader
    // can take one block for the whole constant.
    uint32_t MeasureBlobLength();

private:
    // Version 2 and older kept the index entries from 48 on three places lower.
    void MoveIndicesOfVersion2();
};

template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    constexpr bool kTolerant = TransferFunction::kTransferKind == kTransferKindSafeRead;
    transfer.SetVersion(3);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_StopX, "m_StopX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed", math::kVectorMetaFlags);
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    TransferStaticArray(transfer, m_IndexArray, "m_IndexArray");
    TransferCountedArray<RuntimeBaseAllocator>(transfer, m_ValueArrayCount, "m_ValueArrayCount", m_ValueArrayDelta, "m_ValueArrayDelta", ValueDelta());
    TransferCountedArray<RuntimeBaseAllocator>(transfer, m_ValueArrayReferencePoseCount, "m_ValueArrayReferencePoseCount", m_ValueArrayReferencePose,
                                               "m_ValueArrayReferencePose", 0.0f);
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    if constexpr (kTolerant)
    {
        if (transfer.IsStoredVersionAtMost(1))
            m_LoopTime = m_LoopBlend;
    }
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Align();
    if constexpr (kTolerant)
    {
        if (transfer.IsStoredVersionAtMost(2))
            MoveIndicesOfVersion2();
    }
}

static_assert(sizeof(ClipMuscleConstant) == 2400 && alignof(ClipMuscleConstant) == 16);
static_assert(offsetof(ClipMuscleConstant, m_StartX) == 1312 && offsetof(ClipMuscleConstant, m_StopX) == 1360 &&
              offsetof(ClipMuscleConstant, m_LeftFootStartX) == 1408 && offsetof(ClipMuscleConstant, m_RightFootStartX) == 1456 &&
              offsetof(ClipMuscleConstant, m_AverageSpeed) == 1504 && offsetof(ClipMuscleConstant, m_Clip) == 1520 &&
              offsetof(ClipMuscleConstant, m_StartTime) == 1528 && offsetof(ClipMuscleConstant, m_AverageAngularSpeed) == 1548 &&
              offsetof(ClipMuscleConstant, m_IndexArray) == 1552 && offsetof(ClipMuscleConstant, m_ValueArrayCount) == 2352 &&
              offsetof(ClipMuscleConstant, m_ValueArrayDelta) == 2360 && offsetof(ClipMuscleConstant, m_ValueArrayReferencePoseCount) == 2368 &&
              offsetof(ClipMuscleConstant, m_ValueArrayReferencePose) == 2376 && offsetof(ClipMuscleConstant, m_Mirror) == 2384 &&
              offsetof(ClipMuscleConstant, m_HeightFromFeet) == 2394);
} // namespace Morvane::animation
