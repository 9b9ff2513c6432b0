#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/OpenHashMap.h"

class InstanceIDRemapper;
class LoadedObjectAwakeQueue;
class Object;
class SerializedFile;
class TypeTree;
struct FileIdentifier;
struct LoadRecord;
struct RTTI;

// A stored object's location as the object model asks for it: file index and local ID.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

// Bits of the lock-flags argument: locks the caller already holds.
enum PersistentManagerLockFlags
{
    kLockFlagNone = 0,
    kMutexLock = 1,
    kIntegrationMutexLock = 2
};

// One file index's open file, its load error and the local IDs of its objects destroyed in memory.
struct StreamNameSpace
{
    SerializedFile* stream = nullptr;
    dynamic_array<int64_t>* destroyedObjects = nullptr;
    int32_t loadError = 0;
    // How many times the file was opened: a file closed since (UnloadUnusedFiles) may still have
    // objects in memory, which whoever opened it must take back.
    uint32_t openCount = 0;
};

// A produced object waiting for its data read and its integration.
struct ThreadedLoadEntry
{
    int32_t instanceID = 0;
    TypeTree* storedTypeTree = nullptr;
    Object* object = nullptr;
    uint8_t readThroughTypeTree = 0;
    uint8_t completed = 0;
    uint8_t readRequested = 0;
};

typedef void (*ObjectLoadedCallback)(Object* object, void* userData);

// What the caller of a batch or whole-file load watches.
struct LoadProgress
{
    struct Callback
    {
        ObjectLoadedCallback function;
        void* userData;
    };
    float* output = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    dynamic_array<Callback> onObjectLoaded{kMemSerialization};

    void Step();
    void ObjectLoaded(Object* object);
};

// The one place through which objects stored in serialized files are named, found, loaded and
// forgotten: the path and stream tables, the per-file file-ID tables, the instance-ID remapper,
// the pending objects (owned only until integrated; then they belong to the object registry).
// Locks, always in this order: the file lock (paths, streams, files, file-ID tables, remapper,
// remap table, read file index), then the integration lock (pending map), then the object lock
// of the object model; all recursive. Engine teardown, which forgets the managers' locations while
// it empties the object registry, takes the file lock before the object lock too. Operations
// entered with locks held take lock flags and take only the others. Registration and OnAfterLoad
// happen on the main thread only.
class PersistentManager
{
public:
    explicit PersistentManager(MemLabelId label);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    virtual int32_t InsertFileIdentifier(const core::string& path, bool create, const FileIdentifier& identifier) = 0;
    virtual int32_t InsertPathName(const core::string& path, bool create) = 0;
    virtual core::string FileIndexToPathName(int32_t fileIndex) = 0;
    virtual core::string FileIndexToPathNameString(int32_t fileIndex) = 0;

    // ---- locks
    void Lock(uint32_t mask);
    void Unlock(uint32_t mask);
    bool TryLockIntegration();

    // ---- files and instance IDs
    void SetPathRemap(const core::string& path, const core::string& replacement);
    int32_t GetInstanceIDForPathAndLocalID(const core::string& path, int64_t localID);
    void FileLocalToInstanceID(int32_t fileIndex, int32_t localFileID, int64_t localID, int32_t& outInstanceID, uint32_t lockFlags = 0);
    void FileLocalToInstanceIDInActiveFile(int32_t localFileID, int64_t localID, int32_t& outInstanceID, uint32_t lockFlags = 0);
    // The stored form relative to the write file: (0, 0) for 0, an unknown ID, or no write file.
    void InstanceIDToFileLocal(int32_t instanceID, int32_t& outLocalFileID, int64_t& outLocalID);
    // The ID's file location (file index and local ID); untouched when it has none.
    void InstanceIDToFileLocal(int32_t instanceID, SerializedObjectIdentifier& out);
    void ForgetObjectLocation(int32_t instanceID, int mode = 1);
    void BuildFileIDMaps(int32_t fileIndex);
    void SetWriteFileIndex(int32_t fileIndex) { m_WriteFileIndex = fileIndex; }
    InstanceIDRemapper& GetRemapper() { return *m_Remapper; }

    // ---- files
    StreamNameSpace& OpenSerializedFile(int32_t fileIndex);
    SerializedFile* GetSerializedFile(int32_t fileIndex, uint32_t lockFlags = 0);
    SerializedFile* GetSerializedFileByPath(const core::string& path, uint32_t lockFlags = 0);
    SerializedFile* GetSerializedFileIfObjectAvailable(int32_t fileIndex, int64_t localID, uint32_t lockFlags = 0);
    core::string ReportLoadError(const core::string& path);
    void ListFileObjects(const core::string& path, dynamic_array<int64_t>& outLocalIDs);
    void ListFileObjectsWithTypes(const core::string& path, dynamic_array<int64_t>& outLocalIDs, dynamic_array<const RTTI*>& outTypes);
    void UnloadUnusedFiles();
    void UnloadStream(const core::string& path, bool dropDestroyedList);
    bool IsFileKeptLoaded(const core::string& path);
    void CloseStreamFile(StreamNameSpace& stream, bool dropDestroyedList);

