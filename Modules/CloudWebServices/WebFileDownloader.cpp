#include "Modules/CloudWebServices/WebFileDownloader.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
WebFileDownloader::~WebFileDownloader()
{
    // Before the file part goes: no notification may still be running in it.
    m_Client.Cleanup();
}

bool WebFileDownloader::SetFile(const core::string& path)
{
    m_RelativePath = path;
    return RestFileDownloader::SetFile(path);
}
}
}
