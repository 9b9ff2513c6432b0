// The effect spawner: a placed effect stands at the point with the spawner's turn, bursts its
// particles and goes after the effect lifetime; the two rate-limited kinds share one cooldown.
#include "Game/Gameplay/LevelEffects/ChildCounter.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/ObjectToggler.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace PropsTestSupport;

namespace
{
class EffectSpawnerTest : public PropsTest
{
protected:
    // An effect prefab whose particle system bursts six short-lived particles.
    ZGameObject* Spark(const char* name)
    {
        ZGameObject* prefab = Make(name);
        AddComponentsByName(*Native(prefab), "ParticleSystem", nullptr);
        ::ParticleSystem* system = Native(prefab)->QueryComponent<::ParticleSystem>();
        system->SetBurstCount(6);
        system->SetRateOverTime(0.0f);
        system->SetStartLifetime(0.4f);
        // Born at the emitter's origin: the shape's own placement is tested with the particle system.
        system->GetModules().shape.enabled = false;
        return prefab;
    }

    static ::GameObject* Native(ZGameObject* object) { return static_cast<::GameObject*>(object->GetNativePointer()); }

    // A script frame and the player loop's particle step after it, which the scripts' frame pump
    // leaves out.
    void FrameWithParticles(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            ::ParticleSystem::StepAll(0.25f);
        }
    }

    static ZGameObject* Clone(const char* prefabName)
    {
        return ZGameObject::Find(ServicesTestSupport::Text((std::string(prefabName) + "(Clone)").c_str()));
    }
};

TEST_F(EffectSpawnerTest, APlacedEffectBurstsItsParticlesAtThePointAndGoesAfterTheLifetime)
{
    m_Effects->effectPrefab1 = Spark("Spark");
    m_Effects->get_transform()->set_rotation(ZelkoEngine::Quaternion{0.0f, 0.70710677f, 0.0f, 0.70710677f});
    m_Effects->SpawnEffect1(1.0f, 2.0f, 3.0f);
    ZGameObject* effect = Clone("Spark");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->get_transform()->get_position().z, 3.0f);
    EXPECT_NEAR(effect->get_transform()->get_rotation().y, 0.70710677f, 1e-6f) << "the spawner's turn";
    ::ParticleSystem* system = Native(effect)->QueryComponent<::ParticleSystem>();
    EXPECT_TRUE(system->IsPlaying()) << "the effect plays as it appears";
    // The burst fires in the first step, at the emitter's origin in its own space.
    ::ParticleSystem::StepAll(0.01f);
    ASSERT_EQ(system->GetParticleCount(), 6);
    EXPECT_EQ(system->GetState().localToWorld.Get(1, 3), 2.0f);
    EXPECT_NEAR(system->GetParticle(0).position.y, 0.0f, 1e-4f);
    FrameWithParticles(2);
    EXPECT_EQ(system->GetParticleCount(), 0) << "the particles live their 0.4 s";
    Frame(6);
    EXPECT_NE(Clone("Spark"), nullptr) << "2 s after";
    Frame(5);
    EXPECT_EQ(Clone("Spark"), nullptr) << "gone after the effect lifetime of 3 s";
}

TEST_F(EffectSpawnerTest, TheTwoLimitedKindsShareOneCooldown)
{
    m_Effects->limitedPrefab1 = Spark("Hit");
    m_Effects->limitedPrefab2 = Spark("AltHit");
    m_Effects->SpawnLimited1(0, 0, 0);
    m_Effects->SpawnLimited2(0, 0, 0);
    EXPECT_NE(Clone("Hit"), nullptr);
    EXPECT_EQ(Clone("AltHit"), nullptr) << "the second within the second places nothing";
    Frame(2);
    m_Effects->SpawnLimited2(0, 0, 0);
    EXPECT_EQ(Clone("AltHit"), nullptr) << "0.5 s after";
    Frame(4);
    m_Effects->SpawnLimited2(0, 0, 0);
    EXPECT_NE(Clone("AltHit"), nullptr) << "the cooldown of 1 s is over";
}
}
