// The social platform over a recording service: doubles registered under the platform's
// internal-call names note each request and answer as the fixture says. The engine's result
// calls are made the engine's way, by name through the bridge's invocation and its queue. Only
// the platform's own wrappers call these internal calls, so their slots are this file's to bind;
// every test leaves the engine's own functions registered again. The local player is made by the
// fixture (its constructor asks the engine for a texture, a double here): the constructor's own
// path, with the engine's texture, runs in a fresh process.
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "PlatformDependent/dEviruVuzido/GameCenter.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"
#include "ScriptingAPI/GameCenterModule/GameCenterPlatform.h"
#include "Runtime/Misc/Tests/Support/DeathTestChild.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace Z = ZelkoEngine;
namespace SP = ZelkoEngine::SocialPlatforms;
namespace GC = ZelkoEngine::SocialPlatforms::GameCenter;
using GC::GameCenterPlatform;

namespace SocialTests
{
    // Prints a missing text as "null", so expectations can tell it apart from an empty one.
    std::string Utf8(const ManagedString* text) { return text != nullptr ? ManagedStringToUtf8(text) : "null"; }

    // The script's callbacks: each notes what it heard; the last array it got is kept.
    struct Receiver : ManagedObject
    {
        // Static, because the delegates are made without a target object. Answers are appended in
        // the order they arrive, so comparing the whole list checks order and count as well as
        // content; tests clear it between steps.
        static std::vector<std::string> s_Heard;
        // Kept as a bare pointer so that a test can compare its identity with the platform's own
        // lists and not only its contents.
        static ManagedArray* s_LastArray;

