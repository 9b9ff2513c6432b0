#include "Platform/Shell/PreferencesStore.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

// The file: a header line, one line per value ("s", "i" or "f", the key, the value, separated by
// tabs), and a closing line with the value count and the CRC-32 of every byte before it, so a cut
// or altered file is told from a good one. Keys and strings escape backslash, tab, line breaks
// and the other control bytes; everything else, UTF-8 included, is written as it is.
namespace
{
const char kHeaderLine[] = "ZelkoPreferences 1\n";
const char kEndTag[] = "end";
const char kFileName[] = "preferences.txt";

void AppendEscaped(core::string& out, const core::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : text)
    {
        switch (c)
        {
            case '\\': out.append("\\\\"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            default:
                if (c < 0x20 || c == 0x7F)
                {
                    const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
                    out.append(escape, 4);
                }
                else
                    out.append(reinterpret_cast<const char*>(&c), 1);
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unescape(const char* begin, const char* end, core::string& out)
{
    out.clear();
    for (const char* p = begin; p < end; ++p)
    {
        if (*p != '\\')
        {
            out.append(p, 1);
            continue;
        }
        if (++p == end)
            return false;
        char c;
        switch (*p)
        {
            case '\\': c = '\\'; break;
            case 't': c = '\t'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 'x':
            {
                if (end - p < 3 || HexDigit(p[1]) < 0 || HexDigit(p[2]) < 0)
                    return false;
                c = static_cast<char>(HexDigit(p[1]) * 16 + HexDigit(p[2]));
                p += 2;
                break;
            }
            default: return false;
        }
        out.append(&c, 1);
    }
    return true;
}

// Splits one line (without its newline) into exactly `count` tab-separated fields.
bool SplitFields(const char* begin, const char* end, const char** fields, const char** fieldEnds, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const char* tab = i + 1 < count ? static_cast<const char*>(memchr(begin, '\t', end - begin)) : nullptr;
        if (i + 1 < count && tab == nullptr)
            return false;
        fields[i] = begin;
        fieldEnds[i] = tab != nullptr ? tab : end;
        begin = fieldEnds[i] + 1;
    }
    return memchr(fields[count - 1], '\t', fieldEnds[count - 1] - fields[count - 1]) == nullptr;
}

bool ParseInteger(const core::string& text, int64_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

bool ParseFloat(const core::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double value = strtod(text.c_str(), &end);
    if (*end != '\0')
        return false;
    out = value;
    return true;
}

bool ReadWholeFile(const core::string& path, core::string& out, int& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        return false;
    }
    char buffer[16384];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = errno;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

core::string DefaultStorePath()
{
    const core::string folder = GetPersistentDataPathUncreated();
    if (folder.empty())
        return folder;
    core::string path(folder);
    path.append("/");
    path.append(kFileName);
    return path;
}

struct StandardPreferences
{
    PreferencesStore store;
    // The player's saves reach the disk on a thread of their own, off the frame that saves.
    StandardPreferences() : store(DefaultStorePath()) { store.SetWriteBehind(true); }
};

LazyStaticObject<StandardPreferences> s_StandardPreferences(kMemDefault, "Shell", "StandardPreferences", false);
PreferencesStore* s_StandardPreferencesOverride = nullptr;

int64_t Nanoseconds(const timespec& time)
{
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

int64_t NowNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// When this process started (near enough: when this file's statics were made): a temporary file
// of the store last written before then belongs to a process that is gone or stuck.
const int64_t s_ProcessStart = NowNanoseconds();

// How many damaged copies are kept: the oldest ones (the first damage usually holds the real
// save) and the newest.
const int kOldestDamagedCopiesKept = 3;

core::string FolderOf(const core::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == core::string::npos)
        return core::string(".");
    return slash == 0 ? core::string("/") : core::string(path.c_str(), slash);
}

core::string NameOf(const core::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == core::string::npos ? path : core::string(path.c_str() + slash + 1);
}

// "<name>.XXXXXX" as mkstemp makes them.
bool IsTemporaryName(const char* entry, const core::string& name)
{
    if (strncmp(entry, name.c_str(), name.size()) != 0 || entry[name.size()] != '.' || strlen(entry) != name.size() + 7)
        return false;
    for (const char* p = entry + name.size() + 1; *p != '\0'; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

// The number of a damaged copy "<name>.damaged.<n>"; 0 for the unnumbered "<name>.damaged" of
// earlier versions, -1 for other names.
long DamagedCopyNumber(const char* entry, const core::string& name)
{
    if (strncmp(entry, name.c_str(), name.size()) != 0)
        return -1;
    const char* rest = entry + name.size();
    if (strcmp(rest, ".damaged") == 0)
        return 0;
    if (strncmp(rest, ".damaged.", 9) != 0 || rest[9] == '\0')
        return -1;
    char* end = nullptr;
    const long number = strtol(rest + 9, &end, 10);
    return *end == '\0' && number > 0 ? number : -1;
}

void FlushFolder(const core::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
}

bool PreferencesStore::FileIdentity::operator==(const FileIdentity& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modifiedNanoseconds == other.modifiedNanoseconds && changedNanoseconds == other.changedNanoseconds;
}

namespace
{
// The identity of the file at the path; "not there" for every failure (a read then says why).
template<class Identity> Identity IdentityOf(const core::string& path)
{
    Identity identity;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.device = uint64_t(info.st_dev);
    identity.inode = uint64_t(info.st_ino);
    identity.size = int64_t(info.st_size);
    identity.modifiedNanoseconds = Nanoseconds(info.st_mtim);
    identity.changedNanoseconds = Nanoseconds(info.st_ctim);
    return identity;
}
}

PreferencesStore::PreferencesStore(const core::string& filePath)
    : m_FilePath(filePath), m_Values(kMemDefault), m_Changed(kMemDefault), m_ClearedAll(false), m_Loaded(false),
      m_Dirty(false), m_Unreadable(false), m_NoFileReported(false), m_LockWaitReported(false), m_LockFile(-1),
      m_LockDepth(0), m_LockHeld(false), m_LockWaitMilliseconds(3000), m_WriteBehind(false), m_ClearCount(0),
      m_Pending(nullptr)
{
}

PreferencesStore::~PreferencesStore()
{
    CollectWrite(true);
    Assert(m_LockDepth == 0);
    if (m_LockFile >= 0)
        close(m_LockFile);
}

void PreferencesStore::ReportProblem(const core::string& problem)
{
    if (problem == m_ReportedProblem)
        return;
    if (problem.empty())
        LogString(Format("The preferences are saved to '%s' again", m_FilePath.c_str()).c_str());
    else
        ErrorString(problem.c_str());
    m_ReportedProblem = problem;
}

bool PreferencesStore::AcquireLock(bool wait)
{
    // A write on its thread may hold the lock on the same descriptor.
    CollectWrite(true);
    if (m_LockHeld)
        return true;
    if (m_LockFile < 0)
    {
        core::string lockPath(m_FilePath);
        lockPath.append(".lock");
        m_LockFile = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_LockFile < 0)
            return false; // no folder to lock in: the write that follows says why
    }
    const int64_t deadline = NowNanoseconds() + int64_t(m_LockWaitMilliseconds) * 1000000;
    for (;;)
    {
        if (flock(m_LockFile, LOCK_EX | LOCK_NB) == 0)
        {
            m_LockHeld = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (!wait || NowNanoseconds() >= deadline)
            break;
        const timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
    if (wait && !m_LockWaitReported)
    {
        m_LockWaitReported = true;
        WarningString(Format("The preferences file '%s' stayed locked by another process for %d ms; this process "
                             "merges its changes with what the file holds and writes without the lock",
                             m_FilePath.c_str(), m_LockWaitMilliseconds).c_str());
    }
    return false;
}

void PreferencesStore::ReleaseLock()
{
    if (!m_LockHeld)
        return;
    flock(m_LockFile, LOCK_UN);
    m_LockHeld = false;
}

void PreferencesStore::BeginUpdate()
{
    if (m_LockDepth++ > 0 || m_FilePath.empty())
        return;
    AcquireLock(true);
    EnsureLoaded();
    Refresh();
}

void PreferencesStore::EndUpdate()
{
    Assert(m_LockDepth > 0);
    if (m_LockDepth == 0)
        return;
    if (--m_LockDepth > 0)
        return;
    Synchronize();
    ReleaseLock();
}

PreferencesStore::ReadOutcome PreferencesStore::ReadStoreFile(StringHashMap<Value>& values, int& error, const FileIdentity& identity)
{
    core::string text;
    // No file can be there when a folder stands in its place or in its folder's: nothing could be
    // lost, and the save that follows says why it cannot write.
    if (!ReadWholeFile(m_FilePath, text, error))
        return error == ENOENT || error == ENOTDIR || error == EISDIR ? kAbsent : kUnreadable;

    // Every line that still reads is kept; the first fault names the damage.
    const char* damage = nullptr;
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    const size_t headerLength = sizeof(kHeaderLine) - 1;
    if (text.size() < headerLength || memcmp(begin, kHeaderLine, headerLength) != 0)
    {
        // Not this format (or a later version of it): nothing in it is taken for a value.
        values.Clear();
        damage = "unknown header";
        return MoveDamagedFileAside(damage, 0, identity) ? kDamaged : kChanged;
    }
    bool ended = false;
    for (const char* line = begin + headerLength; line < end;)
    {
        const char* newline = static_cast<const char*>(memchr(line, '\n', end - line));
        if (newline == nullptr)
        {
            damage = damage != nullptr ? damage : "cut short";
            break;
        }
        if (newline - line > 4 && memcmp(line, "end\t", 4) == 0)
        {
            unsigned long long count = 0;
            unsigned int crc = 0;
            char tail = 0;
            const core::string closing(line, newline);
            const char* closingDamage = nullptr;
            if (sscanf(closing.c_str(), "end\t%llu\t%8x%c", &count, &crc, &tail) != 2 || newline + 1 != end)
                closingDamage = "malformed closing line";
            else if (count != static_cast<unsigned long long>(values.Size()))
                closingDamage = "wrong value count";
            else if (crc != ComputeCRC32(begin, line - begin))
                closingDamage = "checksum mismatch";
            damage = damage != nullptr ? damage : closingDamage;
            ended = true;
            break;
        }
        const char* fields[3];
        const char* fieldEnds[3];
        Value value;
        core::string key;
        core::string rawValue;
        const char* lineDamage = nullptr;
        if (!SplitFields(line, newline, fields, fieldEnds, 3) || fieldEnds[0] - fields[0] != 1 ||
            !Unescape(fields[1], fieldEnds[1], key) || !Unescape(fields[2], fieldEnds[2], rawValue))
            lineDamage = "malformed line";
        else if (fields[0][0] == 's')
        {
            value.kind = kString;
            value.text = rawValue;
        }
        else if (fields[0][0] == 'i' && ParseInteger(rawValue, value.integer))
            value.kind = kInteger;
        else if (fields[0][0] == 'f' && ParseFloat(rawValue, value.real))
            value.kind = kFloat;
        else
            lineDamage = "malformed value";
        if (lineDamage == nullptr && !values.Insert(key, value).second)
            lineDamage = "a key appears twice"; // the first one is kept
        damage = damage != nullptr ? damage : lineDamage;
        line = newline + 1;
    }
    if (!ended)
        damage = damage != nullptr ? damage : "cut short";
    if (damage == nullptr)
        return kRead;
    return MoveDamagedFileAside(damage, size_t(values.Size()), identity) ? kDamaged : kChanged;
}

bool PreferencesStore::MoveDamagedFileAside(const char* damage, size_t keptCount, const FileIdentity& identity)
{
    // Another process may have put a good file in its place since it was read: that one is
    // read instead, never moved aside.
    if (!(IdentityOf<FileIdentity>(m_FilePath) == identity))
        return false;
    // Kept aside under a name no earlier copy has, so no damage destroys another one.
    const core::string folder = FolderOf(m_FilePath);
    const core::string name = NameOf(m_FilePath);
    dynamic_array<long> numbers(kMemTempAlloc);
    if (DIR* listing = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(listing))
        {
            const long number = DamagedCopyNumber(entry->d_name, name);
            if (number >= 0)
                numbers.push_back(number);
        }
        closedir(listing);
    }
    std::sort(numbers.begin(), numbers.end());
    long next = numbers.empty() ? 1 : std::max(numbers.back(), 0L) + 1;
    core::string aside;
    bool moved = false;
    for (int attempt = 0; attempt < 100 && !moved; ++attempt, ++next)
    {
        aside = Format("%s.damaged.%ld", m_FilePath.c_str(), next);
        moved = renameat2(AT_FDCWD, m_FilePath.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0;
        if (!moved && errno == EINVAL)
            moved = access(aside.c_str(), F_OK) != 0 && rename(m_FilePath.c_str(), aside.c_str()) == 0;
        if (!moved && errno != EEXIST)
            break;
    }
    if (moved)
    {
        numbers.push_back(next - 1);
        // The oldest copies and the one just made stay; the ones between go.
        std::sort(numbers.begin(), numbers.end());
        for (size_t i = kOldestDamagedCopiesKept; i + 1 < numbers.size(); ++i)
        {
            if (numbers[i] == 0)
                continue;
            unlink(Format("%s.damaged.%ld", m_FilePath.c_str(), numbers[i]).c_str());
        }
        FlushFolder(folder);
    }
    ErrorString(Format("The preferences file '%s' is damaged (%s); %zu value%s that still read %s kept%s%s",
                       m_FilePath.c_str(), damage, keptCount, keptCount == 1 ? "" : "s", keptCount == 1 ? "is" : "are",
                       moved ? ", the file was moved to " : ", the file could not be moved aside",
                       moved ? aside.c_str() : "").c_str());
    return true;
}

void PreferencesStore::RemoveStaleTemporaryFiles()
{
    // Only under the lock: no other process is then in the middle of its save.
    if (!AcquireLock(false))
        return;
    const core::string folder = FolderOf(m_FilePath);
    const core::string name = NameOf(m_FilePath);
    if (DIR* listing = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(listing))
        {
            if (!IsTemporaryName(entry->d_name, name))
                continue;
            core::string path(folder);
            path.append("/");
            path.append(entry->d_name);
            struct stat info;
            if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && Nanoseconds(info.st_mtim) < s_ProcessStart)
                unlink(path.c_str());
        }
        closedir(listing);
    }
    if (m_LockDepth == 0)
        ReleaseLock();
}

void PreferencesStore::EnsureLoaded()
{
    if (m_Loaded || m_FilePath.empty())
        return;
    RemoveStaleTemporaryFiles();
    Refresh();
    m_Loaded = true;
}

void PreferencesStore::Refresh()
{
    CollectWrite(false);
    if (m_FilePath.empty())
        return;
    StringHashMap<Value> disk(kMemDefault);
    int error = 0;
    ReadOutcome outcome = kChanged;
    for (int attempt = 0; attempt < 3 && outcome == kChanged; ++attempt)
    {
        const FileIdentity now = IdentityOf<FileIdentity>(m_FilePath);
        if (m_Loaded && now == m_Seen && !m_Unreadable)
            return;
        disk.Clear();
        outcome = ReadStoreFile(disk, error, now);
        // The identity of the version read (a file replaced meanwhile differs, and is read next).
        m_Seen = outcome == kDamaged ? IdentityOf<FileIdentity>(m_FilePath) : now;
    }
    if (outcome == kChanged)
        return; // replaced again and again while being read: read on the next use
    if (outcome == kUnreadable)
    {
        // A file that is there but unreadable may still hold values: it is left as it is, and
        // this run's values wait in memory until it can be read.
        m_Unreadable = true;
        ReportProblem(Format("Could not read the preferences file '%s' (%s); this run's preferences are kept in memory and "
                             "saved once the file can be read",
                             m_FilePath.c_str(), strerror(error)));
        return;
    }
    m_Unreadable = false;
    if (outcome == kDamaged && !m_ClearedAll)
    {
        // What still read is written back with the next save (the damaged file is gone).
        for (const auto& entry : disk)
            if (m_Changed.Find(entry.first) == m_Changed.end())
                m_Changed[entry.first] = true;
        if (!disk.Empty())
            m_Dirty = true;
    }
    // The file's keys, under this process's changes (a delete-all here drops the file's keys).
    StringHashMap<Value> merged(kMemDefault);
    if (!m_ClearedAll)
        merged.swap(disk);
    for (const auto& change : m_Changed)
    {
        if (!change.second)
        {
            merged.Erase(change.first);
            continue;
        }
        auto mine = m_Values.Find(change.first);
        if (mine != m_Values.end())
            merged[change.first] = mine->second;
    }
    m_Values.swap(merged);
}

bool PreferencesStore::Store(const core::string& key, const Value& value)
{
    EnsureLoaded();
    if (m_FilePath.empty() && !m_NoFileReported)
    {
        m_NoFileReported = true;
        ErrorString(Format("The preference '%s' is kept for this run only: there is no folder to keep preferences in",
                           key.c_str()).c_str());
    }
    m_Values[key] = value;
    m_Changed[key] = true;
    m_Dirty = true;
    return true;
}

bool PreferencesStore::SetString(const core::string& key, const core::string& value)
{
    Value stored;
    stored.kind = kString;
    stored.text = value;
    return Store(key, stored);
}

bool PreferencesStore::SetInteger(const core::string& key, int64_t value)
{
    Value stored;
    stored.kind = kInteger;
    stored.integer = value;
    return Store(key, stored);
}

bool PreferencesStore::SetFloat(const core::string& key, double value)
{
    Value stored;
    stored.kind = kFloat;
    stored.real = value;
    return Store(key, stored);
}

const PreferencesStore::Value* PreferencesStore::Find(const core::string& key, ValueKind kind)
{
    EnsureLoaded();
    Refresh();
    auto it = m_Values.Find(key);
    return it != m_Values.end() && it->second.kind == kind ? &it->second : nullptr;
}

bool PreferencesStore::GetString(const core::string& key, core::string& out)
{
    const Value* value = Find(key, kString);
    if (value != nullptr)
        out = value->text;
    return value != nullptr;
}

bool PreferencesStore::GetInteger(const core::string& key, int64_t& out)
{
    const Value* value = Find(key, kInteger);
    if (value != nullptr)
        out = value->integer;
    return value != nullptr;
}

bool PreferencesStore::GetFloat(const core::string& key, double& out)
{
    const Value* value = Find(key, kFloat);
    if (value != nullptr)
        out = value->real;
    return value != nullptr;
}

bool PreferencesStore::HasKey(const core::string& key)
{
    EnsureLoaded();
    Refresh();
    return m_Values.Find(key) != m_Values.end();
}

size_t PreferencesStore::GetKeyCount()
{
    EnsureLoaded();
    Refresh();
    return static_cast<size_t>(m_Values.Size());
}

void PreferencesStore::DeleteKey(const core::string& key)
{
    EnsureLoaded();
    if (m_Values.Erase(key) || m_Changed.Find(key) != m_Changed.end())
    {
        m_Changed[key] = false;
        m_Dirty = true;
    }
}

void PreferencesStore::DeleteAllKeys()
{
    EnsureLoaded();
    m_Values.Clear();
    m_Changed.Clear();
    m_ClearedAll = true;
    ++m_ClearCount;
    m_Dirty = true;
}

bool PreferencesStore::WriteFile(const char*& failedStep, int& error, int& fd, core::string& temporary)
{
    const core::string folder = FolderOf(m_FilePath);
    if (!DirectoryExists(folder) && !CreateDirectoryRecursive(folder))
    {
        failedStep = "create its folder";
        error = errno != 0 ? errno : ENOTDIR;
        return false;
    }

    // Sorted, so the file reads the same for the same values.
    dynamic_array<const StringHashMap<Value>::value_type*> sorted(kMemTempAlloc);
    for (const auto& entry : m_Values)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    core::string text(kHeaderLine);
    for (const auto* entry : sorted)
    {
        const Value& value = entry->second;
        text.append(value.kind == kString ? "s\t" : value.kind == kInteger ? "i\t" : "f\t");
        AppendEscaped(text, entry->first);
        text.append("\t");
        if (value.kind == kString)
            AppendEscaped(text, value.text);
        else if (value.kind == kInteger)
            text.append(Format("%" PRId64, value.integer));
        else
            text.append(Format("%.17g", value.real));
        text.append("\n");
    }
    text.append(Format("%s\t%zu\t%08x\n", kEndTag, sorted.size(), ComputeCRC32(text.c_str(), text.size())));

    temporary = m_FilePath;
    temporary.append(".XXXXXX");
    fd = mkstemp(temporary.data());
    if (fd < 0)
    {
        failedStep = "create a temporary file";
        error = errno;
        return false;
    }
    if (!WriteAll(fd, text.c_str(), text.size()))
    {
        failedStep = "write";
        error = errno;
        close(fd);
        fd = -1;
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

namespace
{
// The written temporary file reaches the disk and replaces the store's file; the rename itself
// reaches the disk only with the folder. The temporary file goes when a step fails.
bool CommitFile(int fd, const core::string& temporary, const core::string& path, const char*& failedStep, int& error)
{
    if (fsync(fd) != 0)
    {
        failedStep = "flush";
        error = errno;
    }
    if (close(fd) != 0 && failedStep == nullptr)
    {
        failedStep = "close";
        error = errno;
    }
    if (failedStep == nullptr && rename(temporary.c_str(), path.c_str()) != 0)
    {
        failedStep = "replace the file";
        error = errno;
    }
    if (failedStep != nullptr)
    {
        unlink(temporary.c_str());
        return false;
    }
    FlushFolder(FolderOf(path));
    return true;
}

// Writes still on their threads when the process ends are waited for, whoever ends it.
std::mutex s_WritesInFlightMutex;
std::condition_variable s_WritesInFlightDone;
int s_WritesInFlight = 0;

void WaitForWritesInFlight()
{
    std::unique_lock<std::mutex> lock(s_WritesInFlightMutex);
    s_WritesInFlightDone.wait(lock, [] { return s_WritesInFlight == 0; });
}
}

// A write handed to its own thread: the thread owns the file descriptors until done is set, and
// the main thread reads the outcome only after joining it.
struct PreferencesStore::PendingWrite
{
    int fd = -1;
    core::string temporary;
    core::string path;
    int lockFile = -1; // released by the thread once the file is replaced; -1 when not held
    const char* failedStep = nullptr;
    int error = 0;
    FileIdentity written;
    std::atomic<bool> done{false};
    std::thread thread;
    // What the write holds of this process's changes, to tell them from later ones.
    StringHashMap<bool> changes{kMemDefault};
    StringHashMap<Value> values{kMemDefault};
    bool clearedAll = false;
    uint32_t clearCount = 0;
};

void PreferencesStore::SetWriteBehind(bool enabled)
{
    if (!enabled)
        FinishWrites();
    m_WriteBehind = enabled;
}

void PreferencesStore::FinishWrites()
{
    CollectWrite(true);
}

void PreferencesStore::CollectWrite(bool wait)
{
    PendingWrite* pending = m_Pending;
    if (pending == nullptr || (!wait && !pending->done.load(std::memory_order_acquire)))
        return;
    if (pending->thread.joinable())
        pending->thread.join();
    m_Pending = nullptr;
    if (pending->failedStep == nullptr)
    {
        // Keys changed again while the write ran stay changed for the next one.
        for (const auto& change : pending->changes)
        {
            auto now = m_Changed.Find(change.first);
            if (now == m_Changed.end() || now->second != change.second)
                continue;
            if (change.second)
            {
                auto value = m_Values.Find(change.first);
                auto written = pending->values.Find(change.first);
                if (value == m_Values.end() || written == pending->values.end() || !SameValue(value->second, written->second))
                    continue;
            }
            m_Changed.Erase(change.first);
        }
        if (pending->clearedAll && pending->clearCount == m_ClearCount)
            m_ClearedAll = false;
        m_Dirty = !m_Changed.Empty() || m_ClearedAll;
        m_Seen = pending->written;
        ReportProblem(core::string());
    }
    else
        ReportSaveFailure(pending->failedStep, pending->error);
    ZELKO_DELETE(pending, kMemDefault);
}

void PreferencesStore::ReportSaveFailure(const char* failedStep, int error)
{
    ReportProblem(Format("Could not save the preferences to '%s': failed to %s (%s); they are kept in memory and saved "
                         "once the file can be written",
                         m_FilePath.c_str(), failedStep, strerror(error)));
}

bool PreferencesStore::SameValue(const Value& a, const Value& b)
{
    return a.kind == b.kind && a.text == b.text && a.integer == b.integer &&
           (a.real == b.real || (a.real != a.real && b.real != b.real));
}

bool PreferencesStore::Synchronize()
{
    CollectWrite(true);
    EnsureLoaded();
    if (!m_Dirty || m_FilePath.empty())
        return !m_Dirty;

    // Another process may have saved since this one read the file: its keys are kept, this
    // process's changed keys are applied over them.
    const bool locked = AcquireLock(true);
    Refresh();
    bool written = false;
    if (!m_Unreadable)
    {
        const char* failedStep = nullptr;
        int error = 0;
        int fd = -1;
        core::string temporary;
        if (!WriteFile(failedStep, error, fd, temporary))
            ReportSaveFailure(failedStep, error);
        else if (m_WriteBehind && m_LockDepth == 0)
        {
            StartWrite(fd, temporary, locked);
            return true;
        }
        else
        {
            PendingWrite write;
            write.fd = fd;
            write.temporary = temporary;
            write.path = m_FilePath;
            RunWrite(write);
            written = write.failedStep == nullptr;
            if (written)
            {
                m_Seen = write.written;
                m_Changed.Clear();
                m_ClearedAll = false;
                m_Dirty = false;
                ReportProblem(core::string());
            }
            else
                ReportSaveFailure(write.failedStep, write.error);
        }
    }
    if (locked && m_LockDepth == 0)
        ReleaseLock();
    return written;
}

void PreferencesStore::RunWrite(PendingWrite& write)
{
    if (CommitFile(write.fd, write.temporary, write.path, write.failedStep, write.error))
        write.written = IdentityOf<FileIdentity>(write.path);
    if (write.lockFile >= 0)
        flock(write.lockFile, LOCK_UN);
}

void PreferencesStore::StartWrite(int fd, const core::string& temporary, bool locked)
{
    static std::once_flag waitAtExit;
    std::call_once(waitAtExit, [] { std::atexit(&WaitForWritesInFlight); });
    PendingWrite* pending = ZELKO_NEW(PendingWrite, kMemDefault)();
    pending->fd = fd;
    pending->temporary = temporary;
    pending->path = m_FilePath;
    // The lock passes to the write: another process reads the file only once it is replaced.
    if (locked)
    {
        pending->lockFile = m_LockFile;
        m_LockHeld = false;
    }
    pending->changes = m_Changed;
    for (const auto& change : m_Changed)
    {
        auto value = m_Values.Find(change.first);
        if (change.second && value != m_Values.end())
            pending->values[change.first] = value->second;
    }
    pending->clearedAll = m_ClearedAll;
    pending->clearCount = m_ClearCount;
    {
        std::lock_guard<std::mutex> lock(s_WritesInFlightMutex);
        ++s_WritesInFlight;
    }
    m_Pending = pending;
    auto run = [pending] {
        RunWrite(*pending);
        pending->done.store(true, std::memory_order_release);
        std::lock_guard<std::mutex> lock(s_WritesInFlightMutex);
        if (--s_WritesInFlight == 0)
            s_WritesInFlightDone.notify_all();
    };
    try
    {
        pending->thread = std::thread(run);
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the write runs here, and its outcome is taken as usual.
        pending->thread = std::thread();
        run();
        CollectWrite(true);
    }
}

PreferencesStore& GetStandardPreferences()
{
    if (s_StandardPreferencesOverride != nullptr)
        return *s_StandardPreferencesOverride;
    return s_StandardPreferences.GetOrCreate().store;
}

void SetStandardPreferences(PreferencesStore* store)
{
    s_StandardPreferencesOverride = store;
}
