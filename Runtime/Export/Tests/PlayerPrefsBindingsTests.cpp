/*
 * Drives the string, delete and save calls of PlayerPrefs through the internal call table, with
 * managed strings as arguments, and checks the outcome in a native PreferencesStore. The fixture
 * opens a store on a file in the test's temporary folder and installs it as the standard
 * preferences, so what a call writes can be read from that store or from a second one opened on
 * the same path. The calls must be registered before the first one runs, and the standard pointer
 * must be cleared or replaced before the store behind it is destroyed.
 */
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// These handles are built during static initialisation, before SetUp registers the calls, so use
// them only from inside a test body. The text must match the registered signature, parameter types
// included.
ManagedInternalCall<bool(ScriptingStringPtr, ScriptingStringPtr)> s_TrySetSetString(
    "ZelkoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
ManagedInternalCall<ScriptingStringPtr(ScriptingStringPtr, ScriptingStringPtr)> s_GetString(
    "ZelkoEngine.PlayerPrefs::GetString(System.String,System.String)");
ManagedInternalCall<void(ScriptingStringPtr)> s_DeleteKey("ZelkoEngine.PlayerPrefs::DeleteKey(System.String)");
ManagedInternalCall<void()> s_DeleteAll("ZelkoEngine.PlayerPrefs::DeleteAll()");
ManagedInternalCall<void()> s_Save("ZelkoEngine.PlayerPrefs::Save()");

ScriptingStringPtr S(const char* text)
{
    return CreateScriptingString(text);
}

class PlayerPrefsBindingsTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        RegisterAllInternalCalls();
        store = std::make_unique<PreferencesStore>(Path());
        SetStandardPreferences(store.get());
    }
    void TearDown() override
    {
        // The standard preferences hold a plain pointer, so it is cleared while the store still
        // lives; the folder goes last, after the store on its file.
        SetStandardPreferences(nullptr);
        store.reset();
        TemporaryFolderTest::TearDown();
    }
    core::string Path() const { return core::string(PathOf("preferences.txt").c_str()); }
    std::string Get(const char* key, const char* defaultValue)
    {
        // The temporary UTF-8 string lives until the end of this expression, long enough to be
        // copied into the returned std::string.
        return ScriptingStringToUtf8(s_GetString(S(key), S(defaultValue))).c_str();
    }

    std::unique_ptr<PreferencesStore> store;
};

