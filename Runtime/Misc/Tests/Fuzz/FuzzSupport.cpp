/*
 * Prepares the runtime for fuzz targets and turns raw input bytes into what readers consume:
 * objects read straight from a block, memory files, memory files with a failing read, and real
 * files in a scratch folder. A start function has to run first, since it registers the file
 * systems that the memory paths rely on. ReadFuzzInputObject decodes the mode byte and hands over
 * to ReadFuzzObject, and WriteFuzzObject goes the opposite way. The failure countdown and the
 * scratch folder are process-wide state shared by successive inputs.
 */
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Transform/Transform.h"

const char kFuzzFaultyRoot[] = "faulty:";

namespace
{
// Memory files whose chosen read fails; only the fuzz thread reads them while it counts.
class FaultyMemoryFileSystem : public MemoryFileSystem
{
public:
    FaultyMemoryFileSystem() : MemoryFileSystem(kFuzzFaultyRoot) {}
    void FailRead(uint32_t index) { m_ReadsUntilFailure = index; }
    // Both kinds of read draw on the same countdown, so a reader that mixes them has its reads
    // numbered in one sequence.
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        if (TakeFailure())
        {
            *bytesRead = 0;
            return false;
        }
        return MemoryFileSystem::ReadAt(entry, position, size, buffer, bytesRead);
    }
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        if (TakeFailure())
        {
            *bytesRead = 0;
            return false;
        }
        return MemoryFileSystem::Read(entry, size, buffer, bytesRead);
    }

private:
    // Zero means disarmed. After FailRead(2) the first read takes the count to 1 and passes, the
    // second takes it to 0 and fails, and the third finds 0 and passes, so one call causes at most
    // one failure.
    bool TakeFailure()
    {
        if (m_ReadsUntilFailure == 0)
            return false;
        return --m_ReadsUntilFailure == 0;
    }

    uint32_t m_ReadsUntilFailure = 0;
};

// Lives for the whole process, as the file system that holds it does.
FaultyMemoryFileSystem* s_FaultyFiles = nullptr;

int DropConsoleLine(int, const char*, va_list)
{
    return 0;
}

// The scratch folder and the names written into it, removed at exit.
std::string s_ScratchFolder;
// Holds each name once, however many inputs reuse it.
std::vector<std::string> s_ScratchNames;

// rmdir removes only an empty folder, so the files have to be unlinked first; a name that no
// longer exists is simply passed over.
void RemoveScratchFolder()
{
    for (const std::string& name : s_ScratchNames)
    {
        const std::string path = s_ScratchFolder + "/" + name;
        unlink(path.c_str());
        // Readers may move a damaged file aside.
        unlink((path + ".damaged").c_str());
    }
    rmdir(s_ScratchFolder.c_str());
}
}

void StartFuzzRuntime()
{
    RuntimeInitialize();
    FileSystem* fileSystem = GetFileSystem();
    fileSystem->RegisterHandler(fileSystem->GetMemoryHandler());
    s_FaultyFiles = new FaultyMemoryFileSystem();
    fileSystem->RegisterHandler(s_FaultyFiles);
    const char* keepLog = getenv("ZELKO_FUZZ_LOG");
    // Exactly "1" keeps the log; unset, empty or another value such as "0" silences it.
    if (keepLog == nullptr || strcmp(keepLog, "1") != 0)
    {
        SetAllStackTraceLogTypes(kStackTraceLogNone);
        SetConsoleHook(&DropConsoleLine);
    }
}

void StartFuzzEngine()
{
    StartFuzzRuntime();
    InitializeEngineNoGraphics();
}

void DeleteFuzzObject(Object* object)
{
    if (Transform* transform = dynamic_pptr_cast<Transform>(object))
        transform->ClearChildrenInternal();
    DeleteObject(object);
}

bool WriteFuzzMemoryFile(const char* path, const uint8_t* data, size_t size)
{
    FileAccessor file;
    if (!file.OpenPath(path, kFileAccessWrite))
        return false;
    uint64_t written = 0;
    // An empty input skips the write and still counts as success, leaving a file with no bytes.
    bool ok = size == 0 || (file.Write(size, data, &written) && written == size);
    // Close stands first so that it runs even after a failed write; the other order would skip it
    // and leave the file open.
    return file.Close() && ok;
}

