#pragma once
// The 200 float channels a humanoid or root-motion clip animates on the Animator itself (motion
// and root transforms, goals, body and finger muscles, translation offsets), by name and by the
// CRC-32 key of the name. A channel's position here is its meaning in every clip constant, so the
// order is part of the stored format. Built and emptied on the main thread by the Animator's class
// start-up and clean-up; read-only in between, when any thread may look keys up.
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

namespace Morvane::animation
{
constexpr int32_t kMuscleBindingCount = 200;

// A channel's position and the CRC-32 of its name.
struct MuscleBindingKey
{
    int32_t m_Index;
    uint32_t m_Key;
};

void InitMuscleBindingNames();
void CleanupMuscleBindingNames();
// The position of the first channel whose name has this key; -1 for none (and while not built).
int32_t FindMuscleBindingIndex(uint32_t key);

// The channel names by position (an empty table until built) and the keys, sorted by key.
int32_t GetMuscleBindingNameCount();
const core::string& GetMuscleBindingName(int32_t index);
const MuscleBindingKey* GetMuscleBindingKeys();
} // namespace Morvane::animation
