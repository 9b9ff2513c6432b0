#pragma once
// The fixture of the level-prop tests: the scene's registry, the sound object (an audio source
// and the sound effects), the effect spawner with one effect prefab per kind, the goal counter
// with its displays, bodies with rigid bodies and colliders made by name and tag, and the
// trigger and collision messages as the physics delivers them. Clones the props make are
// destroyed with the test.
#include <string>
#include "Game/Gameplay/LevelEffects/ChildCounter.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/ObjectToggler.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/Tests/CollisionMessage.h"
#include "Game/Menus/LevelEnd/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelEnd/LevelLostScreen.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

namespace PropsTestSupport
{
using ZGameObject = ZelkoEngine::GameObject;

// The physics scene the fixtures' colliders and bodies need: the scripts' test program starts the
// physics kit without a scene of its own, so a fixture that finds none makes one for the test.
class PhysicsSceneForTest
{
public:
    void Begin()
    {
        if (GetPhysicsManager() != nullptr)
            return;
        m_Own = CreateObject<PhysicsManager>();
        SetManagerInTable(kPhysicsManagerSlot, m_Own);
    }

    void End()
    {
        if (m_Own == nullptr)
            return;
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Own);
        m_Own = nullptr;
    }

private:
    PhysicsManager* m_Own = nullptr;
};

class PropsTest : public ServicesTestSupport::ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_PhysicsScene.Begin();
        m_Registry = Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        ZGameObject* sound = Make(GameNames::SoundObjectName);
        sound->AddComponent<ZelkoEngine::AudioSource>();
        m_Sounds = sound->AddComponent<SoundEffects>();
        m_Effects = Make(GameNames::EffectsObjectName)->AddComponent<EffectSpawner>();
        m_Effects->effectPrefab3 = Make("PropEffect");
        m_Points = Make(GameNames::GoalCounterObjectName)->AddComponent<GoalCounter>();
        m_Points->pointsDisplay = Make(GameNames::GoalDisplayObjectNameB)->AddComponent<PointsDisplay>();
        m_Points->resultScreen = Make(GameNames::GoalDisplayObjectNameA)->AddComponent<LevelResultScreen>();
        // Only a sink of points with its displays given: neither looks up a level's services.
        m_Points->set_enabled(false);
        m_Points->resultScreen->set_enabled(false);
        m_Physics = GetPhysicsManager();
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->SetGravity(Vector3f(0, 0, 0));
        // After the clocks restart, one frame is held and the next is a nominal step: the
        // tests' frames are all of 0.25 s.
        Frame(3);
    }

    void TearDown() override
    {
        DestroyClones();
        if (m_Physics != nullptr)
        {
            m_Physics->SetGravity(Vector3f(0, -9.81f, 0));
            m_Physics->GetContacts().Clear();
        }
        ServicesTest::TearDown();
        m_PhysicsScene.End();
        m_Physics = nullptr;
    }

    // Every object whose name ends in "(Clone)".
    void DestroyClones()
    {
        for (InstanceID id : CloneIDs())
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObjectImmediately(object);
    }

    static std::vector<InstanceID> CloneIDs()
    {
        std::vector<InstanceID> ids;
        dynamic_array<::Object*> objects(kMemTempAlloc);
        ::Object::FindObjectsOfType(::GameObject::GetTypeStatic(), objects, false);
        for (::Object* object : objects)
        {
            const std::string name = object->GetName();
            if (name.size() >= 7 && name.compare(name.size() - 7, 7, "(Clone)") == 0)
                ids.push_back(object->GetInstanceID());
        }
        return ids;
    }

    static int CountNamed(const char* name)
    {
        int count = 0;
        dynamic_array<::Object*> objects(kMemTempAlloc);
        ::Object::FindObjectsOfType(::GameObject::GetTypeStatic(), objects, false);
        for (::Object* object : objects)
            count += std::string(object->GetName()) == name ? 1 : 0;
        return count;
    }

    // An object of the name and tag with a rigid body (mass 1, no gravity) and a box collider.
    ZGameObject* Body(const char* name, const char* tag = nullptr)
    {
        ZGameObject* body = Make(name, tag);
        AddComponentsByName(*static_cast<::GameObject*>(body->GetNativePointer()), "Rigidbody", "BoxCollider", nullptr);
        static_cast<::Rigidbody*>(Rigid(body)->GetNativePointer())->SetUseGravity(false);
        return body;
    }

    // An object of the name and tag with a box collider only.
    ZGameObject* Solid(const char* name, const char* tag = nullptr)
    {
        ZGameObject* object = Make(name, tag);
        AddComponentsByName(*static_cast<::GameObject*>(object->GetNativePointer()), "BoxCollider", nullptr);
        return object;
    }

    // Physics steps of 0.02 s: the forces the props added act on the bodies.
    void StepPhysics(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_Physics->Simulate(0.02f);
    }

    // An object of the name with a trigger box collider.
    ZGameObject* Trigger(const char* name)
    {
        ZGameObject* object = Solid(name);
        static_cast<::GameObject*>(object->GetNativePointer())->QueryComponent<::Collider>()->SetIsTrigger(true);
        return object;
    }

    static ZelkoEngine::Rigidbody* Rigid(ZGameObject* body) { return body->GetComponent<ZelkoEngine::Rigidbody>(); }
    static ZelkoEngine::Collider* ColliderOf(ZGameObject* object) { return object->GetComponent<ZelkoEngine::Collider>(); }

    // The trigger messages between the two objects' colliders, as the physics sends them after a
    // step (both ways).
    static void Enter(ZGameObject* trigger, ZGameObject* other) { SendTrigger(trigger, other, kTriggerEnterMessage); }
    static void Stay(ZGameObject* trigger, ZGameObject* other) { SendTrigger(trigger, other, kTriggerStayMessage); }
    static void Exit(ZGameObject* trigger, ZGameObject* other) { SendTrigger(trigger, other, kTriggerExitMessage); }

    static void SendTrigger(ZGameObject* trigger, ZGameObject* other, const MessageDefinition& message)
    {
        ::Collider* a = static_cast<::GameObject*>(trigger->GetNativePointer())->QueryComponent<::Collider>();
        ::Collider* b = static_cast<::GameObject*>(other->GetNativePointer())->QueryComponent<::Collider>();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        SendTriggerMessage(*a, *b, message);
    }

    PhysicsManager* m_Physics = nullptr;
    PhysicsSceneForTest m_PhysicsScene;
    SceneRegistry* m_Registry = nullptr;
    SoundEffects* m_Sounds = nullptr;
    EffectSpawner* m_Effects = nullptr;
    GoalCounter* m_Points = nullptr;
};
}
