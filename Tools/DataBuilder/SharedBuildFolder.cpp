/*
 * Keeps build results as files named by fingerprint in a folder that several processes may use
 * together. Find reads an entry whole or reports a miss; Store writes a temporary file and renames
 * it over the entry. When the folder or a write fails, GiveUp empties the folder's path, which
 * turns both into no-ops for this object.
 */
#include "Tools/DataBuilder/SharedBuildFolder.h"
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace fs = std::filesystem;

SharedBuildFolder::SharedBuildFolder(const std::string& folder, const char* suffix, const char* what) : m_Folder(folder), m_Suffix(suffix), m_What(what)
{
}

std::string SharedBuildFolder::FromEnvironment(const char* variable)
{
    const char* folder = getenv(variable);
    return folder != nullptr ? std::string(folder) : std::string();
}

// Padding to 16 digits gives names of one length: fingerprint 255 becomes "/00000000000000ff" plus
// the suffix.
std::string SharedBuildFolder::EntryPath(uint64_t fingerprint) const
{
    char name[32];
    snprintf(name, sizeof(name), "/%016" PRIx64, fingerprint);
    return m_Folder + name + m_Suffix;
}

// stored is meaningful only when true is returned: a short read has already resized it. An empty
// entry is a hit with no bytes.
bool SharedBuildFolder::Find(uint64_t fingerprint, dynamic_array<uint8_t>& stored) const
{
    if (m_Folder.empty())
        return false;
    FILE* file = fopen(EntryPath(fingerprint).c_str(), "rb");
    if (file == nullptr)
        return false;
    // The size of the open file: a rename may put another entry in place meanwhile.
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    bool whole = size >= 0 && fseek(file, 0, SEEK_SET) == 0;
    if (whole)
    {
        stored.resize_uninitialized(size_t(size));
        whole = size == 0 || fread(stored.data(), 1, size_t(size), file) == size_t(size);
    }
    fclose(file);
    return whole;
}

void SharedBuildFolder::Store(uint64_t fingerprint, const void* data, size_t size)
{
    if (m_Folder.empty())
        return;
    std::error_code error;
    if (!m_Made)
    {
        fs::create_directories(m_Folder, error);
        if (error || !fs::is_directory(m_Folder, error))
            return GiveUp("can't be made");
        m_Made = true;
    }
    const std::string path = EntryPath(fingerprint);
    // The process number keeps two builds from writing the same temporary file, and its place in
    // the same folder keeps the rename within one file system.
    const std::string temporary = path + "." + std::to_string((long long)getpid()) + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && (size == 0 || fwrite(data, 1, size, file) == size);
    // Closed before the rename, so that buffered bytes are written out and a failure to do so
    // keeps the entry from being put in place.
    if (file != nullptr)
        written = fclose(file) == 0 && written;
    if (written)
        fs::rename(temporary, path, error);
    if (!written || error)
    {
        fs::remove(temporary, error);
        GiveUp("can't be written");
    }
}

// The message needs the path, so the folder is cleared after the warning.
void SharedBuildFolder::GiveUp(const char* what)
{
    WarningString(Format("%s: the shared folder of %s %s; the build goes on without it", m_Folder.c_str(), m_What.c_str(), what).c_str());
    m_Folder.clear();
}
