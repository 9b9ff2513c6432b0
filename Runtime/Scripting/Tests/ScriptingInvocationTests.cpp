/*
 * Exercises managed calls made from native code: a test adds arguments to a ScriptingInvocation,
 * runs it, and checks the returned value, the exception passed back and the entries that reached
 * the log. The fixture captures the log and resets the process-wide stack trace hooks and throw
 * flags after each test, so a test that wants the managed stack trace utility installs it itself.
 * Expected values depend on call order inside a test, because the log and the Counter object keep
 * what earlier calls left there.
 */
#include "Platform/ManagedRuntime/Tests/ManagedTestClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using ZelkoTests::Counter;
using ZelkoTests::StackTraceUtility;

namespace
{
    const char* const kInvokedAssembly = "Assembly-CSharp.dll";

    ScriptingMethodPtr CounterMethod(const char* name, int parameterCount = -1)
    {
        return FindScriptingMethodByName(&Counter::s_ManagedClass, name, parameterCount);
    }

    class ScriptingInvocationTest : public ::testing::Test
    {
    protected:
        // The hooks and the two flags outlive the fixture; left set, they would make a later test
        // log through the managed utility or have that utility throw.
        void TearDown() override
        {
            SetScriptingStackTraceMethods(ScriptingStackTraceMethods{nullptr, nullptr});
            StackTraceUtility::s_ExtractThrows = false;
            StackTraceUtility::s_PostprocessThrows = false;
        }
        void UseStackTraceUtility()
        {
            ScriptingClassPtr utility = &StackTraceUtility::s_ManagedClass;
            SetScriptingStackTraceMethods(ScriptingStackTraceMethods{
                FindScriptingMethodByName(utility, "ExtractStringFromExceptionInternal", 3),
                FindScriptingMethodByName(utility, "PostprocessStacktrace", 2)});
        }
        LogCapture log;
    };
}

// The call passes twelve arguments, the most an invocation holds, with the out argument last.
// Eleven of them show up in the returned text in the order they were added; the twelfth is seen
// through the local it points to.
TEST_F(ScriptingInvocationTest, EveryArgumentKindReachesTheMethodAndOutArgumentsComeBack)
{
    ScriptingInvocation invocation(kInvokedAssembly, "ZelkoTests", "Counter", "Describe");
    ZelkoTests::Vector3 vector{1, 2, 3};
    ScriptingArrayPtr array = NewScriptingArray(GetCorlibClass("System", "Int32"), 4, 2);
    *static_cast<int32_t*>(GetScriptingArrayElementPtr(array, 1, 4)) = 8;
    int32_t out = 0;
    invocation.AddBoolean(true);
    invocation.AddInt(-5);
    invocation.AddFloat(0.5f);
    invocation.AddString("text");
    invocation.AddObject(NewScriptingObject(&ZelkoTests::Sequence::s_ManagedClass));
    invocation.AddStruct(&vector);
    invocation.AddArray(array);
    invocation.AddEnum(7);
    invocation.AddInt64(-1234567890123);
    invocation.AddIntPtr(reinterpret_cast<void*>(0x1000));
    invocation.AddUInt64(18446744073709551615ull);
    invocation.AddOutArgument(&out);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = invocation.InvokeString(&exception);
    EXPECT_EQ(exception, nullptr);
    // The struct shows as 14, which is 1*1 + 2*2 + 3*3, and the array as 8, the value put in its
    // element 1.
    EXPECT_STREQ(ScriptingStringToUtf8(result).c_str(), "1 -5 0.5 text Sequence 14 8 7 -1234567890123 0x1000 18446744073709551615");
    EXPECT_EQ(out, 99);

    ScriptingObjectPtr self = NewScriptingObject(&Counter::s_ManagedClass);
    ScriptingInvocation add(self, "Add");
    add.AddInt(40);
    EXPECT_EQ(add.InvokeInt(&exception), 40);
    // The argument stays in the invocation, so this second call adds 40 again to the same object:
    // 40 + 40 = 80. The IsAbove check with 79 relies on that total.
    ScriptingObjectPtr boxed = add.Invoke(&exception);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(boxed), GetCorlibClass("System", "Int32"));
    EXPECT_EQ(*static_cast<int32_t*>(UnboxScriptingObject(boxed)), 80);
    ScriptingInvocation isAbove(self, "IsAbove");
    isAbove.AddInt(79);
    EXPECT_TRUE(isAbove.InvokeBool(&exception));
    ScriptingInvocation sum(&Counter::s_ManagedClass, "Sum");
    sum.AddInt(2);
    sum.AddInt(3);
    EXPECT_EQ(sum.InvokeInt(&exception), 5);

    ZelkoTests::Vector3 value{1, 2, 2};
    ScriptingInvocation magnitude(FindScriptingMethodByName(&ZelkoTests::Vector3::s_ManagedClass, "SqrMagnitude", 0));
    // A struct method has no managed object to run on here, so it gets the address of the native
    // value, which must outlive the call; 1 + 4 + 4 gives 9.
    magnitude.targetData = &value;
    ScriptingObjectPtr boxedFloat = magnitude.Invoke(&exception);
    ASSERT_NE(boxedFloat, nullptr);
    EXPECT_EQ(*static_cast<float*>(UnboxScriptingObject(boxedFloat)), 9.0f) << "value-type methods run on the target data";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ScriptingInvocationTest, CopiedArgumentsKeepTheirValues)
{
    std::unique_ptr<ScriptingInvocation> source(new ScriptingInvocation(CounterMethod("Sum")));
    source->AddInt(20);
    source->AddInt(22);
    ScriptingArguments copy(source->Arguments());
    // The source is destroyed before its copy is used, so a copy that still pointed into it would
    // fail here; 20 + 22 must still give 42.
    source.reset();
    ScriptingInvocation invocation(CounterMethod("Sum"));
    invocation.m_Arguments = copy;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.InvokeInt(&exception), 42);
}

