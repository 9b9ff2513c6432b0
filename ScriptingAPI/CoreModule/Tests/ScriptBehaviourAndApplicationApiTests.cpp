// The managed behaviour, coroutine-step, logging, application, scene and preferences classes,
// called as script code and the engine call them.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/PlayerPrefsApi.h"
#include "ScriptingAPI/CoreModule/SceneManagementApi.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The assembly name the three script classes below are registered under, kept in one place so that
// they stay together.
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace ApiTests
{
    // A log handler that records what reaches it through the handler interface.
    struct RecordingLogHandler : ManagedObject
    {
        // Static, so the test can read the record without holding on to the handler object. It
        // also carries over between tests and has to be cleared first.
        static std::vector<std::string> s_Calls;
        // Writes the type, the format and the first argument as one line, so a warning "careful"
        // becomes "LogFormat 2 {0} careful". The format is kept as it arrives and is not filled
        // in.
        void LogFormat(ZelkoEngine::LogType type, ZelkoEngine::Object*, ManagedString* format, ManagedArray* arguments)
        {
            std::string text = "LogFormat " + std::to_string(int(type)) + " " + ManagedStringToUtf8(format);
            // A null or empty argument array is skipped before element 0 is read. The element is
            // cast straight to a string, so this handler is only fit for callers that pass the
            // message as text.
            if (arguments != nullptr && arguments->length > 0)
                text += " " + ManagedStringToUtf8(static_cast<ManagedString*>(arguments->At<ManagedObject*>(0)));
            s_Calls.push_back(text);
        }
        void LogException(System::Exception*, ZelkoEngine::Object*) { s_Calls.push_back("LogException"); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> RecordingLogHandler::s_Calls;

    // Quit-request handlers: one raises, one refuses, one agrees; each records its call.
    struct QuitAnswers : ManagedObject
    {
        static std::vector<std::string> s_Calls;
        // Records itself before raising, so the test can see that it was asked. There is no return
        // statement because raising leaves the function.
        static bool Raise()
        {
            s_Calls.push_back("Raise");
            RaiseManagedExceptionByName("System", "InvalidOperationException", "quit handler failed");
        }
        static bool Refuse() { s_Calls.push_back("Refuse"); return false; }
        static bool Agree() { s_Calls.push_back("Agree"); return true; }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> QuitAnswers::s_Calls;

    // Waits while its flag is set.
    struct WaitWhileFlag : ZelkoEngine::ScriptedWaitInstruction
    {
        // Set directly by the test. It is also listed as a field in the class block below, so the
        // managed class knows of it.
        bool m_Waiting;
        // Registered below as a virtual method, which lets the base class's MoveNext reach this
        // answer.
        bool get_keepWaiting() { return m_Waiting; }
        ZELKO_MANAGED_CLASS();
    };
}

using namespace ApiTests;

// The logger receives its handler as a plain object and calls it through ILogHandler. The
// interface entry and the two virtual methods are what make those calls arrive here.
ZELKO_BEGIN_MANAGED_CLASS(RecordingLogHandler, TEST_ASSEMBLY, "ApiTests", "RecordingLogHandler", ManagedObject)
    ZELKO_INTERFACE(ZelkoEngine::ILogHandler)
    ZELKO_VIRTUAL_METHOD(LogFormat, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(LogException, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(QuitAnswers, TEST_ASSEMBLY, "ApiTests", "QuitAnswers", ManagedObject)
    ZELKO_METHOD(Raise, kManagedMethodPublic)
    ZELKO_METHOD(Refuse, kManagedMethodPublic)
    ZELKO_METHOD(Agree, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WaitWhileFlag, TEST_ASSEMBLY, "ApiTests", "WaitWhileFlag", ZelkoEngine::ScriptedWaitInstruction)
    ZELKO_FIELD(m_Waiting, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(get_keepWaiting, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

namespace
{
namespace Z = ZelkoEngine;
using Z::LogType;

ManagedString* Text(const char* text) { return static_cast<ManagedString*>(CreateScriptingString(text)); }
// Null becomes a visible marker, so a missing string is not mistaken for an empty one and the
// conversion is not handed a null pointer.
std::string Utf8(ManagedString* text) { return text != nullptr ? ManagedStringToUtf8(text) : "<null>"; }

Z::Logger* NewLogger(ManagedObject* handler)
{
    auto* logger = static_cast<Z::Logger*>(AllocateManagedObject(&Z::Logger::s_ManagedClass));
    logger->Ctor(handler);
    return logger;
}

TEST(LoggerApi, IsLogTypeAllowedFollowsTheFilterAndTheSwitch)
{
    // No handler is needed, because asking whether a type is allowed sends nothing.
    Z::Logger* logger = NewLogger(nullptr);
    // With logging on, a type passes when its number is not above the filter: filter 2 lets 0, 1
    // and 2 through and stops 3. Type 4 is the exception and passes under each filter. Filter 4 in
    // turn admits type 4 alone, although 0 to 3 are smaller. With logging off, nothing passes.
    const struct
    {
        bool enabled;
        int32_t filter;
        bool allowed[5]; // types 0 to 4
    } cases[] = {
        {true, 3, {true, true, true, true, true}},
        {true, 2, {true, true, true, false, true}},
        {true, 0, {true, false, false, false, true}},
        {true, 4, {false, false, false, false, true}},
        {false, 3, {false, false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        // One logger serves all the rows, so both settings are written each time and no row
        // depends on the one before.
        logger->set_logEnabled(c.enabled);
        logger->set_filterLogType(static_cast<LogType>(c.filter));
        for (int32_t type = 0; type < 5; ++type)
            EXPECT_EQ(logger->IsLogTypeAllowed(static_cast<LogType>(type)), c.allowed[type])
                << "enabled " << c.enabled << " filter " << c.filter << " type " << type;
    }
}

TEST(LoggerApi, MessagesReachTheHandlerThroughItsInterfaceAndExceptionsPassTheFilter)
{
    RecordingLogHandler::s_Calls.clear();
    Z::Logger* logger = NewLogger(AllocateManagedObject(&RecordingLogHandler::s_ManagedClass));
    logger->Log(LogType::Warning, Text("careful"));
    // A null message still reaches the handler, with the text "Null" as its argument.
    logger->Log(LogType::Log, nullptr);
    // From here on an ordinary error is dropped, while LogException still gets through.
    logger->set_filterLogType(LogType::Exception);
    logger->Log(LogType::Error, Text("filtered"));
    ManagedObject* exception = CreateManagedException(&System::Exception::s_ManagedClass, "boom");
    logger->LogException(static_cast<System::Exception*>(exception), nullptr);
    // The switch outranks the exception's free pass. The same exception is logged again and must
    // leave no second entry, so the expected list holds "LogException" once.
    logger->set_logEnabled(false);
    logger->LogException(static_cast<System::Exception*>(exception), nullptr);
    EXPECT_EQ(RecordingLogHandler::s_Calls,
              (std::vector<std::string>{"LogFormat 2 {0} careful", "LogFormat 3 {0} Null", "LogException"}));
}

TEST(LoggerApi, DebugLogsThroughTheEngineLogWithItsType)
{
    RegisterAllInternalCalls();
    LogCapture log;
    Z::Debug::Log(Text("plain"));
    Z::Debug::LogWarning(Text("warned"));
    Z::Debug::LogError(Text("failed"));
    // Fatal, because the entries are read by index below.
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "plain");
    EXPECT_EQ(log.Entries()[1].message, "warned");
    EXPECT_EQ(log.Entries()[2].message, "failed");
    EXPECT_NE(log.Entries()[0].mode, log.Entries()[2].mode) << "messages and errors keep their kinds";
    Z::MonoBehaviour::print(Text("printed"));
    EXPECT_EQ(log.Entries().back().message, "printed");
    const int32_t number = 42;
    // The value is boxed as Int32, so the logger gets an object that is not a string and has to
    // ask it for its text.
    Z::Debug::Log(BoxManagedValue(&ManagedCore::g_Int32, &number));
    EXPECT_EQ(log.Entries().back().message, "42") << "a boxed value logs its own text";
}

// Makes a delegate on a static method of QuitAnswers, hence the null target. The name has to match
// an entry in that class's block.
System::Delegate* QuitHandler(const char* method)
{
    return System::CreateManagedDelegateByName(&Z::Application::WantsToQuitCallback::s_ManagedClass, nullptr,
                                               &QuitAnswers::s_ManagedClass, method);
}

TEST(ApplicationApi, QuitRequestsAskEveryHandlerUntilOneRefuses)
{
    RegisterAllInternalCalls();
    // The callback is static and shared by the whole process, so it is put back at the end of the
    // test.
    Z::Application::WantsToQuitCallback* saved = Z::Application::s_WantsToQuit;
    EXPECT_TRUE(Z::Application::Internal_ApplicationWantsToQuit()) << "nobody to ask";

    QuitAnswers::s_Calls.clear();
    // Combining keeps the order, so the raising handler is asked first. This shows that its
    // exception neither stops the round nor counts as a refusal.
    System::Delegate* handlers = System::CombineManagedDelegates(QuitHandler("Raise"), QuitHandler("Agree"));
    Z::Application::s_WantsToQuit = static_cast<Z::Application::WantsToQuitCallback*>(handlers);
    {
        LogCapture log;
        EXPECT_TRUE(Z::Application::Internal_ApplicationWantsToQuit());
        // Exactly one entry: the failure is logged once, and the handler that agrees logs nothing.
        ASSERT_EQ(log.Entries().size(), 1u) << "the raising handler is logged";
        EXPECT_NE(log.Entries()[0].message.find("quit handler failed"), std::string::npos);
    }
    EXPECT_EQ(QuitAnswers::s_Calls, (std::vector<std::string>{"Raise", "Agree"}));

    QuitAnswers::s_Calls.clear();
    // The refusing handler comes first, so an entry from "Agree" would mean the question went on
    // after the answer was settled.
    handlers = System::CombineManagedDelegates(QuitHandler("Refuse"), QuitHandler("Agree"));
    Z::Application::s_WantsToQuit = static_cast<Z::Application::WantsToQuitCallback*>(handlers);
    EXPECT_FALSE(Z::Application::Internal_ApplicationWantsToQuit());
    EXPECT_EQ(QuitAnswers::s_Calls, (std::vector<std::string>{"Refuse"})) << "a refusal ends the question";
    Z::Application::s_WantsToQuit = saved;
}

TEST(SceneApi, ScenesCompareByHandleAndTheDefaultHasNoName)
{
    RegisterAllInternalCalls();
    const Z::SceneManagement::Scene a{7}, b{7}, none{0};
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_TRUE(a.Equals(BoxManagedValue(&Z::SceneManagement::Scene::s_ManagedClass, &b)));
    // The same number as the scene's handle, so only the class of the box can make the comparison
    // fail.
    const int32_t seven = 7;
    EXPECT_FALSE(a.Equals(BoxManagedValue(&ManagedCore::g_Int32, &seven))) << "a boxed integer is no scene";
    EXPECT_FALSE(a.Equals(nullptr));
    // Handle 0 stands for no scene, and its name is null rather than an empty string.
    EXPECT_EQ(none.get_name(), nullptr);
}

class PlayerPrefsApiTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because PathOf needs the temporary folder.
        TemporaryFolderTest::SetUp();
        RegisterAllInternalCalls();
        store = std::make_unique<PreferencesStore>(core::string(PathOf("preferences.txt").c_str()));
        // The preferences keep a plain pointer and the fixture stays the owner, so the store has
        // to outlive its time as the standard one.
        SetStandardPreferences(store.get());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the pointer is withdrawn before the store is destroyed, so it is
        // not left dangling, and the store goes before the folder that holds its file.
        SetStandardPreferences(nullptr);
        store.reset();
        TemporaryFolderTest::TearDown();
    }
    std::unique_ptr<PreferencesStore> store;
};

TEST_F(PlayerPrefsApiTest, ValuesRoundTripBeforeSaveAndAtAndUnderscoreNameOneEntry)
{
    EXPECT_EQ(Utf8(Z::PlayerPrefs::GetString(Text("absent"), Text(""))), "") << "exactly the default";
    Z::PlayerPrefs::SetString(Text("level@1"), Text("{\"stars\":3}"));
    EXPECT_EQ(Utf8(Z::PlayerPrefs::GetString(Text("level@1"), Text("none"))), "{\"stars\":3}") << "before any save";
    // "level@1" was written and "level_1" is read: both spellings lead to one entry. The next
    // write goes the other way round, which shows the mapping holds for reading and writing.
    EXPECT_EQ(Utf8(Z::PlayerPrefs::GetString(Text("level_1"), Text("none"))), "{\"stars\":3}");
    Z::PlayerPrefs::SetString(Text("level_1"), Text("{\"stars\":1}"));
    EXPECT_EQ(Utf8(Z::PlayerPrefs::GetString(Text("level@1"), Text("none"))), "{\"stars\":1}");
    Z::PlayerPrefs::SetString(Text("other"), Text("x"));
    Z::PlayerPrefs::DeleteKey(Text("other"));
    EXPECT_EQ(Utf8(Z::PlayerPrefs::GetString(Text("other"), Text("gone"))), "gone");

    Z::PlayerPrefs::Save();
    // A second store opened on the same path has only the file to go by, so it proves that Save
    // wrote the value and not just that memory still holds it.
    PreferencesStore reread(core::string(PathOf("preferences.txt").c_str()));
    core::string stored;
    // The file is searched under the underscore spelling. The value is that of the last write, 1
    // star and not 3.
    ASSERT_TRUE(reread.GetString(core::string("level_1"), stored)) << "the store file holds the value";
    EXPECT_EQ(stored, core::string("{\"stars\":1}"));

    Z::PlayerPrefs::DeleteAll();
    EXPECT_EQ(Utf8(Z::PlayerPrefs::GetString(Text("level_1"), Text("default"))), "default");
}

TEST_F(PlayerPrefsApiTest, AStoreWithoutAFileKeepsTheValueForTheRunAndSaysSoOnce)
{
    PreferencesStore nowhere{core::string()}; // no folder to keep a file in
    // Takes the place of the fixture's store for this test. The replacement is a local variable,
    // so the fixture's store has to be set again before the function ends.
    SetStandardPreferences(&nowhere);
    LogCapture log;
    EXPECT_EQ(RaisedBy([] { Z::PlayerPrefs::SetString(Text("key"), Text("value")); }), "returned") << "play goes on";
    EXPECT_EQ(RaisedBy([] { Z::PlayerPrefs::SetString(Text("key2"), Text("value")); }), "returned");
    EXPECT_EQ(Utf8(Z::PlayerPrefs::GetString(Text("key"), Text("previous"))), "value");
    Z::PlayerPrefs::Save();
    // Two writes and a save each had reason to complain about the missing file, yet one entry is
    // expected. The value stays readable meanwhile.
    EXPECT_EQ(log.Entries().size(), 1u) << log.Text();
    SetStandardPreferences(store.get());
}

// ---- behaviours, coroutine steps and operations -------------------------------------------------

class BehaviourApiTest : public ScriptHostTest
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        StartHost(&BehaviourTests::Receiver::s_ManagedClass, "Host");
        // The host behaviour's managed wrapper, through which the tests call the API as a script
        // would. It needs m_Behaviour, so the host is started first.
        script = static_cast<Z::MonoBehaviour*>(GetOrCreateScriptingWrapper(m_Behaviour));
    }
    // Counts the pings since the events were last cleared, so a test has to clear them before it
    // measures.
    int Pings() const { return int(std::count(ScriptEvents().begin(), ScriptEvents().end(), "Receiver.Ping")); }
    // Splits the time into equal frames: 0.5 seconds over 5 frames is 0.1 seconds each. Time moves
    // on before the frame runs, so calls that have just become due are made in that frame.
    void RunFor(double seconds, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            AdvanceScriptTime(seconds / frames);
            RunScriptFrame();
        }
    }
    Z::MonoBehaviour* script = nullptr;
};

TEST_F(BehaviourApiTest, CoroutineChecksRaiseTheirOwnExceptions)
{
    EXPECT_EQ(RaisedBy([&] { script->StartCoroutine(Text("")); }), "NullReferenceException: methodName is null or empty");
    EXPECT_EQ(RaisedBy([&] { script->StartCoroutine(static_cast<ManagedString*>(nullptr), nullptr); }),
              "NullReferenceException: methodName is null or empty");
    // The casts choose the overload, since a bare nullptr would fit several of them. The three
    // calls share one message.
    const std::function<void()> routineCalls[] = {
        [&] { script->StartCoroutine(static_cast<System::Collections::IEnumerator*>(nullptr)); },
        [&] { script->StopCoroutine(static_cast<System::Collections::IEnumerator*>(nullptr)); },
        [&] { script->StopCoroutine(static_cast<Z::Coroutine*>(nullptr)); },
    };
    for (const auto& call : routineCalls)
        EXPECT_EQ(RaisedBy(call), "NullReferenceException: routine is null");
    EXPECT_EQ(RaisedBy([&] { script->StopCoroutine(static_cast<ManagedString*>(nullptr)); }), "returned")
        << "stopping by name reaches the engine unchecked";

    // A component that is not a behaviour passes the null checks and fails the behaviour check.
    auto* transform = reinterpret_cast<Z::MonoBehaviour*>(GetOrCreateScriptingWrapper(m_GameObject->GetTransformPtr()));
    EXPECT_EQ(RaisedBy([&] { transform->StartCoroutine(Text("Ping")); }),
              "ArgumentException: Coroutines can only be started or stopped on a MonoBehaviour");
}

TEST_F(BehaviourApiTest, RepeatRatesAtOrBelowTheLimitAreRefusedAndZeroCallsOnce)
{
    // Below the limit, exactly on it, and negative. The limit itself is refused, as the message's
    // "larger than" says.
    for (float rate : {0.000005f, 0.00001f, -1.0f})
    {
        EXPECT_EQ(RaisedBy([&] { script->InvokeRepeated(Text("Ping"), 0.0f, rate); }),
                  "ZelkoException: Invoke repeat rate has to be larger than 0.00001F")
            << rate;
        EXPECT_FALSE(script->IsInvoking()) << "nothing was scheduled for " << rate;
    }
    // Negative zero compares equal to zero, so both mean a single call and neither falls under the
    // refusal of negative rates.
    for (float rate : {0.0f, -0.0f})
    {
        ScriptEvents().clear();
        script->InvokeRepeated(Text("Ping"), 0.0f, rate);
        // Five frames give a repeating call room to come back, so a count of 1 is a real result
        // and not just a short wait.
        RunFor(0.5, 5);
        EXPECT_EQ(Pings(), 1) << "a single call for the rate " << rate;
        EXPECT_FALSE(script->IsInvoking());
    }
    ScriptEvents().clear();
    // The delay is 0 and the rate equals the frame length, so around five calls are due in the
    // half second. The check asks for at least 3, so it does not hang on rounding in the times.
    script->InvokeRepeated(Text("Ping"), 0.0f, 0.1f);
    EXPECT_TRUE(script->IsInvoking(Text("Ping")));
    RunFor(0.5, 5);
    EXPECT_GE(Pings(), 3) << "a positive rate repeats";
    script->CancelInvoke(Text("Ping"));
    EXPECT_FALSE(script->IsInvoking());
}

TEST_F(BehaviourApiTest, InvokeMoveNextWritesOneByteAndRefusesAZeroAddress)
{
    EXPECT_EQ(RaisedBy([] { Z::SetupCoroutine::InvokeMoveNext(nullptr, nullptr); }),
              "ArgumentException: Return value address cannot be 0. (returnValueAddress)")
        << "the address is checked before the enumerator is touched";
    // A routine that yields one null and then ends: the first step reports 1 for "more to come",
    // the second 0.
    BehaviourTests::Yielder* yielder = MakeYielder("one", {nullptr});
    auto* routine = reinterpret_cast<System::Collections::IEnumerator*>(yielder);
    uint8_t bytes[4];
    // The pattern differs from both possible results, so a write wider than one byte would show in
    // the three bytes after the first.
    std::memset(bytes, 0xAA, sizeof(bytes));
    Z::SetupCoroutine::InvokeMoveNext(routine, bytes);
    EXPECT_EQ(bytes[0], 1);
    Z::SetupCoroutine::InvokeMoveNext(routine, bytes);
    EXPECT_EQ(bytes[0], 0) << "the routine has finished";
    EXPECT_EQ(bytes[1], 0xAA);
    EXPECT_EQ(bytes[2], 0xAA);
    EXPECT_EQ(bytes[3], 0xAA);
}

TEST_F(BehaviourApiTest, InvokeMemberCallsWithNoArgumentForNullAndWithTheValueOtherwise)
{
    ScriptEvents().clear();
    Z::SetupCoroutine::InvokeMember(script, Text("Ping"), nullptr);
    EXPECT_EQ(Pings(), 1);
    const float value = 1.5f;
    // The value travels boxed and reaches the method as a float. 1.5 is exact in binary, so it can
    // be compared directly.
    Z::SetupCoroutine::InvokeMember(script, Text("TakeFloat"), BoxManagedValue(&ManagedCore::g_Single, &value));
    EXPECT_EQ(BehaviourTests::Receiver::s_LastFloat, 1.5f);
    // Null means a call without arguments. TakeFloat needs one, so the lookup finds no fitting
    // method and raises, where "Ping" with null succeeded above.
    EXPECT_EQ(RaisedBy([&] { Z::SetupCoroutine::InvokeMember(script, Text("TakeFloat"), nullptr); }),
              "MissingMethodException: TakeFloat")
        << "a null value never becomes one null argument";
    EXPECT_EQ(RaisedBy([&] { Z::SetupCoroutine::InvokeMember(nullptr, Text("Ping"), nullptr); }).find("NullReferenceException"), 0u);
}

TEST_F(BehaviourApiTest, CompletionHandlersRunOnceAndScriptedWaitsEndWhenTheyStopWaiting)
{
    auto* operation = static_cast<Z::AsyncOperation*>(AllocateManagedObject(&Z::AsyncOperation::s_ManagedClass));
    BehaviourTests::CompletionCounter::InstallOn(operation);
    operation->InvokeCompletionEvent();
    // The second call finds the callback already cleared, so the count stays at 1. The null check
    // below confirms that the operation let go of it.
    operation->InvokeCompletionEvent();
    EXPECT_EQ(BehaviourTests::CompletionCounter::s_Calls, 1);
    EXPECT_EQ(operation->m_completeCallback, nullptr);

    auto* wait = static_cast<WaitWhileFlag*>(AllocateManagedObject(&WaitWhileFlag::s_ManagedClass));
    // MoveNext answers with get_keepWaiting, so the flag alone decides whether the wait goes on.
    // Current stays null, which gives the coroutine nothing further to wait for.
    wait->m_Waiting = true;
    EXPECT_TRUE(wait->MoveNext());
    EXPECT_EQ(wait->get_Current(), nullptr);
    wait->m_Waiting = false;
    EXPECT_FALSE(wait->MoveNext());
}
}