    // ---- objects
    bool CanLoadObject(int32_t instanceID);
    Object* LoadObject(int32_t instanceID, uint32_t lockFlags = 0);
    Object* LoadObjectGuarded(int32_t instanceID, int unusedLockFlags = -1);
    Object* FindPendingObject(int32_t instanceID, uint32_t lockFlags = 0);
    Object* FindObjectReadByLoadingThread(int32_t instanceID);
    bool ReloadFromDisk(Object& object);

    // ---- batches
    void LoadObjectBatchThreaded(const int32_t* instanceIDs, int count, LoadProgress& progress, bool sortByLocation);
    int LoadWholeFileThreaded(const core::string& path, const int64_t* localIDs, int32_t* outInstanceIDs, int count, uint32_t flags,
                              LoadProgress& progress, uint32_t lockFlags = 0);
    int LoadFileCompletely(const core::string& path);
    void ReadPendingObjects(uint32_t lockFlags = 0);
    void DrainPendingLoads(uint32_t lockFlags = 0);

    // ---- integration (main thread)
    void FinishThreadedLoads();
    void CollectPendingInstanceIDsInAwakeOrder(dynamic_array<int32_t>& ids, uint32_t lockFlags = 0);
    void MovePendingObjectsToQueue(const int32_t* instanceIDs, int count, LoadedObjectAwakeQueue& queue, uint32_t lockFlags = 0);
    Object* TakeCompletedObjectAndUnlock(int32_t instanceID);

    size_t GetPendingCount() const { return size_t(m_Pending.Size()); }
    size_t GetStreamCount() const { return m_Streams.size(); }
    bool IsStreamOpen(int32_t fileIndex) const;
    // StreamNameSpace::openCount of the index; 0 for an index with no stream.
    uint32_t GetStreamOpenCount(int32_t fileIndex) const;

protected:
    // Adds the stream and file-ID tables of a new file index (file lock taken).
    void AddStream();

private:
    struct FileIDTable;
    class ScopedLocks;

    core::string ResolvePathForOpen(const core::string& path);
    // The open file that holds the ID's object, with its location; file lock held.
    SerializedFile* FindFileHoldingID(int32_t instanceID, int32_t& fileIndex, int64_t& localID);
    // Room in the pending table for count more objects, so that loading them does not grow it.
    void ReservePending(int count, uint32_t lockFlags);
    ThreadedLoadEntry* FindOrProducePendingObject(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID,
                                                  bool requestRead, uint32_t lockFlags);
    Object* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID, uint32_t lockFlags);
    Object* ReadObjectNow(int32_t instanceID, int32_t fileIndex, int64_t localID, SerializedFile* file, bool persistent, uint32_t lockFlags);
    void CompleteThreadedRead(int32_t instanceID, TypeTree* tree, bool readThroughTypeTree, uint32_t lockFlags);
    void RetirePendingEntry(int32_t instanceID);
    Object* TakeCompletedObject(int32_t instanceID);
    Object* FindOrReadObject(int32_t instanceID, uint32_t lockFlags);
    void RemoveAlreadyLoadedIDs(int32_t* instanceIDs, int count, uint32_t lockFlags);
    void TakeAllPendingIntoQueue(LoadedObjectAwakeQueue& queue);
    void MarkObjectDestroyedInFile(int32_t instanceID);
    // Reads the object's stored bytes; a read that was not whole is logged and counted as a
    // damaged data read.
    void ReadStoredObject(SerializedFile& file, int32_t fileIndex, int64_t localID, bool persistent, TypeTree** tree, bool* tolerant,
                          Object& object);
    bool IsDestroyedInFile(const StreamNameSpace& stream, int64_t localID) const;

protected:
    dynamic_array<StreamNameSpace> m_Streams;
    dynamic_array<FileIDTable*> m_LocalToGlobal;
    dynamic_array<FileIDTable*> m_GlobalToLocal;

private:
    InstanceIDRemapper* m_Remapper;
    dynamic_array<core::string> m_RemapPaths;
    dynamic_array<core::string> m_RemapReplacements;
    dynamic_array<core::string> m_KeptLoaded;
    OpenHashMap<int32_t, ThreadedLoadEntry> m_Pending;
    int32_t m_ReadFileIndex;
    int32_t m_WriteFileIndex;
    Mutex m_FileLock;
    Mutex m_IntegrationLock;
    Mutex m_KeptLoadedLock;
};

// The path-name manager: file indices by ASCII case-insensitive path, text kept as first given.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(MemLabelId label);
    ~PathNamePersistentManager() override;

    int32_t InsertFileIdentifier(const core::string& path, bool create, const FileIdentifier& identifier) override;
    int32_t InsertPathName(const core::string& path, bool create) override;
    core::string FileIndexToPathName(int32_t fileIndex) override;
    core::string FileIndexToPathNameString(int32_t fileIndex) override;

private:
    OpenHashMap<core::string, int32_t> m_PathIndex;
    dynamic_array<core::string> m_Paths;
};

// The global instance; the reference form needs IsPersistentManagerCreated to be true.
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
bool IsPersistentManagerCreated();
void CreatePersistentManager();
void DestroyPersistentManager();
