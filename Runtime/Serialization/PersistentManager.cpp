/*
 * Keeps the link between instance IDs and objects stored in serialized files, and loads those
 * objects in two stages. An object is first produced empty and held in m_Pending, then filled from
 * its file. Integration later takes it out of m_Pending, registers it and runs its after-load
 * calls. A file index selects the stream, both ID tables and the path of one file, so these arrays
 * grow together. The file lock guards streams, tables and reads, and the integration lock guards
 * m_Pending. Where both are needed, the file lock is taken first, and lockFlags tells a method
 * which locks its caller already holds.
 */
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/File/DamagedData.h"
#include "Runtime/File/FileAccess.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/InstanceIDRemapper.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/ScriptBehaviourHooks.h"
#include "Runtime/Serialization/SafeReadConverterTable.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Null before CreatePersistentManager and from the start of DestroyPersistentManager; the object
// hooks test it on each call.
PersistentManager* s_PersistentManager = nullptr;

const uint64_t kFileBlockSize = 7168;
// Bit tested in the flags of LoadWholeFileThreaded.
const uint32_t kLoadAsSceneFile = 1;

// Builds the key under which InsertPathName stores a path, so that spellings differing only in
// ASCII case share one file index.
core::string ToLowerASCIICopy(const core::string& text)
{
    core::string lowered(text);
    for (size_t i = 0; i < lowered.size(); ++i)
        lowered[i] = ToLowerASCII(lowered[i]);
    return lowered;
}

// Matches the whole path, ignoring case; a longer path that merely ends in one of these names does
// not match.
bool IsBuiltinResourcesPath(const core::string& path)
{
    return StrICmp(path.c_str(), "library/zelko default resources") == 0 || StrICmp(path.c_str(), "library/zelko editor resources") == 0;
}
}

// Local file ID <-> file index pairs of one file, sorted by key.
struct PersistentManager::FileIDTable
{
    // Holds no key twice, because Set overwrites the value of a key it finds. Both lookups are
    // binary searches, so whoever changes the array must keep it sorted by first.
    dynamic_array<std::pair<int32_t, int32_t> > pairs{kMemSerialization};

