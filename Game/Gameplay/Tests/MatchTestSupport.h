#pragma once
// The small level of the ball spawner and match tests, on the virtual clock (0.25 s a frame): the
// registry and service objects, the match with its score keeper, the HUD, scoreboard, camera rig
// and marker, five inactive ball prefabs (types 0 to 4) in the prefab set and the spawner; then the
// match fixture with goals made in code, the actors' fixture with actors on turning bases, and the
// live balls' fixture whose prefabs are active and balls start whole (rigid body, sphere collider, state materials and
// state mark, the HUD's five icons) under the real physics without gravity. The balls the spawner
// makes go with the test.
#include <cmath>
#include <string>
#include <vector>
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorHitResolver.h"
#include "Game/Gameplay/Actors/ActorHitResolverSupport.h"
#include "Game/Gameplay/Actors/HitChanceSettings.h"
#include "Game/Gameplay/Actors/HitForceInput.h"
#include "Game/Gameplay/Actors/SwingTrigger.h"
#include "Game/Gameplay/Movers/DelayedAxisMove.h"
#include "Game/Gameplay/Movers/LoopSpinner.h"
#include "Game/Gameplay/Movers/NamedPathMover.h"
#include "Game/Gameplay/Movers/SwingBase.h"
#include "Game/Gameplay/Movers/Wobbler.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Balls/BallBoundsBox.h"
#include "Game/Gameplay/Balls/TiltRoller.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/Camera/CameraRigSupport.h"
#include "Game/Gameplay/Camera/CameraZone.h"
#include "Game/Gameplay/Camera/FollowCamera.h"
#include "Game/Gameplay/Camera/FollowStepResult.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/LevelEffects/ChildCounter.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/ObjectToggler.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/LevelProps/BallResetZone.h"
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/LevelProps/ChildRevealer.h"
#include "Game/Gameplay/LevelProps/CollectibleGroup.h"
#include "Game/Gameplay/LevelProps/CollectibleSpawner.h"
#include "Game/Gameplay/LevelProps/CollectionReward.h"
#include "Game/Gameplay/LevelProps/CollisionIgnorer.h"
#include "Game/Gameplay/LevelProps/ImpactSound.h"
#include "Game/Gameplay/LevelProps/KillZone.h"
#include "Game/Gameplay/LevelProps/LevelProps.h"
#include "Game/Gameplay/LevelProps/MarkerBehaviour.h"
#include "Game/Gameplay/LevelProps/ProfileBadge.h"
#include "Game/Gameplay/LevelProps/SpawnEntry.h"
#include "Game/Gameplay/Match/GoalTrigger.h"
#include "Game/Gameplay/Match/LightList.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/ParticlePlayer.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/Balls/PrefabPicker.h"
#include "Game/Gameplay/Balls/PrefabSet.h"
#include "Game/Gameplay/Balls/SlotPool.h"
#include "Game/Gameplay/VisualEffects/AnimationPose.h"
#include "Game/Gameplay/VisualEffects/AnimationSequence.h"
#include "Game/Gameplay/VisualEffects/AnimationStep.h"
#include "Game/Gameplay/VisualEffects/BehaviourGroup.h"
#include "Game/Gameplay/VisualEffects/EffectSequence.h"
#include "Game/Gameplay/VisualEffects/LightPulse.h"
#include "Game/Gameplay/VisualEffects/MaterialList.h"
#include "Game/Gameplay/VisualEffects/MaterialSwapper.h"
#include "Game/Gameplay/VisualEffects/ParticleGroup.h"
#include "Game/Gameplay/VisualEffects/PulseScaler.h"
#include "Game/Gameplay/VisualEffects/VisualEffects.h"
#include "Game/Gameplay/Tests/BallLooks.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Menus/CameraSliders/CameraSliderBase.h"
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LevelEnd/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelEnd/LevelLostScreen.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Menus/NoticeWidgets/BonusHudScreen.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgets.h"
#include "Game/Menus/NoticeWidgets/TextCounter.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Menus/NoticeWidgets/TipLinkCoroutine.h"
#include "Game/Menus/NoticeWidgets/TipNoticeDelay.h"
#include "Game/Menus/NoticeWidgets/TipNoticeScreen.h"
#include "Game/Menus/LevelHud/ScoreboardScreen.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/Tests/TextsTestSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include <gtest/gtest.h>

