// The main thread's synchronization context, the unhandled-exception catcher and the log writer.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/ErrorAndTaskForwarding.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ForwardingTests
{
    // Static callbacks: Record appends its boxed int state; PostFollowUp posts a Record of state + 10;
    // Fail raises; WaitForPoster waits until another thread has posted.
    struct Callbacks : ManagedObject
    {
        static void Record(ManagedObject* state);
        static void PostFollowUp(ManagedObject* state);
        static void Fail(ManagedObject* state);
        static void WaitForPoster(ManagedObject* state);
        ZELKO_MANAGED_CLASS();
    };

    // States in the order their callbacks ran. The mutex below does not cover this vector:
    // callbacks fill it inside ExecuteTasks on the test's own thread, and the poster thread leaves
    // it alone.
    std::vector<int> s_Ran;
    // Guards the three flags below, which the test's thread and the poster thread share; s_Changed
    // is notified after a flag that the other side waits on has been set.
    std::mutex s_Mutex;
    std::condition_variable s_Changed;
    bool s_CallbackRunning = false;
    bool s_PosterDone = false;
    // What WaitForPoster saw when its wait ended: true if the post had returned by then, false if
    // the wait timed out.
    bool s_PosterSeenDone = false;

    ManagedObject* Box(int value) { return BoxManagedValue(&ManagedCore::g_Int32, &value); }

    // The target is null, so the name must be that of a static method of Callbacks.
    System::Threading::SendOrPostCallback* Callback(const char* name)
    {
        return static_cast<System::Threading::SendOrPostCallback*>(System::CreateManagedDelegateByName(
            &System::Threading::SendOrPostCallback::s_ManagedClass, nullptr, &Callbacks::s_ManagedClass, name));
    }

    void Callbacks::Record(ManagedObject* state) { s_Ran.push_back(*static_cast<int*>(UnboxManagedObject(state))); }

    // Posts through whatever context is current, so the test's context must still be installed
    // when this runs. The cast is unchecked. State 2 records 2 and queues a Record of 12.
    void Callbacks::PostFollowUp(ManagedObject* state)
    {
        Record(state);
        System::Threading::SynchronizationContext* current = System::Threading::SynchronizationContext::get_Current();
        static_cast<ZelkoEngine::ZelkoSynchronizationContext*>(current)->Post(
            Callback("Record"), Box(*static_cast<int*>(UnboxManagedObject(state)) + 10));
    }

    void Callbacks::Fail(ManagedObject*) { RaiseManagedExceptionByName("System", "InvalidOperationException", "callback failed"); }

    // Keeps a pass busy on purpose. It announces that it is running, then blocks until the poster
    // reports that its Post has returned, and records its state last.
    void Callbacks::WaitForPoster(ManagedObject* state)
    {
        std::unique_lock<std::mutex> lock(s_Mutex);
        s_CallbackRunning = true;
        s_Changed.notify_all();
        // The wait gives the mutex up, so the poster can see the first flag and set the second. If
        // Post were blocked until the pass ended, the time limit would end this wait with false,
        // and the test would fail instead of hanging.
        s_PosterSeenDone = s_Changed.wait_for(lock, std::chrono::seconds(60), [] { return s_PosterDone; });
        lock.unlock();
        Record(state);
    }
}