        static void OnSuccess(bool success) { s_Heard.push_back(success ? "success" : "failure"); }
        static void OnAuthentication(bool success, ManagedString* error)
        {
            // Joins both arguments into one entry: success with a null error becomes "signed in
            // (null)".
            s_Heard.push_back(std::string(success ? "signed in" : "not signed in") + " (" + Utf8(error) + ")");
        }
        // Shared by the four array callbacks. An array of two profiles is noted as "profiles 2"
        // and a missing array as "profiles null", which keeps a null answer distinct from an empty
        // one.
        static void Keep(const char* what, ManagedArray* array)
        {
            s_LastArray = array;
            s_Heard.push_back(std::string(what) + " " + (array != nullptr ? std::to_string(array->length) : "null"));
        }
        static void OnProfiles(ManagedArrayOf<SP::IUserProfile*>* profiles) { Keep("profiles", profiles); }
        static void OnAchievements(ManagedArrayOf<SP::IAchievement*>* achievements) { Keep("achievements", achievements); }
        static void OnDescriptions(ManagedArrayOf<SP::IAchievementDescription*>* descriptions) { Keep("descriptions", descriptions); }
        static void OnScores(ManagedArrayOf<SP::IScore*>* scores) { Keep("scores", scores); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Receiver::s_Heard;
    ManagedArray* Receiver::s_LastArray = nullptr;

    // A leaderboard of a script's own making: the platform only loads into its own class.
    struct OtherBoard : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };
}

#define TEST_ASSEMBLY "Assembly-CSharp.dll"
// Callback looks handlers up by name in this class record, so a new handler has to be listed here
// as well as written in C++.
ZELKO_BEGIN_MANAGED_CLASS(SocialTests::Receiver, TEST_ASSEMBLY, "SocialTests", "Receiver", ManagedObject)
    ZELKO_METHOD(OnSuccess, kManagedMethodPublic)
    ZELKO_METHOD(OnAuthentication, kManagedMethodPublic)
    ZELKO_METHOD(OnProfiles, kManagedMethodPublic)
    ZELKO_METHOD(OnAchievements, kManagedMethodPublic)
    ZELKO_METHOD(OnDescriptions, kManagedMethodPublic)
    ZELKO_METHOD(OnScores, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(SocialTests::OtherBoard, TEST_ASSEMBLY, "SocialTests", "OtherBoard", ManagedObject)
    ZELKO_INTERFACE(SP::ILeaderboard)
ZELKO_END_MANAGED_CLASS()

namespace
{
using SocialTests::Receiver;
using SocialTests::Utf8;
// The doubles take and return object references under this one type and cast inside, which keeps
// their signatures free of the model types.
typedef ManagedObject* Ptr;

// A string literal, so that writing a method name after it joins the two into the full
// internal-call name at compile time.
#define PLATFORM "ZelkoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define BOARD "ZelkoEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

// Allocates only; no constructor runs. The caller must then call Ctor or set the fields the test
// relies on.
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }
ManagedString* Text(const char* text) { return NewManagedString(text, std::strlen(text)); }
// D decides the argument list that Invoke passes, while the method is only a string, so the
// compiler cannot check that they match. Pair each callback type with the Receiver method that
// takes the same arguments.
template<class D> D* Callback(const char* method)
{
    return static_cast<D*>(System::CreateManagedDelegateByName(&D::s_ManagedClass, nullptr, &Receiver::s_ManagedClass, method));
}
std::string Describe(Ptr callback) { return callback == nullptr ? "no callback" : "callback"; }
// A strong handle of the callback for a queued answer: the queue takes it over and releases it.
ScriptingGCHandle HandedToTheQueue(Ptr callback)
{
    // Each queued answer needs a handle of its own, since the queue releases the one it was given.
    ScriptingGCHandle handle;
    handle.AcquireStrong(callback);
    return handle;
}

// A texture wrapper without an engine texture: the records' images need only an identity.
Z::Texture2D* NewImage() { return New<Z::Texture2D>(); }

// ---- the recording service ----------------------------------------------------------------------

struct Service
{
    // Answers only GetAuthenticated. The local player's m_Authenticated is a separate flag, and
    // tests that start out signed in set both.
    bool signedIn = false;
    // When set, a sign-in request answers during the call with this result, as the engine does.
    bool answersSignIn = false;
    // Only 1 means signed in; 0 and other numbers count as a failure.
    int32_t signInResult = 0;
    const char* signInError = nullptr;
    bool underage = false;
    Ptr image = nullptr;
    // Every request as one line of text in the order made. An empty list therefore proves that
    // nothing reached the service.
    std::vector<std::string> calls;
    // Leaderboard loads: the holder the engine made for each, whether it runs, what was released.
    int nextHandle = 1;
    // A finished load stays listed with its flag set to false, so tests can change the state of a
    // load by its index, which is the order in which the loads began.
    std::vector<std::pair<void*, bool>> loads;
    // Repeats are kept, so a handle released twice would show as two entries.
    std::vector<void*> disposed;
    // Filled by the friends load only, so that the test can send the answer back with the very
    // callback the platform passed on.
    Ptr lastCallback = nullptr;
    Ptr lastLoadOwner = nullptr;
};
// The doubles are plain functions with no object to carry state, so they share this one. SetUp and
// TearDown replace it whole, which also restarts the handle numbers at 1.
Service s_Service;

void Note(const std::string& call) { s_Service.calls.push_back(call); }

// Stands in for the sign-in request. With answersSignIn unset it only notes the call, and the
// platform is left waiting for its answer.
void AuthenticateDouble()
{
    Note("authenticate");
    if (!s_Service.answersSignIn)
        return;
    ScriptingArguments arguments;
    arguments.AddInt(s_Service.signInResult);
    // The wrapper takes two arguments, so a missing error must still be added, as a null managed
    // string. Leaving it out would pass one argument too few.
    if (s_Service.signInError != nullptr)
        arguments.AddString(s_Service.signInError);
    else
        arguments.AddScriptingString(nullptr);
    // Runs the answer before the request has returned. The platform must therefore have stored its
    // callback before it makes the request, or the answer would find none to call.
    InvokeGameCenterPlatformMethod("AuthenticateCallbackWrapper", arguments);
}
bool GetAuthenticatedDouble() { return s_Service.signedIn; }
Ptr UserNameDouble() { return Text("Ada"); }
Ptr UserIDDouble() { return Text("player-7"); }
bool UnderageDouble() { return s_Service.underage; }
Ptr UserImageDouble() { return s_Service.image; }
void LoadFriendsDouble(Ptr callback)
{
    // Kept before the note so that the friends test can queue the answer with it later.
    s_Service.lastCallback = callback;
    Note("load friends, " + Describe(callback));
}
void LoadDescriptionsDouble(Ptr callback) { Note("load descriptions, " + Describe(callback)); }
void LoadAchievementsDouble(Ptr callback) { Note("load achievements, " + Describe(callback)); }
void ReportProgressDouble(Ptr id, double progress, Ptr callback)
{
    // The cast drops the fraction, so 50.0 is noted as 50 and 37.5 would be noted as 37.
    Note("report progress " + Utf8(static_cast<ManagedString*>(id)) + " " + std::to_string(int(progress)) + ", " + Describe(callback));
}
void ReportScoreDouble(int64_t score, Ptr board, Ptr callback)
{
    // The score is printed at its full 64 bits. The test sends -5000000000, which does not fit in
    // 32 bits, so a narrowing on the way would show in the text.
    Note("report score " + std::to_string(score) + " to " + Utf8(static_cast<ManagedString*>(board)) + ", " + Describe(callback));
}
void LoadScoresDouble(Ptr category, Ptr callback) { Note("load scores " + Utf8(static_cast<ManagedString*>(category)) + ", " + Describe(callback)); }
void ShowAchievementsDouble() { Note("show achievements"); }
void ShowLeaderboardDouble() { Note("show leaderboard"); }
void LoadUsersDouble(Ptr ids, Ptr callback)
{
    // Only the number of identifiers is noted, and the array must not be null because its length
    // is read directly. An empty array is noted as "load users 0".
    Note("load users " + std::to_string(static_cast<ManagedArray*>(ids)->length) + ", " + Describe(callback));
}
void ResetDouble() { Note("reset achievements"); }
void BannerDouble(bool show) { Note(show ? "banner on" : "banner off"); }
void ShowSpecificDouble(Ptr board, int32_t timeScope)
{
    // Takes the time scope as the integer the platform sends, so Week appears as "for 1".
    Note("show leaderboard " + Utf8(static_cast<ManagedString*>(board)) + " for " + std::to_string(timeScope));
}
// Notes the whole query in one line, then starts a made-up load and returns its handle. The owner
// is the object the engine would fill with results; it is kept so that a test can check which
// object the platform handed over.
void* BoardLoadDouble(Ptr owner, Ptr id, int32_t from, int32_t count, Ptr userIDs, int32_t userScope, int32_t timeScope, Ptr callback)
{
    std::string filter = "everyone";
    // Only a null filter reads as "everyone"; an empty array would leave the text blank. A new
    // board has an empty filter, so the expected "of everyone" also proves that the platform turns
    // an empty filter into null before the call.
    if (userIDs != nullptr)
    {
        auto* ids = static_cast<ManagedArray*>(userIDs);
        filter.clear();
        // Joins the identifiers with commas and puts none before the first: "player-1,player-9".
        for (int32_t i = 0; i < ids->length; ++i)
            filter += (i > 0 ? "," : "") + Utf8(ids->At<ManagedString*>(i));
    }
    Note("load board " + Utf8(static_cast<ManagedString*>(id)) + " ranks " + std::to_string(from) + "+" + std::to_string(count) +
         " of " + filter + ", scopes " + std::to_string(userScope) + "/" + std::to_string(timeScope) + ", " + Describe(callback));
    s_Service.lastLoadOwner = owner;
    // The handle is just a counter made into a pointer: 1, 2, 3 and so on. It starts at 1 so that
    // it is never null, and nothing may dereference it.
    void* handle = reinterpret_cast<void*>(uintptr_t(s_Service.nextHandle++));
    s_Service.loads.push_back({handle, true});
    return handle;
}
// Finds the load by handle and returns its running flag. A handle that was never given out reads
// as not loading.
bool BoardLoadingDouble(void* handle)
{
    for (const auto& load : s_Service.loads)
        if (load.first == handle)
            return load.second;
    return false;
}
// Only notes the handle; the entry in loads stays. That lets a test mark a released handle as
// running again, as if the engine had reused it.
void BoardDisposeDouble(void* handle) { s_Service.disposed.push_back(handle); }

// The cast to a bare address drops the function's type, so the compiler cannot compare a double
// with the internal call it replaces. Its parameters and return type must match the platform's
// call exactly, or arguments would be read wrongly at run time.
template<class F> void Double(const char* name, F function) { AddManagedInternalCall(name, reinterpret_cast<const void*>(function), 0); }

// Has to run after RegisterAllInternalCalls, because both register the same names and the doubles
// are meant to be the ones left standing.
void RegisterServiceDoubles()
{
    Double(PLATFORM "Authenticate", &AuthenticateDouble);
    Double(PLATFORM "GetAuthenticated", &GetAuthenticatedDouble);
    Double(PLATFORM "Internal_UserName", &UserNameDouble);
    Double(PLATFORM "Internal_UserID", &UserIDDouble);
    Double(PLATFORM "GetIsUnderage", &UnderageDouble);
    Double(PLATFORM "GetUserImage", &UserImageDouble);
    Double(PLATFORM "LoadFriends", &LoadFriendsDouble);
    Double(PLATFORM "InternalLoadAchievementDescriptions", &LoadDescriptionsDouble);
    Double(PLATFORM "InternalLoadAchievements", &LoadAchievementsDouble);
    Double(PLATFORM "InternalReportProgress", &ReportProgressDouble);
    Double(PLATFORM "InternalReportScore", &ReportScoreDouble);
    Double(PLATFORM "InternalLoadScores", &LoadScoresDouble);
    Double(PLATFORM "Internal_ShowAchievementsUI", &ShowAchievementsDouble);
    Double(PLATFORM "Internal_ShowLeaderboardUI", &ShowLeaderboardDouble);
    Double(PLATFORM "Internal_LoadUsers", &LoadUsersDouble);
    Double(PLATFORM "ResetAllAchievements", &ResetDouble);
    Double(PLATFORM "ShowDefaultAchievementBanner", &BannerDouble);
    Double(PLATFORM "ShowSpecificLeaderboardUI", &ShowSpecificDouble);
    Double(BOARD "GcLeaderboard_LoadScores", &BoardLoadDouble);
    Double(BOARD "GcLeaderboard_Loading", &BoardLoadingDouble);
    Double(BOARD "GcLeaderboard_Dispose", &BoardDisposeDouble);
}

// The platform's state as the static initializer leaves it.
void ResetPlatformState()
{
    // Comes first on purpose: if the class were still uninitialized, its static initializer could
    // run at a later first use and overwrite everything assigned below.
    EnsureManagedClassInitialized(&GameCenterPlatform::s_ManagedClass);
    GameCenterPlatform::authenticateCallback = nullptr;
    GameCenterPlatform::resetCallback = nullptr;
    GameCenterPlatform::localUserInstance = nullptr;
    // The lists start empty and not null. With a length of 0, every incoming position is outside
    // the list, which the stray-image check on the friends list relies on.
    GameCenterPlatform::descriptionCache =
        static_cast<ManagedArrayOf<SP::AchievementDescription*>*>(NewManagedArray(&SP::AchievementDescription::s_ManagedClass, 0));
    GameCenterPlatform::friends = static_cast<ManagedArrayOf<SP::UserProfile*>*>(NewManagedArray(&SP::UserProfile::s_ManagedClass, 0));
    GameCenterPlatform::users = static_cast<ManagedArrayOf<SP::UserProfile*>*>(NewManagedArray(&SP::UserProfile::s_ManagedClass, 0));
    // Empties the existing list. Loads that hold made-up handles have to be released before this,
    // which is why TearDown walks the list first.
    ManagedListClear(GameCenterPlatform::leaderboardLoads);
}

// ---- records as the engine fills them -------------------------------------------------------------

GC::GcUserProfileData ProfileRecord(const char* name, const char* id, int32_t isFriend, Z::Texture2D* image)
{
    // The friend mark is a whole number and not a bool because that is how the record carries it;
    // the platform takes 1 as a friend.
    return GC::GcUserProfileData{Text(name), Text(id), isFriend, image};
}

GC::GcScoreData ScoreRecord(uint32_t low, int32_t high, int32_t date, int32_t rank)
{
    // The identifying texts are fixed, since the tests vary only the value, date and rank. The low
    // half comes before the high half, and the date is in seconds from 1970.
    return GC::GcScoreData{Text("board"), low, high, date, Text("1,234 points"), Text("player-2"), rank};
}

// From a list on the caller's stack, which the collector scans (a vector's heap storage it does not).
template<class Record> ManagedArrayOf<Record>* RecordArray(std::initializer_list<Record> records)
{
    // The array holds the records themselves and not references to them, so each assignment below
    // copies a whole record into its slot. An empty list gives the compiler nothing to deduce
    // from, so such calls must name the record type.
    auto* array = static_cast<ManagedArrayOf<Record>*>(NewManagedArray(&Record::s_ManagedClass, int32_t(records.size())));
    int32_t i = 0;
    for (const Record& record : records)
        array->template At<Record>(i++) = record;
    return array;
}

// One engine result call by name, with arguments as the bridge passes them.
void EngineCalls(const char* method, const std::function<void(ScriptingArguments&)>& fill)
{
    // The fill function must add the arguments in the order of the method's parameters. Records
    // are added by address, so they have to outlive the invocation; callers keep them as locals.
    ScriptingArguments arguments;
    fill(arguments);
    InvokeGameCenterPlatformMethod(method, arguments);
}

// The platform's messages.
constexpr char kNotSignedIn[] = "The local player is not signed in: sign in through Authenticate first.";

// Gives each test a signed-out player, a signed-out service, empty lists and an empty callback
// queue. A test that needs a signed-in player sets the service's flag and the player's flag
// itself.
class SocialPlatform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's functions go in first and the doubles over them. Turning the two calls
        // round would leave the tests talking to the engine.
        RegisterAllInternalCalls();
        RegisterServiceDoubles();
        s_Service = Service();
        Receiver::s_Heard.clear();
        Receiver::s_LastArray = nullptr;
        ResetPlatformState();
        // The local player as its constructor leaves it, with a placeholder image of no engine texture.
        m_User = New<SP::LocalUser>();
        m_User->m_UserName = Text(SP::kDefaultUserName);
        // This exact text matters: the platform fills the player from the service only while the
        // identifier is still the default, so another value here would stop the first read from
        // filling it.
        m_User->m_ID = Text(SP::kDefaultUserID);
        // Set explicitly because a zeroed state reads as Online.
        m_User->m_State = SP::UserState::Offline;
        m_User->m_Image = NewImage();
        m_User->m_Friends = static_cast<ManagedArrayOf<SP::UserProfile*>*>(NewManagedArray(&SP::UserProfile::s_ManagedClass, 0));
        // Installs the ready-made player, so that reading the local user finds one and does not
        // construct its own, which would need the engine's texture.
        GameCenterPlatform::localUserInstance = m_User;
        m_Platform = New<GameCenterPlatform>();
        // An answer left over from an earlier test would be run in place of this test's own, so
        // the queue must be empty before anything is queued.
        ASSERT_EQ(GetQueuedGameCenterCallbackCount(), 0u);
    }
    void TearDown() override
    {
        // Drains the queue while the doubles, the player and the callbacks are still in place,
        // because a queued answer may still use them.
        while (GetQueuedGameCenterCallbackCount() > 0)
            ExecuteQueuedGameCenterCallback();
        // The loads hold made-up handles: they go back to the double now, never to the engine.
        for (int32_t i = 0; i < GameCenterPlatform::leaderboardLoads->m_Size; ++i)
            ManagedListGet(GameCenterPlatform::leaderboardLoads, i)->Release();
        // The order matters: the loads have given their handles back, then the state is emptied,
        // and only then do the engine's functions return. No made-up handle is left for the engine
        // to receive.
        ResetPlatformState();
        RegisterAllInternalCalls();
        s_Service = Service();
        Receiver::s_LastArray = nullptr;
    }
    SP::ILocalUser* User() { return reinterpret_cast<SP::ILocalUser*>(m_User); }
    // Runs the real constructor and then changes only the id, so the title, range and scopes keep
    // their defaults. The expected texts below depend on that.
    SP::Leaderboard* NewBoard(const char* id)
    {
        auto* board = New<SP::Leaderboard>();
        board->Ctor();
        board->set_id(Text(id));
        return board;
    }
    static SP::ILeaderboard* AsInterface(SP::Leaderboard* board) { return reinterpret_cast<SP::ILeaderboard*>(board); }

