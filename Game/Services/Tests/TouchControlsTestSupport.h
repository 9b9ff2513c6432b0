#pragma once
// The fixture of the touch-control tests: the service fixture's objects and clock, a 640 x 480
// screen whose touches the test scripts as the shell delivers them (one by one, or as the lines
// of a headless run's input-event file), a physics manager with gravity (0, -10, 0), and frames
// that commit the touches and run the start-up calls, the updates and the late updates of the
// behaviours.
#include <memory>
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/StickBounds.h"
#include "Game/Services/TouchStick.h"
#include "Platform/Shell/ShellEventFile.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace TouchControlsTestSupport
{
using ServicesTestSupport::Text;

class TouchControlsTest : public ServicesTestSupport::ServicesTest
{
protected:
    static constexpr double kFrame = 1.0 / 30.0;

    void SetUp() override
    {
        ServicesTest::SetUp();
        m_Touches = std::make_unique<ScriptedTouches>(640, 480);
        m_PreviousPhysics = GetManagerFromTable(kPhysicsManagerSlot);
        m_Physics = CreateObject<PhysicsManager>();
        SetManagerInTable(kPhysicsManagerSlot, m_Physics);
        m_Physics->SetGravity(Vector3f(0, -10, 0));
        TouchStick::StaticInitialize();
    }

    void TearDown() override
    {
        ZelkoQueueAccelerationEvent(0.0f, 0.0f, 0.0f, 0.0);
        ServicesTest::TearDown();
        SetManagerInTable(kPhysicsManagerSlot, m_PreviousPhysics);
        DeleteObject(m_Physics);
        m_Touches.reset();
        TouchStick::StaticInitialize();
    }

    // One frame: the clock moves on, the event file's lines of the frame and the scripted touch
    // changes are committed, then the behaviours start, update and late-update.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ++m_Frame;
            for (const ShellEvent& event : m_Events.TakeDue(m_Frame))
                Apply(event);
            VirtualClockTimeManager::Advance(kFrame);
            m_Time->AdvanceFrame();
            m_Touches->Commit();
            GetDelayedCallManager().Update(kDelayedStartupPass);
            GetBehaviourManager().Update();
            GetLateBehaviourManager().Update();
            GetDelayedCallManager().Update(kDelayedFramePass);
        }
    }

    // Lines of an input-event file, their frames counted from the next Step as frame 1; touch
    // lines are in view points from the top left, as the shell reads them.
    void PlayEvents(const char* text)
    {
        ASSERT_EQ(m_Events.Parse(text, std::strlen(text), "touch-control events"), 0);
        m_Frame = 0;
    }
    void Apply(const ShellEvent& event)
    {
        if (event.verb == ShellEvent::kTouch)
            Touch(int(event.touchId), event.phase, float(event.values[0]), 480.0f - float(event.values[1]), event.taps);
        else if (event.verb == ShellEvent::kTilt)
            ZelkoQueueAccelerationEvent(float(event.values[0]), float(event.values[1]), float(event.values[2]), VirtualClockTimeManager::Now());
    }

    // A touch change in screen pixels (origin bottom left), delivered before the next frame.
    void Touch(int id, int phase, float x, float y, int taps = 1)
    {
        m_Touches->Change(id, phase, x, y, taps, VirtualClockTimeManager::Now());
    }

    // A floor whose top is y = 0, 200 units across.
    void MakeFloor()
    {
        ZelkoEngine::GameObject* floor = Make("Floor");
        floor->get_transform()->set_position(ZelkoEngine::Vector3{0, -0.5f, 0});
        AddNative<BoxCollider>(floor, "BoxCollider")->SetSize(Vector3f(200, 1, 200));
    }

    // The native game object of a managed one, for the engine components the tests add.
    static ::GameObject& Native(ZelkoEngine::GameObject* object) { return *static_cast<::GameObject*>(object->GetNativePointer()); }
    template<class T>
    static T* AddNative(ZelkoEngine::GameObject* object, const char* className)
    {
        return static_cast<T*>(AddComponentByName(Native(object), className, nullptr));
    }

    std::unique_ptr<ScriptedTouches> m_Touches;
    ShellEventFile m_Events;
    long long m_Frame = 0;
    GameManager* m_PreviousPhysics = nullptr;
    PhysicsManager* m_Physics = nullptr;
};
}
