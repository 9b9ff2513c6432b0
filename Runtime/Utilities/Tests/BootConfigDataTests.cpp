/*
 * Exercises a store of keys with lists of values, filled from config text and command line
 * arguments. Lines of the form key=value append to their key, while an option on the command line
 * takes the place of the file's values for that key. Loading a file combines the same two sources,
 * and a load that fails returns false and keeps what the store held. Values are read by index,
 * with null marking the end.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Utilities/BootConfigData.h"

namespace
{
    std::vector<std::string> ValuesOf(const BootConfigData& config, const char* key)
    {
        std::vector<std::string> values;
        // Stops at the first null, so a missing key and a key without a value both give an empty
        // list, whereas "b=" gives one empty string. HasKey tells the first two apart.
        for (size_t i = 0; const char* v = config.GetValue(key, i); ++i)
            values.emplace_back(v);
        return values;
    }
}

TEST(BootConfigData, ParsesKeyValueLines)
{
    BootConfigData config;
    // Blanks around key and value and the carriage return are dropped, blanks inside are kept, and
    // a repeated key gathers its values in order.
    config.ParseText(nullptr, 0, "a  =  1 \n a=1\r\nb=\n=anon\n\tspaced key\t= two words \nlone\nnext=3\nlast");
    EXPECT_EQ(ValuesOf(config, "a"), (std::vector<std::string>{ "1", "1" }));
    EXPECT_EQ(ValuesOf(config, "b"), (std::vector<std::string>{ "" }));
    EXPECT_EQ(ValuesOf(config, ""), (std::vector<std::string>{ "anon" }));
    EXPECT_EQ(ValuesOf(config, "spaced key"), (std::vector<std::string>{ "two words" }));
    // A key without '=' has no value and leaves the next line alone.
    EXPECT_TRUE(config.HasKey("lone"));
    EXPECT_EQ(config.GetValue("lone", 0), nullptr);
    EXPECT_EQ(ValuesOf(config, "next"), (std::vector<std::string>{ "3" }));
    EXPECT_TRUE(config.HasKey("last"));
    EXPECT_EQ(config.GetValue("last"), nullptr);
    EXPECT_FALSE(config.HasKey("A"));
    EXPECT_EQ(config.GetValue("missing"), nullptr);
}

TEST(BootConfigData, CommandLineReplacesTheFilesValuesOfItsOptions)
{
    // The word stray comes before the first option and lands under the empty key. -5 and - are
    // values of -y, and -gfx becomes a key without a value.
    const char* argv[] = { "stray", "-x", "1", "2", "-y", "-5", "-", "-gfx", "-a", "new" };
    BootConfigData config;
    config.ParseText(argv, int(sizeof(argv) / sizeof(argv[0])), "a=old\nkeep=k\n");
    EXPECT_EQ(ValuesOf(config, ""), (std::vector<std::string>{ "stray" }));
    EXPECT_EQ(ValuesOf(config, "x"), (std::vector<std::string>{ "1", "2" }));
    EXPECT_EQ(ValuesOf(config, "y"), (std::vector<std::string>{ "-5", "-" }));
    EXPECT_TRUE(config.HasKey("gfx"));
    EXPECT_EQ(ValuesOf(config, "a"), (std::vector<std::string>{ "new" }));
    EXPECT_EQ(ValuesOf(config, "keep"), (std::vector<std::string>{ "k" }));

    // Takes three arguments starting at -x. The store is rebuilt from them, so the key keep from
    // the text disappears.
    config.InitFromArguments(argv + 1, 3);
    EXPECT_FALSE(config.HasKey("keep"));
    EXPECT_EQ(ValuesOf(config, "x"), (std::vector<std::string>{ "1", "2" }));

    config.Set("x", "only");
    config.Append("x", "more");
    config.Append("z", nullptr);
    EXPECT_EQ(ValuesOf(config, "x"), (std::vector<std::string>{ "only", "more" }));
    EXPECT_TRUE(config.HasKey("z"));
}

TEST(BootConfigData, LoadsFilesOfAnySizeAndRefusesMissingOnesAndOverlongPaths)
{
    const char* argv[] = { "-cli" };
    for (size_t size : { size_t(1998), size_t(1999), size_t(70000) })
    {
        // The first line takes 10 bytes, and "pad=" with its newline 5, so the padding is size -
        // 15 characters, 1983 for 1998. A truncated read would show in its length.
        std::string text = "key=value\n";
        text += "pad=" + std::string(size - text.size() - 5, 'p') + "\n";
        ASSERT_EQ(text.size(), size);
        TemporaryFolder folder("bootconfig");
        const std::string path = folder.Write("boot.config", text);
        BootConfigData config;
        ASSERT_TRUE(config.LoadFormattedPath(argv, 1, "%s", path.c_str())) << size;
        EXPECT_STREQ(config.GetValue("key"), "value");
        EXPECT_EQ(strlen(config.GetValue("pad")), size - 15);
        EXPECT_TRUE(config.HasKey("cli"));
    }

    BootConfigData config;
    config.Append("kept", "1");
    EXPECT_FALSE(config.LoadFile(argv, 1, "/nonexistent/boot.config"));
    EXPECT_FALSE(config.LoadFormattedPath(argv, 1, "/%s", std::string(5000, 'd').c_str()));
    EXPECT_TRUE(config.HasKey("kept")) << "a failed load leaves the store unchanged";
    EXPECT_FALSE(config.LoadFile(argv, 1, "/tmp")) << "a directory has no size to read";
    EXPECT_FALSE(config.LoadFile(argv, 1, "/dev/zero")) << "nor has a device";
    TemporaryFolder folder("bootconfig");
    const std::string oversized = folder.Write("boot.config", std::string(size_t(BootConfigData::kMaxFileSize) + 1, '\n'));
    EXPECT_FALSE(config.LoadFile(argv, 1, oversized.c_str())) << "a file beyond the cap holds no options";
    EXPECT_TRUE(config.HasKey("kept"));
}

TEST(BootConfigData, ParseBool)
{
    // In the first six checks the fallback is the opposite of the expected result, so the text
    // itself must decide. Null and empty text mean true, and the unknown word maybe returns the
    // fallback.
    EXPECT_TRUE(BootConfigData::ParseBool(nullptr, false));
    EXPECT_TRUE(BootConfigData::ParseBool("", false));
    EXPECT_TRUE(BootConfigData::ParseBool("YES", false));
    EXPECT_TRUE(BootConfigData::ParseBool("On", false));
    EXPECT_FALSE(BootConfigData::ParseBool("Off", true));
    EXPECT_FALSE(BootConfigData::ParseBool("0", true));
    EXPECT_TRUE(BootConfigData::ParseBool("maybe", true));
    EXPECT_FALSE(BootConfigData::ParseBool("maybe", false));
}
