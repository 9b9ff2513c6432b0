#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "PlatformDependent/dEviruVuzido/GameCenter.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/Tests/ModuleAssemblyStandIn.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A stand-in of the managed platform class: its callbacks write what they receive to a log.
namespace GameCenterTests
{
    std::vector<std::string> s_Calls;

    // Carries a number, so that a test can tell which callback object came back after its way
    // through a handle and the queue.
    struct Callback : ManagedObject
    {
        int32_t m_Id;
        ZELKO_MANAGED_CLASS();
    };

    // The cast is unchecked, so only Callback objects or null may be passed; null is a legal
    // callback and is written as "null".
    std::string Describe(ManagedObject* callback)
    {
        return callback != nullptr ? std::to_string(static_cast<Callback*>(callback)->m_Id) : "null";
    }

    struct GameCenterPlatform : ManagedObject
    {
        // A null error is written as "null", which keeps it apart from an empty error text.
        static void AuthenticateCallbackWrapper(int32_t result, ManagedString* error)
        {
            s_Calls.push_back("authenticate " + std::to_string(result) + " " +
                              (error != nullptr ? ScriptingStringToUtf8(error).c_str() : std::string("null")));
        }
        static void TriggerUsersCallbackWrapper(ManagedObject* callback) { s_Calls.push_back("users " + Describe(callback)); }
        static void TriggerFriendsCallbackWrapper(ManagedObject* callback, int32_t result)
        {
            s_Calls.push_back("friends " + Describe(callback) + " " + std::to_string(result));
        }
        // Writes its line before it throws, so a test can see that the call took place as well as
        // how the exception was handled.
        static void TriggerResetAchievementCallback(int32_t result)
        {
            s_Calls.push_back("reset " + std::to_string(result));
            RaiseManagedExceptionByName("System", "InvalidOperationException", "reset refused");
        }
        ZELKO_MANAGED_CLASS();
    };
}

#define GAME_CENTER_TEST_ASSEMBLY "GameCenterTests.GameCenterModule.dll"
ZELKO_BEGIN_MANAGED_CLASS(GameCenterTests::Callback, GAME_CENTER_TEST_ASSEMBLY, "GameCenterTests", "Callback", ManagedObject)
    ZELKO_FIELD(m_Id, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(GameCenterTests::GameCenterPlatform, GAME_CENTER_TEST_ASSEMBLY,
                          "ZelkoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", ManagedObject)
    ZELKO_METHOD(AuthenticateCallbackWrapper, kManagedMethodPublic)
    ZELKO_METHOD(TriggerUsersCallbackWrapper, kManagedMethodPublic)
    ZELKO_METHOD(TriggerFriendsCallbackWrapper, kManagedMethodPublic)
    ZELKO_METHOD(TriggerResetAchievementCallback, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
    ManagedInternalCall<void()> s_Authenticate("ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Authenticate()");
    ManagedInternalCall<bool()> s_GetAuthenticated("ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::GetAuthenticated()");
    ManagedInternalCall<ScriptingStringPtr()> s_UserName("ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserName()");
    ManagedInternalCall<ScriptingStringPtr()> s_UserID("ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID()");
    ManagedInternalCall<bool()> s_GetIsUnderage("ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::GetIsUnderage()");
    ManagedInternalCall<ScriptingObjectPtr()> s_GetUserImage("ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::GetUserImage()");
    ManagedInternalCall<void(ScriptingObjectPtr)> s_LoadFriends(
        "ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::LoadFriends(System.Object)");
    ManagedInternalCall<void(ScriptingArrayPtr, ScriptingObjectPtr)> s_LoadUsers(
        "ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadUsers(System.String[],System.Object)");
    // The string of this call names no parameters although it takes eight, so the C++ signature
    // here is the only place in the test that states them. The same holds for the loading and
    // dispose calls below.
    ManagedInternalCall<void*(ScriptingObjectPtr, ScriptingStringPtr, int32_t, int32_t, ScriptingArrayPtr, int32_t, int32_t,
                              ScriptingObjectPtr)>
        s_LoadScores("ZelkoEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_LoadScores()");
    ManagedInternalCall<bool(void*)> s_Loading("ZelkoEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Loading()");
    ManagedInternalCall<void(void*)> s_Dispose("ZelkoEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Dispose()");

    // The platform class is served by the stand-in; the queue starts and ends empty.
    class GameCenterTest : public ModuleAssemblyStandInTest
    {
    protected:
        void SetUp() override
        {
            ModuleAssemblyStandInTest::SetUp();
            Serve("ZelkoEngine.GameCenterModule.dll", GAME_CENTER_TEST_ASSEMBLY);
            // Built now, so that its lookups of the methods the stand-in lacks stay out of the tests' logs.
            GetGameCenterScriptingClasses();
            GameCenterTests::s_Calls.clear();
            // A callback left over from elsewhere would shift the one-per-frame order that the
            // tests count on.
            ASSERT_EQ(GetQueuedGameCenterCallbackCount(), 0u);
        }
        void TearDown() override
        {
            while (GetQueuedGameCenterCallbackCount() > 0)
                ExecuteQueuedGameCenterCallback();
            ModuleAssemblyStandInTest::TearDown();
        }
        // The strong handle keeps the object alive while no managed reference to it exists. A
        // handle given to the queue is not released by the test; one that a test keeps is released
        // at its end.
        static ScriptingGCHandle NewCallback(int32_t id)
        {
            auto* callback = static_cast<GameCenterTests::Callback*>(NewScriptingObject(&GameCenterTests::Callback::s_ManagedClass));
            callback->m_Id = id;
            ScriptingGCHandle handle;
            handle.AcquireStrong(callback);
            return handle;
        }
        // One frame's run of the leaderboard module's step.
        static void RunFrameStep()
        {
            // The step is taken from the player loop table and not called by name, so the tests
            // also prove that it is installed in its slot.
            PlayerLoopFunction step = GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPostLateUpdateExecuteGameCenterCallbacks];
            ASSERT_NE(step, nullptr) << "installed by the module's initializer";
            step();
        }
    };
}

