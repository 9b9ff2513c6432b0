// The order in which script handlers receive the contact and trigger messages of a step: trigger
// reports first (enter or exit to the trigger, then to the other), the stay messages of the
// trigger pairs next, collision messages last (enter, exit, stay, each to side 0 then side 1).
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ContactOrderTests
{
const char* const kNames[] = {"Zone", "Ball", "Wall"};

std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

// Records each contact and trigger message it receives as "<its object>.<message>".
struct MessageProbe : ZelkoEngine::MonoBehaviour
{
    int32_t label;

    void Record(const char* message) { Received().push_back(std::string(kNames[label]) + "." + message); }
    void OnTriggerEnter(ZelkoEngine::Collider*) { Record("OnTriggerEnter"); }
    void OnTriggerStay(ZelkoEngine::Collider*) { Record("OnTriggerStay"); }
    void OnTriggerExit(ZelkoEngine::Collider*) { Record("OnTriggerExit"); }
    void OnCollisionEnter(ZelkoEngine::Collision*) { Record("OnCollisionEnter"); }
    void OnCollisionStay(ZelkoEngine::Collision*) { Record("OnCollisionStay"); }
    void OnCollisionExit(ZelkoEngine::Collision*) { Record("OnCollisionExit"); }
    ZELKO_MANAGED_CLASS();
};
}

ZELKO_BEGIN_MANAGED_CLASS(ContactOrderTests::MessageProbe, "Assembly-CSharp.dll", "ContactOrderTests", "MessageProbe",
                          ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionStay, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
using ContactOrderTests::MessageProbe;
using ContactOrderTests::Received;

// A physics manager in its slot; a trigger zone, a ball body and a wall inside the zone, each with a
// probe script; gravity off.
class ContactMessageOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = CreateObject<PhysicsManager>();
        SetManagerInTable(kPhysicsManagerSlot, manager);
        manager->SetGravity(Vector3f(0, 0, 0));
        Received().clear();
    }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(manager);
        Received().clear();
    }
    // The script comes first, so the colliders ask for the reports their object handles.
    GameObject* Make(int label, const Vector3f& position, const char* collider, bool body)
    {
        GameObject* object = CreateGameObject(ContactOrderTests::kNames[label], false, "Transform", nullptr);
        object->GetTransformPtr()->SetPosition(position);
        MonoBehaviour& script = AddScriptBehaviour(*object, &MessageProbe::s_ManagedClass);
        static_cast<MessageProbe*>(script.GetInstance())->label = label;
        if (body)
            AddComponentsByName(*object, "Rigidbody", collider, nullptr);
        else
            AddComponentsByName(*object, collider, nullptr);
        object->Activate();
        if (Rigidbody* rigidbody = object->QueryComponent<Rigidbody>())
            rigidbody->TeleportToTransform();
        objects.push_back(object);
        return object;
    }
    // The messages of one step.
    std::vector<std::string> Step()
    {
        Received().clear();
        manager->Simulate(0.02f);
        return Received();
    }

    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
};
}

TEST_F(ContactMessageOrderTest, TriggerReportsThenTriggerStaysThenCollisionsReachTheScriptsInOrder)
{
    GameObject* zone = Make(0, Vector3f(0, 0, 0), "BoxCollider", false);
    zone->GetTransformPtr()->SetLocalScale(Vector3f(8, 8, 8));
    zone->QueryComponent<Collider>()->SetIsTrigger(true);
    Make(2, Vector3f(2, 0, 0), "BoxCollider", false);
    GameObject* ball = Make(1, Vector3f(-6, 0, 0), "SphereCollider", true);
    Rigidbody* body = ball->QueryComponent<Rigidbody>();
    body->SetVelocity(Vector3f(10, 0, 0));

    // Into the zone: both sides' enter, then the pair's stay in the same step.
    std::vector<std::string> step;
    for (int i = 0; i < 50 && step.empty(); ++i)
        step = Step();
    const std::vector<std::string> entered = {"Zone.OnTriggerEnter", "Ball.OnTriggerEnter", "Zone.OnTriggerStay",
                                              "Ball.OnTriggerStay"};
    EXPECT_EQ(step, entered);

    // Up to the wall: the stays, and the collision's enter to both sides after them.
    std::vector<std::string> hit;
    for (int i = 0; i < 50 && hit.empty(); ++i)
    {
        step = Step();
        if (step.size() > 2)
            hit = step;
        else
            EXPECT_EQ(step, (std::vector<std::string>{"Zone.OnTriggerStay", "Ball.OnTriggerStay"}));
    }
    ASSERT_EQ(hit.size(), 4u) << ::testing::PrintToString(hit);
    EXPECT_EQ(hit[0], "Zone.OnTriggerStay");
    EXPECT_EQ(hit[1], "Ball.OnTriggerStay");
    const std::string side0 = hit[2].substr(0, hit[2].find('.'));
    const std::string side1 = side0 == "Ball" ? "Wall" : "Ball";
    EXPECT_EQ(hit[2], side0 + ".OnCollisionEnter");
    EXPECT_EQ(hit[3], side1 + ".OnCollisionEnter");

    // Resting on the wall: the collision's stay to the same sides in the same order.
    body->SetVelocity(Vector3f(1, 0, 0));
    step = Step();
    EXPECT_EQ(step, (std::vector<std::string>{"Zone.OnTriggerStay", "Ball.OnTriggerStay", side0 + ".OnCollisionStay",
                                              side1 + ".OnCollisionStay"}));

    // Taken out of both at once: the trigger's exits come before the collision's.
    ball->GetTransformPtr()->SetPosition(Vector3f(-20, 0, 0));
    body->TeleportToTransform();
    body->SetVelocity(Vector3f(0, 0, 0));
    step = Step();
    EXPECT_EQ(step, (std::vector<std::string>{"Zone.OnTriggerExit", "Ball.OnTriggerExit", side0 + ".OnCollisionExit",
                                              side1 + ".OnCollisionExit"}));
    EXPECT_TRUE(Step().empty()) << "nothing after the pairs ended";
}