    // Returns null for an unknown key. The pointer leads into the array, so it must not be kept
    // across a Set that inserts.
    const std::pair<int32_t, int32_t>* Find(int32_t key) const
    {
        const std::pair<int32_t, int32_t>* end = pairs.data() + pairs.size();
        const std::pair<int32_t, int32_t>* at = std::lower_bound(pairs.data(), end, key,
                                                                [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
        return at != end && at->first == key ? at : nullptr;
    }
    // Inserts at the lower bound, which keeps the order Find depends on. With keys 1 and 4
    // present, setting 3 inserts before 4, while setting 4 only replaces its value.
    void Set(int32_t key, int32_t value)
    {
        std::pair<int32_t, int32_t>* end = pairs.data() + pairs.size();
        std::pair<int32_t, int32_t>* at = std::lower_bound(pairs.data(), end, key,
                                                          [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
        if (at != end && at->first == key)
            at->second = value;
        else
            pairs.insert(at, std::pair<int32_t, int32_t>(key, value));
    }
};

// Takes the locks of mask that the caller does not hold (file lock first) and releases exactly
// those on every path out of the scope.
class PersistentManager::ScopedLocks
{
public:
    // Keeps only the bits the caller lacks: a mask of file and integration lock with the file lock
    // already held takes the integration lock alone. The held argument must be truthful, since a
    // bit claimed but not held leaves the data unguarded.
    ScopedLocks(PersistentManager& manager, uint32_t mask, uint32_t held) : m_Manager(manager), m_Taken(mask & ~held)
    {
        m_Manager.Lock(m_Taken);
    }
    ~ScopedLocks() { m_Manager.Unlock(m_Taken); }
    // A copy would unlock the same mutexes a second time.
    ScopedLocks(const ScopedLocks&) = delete;
    ScopedLocks& operator=(const ScopedLocks&) = delete;

private:
    PersistentManager& m_Manager;
    // Fixed at construction, so the destructor releases what was taken here and leaves the
    // caller's own locks alone.
    uint32_t m_Taken;
};

// Advances by one object and stops at total, so extra steps can't push the value past scale. With
// total 4 and scale 0.5 the first step writes 0.125 and the fourth 0.5. A total of 0 writes 1
// instead of dividing by zero.
void LoadProgress::Step()
{
    done = std::min(done + 1.0f, total);
    if (output != nullptr)
        *output = total == 0.0f ? 1.0f : done * scale / total;
}

// Runs the callbacks in the order of the list, on the loading thread's call path: the object has
// been read but not yet registered or awakened.
void LoadProgress::ObjectLoaded(Object* object)
{
    for (const Callback& c : onObjectLoaded)
        c.function(object, c.userData);
}

// Both file indexes start at -1, which stands for no file being read and no file being written.
PersistentManager::PersistentManager(MemLabelId label)
    : m_Streams(label), m_LocalToGlobal(kMemSerialization), m_GlobalToLocal(kMemSerialization),
      m_Remapper(ZELKO_NEW(InstanceIDRemapper, kMemSerialization)()), m_RemapPaths(kMemSerialization),
      m_RemapReplacements(kMemSerialization), m_KeptLoaded(kMemSerialization), m_Pending(label), m_ReadFileIndex(-1),
      m_WriteFileIndex(-1)
{
}

// Files are closed under the file lock. The objects still pending were never registered, so they
// are destroyed through DeleteUnregisteredObject. No other thread may use the manager by now.
PersistentManager::~PersistentManager()
{
    m_FileLock.Lock();
    for (StreamNameSpace& stream : m_Streams)
        CloseStreamFile(stream, true);
    ZELKO_DELETE(m_Remapper, kMemSerialization);
    m_FileLock.Unlock();
    for (auto& entry : m_Pending)
        DeleteUnregisteredObject(entry.second.object);
    m_Pending.Clear();
    for (FileIDTable*& table : m_LocalToGlobal)
        ZELKO_DELETE(table, kMemSerialization);
    for (FileIDTable*& table : m_GlobalToLocal)
        ZELKO_DELETE(table, kMemSerialization);
}

// File lock before integration lock, without exception: two threads taking them in opposite orders
// could each wait for the other forever.
void PersistentManager::Lock(uint32_t mask)
{
    if (mask & kMutexLock)
        m_FileLock.Lock();
    if (mask & kIntegrationMutexLock)
        m_IntegrationLock.Lock();
}

// Releases in the reverse order of Lock. The mask must name only locks the calling thread holds.
void PersistentManager::Unlock(uint32_t mask)
{
    if (mask & kIntegrationMutexLock)
        m_IntegrationLock.Unlock();
    if (mask & kMutexLock)
        m_FileLock.Unlock();
}

// Never waits. On true the caller owns the integration lock and has to release it, either through
// Unlock or through TakeCompletedObjectAndUnlock.
bool PersistentManager::TryLockIntegration()
{
    return m_IntegrationLock.TryLock();
}

// Appends one slot to all three arrays so that the new file index is valid in each of them. Growth
// may move m_Streams, so a StreamNameSpace reference obtained earlier must not be used afterwards.
void PersistentManager::AddStream()
{
    MutexLock lock(m_FileLock);
    m_Streams.push_back(StreamNameSpace());
    m_LocalToGlobal.push_back(ZELKO_NEW(FileIDTable, kMemSerialization)());
    m_GlobalToLocal.push_back(ZELKO_NEW(FileIDTable, kMemSerialization)());
}

bool PersistentManager::IsStreamOpen(int32_t fileIndex) const
{
    return fileIndex >= 0 && size_t(fileIndex) < m_Streams.size() && m_Streams[fileIndex].stream != nullptr;
}

// Counts successful opens, not current users: closing a file leaves the count as it is, and an
// index out of range gives 0.
uint32_t PersistentManager::GetStreamOpenCount(int32_t fileIndex) const
{
    return fileIndex >= 0 && size_t(fileIndex) < m_Streams.size() ? m_Streams[fileIndex].openCount : 0;
}

// ---------------------------------------------------------------- paths and instance IDs

void PersistentManager::SetPathRemap(const core::string& path, const core::string& replacement)
{
    // The two arrays are parallel, entry i of one belonging to entry i of the other, so they are
    // extended and erased together. An empty replacement removes the mapping; a path that already
    // has one keeps it until it is removed.
    MutexLock lock(m_FileLock);
    for (size_t i = 0; i < m_RemapPaths.size(); ++i)
    {
        if (StrICmp(m_RemapPaths[i].c_str(), path.c_str()) != 0)
            continue;
        if (replacement.empty())
        {
            m_RemapPaths.erase(m_RemapPaths.begin() + i);
            m_RemapReplacements.erase(m_RemapReplacements.begin() + i);
        }
        return;
    }
    if (replacement.empty())
        return;
    m_RemapPaths.push_back(path);
    m_RemapReplacements.push_back(replacement);
}

// A remapped path is returned exactly as it was registered, without passing through
// ResolveFilePath. The match ignores case.
core::string PersistentManager::ResolvePathForOpen(const core::string& path)
{
    MutexLock lock(m_FileLock);
    for (size_t i = 0; i < m_RemapPaths.size(); ++i)
        if (StrICmp(m_RemapPaths[i].c_str(), path.c_str()) == 0)
            return m_RemapReplacements[i];
    return ResolveFilePath(path);
}

// Registers the path if it is new but doesn't open the file, so an ID comes back even when no such
// object is stored there.
int32_t PersistentManager::GetInstanceIDForPathAndLocalID(const core::string& path, int64_t localID)
{
    MutexLock lock(m_FileLock);
    return m_Remapper->GetOrAllocateID(InsertPathName(path, true), localID);
}

// Turns a reference as stored in a file into an instance ID without loading its target. The local
// file ID is relative to the file containing the reference: if file 5 has local ID 2 mapped to
// file 9, the result is the ID of localID in file 9. A result of 0 means no object.
void PersistentManager::FileLocalToInstanceID(int32_t fileIndex, int32_t localFileID, int64_t localID, int32_t& outInstanceID, uint32_t lockFlags)
{
    // Local ID 0 is the null reference and needs no lock.
    if (localID == 0)
    {
        outInstanceID = 0;
        return;
    }
    ScopedLocks locks(*this, kMutexLock, lockFlags);
    // The caller may pass -1 to mean the file being read, which ReadStoredObject records for the
    // length of a read.
    if (fileIndex == -1)
        fileIndex = m_ReadFileIndex;
    if (fileIndex < 0 || size_t(fileIndex) >= m_LocalToGlobal.size())
    {
        outInstanceID = 0;
        return;
    }
    // Local file ID 0 is the containing file itself and skips the table. An ID the table lacks
    // gives the null reference instead of a wrong file.
    if (localFileID != 0)
    {
        const std::pair<int32_t, int32_t>* global = m_LocalToGlobal[fileIndex]->Find(localFileID);
        if (global == nullptr)
        {
            outInstanceID = 0;
            return;
        }
        fileIndex = global->second;
    }
    outInstanceID = m_Remapper->GetOrAllocateID(fileIndex, localID);
}

void PersistentManager::FileLocalToInstanceIDInActiveFile(int32_t localFileID, int64_t localID, int32_t& outInstanceID, uint32_t lockFlags)
{
    FileLocalToInstanceID(-1, localFileID, localID, outInstanceID, lockFlags);
}

// The reverse direction, used for references being written: the local file ID is relative to the
// write file. A target file the write file doesn't list yet is added to its externals, so the call
// can change that file. The outputs stay 0 and 0 if the ID is unknown or no write file is set.
void PersistentManager::InstanceIDToFileLocal(int32_t instanceID, int32_t& outLocalFileID, int64_t& outLocalID)
{
    outLocalFileID = 0;
    outLocalID = 0;
    MutexLock lock(m_FileLock);
    int32_t fileIndex;
    int64_t localID;
    if (instanceID == 0 || !m_Remapper->InstanceIDToFileLocal(instanceID, fileIndex, localID))
        return;
    // Without a write file there is nothing to make the file ID relative to: the pair means none.
    if (m_WriteFileIndex < 0 || size_t(m_WriteFileIndex) >= m_GlobalToLocal.size())
        return;
    // A target stored in the write file itself gets 0 here, from the entry BuildFileIDMaps makes
    // for the file's own index.
    if (const std::pair<int32_t, int32_t>* local = m_GlobalToLocal[m_WriteFileIndex]->Find(fileIndex))
    {
        outLocalFileID = local->second;
        outLocalID = localID;
        return;
    }
    SerializedFile* writeFile = m_Streams[m_WriteFileIndex].stream;
    if (writeFile == nullptr)
        return;
    FileIdentifier identifier;
    identifier.pathName = FileIndexToPathNameString(fileIndex);
    writeFile->AddExternal(identifier);
    // The count after adding is the one-based position of the new external: with two externals
    // before, the new one becomes local file ID 3. BuildFileIDMaps numbers them the same way.
    const int32_t localFileID = int32_t(writeFile->GetExternalCount());
    // Both directions are recorded, so the next reference to this file finds the entry and adds no
    // second external.
    m_GlobalToLocal[m_WriteFileIndex]->Set(fileIndex, localFileID);
    m_LocalToGlobal[m_WriteFileIndex]->Set(localFileID, fileIndex);
    outLocalFileID = localFileID;
    outLocalID = localID;
}

// Gives the global file index, not one relative to a write file. For 0 or an unknown ID the output
// is left untouched, so the caller should initialize it.
void PersistentManager::InstanceIDToFileLocal(int32_t instanceID, SerializedObjectIdentifier& out)
{
    MutexLock lock(m_FileLock);
    int32_t fileIndex;
    int64_t localID;
    if (instanceID != 0 && m_Remapper->InstanceIDToFileLocal(instanceID, fileIndex, localID))
    {
        out.serializedFileIndex = fileIndex;
        out.localIdentifierInFile = localID;
    }
}

// Fills both tables from the externals of a file just opened. Externals count from 1, since 0
// means the file itself: if file 5 lists files 7 and 9, local IDs 0, 1 and 2 map to 5, 7 and 9.
// The caller holds the file lock.
void PersistentManager::BuildFileIDMaps(int32_t fileIndex)
{
    // Refers to the SerializedFile rather than to its stream slot, so it stays valid when
    // m_Streams moves.
    SerializedFile& file = *m_Streams[fileIndex].stream;
    const size_t count = file.GetExternalCount();
    for (size_t i = 1; i <= count; ++i)
    {
        // Registering an external's path may add streams and tables: index again each time.
        const FileIdentifier& external = file.GetExternal(i - 1);
        const int32_t global = InsertFileIdentifier(external.pathName, true, external);
        m_LocalToGlobal[fileIndex]->Set(int32_t(i), global);
        m_GlobalToLocal[fileIndex]->Set(global, int32_t(i));
    }
    // Written last so that the file's own index maps to 0 even if one of its externals names the
    // file itself.
    m_LocalToGlobal[fileIndex]->Set(0, fileIndex);
    m_GlobalToLocal[fileIndex]->Set(fileIndex, 0);
}

// A missing list means nothing was destroyed. The search is linear and runs for each availability
// test, so its cost grows with the number of destroyed objects.
bool PersistentManager::IsDestroyedInFile(const StreamNameSpace& stream, int64_t localID) const
{
    if (stream.destroyedObjects == nullptr)
        return false;
    const dynamic_array<int64_t>& destroyed = *stream.destroyedObjects;
    return std::find(destroyed.begin(), destroyed.end(), localID) != destroyed.end();
}

// Remembers the object as gone without changing the file, opening the file if necessary.
// GetSerializedFileIfObjectAvailable and the listing then leave it out. The caller holds the file
// lock.
void PersistentManager::MarkObjectDestroyedInFile(int32_t instanceID)
{
    int32_t fileIndex;
    int64_t localID;
    if (!m_Remapper->InstanceIDToFileLocal(instanceID, fileIndex, localID))
        return;
    StreamNameSpace& stream = OpenSerializedFile(fileIndex);
    if (stream.stream == nullptr)
        return;
    if (stream.destroyedObjects == nullptr)
        stream.destroyedObjects = ZELKO_NEW(dynamic_array<int64_t>, kMemSerialization)(kMemSerialization);
    stream.destroyedObjects->push_back(localID);
}

// Cuts the tie between an instance ID and its stored object; mode 1 also marks the object
// destroyed in its file. An object in memory that isn't persistent has no such tie, so nothing
// happens to it.
void PersistentManager::ForgetObjectLocation(int32_t instanceID, int mode)
{
    MutexLock lock(m_FileLock);
    LockObjectRegistry();
    Object* object = Object::FindObjectInMemory(instanceID);
    const bool inMemoryOnly = object != nullptr && !object->IsPersistent();
    UnlockObjectRegistry();
    if (inMemoryOnly)
        return;
    // Has to come before the removal below, because the marking looks up file and local ID through
    // the remapper.
    if (mode == 1)
        MarkObjectDestroyedInFile(instanceID);
    m_Remapper->Remove(instanceID);
    LockObjectRegistry();
    // Looked up again because the registry was unlocked in between, and the earlier pointer may no
    // longer be valid.
    if (Object* registered = Object::FindObjectInMemory(instanceID))
        registered->SetIsPersistent(false);
    UnlockObjectRegistry();
}

// ---------------------------------------------------------------- files

StreamNameSpace& PersistentManager::OpenSerializedFile(int32_t fileIndex)
{
    // Opens the file on first use and returns its slot in every case; stream is null if the file
    // has no path, doesn't exist or can't be opened. The caller holds the file lock and passes a
    // valid index. The reference lasts only until another path is registered.
    if (m_Streams[fileIndex].stream != nullptr)
        return m_Streams[fileIndex];
    const core::string path = FileIndexToPathName(fileIndex);
    if (path.empty())
        return m_Streams[fileIndex];
    const core::string resolved = ResolvePathForOpen(path);
    if (!FileExists(resolved))
        return m_Streams[fileIndex];
    // Tests the registered path, not the resolved one, so a remapped built-in file still gets the
    // flag.
    const uint32_t flags = IsBuiltinResourcesPath(path) ? uint32_t(kTransferBuiltinResources) : 0u;

    SerializedFile* file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    m_Streams[fileIndex].stream = file;
    ResourceImageGroup images;
    // The position in this array is also the slot in the image group. An image that is absent or
    // fails to load leaves its slot unset, and the file is opened all the same.
    const char* suffixes[2] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        const core::string candidate = AppendPathExtension(resolved, core::string(suffixes[i], kMemTempAlloc));
        if (!FileExists(candidate))
            continue;
        ResourceImage* image = ZELKO_NEW(ResourceImage, kMemFile)();
        if (image->Load(candidate))
            images.resourceImages[i] = image;
        else
            ZELKO_DELETE(image, kMemFile);
    }
    const SerializedFile::OpenResult result = file->Open(resolved, images, kFileBlockSize, false, flags, 0, -1);
    // 0 means opened, 1 a newer file version and -1 any other failure; ReportLoadError turns the
    // last two into text.
    m_Streams[fileIndex].loadError = result == SerializedFile::kOpened ? 0 : (result == SerializedFile::kNewerVersion ? 1 : -1);
    if (result != SerializedFile::kOpened)
    {
        // Clearing the pointer makes the next request try again instead of using a file that never
        // opened.
        file->Release();
        m_Streams[fileIndex].stream = nullptr;
        return m_Streams[fileIndex];
    }
    BuildFileIDMaps(fileIndex);
    // The externals' paths may have appended streams and moved the array.
    ++m_Streams[fileIndex].openCount;
    return m_Streams[fileIndex];
}

SerializedFile* PersistentManager::GetSerializedFile(int32_t fileIndex, uint32_t lockFlags)
{
    if (fileIndex == -1)
        return nullptr;
    ScopedLocks locks(*this, kMutexLock, lockFlags);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return nullptr;
    return OpenSerializedFile(fileIndex).stream;
}

// Registers the path if needed. The file lock is added to the flags of the nested call because
// this scope already holds it.
SerializedFile* PersistentManager::GetSerializedFileByPath(const core::string& path, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kMutexLock, lockFlags);
    return GetSerializedFile(InsertPathName(path, true), lockFlags | kMutexLock);
}

// Returns the file only if it can supply this object: it must open, contain the local ID and not
// have that ID marked destroyed. The file stays open either way.
SerializedFile* PersistentManager::GetSerializedFileIfObjectAvailable(int32_t fileIndex, int64_t localID, uint32_t lockFlags)
{
    if (fileIndex == -1)
        return nullptr;
    ScopedLocks locks(*this, kMutexLock, lockFlags);
    SerializedFile* file = GetSerializedFile(fileIndex, lockFlags | kMutexLock);
    if (file == nullptr || !file->HasObject(localID) || IsDestroyedInFile(m_Streams[fileIndex], localID))
        return nullptr;
    return file;
}

// Tries to open the file first, so the answer reflects a fresh attempt unless it is already open.
// The result is empty when no error is recorded, which is also the case for a path where no file
// has ever been found.
core::string PersistentManager::ReportLoadError(const core::string& path)
{
    MutexLock lock(m_FileLock);
    const int32_t index = InsertPathName(path, true);
    const StreamNameSpace& stream = OpenSerializedFile(index);
    if (stream.loadError == 1)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of Zelko supports.", path.c_str());
    if (stream.loadError == -1)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    return core::string();
}

// Appends to both arrays in step, so entry i of one describes entry i of the other if they had
// equal length before. Objects marked destroyed are left out, and a file that can't be opened adds
// nothing.
void PersistentManager::ListFileObjectsWithTypes(const core::string& path, dynamic_array<int64_t>& outLocalIDs, dynamic_array<const RTTI*>& outTypes)
{
    MutexLock lock(m_FileLock);
    const int32_t index = InsertPathName(path, true);
    const StreamNameSpace& stream = OpenSerializedFile(index);
    if (stream.stream == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    stream.stream->GetAllLocalIDs(all);
    for (int64_t localID : all)
    {
        if (IsDestroyedInFile(stream, localID))
            continue;
        outLocalIDs.push_back(localID);
        outTypes.push_back(stream.stream->GetTypeOfObject(localID));
    }
}

void PersistentManager::ListFileObjects(const core::string& path, dynamic_array<int64_t>& outLocalIDs)
{
    dynamic_array<const RTTI*> types(kMemTempAlloc);
    ListFileObjectsWithTypes(path, outLocalIDs, types);
}

// Leaves the ID tables alone; callers that keep the manager running clear them, since
// BuildFileIDMaps fills them again at the next open. Keeping the destroyed list lets the marks
// outlive the closed file.
void PersistentManager::CloseStreamFile(StreamNameSpace& stream, bool dropDestroyedList)
{
    if (dropDestroyedList && stream.destroyedObjects != nullptr)
        ZELKO_DELETE(stream.destroyedObjects, kMemSerialization);
    if (stream.stream != nullptr)
        stream.stream->Release();
    stream.stream = nullptr;
}

void PersistentManager::UnloadUnusedFiles()
{
    MutexLock lock(m_FileLock);
    int unloaded = 0;
    int loaded = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& stream = m_Streams[i];
        if (stream.stream == nullptr)
            continue;
        // A file with destroyed objects stays open, because closing it here would drop the list
        // and those objects would become loadable again.
        if (stream.destroyedObjects != nullptr && !stream.destroyedObjects->empty())
        {
            ++loaded;
            continue;
        }
        CloseStreamFile(stream, true);
        m_LocalToGlobal[i]->pairs.clear();
        m_GlobalToLocal[i]->pairs.clear();
        ++unloaded;
    }
    PrintfConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, loaded);
}

// Looks the path up without registering it, so an unknown path creates no slot. A file that isn't
// open is left entirely as it is.
void PersistentManager::UnloadStream(const core::string& path, bool dropDestroyedList)
{
    MutexLock lock(m_FileLock);
    const int32_t index = InsertPathName(path, false);
    if (index == -1 || m_Streams[index].stream == nullptr)
        return;
    CloseStreamFile(m_Streams[index], dropDestroyedList);
    m_LocalToGlobal[index]->pairs.clear();
    m_GlobalToLocal[index]->pairs.clear();
    // Taken inside the file lock. Code that holds this lock must not go on to wait for the file
    // lock.
    MutexLock keptLock(m_KeptLoadedLock);
    for (size_t i = 0; i < m_KeptLoaded.size(); ++i)
        if (m_KeptLoaded[i] == path)
        {
            m_KeptLoaded.erase(m_KeptLoaded.begin() + i);
            break;
        }
}

// Uses its own lock, so the question can be answered while another thread holds the file lock
// during a long load.
bool PersistentManager::IsFileKeptLoaded(const core::string& path)
{
    MutexLock lock(m_KeptLoadedLock);
    return std::find(m_KeptLoaded.begin(), m_KeptLoaded.end(), path) != m_KeptLoaded.end();
}

// ---------------------------------------------------------------- producing and reading objects

SerializedFile* PersistentManager::FindFileHoldingID(int32_t instanceID, int32_t& fileIndex, int64_t& localID)
{
    // Fills fileIndex and localID as soon as the ID is known, even if the file then turns out not
    // to have the object. The caller holds the file lock, as the flag passed on claims.
    if (!m_Remapper->InstanceIDToFileLocal(instanceID, fileIndex, localID))
        return nullptr;
    return GetSerializedFileIfObjectAvailable(fileIndex, localID, kMutexLock);
}

// Checks the stored type without producing the object, though it may open the file. A type without
// a factory, or an abstract one, can't be instantiated.
bool PersistentManager::CanLoadObject(int32_t instanceID)
{
    MutexLock lock(m_FileLock);
    int32_t fileIndex;
    int64_t localID;
    SerializedFile* file = FindFileHoldingID(instanceID, fileIndex, localID);
    if (file == nullptr)
        return false;
    const RTTI* type = file->GetTypeOfObject(localID);
    return type != nullptr && type->factory != nullptr && !type->isAbstract;
}

// Returns a pending object at any stage, including one that has been produced but holds no stored
// data yet.
Object* PersistentManager::FindPendingObject(int32_t instanceID, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kIntegrationMutexLock, lockFlags);
    auto found = m_Pending.Find(instanceID);
    return found != m_Pending.end() ? found->second.object : nullptr;
}

