// Explosive pieces: a boosted ball hitting with a strength of 15 or more, or any actor, ignites
// the piece and arms its fuse zone; the breaker's fuse ignites a piece fuseDelay seconds after it
// was made, and does nothing when the piece is gone or has lost its ball by then. The bonus
// prize's breaker: revealed, the prize readies, lights and throws it 2 s later, and its
// detonation pays the prize for its count instead of making balls.
#include <string>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/ExplosiveBallVariant.h"
#include "Game/Gameplay/Explosives/ExplosiveFuseZone.h"
#include "Game/Gameplay/Explosives/FuseKey.h"
#include "Game/Gameplay/Explosives/ExplosiveBreaker.h"
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Match/GoalTrigger.h"
#include "Game/Gameplay/Match/LightList.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/ParticlePlayer.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/Balls/PrefabPicker.h"
#include "Game/Gameplay/Tests/CollisionMessage.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/Tests/TextsTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace ExplosiveTests
{
// Counts the prize's done messages.
struct PrizeListener : ZelkoEngine::MonoBehaviour
{
    int32_t heard;
    // The prize is given the object, not this type, so the method is found by its name and must
    // stay registered in the class block below.
    void OnPrizeAwarded() { heard += 1; }
    ZELKO_MANAGED_CLASS();
};
}

using ExplosiveTests::PrizeListener;

ZELKO_BEGIN_MANAGED_CLASS(PrizeListener, "Assembly-CSharp.dll", "ExplosiveTests", "PrizeListener", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(heard, kManagedFieldPublic)
    ZELKO_METHOD(OnPrizeAwarded, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// The fixture supplies the named objects around the explosive pieces, with sounds, a piece source,
// a screen and a breaker. Pieces themselves are built by each test or by the derived fixture.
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
        // This object carries no component of its own; it is there to be found by name.
        Make(GameNames::MatchObjectName);
        Make(GameNames::PieceSourceObjectName)->AddComponent<PrefabPicker>();
        Make(GameNames::BreakerScreenObjectName)->AddComponent<ExplosiveBallHud>();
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
        // The ball is parented before the fuse zone because it has to be the root's first child.
        ball->get_transform()->SetParent(root->get_transform());
        ZGameObject* zoneObject = Make("FuseZone");
        zoneObject->get_transform()->SetParent(root->get_transform());
        ExplosiveBall* piece = ball->AddComponent<ExplosiveBall>();
        piece->sounds = m_Sounds;
        piece->fuseZone = zoneObject->AddComponent<ExplosiveFuseZone>();
        // Ball and zone refer to each other: a lit ball arms its zone, and the zone knows which
        // ball it belongs to. They are siblings, so destroying the ball leaves the zone in place.
        piece->fuseZone->ball = piece;
        return piece;
    }

    SoundEffects* m_Sounds = nullptr;
    PieceBreaker* m_Breaker = nullptr;
};