namespace MatchTestSupport
{
using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

class BallSpawnerTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        SetSceneName("Level-1-2");
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        ZGameObject* sound = Make(GameNames::SoundObjectName);
        sound->AddComponent<ZelkoEngine::AudioSource>();
        sound->AddComponent<SoundEffects>();
        // Without pieces or effects: the tie-break and special balls stop before their piece.
        Make(GameNames::EffectsObjectName);
        Make(GameNames::BreakerObjectName);
        Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        Make(GameNames::ResultsObjectName)->AddComponent<LevelResults>();
        // The level's screens read their captions from the texts when they start.
        m_TextAssets.Fill(Make(GameNames::TextsObjectName)->AddComponent<LocalizedTexts>(), {}, {});
        ZGameObject* match = Make(GameNames::MatchObjectName);
        m_Match = match->AddComponent<MatchController>();
        m_Score = match->AddComponent<ScoreKeeper>();
        // The results screen and the scoreboard only keep what the match hands them here: they
        // would start as their scenes' screens, with overlay, themes and skins.
        Make(GameNames::GoalDisplayObjectNameA)->AddComponent<LevelResultScreen>()->set_enabled(false);
        Make(GameNames::GoalDisplayObjectNameB)->AddComponent<PointsDisplay>();
        Make(GameNames::GoalCounterObjectName)->AddComponent<GoalCounter>();
        Make(GameNames::TagScannerObjectName)->AddComponent<TagScanner>();
        Make(GameNames::CameraHelperObjectName)->AddComponent<CameraHeightSlider>();
        m_Rig = Make(GameNames::CameraRigObjectName)->AddComponent<CameraRig>();
        m_Hud = Make(GameNames::HudObjectName)->AddComponent<LevelHud>();
        m_Hud->layout0 = m_Hud->layout1 = m_Hud->layout2 = m_Hud->layout3 = HudLayout();
        m_Board = Make(GameNames::ScoreDisplayObjectName)->AddComponent<ScoreboardScreen>();
        m_Board->set_enabled(false);
        m_Notice = Make(GameNames::SpawnerDisplayObjectName)->AddComponent<TimedNoticeScreen>();
        ZGameObject* marker = Make(GameNames::MarkerObjectNameA);
        m_Light = marker->AddComponent<ZelkoEngine::Light>();
        m_Light->set_color({1, 1, 1, 1});
        m_Pulse = marker->AddComponent<LightPulse>();
        Make(GameNames::StartPointObjectName)->get_transform()->set_position({0, 1, -9});