    SP::LocalUser* m_User = nullptr;
    GameCenterPlatform* m_Platform = nullptr;
};

// ---- sign-in --------------------------------------------------------------------------------------

TEST_F(SocialPlatform, TheSignInAnswerFillsTheLocalPlayerAndReachesTheCallbackOnce)
{
    struct Case
    {
        // One sign-in answer and the line the callback should note for it. Result 2 is there to
        // show that success means exactly 1 and not any non-zero number.
        int32_t result;
        const char* error;
        const char* heard;
    };
    const Case cases[] = {
        {1, nullptr, "signed in (null)"},
        {0, "GameCenter is not supported", "not signed in (GameCenter is not supported)"},
        {2, "odd", "not signed in (odd)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heard);
        Receiver::s_Heard.clear();
        s_Service.answersSignIn = true;
        s_Service.signInResult = c.result;
        s_Service.signInError = c.error;
        // Keeps the service's own state in step with the answer, so that the filled player and the
        // result describe the same sign-in.
        s_Service.signedIn = c.result == 1;
        s_Service.underage = true;
        // A new image for each case, so the identity check below cannot pass on the image left by
        // the case before.
        s_Service.image = NewImage();
        m_Platform->Authenticate(User(), Callback<SP::AuthenticationCallback>("OnAuthentication"));
        EXPECT_EQ(Receiver::s_Heard, std::vector<std::string>{c.heard});
        EXPECT_EQ(GameCenterPlatform::authenticateCallback, nullptr) << "used once";
        EXPECT_EQ(m_User->m_Authenticated, c.result == 1);
        // Checked for the failed cases too: the name and identifier are read from the service
        // whatever the result was.
        EXPECT_EQ(Utf8(m_User->m_UserName), "Ada");
        EXPECT_EQ(Utf8(m_User->m_ID), "player-7");
        EXPECT_TRUE(m_User->m_Underage);
        EXPECT_EQ(static_cast<Ptr>(m_User->m_Image), s_Service.image);
    }

    // The queued form of the answer keeps a missing error text missing.
    Receiver::s_Heard.clear();
    // No request is made here, so the callback is stored by hand before the answer is queued.
    GameCenterPlatform::authenticateCallback = Callback<SP::AuthenticationCallback>("OnAuthentication");
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 1, nullptr);
    ExecuteQueuedGameCenterCallback();
    // An error that turned into empty text on its way through the queue would be noted as "signed
    // in ()".
    EXPECT_EQ(Receiver::s_Heard, std::vector<std::string>{"signed in (null)"});

    Receiver::s_Heard.clear();
    // The queued answer above has used up the stored callback, so this direct call has nobody to
    // tell.
    GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
    EXPECT_TRUE(Receiver::s_Heard.empty()) << "a second answer finds no callback";

    // The short form passes on only whether it worked.
    s_Service.signInResult = 1;
    // The double still answers within the call, and its error text is the "odd" left by the last
    // case. Only "success" is heard, so the short form drops the error.
    m_Platform->Authenticate(User(), Callback<SP::SuccessCallback>("OnSuccess"));
    s_Service.signInResult = 0;
    // The cast picks the overload: a bare nullptr would fit both callback types and would not
    // compile.
    m_Platform->Authenticate(User(), static_cast<SP::SuccessCallback*>(nullptr));
    EXPECT_EQ(Receiver::s_Heard, std::vector<std::string>{"success"}) << "a null short callback hears nothing and raises nothing";
}

TEST_F(SocialPlatform, ReadingTheLocalPlayerFillsItOnlyWhileSignedInWithTheDefaultIdentifier)
{
    // This read happens while signed out. It returns the player but leaves the default name in
    // place.
    EXPECT_EQ(m_Platform->get_localUser(), User());
    EXPECT_EQ(Utf8(m_User->m_UserName), SP::kDefaultUserName) << "nobody is signed in";

    // From here the read fills the player, because someone is signed in and the identifier is
    // still the default.
    s_Service.signedIn = true;
    m_Platform->get_localUser();
    EXPECT_EQ(Utf8(m_User->m_ID), "player-7");
    EXPECT_TRUE(m_User->m_Authenticated);

    // The identifier is now "player-7" and no longer the default, so the next read leaves the
    // player alone and the script's change survives. A refill would have put "Ada" back.
    m_User->m_UserName = Text("changed by the script");
    m_Platform->get_localUser();
    EXPECT_EQ(Utf8(m_User->m_UserName), "changed by the script") << "a filled player is not read again";

    GameCenterPlatform::localUserInstance = nullptr;
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the exception's name and leaves the rest of the message open. Other tests here
    // use the same form.
    EXPECT_EQ(RaisedBy([] { GameCenterPlatform::PopulateLocalUser(); }).rfind("NullReferenceException", 0), 0u)
        << "filling needs a local player";
}

