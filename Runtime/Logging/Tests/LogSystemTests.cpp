/*
 * Pins down what one posted entry produces: its console channel and exact text, its stack traces,
 * what callbacks and output handlers receive, and when it is dropped. Most tests open a
 * LogCapture, post through the public functions and compare what was captured. Callbacks and
 * handlers are plain function pointers, so their recorders write to file-level variables that a
 * test resets before use. Hooks, callbacks and streams are global to the process, so a test that
 * installs one also takes it out again. The guard functions in the middle compare the
 * ZELKO_FAIL_IF macros with the same checks written by hand.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/TextFormatting.h"

// The test program keeps engine console text on stderr, apart from the test report on stdout.
static const bool s_ConsoleOnStderr = (SetConsoleStream(stderr), true);

namespace
{
    // The traces stay null and callHandlers stays true, as LogEntry sets them. The "Foo.cpp" and
    // 42 in the expected texts come from here.
    LogEntry MakeEntry(const char* message, int mode, int errorNum = 0)
    {
        LogEntry entry;
        entry.message = message;
        entry.file = "Foo.cpp";
        entry.line = 42;
        entry.mode = mode;
        entry.errorNum = errorNum;
        return entry;
    }
}

TEST(LogSystem, ConsoleLineAndChannelFollowTheModeBits)
{
    struct Case
    {
        int mode;
        int errorNum;
        int channel;
        const char* text;
    };
    // The odd rows show that type and channel are chosen separately. Mode 0x8 matches no group:
    // its type is Log, whose setting of none gives the bare message, yet its channel falls through
    // to 0. kScriptCompileWarning has type Warning and prints file and line, but also lands on
    // channel 0.
    const Case cases[] = {
        { kLog, 0, 3, "msg\n" },
        { kScriptingLog, 0, 3, "msg\n" },
        { 0x8, 0, 0, "msg\n" },
        { kError, 0, 0, "msg\n \n(Filename: Foo.cpp Line: 42)\n\n" },
        { kError, 7, 0, "msg\n \n(Error: 7 Filename: Foo.cpp Line: 42)\n\n" },
        { kAssert, 0, 1, "msg\n \n(Filename: Foo.cpp Line: 42)\n\n" },
        { kScriptingWarning, 0, 2, "msg\n \n(Filename: Foo.cpp Line: 42)\n\n" },
        { kScriptCompileWarning, 0, 0, "msg\n \n(Filename: Foo.cpp Line: 42)\n\n" },
        { kScriptingException, 0, 0, "msg\n \n(Filename: Foo.cpp Line: 42)\n\n" },
        // Forwarded as it stands: no stack trace, so the one-line form.
        { kError | kDispatchImmediately, 0, 0, "msg (Filename: Foo.cpp Line: 42)\n" },
    };
    for (const Case& c : cases)
    {
        // A capture for each case makes Lines()[0] the line of that case.
        LogCapture console;
        PostLogEntry(MakeEntry("msg", c.mode, c.errorNum));
        // ASSERT leaves the test when the count is wrong, so the checks below never index an empty
        // list.
        ASSERT_EQ(console.Lines().size(), 1u) << "mode " << c.mode;
        EXPECT_EQ(console.Lines()[0].channel, c.channel) << "mode " << c.mode;
        EXPECT_EQ(console.Lines()[0].text, c.text) << "mode " << c.mode;
    }
}

TEST(LogSystem, WarningOfScriptingKindKeepsFileAndLineWhenItsSettingIsNone)
{
    LogCapture console;
    // Both entries are of type Warning and meet this setting. Only kScriptingWarning is in
    // kLogModeForceFileLineMask, so only the first keeps its file and line.
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogNone);
    PostLogEntry(MakeEntry("w", kScriptingWarning));
    PostLogEntry(MakeEntry("w", kAssetImportWarning));
    ASSERT_EQ(console.Lines().size(), 2u);
    EXPECT_EQ(console.Lines()[0].text, "w\n \n(Filename: Foo.cpp Line: 42)\n\n");
    EXPECT_EQ(console.Lines()[1].text, "w\n");
}

namespace
{
    // Gets two elements for an entry, the full trace and then the stripped one. They are copied
    // because the entry's strings are valid only during the callback, and "(null)" tells a missing
    // trace from an empty one.
    std::vector<std::string> s_StackTraces;
    void RecordStackTraces(const LogEntry& entry, int, bool)
    {
        s_StackTraces.push_back(entry.stackTrace ? entry.stackTrace : "(null)");
        s_StackTraces.push_back(entry.strippedStackTrace ? entry.strippedStackTrace : "(null)");
    }
}

TEST(LogSystem, FullSettingAttachesTheUnsupportedTextUnlessTheEntryRefusesStackTraces)
{
    LogCapture console;
    s_StackTraces.clear();
    GetGlobalCallbacks().log.Register(&RecordStackTraces);
    // Forcing also sets the current value, so the next post already sees Full.
    ForceStackTraceLogType(kLogTypeError, kStackTraceLogFull);
    PostLogEntry(MakeEntry("e", kError));
    PostLogEntry(MakeEntry("e", kError | kDontExtractStacktrace));
    // Taken out before the checks, since a failed ASSERT returns early and would leave the
    // callback registered for later tests.
    GetGlobalCallbacks().log.Unregister(&RecordStackTraces);

    const std::string unsupported = "Stacktrace is not supported on this platform.";
    // The second entry yields empty strings and not "(null)": PostLogEntry points the traces at
    // its own strings even when it collects nothing.
    EXPECT_EQ(s_StackTraces, (std::vector<std::string>{ unsupported, unsupported, "", "" }));
    ASSERT_EQ(console.Lines().size(), 2u);
    EXPECT_EQ(console.Lines()[0].text, "e\n" + unsupported + " \n(Filename: Foo.cpp Line: 42)\n\n");
}

TEST(LogSystem, ForcedSettingWinsUntilTheNextSetAfterTheForceIsCleared)
{
    LogCapture console;
    ForceStackTraceLogType(kLogTypeLog, kStackTraceLogFull);
    // Discarded, as Log is forced to Full at this point.
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);
    // Goes through the types one by one: Error takes the new value while the forced Log keeps
    // Full.
    SetAllStackTraceLogTypes(kStackTraceLogScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogScriptOnly);
    // Lifting the force does not bring back an earlier value; Full stays until the set below.
    ForceStackTraceLogType(kLogTypeLog, kStackTraceLogNotForced);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogNone);
}

namespace
{
    // Fills all four outputs, so the test can tell the callback's file and line from the entry's
    // own. The stripped trace does not show in the console text, which is built from the full one.
    void ScriptStackTrace(const core::string& message, core::string* stripped, core::string* stackTrace, int, core::string* file,
                          int32_t* line, int, int)
    {
        stackTrace->assign("at Script.Run()");
        stripped->assign(message);
        file->assign("Script.cs");
        *line = 9;
    }
}

TEST(LogSystem, ScriptOnlySettingAsksTheScriptingRuntimeForTheTraceAndCallSite)
{
    LogCapture console;
    SetScriptingStackTraceCallback(&ScriptStackTrace);
    // Relies on the Error setting being script-only; with None or Full the callback would not be
    // asked.
    PostLogEntry(MakeEntry("oops", kError));
    SetScriptingStackTraceCallback(nullptr);
    // Same entry without a callback: the trace is empty and the call site is again the one from
    // MakeEntry.
    PostLogEntry(MakeEntry("oops", kError));
    ASSERT_EQ(console.Lines().size(), 2u);
    EXPECT_EQ(console.Lines()[0].text, "oops\nat Script.Run() \n(Filename: Script.cs Line: 9)\n\n");
    EXPECT_EQ(console.Lines()[1].text, "oops\n \n(Filename: Foo.cpp Line: 42)\n\n");
}

namespace
{
    // Counts callback runs and is never lowered, so 1 stands for the outer entry and 2 for the
    // nested one.
    int s_NestingLevel = 0;
    void LogFromCallback(const LogEntry&, int, bool)
    {
        ++s_NestingLevel;
        // The bound also keeps the recursion finite should the dispatch depth fail to stop it.
        if (s_NestingLevel <= 2)
            LogString(s_NestingLevel == 1 ? "nested" : "too deep");
    }
}

TEST(LogSystem, AnEntryFromALogCallbackIsHeardButOneFromItsNestedDispatchIsDropped)
{
    LogCapture console;
    s_NestingLevel = 0;
    GetGlobalCallbacks().log.Register(&LogFromCallback);
    // At depth 0 the callback posts "nested". That is dispatched at depth 1, where the callback
    // posts "too deep", which finds depth 2 and is dropped.
    LogString("outer");
    GetGlobalCallbacks().log.Unregister(&LogFromCallback);
    ASSERT_EQ(console.Lines().size(), 2u);
    // The nested line comes first because callbacks run before their entry's own console line is
    // written.
    EXPECT_EQ(console.Lines()[0].text, "nested\n");
    EXPECT_EQ(console.Lines()[1].text, "outer\n");
    // Would be missing if the nested dispatches had left this thread's depth at 2.
    LogString("after");
    EXPECT_EQ(console.Lines().back().text, "after\n");
}

namespace
{
    std::vector<std::string> s_HandlerTexts;
    // Stores the type number before the formatted text, so a Log entry "plain" becomes
    // "3:plain\n\n".
    void RecordHandler(LogType type, const char* format, va_list arguments)
    {
        char buffer[512];
        vsnprintf(buffer, sizeof(buffer), format, arguments);
        s_HandlerTexts.push_back(std::to_string(type) + ":" + buffer);
    }
}

TEST(LogSystem, OutputHandlersReceiveTheirOwnFormsUntilTheLogIsCleanedUp)
{
    LogCapture console;
    s_HandlerTexts.clear();
    AddLogOutputHandler(&RecordHandler);
    PostLogEntry(MakeEntry("plain", kLog));
    PostLogEntry(MakeEntry("numbered", kError, 3));
    PostLogEntry(MakeEntry("check", kAssert));
    // Stands in for RemoveLogOutputHandler: it frees the whole handler ring, so "gone" is posted
    // but not recorded.
    CleanupLogSystem();
    PostLogEntry(MakeEntry("gone", kLog));
    // The assert text ends in three line breaks: one is put before the stripped trace, which is
    // empty here, and two belong to the format.
    EXPECT_EQ(s_HandlerTexts, (std::vector<std::string>{ "3:plain\n\n", "0:numbered (Error: 3)\n\n", "1:Assertion failed: check\n\n\n" }));
}

TEST(LogSystem, DebugStringToFileAndTheMacrosPostWithTheCallSite)
{
    LogCapture console;
    // The line after this call computes the call's line as __LINE__ - 1, so nothing may be put
    // between the two.
    ErrorString("broken");
    const int line = __LINE__ - 1;
    ASSERT_EQ(console.Lines().size(), 1u);
    std::string expected = "broken\n \n(Filename: ";
    expected.append(__FILE__).append(" Line: ").append(std::to_string(line)).append(")\n\n");
    EXPECT_EQ(console.Lines()[0].text, expected);
    PostLogMessage(core::string("from a string"), 0, "", 0, kLog);
    EXPECT_EQ(console.Lines().back().text, "from a string\n");
}

namespace
{
    // Each guard is written twice, as the long block and as the one-line macro; *line receives
    // the line the guard's entry must carry. The results tell a refusal from a pass.
    int LongFormattedGuard(int value, int* line)
    {
        *line = __LINE__ + 3;
        if (value < 0)
        {
            ErrorString(Format("The value %d is below zero (%s)", value, "int").c_str());
            return -1;
        }
        return value * 2;
    }
    // In the short forms the macro stands directly under the assignment, hence + 1; in the long
    // forms + 3 reaches the posting call. A line inserted between the assignment and the call
    // makes the expected number wrong.
    int ShortFormattedGuard(int value, int* line)
    {
        *line = __LINE__ + 1;
        ZELKO_FAIL_IF(value < 0, -1, "The value %d is below zero (%s)", value, "int");
        return value * 2;
    }
    // Plain messages go out as they stand: the '%' is no format.
    int LongPlainGuard(int value, int* line)
    {
        *line = __LINE__ + 3;
        if (value < 0)
        {
            ErrorString("100% of the value is gone");
            return 0;
        }
        return value + 1;
    }
    // Refusal gives 0, while the passing case 5 gives 6, so the two outcomes stay distinct.
    int ShortPlainGuard(int value, int* line)
    {
        *line = __LINE__ + 1;
        ZELKO_FAIL_IF(value < 0, 0, "100% of the value is gone");
        return value + 1;
    }
    // The 77 is the instance ID that the posted entry must carry.
    int LongObjectGuard(int value, int* line)
    {
        *line = __LINE__ + 3;
        if (value < 0)
        {
            ErrorStringObject(Format("Object %d refuses", value).c_str(), 77);
            return 1;
        }
        return value;
    }
    int ShortObjectGuard(int value, int* line)
    {
        *line = __LINE__ + 1;
        ZELKO_FAIL_IF_OBJECT(value < 0, 1, 77, "Object %d refuses", value);
        return value;
    }
    int LongObjectVoidGuard(int value, int* line)
    {
        int result = 3;
        // The lambda gives the bare return something to leave. A refusal skips the assignment, so
        // result keeps 3; a pass replaces it with value.
        [&] {
            *line = __LINE__ + 3;
            if (value < 0)
            {
                ErrorStringObject("No object", value * -10);
                return;
            }
            result = value;
        }();
        return result;
    }
    // The instance ID is an expression, so the macro must pass on its value: for -5 it is 50.
    int ShortObjectVoidGuard(int value, int* line)
    {
        int result = 3;
        [&] {
            *line = __LINE__ + 1;
            ZELKO_FAIL_IF_OBJECT_VOID(value < 0, value * -10, "No object");
            result = value;
        }();
        return result;
    }
    int LongVoidGuard(int value, int* line)
    {
        int result = 7;
        // Works as in the object variant, with 7 as the result that marks a refusal.
        [&] {
            *line = __LINE__ + 3;
            if (value < 0)
            {
                ErrorString(Format("No void for %d", value).c_str());
                return;
            }
            result = value;
        }();
        return result;
    }
    int ShortVoidGuard(int value, int* line)
    {
        int result = 7;
        [&] {
            *line = __LINE__ + 1;
            ZELKO_FAIL_IF_VOID(value < 0, "No void for %d", value);
            result = value;
        }();
        return result;
    }
}

TEST(LogSystem, FailIfPostsTheEntryOfTheLongGuardAndReturnsItsValue)
{
    // All guards share this signature, so one table can drive every pair.
    typedef int (*Guard)(int, int*);
    struct Case
    {
        Guard longForm;
        Guard shortForm;
        int value;
        int expectedResult;
        const char* expectedMessage; // null: the guard passes and posts nothing
        int expectedInstanceID;
    };
    // Each pair appears twice, once refusing and once passing. For example -3 gives -1 and a
    // message, while 4 gives 4 * 2 = 8 and none.
    const Case cases[] = {
        { &LongFormattedGuard, &ShortFormattedGuard, -3, -1, "The value -3 is below zero (int)", 0 },
        { &LongFormattedGuard, &ShortFormattedGuard, 4, 8, nullptr, 0 },
        { &LongPlainGuard, &ShortPlainGuard, -1, 0, "100% of the value is gone", 0 },
        { &LongPlainGuard, &ShortPlainGuard, 5, 6, nullptr, 0 },
        { &LongVoidGuard, &ShortVoidGuard, -2, 7, "No void for -2", 0 },
        { &LongVoidGuard, &ShortVoidGuard, 9, 9, nullptr, 0 },
        { &LongObjectGuard, &ShortObjectGuard, -4, 1, "Object -4 refuses", 77 },
        { &LongObjectGuard, &ShortObjectGuard, 2, 2, nullptr, 0 },
        { &LongObjectVoidGuard, &ShortObjectVoidGuard, -5, 3, "No object", 50 },
        { &LongObjectVoidGuard, &ShortObjectVoidGuard, 6, 6, nullptr, 0 },
    };
    for (const Case& c : cases)
    {
        LogCapture console;
        int longLine = 0;
        int shortLine = 0;
        // Both forms run under one capture, long before short, which fixes entry 0 as the long one
        // and entry 1 as the short one.
        EXPECT_EQ(c.longForm(c.value, &longLine), c.expectedResult) << c.value;
        EXPECT_EQ(c.shortForm(c.value, &shortLine), c.expectedResult) << c.value;
        // A passing guard must post nothing in either form, and there is then no entry to compare.
        if (c.expectedMessage == nullptr)
        {
            EXPECT_TRUE(console.Entries().empty()) << c.value;
            continue;
        }
        ASSERT_EQ(console.Entries().size(), 2u) << c.value;
        const LogCapture::Entry& longEntry = console.Entries()[0];
        const LogCapture::Entry& shortEntry = console.Entries()[1];
        EXPECT_EQ(longEntry.message, c.expectedMessage);
        EXPECT_EQ(longEntry.file, __FILE__);
        EXPECT_EQ(longEntry.line, longLine);
        // Exactly kError: the macros may add no other mode bit.
        EXPECT_EQ(longEntry.mode, kError);
        EXPECT_EQ(longEntry.instanceID, c.expectedInstanceID);
        EXPECT_EQ(shortEntry.message, longEntry.message);
        EXPECT_EQ(shortEntry.file, longEntry.file);
        EXPECT_EQ(shortEntry.line, shortLine);
        EXPECT_EQ(shortEntry.mode, longEntry.mode);
        EXPECT_EQ(shortEntry.instanceID, longEntry.instanceID);
        // The console text differs only by the line number.
        ASSERT_EQ(console.Lines().size(), 2u);
        std::string expectedShortText = console.Lines()[0].text;
        // The closing parenthesis keeps the number from matching only the start of a longer one.
        const std::string longLineText = "Line: " + std::to_string(longLine) + ")";
        const size_t at = expectedShortText.find(longLineText);
        // Needed before the replace, which throws when given npos as its position.
        ASSERT_NE(at, std::string::npos);
        expectedShortText.replace(at, longLineText.size(), "Line: " + std::to_string(shortLine) + ")");
        EXPECT_EQ(console.Lines()[1].text, expectedShortText);
        EXPECT_EQ(console.Lines()[1].channel, console.Lines()[0].channel);
    }
}

TEST(LogSystem, FailIfEvaluatesItsConditionOnceAndItsMessageOnlyWhenItFails)
{
    LogCapture console;
    int conditionRuns = 0;
    int messageRuns = 0;
    auto guard = [&](bool fail) -> bool {
        // The inner parentheses keep the comma from splitting the macro's arguments. The comma
        // expression counts the run and then yields fail.
        ZELKO_FAIL_IF((++conditionRuns, fail), false, "failure %d", ++messageRuns);
        return true;
    };
    // A passing guard runs the condition once and leaves messageRuns at 0, so the message
    // arguments were not evaluated.
    EXPECT_TRUE(guard(false));
    EXPECT_EQ(conditionRuns, 1);
    EXPECT_EQ(messageRuns, 0);
    EXPECT_FALSE(guard(true));
    EXPECT_EQ(conditionRuns, 2);
    EXPECT_EQ(messageRuns, 1);
    // The number in the text is messageRuns after its single increment.
    EXPECT_EQ(console.Messages(), (std::vector<std::string>{ "failure 1" }));
    // One statement: it sits in an unbraced if and else.
    bool reached = false;
    // If the macro ended in an open if of its own, the else would bind to that and reached would
    // stay false. A result of 1 comes from the macro, 2 from passing the whole statement.
    auto branches = [&](bool outer) -> int {
        if (outer)
            ZELKO_FAIL_IF(true, 1, "outer");
        else
            reached = true;
        return 2;
    };
    EXPECT_EQ(branches(false), 2);
    EXPECT_TRUE(reached);
    EXPECT_EQ(branches(true), 1);
    EXPECT_EQ(console.Messages(), (std::vector<std::string>{ "failure 1", "outer" }));
}

TEST(LogSystem, PrintConsoleLinesSplitsOnLineBreaksAndAtTheLimit)
{
    struct Case
    {
        const char* text;
        int maxLength;
        std::vector<std::string> lines;
    };
    // Row one drops the leading breaks and treats "\r\n\r\n" as one gap. Row two cuts by length,
    // with the last piece shorter. Row three has nothing left after its breaks, so no line is
    // printed at all.
    const Case cases[] = {
        { "\r\nfirst\r\n\r\nsecond", -1, { "first\n", "second\n" } },
        { "abcde", 2, { "ab\n", "cd\n", "e\n" } },
        { "\n\n", -1, {} },
    };
    for (const Case& c : cases)
    {
        LogCapture console;
        PrintConsoleLines(c.text, c.maxLength);
        std::vector<std::string> lines;
        for (const LogCapture::Line& l : console.Lines())
        {
            // PrintConsoleLines prints through PrintfConsole, which uses channel 5.
            EXPECT_EQ(l.channel, kLogTypeDebug);
            lines.push_back(l.text);
        }
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(LogSystem, ConsoleHookResultDecidesWhetherTheStreamGetsTheTextToo)
{
    // Static because a lambda that captures cannot become a ConsoleHook; it reaches static locals
    // without capturing.
    static int s_Result;
    static int s_Calls;
    ConsoleHook hook = [](int, const char*, va_list) { ++s_Calls; return s_Result; };
    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    SetConsoleStream(stream);
    SetConsoleHook(hook);
    // Static locals outlive a run of the test, so the count is reset before each use.
    s_Calls = 0;
    s_Result = 0;
    PrintfConsole("hidden %d\n", 1);
    // Bit 0 is now set, so the hook is still called but the text also goes on to the stream.
    s_Result = 1;
    PrintfConsole("shown %d\n", 2);
    // Hook and stream are put back before the file is closed, so later log text cannot reach a
    // closed stream.
    SetConsoleHook(nullptr);
    SetConsoleStream(stderr);
    char text[64] = {};
    // Moves from the end of the written text to the start; switching a stream from writing to
    // reading needs such a step or a flush.
    rewind(stream);
    size_t read = fread(text, 1, sizeof(text) - 1, stream);
    fclose(stream);
    // The hook saw both texts, but only the one it answered with 1 is in the file.
    EXPECT_EQ(s_Calls, 2);
    EXPECT_EQ(std::string(text, read), "shown 2\n");
}

TEST(LogMessageOnce, LogsEachMessageModeAndObjectOnceUntilCleared)
{
    LogCapture console;
    // Only this test's lines count: an allocator may post its one-time address warning meanwhile.
    auto repeated = [&console] {
        size_t count = 0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (const LogCapture::Line& line : console.Lines())
            count += line.text.rfind("repeated", 0) == 0 ? 1 : 0;
        return count;
    };
    // The set of seen messages exists only after the initialize pass; without it every call would
    // log and the count would be 4.
    InitCleanupRegistry::RunInitializers();
    ClearLogOnceMessages();
    LogMessageOnce("repeated", kLog, 1);
    LogMessageOnce("repeated", kLog, 1);
    LogMessageOnce("repeated", kLog, 2);
    LogMessageOnce("repeated", kError, 1);
    // The second call repeats the first exactly and is dropped. A different instance ID or mode
    // makes a new key, so the other two are logged.
    EXPECT_EQ(repeated(), 3u);
    ClearLogOnceMessages();
    LogMessageOnce("repeated", kLog, 1);
    // Logged again because the set was emptied, which adds one to the three already captured.
    EXPECT_EQ(repeated(), 4u);

    // Without the set (after the cleanup pass) every call logs.
    InitCleanupRegistry::RunCleanups();
    // Drops the four lines captured so far, so the count below starts at zero.
    console.Clear();
    LogMessageOnce("repeated", kLog, 1);
    LogMessageOnce("repeated", kLog, 1);
    EXPECT_EQ(repeated(), 2u);
    // Brings the registry's state back for the tests that run after this one.
    InitCleanupRegistry::RunInitializers();
}