TEST_F(PlayerPrefsBindingsTest, StoreReadDeleteAndSaveAcrossTwoStores)
{
    EXPECT_TRUE(s_TrySetSetString(S("player@1"), S("{\"stars\":3}")));
    EXPECT_EQ(Get("player_1", "none"), "{\"stars\":3}") << "\"@\" and \"_\" address one entry";
    EXPECT_EQ(Get("player@1", "none"), "{\"stars\":3}");
    EXPECT_TRUE(s_TrySetSetString(S("player_1"), S("{\"stars\":2}")));
    EXPECT_EQ(Get("player@1", "none"), "{\"stars\":2}");
    // Two writes under two spellings leave one entry, so the second replaced the first instead of
    // adding a key.
    EXPECT_EQ(store->GetKeyCount(), 1u);

    EXPECT_TRUE(s_TrySetSetString(S("music"), S("on")));
    EXPECT_TRUE(s_TrySetSetString(S("gone"), S("soon")));
    s_DeleteKey(S("gone"));
    EXPECT_EQ(Get("gone", "default"), "default");
    EXPECT_EQ(Get("absent", "default"), "default");

    // A number under the key is not a string: the default comes back.
    EXPECT_TRUE(store->SetInteger(core::string("highscore"), 1200));
    EXPECT_EQ(Get("highscore", "default"), "default");

    // Null managed strings arrive as empty ones, and an empty value is a stored value.
    EXPECT_TRUE(s_TrySetSetString(S("empty"), nullptr));
    EXPECT_EQ(Get("empty", "default"), "");
    ScriptingStringPtr missing = s_GetString(S("absent"), nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(GetScriptingStringLength(missing), 0);

    s_Save();
    // This store knows only what the file holds, so the entries must be saved before it is opened.
    PreferencesStore second(Path());
    core::string value;
    EXPECT_TRUE(second.GetString(core::string("player_1"), value));
    EXPECT_STREQ(value.c_str(), "{\"stars\":2}");
    // The native store is asked for the literal key and does not find it: the "@" was already
    // replaced when the binding wrote the entry.
    EXPECT_FALSE(second.HasKey(core::string("player@1")));
    EXPECT_TRUE(second.GetString(core::string("music"), value));
    EXPECT_STREQ(value.c_str(), "on");
    EXPECT_FALSE(second.HasKey(core::string("gone")));
}

// The registered callback is a plain function without captures, so it records here. The test
// clears the list before it registers the callback.
std::vector<std::string> s_Calls;

void RecordDeleteAll(int phase)
{
    // Phase 0 comes before the deletion and phase 1 after it; "0:4" therefore means four keys were
    // stored when the deletion was about to start.
    s_Calls.push_back(std::to_string(phase) + ":" + std::to_string(GetStandardPreferences().GetKeyCount()));
}

TEST_F(PlayerPrefsBindingsTest, DeleteAllRunsTheCallbacksAroundTheDeletionKeepsTheCloudKeysAndWritesThrough)
{
    EXPECT_TRUE(s_TrySetSetString(S("zelko.cloud_userid"), S("c0ffee")));
    // This is 2^53 + 1, which a double cannot hold, so a trip through floating point would change
    // the last digit.
    EXPECT_TRUE(s_TrySetSetString(S("zelko.player_sessionid"), S("9007199254740993")));
    EXPECT_TRUE(s_TrySetSetString(S("save@world"), S("{}")));
    EXPECT_TRUE(s_TrySetSetString(S("settings"), S("{}")));

    s_Calls.clear();
    ZelkoConnectService guard;
    guard.RegisterCallbacks();
    PlayerPrefsDeleteAllCallbacks().Register(&RecordDeleteAll);
    s_DeleteAll();
    // Both callbacks come off again, or later deletions would still call them, the guard's after
    // this local object is gone.
    PlayerPrefsDeleteAllCallbacks().Unregister(&RecordDeleteAll);
    guard.UnregisterCallbacks();

    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0], "0:4") << "before the deletion";
    EXPECT_EQ(s_Calls[1], "1:2") << "after it, the guard (registered first) already put its keys back";

    PreferencesStore reloaded(Path());
    EXPECT_EQ(reloaded.GetKeyCount(), 2u) << "written through without a Save";
    core::string value;
    EXPECT_TRUE(reloaded.GetString(core::string("zelko.cloud_userid"), value));
    EXPECT_STREQ(value.c_str(), "c0ffee");
    EXPECT_TRUE(reloaded.GetString(core::string("zelko.player_sessionid"), value));
    EXPECT_STREQ(value.c_str(), "9007199254740993");

    // Without the cloud keys (or the guard) nothing survives.
    EXPECT_TRUE(s_TrySetSetString(S("zelko.player_sessionid"), S("not a number")));
    // The session key is still stored when the deletion starts, but holds text that is no number;
    // the final count of 0 shows that the guard does not put it back.
    s_DeleteKey(S("zelko.cloud_userid"));
    guard.RegisterCallbacks();
    s_DeleteAll();
    guard.UnregisterCallbacks();
    EXPECT_EQ(store->GetKeyCount(), 0u);
}

TEST_F(PlayerPrefsBindingsTest, AValueWithoutAFileToKeepItInIsKeptForTheRunAndThatIsSaidOnce)
{
    // The braces matter: with parentheses this line would declare a function instead of a store.
    PreferencesStore nowhere{core::string()};
    SetStandardPreferences(&nowhere);
    LogCapture log;
    EXPECT_TRUE(s_TrySetSetString(S("key"), S("value")));
    EXPECT_TRUE(s_TrySetSetString(S("other"), S("value")));
    // Two writes give one entry, and it names the first key; the second write logs nothing.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("The preference 'key' is kept for this run only"), std::string::npos)
        << log.Entries()[0].message;
    EXPECT_EQ(Get("key", "default"), "value");
    // The local store dies at the end of this test, so the fixture's store is installed again
    // first.
    SetStandardPreferences(store.get());
}
}
