/*
 * Sends messages, exceptions and plain text through the logging internal calls and inspects what a
 * LogCapture receives. The fixture pairs a real GameObject with a fake wrapper whose first field
 * points to it, so the calls can find the context's instance ID. The tests separate log entries,
 * which carry a mode, a file and a context, from raw console lines.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Tests/FakeManagedObject.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
ManagedInternalCall<void(int32_t, ScriptingStringPtr, ScriptingObjectPtr)> s_Log(
    "ZelkoEngine.DebugLogHandler::Internal_Log(ZelkoEngine.LogType,System.String,ZelkoEngine.Object)");
ManagedInternalCall<void(ScriptingExceptionPtr, ScriptingObjectPtr)> s_LogException(
    "ZelkoEngine.DebugLogHandler::Internal_LogException(System.Exception,ZelkoEngine.Object)");
ManagedInternalCall<void(ScriptingStringPtr)> s_WriteToLog(
    "ZelkoEngine.ZelkoLogWriter::WriteStringToZelkoLogImpl(System.String)");

// The context object is created for each test and deleted through its native pointer, so a test
// may clear the wrapper's field without leaking the object.
class DebugBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        context = CreateObject<GameObject>();
        contextWrapper.firstField = context;
        wrapper = contextWrapper.AsManaged();
    }
    void TearDown() override { DeleteObject(context); }

    GameObject* context = nullptr;
    FakeManagedObject contextWrapper;
    ScriptingObjectPtr wrapper = nullptr;
};

TEST_F(DebugBindingsTest, LogEntriesCarryTheModeOfTheirTypeTheBindingsFileAndTheContext)
{
    struct Case
    {
        int32_t logType;
        int mode;
    };
    // Types 0 to 4 are the known ones. The values 5, 7 and -1 fall outside them and must get the
    // same mode as type 1, 0x204000.
    const Case cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {5, 0x204000},
                          {7, 0x204000}, {-1, 0x204000}};
    for (const Case& c : cases)
    {
        LogCapture log;
        // In a format string "% d" would be a conversion, so this text would come out changed if
        // it were used as one.
        s_Log(c.logType, CreateScriptingString("100% done \xC3\xA9"), wrapper);
        ASSERT_EQ(log.Entries().size(), 1u) << c.logType;
        const LogCapture::Entry& entry = log.Entries()[0];
        EXPECT_EQ(entry.message, "100% done \xC3\xA9") << "never used as a format";
        EXPECT_EQ(entry.mode, c.mode) << c.logType;
        EXPECT_EQ(entry.file, "Runtime/Export/Debug.bindings");
        EXPECT_EQ(entry.line, 43);
        EXPECT_EQ(entry.instanceID, context->GetInstanceID());
    }

    // This capture lives to the end of the test, so its entries add up: one, then two, then three.
    LogCapture log;
    s_Log(3, nullptr, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "");
    EXPECT_EQ(log.Entries()[0].instanceID, 0) << "no context";

    // Off the main thread the context is not read.
    ScriptingStringPtr fromWorker = CreateScriptingString("from a worker");
    // The worker must be attached to the scripting domain before it makes a managed call, and it
    // is joined before the main thread reads the log.
    std::thread([&] {
        ScopedThreadAttach attach(GetScriptingDomain());
        s_Log(3, fromWorker, wrapper);
    }).join();
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message, "from a worker");
    EXPECT_EQ(log.Entries()[1].instanceID, 0);

    // A destroyed context (its wrapper cleared) has no instance ID left to report.
    contextWrapper.firstField = nullptr;
    // Only the wrapper was cleared; the GameObject still exists, so the 0 shows that the ID is
    // reached through the wrapper's field.
    s_Log(2, CreateScriptingString("after"), wrapper);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[2].instanceID, 0);
}

TEST_F(DebugBindingsTest, ExceptionsAreLoggedWithoutPrefixAndPlainTextGoesToTheConsoleOnly)
{
    {
        LogCapture log;
        s_LogException(CreateArgumentException("bad value %d", 7), wrapper);
        ASSERT_EQ(log.Entries().size(), 1u);
        const LogCapture::Entry& entry = log.Entries()[0];
        EXPECT_NE(entry.message.find("bad value 7"), std::string::npos) << entry.message;
        // With a start position of 0, rfind can match only at the beginning, so this checks that
        // the message starts with the exception's name.
        EXPECT_EQ(entry.message.rfind("ArgumentException", 0), 0u) << entry.message;
        // Just this bit is tested; it is also part of 0x24000, the mode of type 4 in the table
        // above.
        EXPECT_NE(entry.mode & 0x20000, 0);
        EXPECT_EQ(entry.instanceID, context->GetInstanceID());
    }
    LogCapture log;
    s_WriteToLog(CreateScriptingString("plain %s text\n"));
    // The raw write reaches the console lines but makes no log entry, and its %s stays as written.
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "plain %s text\n");
}
}
