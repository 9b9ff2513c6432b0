#pragma once
#include "Modules/CloudWebServices/RestClient.h"

class ZelkoWebRequest;

namespace ZelkoEngine
{
namespace CloudWebService
{
class WebRequestUploadHandler;
class WebRequestDownloadHandler;

// A REST client whose every exchange is one ZelkoWebRequest: starting a request cleans the
// previous one up, so one runs at a time. Used by one owning thread (the main thread for file
// downloads, the cloud worker for the dispatcher). Cleanup detaches the download handler first:
// once it returns, no completion of the old request is running in the downloader and none will
// reach it.
class WebRequestRestClient : public RestClient
{
public:
    WebRequestRestClient() = default;
    ~WebRequestRestClient() override;

    void Cleanup() override;
    void Get() override;
    void Post() override;
    bool IsDone() override;
    void Abort() override;
    uint32_t GetResponseCode() override;
    // "Content-Type" (exactly so written) is also kept as the content type of the upload.
    void SetHeader(const char* name, const char* value) override;
    WebRequestRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    // Filled once from the finished request's last response.
    WebRequestRestHeaderMap& GetResponseHeaders() override;
    virtual void Send();

    ZelkoWebRequest* GetRequest() const { return m_Request; }
    const core::string& GetContentType() const { return m_ContentType; }

private:
    bool CreateRequest();
    void Start(bool post);

    ZelkoWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    uint32_t m_ResponseCode = 0;
    WebRequestRestHeaderMap m_RequestHeaders;
    WebRequestRestHeaderMap m_ResponseHeaders;
    core::string m_ContentType;
};
}
}
