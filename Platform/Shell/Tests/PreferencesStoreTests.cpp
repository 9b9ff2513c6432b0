#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class PreferencesStoreTest : public TemporaryFolderTest
{
protected:
    core::string StorePath() const { return core::string(PathOf("preferences.txt").c_str()); }

    std::string ReadFile(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& path, const std::string& text) const
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    bool Exists(const std::string& path) const
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    // A good store file with the given values, written by the store itself.
    std::string SavedWith(const char* key, const char* value)
    {
        PreferencesStore store(StorePath());
        EXPECT_TRUE(store.SetString(core::string(key), core::string(value)));
        EXPECT_TRUE(store.Synchronize());
        return ReadFile(PathOf("preferences.txt"));
    }
};

TEST_F(PreferencesStoreTest, ValuesSurviveASecondStoreOverTheSameFileAndAReload)
{
    {
        PreferencesStore first(StorePath());
        EXPECT_TRUE(first.SetString(core::string("save_world1"), core::string("{\"levels\":[3,2,0]}")));
        EXPECT_TRUE(first.SetInteger(core::string("count"), -9007199254740993LL));
        EXPECT_TRUE(first.SetFloat(core::string("volume"), 0.1));
        EXPECT_TRUE(first.SetString(core::string("gone"), core::string("x")));
        first.DeleteKey(core::string("gone"));
        EXPECT_FALSE(Exists(PathOf("preferences.txt"))) << "nothing is written before a save";
        EXPECT_TRUE(first.Synchronize());
    }
    PreferencesStore second(StorePath());
    core::string text;
    int64_t integer = 0;
    double real = 0.0;
    EXPECT_TRUE(second.GetString(core::string("save_world1"), text));
    EXPECT_STREQ(text.c_str(), "{\"levels\":[3,2,0]}");
    EXPECT_TRUE(second.GetInteger(core::string("count"), integer));
    EXPECT_EQ(integer, -9007199254740993LL);
    EXPECT_TRUE(second.GetFloat(core::string("volume"), real));
    EXPECT_EQ(real, 0.1);
    EXPECT_FALSE(second.HasKey(core::string("gone")));
    EXPECT_EQ(second.GetKeyCount(), 3u);

    // A value of another kind is not read as a string, and a miss leaves the output alone.
    text = "untouched";
    EXPECT_FALSE(second.GetString(core::string("count"), text));
    EXPECT_FALSE(second.GetString(core::string("absent"), text));
    EXPECT_STREQ(text.c_str(), "untouched");

    // Deleting everything and saving leaves an empty store for the next reader.
    second.DeleteAllKeys();
    EXPECT_TRUE(second.Synchronize());
    PreferencesStore third(StorePath());
    EXPECT_EQ(third.GetKeyCount(), 0u);
}

