/*
 * Builds the name, display-order and mass tables of the humanoid body into one static object that
 * the rest of the program reads by const reference. InitializeHumanTraitTables empties the tables
 * and then fills them in dependency order: bone names first, then the display order, then its
 * inverse and the reordered names. CleanupHumanTraitTables returns their memory and also runs from
 * the registered clean-up.
 */
#include "Runtime/Animation/HumanTraitTables.h"
#include "Runtime/Animation/Morvane/Hand.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace human = Morvane::human;
namespace hand = Morvane::hand;

namespace
{
// The initialisers follow the member order of the struct: three string arrays, the mass array,
// then the two index arrays.
HumanTraitTables s_Tables{dynamic_array<core::string>(kMemAnimation), dynamic_array<core::string>(kMemAnimation),
                          dynamic_array<core::string>(kMemAnimation), dynamic_array<float>(kMemAnimation),
                          dynamic_array<int32_t>(kMemAnimation), dynamic_array<int32_t>(kMemAnimation)};

// Process exit (and a test's reset) frees the tables; the Animator's clean-up calls the same.
InitCleanupRegistry::Node s_TablesNode;
RegisterInitCleanup s_TablesRegistration(s_TablesNode, nullptr, [](void*) { CleanupHumanTraitTables(); }, 0);

constexpr int32_t kFingerMuscleCount = hand::kFingerCount * hand::kMusclesPerFinger;
constexpr int32_t kFingerBoneCount = hand::kHandBoneCount;
// These tie the literal counts in the header to the body and hand counts, so a changed skeleton
// stops the build instead of leaving tables of the wrong size.
static_assert(kHumanTraitMuscleCount == human::kMuscleCount + 2 * kFingerMuscleCount);
static_assert(kHumanTraitBoneCount == human::kHumanBoneCount + 2 * kFingerBoneCount);

core::string Join(const char* side, const char* finger, const char* part)
{
    core::string name(kMemAnimation);
    name.append(side).append(finger).append(" ").append(part);
    return name;
}
} // namespace

void InitializeHumanTraitTables()
{
    // The fills below append, so a second initialisation without this would double every list.
    CleanupHumanTraitTables();
    HumanTraitTables& t = s_Tables;
    const char* const sides[2] = {"Left ", "Right "};

    t.m_MuscleNames.reserve(kHumanTraitMuscleCount);
    for (int32_t i = 0; i < human::kMuscleCount; ++i)
        t.m_MuscleNames.push_back(core::string(human::HumanMuscleName(i), kMemAnimation));
    // All left fingers precede all right ones. Finger muscle a of side s therefore has index
    // kMuscleCount + s * kFingerMuscleCount + a, where the quotient of a picks the finger and the
    // remainder its degree of freedom.
    for (const char* side : sides)
        for (int32_t a = 0; a < kFingerMuscleCount; ++a)
            t.m_MuscleNames.push_back(Join(side, hand::FingerName(a / hand::kMusclesPerFinger), hand::FingerDoFName(a % hand::kMusclesPerFinger)));

    t.m_BoneNames.reserve(kHumanTraitBoneCount);
    for (int32_t i = 0; i < human::kHumanBoneCount; ++i)
        t.m_BoneNames.push_back(core::string(human::HumanBoneName(i), kMemAnimation));
    for (const char* side : sides)
        for (int32_t a = 0; a < kFingerBoneCount; ++a)
            t.m_BoneNames.push_back(Join(side, hand::FingerName(a / hand::kPhalangesPerFinger), hand::PhalangeName(a % hand::kPhalangesPerFinger)));

    // UpperChest goes last, so that rigs without it list their bones in the order they had before.
    t.m_DisplayOrder.reserve(kHumanTraitBoneCount);
    for (int32_t i = 0; i < kHumanTraitBoneCount; ++i)
    {
        if (i != human::kUpperChest)
            t.m_DisplayOrder.push_back(i);
    }
    t.m_DisplayOrder.push_back(human::kUpperChest);
    t.m_DisplayPosition.resize_initialized(kHumanTraitBoneCount, 0);
    t.m_BoneNamesInDisplayOrder.reserve(kHumanTraitBoneCount);
    for (int32_t i = 0; i < kHumanTraitBoneCount; ++i)
    {
        // Writes the inverse permutation. Bones numbered below kUpperChest keep their own index as
        // position, those above it move one place forward, and kUpperChest itself gets 54.
        t.m_DisplayPosition[t.m_DisplayOrder[i]] = i;
        t.m_BoneNamesInDisplayOrder.push_back(t.m_BoneNames[t.m_DisplayOrder[i]]);
    }

    // Finger bones lie outside the body tree and carry nothing.
    t.m_SubtreeMass.resize_initialized(kHumanTraitBoneCount, 0.0f);
    human::HumanBoneSubtreeMass(human::kHips, t.m_SubtreeMass.data());
}

void CleanupHumanTraitTables()
{
    s_Tables.m_MuscleNames.clear_dealloc();
    s_Tables.m_BoneNames.clear_dealloc();
    s_Tables.m_BoneNamesInDisplayOrder.clear_dealloc();
    s_Tables.m_SubtreeMass.clear_dealloc();
    s_Tables.m_DisplayOrder.clear_dealloc();
    s_Tables.m_DisplayPosition.clear_dealloc();
}

// The reference stays valid, but pointers into its arrays do not survive a rebuild or clean-up.
const HumanTraitTables& GetHumanTraitTables() { return s_Tables; }