// ---- the sign-in check ----------------------------------------------------------------------------

TEST_F(SocialPlatform, EveryCheckedRequestAnswersAtOnceBeforeSignInAndReachesTheServiceAfter)
{
    struct Case
    {
        const char* name;
        // One signature for every request, so that a single loop can drive them all; a request
        // ignores the arguments it has no use for. The flag chooses between a real callback and
        // null.
        std::function<void(GameCenterPlatform*, SP::ILocalUser*, bool withCallback)> call;
        const char* unsignedAnswer; // what the callback hears before sign-in; null: it has none
        const char* request;        // what the service hears after sign-in
    };
    auto success = [](bool with) { return with ? Callback<SP::SuccessCallback>("OnSuccess") : nullptr; };
    // Builds a new array of two identifiers at each call; the service notes only the count, as
    // "load users 2".
    auto ids = [] {
        auto* array = static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(&ManagedCore::g_String, 2));
        array->At<ManagedString*>(0) = Text("a");
        array->At<ManagedString*>(1) = Text("b");
        return array;
    };
    // Each row pairs the refusal heard before sign-in with the request the service should note
    // afterwards. Requests that answer with a bool refuse with "failure", those that answer with a
    // list refuse with an empty list and not null, and the two screens have nobody to tell.
    const Case cases[] = {
        {"friends", [&](GameCenterPlatform* p, SP::ILocalUser* u, bool w) { p->LoadFriends(u, success(w)); }, "failure",
         "load friends, callback"},
        {"descriptions",
         [](GameCenterPlatform* p, SP::ILocalUser*, bool w) {
             p->LoadAchievementDescriptions(w ? Callback<SP::DescriptionsCallback>("OnDescriptions") : nullptr);
         },
         "descriptions 0", "load descriptions, callback"},
        {"achievements",
         [](GameCenterPlatform* p, SP::ILocalUser*, bool w) {
             p->LoadAchievements(w ? Callback<SP::AchievementsCallback>("OnAchievements") : nullptr);
         },
         "achievements 0", "load achievements, callback"},
        {"progress", [&](GameCenterPlatform* p, SP::ILocalUser*, bool w) { p->ReportProgress(Text("first-win"), 50.0, success(w)); },
         "failure", "report progress first-win 50, callback"},
        {"score", [&](GameCenterPlatform* p, SP::ILocalUser*, bool w) { p->ReportScore(-5000000000ll, Text("board"), success(w)); },
         "failure", "report score -5000000000 to board, callback"},
        {"category scores",
         [](GameCenterPlatform* p, SP::ILocalUser*, bool w) {
             p->LoadScores(Text("board"), w ? Callback<SP::ScoresCallback>("OnScores") : nullptr);
         },
         "scores 0", "load scores board, callback"},
        {"users",
         [&](GameCenterPlatform* p, SP::ILocalUser*, bool w) { p->LoadUsers(ids(), w ? Callback<SP::ProfilesCallback>("OnProfiles") : nullptr); },
         "profiles 0", "load users 2, callback"},
        {"leaderboard", [&](GameCenterPlatform* p, SP::ILocalUser*, bool w) { p->LoadScores(AsInterface(NewBoard("weekly")), success(w)); },
         "failure", "load board weekly ranks 1+10 of everyone, scopes 0/2, callback"},
        {"achievement screen", [](GameCenterPlatform* p, SP::ILocalUser*, bool) { p->ShowAchievementsUI(); }, nullptr,
         "show achievements"},
        {"leaderboard screen", [](GameCenterPlatform* p, SP::ILocalUser*, bool) { p->ShowLeaderboardUI(); }, nullptr, "show leaderboard"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both flags are cleared for every row, because the signed-in half of the row before left
        // them set.
        s_Service.signedIn = false;
        m_User->m_Authenticated = false;
        // Runs the refusal with and without a callback. The message is logged either way, and
        // without a callback nothing may be heard or raised.
        for (bool withCallback : {true, false})
        {
            Receiver::s_Heard.clear();
            s_Service.calls.clear();
            // A new capture for each pass, so that exactly one message per refused request can be
            // expected.
            LogCapture log;
            c.call(m_Platform, User(), withCallback);
            EXPECT_EQ(log.Messages(), std::vector<std::string>{kNotSignedIn});
            // The refusal has to come before the service is asked, not after.
            EXPECT_TRUE(s_Service.calls.empty());
            if (withCallback && c.unsignedAnswer != nullptr)
                EXPECT_EQ(Receiver::s_Heard, std::vector<std::string>{c.unsignedAnswer});
            else
                EXPECT_TRUE(Receiver::s_Heard.empty());
        }

        // Sets both flags, then makes the same request again. Now it must reach the service once,
        // log nothing and leave the callback unheard.
        s_Service.signedIn = true;
        m_User->m_Authenticated = true;
        Receiver::s_Heard.clear();
        s_Service.calls.clear();
        LogCapture log;
        c.call(m_Platform, User(), true);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(s_Service.calls, std::vector<std::string>{c.request});
        EXPECT_TRUE(Receiver::s_Heard.empty()) << "the answer comes later, from the engine";
    }
    // No load was started for this board, so it reads as not loading and nothing is raised.
    EXPECT_FALSE(m_Platform->GetLoading(AsInterface(NewBoard("never loaded"))));
}

TEST_F(SocialPlatform, ResetBannerAndTheNamedLeaderboardScreenNeedNoSignIn)
{
    // Nobody is signed in during this test, so the requests noted below and the empty log together
    // show that these calls skip the sign-in check.
    LogCapture log;
    GameCenterPlatform::ResetAllAchievements(Callback<SP::SuccessCallback>("OnSuccess"));
    GameCenterPlatform::ShowCompletionBanner(true);
    GameCenterPlatform::ShowCompletionBanner(false);
    GameCenterPlatform::ShowLeaderboardUI(Text("weekly"), SP::TimeScope::Week);
    EXPECT_EQ(s_Service.calls,
              (std::vector<std::string>{"reset achievements", "banner on", "banner off", "show leaderboard weekly for 1"}));
    EXPECT_TRUE(log.Entries().empty());

    // The reset answer arrives through the queue as an integer; the callback stays for the next one.
    QueueGameCenterCallback("TriggerResetAchievementCallback", 1);
    QueueGameCenterCallback("TriggerResetAchievementCallback", 0);
    // Each call runs one queued answer, oldest first, so 1 and then 0 give "success" and then
    // "failure". A callback used up by the first answer, as the sign-in one is, would leave only
    // one entry.
    ExecuteQueuedGameCenterCallback();
    ExecuteQueuedGameCenterCallback();
    EXPECT_EQ(Receiver::s_Heard, (std::vector<std::string>{"success", "failure"}));
}

// ---- the engine's result calls ----------------------------------------------------------------------

