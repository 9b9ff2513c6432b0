#include "Modules/ZelkoWebRequest/Public/TransportiPhone.h"
#include "Runtime/Interfaces/TLSInterface.h"
#include "Modules/ZelkoWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/ZelkoWebRequest/Public/HeaderDictionary.h"
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include <algorithm>
#include <vector>

TransportiPhone::TransportiPhone(const WebConnectionFunctions& functions) : m_Functions(functions)
{
}

TransportiPhone::~TransportiPhone()
{
    Cleanup();
}

void TransportiPhone::Cleanup()
{
    void* connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionLock);
        connection = m_Connection;
        m_Connection = nullptr;
    }
    if (connection != nullptr)
        m_Functions.destroy(connection);
}

void TransportiPhone::Stop()
{
    std::lock_guard<std::mutex> lock(m_ConnectionLock);
    if (m_Connection != nullptr)
        m_Functions.cancel(m_Connection);
}

ZelkoWebRequestError TransportiPhone::GetResult() const
{
    return GetResponseCode() >= 400 ? kWebErrorGenericHttpError : GetError();
}

int64_t TransportiPhone::GetResponseCode() const
{
    return m_Response != nullptr ? m_Response->GetStatusCode() : 0;
}

const char* TransportiPhone::MethodText(uint32_t method, const core::string& customMethod)
{
    switch (method)
    {
        case kWebRequestMethodGet: return "GET";
        case kWebRequestMethodPost: return "POST";
        case kWebRequestMethodPut: return "PUT";
        case kWebRequestMethodHead: return "HEAD";
        case kWebRequestMethodCustom: return customMethod.c_str();
        default: return "unknown";
    }
}

ZelkoWebRequestError TransportiPhone::Send(const TransportRequest& request)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    // The connection of an earlier hop goes first: a redirect's connection may still be delivering
    // its body, which must reach neither this hop's response nor its handler.
    Cleanup();
    m_Request = request.request;
    m_StartTime = GetTimeSinceStartup();
    m_TimeoutSeconds = double(request.timeout) / 1000.0;

    HeaderDictionary headers;
    if (request.requestHeaders != nullptr)
        for (const HeaderHelper::Header& header : *request.requestHeaders)
            headers.Set(header.name.c_str(), header.value.c_str());

    m_UploadHandler = request.uploadHandler;
    m_DownloadHandler = request.downloadHandler;
    m_Response = request.response;
    m_CertificateHandler = request.certificateHandler;

    // The body: none, streamed in pieces (chunked), or read whole here.
    std::vector<uint8_t> body;
    uint32_t length = 0;
    if (m_UploadHandler != nullptr)
    {
        const uint64_t remaining = m_UploadHandler->GetRemaining();
        length = uint32_t(std::min<uint64_t>(remaining, UINT32_MAX));
        if (!request.chunked)
        {
            body.resize(length);
            size_t filled = 0;
            while (filled < body.size())
            {
                const uint64_t read = m_UploadHandler->Read(body.data() + filled, 1, body.size() - filled);
                if (read == UINT32_MAX)
                    return kWebErrorAborted;
                if (read == 0)
                    break;
                filled += size_t(std::min<uint64_t>(read, body.size() - filled));
            }
            body.resize(filled);
            length = uint32_t(filled);
        }
    }
    const uint64_t timeoutSeconds = request.timeout == UINT64_MAX ? UINT64_MAX : request.timeout / 1000;

    m_ContinuationPending.store(true, std::memory_order_release);
    void* connection = m_Functions.create(ToUserData(this), MethodText(request.method, request.customMethod), &headers, request.url.c_str());
    {
        std::lock_guard<std::mutex> lock(m_ConnectionLock);
        m_Connection = connection;
        // An abort that came while no connection existed still ends this hop.
        if (m_Aborted.load(std::memory_order_acquire))
        {
            m_ContinuationPending.store(false, std::memory_order_release);
            return kWebErrorAborted;
        }
        m_Functions.send(connection, body.empty() ? nullptr : body.data(), length, timeoutSeconds, m_CertificateHandler != nullptr);
    }
    return kWebErrorOK;
}

void TransportiPhone::Cancel(ZelkoWebRequestError code)
{
    const bool wasAborted = m_Aborted.exchange(true, std::memory_order_acq_rel);
    m_Error.store(int32_t(code), std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_ConnectionLock);
        if (wasAborted || m_Connection == nullptr)
            return;
        m_Functions.cancel(m_Connection);
    }
    ContinueRequest();
}

void TransportiPhone::ContinueRequest()
{
    // The resume runs as a job of its own: the connection's callbacks hold the connection's
    // delegate lock, and the request's steps hold the step lock while they destroy the connection,
    // so resuming from inside a callback would take the two locks in the other order.
    if (m_ContinuationPending.exchange(false, std::memory_order_acq_rel) && m_Request != nullptr)
    {
        m_ResumeCode.store(int32_t(GetError()), std::memory_order_release);
        GetBackgroundJobQueue()->ScheduleJob(&TransportiPhone::ResumeRequestJob, this);
    }
}

