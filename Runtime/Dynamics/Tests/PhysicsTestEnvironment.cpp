// Engine start for the physics tests, as the player runs it: the engine (whose start brings the
// physics kit up), a time manager and a physics manager in their slots. Shutdown takes the kit
// down again and leaves no kit object alive.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Dynamics/Tests/PhysicsTestClasses.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<void (*)()>& TestClassRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}

class PhysicsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitialize();
        // Engine workers look the managed runtime up; it starts on the main thread first.
        GetScriptingDomain();
        for (void (*registerClass)() : TestClassRegistrations())
            registerClass();
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
        ASSERT_TRUE(IsPhysicsKitStarted());
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
    }

    void TearDown() override
    {
        DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        SetManagerInTable(kTimeManagerSlot, nullptr);
        DestroyPreloadManager();
        CleanupEngine();
        EXPECT_FALSE(IsPhysicsKitStarted());
        EXPECT_EQ(GetKitPhysics(), nullptr);
        EXPECT_EQ(physkit::PxGetLiveObjectCount(), 0u) << "every kit object is released at shutdown";
    }
};

}

PhysicsTestClassRegistration::PhysicsTestClassRegistration(void (*registerClass)())
{
    TestClassRegistrations().push_back(registerClass);
}

namespace
{
const ::testing::Environment* const s_PhysicsEnvironment = ::testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
}
