#pragma once
#include <cstdint>
#include <vector>

// Takes back, when it goes, every serialized file the persistent manager opened while it lived
// (also one a scene load's unused-file pass has closed since, whose objects stay in memory): the
// objects read from those files are destroyed and the files closed, with their lists of
// destroyed objects. The persistent manager keeps files by the path it was given, so a test that
// leaves "level0" open would serve its own level to the next test that reads a "level0" of its
// own. Main thread only, with no load in progress.
class OpenedFilesScope
{
public:
    OpenedFilesScope();
    ~OpenedFilesScope();
    OpenedFilesScope(const OpenedFilesScope&) = delete;
    OpenedFilesScope& operator=(const OpenedFilesScope&) = delete;

    // Takes back the files opened so far; the scope goes on watching.
    void CloseOpenedFiles();

private:
    std::vector<bool> m_OpenBefore;
    // Each stream's open count when the scope last looked.
    std::vector<uint32_t> m_OpenCounts;
};