// Unlike FindPendingObject, reports the object only after CompleteThreadedRead, so a half-read one
// is never handed out here.
Object* PersistentManager::FindObjectReadByLoadingThread(int32_t instanceID)
{
    MutexLock lock(m_IntegrationLock);
    auto found = m_Pending.Find(instanceID);
    return found != m_Pending.end() && found->second.completed ? found->second.object : nullptr;
}

// Produces the object but doesn't read it, so the caller gets a valid pointer whose data may still
// be missing. Its entry has no read request, which is how ReadPendingObjects finds it later. Two
// objects that refer to each other can thus be loaded without one read starting inside the other.
Object* PersistentManager::LoadObject(int32_t instanceID, uint32_t lockFlags)
{
    // Both locks are held from the lookups to the insertion, so two threads can't produce the same
    // ID twice.
    ScopedLocks locks(*this, kMutexLock | kIntegrationMutexLock, lockFlags);
    LockObjectRegistry();
    Object* registered = Object::FindObjectInMemory(instanceID);
    UnlockObjectRegistry();
    if (registered != nullptr)
        return registered;
    if (Object* pending = FindPendingObject(instanceID, kIntegrationMutexLock))
        return pending;
    int32_t fileIndex;
    int64_t localID;
    SerializedFile* file = FindFileHoldingID(instanceID, fileIndex, localID);
    if (file == nullptr)
        return nullptr;
    ThreadedLoadEntry* entry = FindOrProducePendingObject(*file, fileIndex, localID, instanceID, false, kMutexLock | kIntegrationMutexLock);
    return entry != nullptr ? entry->object : nullptr;
}