TEST_F(ScriptingInvocationTest, ExceptionsAreReturnedAndLoggedOnceWithTheContextObject)
{
    struct Case { const char* what; bool logExceptions; size_t entries; };
    for (const Case& c : {Case{"logged", true, 1}, Case{"not logged", false, 0}})
    {
        // The log keeps growing over both cases, so each case counts only what it added: 3 entries
        // for its three calls when logging, 0 when not.
        const size_t before = log.Entries().size();
        ScriptingInvocation invocation(CounterMethod("Throw"));
        invocation.AddString("went wrong");
        invocation.contextInstanceID = 1234;
        invocation.logExceptions = c.logExceptions;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(invocation.Invoke(&exception), nullptr) << c.what;
        EXPECT_NE(exception, nullptr);
        EXPECT_EQ(invocation.InvokeInt(&exception), 0);
        EXPECT_FALSE(invocation.InvokeBool(&exception));
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(exception)), "InvalidOperationException");
        EXPECT_EQ(log.Entries().size() - before, c.entries * 3) << "once per call: " << c.what;
    }
    const LogCapture::Entry& entry = log.Entries()[0];
    EXPECT_EQ(entry.message, "InvalidOperationException: went wrong");
    EXPECT_EQ(entry.instanceID, 1234);
    EXPECT_EQ(entry.mode, 0x420100);
    EXPECT_EQ(entry.file, "currently not available on kelto");
    EXPECT_EQ(entry.line, -1);
    EXPECT_NE(entry.stackTrace.find("ZelkoTests.Counter:Throw(System.String)"), std::string::npos) << entry.stackTrace;
}

TEST_F(ScriptingInvocationTest, LogThroughTheManagedStackTraceUtility)
{
    UseStackTraceUtility();
    ScriptingExceptionPtr exception = CreateInvalidOperationException("bad %d", 7);
    // The prefix is put directly before the message, so it has to bring its own colon and space.
    LogScriptingException(exception, 5, "Redirect failed: ");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Redirect failed: InvalidOperationException: bad 7") << "prefix without separator";
    EXPECT_EQ(log.Entries()[0].stackTrace, "Frame:One()\nFrame:Two()\n");
    EXPECT_EQ(log.Entries()[0].strippedStackTrace, "processed:Frame:One()\nFrame:Two()\n");

    // With extraction failing, one call adds two entries, taking the count from 1 to 3. The
    // exception is still logged, with an empty message and the same mode.
    StackTraceUtility::s_ExtractThrows = true;
    LogScriptingException(exception, 5, nullptr);
    ASSERT_EQ(log.Entries().size(), 3u) << "the extraction error, then the exception entry";
    EXPECT_EQ(log.Entries()[1].message,
              "Couldn't extract exception string from exception (another exception of class 'ArgumentOutOfRangeException' "
              "was thrown while processing the stack trace)");
    EXPECT_EQ(log.Entries()[2].message, "");
    EXPECT_EQ(log.Entries()[2].mode, 0x420100);

    StackTraceUtility::s_ExtractThrows = false;
    StackTraceUtility::s_PostprocessThrows = true;
    // The starting text lets the test see that a failed postprocess leaves the output as it was.
    core::string processed("unchanged");
    PostprocessScriptingStackTrace(core::string("trace"), processed);
    EXPECT_STREQ(processed.c_str(), "unchanged");
    bool printed = false;
    for (const LogCapture::Line& line : log.Lines())
        printed |= line.text == "Failed to postprocess stacktrace\n";
    EXPECT_TRUE(printed);
}