TEST_F(SocialPlatform, AFriendsLoadFillsTheListTheLocalPlayerKeepsAndAnswersAfterThePhotos)
{
    s_Service.signedIn = true;
    m_User->m_Authenticated = true;
    // Goes through the real request, so that the callback queued further down is the one the
    // platform itself gave the service.
    m_Platform->LoadFriends(User(), Callback<SP::SuccessCallback>("OnSuccess"));
    Ptr callback = s_Service.lastCallback;

    Z::Texture2D* placeholder = NewImage();
    Z::Texture2D* photo = NewImage();
    // Makes room for two players. The records that follow fill positions 0 and 1 of that list.
    EngineCalls("ClearFriends", [](ScriptingArguments& a) { a.AddInt(2); });
    ManagedArray* list = GameCenterPlatform::friends;
    // Both players start with the same placeholder. Only position 1 is sent a photo, so the first
    // must still show the placeholder at the end.
    GC::GcUserProfileData first = ProfileRecord("Bo", "player-1", 1, placeholder);
    GC::GcUserProfileData second = ProfileRecord("Cy", "player-2", 0, placeholder);
    EngineCalls("SetFriends", [&](ScriptingArguments& a) { a.AddStruct(&first); a.AddInt(0); });
    EngineCalls("SetFriends", [&](ScriptingArguments& a) { a.AddStruct(&second); a.AddInt(1); });
    EngineCalls("SetFriendImage", [&](ScriptingArguments& a) { a.AddObject(photo); a.AddInt(1); });
    // Repeats the clear with the same count after the records are in. The array and the two
    // players in it must survive.
    EngineCalls("ClearFriends", [](ScriptingArguments& a) { a.AddInt(2); });
    EXPECT_EQ(static_cast<ManagedArray*>(GameCenterPlatform::friends), list) << "the same count keeps the list and its players";
    // Nothing is heard while records and photos arrive; only the trigger below completes the load.
    EXPECT_TRUE(Receiver::s_Heard.empty());

    QueueGameCenterCallback("TriggerFriendsCallbackWrapper", HandedToTheQueue(callback), 1);
    ExecuteQueuedGameCenterCallback();
    EXPECT_EQ(Receiver::s_Heard, std::vector<std::string>{"success"});
    // The answer gives the local player the platform's own array, not a copy.
    ASSERT_EQ(static_cast<ManagedArray*>(m_User->m_Friends), list);
    SP::UserProfile* bo = m_User->m_Friends->At<SP::UserProfile*>(0);
    SP::UserProfile* cy = m_User->m_Friends->At<SP::UserProfile*>(1);
    EXPECT_EQ(Utf8(bo->m_UserName) + " " + Utf8(bo->m_ID), "Bo player-1");
    EXPECT_TRUE(bo->m_IsFriend);
    EXPECT_FALSE(cy->m_IsFriend) << "only 1 marks a friend";
    EXPECT_EQ(bo->m_State, SP::UserState::Offline);
    EXPECT_EQ(bo->m_Image, placeholder);
    EXPECT_EQ(cy->m_Image, photo);

    // A smaller list is a new one; the local player keeps the old one until the next answer.
    EngineCalls("ClearFriends", [](ScriptingArguments& a) { a.AddInt(0); });
    EXPECT_NE(static_cast<ManagedArray*>(GameCenterPlatform::friends), list);
    EXPECT_EQ(GameCenterPlatform::friends->length, 0);
    EXPECT_EQ(static_cast<ManagedArray*>(m_User->m_Friends), list);
}

TEST_F(SocialPlatform, AnEmptyPlayersLoadAnswersWithTheEmptyListAndStrayPlayerIndicesAreLoggedAndIgnored)
{
    s_Service.signedIn = true;
    m_User->m_Authenticated = true;
    // An empty request still goes to the service; the platform does not answer it by itself.
    auto* none = static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(&ManagedCore::g_String, 0));
    m_Platform->LoadUsers(none, Callback<SP::ProfilesCallback>("OnProfiles"));
    EXPECT_EQ(s_Service.calls, std::vector<std::string>{"load users 0, callback"});

    // The engine's own answer to no players: the trigger at once after the clear.
    EngineCalls("ClearUsers", [](ScriptingArguments& a) { a.AddInt(0); });
    QueueGameCenterCallback("TriggerUsersCallbackWrapper", HandedToTheQueue(Callback<SP::ProfilesCallback>("OnProfiles")));
    ExecuteQueuedGameCenterCallback();
    EXPECT_EQ(Receiver::s_Heard, std::vector<std::string>{"profiles 0"});
    EXPECT_EQ(Receiver::s_LastArray, static_cast<ManagedArray*>(GameCenterPlatform::users)) << "the list itself";

    // Makes a list of two empty slots. The valid positions are 0 and 1, so the 2 and -1 used below
    // lie just outside on either side.
    EngineCalls("ClearUsers", [](ScriptingArguments& a) { a.AddInt(2); });
    GC::GcUserProfileData record = ProfileRecord("Di", "player-4", 0, NewImage());
    Z::Texture2D* photo = NewImage();
    LogCapture log;
    EngineCalls("SetUser", [&](ScriptingArguments& a) { a.AddStruct(&record); a.AddInt(2); });
    EngineCalls("SetUser", [&](ScriptingArguments& a) { a.AddStruct(&record); a.AddInt(-1); });
    EngineCalls("SetUserImage", [&](ScriptingArguments& a) { a.AddObject(photo); a.AddInt(5); });
    // The friends list is still empty in this test, so even position 0 is outside it.
    EngineCalls("SetFriendImage", [&](ScriptingArguments& a) { a.AddObject(photo); a.AddInt(0); });
    const std::string stray = "A player record arrived for a position outside the loaded player list; it is ignored.";
    const std::string image = "A player image arrived for a position outside the loaded player list.";
    const std::string ignored = "The player image is ignored.";
    // A stray record logs one message and a stray image logs two. Two records and two images
    // therefore make six lines, in the order of the calls.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{stray, stray, image, ignored, image, ignored}));
    // The ignored records must not have landed in a neighbouring slot either.
    EXPECT_EQ(GameCenterPlatform::users->At<SP::UserProfile*>(0), nullptr);
    EXPECT_EQ(GameCenterPlatform::users->At<SP::UserProfile*>(1), nullptr);

    // Unlike a stray position, which is logged, a missing array raises.
    ManagedArrayOf<SP::UserProfile*>* missing = nullptr;
    EXPECT_EQ(RaisedBy([&] { record.StoreInArray(missing, 0); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(SocialPlatform, TheDescriptionCacheIsKeptWhileItsSizeStaysAndAnEmptyOneIsLoggedAndPassed)
{
    Ptr callback = Callback<SP::DescriptionsCallback>("OnDescriptions");
    // The image is null here because it arrives in a call of its own. The 1 marks the description
    // as hidden and 10 is its points.
    GC::GcAchievementDescriptionData record{Text("first-win"), Text("First win"), nullptr, Text("You won."), Text("Win once."), 1, 10};

    EngineCalls("ClearAchievementDescriptions", [](ScriptingArguments& a) { a.AddInt(3); });
    ManagedArray* cache = GameCenterPlatform::descriptionCache;
    // Position 2 is the last of the three slots; the other two stay empty throughout.
    EngineCalls("SetAchievementDescription", [&](ScriptingArguments& a) { a.AddStruct(&record); a.AddInt(2); });
    // The same size again, so the cache and the entry at position 2 must both remain.
    EngineCalls("ClearAchievementDescriptions", [](ScriptingArguments& a) { a.AddInt(3); });
    ASSERT_EQ(static_cast<ManagedArray*>(GameCenterPlatform::descriptionCache), cache);
    SP::AchievementDescription* kept = GameCenterPlatform::descriptionCache->At<SP::AchievementDescription*>(2);
    ASSERT_NE(kept, nullptr) << "the entries stay too";
    EXPECT_EQ(Utf8(kept->m_ID) + "|" + Utf8(kept->m_Title) + "|" + Utf8(kept->m_AchievedDescription) + "|" +
                  Utf8(kept->m_UnachievedDescription),
              "first-win|First win|You won.|Win once.");
    EXPECT_TRUE(kept->m_Hidden);
    EXPECT_EQ(kept->m_Points, 10);

    Z::Texture2D* image = NewImage();
    {
        LogCapture log;
        const std::string stray = "An achievement description image arrived for a description that was not loaded; it is ignored.";
        // The cache holds positions 0 to 2, so these are the nearest positions outside it on each
        // side. Each logs one message and changes nothing.
        for (int32_t number : {-1, 3})
            EngineCalls("SetAchievementDescriptionImage", [&](ScriptingArguments& a) { a.AddObject(image); a.AddInt(number); });
        EngineCalls("SetAchievementDescriptionImage", [&](ScriptingArguments& a) { a.AddObject(image); a.AddInt(2); });
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{stray, stray}));
        EXPECT_EQ(kept->m_Image, image);
    }
    // A description record at a bad position raises, where a stray image is only logged. The call
    // is made directly so that the exception reaches RaisedBy.
    EXPECT_EQ(RaisedBy([&] { GameCenterPlatform::SetAchievementDescription(record, 3); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");

    QueueGameCenterCallback("TriggerAchievementDescriptionCallback", HandedToTheQueue(callback));
    ExecuteQueuedGameCenterCallback();
    EXPECT_EQ(Receiver::s_LastArray, cache) << "the cache itself, not a copy";

    LogCapture log;
    // Going from 3 entries to 0 changes the size, so the cache becomes an empty array and the
    // triggers below meet the empty case.
    EngineCalls("ClearAchievementDescriptions", [](ScriptingArguments& a) { a.AddInt(0); });
    GameCenterPlatform::TriggerAchievementDescriptionCallback(nullptr);
    EXPECT_TRUE(log.Entries().empty()) << "without a callback nothing is said";
    GameCenterPlatform::TriggerAchievementDescriptionCallback(callback);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"The service returned no achievement descriptions."});
    // Only the last entry is looked at, because the earlier trigger has already noted
    // "descriptions 3".
    EXPECT_EQ(Receiver::s_Heard.back(), "descriptions 0");
    // A negative count raises an OverflowException, as creating an array of negative length does.
    EXPECT_EQ(RaisedBy([] { GameCenterPlatform::ClearAchievementDescriptions(-1); }).rfind("OverflowException", 0), 0u);
}

TEST_F(SocialPlatform, AchievementRecordsBecomeAchievementsDatedFromTheUnixEpoch)
{
    struct Case
    {
        int32_t seconds;
        const char* date;
    };
    // The rows cover the epoch itself, one whole day (86400 seconds), a second before the epoch
    // and the largest signed 32-bit value. The -1 row shows that the seconds are signed and dates
    // before 1970 work.
    const Case cases[] = {{0, "01/01/1970 00:00:00"}, {86400, "01/02/1970 00:00:00"}, {-1, "12/31/1969 23:59:59"},
                          {2147483647, "01/19/2038 03:14:07"}};
    auto* records = static_cast<ManagedArrayOf<GC::GcAchievementData>*>(
        NewManagedArray(&GC::GcAchievementData::s_ManagedClass, int32_t(std::size(cases))));
    for (size_t i = 0; i < std::size(cases); ++i)
        records->At<GC::GcAchievementData>(int32_t(i)) = GC::GcAchievementData{Text("a"), 12.5, 1, 0, cases[i].seconds};
    // Gives the second record a clear completed mark and a hidden mark of 7, so that the two
    // conversions are checked apart from the other rows, where completed is 1 and hidden is 0.
    records->At<GC::GcAchievementData>(1).m_Completed = 0;
    records->At<GC::GcAchievementData>(1).m_Hidden = 7;

    Ptr callback = Callback<SP::AchievementsCallback>("OnAchievements");
    LogCapture log;
    EngineCalls("AchievementCallbackWrapper", [&](ScriptingArguments& a) { a.AddObject(callback); a.AddArray(records); });
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_NE(Receiver::s_LastArray, nullptr);
    ASSERT_EQ(Receiver::s_LastArray->length, 4);
    // The ticks from year 1 to the start of 1970, at 10,000,000 ticks to the second.
    constexpr int64_t kEpochTicks = 621355968000000000ll;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        auto* achievement = Receiver::s_LastArray->At<SP::Achievement*>(int32_t(i));
        EXPECT_EQ(Utf8(achievement->m_LastReportedDate.ToString()), cases[i].date);
        // The seconds are widened to 64 bits before multiplying, because the last row times
        // 10,000,000 would overflow 32 bits. For 86400 the product is 864,000,000,000 ticks, one
        // day.
        EXPECT_EQ(achievement->m_LastReportedDate.get_Ticks(), kEpochTicks + int64_t(cases[i].seconds) * 10000000);
        EXPECT_EQ(achievement->m_LastReportedDate.get_Kind(), 0) << "unspecified kind";
        EXPECT_EQ(achievement->m_PercentCompleted, 12.5);
    }
    auto* second = Receiver::s_LastArray->At<SP::Achievement*>(1);
    EXPECT_FALSE(second->m_Completed);
    EXPECT_TRUE(second->m_Hidden) << "any non-zero value is set";
    EXPECT_TRUE(Receiver::s_LastArray->At<SP::Achievement*>(0)->m_Completed);

    // Empty records with a callback present: the message is logged and the callback still hears an
    // empty list.
    EngineCalls("AchievementCallbackWrapper", [&](ScriptingArguments& a) { a.AddObject(callback); a.AddArray(RecordArray<GC::GcAchievementData>({})); });
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"The service returned no achievement progress."});
    EXPECT_EQ(Receiver::s_Heard.back(), "achievements 0");
    // With no callback the same empty records add no message, so the count stays at the one from
    // before.
    GameCenterPlatform::AchievementCallbackWrapper(nullptr, RecordArray<GC::GcAchievementData>({}));
    EXPECT_EQ(log.Entries().size(), 1u) << "without a callback the records are not looked at";
}