        m_Skin = BallLooks::NewSkin();
        // Ball prefabs of types 0 to 4, kept inactive: their clones are counted, not simulated.
        ZGameObject* prefabSet = Make("Prefabs", GameNames::PrefabSetTag);
        m_Prefabs = prefabSet->AddComponent<PrefabSet>();
        m_Prefabs->prefabs = static_cast<ManagedArrayOf<ZGameObject*>*>(NewManagedArray(&ZGameObject::s_ManagedClass, 5));
        for (int type = 0; type < 5; ++type)
        {
            ZGameObject* prefab = Make(("Prefab" + std::to_string(type)).c_str());
            prefab->SetActive(false);
            BallBody* body = prefab->AddComponent<BallBody>();
            body->kind = type;
            BallLooks::Dress(prefab, body, m_Skin);
            m_Prefabs->prefabs->At<ZGameObject*>(type) = prefab;
        }
        m_Prefabs->typeValues = Values({3, 0});
        m_Spawner = Make(GameNames::SpawnerObjectName)->AddComponent<BallSpawner>();
        ASSERT_NE(m_Spawner, nullptr);
        // No balls until a test starts the level: the goal counter's target counts none, and the
        // spawner starts with the level.
        m_Spawner->ballSequence = Values(std::vector<int32_t>());
        m_Spawner->set_enabled(false);
    }

    void TearDown() override
    {
        // The balls the spawner made go with the test's objects, and so do the ones it handed
        // back whose destruction waits for the end of a frame the test did not run.
        for (ZGameObject* ball : Balls())
            Destroy(ball);
        for (int left = 64; left > 0; --left)
        {
            ZelkoEngine::GameObject* ball = ZelkoEngine::GameObject::Find(Text(GameNames::BallName));
            if (!ZelkoEngine::Object::op_Implicit(ball))
                break;
            Destroy(ball);
        }
        ServicesTest::TearDown();
        DestroyObjectImmediately(m_Skin);
    }

    // The HUD's six descriptors, each a plain 64 x 64 rectangle.
    static LevelHud::Layout* HudLayout()
    {
        auto* layout = static_cast<LevelHud::Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, LevelHud::kSlotCount));
        for (int32_t slot = 0; slot < LevelHud::kSlotCount; ++slot)
        {
            auto* spec = static_cast<GuiRectSpec*>(AllocateManagedObject(&GuiRectSpec::s_ManagedClass));
            spec->width = 64.0f;
            spec->height = 64.0f;
            spec->margins = static_cast<GuiMargins*>(AllocateManagedObject(&GuiMargins::s_ManagedClass));
            spec->pivot = static_cast<GuiAlignment*>(AllocateManagedObject(&GuiAlignment::s_ManagedClass));
            spec->anchor = static_cast<GuiAlignment*>(AllocateManagedObject(&GuiAlignment::s_ManagedClass));
            layout->At<GuiRectSpec*>(slot) = spec;
        }
        return layout;
    }

    static ManagedArrayOf<int32_t>* Values(const std::vector<int32_t>& values)
    {
        auto* array = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), int32_t(values.size())));
        int32_t i = 0;
        for (int32_t value : values)
            array->At<int32_t>(i++) = value;
        return array;
    }

    // Runs frames of the virtual clock until the seconds have passed.
    void Wait(float seconds) { Frame(int(seconds / 0.25f + 0.5f)); }

    // Starts the level with the sequence and waits for the first ball: the intro's time
    // (the rig's default 3 s, here without a path) and 3.5 s more.
    void StartLevel(std::initializer_list<int32_t> sequence)
    {
        m_Spawner->ballSequence = Values(std::vector<int32_t>(sequence));
        StartLevel(sequence.size());
    }

    void StartLevel(size_t length)
    {
        m_Spawner->set_enabled(true);
        Frame();
        // As the HUD's first drawing does: the descriptors in use, which the meter resizes.
        for (int32_t slot = 0; slot < LevelHud::kSlotCount; ++slot)
            m_Hud->inUse->At<GuiRectSpec*>(slot) = m_Hud->layout0->At<GuiRectSpec*>(slot);
        ASSERT_EQ(m_Spawner->firstSpawnDelay, 6.5f);
        ASSERT_EQ(m_Hud->ballCount, int(length));
        Wait(6.0f);
        ASSERT_EQ(m_Spawner->GetBallCount(), 0) << "not before the delay";
        Wait(0.75f);
    }

    std::vector<ZGameObject*> Balls()
    {
        std::vector<ZGameObject*> out;
        if (m_Spawner != nullptr && ZelkoEngine::Object::op_Implicit(m_Spawner) && m_Spawner->balls != nullptr)
            for (int32_t i = 0; i < m_Spawner->balls->Count(); ++i)
                out.push_back(m_Spawner->balls->Get(i));
        return out;
    }

    std::vector<int> Kinds()
    {
        std::vector<int> kinds;
        for (ZGameObject* ball : Balls())
            kinds.push_back(ball->GetComponent<BallBody>()->GetKind());
        return kinds;
    }

    // The first ball leaves play through a goal of the side, as the goal trigger does it.
    void Score(char side)
    {
        ASSERT_GT(m_Spawner->GetBallCount(), 0);
        (side == 'A' ? m_Score->scoreA : m_Score->scoreB) += 1;
        m_Hud->SubtractFromBallCount(1);
        m_Spawner->Remove(m_Spawner->GetFirstBall());
        m_Spawner->StartCoroutine(Text(GameNames::CheckRemainingMessage));
    }

    TextsTestSupport::TextAssets m_TextAssets;
    MatchController* m_Match = nullptr;
    ScoreKeeper* m_Score = nullptr;
    ScoreboardScreen* m_Board = nullptr;
    ::Material* m_Skin = nullptr;
    CameraRig* m_Rig = nullptr;
    LevelHud* m_Hud = nullptr;
    TimedNoticeScreen* m_Notice = nullptr;
    LightPulse* m_Pulse = nullptr;
    ZelkoEngine::Light* m_Light = nullptr;
    PrefabSet* m_Prefabs = nullptr;
    BallSpawner* m_Spawner = nullptr;
};

