// Engine start for the script tests, as the player runs it: the scripting runtime, the engine
// without and with graphics, then the global managers with the script manager loaded over the
// core module and the test assembly.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class ScriptBehaviourEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitialize();
        const char* arguments[] = {""};
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kDelayedCallManagerSlot, CreateObject<DelayedCallManager>());

        // The core record logs every class and method the first managed classes do not have yet.
        LogCapture silence;
        MonoManager* manager = CreateObject<MonoManager>();
        const char* names[] = {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "Assembly-CSharp.dll",
                               "ZelkoEngine.PhysicsModule.dll", "ZelkoEngine.IMGUIModule.dll",
                               "ZelkoEngine.AudioModule.dll",
                               "ZelkoEngine.TextRenderingModule.dll",
                               "ZelkoEngine.GameCenterModule.dll",
                               "ZelkoEngine.AnimationModule.dll", "ZelkoEngine.ParticleSystemModule.dll"};
        const int32_t types[] = {0, 2, 0, 2, 2, 2,
                                 2,
                                 2,
                                 2, 2};
        for (int i = 0; i < int(sizeof(types) / sizeof(types[0])); ++i)
        {
            manager->GetAssemblyNames().push_back(core::string(names[i]));
            manager->GetAssemblyTypes().push_back(types[i]);
        }
        manager->OnAfterLoad(kDefaultAwakeFromLoad);
    }

    void TearDown() override
    {
        if (!IsRuntimeInitialized())
            return;
        DeleteObject(GetManagerFromTable(kDelayedCallManagerSlot));
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        DeleteObject(GetMonoManager());
        // As the player's clean-up does: the loading thread ends before the engine goes.
        DestroyPreloadManager();
        CleanupEngine();
        StopScriptingRuntime();
    }
};

const ::testing::Environment* const s_ScriptBehaviourEnvironment = ::testing::AddGlobalTestEnvironment(new ScriptBehaviourEnvironment);
}