// Keeps one object per instance ID: an existing entry is reused, and a request to read can be
// added to it but never withdrawn. The returned pointer leads into m_Pending, so it must not be
// used after the table changes. Returns null if the object can't be produced.
ThreadedLoadEntry* PersistentManager::FindOrProducePendingObject(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID,
                                                                 bool requestRead, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kIntegrationMutexLock, lockFlags);
    auto found = m_Pending.Find(instanceID);
    if (found != m_Pending.end())
    {
        if (requestRead)
            found->second.readRequested = 1;
        return &found->second;
    }
    Object* object = ProduceObject(file, fileIndex, localID, instanceID, lockFlags | kIntegrationMutexLock);
    if (object == nullptr)
        return nullptr;
    ThreadedLoadEntry entry;
    entry.instanceID = instanceID;
    entry.object = object;
    entry.readRequested = requestRead ? 1 : 0;
    return &m_Pending.Insert(instanceID, entry).first->second;
}

// Creates the empty object from the type recorded in the file and gives script behaviours their
// script. It is neither registered nor added to m_Pending here; the caller does the latter.
Object* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID, uint32_t lockFlags)
{
    const RTTI* type = nullptr;
    LocalScriptReference script;
    MemLabelId label;
    if (!file.GetObjectInfo(localID, &type, &script, &label))
        return nullptr;
    Object* object = CreateObjectOfType(Object::GetTypeStatic(), type, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        if (type != nullptr)
            ErrorString(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                               type->persistentTypeID).c_str());
        else
            ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    if (script.localIdentifierInFile != 0 && AsScriptBehaviour(object) != nullptr)
    {
        // The script reference is relative to the object's own file, so fileIndex is passed
        // explicitly: no read is in progress yet that would set m_ReadFileIndex.
        int32_t scriptID = 0;
        FileLocalToInstanceID(fileIndex, script.localSerializedFileIndex, script.localIdentifierInFile, scriptID, lockFlags);
        // A script from the same load may still be pending and so not registered; both places are
        // searched. If neither has it, the hook receives null together with the ID.
        Object* loadedScript = AsScript(FindPendingObject(scriptID, lockFlags));
        if (loadedScript == nullptr)
        {
            LockObjectRegistry();
            loadedScript = AsScript(Object::FindObjectInMemory(scriptID));
            UnlockObjectRegistry();
        }
        GetScriptBehaviourHooks().attachLoadedScript(*object, scriptID, loadedScript);
    }
    return object;
}

