/*
 * Tests how paths are routed to file handlers and how entries and accessors behave on top of that.
 * A fake handler claims paths by prefix and counts its opens and closes, so the tests can see
 * which handler was asked and how often. Handlers are registered in the global file system, which
 * outlives a test, so a guard object removes them again when the test ends. The remaining tests
 * drive a handler chain, the enumeration filter and an in-memory file directly, without
 * registering anything.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/IFile.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFile.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Claims paths that start with its prefix and counts the calls that matter to these tests.
class PrefixHandler : public FileSystemHandler
{
public:
    explicit PrefixHandler(const char* prefix, bool claimsOpens = true) : m_Prefix(prefix), m_Opens(claimsOpens) {}

    bool Open(FileSystemEntry& entry, FileAccessMode, int32_t) override
    {
        ++opens;
        // The entry is attached before the answer is given, so this happens for a refused open
        // too.
        Attach(entry);
        return m_Opens;
    }
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    // Reports one byte without touching the buffer, so a caller may pass null. ReadAt fails
    // instead, which tells the two apart.
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t* bytesRead) override { *bytesRead = 1; return true; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry& entry) override
    {
        ++closes;
        // Open allocates nothing, so clearing the pointer is all there is to release.
        entry.m_FileData = nullptr;
        return true;
    }
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(FileSystemEntry&) override { return 0; }
    bool SetLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry&) override { return 42; }
    // Compares just the prefix's length: "res:" claims "res:foo", and an empty prefix claims every
    // path.
    bool HandlesPath(const char* path) override { return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0; }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    const char* GetName() override { return m_Prefix.c_str(); }
    // While existing is left empty, no path with any text in it exists for this handler.
    bool Exists(FileSystemEntry& entry) override { return existing == entry.m_Path; }

    std::string existing;
    int opens = 0;
    int closes = 0;

private:
    std::string m_Prefix;
    bool m_Opens;
};

// Registers handlers for one test and unregisters them whatever happens.
class RegisteredHandlers
{
public:
    // Runs even when an ASSERT leaves the test early. The guard must be declared after the
    // handlers it holds: locals are destroyed in reverse order, so the handlers are then still
    // alive when they are unregistered.
    ~RegisteredHandlers()
    {
        for (FileSystemHandler* handler : m_Handlers)
            GetFileSystem()->UnregisterHandler(handler);
    }
    // A failed ASSERT returns from this method only; the handler is then not remembered and the
    // test carries on.
    void Add(FileSystemHandler* handler)
    {
        ASSERT_TRUE(GetFileSystem()->RegisterHandler(handler));
        m_Handlers.push_back(handler);
    }
    // For a handler the test has unregistered itself. It must be in the list, because erasing the
    // end iterator is undefined.
    void Forget(FileSystemHandler* handler) { m_Handlers.erase(std::find(m_Handlers.begin(), m_Handlers.end(), handler)); }

private:
    std::vector<FileSystemHandler*> m_Handlers;
};
}

TEST(FileSystem, EveryPathFindsItsHandlerNewestRegistrationFirst)
{
    FileSystem& fileSystem = *GetFileSystem();
    PrefixHandler resources("res:");
    PrefixHandler resourcesOverride("res:over");
    RegisteredHandlers registered;
    registered.Add(&resources);
    registered.Add(&resourcesOverride);

    // "res:foo" does not start with "res:over", so the search goes on to the older handler.
    // "res:override/x" fits both prefixes, and there the newer one wins.
    EXPECT_EQ(&resources, fileSystem.FindHandler("res:foo"));
    EXPECT_EQ(&resourcesOverride, fileSystem.FindHandler("res:override/x"));
    EXPECT_EQ(fileSystem.GetRootHandler(), fileSystem.FindHandler("/x"));
    EXPECT_STREQ("Local", fileSystem.FindHandler("relative/x")->GetName());

    // Constructing an entry from a path already looks up the handler; no open is needed.
    FileSystemEntry entry("res:foo");
    EXPECT_EQ(&resources, entry.m_Handler);
    EXPECT_EQ(&resources, entry.m_AccessorHandler);

    // Null is refused, and so is a handler that is already registered.
    EXPECT_FALSE(fileSystem.RegisterHandler(nullptr));
    EXPECT_FALSE(fileSystem.RegisterHandler(&resources));
}

TEST(FileSystem, UnregisteringTheMiddleHandlerKeepsTheOthersInOrder)
{
    FileSystem& fileSystem = *GetFileSystem();
    // All three claim the same paths, so the handler that answers shows the order of the list.
    PrefixHandler first("x:"), middle("x:"), last("x:");
    RegisteredHandlers registered;
    registered.Add(&first);
    registered.Add(&middle);
    registered.Add(&last);

    ASSERT_TRUE(fileSystem.UnregisterHandler(&middle));
    registered.Forget(&middle);
    EXPECT_FALSE(fileSystem.UnregisterHandler(&middle));
    EXPECT_EQ(&last, fileSystem.FindHandler("x:a"));
    // With the newest gone the search must reach the oldest, which proves that removing the middle
    // one did not cut the list.
    ASSERT_TRUE(fileSystem.UnregisterHandler(&last));
    registered.Forget(&last);
    EXPECT_EQ(&first, fileSystem.FindHandler("x:a"));
}

TEST(FileSystem, ToAbsoluteUsesCurrentDirectoryHomeAndRegisteredHandlers)
{
    FileSystem& fileSystem = *GetFileSystem();
    // Returns the directory that was current before. It is process-wide state, so the last line of
    // the test puts it back and checks the returned value on the way.
    core::string previous = SetCurrentDirectory("/data/folder");
    const char* home = getenv("HOME");
    ASSERT_NE(nullptr, home);

    EXPECT_STREQ("/data/folder/globalgamemanagers", fileSystem.ToAbsolute("globalgamemanagers").c_str());
    EXPECT_STREQ("/a", fileSystem.ToAbsolute("/a").c_str());
    EXPECT_EQ(std::string(home) + "/b", fileSystem.ToAbsolute("~/b").c_str());
    EXPECT_STREQ(home, fileSystem.ToAbsolute("~").c_str());

    PrefixHandler resources("res:");
    RegisteredHandlers registered;
    registered.Add(&resources);
    // A path claimed by a registered handler is made absolute by that handler, so the current
    // directory is not put in front.
    EXPECT_STREQ("res:x", fileSystem.ToAbsolute("res:x").c_str());
    EXPECT_TRUE(fileSystem.IsAbsolute("res:x"));
    EXPECT_FALSE(fileSystem.IsAbsolute("x"));

    EXPECT_STREQ("/data/folder", SetCurrentDirectory(previous).c_str());
}

TEST(FileSystemEntry, PathIsCutAndUsesForwardSlashes)
{
    std::string longPath(2000, 'a');
    FileSystemEntry longEntry(longPath.c_str());
    // 2000 characters are cut to 1039 plus the terminator. The next check pins the path text to
    // the very start of the entry object.
    EXPECT_EQ(1039u, strlen(longEntry.GetPath()));
    EXPECT_EQ(static_cast<const void*>(&longEntry), static_cast<const void*>(longEntry.GetPath()));

    FileSystemEntry windowsEntry("C:\\dir\\file");
    EXPECT_STREQ("C:/dir/file", windowsEntry.GetPath());

    // An entry without a path has no handler, and its queries must answer false or 0 instead of
    // calling through the null pointer.
    FileSystemEntry empty;
    EXPECT_EQ(nullptr, empty.m_Handler);
    EXPECT_FALSE(empty.Exists());
    EXPECT_EQ(0u, empty.Size());
}

TEST(FileAccessor, ClosesOnlyWhenAnOpenWasAttemptedAndExactlyOnce)
{
    PrefixHandler refusing("t:", false);
    RegisteredHandlers registered;
    registered.Add(&refusing);
    {
        // The inner scopes matter: each accessor's destructor has run before the counters are
        // read.
        FileAccessor never;
        EXPECT_TRUE(never.Close());
    }
    EXPECT_EQ(0, refusing.closes);
    {
        // A refused open still counts as attempted, so the handler gets its one close from the
        // destructor.
        FileAccessor failed;
        EXPECT_FALSE(failed.OpenPath("t:file", kFileAccessRead));
        EXPECT_TRUE(failed.IsOpenAttempted());
    }
    EXPECT_EQ(1, refusing.opens);
    EXPECT_EQ(1, refusing.closes);
}

TEST(HandlerChain, MembersAnswerNewestFirstAndTheOpeningMemberServesTheFile)
{
    PrefixHandler older("", true), newer("", false);
    HandlerChain chain(kMemFile);
    chain.Add(&older);
    chain.Add(&newer);
    older.existing = "only/old";

    // The path is copied in by hand because the constructor that takes a path would look for a
    // registered handler, and these are known to the chain alone.
    FileSystemEntry entry;
    strcpy(entry.m_Path, "only/old");
    chain.Attach(entry);
    EXPECT_TRUE(chain.Exists(entry));
    EXPECT_EQ(42u, chain.Size(entry));

    // The newer member is tried first and refuses; it is closed once before the older one is
    // opened, and the entry ends up with the older one as its handler.
    ASSERT_TRUE(chain.Open(entry, kFileAccessRead, 0));
    EXPECT_EQ(1, newer.opens);
    EXPECT_EQ(1, newer.closes);
    EXPECT_EQ(&older, entry.m_Handler);
    uint64_t bytesRead = 0;
    EXPECT_TRUE(entry.m_AccessorHandler->Read(entry, 1, nullptr, &bytesRead));
    EXPECT_STREQ("Chain", chain.GetName());

    FileSystemEntry missing;
    strcpy(missing.m_Path, "nowhere");
    chain.Attach(missing);
    EXPECT_FALSE(chain.Exists(missing));
    // Each member would answer 42 for any entry, so the 0 shows that the chain does not take a
    // size from a member that lacks the file.
    EXPECT_EQ(0u, chain.Size(missing));
    EXPECT_FALSE(chain.Touch(missing));
}

TEST(FileSystem, EnumerateFilterFollowsTheFlagTable)
{
    struct Case { const char* name; bool isDirectory; uint32_t flags; bool kept; };
    // Rows differ in one point at a time. The temporary suffix is matched regardless of case but
    // for files only, junk does not include .tmp, and skipping plain files does not skip hidden
    // ones when the third argument is true.
    const Case cases[] = {
        {".git", true, kEnumerateSkipJunk, false},
        {"CVS", true, kEnumerateSkipJunk, false},
        {"backup~", false, kEnumerateSkipJunk, false},
        {"file.tmp", false, kEnumerateSkipJunk, true},
        {"a.TMP", false, kEnumerateSkipTempFiles, false},
        {"x.tmp", true, kEnumerateSkipTempFiles, true},
        {".hidden", false, kEnumerateSkipHiddenFiles, false},
        {".hidden", false, kEnumerateSkipFiles, true},
        {"plain", false, kEnumerateSkipFiles, false},
        {"plain", true, kEnumerateSkipFiles, true},
        {".dir", true, kEnumerateSkipHiddenDirectories, false},
        {"dir", true, kEnumerateSkipDirectories, false},
        {"anything~", false, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, EnumerateFilterKeeps(c.name, c.isDirectory, true, c.flags)) << c.name << " flags " << c.flags;
    // The table keeps this name with the same flags; changing just the third argument to false
    // drops it.
    EXPECT_FALSE(EnumerateFilterKeeps(".hidden", false, false, kEnumerateSkipFiles));
}

TEST(IFileAdapter, ClosingFreesTheFileOnlyWhenItOwnsIt)
{
    char bytes[4] = {1, 2, 3, 4};
    MemoryFileData* data = ZELKO_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, bytes, 4, false);
    MemoryFile* file = ZELKO_NEW(MemoryFile, kMemFile)(kMemFile, data, kFileAccessRead);
    // Gives up the test's own reference. The file is read after this, so it must hold a reference
    // of its own.
    data->Release();
    {
        FileAccessor accessor;
        // With false as last argument the adapter does not own the file: the accessor closes at
        // the end of the scope, and the file can still be asked whether it is open.
        ASSERT_TRUE(accessor.Open(MakeFileEntryForIFile(kMemFile, file, false), kFileAccessRead));
        char out[4] = {};
        uint64_t bytesRead = 0;
        EXPECT_TRUE(accessor.Read(4, out, &bytesRead));
        EXPECT_EQ(4u, bytesRead);
        EXPECT_EQ(0, memcmp(bytes, out, 4));
    }
    EXPECT_TRUE(file->IsOpen());
    {
        FileAccessor accessor;
        // Now the adapter owns the file, so Close frees it and the file pointer must not be used
        // afterwards.
        ASSERT_TRUE(accessor.Open(MakeFileEntryForIFile(kMemFile, file, true), kFileAccessRead));
        EXPECT_EQ(4u, accessor.Size());
        EXPECT_TRUE(accessor.Close());
        EXPECT_EQ(nullptr, accessor.GetEntry().m_AccessorHandler);
    }
}
