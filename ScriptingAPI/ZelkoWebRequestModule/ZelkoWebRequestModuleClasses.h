#pragma once
// The managed web request API of "ZelkoEngine.ZelkoWebRequestModule.dll": a request over one
// native request, its download, upload and certificate handlers, and the operation a sent request
// hands back. Each holds its native object's address in its first field (0 once released) and
// reaches it through the module's internal calls. A request is changed only before it is sent:
// afterwards every setter raises InvalidOperationException with that property's message, and a
// native error code raises its text. The engine calls the handlers' methods by name. Main thread,
// except the certificate check (the shell's delivery thread, attached).
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
namespace Networking
{
    struct ZelkoWebRequest;

    // The base of download handlers: no data of its own; the text decodes the data with the
    // response's charset (UTF-8 without one, or for a name the class library does not know, which
    // is warned of). Script-side handlers override the engine-called methods.
    struct DownloadHandler : ManagedObject
    {
        void* m_Ptr;

        ManagedArrayOf<uint8_t>* GetData() { return nullptr; }
        ManagedString* GetText();
        ManagedString* get_text();
        ManagedArrayOf<uint8_t>* get_data();
        bool ReceiveData(ManagedArrayOf<uint8_t>* data, int32_t dataLength);
        void CompleteContent() {}
        float GetProgress() { return 0.0f; }
        void ReceiveContentLength(int32_t contentLength);
        void Dispose();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(DownloadHandler, m_Ptr) == 16, "the native address is the first field");

    // Keeps the whole body in memory; its data is a copy of it.
    struct DownloadHandlerBuffer : DownloadHandler
    {
        void Ctor();
        static DownloadHandlerBuffer* New();
        ManagedArrayOf<uint8_t>* GetData();
        // The body of a request's buffer handler.
        static ManagedArrayOf<uint8_t>* GetContent(ZelkoWebRequest* request);
        ZELKO_MANAGED_CLASS();
    };

    struct UploadHandler : ManagedObject
    {
        void* m_Ptr;

        void SetContentType(ManagedString*) {}
        void set_contentType(ManagedString* value);
        void Dispose();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(UploadHandler, m_Ptr) == 16, "the native address is the first field");

    // Sends a copy of its bytes; no bytes sends an empty body, an empty array is refused.
    struct UploadHandlerRaw : UploadHandler
    {
        void Ctor(ManagedArrayOf<uint8_t>* data);
        static UploadHandlerRaw* New(ManagedArrayOf<uint8_t>* data);
        void SetContentType(ManagedString* contentType);
        ZELKO_MANAGED_CLASS();
    };

    // The base of script-side certificate checks: ValidateCertificateNative asks the overridable
    // ValidateCertificate, which refuses by default.
    struct CertificateHandler : ManagedObject
    {
        void* m_Ptr;

        bool ValidateCertificate(ManagedArrayOf<uint8_t>*) { return false; }
        bool ValidateCertificateNative(ManagedArrayOf<uint8_t>* certificateData);
        void Dispose();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(CertificateHandler, m_Ptr) == 16, "the native address is the first field");

    // Made by the engine without a constructor when a request is sent.
    struct ZelkoWebRequestAsyncOperation : AsyncOperation
    {
        ZelkoWebRequest* m_WebRequest;

        ZelkoWebRequest* get_webRequest() { return m_WebRequest; }
        void set_webRequest(ZelkoWebRequest* value) { m_WebRequest = value; }
        ZELKO_MANAGED_CLASS();
    };

    struct ZelkoWebRequest : ManagedObject
    {
        // The URL a target without a scheme or host is made absolute against.
        static const char* const kLocalBaseUrl;

        void* m_Ptr;
        DownloadHandler* m_DownloadHandler;
        UploadHandler* m_UploadHandler;
        CertificateHandler* m_CertificateHandler;
        bool m_DisposesCertificateHandler;
        bool m_DisposesDownloadHandler;
        bool m_DisposesUploadHandler;

        void Ctor(ManagedString* url, ManagedString* method);
        static ZelkoWebRequest* New(ManagedString* url, ManagedString* method);

        ManagedString* get_url();
        void set_url(ManagedString* value);
        // Upper-cased; "GET", "POST", "PUT" and "HEAD" go by kind, any other as a custom method.
        void set_method(ManagedString* value);
        void set_chunkedTransfer(bool value);
        void SetRequestHeader(ManagedString* name, ManagedString* value);
        UploadHandler* get_uploadHandler() { return m_UploadHandler; }
        void set_uploadHandler(UploadHandler* value);
        DownloadHandler* get_downloadHandler() { return m_DownloadHandler; }
        void set_downloadHandler(DownloadHandler* value);
        CertificateHandler* get_certificateHandler() { return m_CertificateHandler; }
        bool get_disposeCertificateHandlerOnDispose() { return m_DisposesCertificateHandler; }
        void set_disposeCertificateHandlerOnDispose(bool value) { m_DisposesCertificateHandler = value; }
        bool get_disposeDownloadHandlerOnDispose() { return m_DisposesDownloadHandler; }
        void set_disposeDownloadHandlerOnDispose(bool value) { m_DisposesDownloadHandler = value; }
        bool get_disposeUploadHandlerOnDispose() { return m_DisposesUploadHandler; }
        void set_disposeUploadHandlerOnDispose(bool value) { m_DisposesUploadHandler = value; }

        // Starts the request; null when it was aborted before.
        ZelkoWebRequestAsyncOperation* Send();
        void Abort();
        bool get_isDone();
        bool get_isNetworkError();
        bool get_isHttpError();
        bool get_isModifiable();
        int64_t get_responseCode();
        // -1 before the request is sent.
        float get_downloadProgress();
        // The error's text after a network or HTTP error, else null.
        ManagedString* get_error();
        void Dispose();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(ZelkoWebRequest, m_Ptr) == 16, "the native address is the first field");
}
}
