// The class library's regular expressions: matching anywhere in a text, refused patterns.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRegex.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
using System::Text::RegularExpressions::Regex;

ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

TEST(ManagedRegex, MatchesAnywhereAndRefusesBadPatterns)
{
    // With both anchors the whole text has to fit. In "example.org/path" the slash is not in
    // [a-z], so the end cannot be reached.
    Regex* anchored = Regex::New(Text("^[a-z]+\\.[a-z]{2,}$"));
    EXPECT_TRUE(anchored->IsMatch(Text("example.org")));
    EXPECT_FALSE(anchored->IsMatch(Text("example.org/path")));
    // Without anchors a match may start anywhere, but {3} needs three digits in a row: "123"
    // inside letters fits, while "12-34" has only runs of two.
    Regex* inside = Regex::New(Text("[0-9]{3}"));
    EXPECT_TRUE(inside->IsMatch(Text("abc123def")));
    EXPECT_FALSE(inside->IsMatch(Text("12-34")));
    // A group that is not closed and a range that runs backwards are refused when the expression
    // is built, before any text is matched.
    for (const char* pattern : {"(unclosed", "[z-a]"})
    {
        try
        {
            Regex::New(Text(pattern));
            ADD_FAILURE() << pattern;
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            // The name is compared exactly, so a class derived from ArgumentException would not
            // pass.
            EXPECT_STREQ(thrown.GetException()->klass->name, "ArgumentException") << pattern;
        }
    }
    try
    {
        inside->IsMatch(nullptr);
        ADD_FAILURE() << "a null text is refused";
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        EXPECT_STREQ(thrown.GetException()->klass->name, "ArgumentNullException");
    }
}
}
