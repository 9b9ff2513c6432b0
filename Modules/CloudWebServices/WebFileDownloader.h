#pragma once
#include "Modules/CloudWebServices/RestDownloader.h"
#include "Modules/CloudWebServices/WebRequestRestClient.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
// One queued file download of a cloud service handler: a file downloader with its own client, the
// path relative to the service folder, the request body (empty for a GET) and, once it has ended,
// the response's entity tag and whether the content changed. Main thread, except the transfer's
// notifications (see RestFileDownloader). Destroying it cleans its client up first.
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() = default;
    ~WebFileDownloader() override;

    // Stores path as the relative path, then prepares it as the target.
    bool SetFile(const core::string& path) override;

    WebRequestRestClient& GetClient() { return m_Client; }

    core::string m_Etag;
    bool m_Changed = false;
    core::string m_RelativePath;
    core::string m_Body;

private:
    WebRequestRestClient m_Client;
};
}
}
