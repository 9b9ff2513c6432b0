// Engine start for the particle tests: the runtime and the engine without graphics or scripts,
// with the time and delayed-call managers, so that systems live on GameObjects and the frame end
// runs as in the player.
#include <gtest/gtest.h>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"

namespace
{
class ParticleSystemTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitialize();
        // The engine's classes leave the sprite renderer out; the shape module's sprite-renderer
        // source needs one, so the tests plug it in as a module would.
        RegisterObjectClassOf<SpriteRenderer>("SpriteRenderer", "", "Tests", 900008, kClassFlagNone);
        InitializeEngineNoGraphics();
        // Messages reach their handlers as in the player (the graphics start builds the table there).
        GetMessageDispatchTable().Build();
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kDelayedCallManagerSlot, CreateObject<DelayedCallManager>());
        // Collisions and triggers query the physics module's kit scene.
        SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
    }

    void TearDown() override
    {
        if (!IsRuntimeInitialized())
            return;
        DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(GetManagerFromTable(kDelayedCallManagerSlot));
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        DestroyPreloadManager();
        CleanupEngine();
    }
};

const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ParticleSystemTestEnvironment);
}