ZELKO_BEGIN_MANAGED_CLASS(ForwardingTests::Callbacks, "Assembly-CSharp.dll", "ForwardingTests", "Callbacks", ManagedObject)
    ZELKO_METHOD(Record, kManagedMethodPublic)
    ZELKO_METHOD(PostFollowUp, kManagedMethodPublic)
    ZELKO_METHOD(Fail, kManagedMethodPublic)
    ZELKO_METHOD(WaitForPoster, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
    using namespace ForwardingTests;
    using ZelkoEngine::ZelkoSynchronizationContext;
    using System::Threading::SynchronizationContext;

    // Each test runs with a fresh context of its own installed on the main thread. The context it
    // replaces is held by a strong handle meanwhile: the fixture lives outside the collector's view,
    // so a collection during the test would otherwise free it and tear-down would reinstall a
    // dangling object.
    class SynchronizationContextTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_Ran.clear();
            previous = SynchronizationContext::get_Current();
            // The handle is taken while the old context is still installed, so there is no moment
            // at which nothing holds it.
            previousHandle.AcquireStrong(previous);
            // InitializeSynchronizationContext keeps a context that is already current. Without
            // this line the test would share the old context and whatever is queued in it.
            SynchronizationContext::SetSynchronizationContext(nullptr);
            ZelkoSynchronizationContext::InitializeSynchronizationContext();
            context = static_cast<ZelkoSynchronizationContext*>(SynchronizationContext::get_Current());
        }
        void TearDown() override
        {
            // Reinstall first and release second; the other order would leave the old context
            // unheld in between.
            SynchronizationContext::SetSynchronizationContext(previous);
            previousHandle.Release();
        }

        void Post(const char* callback, int state) { context->Post(Callback(callback), Box(state)); }

        ScriptingGCHandle previousHandle;
        SynchronizationContext* previous = nullptr;
        ZelkoSynchronizationContext* context = nullptr;
    };
}

// Request 2 posts 12 while the first pass is running. That pass handles the three requests it
// started with, and 12 waits for the second.
TEST_F(SynchronizationContextTest, PostedWorkRunsOnceInOrderAndWorkPostedDuringAPassWaitsForTheNext)
{
    ASSERT_NE(context, nullptr);
    Post("Record", 1);
    Post("PostFollowUp", 2);
    Post("Record", 3);
    ZelkoSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2, 3}));
    ZelkoSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2, 3, 12})) << "the follow-up runs on the next pass only";
    ZelkoSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_Ran.size(), 4u) << "nothing runs twice";

    ZelkoSynchronizationContext::InitializeSynchronizationContext();
    EXPECT_EQ(SynchronizationContext::get_Current(), context) << "initialising twice keeps the first context";

    // Request 4 goes into the test's context, but ExecuteTasks works on the current one. With a
    // plain base-class context installed nothing runs, and 4 stays queued until its own context is
    // back.
    Post("Record", 4);
    auto* other = static_cast<SynchronizationContext*>(AllocateManagedObject(&SynchronizationContext::s_ManagedClass));
    SynchronizationContext::SetSynchronizationContext(other);
    ZelkoSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_Ran.size(), 4u) << "another context runs nothing";
    SynchronizationContext::SetSynchronizationContext(context);
    ZelkoSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_Ran.back(), 4);
}

// The raising request is used up, not retried: the pass runs 1, then Fail raises out of
// ExecuteTasks with 2 and 3 still queued. Posting 4 puts it behind them, so the next pass gives 2,
// 3, 4 and raises nothing.
TEST_F(SynchronizationContextTest, ARaisingCallbackEndsThePassAndTheRestStayQueuedInOrder)
{
    Post("Record", 1);
    Post("Fail", 0);
    Post("Record", 2);
    Post("Record", 3);
    // RaisedBy gives the exception as "Type: message", so one comparison covers both parts.
    EXPECT_EQ(RaisedBy([] { ZelkoSynchronizationContext::ExecuteTasks(); }), "InvalidOperationException: callback failed");
    EXPECT_EQ(s_Ran, (std::vector<int>{1}));
    Post("Record", 4);
    ZelkoSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2, 3, 4})) << "the requests not yet run keep their place before later ones";
}

