/*
 * Turns the folder names supplied by two installable callbacks into path strings, creating a
 * missing folder unless the caller asks for the bare path.
 */
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
const char* FolderFrom(const char* (*source)())
{
    return source != nullptr ? source() : nullptr;
}

core::string ExistingOrCreated(const char* platformFolder)
{
    core::string folder(platformFolder != nullptr ? platformFolder : "");
    // Empty means the platform has no folder, so no directory call is made for it.
    if (folder.empty() || DirectoryExists(folder))
        return folder;
    return CreateDirectoryRecursive(folder) ? folder : core::string();
}
}

PlatformFolderSource& GetPlatformFolderSource()
{
    // Built on first use, so code that installs the callbacks during static initialisation finds
    // it ready.
    static PlatformFolderSource source;
    return source;
}

core::string GetPersistentDataPathApplicationSpecific()
{
    return ExistingOrCreated(FolderFrom(GetPlatformFolderSource().documents));
}

core::string GetPersistentDataPathUncreated()
{
    const char* folder = FolderFrom(GetPlatformFolderSource().documents);
    return core::string(folder != nullptr ? folder : "");
}

core::string GetTemporaryCachePathApplicationSpecific()
{
    return ExistingOrCreated(FolderFrom(GetPlatformFolderSource().caches));
}
