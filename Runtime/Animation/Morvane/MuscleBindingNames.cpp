/*
 * Fills the channel name table in a fixed sequence, then derives from it an array of name hashes
 * sorted by value, which key lookups scan. InitMuscleBindingNames must run before a name is read
 * by index. Lookups need only the keys, which are stored apart from the names and still answer
 * after CleanupMuscleBindingNames has emptied the table.
 */
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include <algorithm>
#include "Runtime/Animation/Morvane/Hand.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace Morvane::animation
{
namespace
{
dynamic_array<core::string> s_Names(kMemDynamicArray);
MuscleBindingKey s_Keys[kMuscleBindingCount];
// Set once the keys are filled: lookups before the first build find nothing.
bool s_KeysBuilt = false;

// Process exit (and a test's reset) empties the names; the Animator's clean-up calls the same.
InitCleanupRegistry::Node s_NamesNode;
RegisterInitCleanup s_NamesRegistration(s_NamesNode, nullptr, [](void*) { CleanupMuscleBindingNames(); }, 0);

const char* const kAxisSuffix[4] = {".x", ".y", ".z", ".w"};
// The order here fixes the goals' channels: with seven channels per transform and Motion and Root
// written first, the four goals start at 14, 21, 28 and 35.
const int32_t kGoalBones[human::kGoalCount] = {human::kLeftFoot, human::kRightFoot, human::kLeftHand, human::kRightHand};

class NameWriter
{
public:
    explicit NameWriter(dynamic_array<core::string>& names) : m_Names(names) {}

    // Joins the parts in temporary memory, then copies the characters into the next table entry.
    // The table does not grow here, so it must be sized beforehand for all the names added.
    void Add(const char* a, const char* b = "", const char* c = "", const char* d = "")
    {
        core::string name(kMemTempAlloc);
        name.append(a).append(b).append(c).append(d);
        m_Names[m_Next++].assign(name.c_str(), name.size());
    }
    // prefix + "T" .x .y .z, then prefix + "Q" .x .y .z .w.
    void AddTransform(const char* prefix)
    {
        for (int axis = 0; axis < 3; ++axis)
            Add(prefix, "T", kAxisSuffix[axis]);
        for (int axis = 0; axis < 4; ++axis)
            Add(prefix, "Q", kAxisSuffix[axis]);
    }
    int32_t Count() const { return m_Next; }

private:
    dynamic_array<core::string>& m_Names;
    int32_t m_Next = 0;
};
} // namespace

void InitMuscleBindingNames()
{
    s_Names.resize_initialized(kMuscleBindingCount, core::string(kMemDynamicArray));
    NameWriter writer(s_Names);
    writer.AddTransform("Motion");
    writer.AddTransform("Root");
    for (int32_t bone : kGoalBones)
        writer.AddTransform(human::HumanBoneName(bone));
    // The six transforms before this fill channels 0 to 41, so muscle m sits at 42 + m. Moving or
    // inserting a group shifts the channels of the groups after it.
    for (int32_t muscle = 0; muscle < human::kMuscleCount; ++muscle)
        writer.Add(human::HumanMuscleName(muscle));
    for (const char* side : {"LeftHand.", "RightHand."})
        for (int32_t finger = 0; finger < hand::kFingerCount; ++finger)
            for (int32_t muscle = 0; muscle < hand::kMusclesPerFinger; ++muscle)
                writer.Add(side, hand::FingerName(finger), ".", hand::FingerDoFName(muscle));
    for (int32_t index = 0; index < human::kTDoFCount; ++index)
        for (int axis = 0; axis < 3; ++axis)
            writer.Add(human::HumanBoneName(human::HumanTDoFBone(index)), "TDOF", kAxisSuffix[axis]);

    // m_Index records the channel's position, which the sort by key below would otherwise lose.
    for (int32_t i = 0; i < kMuscleBindingCount; ++i)
        s_Keys[i] = MuscleBindingKey{i, ComputeCRC32(s_Names[i].c_str(), s_Names[i].size())};
    std::sort(s_Keys, s_Keys + kMuscleBindingCount, [](const MuscleBindingKey& a, const MuscleBindingKey& b) { return a.m_Key < b.m_Key; });
    s_KeysBuilt = true;
}

void CleanupMuscleBindingNames()
{
    s_Names.clear_dealloc();
}

int32_t FindMuscleBindingIndex(uint32_t key)
{
    if (!s_KeysBuilt)
        return -1;
    // A linear scan: the answer is the first match, whatever the order of equal keys.
    for (const MuscleBindingKey& entry : s_Keys)
    {
        if (entry.m_Key == key)
            return entry.m_Index;
    }
    return -1;
}

int32_t GetMuscleBindingNameCount() { return int32_t(s_Names.size()); }
// The index is not checked and must lie between 0 and GetMuscleBindingNameCount() - 1. The
// reference must not be kept across a rebuild or clean-up of the names.
const core::string& GetMuscleBindingName(int32_t index) { return s_Names[index]; }
const MuscleBindingKey* GetMuscleBindingKeys() { return s_Keys; }
} // namespace Morvane::animation