// The match over the same small level: the score keeper, the goals and their lights, pause and
// resume, the first ending deciding the level, the ball's roll and its single respawn request.
class MatchTest : public BallSpawnerTest
{
protected:
    // A goal of the side with that many lights, its references set as its start sets them (its
    // own start stops at the theme, which this level lacks).
    GoalTrigger* MakeGoal(int32_t side, int lights)
    {
        ZGameObject* holder = Make("Goal");
        GoalTrigger* goal = holder->AddComponent<GoalTrigger>();
        Frame();
        goal->side = side;
        goal->lights = static_cast<LightList*>(AllocateManagedObject(&LightList::s_ManagedClass));
        for (int i = 0; i < lights; ++i)
            ManagedListAdd<ZelkoEngine::Light*>(goal->lights, Make("Lamp")->AddComponent<ZelkoEngine::Light>());
        goal->sound = m_Spawner->sounds;
        goal->hud = m_Hud;
        goal->spawner = m_Spawner;
        goal->matchObject = m_Match->get_gameObject();
        return goal;
    }

    struct Change
    {
        float at;
        std::string lights;
    };

    // The goal's lights now and at every change over the seconds, in frames of 0.05 s.
    std::vector<Change> Trace(GoalTrigger* goal, float seconds)
    {
        std::vector<Change> changes{{0.0f, Lights(goal)}};
        for (int frame = 1; frame <= int(seconds / 0.05f); ++frame)
        {
            m_Time.RunScriptFrames(1, 0.05);
            const std::string now = Lights(goal);
            if (now != changes.back().lights)
                changes.push_back({frame * 0.05f, now});
        }
        return changes;
    }

    // A sphere collider 1 unit wide on the object.
    static ZelkoEngine::Collider* AddSphere(ZGameObject* object)
    {
        Zelko::Component* added =
            AddComponentByName(*static_cast<::GameObject*>(object->GetNativePointer()), "SphereCollider", nullptr);
        return static_cast<ZelkoEngine::Collider*>(GetOrCreateScriptingWrapper(added));
    }

    static std::string Lights(GoalTrigger* goal)
    {
        std::string on;
        for (int32_t i = 0; i < goal->LightCount(); ++i)
            on += goal->LightAt(i)->get_enabled() ? '1' : '0';
        return on;
    }
};

class MatchActorsTest : public MatchTest
{
protected:
    // An actor of the side standing on its turning base, with its animation and sound source.
    ActorController* MakeActor(int32_t side)
    {
        ZGameObject* base = Make("Base");
        base->AddComponent<SwingBase>();
        ZGameObject* actor = Make("Actor", GameNames::ActorTag);
        actor->get_transform()->SetParent(base->get_transform());
        AddComponentByName(*static_cast<::GameObject*>(actor->GetNativePointer()), "Animation", nullptr);
        actor->AddComponent<ZelkoEngine::AudioSource>();
        ActorController* controller = actor->AddComponent<ActorController>();
        controller->side = side;
        return controller;
    }
};

