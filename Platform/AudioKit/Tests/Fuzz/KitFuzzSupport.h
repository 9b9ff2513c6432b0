#pragma once
// What the kit's fuzz targets share: a trap for a broken expectation, the codes a refused open
// may answer, and file hooks that serve the bytes given to ServeBytes under any name, each open
// file with a position of its own (several sounds may read the same bytes at once). The bytes
// must outlive every file open on them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Platform/AudioKit/AudioKit.h"

namespace KitFuzz
{
inline const uint8_t* g_Data = nullptr;
inline size_t g_Size = 0;

inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

inline void CheckRefusal(audiokit::FMOD_RESULT result)
{
    Check(result == audiokit::FMOD_ERR_FILE_BAD || result == audiokit::FMOD_ERR_FORMAT || result == audiokit::FMOD_ERR_FILE_COULDNOTSEEK);
}

inline void ServeBytes(const uint8_t* data, size_t size)
{
    g_Data = data;
    g_Size = size;
}

inline audiokit::FMOD_RESULT Open(const char*, int, unsigned int* filesize, void** handle, void**)
{
    *filesize = unsigned(g_Size);
    *handle = new size_t(0);
    return audiokit::FMOD_OK;
}

inline audiokit::FMOD_RESULT Close(void* handle, void*)
{
    delete static_cast<size_t*>(handle);
    return audiokit::FMOD_OK;
}

inline audiokit::FMOD_RESULT Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    size_t& position = *static_cast<size_t*>(handle);
    const size_t left = g_Size - position;
    const size_t count = sizebytes < left ? sizebytes : left;
    if (count != 0)
        memcpy(buffer, g_Data + position, count);
    position += count;
    *bytesread = unsigned(count);
    return count < sizebytes ? audiokit::FMOD_ERR_FILE_EOF : audiokit::FMOD_OK;
}

inline audiokit::FMOD_RESULT Seek(void* handle, unsigned int pos, void*)
{
    if (pos > g_Size)
        return audiokit::FMOD_ERR_FILE_COULDNOTSEEK;
    *static_cast<size_t*>(handle) = pos;
    return audiokit::FMOD_OK;
}

// Installs the hooks on a system before its init.
inline void UseHooks(audiokit::System* system)
{
    Check(system->setFileSystem(Open, Close, Read, Seek, nullptr, nullptr, -1) == audiokit::FMOD_OK);
}
} // namespace KitFuzz