TEST_F(ScriptingInvocationTest, StackTraceForLogEntries)
{
    UseStackTraceUtility();
    struct Case { int mode; const char* expected; };
    // The same message, file and line go in each time and the mode alone decides the result: with
    // the file suffix, without it, or no trace at all.
    const Case cases[] = {
        {kLog, "processed:Game.Player:Update()\n[Assets/Player.cs line 12]"},
        {kLog | kNoScriptFileLineSuffix, "processed:Game.Player:Update()"},
        {kLog | kDontExtractStacktrace, ""},
    };
    for (const Case& c : cases)
    {
        core::string processed, trace, file("Assets/Player.cs");
        int32_t line = 12;
        ExtractScriptingStackTraceForLog(core::string("message"), &processed, &trace, 0, &file, &line, c.mode, 0);
        EXPECT_STREQ(processed.c_str(), c.expected) << c.mode;
    }
}

TEST_F(ScriptingInvocationTest, CreatedExceptionMessagesAreCutToTheBuffer)
{
    // The 6000 characters are longer than a message can be; 5119 remain, which with a terminating
    // zero makes 5120.
    std::string longText(6000, 'x');
    ScriptingExceptionPtr exception = CreateArgumentException("%s", longText.c_str());
    EXPECT_EQ(GetScriptingExceptionMessage(exception).size(), 5119u);
    ScriptingExceptionPtr argumentNull = CreateArgumentNullException("_zelko_self");
    EXPECT_STREQ(ScriptingStringToUtf8(static_cast<System::ArgumentException*>(argumentNull)->m_ParamName).c_str(), "_zelko_self");
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(CreateEmptyNullReferenceException())), "NullReferenceException");
}

TEST_F(ScriptingInvocationTest, CheckedCallsAndNullMethods)
{
    ScriptingInvocation threeForTwo(CounterMethod("Sum"));
    threeForTwo.AddInt(1);
    threeForTwo.AddInt(2);
    threeForTwo.AddInt(3);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(threeForTwo.InvokeChecked(&exception), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << "a count mismatch calls nothing and logs nothing";
    // After the adjustment the third argument is gone: 1 + 2 gives 3, whereas losing the first
    // would give 5.
    threeForTwo.AdjustArgumentCount();
    ScriptingObjectPtr result = threeForTwo.InvokeChecked(&exception);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxScriptingObject(result)), 3);

    // The lookup finds no method called Fly, so the invocation holds a null method. Each of the
    // two calls logs one entry, and the total of 2 also confirms that the mismatch above logged
    // none.
    ScriptingInvocation missing(kInvokedAssembly, "ZelkoTests", "Counter", "Fly");
    EXPECT_EQ(missing.InvokeChecked(), nullptr);
    EXPECT_EQ(missing.Invoke(&exception), nullptr) << "the plain call does not pass a null method on";
    EXPECT_EQ(exception, nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed to call function because it was null");
    EXPECT_EQ(log.Entries()[1].message, "Failed to call function because it was null");
}

TEST_F(ScriptingInvocationTest, AThirteenthArgumentIsRefused)
{
    ScriptingInvocation invocation(CounterMethod("Describe"));
    // Twelve arguments fit and the last one, with the value 12, is turned away. The stored count
    // then equals what Describe takes, so the count alone would not show that the list is wrong;
    // the overflow flag does.
    for (int i = 0; i < 13; ++i)
        invocation.AddInt(i);
    EXPECT_EQ(invocation.Arguments().GetCount(), 12);
    EXPECT_TRUE(invocation.Arguments().HasOverflowed());
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr) << "the call is not made with a wrong argument list";
    // One entry covers both the refused argument and the refused call.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ScriptingArguments: more than 12 arguments; the call will not be made");
}