class LiveBallTest : public MatchActorsTest
{
protected:
    void SetUp() override
    {
        MatchActorsTest::SetUp();
        // The scripts' test program has no physics of its own: the fixture's bodies get one.
        if (GetPhysicsManager() == nullptr)
        {
            m_OwnPhysics = CreateObject<PhysicsManager>();
            SetManagerInTable(kPhysicsManagerSlot, m_OwnPhysics);
        }
        GetPhysicsManager()->SetGravity(Vector3f(0, 0, 0));
        m_Hud->icons = static_cast<ManagedArrayOf<ZelkoEngine::Texture*>*>(NewManagedArray(&ZelkoEngine::Texture::s_ManagedClass, 5));
        for (int32_t icon = 0; icon < 5; ++icon)
        {
            Texture2D* texture = CreateObject<Texture2D>();
            ASSERT_TRUE(texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
            m_Assets.push_back(texture);
            m_Hud->icons->At<ZelkoEngine::Texture*>(icon) = static_cast<ZelkoEngine::Texture*>(GetOrCreateScriptingWrapper(texture));
        }
        for (int32_t state = 0; state < 5; ++state)
        {
            ::Material* material = CreateObject<::Material>();
            material->SetName(("State" + std::to_string(state + 1)).c_str());
            m_Assets.push_back(material);
            m_StateMaterials[state] = static_cast<ZelkoEngine::Material*>(GetOrCreateScriptingWrapper(material));
        }
        // The roll clip every ball's audio source plays at an impact.
        m_Sounds = ZGameObject::Find(Text(GameNames::SoundObjectName))->GetComponent<SoundEffects>();
        m_Sounds->rollClip = NewPlayableClip();
        for (int32_t type = 0; type < 5; ++type)
        {
            ZGameObject* prefab = m_Prefabs->prefabs->At<ZGameObject*>(type);
            AddComponentsByName(*static_cast<::GameObject*>(prefab->GetNativePointer()), "Rigidbody", "SphereCollider", nullptr);
            ZGameObject* mark = Make("StateMark");
            mark->get_transform()->SetParent(prefab->get_transform());
            prefab->AddComponent<ZelkoEngine::AudioSource>();
            BallBody* body = prefab->GetComponent<BallBody>();
            body->stateObject = mark;
            body->stateMaterial1 = m_StateMaterials[0];
            body->stateMaterial2 = m_StateMaterials[1];
            body->stateMaterial3 = m_StateMaterials[2];
            body->stateMaterial4 = m_StateMaterials[3];
            body->stateMaterial5 = m_StateMaterials[4];
            // Active prefabs make active balls; they stand far off the level themselves.
            prefab->get_transform()->set_position({100.0f + 10.0f * float(type), 0.0f, 0.0f});
            prefab->SetActive(true);
        }
    }

    void TearDown() override
    {
        GetPhysicsManager()->SetGravity(Vector3f(0, -9.81f, 0));
        MatchActorsTest::TearDown();
        for (::Object* asset : m_Assets)
            DestroyObjectImmediately(asset);
        if (m_OwnPhysics != nullptr)
        {
            SetManagerInTable(kPhysicsManagerSlot, nullptr);
            DeleteObject(m_OwnPhysics);
        }
    }

    // The level started, and its first ball too.
    void StartLive(std::initializer_list<int32_t> sequence)
    {
        StartLevel(sequence);
        Frame();
    }

    BallBody* FirstBody()
    {
        ZGameObject* ball = m_Spawner->GetFirstBall();
        return ball != nullptr ? ball->GetComponent<BallBody>() : nullptr;
    }

    // Runs frames of 0.05 s until the seconds have passed.
    void RunFor(float seconds) { m_Time.RunScriptFrames(int(seconds / 0.05f + 0.5f), 0.05); }

    SoundEffects* m_Sounds = nullptr;
    ZelkoEngine::Material* m_StateMaterials[5] = {};
    std::vector<::Object*> m_Assets;
    PhysicsManager* m_OwnPhysics = nullptr;
};
}
