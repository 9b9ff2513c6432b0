#include "Runtime/File/ApplicationPaths.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
core::string ExistingOrCreated(const char* platformFolder)
{
    core::string folder(platformFolder != nullptr ? platformFolder : "");
    if (folder.empty() || DirectoryExists(folder))
        return folder;
    return CreateDirectoryRecursive(folder) ? folder : core::string();
}
}

core::string GetPersistentDataPathApplicationSpecific()
{
    return ExistingOrCreated(ZelkoGetDocumentsPath());
}

core::string GetPersistentDataPathUncreated()
{
    const char* folder = ZelkoGetDocumentsPath();
    return core::string(folder != nullptr ? folder : "");
}

core::string GetTemporaryCachePathApplicationSpecific()
{
    return ExistingOrCreated(ZelkoGetCachesPath());
}
