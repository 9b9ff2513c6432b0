/*
 * Runs PreferencesStore against real files in a temporary folder: round trips, damaged files,
 * failed saves, several stores over one path, locking and writes on another thread. Most tests
 * change a store, call Synchronize and then open a fresh store over the same path, so that the
 * values checked come from disk and not from memory. LogCapture objects count the messages, since
 * several tests require that a problem is reported exactly once. Raw file helpers plant damage or
 * obstacles and look at the results without going through the store.
 */
#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The helpers read and write files directly, so a test can compare exact bytes even where the
// store itself would refuse or repair them.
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
    // True for a folder as well as for a file, since it asks only whether stat succeeds.
    bool Exists(const std::string& path) const
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    // The numbers of the kept damaged copies "preferences.txt.damaged.<n>", in order.
    std::vector<long> DamagedCopies() const
    {
        // The folder is listed in no particular order, so the numbers are sorted, as numbers and
        // not as text: 10 comes after 9. The prefix is 24 characters long, which is where the
        // number starts.
        std::vector<long> numbers;
        for (const auto& entry : std::filesystem::directory_iterator(Root()))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("preferences.txt.damaged.", 0) == 0)
                numbers.push_back(std::stol(name.substr(24)));
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    std::string CopyPath(long number) const { return PathOf("preferences.txt.damaged." + std::to_string(number)); }
    // Gives "<absent>" both for a missing key and for a value that is not a string, so one
    // comparison covers presence and content. The text ends at the first NUL byte.
    std::string Value(PreferencesStore& store, const char* key) const
    {
        core::string value;
        return store.GetString(core::string(key), value) ? std::string(value.c_str()) : std::string("<absent>");
    }
    // A good store file with the given values, written by the store itself.
    std::string SavedWith(const char* key, const char* value)
    {
        // The store ends with this function, so the caller gets the bytes of a finished save with
        // no store left open over the file.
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
        // This is -(2^53 + 1), which a double cannot hold: a store that passed integers through
        // floating point would give back a neighbouring number.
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
    // Compared exactly on purpose: the file has to hold enough digits of 0.1 to give the same
    // double back.
    EXPECT_EQ(real, 0.1);
    EXPECT_FALSE(second.HasKey(core::string("gone")));
    // Three remain of the four keys set, because "gone" was deleted before the save.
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
    // Each text serves once as a key and once as a value. Several imitate the format's own header,
    // closing line and value line, and would be taken for structure if tabs and line breaks were
    // written unescaped. The length given with "nul\0byte" keeps the bytes after the NUL.
    const std::vector<std::string> texts = {
        "", "tab\there", "line\nbreak", "cr\r\n", "back\\slash", "\\t not a tab", "end\t1\t00000000",
        std::string("nul\0byte", 8), "\x01\x1f\x7f", "caf\xC3\xA9 \xE2\x9C\x93", "ZelkoPreferences 1", "s\tk\tv",
    };
    {
        PreferencesStore store(StorePath());
        for (size_t i = 0; i < texts.size(); ++i)
        {
            const core::string key(texts[i].data(), texts[i].size());
            // The value is the next text in the list, and the last key wraps round to the first
            // text, the empty one. Keys and values therefore differ, and a mix-up of the two would
            // show.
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
        // Built with the size, because a plain C string would stop at the NUL and hide a lost
        // tail.
        EXPECT_EQ(std::string(value.c_str(), value.size()), texts[(i + 1) % texts.size()]) << i;
    }
}

TEST_F(PreferencesStoreTest, ADamagedFileIsKeptAsideUnderANameOfItsOwnAndTheValuesThatStillReadAreKept)
{
    std::string good;
    {
        PreferencesStore store(StorePath());
        EXPECT_TRUE(store.SetString(core::string("first"), core::string("one")));
        EXPECT_TRUE(store.SetString(core::string("second"), core::string("two")));
        EXPECT_TRUE(store.Synchronize());
        good = ReadFile(PathOf("preferences.txt"));
    }
    // These two positions are where the cases below cut the good file: the start of its closing
    // line and the start of the line for "second".
    const size_t closing = good.rfind("end\t");
    const size_t secondLine = good.find("s\tsecond");
    ASSERT_NE(closing, std::string::npos);
    ASSERT_NE(secondLine, std::string::npos);
    struct Case
    {
        const char* name;
        std::string text;
        const char* kept; // the values read, "first second" order
    };
    std::string altered = good;
    // The line still has a valid form and reads as "Two", so the change can be noticed only
    // through a check over the file's content.
    altered[good.find("two")] = 'T';
    std::string twice = good;
    twice.insert(secondLine, "s\tfirst\tagain\n");
    // The cut at secondLine + 9 leaves "s", a tab, "second" and another tab: the key is whole but
    // its value is gone. It must count as lost and not be read as an empty string, hence just
    // "one". Lines that follow a bad one are still read, as "an unknown kind" shows by keeping
    // "two".
    const Case cases[] = {
        {"empty", "", ""},
        {"cut in the closing line", good.substr(0, good.size() - 3), "one two"},
        {"cut before the closing line", good.substr(0, closing), "one two"},
        {"cut inside the second line", good.substr(0, secondLine + 9), "one"},
        {"unknown header", "ZelkoPreferences 2\n" + good.substr(good.find('\n') + 1), ""},
        {"one byte changed", altered, "one Two"},
        {"bytes after the end", good + "s\tx\ty\n", "one two"},
        {"a bad escape in one line", "ZelkoPreferences 1\ns\tfirst\tone\ns\tk\\q\tv\nend\t2\t00000000\n", "one"},
        {"an unknown kind", "ZelkoPreferences 1\nq\tk\tv\ns\tsecond\ttwo\nend\t2\t00000000\n", "two"},
        {"a key twice, the first kept", twice, "one two"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(PathOf("preferences.txt"), c.text);
        // Made before the store is used, since the damage is reported while the file is being
        // read, which the HasKey calls below bring about.
        LogCapture errors;
        PreferencesStore store(StorePath());
        std::string kept;
        for (const char* key : {"first", "second"})
            if (store.HasKey(core::string(key)))
                kept += (kept.empty() ? "" : " ") + Value(store, key);
        EXPECT_EQ(kept, c.kept);
        // One message for the whole load, however many lines were bad and however many reads
        // follow it.
        ASSERT_EQ(errors.Entries().size(), 1u);
        EXPECT_NE(errors.Entries()[0].message.find("is damaged"), std::string::npos) << errors.Entries()[0].message;
        // Copies from earlier cases stay in the folder, so the highest number belongs to this one.
        const std::vector<long> copies = DamagedCopies();
        ASSERT_FALSE(copies.empty());
        EXPECT_EQ(ReadFile(CopyPath(copies.back())), c.text) << "kept, not destroyed";
        EXPECT_NE(errors.Entries()[0].message.find(CopyPath(copies.back())), std::string::npos) << "the copy is named";
        // The damaged file was moved aside, not copied, so nothing stands at the store's path
        // until the next save.
        EXPECT_FALSE(Exists(PathOf("preferences.txt")));
        // What still read is written back whole.
        EXPECT_TRUE(store.Synchronize());
        PreferencesStore reread(StorePath());
        // The number of keys follows from the expected text: empty is 0, one word without a space
        // is 1, two words are 2.
        EXPECT_EQ(reread.GetKeyCount(), std::string(c.kept).empty() ? 0u : std::string(c.kept).find(' ') == std::string::npos ? 1u : 2u);
        EXPECT_EQ(errors.Entries().size(), 1u) << "the rewritten file is good";
        unlink(PathOf("preferences.txt").c_str());
    }
}

TEST_F(PreferencesStoreTest, ASecondDamageNeverReplacesTheCopyOfTheFirstAndTheOldestCopiesStay)
{
    // Long enough to stand for a real saved game. Cutting off its last two bytes below harms only
    // the closing line, so the one value still reads.
    const std::string save = SavedWith("world01", std::string(3000, 'w').c_str());
    std::vector<std::string> damages;
    for (int i = 0; i < 7; ++i)
        damages.push_back("bad " + std::to_string(i));
    WriteFile(PathOf("preferences.txt"), save.substr(0, save.size() - 2));
    {
        LogCapture errors;
        PreferencesStore first(StorePath());
        EXPECT_EQ(first.GetKeyCount(), 1u);
    }
    // With the cut save before them, these seven make eight damages, numbered 1 to 8. Each round
    // needs a new store, because a store that has already loaded would not show how a first read
    // treats the file.
    for (const std::string& damage : damages)
    {
        WriteFile(PathOf("preferences.txt"), damage);
        LogCapture errors;
        PreferencesStore store(StorePath());
        EXPECT_EQ(store.GetKeyCount(), 0u);
    }
    // The first damage (the real save) and the next two, and the newest.
    EXPECT_EQ(DamagedCopies(), (std::vector<long>{1, 2, 3, 8}));
    EXPECT_EQ(ReadFile(CopyPath(1)), save.substr(0, save.size() - 2));
    EXPECT_EQ(ReadFile(CopyPath(2)), damages[0]);
    EXPECT_EQ(ReadFile(CopyPath(8)), damages.back());
}

TEST_F(PreferencesStoreTest, AFailedSaveIsReportedOnceLeavesNoTemporaryFileAndKeepsTheValuesForTheNextSave)
{
    PreferencesStore store(StorePath());
    EXPECT_TRUE(store.SetString(core::string("kept"), core::string("new")));
    // A folder in the file's place: the rename over it fails, whoever runs the test.
    ASSERT_EQ(0, mkdir(PathOf("preferences.txt").c_str(), 0700));
    // A folder with something in it also shows, further down, that a failed save leaves the
    // content alone.
    WriteFile(PathOf("preferences.txt/inside"), "occupied");
    {
        LogCapture errors;
        EXPECT_FALSE(store.Synchronize());
        ASSERT_EQ(errors.Entries().size(), 1u);
        EXPECT_NE(errors.Entries()[0].message.find("Could not save the preferences to '" + PathOf("preferences.txt") + "'"),
                  std::string::npos)
            << errors.Entries()[0].message;
        // Another change between the two attempts makes the second save a real one, with new data
        // to write, and it still must not repeat the message.
        EXPECT_TRUE(store.SetString(core::string("more"), core::string("x")));
        EXPECT_FALSE(store.Synchronize());
        EXPECT_EQ(errors.Entries().size(), 1u) << "the same failure is reported once";
    }
    EXPECT_EQ(ReadFile(PathOf("preferences.txt/inside")), "occupied");
    for (const auto& entry : std::filesystem::directory_iterator(Root()))
    {
        const std::string name = entry.path().filename().string();
        // The lock file may stay beside the store; any other name would be a leftover of the
        // failed save.
        EXPECT_TRUE(name == "preferences.txt" || name == "preferences.txt.lock") << name << ": the temporary file is removed";
    }
    EXPECT_EQ(Value(store, "kept"), "new");

    // Still unsaved, so the next save writes it, and says the store is written again.
    ASSERT_EQ(0, system(("rm -rf '" + PathOf("preferences.txt") + "'").c_str()));
    // A fresh capture, so the count below covers only the message about the recovery and not the
    // earlier error.
    LogCapture notes;
    EXPECT_TRUE(store.Synchronize());
    ASSERT_EQ(notes.Entries().size(), 1u);
    EXPECT_NE(notes.Entries()[0].message.find("saved to"), std::string::npos) << notes.Entries()[0].message;
    PreferencesStore reloaded(StorePath());
    EXPECT_EQ(Value(reloaded, "kept"), "new");
    // Both the value from before the first failure and the one set between the two attempts have
    // to arrive.
    EXPECT_EQ(Value(reloaded, "more"), "x");
}

TEST_F(PreferencesStoreTest, AFolderInTheFilesPlaceIsNeverReplacedAndTheRunsValuesWaitInMemory)
{
    // Here the folder is in place before the store's first read, unlike in the test above. It must
    // not be treated as a damaged file and moved aside.
    ASSERT_EQ(0, mkdir(PathOf("preferences.txt").c_str(), 0700));
    WriteFile(PathOf("preferences.txt/inside"), "occupied");
    LogCapture errors;
    PreferencesStore store(StorePath());
    EXPECT_TRUE(store.SetString(core::string("k"), core::string("v")));
    EXPECT_EQ(Value(store, "k"), "v");
    EXPECT_FALSE(store.Synchronize());
    EXPECT_FALSE(store.Synchronize());
    // The read and both saves run into the same folder, yet they add up to one message.
    ASSERT_EQ(errors.Entries().size(), 1u) << errors.Text();
    EXPECT_NE(errors.Entries()[0].message.find("Could not save the preferences to '" + PathOf("preferences.txt") + "'"), std::string::npos)
        << errors.Entries()[0].message;
    // The system's own text for EISDIR, so the reason reaches the log along with the path.
    EXPECT_NE(errors.Entries()[0].message.find("(Is a directory)"), std::string::npos) << errors.Entries()[0].message;
    EXPECT_EQ(ReadFile(PathOf("preferences.txt/inside")), "occupied");

    ASSERT_EQ(0, system(("rm -rf '" + PathOf("preferences.txt") + "'").c_str()));
    EXPECT_TRUE(store.Synchronize()) << "written once the file can be";
    PreferencesStore reloaded(StorePath());
    EXPECT_EQ(Value(reloaded, "k"), "v");
}

TEST_F(PreferencesStoreTest, AStoreWithoutAFolderKeepsItsValuesSaysSoOnceAndMakesAMissingFolder)
{
    LogCapture errors;
    // Braces are needed: with parentheses this line would declare a function instead of a store.
    PreferencesStore nowhere{core::string()};
    EXPECT_TRUE(nowhere.SetString(core::string("k"), core::string("v")));
    EXPECT_TRUE(nowhere.SetString(core::string("k2"), core::string("v")));
    EXPECT_EQ(Value(nowhere, "k"), "v");
    EXPECT_FALSE(nowhere.Synchronize()) << "nowhere to write";
    // Two sets, a read and a save together give one message.
    ASSERT_EQ(errors.Entries().size(), 1u);
    EXPECT_NE(errors.Entries()[0].message.find("for this run only"), std::string::npos) << errors.Entries()[0].message;

    PreferencesStore missingFolder(core::string(PathOf("no/such/folder/preferences.txt").c_str()));
    EXPECT_TRUE(missingFolder.SetString(core::string("k"), core::string("v")));
    // Saving creates all three missing folders on the way to the file.
    EXPECT_TRUE(missingFolder.Synchronize());
    EXPECT_TRUE(Exists(PathOf("no/such/folder/preferences.txt")));

    // The data folder is a file: reported once with the path and the reason; play goes on.
    WriteFile(PathOf("data"), "a file");
    PreferencesStore underAFile(core::string(PathOf("data/zelko/preferences.txt").c_str()));
    EXPECT_TRUE(underAFile.SetString(core::string("k"), core::string("v")));
    EXPECT_FALSE(underAFile.Synchronize());
    EXPECT_FALSE(underAFile.Synchronize());
    // The same capture has been running since the start of the test: one entry is from the store
    // without a path, the other from this one. The second failed save adds none.
    EXPECT_EQ(errors.Entries().size(), 2u) << errors.Text();
    EXPECT_NE(errors.Entries().back().message.find(PathOf("data/zelko/preferences.txt")), std::string::npos) << errors.Entries().back().message;
    unlink(PathOf("data").c_str());
    // The same store recovers once "data" is out of the way, now creating the folders it could not
    // make before.
    EXPECT_TRUE(underAFile.Synchronize());
    EXPECT_TRUE(Exists(PathOf("data/zelko/preferences.txt")));
}

TEST_F(PreferencesStoreTest, TwoStoresOverOneFileKeepEachOthersKeysAndSeeEachOthersSaves)
{
    PreferencesStore first(StorePath());
    PreferencesStore second(StorePath());
    // Both stores read while there is no file yet, so each starts without knowing what the other
    // is about to save.
    EXPECT_EQ(first.GetKeyCount(), 0u);
    EXPECT_EQ(second.GetKeyCount(), 0u);
    EXPECT_TRUE(first.SetString(core::string("world01"), core::string("first's")));
    EXPECT_TRUE(second.SetString(core::string("world02"), core::string("second's")));
    EXPECT_TRUE(first.Synchronize());
    // This save has to add its own change to what is on disk now. Writing out just what this store
    // held in memory would lose "world01".
    EXPECT_TRUE(second.Synchronize());
    EXPECT_EQ(Value(first, "world02"), "second's") << "a read sees the other's save";

    // A key deleted by one while the other changes another.
    first.DeleteKey(core::string("world02"));
    EXPECT_TRUE(second.SetString(core::string("counters"), core::string("3")));
    EXPECT_TRUE(second.Synchronize());
    // The delete is applied to the file as the other store has just left it: "world02" goes, while
    // "counters", which this store had not seen when it made the change, stays.
    EXPECT_TRUE(first.Synchronize());
    PreferencesStore reader(StorePath());
    EXPECT_EQ(Value(reader, "world01"), "first's");
    EXPECT_EQ(Value(reader, "world02"), "<absent>");
    EXPECT_EQ(Value(reader, "counters"), "3");

    // Delete-all drops every key on disk, then this store's later changes apply.
    second.DeleteAllKeys();
    // Set after the delete-all, so it has to survive it. The order of the two changes matters when
    // they are applied to the file.
    EXPECT_TRUE(second.SetString(core::string("fresh"), core::string("1")));
    EXPECT_TRUE(second.Synchronize());
    EXPECT_EQ(first.GetKeyCount(), 1u);
    EXPECT_EQ(Value(first, "fresh"), "1");
}

TEST_F(PreferencesStoreTest, AReadModifyWriteHoldsTheLockAndAStoreThatCannotTakeItSaysSoOnceAndMerges)
{
    PreferencesStore first(StorePath());
    PreferencesStore second(StorePath());
    // Both stores run on this one thread, so waiting could not bring the release any closer. Zero
    // makes the second store give up on the lock at once.
    second.SetLockWaitMilliseconds(0);
    EXPECT_TRUE(second.SetString(core::string("level"), core::string("second's")));
    EXPECT_TRUE(second.Synchronize());

    first.BeginUpdate();
    EXPECT_EQ(Value(first, "level"), "second's") << "the update starts from what is on disk";
    EXPECT_TRUE(first.SetString(core::string("counters"), core::string("first's")));
    {
        LogCapture warnings;
        // A new change before each save makes both attempts write while the first store holds the
        // lock; only the first of them may warn.
        EXPECT_TRUE(second.SetString(core::string("world"), core::string("second's")));
        EXPECT_TRUE(second.Synchronize()) << "written after merging, without the lock";
        EXPECT_TRUE(second.SetString(core::string("world"), core::string("again")));
        EXPECT_TRUE(second.Synchronize());
        ASSERT_EQ(warnings.Entries().size(), 1u) << "said once: " << warnings.Text();
        EXPECT_NE(warnings.Entries()[0].message.find("locked by another process"), std::string::npos) << warnings.Entries()[0].message;
    }
    // No Synchronize follows on this store, yet "counters" is expected on disk, so ending the
    // update also saves. It must merge too, or the "world" written in the meantime would be lost.
    first.EndUpdate();
    PreferencesStore reader(StorePath());
    EXPECT_EQ(Value(reader, "level"), "second's");
    EXPECT_EQ(Value(reader, "counters"), "first's");
    EXPECT_EQ(Value(reader, "world"), "again");

    // Released: the other store takes the lock at once now.
    LogCapture quiet;
    EXPECT_TRUE(second.SetString(core::string("world"), core::string("last")));
    EXPECT_TRUE(second.Synchronize());
    // Silence shows that the lock was free: a failed attempt would have been the reason for a
    // warning, though one was already given earlier.
    EXPECT_EQ(quiet.Entries().size(), 0u) << quiet.Text();
}

TEST_F(PreferencesStoreTest, TheFirstReadRemovesTemporaryFilesOfTheStoreLeftBeforeTheProcessStarted)
{
    const std::string save = SavedWith("k", "v");
    WriteFile(PathOf("preferences.txt.AbC123"), std::string(4096, 'x'));
    WriteFile(PathOf("preferences.txt.XyZ789"), "written by a running save");
    WriteFile(PathOf("other.txt.Qwe456"), "not the store's");
    // The second entry of each pair is the modification time. An hour either way puts the files
    // clearly before or after the start of this process. The times are set after the files are
    // written, because writing would renew them.
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    const timespec ahead[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, PathOf("preferences.txt.AbC123").c_str(), old, 0));
    ASSERT_EQ(0, utimensat(AT_FDCWD, PathOf("other.txt.Qwe456").c_str(), old, 0));
    ASSERT_EQ(0, utimensat(AT_FDCWD, PathOf("preferences.txt.XyZ789").c_str(), ahead, 0));
    PreferencesStore store(StorePath());
    // The read sets off the clean-up, so it has to come before the checks on which files remain.
    EXPECT_EQ(Value(store, "k"), "v");
    EXPECT_FALSE(Exists(PathOf("preferences.txt.AbC123"))) << "older than the process: left by a save that was stopped";
    EXPECT_TRUE(Exists(PathOf("preferences.txt.XyZ789"))) << "newer: another process's save in progress";
    // As old as the file that was removed, so only its name, which is not the store's, keeps it.
    EXPECT_TRUE(Exists(PathOf("other.txt.Qwe456")));
    EXPECT_EQ(ReadFile(PathOf("preferences.txt")), save);
}
}