// The callback waits for the poster and the poster waits for the callback to start, so the post
// falls inside the running pass. A Post that had to wait for the pass to end could not finish
// before the callback's wait does.
TEST_F(SynchronizationContextTest, AThreadThatPostsWhileAPassRunsIsNotHeldUpByTheCallbacks)
{
    {
        // SetUp clears s_Ran but not these flags, so a repeated run would otherwise start with old
        // values.
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_CallbackRunning = s_PosterDone = s_PosterSeenDone = false;
    }
    Post("WaitForPoster", 1);
    // A local copy lets the lambda capture the pointer by value instead of capturing the fixture.
    ZelkoSynchronizationContext* target = context;
    std::thread poster([target] {
        // The thread creates a delegate and a boxed integer below, so it has to be known to the
        // managed runtime first.
        AttachManagedThread();
        {
            // This scope drops the mutex before Post. If it were held there and Post blocked, the
            // callback could not take it back when its wait timed out, and both threads would be
            // stuck.
            std::unique_lock<std::mutex> lock(s_Mutex);
            s_Changed.wait(lock, [] { return s_CallbackRunning; });
        }
        target->Post(Callback("Record"), Box(2));
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Set after Post has returned, so the flag means that the post is finished, not merely
        // begun.
        s_PosterDone = true;
        s_Changed.notify_all();
    });
    ZelkoSynchronizationContext::ExecuteTasks();
    // After the join no other thread uses the flags, so the checks below read them without the
    // mutex.
    poster.join();
    EXPECT_TRUE(s_PosterSeenDone) << "the post finished while the callback was still running";
    // Request 2 arrived during the pass and is therefore left for the next one.
    EXPECT_EQ(s_Ran, (std::vector<int>{1}));
    ZelkoSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2}));
}

namespace
{
    struct NativeCall
    {
        bool called = false;
        std::string type, message;
        bool stackTraceGiven = false;
    };
    NativeCall s_NativeCall;

    // Takes the place of the engine's handler and keeps what it was given. A null argument becomes
    // "<null>", which tells it apart from an empty string.
    void RecordNativeUnhandledException(ManagedObject* type, ManagedObject* message, ManagedObject* stackTrace)
    {
        s_NativeCall.called = true;
        s_NativeCall.type = type != nullptr ? ManagedStringToUtf8(static_cast<ManagedString*>(type)) : "<null>";
        s_NativeCall.message = message != nullptr ? ManagedStringToUtf8(static_cast<ManagedString*>(message)) : "<null>";
        s_NativeCall.stackTraceGiven = stackTrace != nullptr;
    }

    // Links the inner exception by writing the field directly, so a chain has to be built from the
    // innermost exception outwards.
    System::Exception* NewException(ManagedClass* klass, const char* message, System::Exception* inner)
    {
        auto* exception = static_cast<System::Exception*>(CreateManagedException(klass, message));
        exception->m_InnerException = inner;
        return exception;
    }
}

