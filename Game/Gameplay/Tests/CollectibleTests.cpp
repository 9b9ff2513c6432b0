// Pickups hit by balls, through the engine's collision message (which carries the managed
// collision made from the contact record): a hit of 10 or more, or any hit
// by a lit ball (state 1), collects the pickup for 10 points with the small effect, above 15
// with the big one; softer hits and other bodies leave it.
#include <cstring>
#include <string>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Gameplay/Tests/CollisionMessage.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace
{
class CollectibleTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        ZGameObject* sound = Make(GameNames::SoundObjectName);
        sound->AddComponent<ZelkoEngine::AudioSource>();
        m_Effects = Make(GameNames::EffectsObjectName)->AddComponent<EffectSpawner>();
        m_Effects->effectPrefab1 = Make("BigEffect");
        m_Effects->effectPrefab2 = Make("SmallEffect");
        m_Points = Make(GameNames::GoalCounterObjectName)->AddComponent<GoalCounter>();
        m_Points->pointsDisplay = Make(GameNames::GoalDisplayObjectNameB)->AddComponent<PointsDisplay>();
        m_Points->resultScreen = Make(GameNames::GoalDisplayObjectNameA)->AddComponent<LevelResultScreen>();
        // Only a sink of points with its displays given: neither looks up a level's services.
        m_Points->set_enabled(false);
        m_Points->resultScreen->set_enabled(false);
        m_Scanner = Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>();
        m_Pickup = Make("Pickup", GameNames::PropATag)->AddComponent<Collectible>();
        m_Pickup->effects = m_Effects;
        m_Pickup->points = m_Points;
        m_Pickup->scanner = m_Scanner;
        m_Pickup->sounds = sound->AddComponent<SoundEffects>();
        ASSERT_NE(m_Pickup->sounds, nullptr);
    }

    void TearDown() override
    {
        for (const char* name : {"BigEffect(Clone)", "SmallEffect(Clone)"})
            while (ZGameObject* clone = ZGameObject::Find(Text(name)))
                Destroy(clone);
        ServicesTest::TearDown();
    }

    // A body of the name with a rigid body of mass 1 (the collision names the body's object).
    ZGameObject* Body(const char* name)
    {
        ZGameObject* body = Make(name);
        AddComponentsByName(*static_cast<::GameObject*>(body->GetNativePointer()), "Rigidbody", nullptr);
        return body;
    }

    // The pickup hit by the body moving down at the speed onto the pickup's upward normal.
    void Hit(ZGameObject* body, float speed)
    {
        GameplayTestSupport::SendCollisionEnter(m_Pickup->get_gameObject(), body, Vector3f(0, speed, 0), Vector3f(0, 1, 0));
    }

    EffectSpawner* m_Effects = nullptr;
    GoalCounter* m_Points = nullptr;
    TagScanner* m_Scanner = nullptr;
    Collectible* m_Pickup = nullptr;
};

TEST_F(CollectibleTest, HardOrLitBallHitsCollectThePickupForTenPointsWithTheEffectOfTheirStrength)
{
    struct Case
    {
        const char* body;
        int state;
        float speed;
        const char* effect; // null when the pickup stays
    };
    const Case cases[] = {
        {GameNames::BallName, 0, 10.0f, "SmallEffect(Clone)"},
        {GameNames::BallName, 0, 15.0f, "SmallEffect(Clone)"},
        {GameNames::BallName, 0, 15.5f, "BigEffect(Clone)"},
        {GameNames::BallName, 0, 9.9f, nullptr},
        {GameNames::BallName, 1, 2.0f, "SmallEffect(Clone)"},
        {"Crate", 0, 30.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.body) + " state " + std::to_string(c.state) + " at " + std::to_string(c.speed));
        TearDown();
        SetUp();
        ZGameObject* body = Body(c.body);
        if (std::strcmp(c.body, GameNames::BallName) == 0)
            body->AddComponent<BallBody>()->state = c.state;
        Hit(body, c.speed);
        EXPECT_EQ(m_Points->GetPoints(), c.effect != nullptr ? 10 : 0);
        EXPECT_EQ(m_Scanner->GetCount(), c.effect != nullptr ? 1 : 0);
        for (const char* effect : {"BigEffect(Clone)", "SmallEffect(Clone)"})
            EXPECT_EQ(ZGameObject::Find(Text(effect)) != nullptr, c.effect != nullptr && std::strcmp(effect, c.effect) == 0) << effect;
    }
}
}