// A write-behind save writes what the store held when it was asked; what changes while the write
// runs on its thread stays for the next save, whether it is a set, a delete or a delete-all.
TEST_F(PreferencesStoreTest, AWriteBehindSaveKeepsTheChangesMadeWhileItRunsForTheNextSave)
{
    // One change made during the write, and what the next save must leave: both values and the
    // number of keys. In "set another" these are level, coins and extra, so 3.
    struct Case
    {
        const char* name;
        void (*change)(PreferencesStore& store);
        const char* level;
        const char* coins;
        size_t keys;
    };
    const Case cases[] = {
        {"set again", [](PreferencesStore& s) { s.SetString(core::string("level"), core::string("2")); }, "2", "5", 2},
        {"set another", [](PreferencesStore& s) { s.SetString(core::string("extra"), core::string("x")); }, "1", "5", 3},
        {"delete", [](PreferencesStore& s) { s.DeleteKey(core::string("coins")); }, "1", "<absent>", 1},
        {"delete all", [](PreferencesStore& s) { s.DeleteAllKeys(); }, "<absent>", "<absent>", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case begins without a file, or the values saved by the case before would be merged
        // in.
        ASSERT_EQ(0, system(("rm -f '" + PathOf("preferences.txt") + "'").c_str()));
        PreferencesStore store(StorePath());
        store.SetWriteBehind(true);
        EXPECT_TRUE(store.SetString(core::string("level"), core::string("1")));
        EXPECT_TRUE(store.SetString(core::string("coins"), core::string("5")));
        EXPECT_TRUE(store.Synchronize());
        // The write may be running or already done at this point. The checks hold either way, so
        // the test does not depend on timing.
        c.change(store);
        // Waits for the write, since reading the file earlier could find it not yet there.
        store.FinishWrites();
        {
            PreferencesStore reader(StorePath());
            EXPECT_EQ(Value(reader, "level"), "1") << "the save holds the values it was asked with";
            EXPECT_EQ(Value(reader, "coins"), "5");
            EXPECT_EQ(reader.GetKeyCount(), 2u);
        }
        // Carries just the change made after the first request. For "delete all" this must empty
        // the file, even though the earlier write put two keys there.
        EXPECT_TRUE(store.Synchronize());
        store.FinishWrites();
        PreferencesStore reader(StorePath());
        EXPECT_EQ(Value(reader, "level"), c.level);
        EXPECT_EQ(Value(reader, "coins"), c.coins);
        EXPECT_EQ(reader.GetKeyCount(), c.keys);
    }
}

// A write on its thread that fails is reported when its outcome is taken, keeps its changes for
// the next save and leaves no temporary file; a store's end waits for its write.
TEST_F(PreferencesStoreTest, AFailedWriteBehindSaveIsReportedAndItsChangesReachTheNextSaveAndTheEndWaits)
{
    {
        PreferencesStore store(StorePath());
        store.SetWriteBehind(true);
        EXPECT_TRUE(store.SetString(core::string("kept"), core::string("new")));
        // A folder in the file's place: the rename on the write's thread fails.
        ASSERT_EQ(0, mkdir(PathOf("preferences.txt").c_str(), 0700));
        WriteFile(PathOf("preferences.txt/inside"), "occupied");
        {
            LogCapture errors;
            // The result is not checked here, because the rename fails on the other thread. The
            // message is expected only once FinishWrites has taken the outcome.
            store.Synchronize();
            store.FinishWrites();
            ASSERT_EQ(errors.Entries().size(), 1u);
            EXPECT_NE(errors.Entries()[0].message.find("failed to replace the file"), std::string::npos) << errors.Entries()[0].message;
        }
        for (const auto& entry : std::filesystem::directory_iterator(Root()))
        {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "preferences.txt" || name == "preferences.txt.lock") << name << ": the temporary file is removed";
        }
        ASSERT_EQ(0, system(("rm -rf '" + PathOf("preferences.txt") + "'").c_str()));
        LogCapture notes;
        // No FinishWrites follows, so the value can be on disk for the reader below only if the
        // store's destructor waits for the write.
        EXPECT_TRUE(store.Synchronize());
        // Destroyed with its write possibly still running.
    }
    PreferencesStore reloaded(StorePath());
    EXPECT_EQ(Value(reloaded, "kept"), "new");
}