TEST(UnhandledExceptionHandler, LogsTheChainOutermostFirstThenTellsTheEngineOnce)
{
    RegisterAllInternalCalls();
    // A test double in place of the engine's handler, which ends the process on the main thread.
    AddManagedInternalCall("ZelkoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                           reinterpret_cast<const void*>(&RecordNativeUnhandledException), 0);
    System::AppDomain* domain = System::AppDomain::get_CurrentDomain();
    System::UnhandledExceptionEventHandler* previous = domain->m_UnhandledException;
    // Handlers already attached are set aside, so the catcher alone answers the exceptions raised
    // below; the last line of the test puts them back.
    domain->m_UnhandledException = nullptr;
    ZelkoEngine::UnhandledExceptionHandler::RegisterUECatcher();
    System::UnhandledExceptionEventHandler* handler = ZelkoEngine::UnhandledExceptionHandler::s_Handler;
    ZelkoEngine::UnhandledExceptionHandler::RegisterUECatcher();
    EXPECT_EQ(ZelkoEngine::UnhandledExceptionHandler::s_Handler, handler) << "the delegate is made once";
    // Registration has run twice by now. Emptying the event and registering once more leaves one
    // subscription, which the count of three log entries relies on.
    domain->m_UnhandledException = nullptr;
    ZelkoEngine::UnhandledExceptionHandler::RegisterUECatcher();

    System::Exception* innermost = NewException(&System::ArgumentException::s_ManagedClass, "innermost", nullptr);
    System::Exception* middle = NewException(&System::InvalidOperationException::s_ManagedClass, "middle", innermost);
    System::Exception* outer = NewException(&ZelkoEngine::ZelkoException::s_ManagedClass, "outer", middle);
    {
        LogCapture log;
        // The record is static, so it is reset before each raise; otherwise a call left from an
        // earlier raise could satisfy the checks.
        s_NativeCall = NativeCall();
        System::RaiseManagedUnhandledException(outer, false);
        // Each entry names its exception: as its message, or (when the log extracts the whole
        // chain's text) as the rethrow line of its trace; so the order is read from both.
        std::vector<std::string> logged;
        for (const LogCapture::Entry& entry : log.Entries())
            logged.push_back(entry.message + "\n" + entry.stackTrace);
        // An assertion that stops the test, because the lines after it index the vector.
        ASSERT_EQ(logged.size(), 3u);
        EXPECT_NE(logged[0].find("ZelkoException: outer"), std::string::npos) << logged[0];
        EXPECT_NE(logged[1].find("InvalidOperationException: middle"), std::string::npos) << logged[1];
        // An entry may carry the text of the exceptions further in, so the check is that the outer
        // ones are absent.
        EXPECT_EQ(logged[1].find("outer"), std::string::npos) << logged[1];
        EXPECT_NE(logged[2].find("ArgumentException: innermost"), std::string::npos) << logged[2];
        EXPECT_EQ(logged[2].find("middle"), std::string::npos) << logged[2];
        EXPECT_TRUE(s_NativeCall.called);
        // The engine is told about the outermost exception alone, with its namespace-qualified
        // type name.
        EXPECT_EQ(s_NativeCall.type, "ZelkoEngine.ZelkoException");
        EXPECT_EQ(s_NativeCall.message, "outer");
    }
    {
        LogCapture log;
        s_NativeCall = NativeCall();
        // A boxed integer can be raised too. The engine is still told, but with null for type,
        // message and stack trace.
        int notAnException = 5;
        System::RaiseManagedUnhandledException(BoxManagedValue(&ManagedCore::g_Int32, &notAnException), false);
        EXPECT_TRUE(log.Entries().empty()) << "nothing is logged for an object that is no exception";
        EXPECT_TRUE(s_NativeCall.called);
        EXPECT_EQ(s_NativeCall.type, "<null>");
        EXPECT_EQ(s_NativeCall.message, "<null>");
        EXPECT_FALSE(s_NativeCall.stackTraceGiven);
    }
    domain->m_UnhandledException = previous;
}

TEST(ZelkoLogWriter, ConsoleOutputReachesTheEngineConsoleUnchanged)
{
    RegisterAllInternalCalls();
    // Init puts the engine's writer into the console, so the old one is saved here and restored at
    // the end.
    System::IO::TextWriter* previous = System::Console::s_Out;
    ZelkoEngine::ClassLibraryInitializer::Init();
    auto* writer = static_cast<ZelkoEngine::ZelkoLogWriter*>(System::Console::get_Out());
    // The cast above is unchecked; comparing the class proves it right before the writer is used.
    ASSERT_EQ(writer->klass, &ZelkoEngine::ZelkoLogWriter::s_ManagedClass);
    LogCapture log;
    // The length counts UTF-8 bytes: the accented letter takes two, so five characters make 6.
    System::Console::Write(NewManagedString("h\xC3\xA9llo", 6));
    System::IO::WriteText(writer, nullptr);
    System::IO::WriteCharacter(writer, u'!');
    ManagedArray* buffer = NewManagedArray(&ManagedCore::g_Char, 3);
    buffer->At<char16_t>(0) = u'a';
    buffer->At<char16_t>(1) = u'b';
    buffer->At<char16_t>(2) = u'c';
    // Start 1 and count 2 select "bc".
    writer->WriteRange(buffer, 1, 2);
    // Start 2 plus count 2 reaches 4 in an array of 3. Comparing rfind(text, 0) with 0 tests that
    // the result begins with the text.
    EXPECT_EQ(RaisedBy([&] { writer->WriteRange(buffer, 2, 2); }).rfind("ArgumentOutOfRangeException", 0), 0u);
    // A null buffer is refused even when the count is 0.
    EXPECT_EQ(RaisedBy([&] { writer->WriteRange(nullptr, 0, 0); }).rfind("ArgumentNullException", 0), 0u);
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : log.Lines())
        lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"h\xC3\xA9llo", "!", "bc"})) << "null writes nothing, no line end is added";
    EXPECT_EQ(ManagedStringToUtf8(writer->get_Encoding()->get_WebName()), "utf-8");
    System::Console::s_Out = previous;
}