void TransportiPhone::ResumeRequestJob(void* userData)
{
    // The paused chain keeps the request, and with it this transport, alive until this resume;
    // the steps it runs may end the request, so the transport is not read after.
    TransportiPhone* transport = static_cast<TransportiPhone*>(userData);
    transport->m_Request->ResumeRequestInJob(ZelkoWebRequestError(transport->m_ResumeCode.load(std::memory_order_acquire)));
}

bool TransportiPhone::TimedOut()
{
    if (m_TimeoutSeconds <= 0.0 || GetTimeSinceStartup() - m_StartTime < m_TimeoutSeconds)
        return false;
    Cancel(kWebErrorTimeout);
    return true;
}

void TransportiPhone::OnStatus(int32_t status)
{
    if (m_Response != nullptr)
        m_Response->SetStatusCode(status);
    if (status >= 400)
        m_Error.store(kWebErrorGenericHttpError, std::memory_order_release);
}

void TransportiPhone::OnError(int32_t platformCode)
{
    m_Error.store(int32_t(MapConnectionError(platformCode)), std::memory_order_release);
}

void TransportiPhone::OnResponseHeader(const char* name, const char* value)
{
    if (m_Response != nullptr && name != nullptr)
        m_Response->GetResponseHeaders().Set(name, value != nullptr ? value : "", false);
}

void TransportiPhone::OnHeadersReceived(int32_t expectedLength)
{
    if (m_DownloadHandler != nullptr && m_Response != nullptr)
        m_DownloadHandler->OnHeadersReceived(m_Response->GetResponseHeaders());
    // The shell stops a connection whose redirect names its target, so the request may follow it
    // now; any other answer, a redirect without a target too, is delivered to its end first (the
    // request must not read this hop's response while the shell still writes it).
    if (IsRedirectStatusCode(GetResponseCode()) && m_Response != nullptr &&
        GetHeaderValue(m_Response->GetResponseHeaders(), "Location") != nullptr)
    {
        ContinueRequest();
        return;
    }
    if (expectedLength > 0 && m_DownloadHandler != nullptr)
        m_DownloadHandler->ReceiveContentLength(uint64_t(expectedLength));
}

void TransportiPhone::OnData(const void* bytes, int32_t length, int32_t expectedLength)
{
    if (m_Aborted.load(std::memory_order_acquire) || TimedOut())
        return;
    // A redirect's body is dropped.
    if (IsRedirectStatusCode(GetResponseCode()))
        return;
    if (m_DownloadHandler == nullptr || bytes == nullptr || length <= 0)
        return;
    if (expectedLength > 0)
        m_DownloadHandler->ReceiveContentLength(uint64_t(expectedLength));
    m_DownloadHandler->ReceiveData(static_cast<const uint8_t*>(bytes), uint64_t(length));
}

void TransportiPhone::OnFinished()
{
    m_DownloadHandler = nullptr;
    ContinueRequest();
}

void TransportiPhone::OnUploadProgress(int64_t totalBytesSent, int64_t)
{
    if (TimedOut())
        return;
    if (m_UploadHandler != nullptr && totalBytesSent > 0)
        m_UploadHandler->OnBytesSent(uint64_t(totalBytesSent));
}

int TransportiPhone::OnValidateCertificate(const void* certificate, int32_t length)
{
    if (m_CertificateHandler == nullptr || certificate == nullptr || length <= 0)
        return 0;
    TlsErrorState state = GetTlsInterface()->CreateErrorState();
    TlsCertificateList* list = tls::ParseCertificateListDer(static_cast<const uint8_t*>(certificate), size_t(length), &state);
    if (list == nullptr || state.code != 0)
    {
        if (list != nullptr)
            tls::FreeCertificateList(list);
        return 0;
    }
    const TlsCertificateListRef chain = tls::GetCertificateListRef(list, &state);
    const int32_t answer = state.code == 0 ? m_CertificateHandler->ValidateCertificate(chain) : 0;
    tls::FreeCertificateList(list);
    return answer;
}

const void* TransportiPhone::OnReadUploadData(uint32_t* size)
{
    if (size == nullptr)
        return nullptr;
    if (m_UploadHandler == nullptr)
    {
        *size = 0;
        return nullptr;
    }
    uint64_t available = *size;
    const uint8_t* data = m_UploadHandler->PeekData(available);
    *size = uint32_t(std::min<uint64_t>(available, *size));
    return *size == 0 ? nullptr : data;
}

void TransportiPhone::OnUploadAdvance(uint32_t count)
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Advance(count);
}
