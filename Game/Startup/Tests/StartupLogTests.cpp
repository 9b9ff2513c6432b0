/*
 * Adds the behaviour to a bare active object and counts its message before and after script
 * frames.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include "Game/Startup/StartupLog.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

TEST(StartupLog, WritesItsLineOnceWhenItStarts)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->Reset();
    AddTransformFirst(*gameObject, Transform::GetTypeStatic());
    gameObject->Activate();
    // Capturing begins before the behaviour is added, so a line written during the add would be
    // counted.
    LogCapture log;
    AddScriptBehaviour(*gameObject, &StartupLog::s_ManagedClass);
    const auto lines = [&log] {
        return std::count_if(log.Entries().begin(), log.Entries().end(),
                             [](const LogCapture::Entry& e) { return e.message == StartupLog::kMessage; });
    };
    EXPECT_EQ(lines(), 0) << "Start waits for the first frame";
    // Three frames, not one: a Start that ran again on each frame would give 3 lines.
    for (int i = 0; i < 3; ++i)
        RunScriptFrame();
    EXPECT_EQ(lines(), 1);
    DestroyObjectImmediately(gameObject);
}