// A level's end with its bonus prize: the hint builder over the saved progress, the camera rig
// (held disabled: only the prize turns it) and the prize's breaker, a paying piece whose key
// object sits in its fuse zone.
class BonusPrizeTest : public ExplosiveTest
{
protected:
    // Unlike the pieces of MakePiece, this one is active and takes part in frames. All links
    // between prize, breaker, zone and key are set before the closing Frame, so that each Start
    // finds them.
    void SetUp() override
    {
        ExplosiveTest::SetUp();
        // The scripts' test program runs without a physics scene of its own: the thrown breaker
        // gets one for the test.
        if (GetPhysicsManager() == nullptr)
        {
            m_OwnPhysics = CreateObject<PhysicsManager>();
            // Putting the manager into the table is what makes GetPhysicsManager return it, both
            // to the engine and to the tests.
            SetManagerInTable(kPhysicsManagerSlot, m_OwnPhysics);
        }
        Make(GameNames::SpawnerObjectName);
        Make("PrefabSet", GameNames::PrefabSetTag);
        m_Facade = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        m_Texts.Fill(Make(GameNames::TextsObjectName)->AddComponent<LocalizedTexts>(), {}, {});
        m_Hints = Make(GameNames::HintsObjectName)->AddComponent<HintBuilder>();
        // This is the base of the payouts: 25 a unit for outcome 0, and 25 / 2 = 12 for outcome 1.
        m_Hints->rewardAmount = 25;
        m_Rig = Make(GameNames::CameraRigObjectName)->AddComponent<CameraRig>();
        m_Rig->set_enabled(false);
        m_Notified = Make("PrizeNotice")->AddComponent<PrizeListener>();
        m_Prize = Make(GameNames::BonusPrizeObjectName)->AddComponent<BonusPrize>();
        m_Prize->prizeObject = Make("PrizeTarget");
        // Hidden at first, so that its being active later can be put down to the reveal.
        m_Prize->prizeObject->SetActive(false);
        m_Prize->notifyObject = m_Notified->get_gameObject();

        m_Piece = Make(GameNames::PieceName);
        ZGameObject* ball = Make("PrizeBreaker");
        AddComponentsByName(*Native(ball), "Rigidbody", "ParticleSystem", "AudioSource", nullptr);
        // Without gravity, the body's vertical speed after one step comes from the throw alone.
        Native(ball)->QueryComponent<::Rigidbody>()->SetUseGravity(false);
        ball->get_transform()->SetParent(m_Piece->get_transform());
        ZGameObject* zone = Make("FuseZone");
        zone->get_transform()->SetParent(m_Piece->get_transform());
        m_Key = Make("Key", GameNames::PropFTag);
        // The key hangs under a holder, and the next line parents that holder to the piece, giving
        // piece, holder, key. The key therefore goes when the piece is destroyed.
        m_Key->get_transform()->SetParent(Make("KeyHolder")->get_transform());
        m_Key->get_transform()->get_parent()->SetParent(m_Piece->get_transform());
        m_Key->AddComponent<FuseKey>()->count = 3;
        // The zone's trigger message takes a collider, so the key needs one to be passed to it.
        AddComponentsByName(*Native(m_Key), "SphereCollider", nullptr);
        m_Breaker = ball->AddComponent<ExplosiveBallVariant>();
        m_Breaker->sounds = m_Sounds;
        m_Breaker->owner = nullptr; // a paying piece needs no owner
        m_Breaker->fuseZone = zone->AddComponent<ExplosiveFuseZone>();
        m_Breaker->fuseZone->ball = m_Breaker;
        // The breaker pays through the prize and the prize throws the breaker, so each needs a
        // reference to the other.
        m_Breaker->reward = m_Prize;
        m_Breaker->blastParticles = ball->GetComponent<ZelkoEngine::ParticleSystem>();
        m_Prize->breaker = m_Breaker;
        Frame(); // every Start runs
    }

    // The base TearDown runs first, while the physics manager still exists for the scene's bodies.
    // The table entry is then cleared before the manager is deleted, so that no lookup returns a
    // deleted object. A manager that was there before the test is left alone.
    void TearDown() override
    {
        ExplosiveTest::TearDown();
        if (m_OwnPhysics != nullptr)
        {
            SetManagerInTable(kPhysicsManagerSlot, nullptr);
            DeleteObject(m_OwnPhysics);
        }
    }

    static ::GameObject* Native(ZGameObject* object) { return static_cast<::GameObject*>(object->GetNativePointer()); }

    int32_t Balance() { return m_Facade->GetProgressFlags()->Balance; }

    // Stays null when a physics manager already existed; otherwise the fixture owns it and deletes
    // it in TearDown.
    PhysicsManager* m_OwnPhysics = nullptr;
    TextsTestSupport::TextAssets m_Texts;
    ProgressFacade* m_Facade = nullptr;
    HintBuilder* m_Hints = nullptr;
    CameraRig* m_Rig = nullptr;
    PrizeListener* m_Notified = nullptr;
    BonusPrize* m_Prize = nullptr;
    ZGameObject* m_Piece = nullptr;
    ZGameObject* m_Key = nullptr;
    // Hides the base fixture's m_Breaker, which is a PieceBreaker. In this fixture and its tests
    // the name means the prize's explosive piece.
    ExplosiveBallVariant* m_Breaker = nullptr;
};