TEST_F(PreferencesStoreTest, KeysAndValuesWithTheFileFormatsOwnCharactersRoundTripExactly)
{
    const std::vector<std::string> texts = {
        "", "tab\there", "line\nbreak", "cr\r\n", "back\\slash", "\\t not a tab", "end\t1\t00000000",
        std::string("nul\0byte", 8), "\x01\x1f\x7f", "caf\xC3\xA9 \xE2\x9C\x93", "ZelkoPreferences 1", "s\tk\tv",
    };
    {
        PreferencesStore store(StorePath());
        for (size_t i = 0; i < texts.size(); ++i)
        {
            const core::string key(texts[i].data(), texts[i].size());
            const core::string value(texts[(i + 1) % texts.size()].data(), texts[(i + 1) % texts.size()].size());
            EXPECT_TRUE(store.SetString(key, value));
        }
        EXPECT_TRUE(store.Synchronize());
    }
    const std::string file = ReadFile(PathOf("preferences.txt"));
    EXPECT_EQ(file.rfind("ZelkoPreferences 1\n", 0), 0u);

    PreferencesStore reloaded(StorePath());
    EXPECT_EQ(reloaded.GetKeyCount(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        core::string value;
        ASSERT_TRUE(reloaded.GetString(core::string(texts[i].data(), texts[i].size()), value)) << i;
        EXPECT_EQ(std::string(value.c_str(), value.size()), texts[(i + 1) % texts.size()]) << i;
    }
}

TEST_F(PreferencesStoreTest, ADamagedFileIsReportedMovedAsideAndReadAsEmpty)
{
    const std::string good = SavedWith("key", "value");
    const size_t closing = good.rfind("end\t");
    ASSERT_NE(closing, std::string::npos);
    struct Case
    {
        const char* name;
        std::string text;
    };
    std::string altered = good;
    altered[good.find("value")] = 'V';
    const Case cases[] = {
        {"empty", ""},
        {"cut in the closing line", good.substr(0, good.size() - 3)},
        {"cut before the closing line", good.substr(0, closing)},
        {"cut inside a line", good.substr(0, good.find("value") + 2)},
        {"unknown header", "ZelkoPreferences 2\n" + good.substr(good.find('\n') + 1)},
        {"value changed", altered},
        {"bytes after the end", good + "s\tx\ty\n"},
        {"bad escape", "ZelkoPreferences 1\ns\tk\\q\tv\nend\t1\t00000000\n"},
        {"unknown kind", "ZelkoPreferences 1\nq\tk\tv\nend\t1\t00000000\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    };
    for (const Case& c : cases)
    {
        WriteFile(PathOf("preferences.txt"), c.text);
        LogCapture errors;
        PreferencesStore store(StorePath());
        EXPECT_EQ(store.GetKeyCount(), 0u) << c.name;
        ASSERT_EQ(errors.Entries().size(), 1u) << c.name;
        EXPECT_NE(errors.Entries()[0].message.find("is damaged"), std::string::npos) << c.name << ": " << errors.Entries()[0].message;
        EXPECT_EQ(ReadFile(PathOf("preferences.txt.damaged")), c.text) << c.name << ": kept, not destroyed";
        EXPECT_FALSE(Exists(PathOf("preferences.txt"))) << c.name;
    }

    // A line with the right checksum is still refused when a key appears twice.
    PreferencesStore store(StorePath());
    EXPECT_TRUE(store.SetString(core::string("a"), core::string("1")));
    EXPECT_TRUE(store.Synchronize());
    std::string file = ReadFile(PathOf("preferences.txt"));
    const std::string line = "s\ta\t1\n";
    file.insert(file.find(line), line);
    WriteFile(PathOf("preferences.txt"), file);
    LogCapture errors;
    PreferencesStore twice(StorePath());
    EXPECT_EQ(twice.GetKeyCount(), 0u);
    EXPECT_EQ(errors.Entries().size(), 1u);
}

TEST_F(PreferencesStoreTest, AFailedSaveIsReportedLeavesNoTemporaryFileAndKeepsTheValues)
{
    PreferencesStore store(StorePath());
    EXPECT_TRUE(store.SetString(core::string("kept"), core::string("new")));
    // A folder in the file's place: the rename over it fails, whoever runs the test.
    ASSERT_EQ(0, mkdir(PathOf("preferences.txt").c_str(), 0700));
    WriteFile(PathOf("preferences.txt/inside"), "occupied");
    {
        LogCapture errors;
        EXPECT_FALSE(store.Synchronize());
        ASSERT_EQ(errors.Entries().size(), 1u);
        EXPECT_NE(errors.Entries()[0].message.find("Could not save the preferences"), std::string::npos) << errors.Entries()[0].message;
    }
    EXPECT_EQ(ReadFile(PathOf("preferences.txt/inside")), "occupied");
    std::string command = "ls -A '" + Root() + "' | grep -v '^preferences.txt$' | wc -l";
    FILE* listing = popen(command.c_str(), "r");
    ASSERT_NE(listing, nullptr);
    int others = -1;
    EXPECT_EQ(fscanf(listing, "%d", &others), 1);
    pclose(listing);
    EXPECT_EQ(others, 0) << "the temporary file is removed";
    core::string value;
    EXPECT_TRUE(store.GetString(core::string("kept"), value));
    EXPECT_STREQ(value.c_str(), "new");

    // Still unsaved, so the next save writes it.
    ASSERT_EQ(0, system(("rm -rf '" + PathOf("preferences.txt") + "'").c_str()));
    EXPECT_TRUE(store.Synchronize());
    PreferencesStore reloaded(StorePath());
    EXPECT_TRUE(reloaded.GetString(core::string("kept"), value));
    EXPECT_STREQ(value.c_str(), "new");
}

TEST_F(PreferencesStoreTest, AFileThatCannotBeReadIsNeverReplaced)
{
    // A folder in the file's place cannot be read, whoever runs the test.
    ASSERT_EQ(0, mkdir(PathOf("preferences.txt").c_str(), 0700));
    WriteFile(PathOf("preferences.txt/inside"), "occupied");
    LogCapture errors;
    PreferencesStore store(StorePath());
    EXPECT_FALSE(store.SetString(core::string("k"), core::string("v")));
    EXPECT_TRUE(store.Synchronize()) << "nothing to write";
    ASSERT_EQ(errors.Entries().size(), 2u);
    EXPECT_NE(errors.Entries()[0].message.find("Could not read the preferences file"), std::string::npos) << errors.Entries()[0].message;
    EXPECT_EQ(ReadFile(PathOf("preferences.txt/inside")), "occupied");
}

TEST_F(PreferencesStoreTest, AStoreWithoutAFileRefusesWritesAndAMissingFolderFailsTheSave)
{
    LogCapture errors;
    PreferencesStore nowhere{core::string()};
    EXPECT_FALSE(nowhere.SetString(core::string("k"), core::string("v")));
    EXPECT_FALSE(nowhere.HasKey(core::string("k")));
    EXPECT_TRUE(nowhere.Synchronize()) << "nothing to write";
    ASSERT_EQ(errors.Entries().size(), 1u);
    EXPECT_NE(errors.Entries()[0].message.find("has no file"), std::string::npos);

    PreferencesStore missingFolder(core::string(PathOf("no/such/folder/preferences.txt").c_str()));
    EXPECT_TRUE(missingFolder.SetString(core::string("k"), core::string("v")));
    EXPECT_FALSE(missingFolder.Synchronize());
    EXPECT_EQ(errors.Entries().size(), 2u);
}
}
