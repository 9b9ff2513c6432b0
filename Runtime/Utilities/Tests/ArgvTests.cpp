/*
 * Feeds literal argument arrays to the command line parser and queries the result. The parsed
 * options are global state, so the fixture parses an empty line after each test to keep them from
 * reaching the next one. Forced stack trace settings behave differently: they outlast a later
 * parse.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
    std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> out;
        for (const core::string& v : GetCommandLineOptionValues(name))
            out.emplace_back(v.c_str());
        return out;
    }

    class CommandLineTest : public ::testing::Test
    {
    protected:
        void TearDown() override { ParseCommandLine(0, nullptr); }
        LogCapture m_Console;
    };
}

TEST_F(CommandLineTest, OptionsMatchWithoutCaseAndCollectTheirValues)
{
    const char* argv[] = { "player", "-BatchMODE", "-level", "-5", "-", "word", "-next", "1", "-empty", "", "x",
                           "-level", "other", "-neg", "\xC3\xA9" };
    // A dash followed by a digit, or a dash alone, counts as a value, so -level collects -5, - and
    // word up to -next. An empty argument ends the list, which leaves x uncollected, and the
    // second -level adds nothing to the first.
    ParseCommandLine(int(sizeof(argv) / sizeof(argv[0])), argv);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveSession());
    EXPECT_TRUE(HasCommandLineOption("LEVEL"));
    EXPECT_FALSE(HasCommandLineOption("word"));
    EXPECT_EQ(Values("level"), (std::vector<std::string>{ "-5", "-", "word" }));
    EXPECT_TRUE(Values("empty").empty());
    EXPECT_TRUE(Values("absent").empty());
    EXPECT_TRUE(GetCommandLineOptionValue("absent").empty());
    EXPECT_STREQ(GetCommandLineOptionValue("next").c_str(), "1");
    // Both bytes are negative where char is signed, and must still be taken as a value.
    EXPECT_EQ(Values("neg"), (std::vector<std::string>{ "\xC3\xA9" }));
    SetBatchMode(false);
    EXPECT_TRUE(IsInteractiveSession());
}

TEST_F(CommandLineTest, RunModeFlagsAndStackTraceSettings)
{
    const char* argv[] = { "player", "-runEditorTests", "-stackTraceLogType", "full", "-forceFullStacktrace", "Error",
                           "Warning", "Bogus", "-automated", "Log" };
    // Error and Warning are values of -forceFullStacktrace. The lower-case full matches no
    // setting, which leaves Assert at script-only.
    ParseCommandLine(int(sizeof(argv) / sizeof(argv[0])), argv);
    EXPECT_FALSE(IsInteractiveSession());
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogNone) << "values are case-sensitive; Log follows another option";
    EXPECT_EQ(GetStackTraceLogType(kLogTypeAssert), kStackTraceLogScriptOnly);

    const char* none[] = { "player", "-stackTraceLogType", "None" };
    ParseCommandLine(3, none);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeAssert), kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogFull) << "forced stays";
    // The second parse replaced the options of the first, so the session counts as interactive
    // again.
    EXPECT_TRUE(IsInteractiveSession());
}

TEST_F(CommandLineTest, BeforeParsingEveryQueryIsEmpty)
{
    ParseCommandLine(0, nullptr);
    EXPECT_FALSE(HasCommandLineOption("batchmode"));
    EXPECT_TRUE(Values("batchmode").empty());
    EXPECT_FALSE(IsBatchMode());
    EXPECT_TRUE(IsInteractiveSession());
}
