/*
 * Reports the end of a transfer and stores a response body through a replacement file. SetFile
 * prepares the target, the first Write opens the replacement, and OnComplete or OnAbort settles it
 * before the base class marks the transfer done.
 */
#include "Modules/CloudWebServices/RestDownloader.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
void RestDownloader::Finish(bool aborted)
{
    // Aborted is stored before done, so an owner that sees done also reads the right outcome.
    m_Aborted.store(aborted, std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnRequestDone(*this);
}

RestFileDownloader::~RestFileDownloader()
{
    // A replacement still open at destruction is removed, never moved over the target.
    FinishFile(false);
}

bool RestFileDownloader::SetFile(const core::string& path)
{
    if (m_Prepared)
        FinishFile(false);
    m_Prepared = false;
    m_OpenFailed = false;
    m_Written = 0;
    m_Path = path;
    const core::string parent = GetParentDirectory(path);
    if (!parent.empty() && !DirectoryExists(parent) && !CreateDirectoryRecursive(parent))
        return false;
    if (!CreateFileIfMissing(path.c_str()))
        return false;
    m_Prepared = true;
    return true;
}

uint64_t RestFileDownloader::Write(const uint8_t* data, uint64_t size)
{
    if (m_OpenFailed || !m_Prepared)
        return 0;
    // Opened only on the first write, so a transfer without a body creates no replacement.
    if (!m_Open)
    {
        const core::string replacement = GetReplacementPath(m_Path);
        SetFileExcludedFromBackup(replacement);
        m_Open = m_Accessor.OpenPath(ResolveFilePath(replacement).c_str(), kFileAccessWrite);
        if (!m_Open)
        {
            m_Accessor.Close();
            // Remembered so that later writes return 0 at once instead of trying to open again,
            // until SetFile is called.
            m_OpenFailed = true;
            return 0;
        }
    }
    uint64_t written = 0;
    if (size != 0 && !m_Accessor.Write(size, data, &written))
        written = 0;
    m_Written += written;
    return written;
}

void RestFileDownloader::FinishFile(bool keep)
{
    if (!m_Open)
        return;
    m_Open = false;
    const bool closed = m_Accessor.Close();
    const core::string replacement = GetReplacementPath(m_Path);
    // The move is tried only when the data is wanted and the close succeeded; if any of the three
    // fails, the replacement is deleted.
    if (!(keep && closed && MovePathReplacing(replacement, m_Path)))
        DeletePath(replacement.c_str(), false);
}

void RestFileDownloader::OnComplete()
{
    // A transfer that wrote nothing (a 304 answer) leaves the stored content as it was.
    if (m_Prepared)
        FinishFile(!m_OpenFailed);
    // Called after the move, so whoever sees done finds the target in its final state.
    RestDownloader::OnComplete();
}

void RestFileDownloader::OnAbort()
{
    if (m_Prepared)
        FinishFile(false);
    RestDownloader::OnAbort();
}
}
}
