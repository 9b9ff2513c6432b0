/*
 * Checks that the native handler for unhandled managed exceptions ends the process on the main
 * thread but simply returns on a worker thread. The main-thread case runs in death-test children,
 * where a SIGABRT handler prints the crash record so that the parent can match it in the child's
 * stderr.
 */
#include "PlatformDependent/dEviruVuzido/CrashReporter.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace
{
ManagedInternalCall<void(ScriptingStringPtr, ScriptingStringPtr, ScriptingStringPtr)> s_NativeHandler(
    "ZelkoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)");

void WriteText(const char* text)
{
    // write bypasses stdio, so it may be called inside a signal handler and its text does not wait
    // in the buffer given to stderr.
    ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

// In the dying process: says what the crash report would read, then lets the signal end it.
void ReportCrashRecord(int)
{
    const ManagedExceptionCrashRecord& record = GetManagedExceptionCrashRecord();
    WriteText(record.managedExceptionRecorded ? "recorded" : "not recorded");
    for (const char* text : record.texts)
    {
        WriteText(" <");
        WriteText(text != nullptr ? text : "(none)");
        WriteText(">");
    }
    WriteText("\n");
}

void CallHandlerOnTheMainThread(const char* first, const char* second, const char* third)
{
    // When this handler returns, abort restores the default action and raises SIGABRT again, so
    // the child still dies by that signal.
    std::signal(SIGABRT, &ReportCrashRecord);
    // Text still in a fully buffered stream must reach the stream before the process ends.
    static char buffer[4096];
    setvbuf(stderr, buffer, _IOFBF, sizeof(buffer));
    fputs("still buffered;", stderr);
    s_NativeHandler(first != nullptr ? CreateScriptingString(first) : nullptr,
                    second != nullptr ? CreateScriptingString(second) : nullptr,
                    third != nullptr ? CreateScriptingString(third) : nullptr);
    // Reached only if the handler comes back, in which case the child does not die by SIGABRT and
    // the death test fails.
    WriteText("returned\n");
}
}

TEST(UnhandledExceptionHandler, MainThreadRecordsFlushesAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Null strings must be recorded as empty text, printed as <>, and not as missing, printed as
    // <(none)>.
    EXPECT_EXIT(CallHandlerOnTheMainThread(nullptr, nullptr, nullptr), ::testing::KilledBySignal(SIGABRT),
                "still buffered;recorded <> <> <>");
    EXPECT_EXIT(CallHandlerOnTheMainThread("NullReferenceException", "at Ball.Update", "Ball"),
                ::testing::KilledBySignal(SIGABRT), "recorded <NullReferenceException> <at Ball.Update> <Ball>");
}

TEST(UnhandledExceptionHandler, WorkerThreadReturnsAndRecordsNothing)
{
    bool returned = false;
    std::thread worker([&returned] {
        s_NativeHandler(nullptr, nullptr, nullptr);
        returned = true;
    });
    worker.join();
    EXPECT_TRUE(returned);
    // The death tests fill the record in child processes, so it stays unset in this one.
    EXPECT_FALSE(GetManagedExceptionCrashRecord().managedExceptionRecorded);
}