// Marks the entry as ready for integration. Does nothing if the entry has gone in the meantime.
void PersistentManager::CompleteThreadedRead(int32_t instanceID, TypeTree* tree, bool readThroughTypeTree, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kIntegrationMutexLock, lockFlags);
    auto found = m_Pending.Find(instanceID);
    if (found == m_Pending.end())
        return;
    ThreadedLoadEntry& entry = found->second;
    entry.object->OnAfterLoadThreaded();
    entry.storedTypeTree = tree;
    entry.readThroughTypeTree = readThroughTypeTree ? 1 : 0;
    // Set last, after the object's own threaded step: from here on TakeCompletedObject may hand it
    // to another thread.
    entry.completed = 1;
}

// Produces the object if needed and fills it from its file at once; the result still waits in
// m_Pending for integration. It doesn't test whether the entry was read before, so
// FindOrReadObject and the batch load filter such IDs out first. Pass a null file to have it
// looked up from the index and local ID.
Object* PersistentManager::ReadObjectNow(int32_t instanceID, int32_t fileIndex, int64_t localID, SerializedFile* file, bool persistent, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kMutexLock, lockFlags);
    lockFlags |= kMutexLock;
    if (file == nullptr)
        file = GetSerializedFileIfObjectAvailable(fileIndex, localID, lockFlags);
    if (file == nullptr)
        return nullptr;
    // Requesting the read before it starts keeps ReadPendingObjects from collecting the same entry
    // again.
    ThreadedLoadEntry* entry = FindOrProducePendingObject(*file, fileIndex, localID, instanceID, true, lockFlags);
    if (entry == nullptr)
        return nullptr;
    // The object is kept rather than the entry, since references met while reading can add entries
    // and move the table. CompleteThreadedRead finds the entry again by its ID.
    Object* object = entry->object;
    TypeTree* tree = nullptr;
    bool tolerant = false;
    ReadStoredObject(*file, fileIndex, localID, persistent, &tree, &tolerant, *object);
    CompleteThreadedRead(instanceID, tree, tolerant, lockFlags);
    return object;
}

