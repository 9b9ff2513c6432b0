#pragma once
// The humanoid pose records: a pose is the root transform, look-at, the four limb goals, both
// hands and the muscle (degree of freedom) values. Plain records of fixed layout, stored in clip
// constants and avatar blobs; their arithmetic belongs with the humanoid maths. Any thread.
#include <cstddef>
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Serialization/StaticArrayRef.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace Morvane::human
{
// One limb goal: where the limb's end is to be, how much, and its hint.
struct HumanGoal
{
    math::xform m_X = math::XformIdentity();
    float m_WeightT = 0;
    float m_WeightR = 0;
    math::float3 m_HintT = {0, 0, 0, 0};
    float m_HintWeightT = 0;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT", math::kVectorMetaFlags);
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};
static_assert(sizeof(HumanGoal) == 96 && offsetof(HumanGoal, m_HintT) == 64 && offsetof(HumanGoal, m_HintWeightT) == 80);

// One hand: its grab transform and its twenty finger muscles with the four hand controls.
struct HandPose
{
    static constexpr size_t kDoFCount = 20;

    math::xform m_GrabX = math::XformIdentity();
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};
static_assert(sizeof(HandPose) == 144 && offsetof(HandPose, m_DoFArray) == 48 && offsetof(HandPose, m_Override) == 128 && offsetof(HandPose, m_Grab) == 140);

// A whole humanoid pose (version 2 of its stored form: 21 translation degrees of freedom).
struct HumanPose
{
    static constexpr size_t kGoalCount = 4;
    static constexpr size_t kDoFCount = 55;
    static constexpr size_t kTDoFCount = 21;

    math::xform m_RootX = math::XformIdentity();
    math::float3 m_LookAtPosition = {0, 0, 0, 0};
    math::float4 m_LookAtWeight = {0, 0, 0, 0};
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount] = {};
    math::float3 m_TDoFArray[kTDoFCount] = {};

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Version 1 held fewer translation degrees of freedom, in other places.
    void UpgradeTDoF(int64_t storedCount);
};

template<class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition", math::kVectorMetaFlags);
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight", math::kVectorMetaFlags);
    TransferStaticArray(transfer, m_GoalArray, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
    const int64_t storedTDoF = TransferStaticArray(transfer, m_TDoFArray, "m_TDoFArray");
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        if (transfer.IsStoredVersionAtMost(1) && storedTDoF >= 0 && storedTDoF <= 20)
            UpgradeTDoF(storedTDoF);
    }
}

inline void HumanPose::UpgradeTDoF(int64_t storedCount)
{
    for (int64_t i = storedCount; i <= 20; ++i)
        m_TDoFArray[i] = math::float3{0, 0, 0, 0};
    m_TDoFArray[17] = m_TDoFArray[7];
    m_TDoFArray[13] = m_TDoFArray[6];
    m_TDoFArray[9] = m_TDoFArray[5];
    m_TDoFArray[5] = m_TDoFArray[4];
}

static_assert(sizeof(HumanPose) == 1312 && offsetof(HumanPose, m_LookAtPosition) == 48 && offsetof(HumanPose, m_LookAtWeight) == 64 &&
              offsetof(HumanPose, m_GoalArray) == 80 && offsetof(HumanPose, m_LeftHandPose) == 464 && offsetof(HumanPose, m_RightHandPose) == 608 &&
              offsetof(HumanPose, m_DoFArray) == 752 && offsetof(HumanPose, m_TDoFArray) == 976);
} // namespace Morvane::human
