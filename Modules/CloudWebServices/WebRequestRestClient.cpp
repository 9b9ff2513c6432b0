/*
 * Runs one REST exchange at a time over a ZelkoWebRequest. Get and Post build a fresh request
 * through CreateRequest, choose its method and hand over to Send, which copies the stored headers
 * and begins it; the caller then polls IsDone and reads the code and the headers. The client holds
 * the request and its two handlers until Cleanup, which each new start, Abort and the destructor
 * run.
 */
#include "Modules/CloudWebServices/WebRequestRestClient.h"
#include <cstring>
#include "Modules/CloudWebServices/WebRequestRestHandlers.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Runtime/Memory/MemoryManager.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
WebRequestRestClient::~WebRequestRestClient()
{
    // Inside a destructor the virtual call runs this class's own version, even for a derived
    // client.
    Cleanup();
}

void WebRequestRestClient::Cleanup()
{
    // Detaching comes before the release, so a notification still arriving from the request's
    // threads finds the handler closed and leaves the downloader alone.
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Detach();
    if (m_Request != nullptr)
        m_Request->Release();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    m_Request = nullptr;
    m_UploadHandler = nullptr;
    m_DownloadHandler = nullptr;
}

bool WebRequestRestClient::CreateRequest()
{
    Cleanup();
    // GetResponseCode takes a nonzero code as already fetched, and GetResponseHeaders a non-empty
    // map as already filled, so both are emptied or the new exchange would report the old answers.
    m_ResponseCode = 0;
    m_ResponseHeaders.Clear();
    m_Request = ZelkoWebRequest::Create();
    if (m_Request == nullptr)
        return false;
    if (m_Request->IsModifiable())
        m_Request->SetUrl(m_Url.c_str());
    if (m_Body != nullptr && m_BodySize != 0)
    {
        m_UploadHandler = ZELKO_NEW(WebRequestUploadHandler, kMemWebRequest)(m_Body, m_BodySize);
        // The content type is handed over when the handler is made; a SetHeader after the start
        // changes it only for the next request.
        m_UploadHandler->SetContentType(m_ContentType.c_str());
    }
    if (m_Downloader != nullptr)
        m_DownloadHandler = ZELKO_NEW(WebRequestDownloadHandler, kMemWebRequest)(m_Downloader);
    m_Request->SetUploadHandler(m_UploadHandler);
    m_Request->SetDownloadHandler(m_DownloadHandler);
    return true;
}

void WebRequestRestClient::Start(bool post)
{
    if (!CreateRequest())
        return;
    // Setting the method clears a custom one.
    if (m_Request->IsModifiable())
        m_Request->SetMethod(post ? kWebRequestMethodPost : kWebRequestMethodGet);
    Send();
}

void WebRequestRestClient::Get()
{
    Start(false);
}

void WebRequestRestClient::Post()
{
    Start(true);
}

void WebRequestRestClient::Send()
{
    if (m_Request == nullptr)
        return;
    if (m_Request->IsModifiable())
    {
        // A header the web request refuses is left out.
        for (const WebRequestRestHeaderMap::Header& header : m_RequestHeaders)
            m_Request->SetRequestHeader(header.name.c_str(), header.value.c_str());
    }
    m_Request->Begin();
}

bool WebRequestRestClient::IsDone()
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WebRequestRestClient::Abort()
{
    if (m_Request == nullptr)
        return;
    if (m_Request->IsExecuting())
        m_Request->Abort();
    Cleanup();
}

uint32_t WebRequestRestClient::GetResponseCode()
{
    // Zero means not known yet, so the request is asked again on each call until it gives another
    // value. A code once fetched outlives Abort and stays until the next start.
    if (m_Request == nullptr || m_ResponseCode != 0)
        return m_ResponseCode;
    m_ResponseCode = uint32_t(m_Request->GetResponseCode());
    return m_ResponseCode;
}

void WebRequestRestClient::SetHeader(const char* name, const char* value)
{
    if (strcmp(name, "Content-Type") == 0)
        m_ContentType = value;
    m_RequestHeaders.Set(name, value, true);
}

WebRequestRestHeaderMap& WebRequestRestClient::GetResponseHeaders()
{
    // A response without headers leaves the map empty, so its last response is then looked at
    // again on every call.
    if (m_ResponseHeaders.size() == 0 && IsDone())
    {
        if (const StatusHelper* response = m_Request->GetLastResponse())
        {
            for (const HeaderHelper::Header& header : response->GetResponseHeaders())
                m_ResponseHeaders.Set(header.name.c_str(), header.value.c_str(), true);
        }
    }
    return m_ResponseHeaders;
}
}
}