// Damaged data is counted and logged but not returned as a failure, so the object continues
// through loading with whatever was read. The caller holds the file lock.
void PersistentManager::ReadStoredObject(SerializedFile& file, int32_t fileIndex, int64_t localID, bool persistent, TypeTree** tree,
                                         bool* tolerant, Object& object)
{
    // References inside the object are resolved against this index, and LoadObjectGuarded refuses
    // to run while it is set. It goes back to -1, not to an earlier value, so reads must not nest.
    m_ReadFileIndex = fileIndex;
    const bool whole = file.ReadObject(localID, 1, persistent, tree, tolerant, object);
    m_ReadFileIndex = -1;
    if (whole)
        return;
    CountDamagedDataRead();
    ErrorString(Format("The object %lld (%s) of the file '%s' could not be read: its stored data is damaged.", static_cast<long long>(localID),
                       object.GetClassName(), FileIndexToPathName(fileIndex).c_str())
                    .c_str());
}

// Drops an entry that can't be read. Without this, ReadPendingObjects would collect it again on
// every pass and never finish.
void PersistentManager::RetirePendingEntry(int32_t instanceID)
{
    MutexLock lock(m_IntegrationLock);
    auto found = m_Pending.Find(instanceID);
    if (found == m_Pending.end())
        return;
    Object* object = found->second.object;
    // Erased before the object is deleted, so no lookup can return a pointer to it.
    m_Pending.Erase(instanceID);
    ErrorString(Format("The object with instance ID %d was produced for loading but its data can't be read any more; it was dropped.", instanceID).c_str());
    DeleteUnregisteredObject(object);
}

// Reads the objects that were only produced, typically targets of references. Reading them can
// produce more, so it repeats until a pass finds none: if A refers to B and B to C, B is read in
// the first pass and C in the second.
void PersistentManager::ReadPendingObjects(uint32_t lockFlags)
{
    ScopedLocks locks(*this, kMutexLock, lockFlags);
    lockFlags |= kMutexLock;
    dynamic_array<LoadRecord> records(kMemTempAlloc);
    records.reserve(100);
    for (;;)
    {
        records.clear();
        {
            // Collects under the integration lock and reads after this scope, because reading
            // inserts into m_Pending and would disturb the iteration.
            ScopedLocks integration(*this, kIntegrationMutexLock, lockFlags);
            for (auto& entry : m_Pending)
                if (!entry.second.readRequested)
                    records.push_back(LoadRecord{-1, 0, entry.first});
        }
        if (records.empty())
            return;
        // Every collected entry is read now or retired, so each pass makes progress and the
        // passes end.
        size_t kept = 0;
        for (const LoadRecord& r : records)
        {
            // A copy, because the kept records are packed to the front of this same array. The
            // write position never passes the read position, so no unvisited record is
            // overwritten.
            LoadRecord located = r;
            if (m_Remapper->InstanceIDToFileLocal(r.instanceID, located.fileIndex, located.localID))
                records[kept++] = located;
            else
                RetirePendingEntry(r.instanceID);
        }
        records.resize_uninitialized(kept);
        // Groups the reads by file and orders them by local ID: (2,5), (1,9), (1,4) becomes (1,4),
        // (1,9), (2,5).
        std::sort(records.begin(), records.end(), [](const LoadRecord& a, const LoadRecord& b) {
            return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.localID < b.localID;
        });
        for (const LoadRecord& r : records)
            if (ReadObjectNow(r.instanceID, r.fileIndex, r.localID, nullptr, true, lockFlags) == nullptr)
                RetirePendingEntry(r.instanceID);
    }
}

// Reads and integrates until nothing is pending. One round may not be enough, since the after-load
// calls run by FinishThreadedLoads can ask for further objects.
void PersistentManager::DrainPendingLoads(uint32_t lockFlags)
{
    // The file lock first: the pending reads take it, and it may never follow the integration lock.
    ScopedLocks locks(*this, kMutexLock | kIntegrationMutexLock, lockFlags);
    while (!m_Pending.Empty())
    {
        ReadPendingObjects(kMutexLock | kIntegrationMutexLock);
        FinishThreadedLoads();
    }
}

// Hands over a fully read object and registers it, but leaves the after-load call to the caller.
// Returns null if the ID isn't pending or its read isn't complete.
Object* PersistentManager::TakeCompletedObject(int32_t instanceID)
{
    MutexLock lock(m_IntegrationLock);
    auto found = m_Pending.Find(instanceID);
    if (found == m_Pending.end() || !found->second.completed)
        return nullptr;
    Object* object = found->second.object;
    // Removal and registration happen under one hold of the integration lock, so a thread that
    // holds this lock sees the object either pending or registered, not missing from both.
    m_Pending.Erase(instanceID);
    LockObjectRegistry();
    Object::RegisterWithType(object);
    UnlockObjectRegistry();
    return object;
}

// The caller must already hold the integration lock, for instance from TryLockIntegration, and no
// longer holds it on return, even if the result is null.
Object* PersistentManager::TakeCompletedObjectAndUnlock(int32_t instanceID)
{
    Object* object = TakeCompletedObject(instanceID);
    // Released before the after-load call, so that whatever the call runs doesn't keep the loading
    // thread waiting.
    m_IntegrationLock.Unlock();
    if (object != nullptr)
        CallOnAfterLoad(*object, kDidLoadFromDisk);
    return object;
}

