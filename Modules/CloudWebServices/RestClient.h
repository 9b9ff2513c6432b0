#pragma once
#include <cstdint>
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Runtime/Utilities/CoreString.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class RestDownloader;

// The cloud services' header map: the web request's own ordered container (names compared
// without letter case), always set with replace on.
typedef HeaderHelper WebRequestRestHeaderMap;

// An HTTP client of the cloud services: URL, headers and a body borrowed from the caller, one GET
// or POST at a time whose response body streams into a RestDownloader. Used by one owning thread.
class IRestClient
{
public:
    virtual ~IRestClient() {}
};

// The header and body bookkeeping every client shares; the transfer is the subclass's.
class RestClient : public IRestClient
{
public:
    RestClient() = default;
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    virtual void SetUrl(const core::string& url) { m_Url = url; }
    // Keeps the pointer, not a copy: the bytes must stay alive until the request was sent.
    virtual void SetBody(const uint8_t* data, uint64_t size)
    {
        m_Body = data;
        m_BodySize = size;
    }
    virtual void Cleanup() = 0;
    virtual void Get() = 0;
    virtual void Post() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() { return false; }
    virtual void Poll() {}
    virtual uint32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) { m_Downloader = downloader; }
    virtual void SetHeader(const char* name, const char* value) { GetRequestHeaders().Set(name, value, true); }
    // The value, or null.
    virtual const core::string* GetRequestHeader(const char* name);
    // The value, or null; a name not found is looked up once more in ASCII capitals.
    virtual const core::string* GetResponseHeader(const char* name);
    ~RestClient() override {}
    virtual WebRequestRestHeaderMap& GetRequestHeaders() = 0;
    virtual WebRequestRestHeaderMap& GetResponseHeaders() = 0;

    const core::string& GetUrl() const { return m_Url; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

protected:
    core::string m_Url;
    const uint8_t* m_Body = nullptr;
    uint64_t m_BodySize = 0;
    RestDownloader* m_Downloader = nullptr;
};
}
}