TEST_F(BonusPrizeTest, TheRevealShowsThePrizeTurnsTheCameraAndThrowsTheLitBreakerTwoSecondsLater)
{
    EXPECT_EQ(m_Breaker->launchLiftMin, 70.0f) << "the variant's own throw";
    EXPECT_EQ(m_Breaker->launchSpinMax, 700.0f);
    EXPECT_EQ(m_Breaker->liftMin, 80.0f) << "and the piece's kick beside it";
    // A state other than 0, so that the 0 expected below must come from the reveal.
    m_Rig->state = 5;
    m_Prize->Reveal(1);
    EXPECT_EQ(m_Prize->GetOutcome(), 1);
    EXPECT_TRUE(m_Prize->prizeObject->get_activeInHierarchy());
    EXPECT_EQ(m_Rig->target, m_Breaker->get_transform());
    EXPECT_EQ(m_Rig->GetState(), 0) << "the rig follows the breaker";
    ::Rigidbody* body = Native(m_Breaker->get_gameObject())->QueryComponent<::Rigidbody>();
    // A frame here lasts 0.25 s, so seven of them make 1.75 s, still short of the 2 s delay.
    Frame(7);
    EXPECT_FALSE(m_Breaker->IsLit()) << "1.75 s after";
    // Two more frames bring the time to 2.25 s. Stopping at 2 s exactly would leave the result to
    // the rounding at the boundary.
    Frame(2);
    EXPECT_TRUE(m_Breaker->IsLit());
    EXPECT_TRUE(m_Breaker->fuseZone->armed);
    EXPECT_EQ(m_Breaker->GetKind(), 1);
    // A force changes the velocity only when the physics steps, so one step of 0.02 s is run by
    // hand before reading it.
    GetPhysicsManager()->Simulate(0.02f);
    const Vector3f velocity = body->GetVelocity();
    // One force of 70 to 130 for one step on a body of mass 1, nothing sideways.
    EXPECT_GE(velocity.y, 70.0f * 0.02f - 1e-3f);
    // The lowest force gives 70 * 0.02 = 1.4 and the highest 130 * 0.02 = 2.6, with a small
    // allowance for rounding on both sides.
    EXPECT_LE(velocity.y, 130.0f * 0.02f + 1e-3f);
    EXPECT_EQ(velocity.x, 0.0f);
}

TEST_F(BonusPrizeTest, TheBreakerDetonatingAtTheTargetPaysCountTimesTheOutcomesUnitAndSpawnsNoBall)
{
    struct Case
    {
        int32_t outcome;
        int32_t unit;
    };
    // A base of 25: a lost level's unit is halved by integer division.
    const Case cases[] = {{0, 25}, {1, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outcome);
        // The outcome is set directly, so Award can be checked without a reveal and without
        // throwing the breaker.
        m_Prize->outcome = c.outcome;
        // Balance and count carry over from case to case, so each case compares with the values
        // just before its own award.
        const int32_t before = Balance();
        const int32_t heard = m_Notified->heard;
        m_Prize->Award(4);
        // Four units add 4 * 25 = 100 for outcome 0 and 4 * 12 = 48 for outcome 1.
        EXPECT_EQ(Balance(), before + 4 * c.unit);
        EXPECT_EQ(m_Notified->heard, heard + 1) << "the notify object hears of each award";
    }

    m_Prize->Reveal(1);
    Frame(9); // lit and thrown: the fuse runs while the key stays in the zone
    const int32_t before = Balance();
    const int32_t rewards = m_Facade->GetProgressFlags()->Rewards;
    LogCapture log;
    ASSERT_TRUE(m_Breaker->fuseZone->armed);
    // The fuse is set to its end, so that the next trigger message detonates the piece at once.
    // That message is sent by hand with the key's collider, as the physics would send it for a key
    // staying in the zone.
    m_Breaker->fuseZone->fuseLeft = 0.0f;
    m_Breaker->fuseZone->OnTriggerStay(m_Key->GetComponent<ZelkoEngine::Collider>());
    EXPECT_EQ(Balance(), before + 3 * 12) << "the key's count of 3 at the lost level's 12";
    // The reward counter goes up by one for the detonation, whatever the key's count.
    EXPECT_EQ(m_Facade->GetProgressFlags()->Rewards, rewards + 1);
    // Checked before the next frame, because the particle system sits on the piece and goes with
    // it.
    EXPECT_TRUE(Native(m_Breaker->get_gameObject())->QueryComponent<::ParticleSystem>()->IsPlaying()) << "the blast";
    // Two awards in the loop and one from the detonation make three.
    EXPECT_EQ(m_Notified->heard, 3);
    EXPECT_EQ(log.Text().find("Exception"), std::string::npos) << log.Text();
    Frame();
    // The pointer itself is still set; the conversion to bool is what tells that the object behind
    // it has been destroyed.
    EXPECT_FALSE(ZelkoEngine::Object::op_Implicit(m_Piece)) << "the piece is gone";
    EXPECT_EQ(ZelkoEngine::GameObject::Find(Text(GameNames::BallName)), nullptr) << "and no ball came in its place";
}

