/*
 * Checks that version text parses into five ordered fields, that a syntax error logs one error and
 * returns null, and that versions compare from the first field to the last.
 */
#include <gtest/gtest.h>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/EngineVersion.h"

TEST(EngineVersion, ParsesVersionTexts)
{
    struct Case
    {
        const char* text;
        EngineVersion expected;
    };
    // Missing numbers read as 0 and a missing release letter as type 2. The letters rank a, b, f,
    // p, x in either case, so "5.1.2B" gives type 1 and "5.0.0X3" type 4. Text after the last
    // number, such as "rest", is no error.
    const Case cases[] = {
        { "5.0.0a1", EngineVersion(5, 0, 0, 0, 1) },
        { "5", EngineVersion(5, 0, 0, 2, 0) },
        { "5.0.0X3", EngineVersion(5, 0, 0, 4, 0) },
        { "2017.4.12p7rest", EngineVersion(2017, 4, 12, 3, 7) },
        { "5.1.2B", EngineVersion(5, 1, 2, 1, 0) },
        { "", EngineVersion(0, 0, 0, 2, 0) },
    };
    for (const Case& c : cases)
    {
        EngineVersion v;
        EXPECT_NE(v.Parse(c.text), nullptr) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }
    EXPECT_EQ(EngineVersion("5.0.0X3"), EngineVersion(5, 0, 0, 4, 0));
}

TEST(EngineVersion, SyntaxErrorsAreLoggedAndGiveNull)
{
    const std::pair<const char*, const char*> cases[] = {
        { "5,0", "Invalid version provided - separator (.) or end of string expected, got ," },
        { "5.0.0q1", "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q" },
        { "5.x", "Invalid version provided - number digit(0 - 9) or end of string expected, got x" },
    };
    for (const auto& c : cases)
    {
        LogCapture console;
        EngineVersion v;
        EXPECT_EQ(v.Parse(c.first), nullptr);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(console.Lines()[0].channel, kLogTypeError);
        // Only the part before the first newline is compared, so whatever the log adds after it
        // has no effect.
        EXPECT_EQ(console.Lines()[0].text.substr(0, console.Lines()[0].text.find('\n')), c.second);
    }
}

TEST(EngineVersion, OrdersFieldByField)
{
    // The release type outranks the number after it: type 0 number 1 comes before type 2 number 0.
    EXPECT_LT(EngineVersion(5, 0, 0, 0, 1), EngineVersion(5, 0, 0, 2, 0));
    EXPECT_LT(EngineVersion(4, 9, 9, 4, 9), EngineVersion(5, 0, 0, 0, 0));
    EXPECT_FALSE(EngineVersion(5, 0, 0, 0, 1) < EngineVersion(5, 0, 0, 0, 1));
    EXPECT_FALSE(GetCurrentEngineVersion() < EngineVersion("5.0.0a1"));
    EXPECT_EQ(strncmp(GetEngineVersionWithRevision(), GetEngineVersion(), strlen(GetEngineVersion())), 0);
}