TEST_F(GameCenterTest, AuthenticateWithoutTheServiceAnswersDuringTheCall)
{
    // With no service to wait for, the answer comes before the call returns; the queue is
    // therefore still empty and no frame step is needed.
    s_Authenticate();
    EXPECT_EQ(GameCenterTests::s_Calls, std::vector<std::string>{"authenticate 0 GameCenter is not supported"});
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0u);
    EXPECT_FALSE(s_GetAuthenticated());
    EXPECT_FALSE(s_GetIsUnderage());
    EXPECT_EQ(ScriptingStringToUtf8(s_UserName()), "");
    EXPECT_EQ(ScriptingStringToUtf8(s_UserID()), "");
}

// Without the service the player is never authenticated, so each call answers a new placeholder:
// a 76 x 76 texture of format 5 with one image and no mip chain.
TEST_F(GameCenterTest, UserImageIsANewPlaceholderEachCallWithoutTheService)
{
    ScriptingObjectPtr first = s_GetUserImage();
    ScriptingObjectPtr second = s_GetUserImage();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The wrappers are turned into their native textures, both to compare the two objects and to
    // read their properties.
    Texture2D* images[] = {static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(first)),
                           static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(second))};
    ASSERT_NE(images[0], nullptr);
    ASSERT_NE(images[1], nullptr);
    EXPECT_NE(images[0], images[1]);
    for (Texture2D* image : images)
    {
        EXPECT_EQ(image->GetWidth(), 76);
        EXPECT_EQ(image->GetHeight(), 76);
        EXPECT_EQ(image->GetTextureFormat(), kTexFormatARGB32);
        EXPECT_EQ(image->GetImageCount(), 1);
        EXPECT_EQ(image->GetMipCount(), 1);
    }
    // The call keeps no texture for reuse, so each one has to be destroyed here.
    DestroyObjectImmediately(images[0]);
    DestroyObjectImmediately(images[1]);
}

