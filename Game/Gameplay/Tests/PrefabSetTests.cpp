// The prefab set's type draws over the engine's seeded random source: the last value left out
// unless the whole list is drawn, and mode 1's second chance for a drawn value 1.
#include <map>
#include <vector>
#include "Game/Gameplay/Balls/PrefabSet.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Math/Rand.h"

using namespace ServicesTestSupport;

namespace
{
class PrefabSetTest : public ServicesTest
{
protected:
    // How often each value came out of the draws.
    std::map<int32_t, int> Draws(const std::vector<int32_t>& values, bool wholeList, int32_t mode, int count)
    {
        PrefabSet* set = Make("Prefabs")->AddComponent<PrefabSet>();
        set->typeValues = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), int32_t(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            set->typeValues->At<int32_t>(int32_t(i)) = values[i];
        GetScriptingRand().SetSeed(7);
        std::map<int32_t, int> seen;
        for (int i = 0; i < count; ++i)
            ++seen[set->PickRandomType(wholeList, mode)];
        return seen;
    }
};

TEST_F(PrefabSetTest, TheDrawLeavesOutTheLastValueUnlessWholeAndModeOneGivesAValueOneASecondChance)
{
    const struct
    {
        const char* what;
        std::vector<int32_t> values;
        bool wholeList;
        int32_t mode;
        int minOnes, maxOnes; // of 400 draws, the value 1
        std::vector<int32_t> outcomes;
    } cases[] = {
        {"the last value is never drawn", {1, 2, 3}, false, 2, 150, 250, {1, 2}},
        {"a drawn 1 is drawn again once", {1, 2, 3}, false, 1, 60, 140, {1, 2}},
        {"the whole list", {1, 2, 3}, true, 0, 90, 180, {1, 2, 3}},
        {"the whole list turns a drawn 1 into the last value", {1, 2, 3}, true, 1, 0, 0, {2, 3}},
        {"a drawn 1 becomes the last value, itself 1", {1, 2, 1}, true, 1, 220, 310, {1, 2}},
        {"one value is the only one", {4}, false, 1, 0, 0, {4}},
    };
    for (const auto& c : cases)
    {
        const std::map<int32_t, int> seen = Draws(c.values, c.wholeList, c.mode, 400);
        std::vector<int32_t> outcomes;
        for (const auto& [value, times] : seen)
            outcomes.push_back(value);
        EXPECT_EQ(outcomes, c.outcomes) << c.what;
        const int ones = seen.count(1) != 0 ? seen.at(1) : 0;
        EXPECT_GE(ones, c.minOnes) << c.what;
        EXPECT_LE(ones, c.maxOnes) << c.what;
    }
}
}
