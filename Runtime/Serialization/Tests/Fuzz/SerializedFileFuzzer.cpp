// The serialized-file reader over any bytes: opened as the persistent manager opens a file (7168-byte
// blocks, no prefetch) from the memory file system, then every object it lists produced as an
// object of its stored class and read, by the binary or the tolerant read as the file decides.
// Then again in 512-byte blocks, so that even a small input spans several block reads, from a
// file system that fails one of them, as a damaged device or a block of an archive that fails to
// decode does: once for each of the first reads after the header's.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
const char kFilePath[] = "mem:/fuzz/level0";
const char kFaultyFilePath[] = "faulty:/fuzz/level0";

void ReadEveryObject(const char* path, uint64_t blockSize, uint32_t openFlags)
{
    SerializedFile* file = ZELKO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    if (file->Open(core::string(path), ResourceImageGroup(), blockSize, false, openFlags, 0, -1) == SerializedFile::kOpened)
    {
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        file->GetAllLocalIDs(localIDs);
        for (int64_t localID : localIDs)
        {
            const RTTI* type = nullptr;
            LocalScriptReference script;
            MemLabelId label;
            if (!file->GetObjectInfo(localID, &type, &script, &label))
                continue;
            Object* object = CreateObjectOfType(Object::GetTypeStatic(), type, 0, label, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            TypeTree* tree = nullptr;
            bool tolerant = false;
            file->ReadObject(localID, 1, true, &tree, &tolerant, *object);
            DeleteFuzzObject(object);
        }
    }
    file->Release();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteFuzzMemoryFile(kFilePath, data, size))
        return 0;
    ReadEveryObject(kFilePath, 7168, 0);
    // The built-in resources are opened with their flag, which skips the engine-version check.
    ReadEveryObject(kFilePath, 7168, kTransferBuiltinResources);
    DeleteFuzzMemoryFile(kFilePath);
    if (size == 0 || !WriteFuzzMemoryFile(kFaultyFilePath, data, size))
        return 0;
    const uint64_t blocks = (uint64_t(size) + 511) / 512;
    for (uint32_t failing = 2; failing <= 1 + blocks && failing <= 8; ++failing)
    {
        FailFuzzRead(failing);
        ReadEveryObject(kFaultyFilePath, 512, 0);
    }
    FailFuzzRead(0);
    DeleteFuzzMemoryFile(kFaultyFilePath);
    return 0;
}
