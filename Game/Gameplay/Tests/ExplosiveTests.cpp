// Explosive pieces: a boosted ball hitting with a strength of 15 or more, or any actor, ignites
// the piece and arms its fuse zone; the breaker's fuse ignites a piece fuseDelay seconds after it
// was made, and does nothing when the piece is gone or has lost its ball by then.
#include <string>
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Gameplay/PrefabSet.h"
#include "Game/Gameplay/Tests/CollisionMessage.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace
{
class ExplosiveTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        ZGameObject* sound = Make(GameNames::SoundObjectName);
        sound->AddComponent<ZelkoEngine::AudioSource>();
        m_Sounds = sound->AddComponent<SoundEffects>();
        Make(GameNames::MatchObjectName);
        Make(GameNames::PieceSourceObjectName)->AddComponent<PrefabPicker>();
        Make(GameNames::BreakerScreenObjectName)->AddComponent<ExplosiveIndicator>();
        m_Breaker = Make(GameNames::BreakerObjectName)->AddComponent<PieceBreaker>();
        ASSERT_NE(m_Breaker, nullptr);
    }

    // A piece as the prefabs make it: a root whose first child carries the explosive ball with
    // its rigid body, beside the fuse zone. Inactive, so that only the calls of the test reach it.
    ExplosiveBall* MakePiece(ZGameObject*& root)
    {
        root = Make(GameNames::PieceName);
        root->SetActive(false);
        ZGameObject* ball = Make("ExplosiveBall");
        AddComponentsByName(*static_cast<::GameObject*>(ball->GetNativePointer()), "Rigidbody", nullptr);
        ball->get_transform()->SetParent(root->get_transform());
        ZGameObject* zoneObject = Make("FuseZone");
        zoneObject->get_transform()->SetParent(root->get_transform());
        ExplosiveBall* piece = ball->AddComponent<ExplosiveBall>();
        piece->sounds = m_Sounds;
        piece->fuseZone = zoneObject->AddComponent<ExplosiveFuseZone>();
        piece->fuseZone->ball = piece;
        return piece;
    }

    SoundEffects* m_Sounds = nullptr;
    PieceBreaker* m_Breaker = nullptr;
};

TEST_F(ExplosiveTest, HardHitsOfBoostedBallsAndAnyActorTouchIgniteThePiece)
{
    struct Case
    {
        const char* what;
        const char* name;
        const char* tag;
        bool boosted;
        float speed;
        bool ignites;
    };
    const Case cases[] = {
        {"a boosted ball at the threshold", GameNames::BallName, nullptr, true, 15.0f, true},
        {"a boosted ball just below it", GameNames::BallName, nullptr, true, 14.9f, false},
        {"a plain ball however hard", GameNames::BallName, nullptr, false, 40.0f, false},
        {"an actor however soft", "Runner", GameNames::ActorTag, false, 0.5f, true},
        {"another body", "Crate", nullptr, false, 40.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZGameObject* root = nullptr;
        ExplosiveBall* piece = MakePiece(root);
        ZGameObject* body = Make(c.name, c.tag);
        AddComponentsByName(*static_cast<::GameObject*>(body->GetNativePointer()), "Rigidbody", nullptr);
        if (std::string(c.name) == GameNames::BallName)
            body->AddComponent<BallBody>()->boosted = c.boosted;
        GameplayTestSupport::SendCollisionEnter(piece->get_gameObject(), body, Vector3f(0, -c.speed, 0), Vector3f(0, 1, 0));
        EXPECT_EQ(piece->IsLit(), c.ignites);
        EXPECT_EQ(piece->fuseZone->armed, c.ignites) << "the fuse zone is armed with the piece";
    }
}

TEST_F(ExplosiveTest, TheFuseIgnitesThePieceAfterItsDelayUnlessThePieceIsGone)
{
    Frame();
    ZGameObject* kept = nullptr;
    ZGameObject* destroyed = nullptr;
    ZGameObject* emptied = nullptr;
    ExplosiveBall* keptBall = MakePiece(kept);
    MakePiece(destroyed);
    ExplosiveBall* emptiedBall = MakePiece(emptied);
    for (ZGameObject* piece : {kept, destroyed, emptied})
        m_Breaker->StartCoroutine(Text(GameNames::FuseMessage), piece);
    Frame(11);
    EXPECT_FALSE(keptBall->IsLit()) << "2.75 s after";
    // Meanwhile one piece went whole, another detonated and lost its ball.
    Destroy(destroyed);
    Destroy(emptiedBall->get_gameObject());
    Destroy(emptiedBall->fuseZone->get_gameObject());
    LogCapture log;
    Frame(2);
    EXPECT_TRUE(keptBall->IsLit());
    EXPECT_TRUE(keptBall->fuseZone->armed);
    EXPECT_EQ(log.Text().find("Exception"), std::string::npos) << log.Text();
}
}
