#pragma once
// What moves one transfer of a web request: the request the transport is handed for one hop,
// the transports' common operations, and the rules they share (which URLs the local file
// transport serves, how the shell's connection errors read as request errors). A transport is
// made by its request when the request is prepared and serves every hop; Send runs on the
// request's job worker, Abort may come from any thread.
#include <cstdint>
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestError.h"
#include "Runtime/Utilities/CoreString.h"

class CertificateHandler;
class DownloadHandler;
class HeaderHelper;
class StatusHelper;
class UploadHandler;
class ZelkoWebRequest;

enum ZelkoWebRequestMethod : uint32_t
{
    kWebRequestMethodGet = 0,
    kWebRequestMethodPost = 1,
    kWebRequestMethodPut = 2,
    kWebRequestMethodHead = 3,
    kWebRequestMethodCustom = 4,
};

// One hop, valid during Send.
struct TransportRequest
{
    core::string url;
    // Milliseconds; 0 for none.
    uint64_t timeout = 0;
    uint32_t method = kWebRequestMethodGet;
    core::string customMethod;
    bool chunked = false;
    const HeaderHelper* requestHeaders = nullptr;
    // Null when no body goes on this hop.
    UploadHandler* uploadHandler = nullptr;
    DownloadHandler* downloadHandler = nullptr;
    // Receives this hop's status and headers.
    StatusHelper* response = nullptr;
    CertificateHandler* certificateHandler = nullptr;
    ZelkoWebRequest* request = nullptr;
};

class ZelkoWebRequestTransport
{
public:
    ZelkoWebRequestTransport() = default;
    ZelkoWebRequestTransport(const ZelkoWebRequestTransport&) = delete;
    ZelkoWebRequestTransport& operator=(const ZelkoWebRequestTransport&) = delete;

    // The operations in the order of the transport's table.
    virtual ~ZelkoWebRequestTransport() = default;
    virtual void Abort() = 0;
    virtual void Cleanup() = 0;
    virtual void Stop() = 0;
    virtual ZelkoWebRequestError GetError() const = 0;
    virtual ZelkoWebRequestError Send(const TransportRequest& request) = 0;
    virtual ZelkoWebRequestError GetResult() const = 0;
    virtual int64_t GetResponseCode() const = 0;
    // A synchronous transport has finished its hop when Send returns; an asynchronous one resumes
    // its request (ZelkoWebRequest::ResumeRequest) from its own thread.
    virtual bool IsSynchronous() const = 0;
};

// "file://" followed by a path ("file:///…", not four slashes) or by the host "localhost" or
// "127.0.0.1"; letter case is ignored. Null is not local.
bool IsLocalFileURL(const char* url);
// The path of a file URL: "file://" and a "localhost" or "127.0.0.1" after it dropped (letter case
// ignored); any other text unchanged.
core::string FileURLToPath(const char* url);

// A URL-loading error code of the shell's connections as the request's error; 2 for a code
// without its own meaning.
ZelkoWebRequestError MapConnectionError(int32_t platformCode);
