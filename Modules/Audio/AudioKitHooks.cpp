/*
 * Serves the audio kit's memory and file requests with the engine's allocator and file accessor.
 * The memory hooks turn the kit's type bits into a label for each call. The file hooks pass a
 * FileAccessor around as the opaque handle: open creates it, read and seek use it, and close
 * destroys it.
 */
#include "Modules/Audio/AudioKitHooks.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Memory/MemoryManager.h"

using namespace audiokit;

namespace
{
constexpr uint64_t kKitAlignment = 16;
}

MemLabelId AudioKitMemoryLabel(FMOD_MEMORY_TYPE type)
{
    switch (type & 0xFFFFu)
    {
        case FMOD_MEMORY_STREAMFILE:
        case FMOD_MEMORY_STREAMDECODE: return kMemFMODStream;
        case FMOD_MEMORY_SAMPLE: return kMemFMODSample;
        case FMOD_MEMORY_DSPBUFFER: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}

void* AudioKitAllocate(unsigned int size, FMOD_MEMORY_TYPE type, const char* source)
{
    return MallocWithLabel(size, kKitAlignment, AudioKitMemoryLabel(type), kAllocateOptionNone, source, 0);
}

void* AudioKitReallocate(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type, const char* source)
{
    return ReallocWithLabel(pointer, size, kKitAlignment, AudioKitMemoryLabel(type), kAllocateOptionNone, source, 0);
}

// The label is worked out again from type, so a block must be freed with the type it was allocated
// under.
void AudioKitFree(void* pointer, FMOD_MEMORY_TYPE type, const char*)
{
    FreeWithLabel(pointer, AudioKitMemoryLabel(type));
}

FMOD_RESULT AudioKitFileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    if (name == nullptr || filesize == nullptr || handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FileAccessor* file = ZELKO_NEW(FileAccessor, kMemAudio)();
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    if (!file->OpenPath(name, kFileAccessRead))
    {
        ZELKO_DELETE(file, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // The kit's size field has 32 bits, so a 5 GiB file is reported as 4294967295 bytes instead of
    // wrapping round to 1 GiB.
    const uint64_t size = file->Size();
    *filesize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(size);
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT AudioKitFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    // The accessor is deleted even when closing fails, so the handle is dead after this call
    // whatever the result.
    const bool closed = file->Close();
    ZELKO_DELETE(file, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    if (bytesread != nullptr)
        *bytesread = 0;
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizebytes, buffer, &read))
        return FMOD_ERR_FILE_BAD;
    if (bytesread != nullptr)
        *bytesread = unsigned(read);
    // A request for 4096 bytes that gets 1000 reports both facts: bytesread is 1000 and the result
    // is end of file. A read that stops exactly at the end is still OK.
    return read < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioKitFileSeek(void* handle, unsigned int pos, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(pos), kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}
