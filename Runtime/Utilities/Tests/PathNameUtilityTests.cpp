#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Utilities/PathNameUtility.h"

TEST(PathNameUtility, TextFunctionsFollowTheirTables)
{
    typedef core::string (*OneArgument)(const core::string&);
    struct Case { const char* name; OneArgument function; const char* input; const char* expected; };
    const Case cases[] = {
        {"GetPathExtension", &GetPathExtension, "a/b.c", "c"},
        {"GetPathExtension", &GetPathExtension, "a.b/c", ""},
        {"GetPathExtension", &GetPathExtension, "a.", ""},
        {"RemovePathExtension", &RemovePathExtension, "a/b.c", "a/b"},
        {"RemovePathExtension", &RemovePathExtension, "a.b/c", "a.b/c"},
        {"RemovePathExtension", &RemovePathExtension, ".profile", ""},
        {"GetLastPathComponent", &GetLastPathComponent, "a/b", "b"},
        {"GetLastPathComponent", &GetLastPathComponent, "a/", ""},
        {"GetLastPathComponent", &GetLastPathComponent, "abc", "abc"},
        {"StripFirstPathComponent", &StripFirstPathComponent, "a/b/c", "b/c"},
        {"StripFirstPathComponent", &StripFirstPathComponent, "abc", ""},
        {"StripLeadingSlash", &StripLeadingSlash, "/a", "a"},
        {"StripLeadingSlash", &StripLeadingSlash, "//a", "//a"},
        {"StripLeadingSlash", &StripLeadingSlash, "/", "/"},
        {"GetParentDirectory", &GetParentDirectory, "a/b/c", "a/b"},
        {"GetParentDirectory", &GetParentDirectory, "a/b/", "a"},
        {"GetParentDirectory", &GetParentDirectory, "a//b", "a"},
        {"GetParentDirectory", &GetParentDirectory, "/a", "/"},
        {"GetParentDirectory", &GetParentDirectory, "//a", "/"},
        {"GetParentDirectory", &GetParentDirectory, "a", ""},
        {"GetParentDirectory", &GetParentDirectory, "///", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.function(c.input).c_str()) << c.name << "(" << c.input << ")";

    const char* joins[][3] = {{"a", "b", "a/b"}, {"a/", "/b", "a/b"}, {"a", "/b", "a/b"}, {"", "b", "b"},
                              {"a", "", "a"}, {"a/", "//b", "a//b"}, {"a/", "b", "a/b"}};
    for (const auto& join : joins)
        EXPECT_STREQ(join[2], AppendPathName(join[0], join[1]).c_str()) << join[0] << " + " << join[1];
    EXPECT_STREQ("a", AppendPathExtension("a", "").c_str());
    EXPECT_STREQ("a.txt", AppendPathExtension("a", "txt").c_str());
}

TEST(PathNameUtility, PrefixesAndRebasing)
{
    EXPECT_STREQ("b/c", SkipPathPrefix("/data//b/c", "/data", 5, true));
    EXPECT_STREQ("/other/b", SkipPathPrefix("/other/b", "/data", 5, true));
    EXPECT_STREQ("/da", SkipPathPrefix("/da", "/data", 5, true));
    EXPECT_STREQ("c", SkipPathPrefix("x/data/c", "data", 4, false));
    EXPECT_STREQ("x/c", SkipPathPrefix("x/c", "data", 4, false));

    EXPECT_STREQ("/new/sub/file", RebasePath("/old/sub/file", "/old", "/new").c_str());
    EXPECT_STREQ("/new/sub/file", RebasePath("\\old\\sub\\file", "/old/", "\\new").c_str());
    // A path outside the old root keeps every character.
    EXPECT_STREQ("/elsewhere/file", RebasePath("/elsewhere/file", "/old", "/new").c_str());
    EXPECT_STREQ("/o", RebasePath("/o", "/old", "/new").c_str());

    char path[] = "a\\b\\c";
    char* end = ConvertBackslashesToSlashes(path);
    EXPECT_STREQ("a/b/c", path);
    EXPECT_EQ(path + strlen(path), end);
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_FALSE(IsPathSeparator('\\'));
}