TEST_F(SocialPlatform, ScoreRecordsJoinTheirTwoHalvesIntoOneSignedValue)
{
    struct Case
    {
        uint32_t low;
        int32_t high;
        int64_t value;
    };
    // The value is high times 4294967296 plus low, with high signed and low unsigned. For low
    // 0xFFFFFFFF and high -1 that is -4294967296 + 4294967295 = -1; reading the low half as signed
    // would break the first row. The others reach both ends of the 64-bit range.
    const Case cases[] = {{0xFFFFFFFFu, 0, 4294967295ll}, {0xFFFFFFFFu, -1, -1}, {0, 1, 4294967296ll},
                          {0, int32_t(0x80000000), INT64_MIN}, {0xFFFFFFFFu, 0x7FFFFFFF, INT64_MAX}, {42, 0, 42}};
    auto* records = static_cast<ManagedArrayOf<GC::GcScoreData>*>(NewManagedArray(&GC::GcScoreData::s_ManagedClass, int32_t(std::size(cases))));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        GC::GcScoreData& record = records->At<GC::GcScoreData>(int32_t(i));
        record = ScoreRecord(cases[i].low, cases[i].high, 86400, 3);
        int64_t word = 0;
        // Skips the 8-byte text reference at the front of the record and reads the next 8 bytes as
        // one number. This pins the layout, with the low half directly before the high half;
        // reordering the fields or putting one between them would fail here.
        std::memcpy(&word, reinterpret_cast<const char*>(&record) + 8, sizeof(word));
        EXPECT_EQ(word, cases[i].value) << "the two halves read as one little-endian word";
    }
    Ptr callback = Callback<SP::ScoresCallback>("OnScores");
    LogCapture log;
    EngineCalls("ScoreLoaderCallbackWrapper", [&](ScriptingArguments& a) { a.AddObject(callback); a.AddArray(records); });
    ASSERT_NE(Receiver::s_LastArray, nullptr);
    ASSERT_EQ(Receiver::s_LastArray->length, int32_t(std::size(cases)));
    // Checks the joined values after the whole trip through the call by name, not just the layout
    // of the record.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Receiver::s_LastArray->At<SP::Score*>(int32_t(i))->m_Value, cases[i].value) << i;
    SP::Score* score = Receiver::s_LastArray->At<SP::Score*>(0);
    EXPECT_EQ(Utf8(score->m_LeaderboardID) + "|" + Utf8(score->m_UserID) + "|" + Utf8(score->m_FormattedValue), "board|player-2|1,234 points");
    EXPECT_EQ(score->m_Rank, 3);
    EXPECT_EQ(Utf8(score->m_Date.ToString()), "01/02/1970 00:00:00");

    EngineCalls("ScoreLoaderCallbackWrapper", [&](ScriptingArguments& a) { a.AddObject(callback); a.AddArray(RecordArray<GC::GcScoreData>({})); });
    // An empty set of scores still reaches the callback, as an empty array.
    EXPECT_EQ(Receiver::s_Heard.back(), "scores 0");
    EXPECT_TRUE(log.Entries().empty()) << "no scores is no reason to log";
}