// An entry whose read was already requested is returned as it is. One that was merely produced
// goes on to ReadObjectNow, which fills that same object.
Object* PersistentManager::FindOrReadObject(int32_t instanceID, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kMutexLock | kIntegrationMutexLock, lockFlags);
    auto found = m_Pending.Find(instanceID);
    if (found != m_Pending.end() && found->second.readRequested)
        return found->second.object;
    int32_t fileIndex;
    int64_t localID;
    if (!m_Remapper->InstanceIDToFileLocal(instanceID, fileIndex, localID))
        return nullptr;
    return ReadObjectNow(instanceID, fileIndex, localID, nullptr, true, kMutexLock | kIntegrationMutexLock);
}

// The full load: the object comes back read, registered and awakened, together with everything its
// references brought in. Returns null if the ID has no stored object.
Object* PersistentManager::LoadObjectGuarded(int32_t instanceID, int)
{
    // An object the loading thread has finished is taken first, without waiting for the file lock
    // that thread may hold for a long time.
    if (Object* taken = TakeCompletedObject(instanceID))
    {
        CallOnAfterLoad(*taken, kDidLoadFromDisk);
        return taken;
    }
    ScopedLocks locks(*this, kMutexLock, 0);
    ZELKO_FAIL_IF(m_ReadFileIndex != -1, nullptr,
                  "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects either. See stacktrace.)");
    Object* object = FindOrReadObject(instanceID, kMutexLock);
    // The drain integrates everything pending, not only this object and its references.
    if (object != nullptr)
        DrainPendingLoads(kMutexLock);
    return object;
}

// Reads the stored data over an existing object, so pointers to it stay valid. It doesn't pass
// through m_Pending, and its after-load steps are therefore called here directly; the drain then
// handles objects produced for its references.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    ScopedLocks locks(*this, kMutexLock, 0);
    const int32_t id = object.GetInstanceID();
    int32_t fileIndex;
    int64_t localID;
    ZELKO_FAIL_IF_OBJECT(!m_Remapper->InstanceIDToFileLocal(id, fileIndex, localID), false, id,
                         "Trying to reload asset from disk that is not stored on disk");
    SerializedFile* file = GetSerializedFileIfObjectAvailable(fileIndex, localID, kMutexLock);
    ZELKO_FAIL_IF_OBJECT(file == nullptr, false, id, "Trying to reload asset but can't find object on disk");
    TypeTree* tree = nullptr;
    bool tolerant = false;
    ReadStoredObject(*file, fileIndex, localID, true, &tree, &tolerant, object);
    object.OnAfterLoadThreaded();
    CallOnAfterLoad(object, kDidLoadFromDisk);
    DrainPendingLoads(kMutexLock);
    return true;
}

// ---------------------------------------------------------------- batches

void PersistentManager::RemoveAlreadyLoadedIDs(int32_t* instanceIDs, int count, uint32_t lockFlags)
{
    {
        ScopedLocks locks(*this, kIntegrationMutexLock, lockFlags);
        // Nothing pending, as before most loads: no ID can have an entry.
        if (!m_Pending.Empty())
            for (int i = 0; i < count; ++i)
                if (m_Pending.Find(instanceIDs[i]) != m_Pending.end())
                    instanceIDs[i] = 0;
    }
    LockObjectRegistry();
    for (int i = 0; i < count; ++i)
        if (instanceIDs[i] != 0 && Object::FindObjectInMemory(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    UnlockObjectRegistry();
}

void PersistentManager::LoadObjectBatchThreaded(const int32_t* instanceIDs, int count, LoadProgress& progress, bool sortByLocation)
{
    if (count <= 0)
        return;
    ScopedLocks locks(*this, kMutexLock, 0);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.assign(instanceIDs, instanceIDs + count);
    RemoveAlreadyLoadedIDs(ids.data(), count, kMutexLock);
    dynamic_array<LoadRecord> records(kMemTempAlloc);
    for (int32_t id : ids)
        records.push_back(LoadRecord{-1, 0, id});
    m_Remapper->ResolveFileLocations(records, sortByLocation);
    for (const LoadRecord& r : records)
    {
        progress.Step();
        if (r.instanceID == 0)
            continue;
        if (Object* object = ReadObjectNow(r.instanceID, r.fileIndex, r.localID, nullptr, true, kMutexLock))
            progress.ObjectLoaded(object);
    }
    ReadPendingObjects(kMutexLock);
}

void PersistentManager::ReservePending(int count, uint32_t lockFlags)
{
    // A whole file's objects all wait here until they are integrated: the table sized for them
    // at once, as its own growth would end, spares the rehash of every doubling on the way.
    ScopedLocks locks(*this, kIntegrationMutexLock, lockFlags);
    const uint64_t needed = uint64_t(m_Pending.Size()) + uint64_t(count > 0 ? count : 0);
    uint64_t buckets = m_Pending.BucketCount() > 64 ? m_Pending.BucketCount() : 64;
    while (buckets * 2 / 3 < needed && buckets < (uint64_t(1) << 30))
        buckets *= 2;
    if (buckets > m_Pending.BucketCount() && needed > 64 * 2 / 3)
        m_Pending.Resize(uint32_t(buckets));
}

int PersistentManager::LoadWholeFileThreaded(const core::string& path, const int64_t* localIDs, int32_t* outInstanceIDs, int count,
                                             uint32_t flags, LoadProgress& progress, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kMutexLock, lockFlags);
    lockFlags |= kMutexLock;
    const int32_t index = InsertPathName(path, true);
    SerializedFile* file = GetSerializedFile(index, lockFlags);
    if (file == nullptr)
        return 1;
    dynamic_array<int64_t> listed(kMemTempAlloc);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    if (count == -1)
    {
        ListFileObjects(path, listed);
        localIDs = listed.data();
        count = int(listed.size());
        progress.total += float(count);
        ids.resize_initialized(listed.size(), 0);
        outInstanceIDs = ids.data();
    }
    const bool scene = (flags & kLoadAsSceneFile) != 0;
    bool blockReserved = false;
    if (scene)
    {
        int64_t highest = 0;
        for (int i = 0; i < count; ++i)
            highest = std::max(highest, localIDs[i]);
        const int32_t base = m_Remapper->ReserveBlock(index, highest);
        blockReserved = base != 0;
        for (int i = 0; i < count; ++i)
            outInstanceIDs[i] = blockReserved ? int32_t(uint32_t(base) + 2u * uint32_t(localIDs[i])) : m_Remapper->GetOrAllocateID(index, localIDs[i]);
    }
    else
    {
        m_Remapper->GetOrAllocateIDs(index, localIDs, count, outInstanceIDs);
        RemoveAlreadyLoadedIDs(outInstanceIDs, count, lockFlags);
    }
    ReservePending(count, lockFlags);
    for (int i = 0; i < count; ++i)
    {
        progress.Step();
        if (outInstanceIDs[i] == 0)
            continue;
        if (Object* object = ReadObjectNow(outInstanceIDs[i], index, localIDs[i], file, !scene, lockFlags))
            progress.ObjectLoaded(object);
    }
    ReadPendingObjects(lockFlags);
    if (blockReserved)
        m_Remapper->ReleaseBlock();
    return 0;
}

int PersistentManager::LoadFileCompletely(const core::string& path)
{
    MutexLock lock(m_FileLock);
    LoadProgress progress;
    const int result = LoadWholeFileThreaded(path, nullptr, nullptr, -1, 0, progress, 0);
    FinishThreadedLoads();
    return result;
}

// ---------------------------------------------------------------- integration

void PersistentManager::TakeAllPendingIntoQueue(LoadedObjectAwakeQueue& queue)
{
    MutexLock lock(m_IntegrationLock);
    queue.Reserve(size_t(m_Pending.Size()));
    for (auto& entry : m_Pending)
        if (entry.second.object != nullptr)
            queue.Add(*entry.second.object);
    m_Pending.Clear();
}

void PersistentManager::FinishThreadedLoads()
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    TakeAllPendingIntoQueue(queue);
    queue.RegisterAll();
    for (int q = 0; q < LoadedObjectAwakeQueue::kQueueCount; ++q)
        queue.AwakeQueue(q, kDidLoadFromDisk);
}

