#pragma once
// The read-only constants of an animator controller as the runtime reads them: its layers, its
// state machines, the declaration of its parameters and their defaults. No stored form exists;
// a controller assembled at run time releases its records through the destroy functions here
// (its owner frees the nested blend trees, states, machines, layers and values first). The stored
// field renames the reader accepts for both records are registered once at class start-up.
#include <cstdint>
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace Morvane::skeleton
{
struct SkeletonMask;
}

namespace Morvane::animation
{
struct StateMachineConstant;
struct ValueArrayConstant;
struct ValueArray;

enum LayerBlendingMode : uint32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    // The synchronized layer of the state machine this layer drives (0: the owning layer).
    uint32_t m_StateMachineSynchronizedLayerIndex = 0;
    human::HumanPoseMask m_BodyMask = human::FullBodyMask();
    OffsetPtr<skeleton::SkeletonMask> m_SkeletonMask;
    float m_DefaultWeight = 0.0f;
    uint32_t m_LayerBlendingMode = kLayerBlendingOverride;
    bool m_IKPass = false;
    bool m_SyncedLayerAffectsTiming = false;

    static void RegisterFieldRenames();
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static void RegisterFieldRenames();
};

// Frees the two pointer arrays and the record; null is ignored.
void DestroyControllerConstant(ControllerConstant* constant, RuntimeBaseAllocator& allocator);
void DestroyLayerConstant(LayerConstant* layer, RuntimeBaseAllocator& allocator);
} // namespace Morvane::animation
