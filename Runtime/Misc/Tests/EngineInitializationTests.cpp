/*
 * Destroys the whole object world in a child process and checks which stage of the teardown
 * removes which kind of object. A shutdown callback records what is alive after the scene objects
 * are gone, the event log shows which roots were deactivated, and the findings come back through
 * the exit code and stderr.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
InstanceID s_KeptRoot, s_KeptBare, s_LoadedRoot;
std::string s_AliveAfterSceneObjects;

std::string AliveOf(InstanceID id, const char* name)
{
    // The trailing space separates names when results are joined, so one survivor reads "keptBare
    // ".
    return Object::FindObjectInMemory(id) != nullptr ? std::string(name) + " " : std::string();
}

// Works through saved IDs, because pointers to the objects may already dangle when the callback
// runs.
void RecordAliveAfterSceneObjects(int)
{
    s_AliveAfterSceneObjects = AliveOf(s_KeptRoot, "keptRoot") + AliveOf(s_KeptBare, "keptBare") + AliveOf(s_LoadedRoot, "loadedRoot");
}

bool Logged(const std::string& event)
{
    const std::vector<std::string>& log = TestEventLog();
    return std::find(log.begin(), log.end(), event) != log.end();
}

// Tears the whole world down, so it runs in a child process; reports what went wrong on stderr.
void DestroyWorldAndCheck()
{
    GameObject& keptRoot = MakeGameObject("keptRoot");
    // The kept objects carry these hide flags, while loadedRoot is marked persistent instead.
    keptRoot.SetHideFlags(4);
    AddTestComponent<TestComponent>(keptRoot, "keptRoot");
    GameObject* keptBare = CreateObject<GameObject>();
    keptBare->Reset();
    keptBare->SetHideFlags(4);
    GameObject& loadedRoot = MakeGameObject("loadedRoot");
    loadedRoot.SetIsPersistent(true);
    AddTestComponent<TestComponent>(loadedRoot, "loadedRoot");
    SetManagerInTable(kPlayerSettingsSlot, CreateObject<PlayerSettings>());
    s_KeptRoot = keptRoot.GetInstanceID();
    s_KeptBare = keptBare->GetInstanceID();
    s_LoadedRoot = loadedRoot.GetInstanceID();
    // Drops events from the set-up, so whatever is found later was caused by the teardown.
    TestEventLog().clear();
    GetGlobalCallbacks().shutdownAfterSceneObjects.Register(&RecordAliveAfterSceneObjects);

    DestroyAllObjects();

    std::string faults;
    // The second root pass takes the kept Transform root; the loaded root and a game object
    // without a Transform are left to the plain deletion passes.
    if (!Logged("keptRoot.deactivate"))
        faults += "kept root not destroyed by a root pass; ";
    if (Logged("loadedRoot.deactivate"))
        faults += "loaded root destroyed by a root pass; ";
    // Both roots must be gone by now and the bare game object still alive; any other combination
    // changes this text.
    if (s_AliveAfterSceneObjects != "keptBare ")
        faults += "alive after the non-manager deletion: [" + s_AliveAfterSceneObjects + "]; ";
    if (Object::FindObjectInMemory(s_KeptBare) != nullptr)
        faults += "kept game object without a Transform outlived the teardown; ";
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (GetManagerFromTable(slot) != nullptr)
            faults += "manager slot " + std::to_string(slot) + " still set; ";
    fprintf(stderr, "%s\n", faults.c_str());
    // Leaves without running static destructors or exit handlers, which could touch the world that
    // was just destroyed. Code 0 is what the parent expects.
    std::_Exit(faults.empty() ? 0 : 1);
}
}

TEST(DestroyAllObjects, RootPassesSpareKeptAndLoadedObjectsUntilThePlainDeletions)
{
    // In this style the child process runs the test binary afresh up to the death test instead of
    // continuing from a fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DestroyWorldAndCheck(), ::testing::ExitedWithCode(0), "");
}