void DeleteFuzzMemoryFile(const char* path)
{
    FileSystemEntry(path).Delete(false);
}

void FailFuzzRead(uint32_t readIndex)
{
    if (s_FaultyFiles != nullptr)
        s_FaultyFiles->FailRead(readIndex);
}

core::string WriteFuzzScratchFile(const char* name, const uint8_t* data, size_t size)
{
    if (s_ScratchFolder.empty())
    {
        // Memory-backed when the system has such a folder: targets write a file per input.
        char shared[] = "/dev/shm/zelko-fuzz-XXXXXX";
        // mkdtemp replaces the X characters in place, so the patterns are writable arrays and the
        // chosen one then holds the real path.
        char temporary[] = "/tmp/zelko-fuzz-XXXXXX";
        char* pattern = mkdtemp(shared) != nullptr ? shared : mkdtemp(temporary);
        if (pattern == nullptr)
            return core::string();
        s_ScratchFolder = pattern;
        // Registered together with the folder's creation, so the clean-up is queued once per
        // process.
        atexit(&RemoveScratchFolder);
    }
    bool known = false;
    // Targets reuse a name for many inputs; without this check the list would grow with each one.
    for (const std::string& written : s_ScratchNames)
        known = known || written == name;
    if (!known)
        s_ScratchNames.push_back(name);
    const std::string path = s_ScratchFolder + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return core::string();
    const bool written = fwrite(data, 1, size, file) == size;
    // fclose flushes buffered bytes and can fail itself, so its result counts too. It is tested
    // first so that the file is closed even after a short write.
    if (fclose(file) != 0 || !written)
        return core::string();
    return core::string(path.c_str());
}

void ReadFuzzObject(Object& object, uint8_t* bytes, size_t size, bool tolerant, bool swap)
{
    // The whole buffer is passed as one block, and the block size stays at least 1 for an empty
    // input. The length is narrowed to int32_t, so size must not exceed 0x7fffffff.
    MemoryCacherReadBlocks reader(&bytes, int32_t(size), size > 0 ? size : 1);
    if (!tolerant)
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetCache().Init(reader, 0, size);
        object.VirtualTransferRead(transfer);
        transfer.GetCache().End();
        return;
    }
    TypeTree tree(kMemTypeTree);
    SerializedFile::GenerateTypeTree(object, tree, 0);
    SafeReadTransfer transfer;
    transfer.Prepare(tree.Root(), 0, swap ? uint32_t(kTransferSwapBytes) : 0u, kMemTempAlloc).Init(reader, 0, size);
    // EndTransfer pairs only with a BeginTransfer that found the root, while the cache is ended in
    // either case.
    if (transfer.BeginTransfer("Base", object.GetType()->className, nullptr, kMatchAnyType) != kSafeReadNotStored)
    {
        object.VirtualTransferSafeRead(transfer);
        transfer.EndTransfer();
    }
    transfer.GetCache().End();
}

bool ReadFuzzInputObject(Object& object, const uint8_t* data, size_t size)
{
    // One byte is enough: size 1 gives length 0, and the object is read from an empty form.
    if (size < 1 || size > 0x7fffffff)
        return false;
    const size_t length = size - 1;
    uint8_t* block = static_cast<uint8_t*>(malloc(length > 0 ? length : 1));
    if (block == nullptr)
        return false;
    if (length > 0)
        memcpy(block, data + 1, length);
    // A mode byte of 3 picks the tolerant reader with swapped bytes; 2 picks the binary reader,
    // which ignores the swap.
    ReadFuzzObject(object, block, length, (data[0] & 1) != 0, (data[0] & 2) != 0);
    free(block);
    return true;
}

std::vector<uint8_t> WriteFuzzObject(Object& object)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCache().Init(sink);
    object.VirtualTransferWrite(transfer);
    transfer.GetCache().End();
    // The length is taken only after the cache has been ended. The sink keeps its data in blocks,
    // so a reader gathers them into one contiguous vector.
    std::vector<uint8_t> bytes(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, bytes.data(), 0, bytes.size());
    return bytes;
}
