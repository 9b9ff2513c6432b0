// The one-time discovery pickups: a ball takes the pickup, its unlock flag is set and saved and
// the pickup goes; a pickup whose flag is already set is gone at start.
#include "Game/Gameplay/Pickups.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SaveRecords.h"

using namespace PropsTestSupport;

namespace
{
class PickupsTest : public PropsTest
{
protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        m_Progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
    }

    UnlockFlagPickup* Pickup(const char* name, int32_t flag)
    {
        ZGameObject* object = Trigger(name);
        UnlockFlagPickup* pickup = object->AddComponent<UnlockFlagPickup>();
        pickup->flagIndex = flag;
        return pickup;
    }

    ProgressFacade* m_Progress = nullptr;
};
}

TEST_F(PickupsTest, ABallTakesAnUnlockPickupOnceAndItsFlagIsSaved)
{
    constexpr int32_t kFlag = 20;
    if (m_Progress->GetUnlockFlags()->Flags->At<bool>(kFlag))
        GTEST_SKIP() << "the store kept the flag of an earlier run";
    UnlockFlagPickup* pickup = Pickup("UnlockPickup", kFlag);
    ZGameObject* ball = Body(GameNames::BallName, GameNames::BallTag);
    ZGameObject* crate = Body("Crate");
    Frame();
    EXPECT_EQ(CountNamed("UnlockPickup"), 1);

    Enter(pickup->get_gameObject(), crate);
    Frame();
    EXPECT_EQ(CountNamed("UnlockPickup"), 1) << "only balls take it";
    Enter(pickup->get_gameObject(), ball);
    Frame();
    EXPECT_EQ(CountNamed("UnlockPickup"), 0);
    EXPECT_TRUE(m_Progress->GetUnlockFlags()->Flags->At<bool>(kFlag));
    EXPECT_TRUE(SaveManager::LoadUnlockFlags()->Flags->At<bool>(kFlag)) << "saved at once";

    Pickup("UnlockPickupAgain", kFlag);
    Frame(2);
    EXPECT_EQ(CountNamed("UnlockPickupAgain"), 0) << "a taken pickup never comes back";
}