TEST_F(GameCenterTest, QueuedAnswersArriveOnePerFrameOldestFirst)
{
    // Three argument shapes are queued: a callback with a number, a callback alone, and a number
    // with a text. They share one queue, so their order is kept across the shapes.
    QueueGameCenterCallback("TriggerFriendsCallbackWrapper", NewCallback(1), 1);
    QueueGameCenterCallback("TriggerUsersCallbackWrapper", NewCallback(2));
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 0, "denied");
    const std::vector<std::string> expected = {"friends 1 1", "users 2", "authenticate 0 denied"};
    for (size_t frame = 0; frame < expected.size(); ++frame)
    {
        RunFrameStep();
        // Checked in each frame, so that a step which ran two callbacks, or none, fails at once.
        ASSERT_EQ(GameCenterTests::s_Calls.size(), frame + 1);
        EXPECT_EQ(GameCenterTests::s_Calls.back(), expected[frame]);
    }
    LogCapture log;
    RunFrameStep();
    EXPECT_EQ(GameCenterTests::s_Calls.size(), expected.size()) << "an empty queue calls nothing";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GameCenterTest, AThrowingCallbackIsLoggedAndRemoved)
{
    // The throwing callback is put first, so the one behind it shows whether the queue goes on.
    QueueGameCenterCallback("TriggerResetAchievementCallback", 1);
    QueueGameCenterCallback("TriggerUsersCallbackWrapper", NewCallback(7));
    {
        LogCapture log;
        RunFrameStep();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("reset refused"), std::string::npos);
    }
    // The failed callback has left the queue. Had it stayed, the next frame would run it again and
    // "users 7" would not be reached.
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 1u);
    RunFrameStep();
    EXPECT_EQ(GameCenterTests::s_Calls, (std::vector<std::string>{"reset 1", "users 7"}));
}

TEST_F(GameCenterTest, LoadsOnlyAnEmptyPlayerListAnswers)
{
    // The same callback serves three calls, so the test keeps the handle and resolves it anew for
    // each one.
    ScriptingGCHandle friends = NewCallback(3);
    s_LoadFriends(friends.Resolve());
    // The string class is taken from a string object. The array has one element that is never
    // filled; its length of one is what makes the request need the service.
    ScriptingArrayPtr someone = NewScriptingArray(GetScriptingObjectClass(CreateScriptingString("")), sizeof(void*), 1);
    s_LoadUsers(someone, friends.Resolve());
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0u) << "only the missing service could answer these";

    ScriptingArrayPtr nobody = NewScriptingArray(GetScriptingObjectClass(CreateScriptingString("")), sizeof(void*), 0);
    // An empty list can be answered without asking anyone, but the answer still goes through the
    // queue and arrives with the next frame step.
    s_LoadUsers(nobody, friends.Resolve());
    EXPECT_TRUE(GameCenterTests::s_Calls.empty()) << "queued, not called";
    RunFrameStep();
    EXPECT_EQ(GameCenterTests::s_Calls, std::vector<std::string>{"users 3"});
    friends.Release();
}

TEST_F(GameCenterTest, LeaderboardHoldersAreCreatedAndDisposed)
{
    // Both calls accept a null holder: dispose does nothing and loading answers false.
    s_Dispose(nullptr);
    EXPECT_FALSE(s_Loading(nullptr));
    ScriptingGCHandle leaderboard = NewCallback(9);
    // A holder is returned even though no request can start. It belongs to the caller, who ends it
    // with the dispose call.
    void* holder = s_LoadScores(leaderboard.Resolve(), CreateScriptingString("board"), 1, 10, nullptr, 0, 2, nullptr);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(s_Loading(holder)) << "without the service no request runs";
    s_Dispose(holder);
    leaderboard.Release();
}

namespace
{
    ManagedInternalCall<bool()> s_IsConnected("ZelkoEngine.PlayerConnectionInternal::IsConnected()");
    ManagedInternalCall<void()> s_Initialize("ZelkoEngine.PlayerConnectionInternal::Initialize()");
    ManagedInternalCall<void(ScriptingStringPtr, ScriptingArrayPtr, int32_t)> s_SendMessage(
        "ZelkoEngine.PlayerConnectionInternal::SendMessage(System.String,System.Byte[],System.Int32)");
}

TEST(PlayerConnectionInternal, StaysDisconnected)
{
    EXPECT_FALSE(s_IsConnected());
    // Neither the initialisation nor a message with a null byte array may change the state, so the
    // connection reads as closed before and after.
    s_Initialize();
    s_SendMessage(CreateScriptingString("message"), nullptr, 0);
    EXPECT_FALSE(s_IsConnected());
}