TEST_F(SocialPlatform, SuccessAnswersArriveAsTheQueuedIntegerAndAWrongCallbackKindIsRefused)
{
    // These three share one shape: a callback and a result that is queued as an integer and
    // arrives as a bool.
    const char* const methods[] = {"ProgressCallbackWrapper", "ScoreCallbackWrapper", "LeaderboardCallbackWrapper"};
    for (const char* method : methods)
    {
        SCOPED_TRACE(method);
        Receiver::s_Heard.clear();
        for (int32_t result : {1, 0})
        {
            QueueGameCenterCallback(method, HandedToTheQueue(Callback<SP::SuccessCallback>("OnSuccess")), result);
            ExecuteQueuedGameCenterCallback();
        }
        // An empty handle stands for a request made without a callback. The answer must run
        // without raising and add nothing to the two entries already heard.
        QueueGameCenterCallback(method, ScriptingGCHandle(), 1);
        ExecuteQueuedGameCenterCallback();
        EXPECT_EQ(Receiver::s_Heard, (std::vector<std::string>{"success", "failure"})) << "no callback, no answer";
    }
    // The callback is a valid delegate but of the type that takes scores, so the wrapper must
    // refuse it and not invoke it with a bool.
    Ptr wrongKind = Callback<SP::ScoresCallback>("OnScores");
    EXPECT_EQ(RaisedBy([&] { GameCenterPlatform::ScoreCallbackWrapper(wrongKind, true); }).rfind("InvalidCastException", 0), 0u);
}

// ---- leaderboards ---------------------------------------------------------------------------------

TEST_F(SocialPlatform, ANewLeaderboardAsksForTheFirstTenRanksOfEveryoneOfAllTime)
{
    // The interface type has no C++ relation to Leaderboard, so the pointer goes through
    // ManagedObject, the base they do share.
    auto* board = static_cast<SP::Leaderboard*>(reinterpret_cast<ManagedObject*>(m_Platform->CreateLeaderboard()));
    EXPECT_EQ(Utf8(board->m_ID), SP::kDefaultLeaderboardID);
    EXPECT_EQ(board->m_Range.from, 1);
    EXPECT_EQ(board->m_Range.count, 10);
    EXPECT_EQ(board->m_UserScope, SP::UserScope::Global);
    EXPECT_EQ(board->m_TimeScope, SP::TimeScope::AllTime);
    EXPECT_FALSE(board->m_Loading);
    EXPECT_EQ(board->m_MaxRange, 0u);
    EXPECT_EQ(board->m_Scores->length, 0);
    EXPECT_EQ(board->m_UserIDs->length, 0);
    EXPECT_EQ(Utf8(board->m_Title), SP::kDefaultLeaderboardID);
    SP::Score* mine = board->m_LocalUserScore;
    // A new board already has a score object for the local player, so a script can read it before
    // anything is loaded.
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(Utf8(mine->m_LeaderboardID) + "|" + Utf8(mine->m_UserID) + "|" + Utf8(mine->m_FormattedValue),
              std::string(SP::kDefaultLeaderboardID) + "|" + SP::kDefaultUserID + "|" + SP::kDefaultFormattedValue);
    EXPECT_EQ(mine->m_Value, 0);
    EXPECT_EQ(mine->m_Rank, -1);
    // The default score is stamped with the local clock, unlike the dates converted from records,
    // which have kind 0.
    EXPECT_EQ(mine->m_Date.get_Kind(), 2) << "made now, in local time";

    auto* achievement = static_cast<SP::Achievement*>(reinterpret_cast<ManagedObject*>(m_Platform->CreateAchievement()));
    EXPECT_EQ(Utf8(achievement->m_ID), SP::kDefaultAchievementID);
    EXPECT_EQ(achievement->m_PercentCompleted, 0.0);
    EXPECT_FALSE(achievement->m_Completed || achievement->m_Hidden);
    EXPECT_EQ(achievement->m_LastReportedDate.dateData, 0u) << "the minimum date";
}

TEST_F(SocialPlatform, LoadingIntoALeaderboardPassesItsQueryAndReleasesFinishedLoadsBeforeTheNextOne)
{
    s_Service.signedIn = true;
    m_User->m_Authenticated = true;
    SP::Leaderboard* weekly = NewBoard("weekly");
    SP::Range range{};
    // Ranks 11 to 15, away from the default of 1 to 10, so a query that ignored the board's range
    // would show.
    range.Ctor(11, 5);
    weekly->set_range(range);
    weekly->set_userScope(SP::UserScope::FriendsOnly);
    weekly->set_timeScope(SP::TimeScope::Week);
    auto* filter = static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(&ManagedCore::g_String, 2));
    filter->At<ManagedString*>(0) = Text("player-1");
    filter->At<ManagedString*>(1) = Text("player-9");
    weekly->SetUserFilter(filter);
    SP::Leaderboard* daily = NewBoard("daily");

    m_Platform->LoadScores(AsInterface(weekly), Callback<SP::SuccessCallback>("OnSuccess"));
    // A null callback is allowed: the load starts all the same and is noted with "no callback".
    m_Platform->LoadScores(AsInterface(daily), nullptr);
    EXPECT_EQ(s_Service.calls, (std::vector<std::string>{"load board weekly ranks 11+5 of player-1,player-9, scopes 1/1, callback",
                                                          "load board daily ranks 1+10 of everyone, scopes 0/2, no callback"}));
    ASSERT_EQ(GameCenterPlatform::leaderboardLoads->m_Size, 2);
    // Loads are appended, so the daily one is at position 1. The pointer is kept to recognize it
    // after the list has changed.
    GC::GcLeaderboard* dailyLoad = ManagedListGet(GameCenterPlatform::leaderboardLoads, 1);
    // The service is given the platform's load object as owner and not the script's board.
    EXPECT_EQ(s_Service.lastLoadOwner, static_cast<Ptr>(dailyLoad)) << "the engine fills the load object";
    EXPECT_TRUE(m_Platform->GetLoading(AsInterface(weekly)));

    // The weekly load finishes; the next load releases it first and keeps the running one.
    s_Service.loads[0].second = false;
    EXPECT_FALSE(m_Platform->GetLoading(AsInterface(weekly)));
    m_Platform->LoadScores(AsInterface(NewBoard("monthly")), nullptr);
    // The weekly load was released, and only that one. The daily load moves from position 0's
    // neighbour to position 0 and the monthly one follows it, so the size is 2 again.
    EXPECT_EQ(s_Service.disposed, std::vector<void*>{s_Service.loads[0].first});
    ASSERT_EQ(GameCenterPlatform::leaderboardLoads->m_Size, 2);
    EXPECT_EQ(ManagedListGet(GameCenterPlatform::leaderboardLoads, 0), dailyLoad);
    s_Service.loads[0].second = true; // a handle the engine reused is no longer the weekly board's
    EXPECT_FALSE(m_Platform->GetLoading(AsInterface(weekly))) << "a removed load reads as finished";
    EXPECT_TRUE(m_Platform->GetLoading(AsInterface(daily)));

    // OtherBoard names the interface only in its class record, so C++ needs the cast. The platform
    // must look at the object's real class to refuse it.
    auto* other = reinterpret_cast<SP::ILeaderboard*>(New<SocialTests::OtherBoard>());
    EXPECT_EQ(RaisedBy([&] { m_Platform->GetLoading(other); }).rfind("InvalidCastException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { m_Platform->LoadScores(other, nullptr); }).rfind("InvalidCastException", 0), 0u);
    // Still the daily and monthly loads: the class is checked before a load is added to the list.
    EXPECT_EQ(GameCenterPlatform::leaderboardLoads->m_Size, 2) << "a refused board starts no load";
}

TEST_F(SocialPlatform, TheEngineFillsTheLoadsBoardAndAReleasedOrFinalizedLoadGivesItsHandleBackOnce)
{
    SP::Leaderboard* board = NewBoard("weekly");
    auto* load = New<GC::GcLeaderboard>();
    // Ties the load to the script's board. The Set calls that follow go to the load, but their
    // results are read from the board.
    load->Ctor(board);
    // Each record is turned into a Score object, and the array keeps the order in which the
    // records came.
    load->SetScores(RecordArray({ScoreRecord(7, 0, 0, 1), ScoreRecord(5, 0, 0, 2)}));
    // The local player's score comes separately and need not be among the loaded ones: here it has
    // rank 9 while the list holds ranks 1 and 2.
    load->SetLocalScore(ScoreRecord(6, 0, 0, 9));
    load->SetMaxRange(120);
    load->SetTitle(Text("This week"));
    ASSERT_EQ(board->m_Scores->length, 2);
    EXPECT_EQ(board->m_Scores->At<SP::Score*>(1)->m_Rank, 2);
    EXPECT_EQ(board->m_LocalUserScore->m_Value, 6);
    EXPECT_EQ(board->m_MaxRange, 120u);
    EXPECT_EQ(Utf8(board->m_Title), "This week");

    // No constructor runs for this one, so it has no board and no handle. The three calls below
    // must do nothing and raise nothing.
    auto* orphan = New<GC::GcLeaderboard>();
    orphan->SetScores(RecordArray<GC::GcScoreData>({}));
    orphan->SetTitle(Text("nobody's"));
    orphan->SetMaxRange(3);
    EXPECT_EQ(orphan->board, nullptr) << "a load without a board takes nothing";

    load->boardHandle = reinterpret_cast<void*>(uintptr_t(41));
    load->Release();
    // The first release must have cleared the handle, since this second one may not give it back
    // again.
    load->Release();
    EXPECT_EQ(s_Service.disposed, std::vector<void*>{reinterpret_cast<void*>(uintptr_t(41))});

    // Finalizers run on the collector's thread: the engine holder is released on the main thread.
    RunManagedMainThreadWork();
    s_Service.disposed.clear();
    // Puts a new handle into the load released above, so the same object can go through the
    // finalizer path as well.
    load->boardHandle = reinterpret_cast<void*>(uintptr_t(42));
    load->Finalize();
    orphan->Finalize();
    // The handle leaves the object at once even though the engine gets it back later, so a release
    // in between finds nothing to give back.
    EXPECT_EQ(load->boardHandle, nullptr);
    EXPECT_TRUE(s_Service.disposed.empty()) << "not on the finalizer's thread";
    RunManagedMainThreadWork();
    EXPECT_EQ(s_Service.disposed, std::vector<void*>{reinterpret_cast<void*>(uintptr_t(42))}) << "nothing for the load without a handle";
}

// ---- text forms -----------------------------------------------------------------------------------

TEST_F(SocialPlatform, ModelsDescribeThemselvesFieldByField)
{
    System::DateTime day{};
    // A leap day with one-digit minutes' neighbours in the seconds, so the expected text also
    // checks the zero padding: 9 seconds print as 09.
    day.Ctor(2024, 2, 29, 13, 5, 9);
    auto* achievement = New<SP::Achievement>();
    achievement->Ctor(Text("first-win"), 37.5, true, false, day);
    auto* description = New<SP::AchievementDescription>();
    // Hidden is passed before the points, yet the expected text has 15 before True.
    description->Ctor(Text("first-win"), Text("First win"), nullptr, Text("Won."), Text("Win once."), true, 15);
    auto* profile = New<SP::UserProfile>();
    profile->Ctor(Text("Ada"), Text("player-7"), true, SP::UserState::Playing, nullptr);
    auto* score = New<SP::Score>();
    score->Ctor(Text("weekly"), -12, Text("player-7"), day, Text("-12"), 4);
    // Only the id is set, so the expected text still shows the default title next to it.
    SP::Leaderboard* board = NewBoard("weekly");
    board->SetMaxRange(99);

    const std::pair<ManagedObject*, const char*> cases[] = {
        {achievement, "first-win - 37.5 - True - False - 02/29/2024 13:05:09"},
        {description, "first-win - First win - Won. - Win once. - 15 - True"},
        {profile, "player-7 - Ada - True - Playing"},
        {score, "rank 4, value -12, board weekly, player player-7, date 02/29/2024 13:05:09"},
        {board, "id weekly, title unknown-leaderboard, loading False, ranks from 1, count 10, max range 99, scores 0, "
                "user scope Global, time scope AllTime, user filter 0"},
    };
    // The call goes through the base type, so each object must find its own ToString by its class.
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(CallManagedToString(c.first)), c.second);
}