void PersistentManager::CollectPendingInstanceIDsInAwakeOrder(dynamic_array<int32_t>& ids, uint32_t lockFlags)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    {
        ScopedLocks locks(*this, kIntegrationMutexLock, lockFlags);
        for (auto& entry : m_Pending)
            if (entry.second.object != nullptr)
                queue.Add(*entry.second.object);
    }
    for (int q = 0; q < LoadedObjectAwakeQueue::kQueueCount; ++q)
        for (const LoadedObjectAwakeItem& item : queue.GetQueue(q))
            ids.push_back(item.instanceID);
}

void PersistentManager::MovePendingObjectsToQueue(const int32_t* instanceIDs, int count, LoadedObjectAwakeQueue& queue, uint32_t lockFlags)
{
    ScopedLocks locks(*this, kIntegrationMutexLock, lockFlags);
    queue.Reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        auto found = m_Pending.Find(instanceIDs[i]);
        if (found == m_Pending.end())
            continue;
        if (found->second.object != nullptr)
            queue.Add(*found->second.object);
        m_Pending.Erase(instanceIDs[i]);
    }
}

// ---------------------------------------------------------------- path-name manager

PathNamePersistentManager::PathNamePersistentManager(MemLabelId label)
    : PersistentManager(label), m_PathIndex(kMemSerialization), m_Paths(kMemSerialization)
{
}

PathNamePersistentManager::~PathNamePersistentManager()
{
}

int32_t PathNamePersistentManager::InsertFileIdentifier(const core::string& path, bool create, const FileIdentifier&)
{
    return InsertPathName(path, create);
}

int32_t PathNamePersistentManager::InsertPathName(const core::string& path, bool create)
{
    const core::string lowered = ToLowerASCIICopy(path);
    auto found = m_PathIndex.Find(lowered);
    if (found != m_PathIndex.end())
        return found->second;
    if (!create)
        return -1;
    const int32_t index = int32_t(m_Paths.size());
    m_PathIndex.Insert(lowered, index);
    m_Paths.push_back(path);
    AddStream();
    return index;
}

core::string PathNamePersistentManager::FileIndexToPathName(int32_t fileIndex)
{
    if (fileIndex < 0 || size_t(fileIndex) >= m_Paths.size())
        return core::string();
    return m_Paths[fileIndex];
}

core::string PathNamePersistentManager::FileIndexToPathNameString(int32_t fileIndex)
{
    return core::string(FileIndexToPathName(fileIndex).c_str(), kMemString);
}

// ---------------------------------------------------------------- the global instance

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

bool IsPersistentManagerCreated()
{
    return s_PersistentManager != nullptr;
}

namespace
{
// The object root finds, loads and forgets stored objects through these calls, installed before
// main; each is a no-op while no manager exists.
const RunBeforeMain s_ObjectSystemHooksInstaller([] {
    ObjectSystemHooks& hooks = GetObjectSystemHooks();
    hooks.loadObjectGuarded = [](InstanceID id) -> Object* {
        return IsPersistentManagerCreated() ? GetPersistentManager().LoadObjectGuarded(id, -1) : nullptr;
    };
    hooks.loadObject = [](InstanceID id) -> Object* {
        return IsPersistentManagerCreated() ? GetPersistentManager().LoadObject(id, 0) : nullptr;
    };
    hooks.findObjectReadByLoadingThread = [](InstanceID id) -> Object* {
        return IsPersistentManagerCreated() ? GetPersistentManager().FindObjectReadByLoadingThread(id) : nullptr;
    };
    hooks.canLoadObject = [](InstanceID id) {
        return IsPersistentManagerCreated() && GetPersistentManager().CanLoadObject(id);
    };
    hooks.forgetObjectLocation = [](InstanceID id) {
        if (IsPersistentManagerCreated())
            GetPersistentManager().ForgetObjectLocation(id, 1);
    };
});
}

void CreatePersistentManager()
{
    if (s_PersistentManager != nullptr)
        return;
    s_PersistentManager = ZELKO_NEW(PathNamePersistentManager, kMemManager)(kMemManager);
    SafeReadConverterTable::Build();
}

void DestroyPersistentManager()
{
    if (s_PersistentManager == nullptr)
        return;
    PersistentManager* manager = s_PersistentManager;
    s_PersistentManager = nullptr;
    ZELKO_DELETE(manager, kMemManager);
}
