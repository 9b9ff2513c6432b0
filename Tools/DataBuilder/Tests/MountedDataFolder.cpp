/*
 * Mount acquires its resources one step at a time and the destructor undoes just the steps that
 * were reached, in reverse order, so a Mount that fails halfway needs no cleanup of its own.
 */
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"
#include <gtest/gtest.h>
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Memory/MemoryManager.h"

bool MountedDataFolder::Mount(const std::string& data)
{
    m_PreviousDirectory = SetCurrentDirectory(core::string(data.c_str()));
    m_DirectorySet = true;
    m_Archives = ZELKO_NEW(ArchiveFileSystem, kMemFile)(kMemFile, data.c_str());
    const bool mounted = m_Archives->Mount((data + "/data.zelko3d").c_str(), nullptr);
    EXPECT_TRUE(mounted) << data;
    if (!mounted)
        return false;
    m_Chain = ZELKO_NEW(HandlerChain, kMemFile)(kMemFile);
    m_Chain->Add(GetFileSystem()->GetLocalHandler());
    m_Chain->Add(m_Archives);
    m_Registered = GetFileSystem()->RegisterHandler(m_Chain);
    EXPECT_TRUE(m_Registered);
    return m_Registered;
}

MountedDataFolder::~MountedDataFolder()
{
    // The file system was handed this pointer, so it has to let go of it before the chain is
    // deleted.
    if (m_Registered)
        GetFileSystem()->UnregisterHandler(m_Chain);
    // Tested apart from m_Registered, since a refused chain still has to be freed.
    if (m_Chain != nullptr)
        ZELKO_DELETE(m_Chain, kMemFile);
    if (m_Archives != nullptr)
        ZELKO_DELETE(m_Archives, kMemFile);
    if (m_DirectorySet)
        SetCurrentDirectory(m_PreviousDirectory);
}
