#pragma once
// Process-wide tables that describe the humanoid body by name: the 95 muscles and 55 bones (body
// and fingers), an order in which bones are listed for display with its inverse, and the mass each
// bone's sub-tree carries. Built by the Animator's class initialisation and freed by its clean-up
// on the main thread; read-only in between. Empty while not built.
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

constexpr int32_t kHumanTraitMuscleCount = 95;
constexpr int32_t kHumanTraitBoneCount = 55;

struct HumanTraitTables
{
    dynamic_array<core::string> m_MuscleNames;
    dynamic_array<core::string> m_BoneNames;
    dynamic_array<core::string> m_BoneNamesInDisplayOrder;
    dynamic_array<float> m_SubtreeMass;
    // The bone at each display position, and the display position of each bone.
    dynamic_array<int32_t> m_DisplayOrder;
    dynamic_array<int32_t> m_DisplayPosition;
};

void InitializeHumanTraitTables();
void CleanupHumanTraitTables();
const HumanTraitTables& GetHumanTraitTables();
