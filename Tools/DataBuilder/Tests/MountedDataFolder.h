#pragma once
// A built Data folder mounted as the player mounts it: the archive "data.zelko3d" over the folder
// (its members first, loose files through to the local file system) in a handler chain of its
// own, and the current directory set to the folder, as the player has it when it loads the global
// managers. Going, it unregisters the chain and restores the directory. Main thread, one at a time.
#include <string>
#include "Runtime/Utilities/CoreString.h"

class ArchiveFileSystem;
class HandlerChain;

class MountedDataFolder
{
public:
    MountedDataFolder() = default;
    ~MountedDataFolder();
    MountedDataFolder(const MountedDataFolder&) = delete;
    MountedDataFolder& operator=(const MountedDataFolder&) = delete;

    // A test failure and false when the archive does not mount or the chain is refused.
    bool Mount(const std::string& data);

private:
    core::string m_PreviousDirectory;
    ArchiveFileSystem* m_Archives = nullptr;
    HandlerChain* m_Chain = nullptr;
    bool m_DirectorySet = false;
    bool m_Registered = false;
};
