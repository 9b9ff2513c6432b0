#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringHashMap.h"

// The user-defaults store of this platform: string and number values under string keys, held in
// memory and kept in one file that several processes may share. Values set are kept in memory
// whatever happens to the file, so play goes on; a file that cannot be read or written is
// reported once (with its path and the system's reason) and again only when that changes, and
// the values reach it as soon as it can be written.
// Synchronize takes an advisory lock on "<file>.lock", reads the file again, applies the keys this
// process changed since its last write (sets and deletions, per key), writes the result to a
// temporary file beside it, renames that over the file and flushes the folder, so a reader sees
// the old store or the new one, never a mix, and two processes' changes to different keys are
// both kept. Reads pick up what another process wrote (the file is read again when it changed).
// A damaged file is reported and moved aside under a name of its own ("<file>.damaged.<n>", the
// oldest few and the newest kept); the values that still read are kept and written back.
// The first read removes temporary files of the store left by a process that was stopped in the
// middle of a save. Main thread only (one store per file and process); a write-behind write's
// thread touches only what it was handed.
class PreferencesStore
{
public:
    enum ValueKind
    {
        kString,
        kInteger,
        kFloat
    };

    explicit PreferencesStore(const core::string& filePath);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Always kept in memory; a store without a file says once that its values last this run only.
    bool SetString(const core::string& key, const core::string& value);
    bool SetInteger(const core::string& key, int64_t value);
    bool SetFloat(const core::string& key, double value);

    // False when the key is absent or holds another kind of value; out is then untouched.
    bool GetString(const core::string& key, core::string& out);
    bool GetInteger(const core::string& key, int64_t& out);
    bool GetFloat(const core::string& key, double& out);
    bool HasKey(const core::string& key);

    void DeleteKey(const core::string& key);
    void DeleteAllKeys();

    // Writes the changes since the last write. False when they could not be written (reported
    // once per kind of failure); they stay pending for the next call. With write-behind on, the
    // file is written here and its flush to the disk and the rename run on a thread of their own:
    // true then says the write is under way; its outcome is taken at the next use of the store
    // (a failed one reported then, its changes pending as above), and the next save, a store
    // update, the destruction and the process's end wait for it.
    bool Synchronize();
    void SetWriteBehind(bool enabled);
    // Waits for a write on its thread and takes its outcome.
    void FinishWrites();

    // From BeginUpdate to the matching EndUpdate the store holds its file lock, having read the
    // file again first, so that a read-modify-write of a record cannot interleave with another
    // process's save; EndUpdate writes the changes and releases the lock. Pairs nest.
    void BeginUpdate();
    void EndUpdate();
    // How long a save waits for another process's lock before writing without it (said once).
    void SetLockWaitMilliseconds(int milliseconds) { m_LockWaitMilliseconds = milliseconds; }

    const core::string& GetFilePath() const { return m_FilePath; }
    size_t GetKeyCount();

private:
    struct Value
    {
        ValueKind kind = kString;
        core::string text;
        int64_t integer = 0;
        double real = 0.0;
    };
    // What tells one state of the file from another (a save always makes a new file).
    struct FileIdentity
    {
        bool exists = false;
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNanoseconds = 0;
        int64_t changedNanoseconds = 0;
        bool operator==(const FileIdentity& other) const;
    };
    enum ReadOutcome
    {
        kAbsent,
        kRead,
        kDamaged,
        kUnreadable,
        kChanged // replaced by another process while it was being read

    };

    void EnsureLoaded();
    // Reads the file again when it is not the one last seen; keys changed here keep their values.
    void Refresh();
    // The file, whose identity before the read is given, read into values (what still reads of a
    // damaged one, which is then moved aside).
    ReadOutcome ReadStoreFile(StringHashMap<Value>& values, int& error, const FileIdentity& identity);
    // False, with nothing moved, when the file is no longer the one read.
    bool MoveDamagedFileAside(const char* damage, size_t keptCount, const FileIdentity& identity);
    void RemoveStaleTemporaryFiles();
    struct PendingWrite;
    // Writes the values to a new temporary file beside the store's, left open in fd.
    bool WriteFile(const char*& failedStep, int& error, int& fd, core::string& temporary);
    static void RunWrite(PendingWrite& write);
    void StartWrite(int fd, const core::string& temporary, bool locked);
    void CollectWrite(bool wait);
    bool Store(const core::string& key, const Value& value);
    static bool SameValue(const Value& a, const Value& b);
    const Value* Find(const core::string& key, ValueKind kind);
    bool AcquireLock(bool wait);
    void ReleaseLock();
    // Logs the problem when it is not the one reported last; an empty problem ends the last one.
    void ReportProblem(const core::string& problem);
    void ReportSaveFailure(const char* failedStep, int error);

    core::string m_FilePath;
    StringHashMap<Value> m_Values;
    StringHashMap<bool> m_Changed; // keys set (true) or deleted (false) since the last write
    bool m_ClearedAll;             // every key deleted since the last write
    bool m_Loaded;
    bool m_Dirty;
    bool m_Unreadable;
    bool m_NoFileReported;
    bool m_LockWaitReported;
    FileIdentity m_Seen;
    int m_LockFile;
    int m_LockDepth;
    bool m_LockHeld;
    int m_LockWaitMilliseconds;
    core::string m_ReportedProblem;
    bool m_WriteBehind;
    uint32_t m_ClearCount; // delete-alls so far, to tell a write's from a later one
    PendingWrite* m_Pending;
};

// The process's store, created on first use over "preferences.txt" in the persistent data folder
// (made when the store is first written; a store without a file when the platform has no such
// folder).
PreferencesStore& GetStandardPreferences();
// Replaces the process's store (tests point it at a folder of their own); null restores the
// default one, created again on next use. The store passed stays owned by the caller.
void SetStandardPreferences(PreferencesStore* store);