TEST(SocialPlatformRecord, TheEngineFindsThePlatformClassEveryMethodItAnswersThroughAndTheRecords)
{
    const GameCenterScriptingClasses& record = GetGameCenterScriptingClasses();
    // Walks the record as a plain array of pointers, so that a new entry is checked without naming
    // it here. This holds only while every member is the size of a pointer; a smaller or larger
    // one would shift the walk.
    const void* const* entries = reinterpret_cast<const void* const*>(&record);
    for (size_t i = 0; i < sizeof(record) / sizeof(void*); ++i)
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    EXPECT_EQ(record.gameCenterPlatform, &GameCenterPlatform::s_ManagedClass);
    EXPECT_EQ(record.gcScoreData, &GC::GcScoreData::s_ManagedClass);
}

// ---- the engine's own bridge, in a fresh process --------------------------------------------------

#define REQUIRE_IN_CHILD(CONDITION)                                                                                              \
    if (!(CONDITION))                                                                                                \
    {                                                                                                                \
        std::fprintf(stderr, "failed: %s\n", #CONDITION);                                                            \
        EndDeathTestChild(1);                                                                                        \
    }

// Signs in and asks for achievements as a script would, against the engine's bridge without the
// service; the platform's calls bind the engine's functions here for the first time.
[[noreturn]] void SignInWithoutTheServiceAndExit()
{
    // No doubles follow this call, so the platform binds the engine's own functions. That is why
    // it needs a process in which no earlier test has bound them.
    RegisterAllInternalCalls();
    ResetPlatformState();
    Receiver::s_Heard.clear();
    auto* platform = New<GameCenterPlatform>();
    // A failed EXPECT in the child would not reach the parent's result. These checks therefore
    // print the condition and end the child with code 1, which the parent sees as a failure.
    REQUIRE_IN_CHILD(GetGameCenterScriptingClasses().gameCenterPlatform == &GameCenterPlatform::s_ManagedClass);

    auto* user = reinterpret_cast<SP::LocalUser*>(platform->get_localUser());
    // The first read constructs the player, and the second must return the same object.
    REQUIRE_IN_CHILD(user != nullptr && platform->get_localUser() == reinterpret_cast<SP::ILocalUser*>(user));
    REQUIRE_IN_CHILD(Utf8(user->m_UserName) == SP::kDefaultUserName && Utf8(user->m_ID) == SP::kDefaultUserID);
    REQUIRE_IN_CHILD(!user->m_IsFriend && user->m_State == SP::UserState::Offline && !user->m_Authenticated && !user->m_Underage);
    REQUIRE_IN_CHILD(user->m_Friends != nullptr && user->m_Friends->length == 0);
    // Here the default profile's texture comes from the engine, which is the path the fixture's
    // ready-made player leaves out.
    REQUIRE_IN_CHILD(user->m_Image != nullptr && user->m_Image->get_width() == 32 && user->m_Image->get_height() == 32);
    REQUIRE_IN_CHILD(user->m_Image->get_isReadable());

    LogCapture log;
    platform->Authenticate(reinterpret_cast<SP::ILocalUser*>(user), Callback<SP::AuthenticationCallback>("OnAuthentication"));
    // Checked straight after the request: without the service the engine answers during the call,
    // so nothing has to be taken from the queue first.
    REQUIRE_IN_CHILD(Receiver::s_Heard == std::vector<std::string>{"not signed in (GameCenter is not supported)"});
    REQUIRE_IN_CHILD(GameCenterPlatform::authenticateCallback == nullptr);
    // The answer fills the user in from the engine: no ID, and the placeholder photo a player
    // who is not signed in gets.
    REQUIRE_IN_CHILD(Utf8(user->m_ID).empty() && user->m_Image != nullptr);
    REQUIRE_IN_CHILD(user->m_Image->get_width() == 76 && user->m_Image->get_height() == 76);

    platform->LoadAchievements(Callback<SP::AchievementsCallback>("OnAchievements"));
    REQUIRE_IN_CHILD(Receiver::s_Heard.back() == "achievements 0");
    // One message in all, from the achievements request. The failed sign-in itself logs nothing.
    REQUIRE_IN_CHILD(log.Messages() == std::vector<std::string>{kNotSignedIn});
    EndDeathTestChild(0);
}

TEST(SocialPlatformBridge, SignInWithoutTheServiceAnswersNotSupportedAndLoadsAnswerEmpty)
{
    // The threadsafe style runs the test program afresh for the child and does not just fork it,
    // so calls bound by earlier tests in this process are not carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignInWithoutTheServiceAndExit(), testing::ExitedWithCode(0), "");
}
}