TEST_F(BonusPrizeTest, WhatTheRevealAndTheAwardNeedIsRequired)
{
    m_Prize->breaker = nullptr;
    // rfind with position 0 matches only at the start of the text, so the exception must be of
    // this type and not just mention it.
    EXPECT_EQ(RaisedBy([&] { m_Prize->Reveal(0); }).rfind("NullReferenceException", 0), 0u);
    m_Prize->notifyObject = nullptr;
    EXPECT_EQ(RaisedBy([&] { m_Prize->Award(1); }).rfind("NullReferenceException", 0), 0u);
    m_Breaker->reward = nullptr;
    EXPECT_EQ(RaisedBy([&] { m_Breaker->SetSpawnCountAndDetonate(2); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(ExplosiveTest, HardHitsOfBoostedBallsAndAnyActorTouchIgniteThePiece)
{
    struct Case
    {
        const char* what;
        const char* name;
        // Null leaves the body without a tag of its own.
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
        // Each case gets a new piece, since one lit by an earlier case would hide a hit that fails
        // to ignite.
        ExplosiveBall* piece = MakePiece(root);
        ZGameObject* body = Make(c.name, c.tag);
        AddComponentsByName(*static_cast<::GameObject*>(body->GetNativePointer()), "Rigidbody", nullptr);
        if (std::string(c.name) == GameNames::BallName)
            body->AddComponent<BallBody>()->boosted = c.boosted;
        // The body moves straight against the upward normal, so the whole speed counts as the
        // hit's strength: 15 reaches the threshold and 14.9 does not.
        GameplayTestSupport::SendCollisionEnter(piece->get_gameObject(), body, Vector3f(0, -c.speed, 0), Vector3f(0, 1, 0));
        EXPECT_EQ(piece->IsLit(), c.ignites);
        EXPECT_EQ(piece->fuseZone->armed, c.ignites) << "the fuse zone is armed with the piece";
    }
}

TEST_F(ExplosiveTest, TheFuseIgnitesThePieceAfterItsDelayUnlessThePieceIsGone)
{
    // One frame passes first, so that the breaker has started before its coroutines do.
    Frame();
    ZGameObject* kept = nullptr;
    ZGameObject* destroyed = nullptr;
    ZGameObject* emptied = nullptr;
    ExplosiveBall* keptBall = MakePiece(kept);
    MakePiece(destroyed);
    ExplosiveBall* emptiedBall = MakePiece(emptied);
    // The coroutine is started by name, once for each root, so three fuses run side by side, each
    // with its own piece.
    for (ZGameObject* piece : {kept, destroyed, emptied})
        m_Breaker->StartCoroutine(Text(GameNames::FuseMessage), piece);
    // Eleven frames of 0.25 s make 2.75 s; the two further down bring it to 3.25 s, past the
    // delay.
    Frame(11);
    EXPECT_FALSE(keptBall->IsLit()) << "2.75 s after";
    // Meanwhile one piece went whole, another detonated and lost its ball.
    Destroy(destroyed);
    // The root stays while its ball and zone go, which is the state a detonation leaves. The fuse
    // then finds a piece that exists but has nothing to light.
    Destroy(emptiedBall->get_gameObject());
    Destroy(emptiedBall->fuseZone->get_gameObject());
    // An exception inside a coroutine ends up in the log and does not reach the test, so the log
    // is captured while the fuses run out and searched afterwards.
    LogCapture log;
    Frame(2);
    EXPECT_TRUE(keptBall->IsLit());
    EXPECT_TRUE(keptBall->fuseZone->armed);
    EXPECT_EQ(log.Text().find("Exception"), std::string::npos) << log.Text();
}
}
