#include "ScriptingAPI/ZelkoWebRequestModule/ZelkoWebRequestModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingAPI/ZelkoWebRequestModule/WebRequestUtils.h"
#include <cstring>
#include <string>

#define WEB_REQUEST_MODULE "ZelkoEngine.ZelkoWebRequestModule.dll"
#define NETWORKING "ZelkoEngine.Networking."

using namespace ZelkoEngine::Networking;

const char* const ZelkoWebRequest::kLocalBaseUrl = "http://localhost/";

namespace
{
typedef ManagedObject* Self;

ManagedInternalCall<void*()> s_Create(NETWORKING "ZelkoWebRequest::Create()");
ManagedInternalCall<void(Self)> s_Release(NETWORKING "ZelkoWebRequest::Release()");
ManagedInternalCall<void(Self)> s_Abort(NETWORKING "ZelkoWebRequest::Abort()");
ManagedInternalCall<ManagedObject*(Self)> s_BeginWebRequest(NETWORKING "ZelkoWebRequest::BeginWebRequest()");
ManagedInternalCall<int32_t(Self, int32_t)> s_SetMethod(NETWORKING "ZelkoWebRequest::SetMethod(ZelkoEngine.Networking.ZelkoWebRequest/ZelkoWebRequestMethod)");
ManagedInternalCall<int32_t(Self, ManagedObject*)> s_SetCustomMethod(NETWORKING "ZelkoWebRequest::SetCustomMethod(System.String)");
ManagedInternalCall<bool(Self)> s_IsModifiable(NETWORKING "ZelkoWebRequest::get_isModifiable()");
ManagedInternalCall<int32_t(Self)> s_GetError(NETWORKING "ZelkoWebRequest::GetError()");
ManagedInternalCall<ManagedObject*(int32_t)> s_GetWebErrorString(
    NETWORKING "ZelkoWebRequest::GetWebErrorString(ZelkoEngine.Networking.ZelkoWebRequest/ZelkoWebRequestError)");
ManagedInternalCall<bool(Self)> s_IsNetworkError(NETWORKING "ZelkoWebRequest::get_isNetworkError()");
ManagedInternalCall<bool(Self)> s_IsHttpError(NETWORKING "ZelkoWebRequest::get_isHttpError()");
ManagedInternalCall<ManagedObject*(Self)> s_GetUrl(NETWORKING "ZelkoWebRequest::GetUrl()");
ManagedInternalCall<int32_t(Self, ManagedObject*)> s_SetUrl(NETWORKING "ZelkoWebRequest::SetUrl(System.String)");
ManagedInternalCall<int64_t(Self)> s_ResponseCode(NETWORKING "ZelkoWebRequest::get_responseCode()");
ManagedInternalCall<bool(Self)> s_IsExecuting(NETWORKING "ZelkoWebRequest::IsExecuting()");
ManagedInternalCall<bool(Self)> s_IsDone(NETWORKING "ZelkoWebRequest::get_isDone()");
ManagedInternalCall<float(Self)> s_DownloadProgress(NETWORKING "ZelkoWebRequest::GetDownloadProgress()");
ManagedInternalCall<int32_t(Self, int32_t)> s_SetChunked(NETWORKING "ZelkoWebRequest::SetChunked(System.Boolean)");
ManagedInternalCall<int32_t(Self, ManagedObject*, ManagedObject*)> s_SetHeader(
    NETWORKING "ZelkoWebRequest::InternalSetRequestHeader(System.String,System.String)");
ManagedInternalCall<int32_t(Self, ManagedObject*)> s_SetUploadHandler(NETWORKING "ZelkoWebRequest::SetUploadHandler(ZelkoEngine.Networking.UploadHandler)");
ManagedInternalCall<int32_t(Self, ManagedObject*)> s_SetDownloadHandler(NETWORKING "ZelkoWebRequest::SetDownloadHandler(ZelkoEngine.Networking.DownloadHandler)");
ManagedInternalCall<void(Self)> s_ReleaseDownload(NETWORKING "DownloadHandler::Release()");
ManagedInternalCall<ManagedObject*(Self)> s_GetContentType(NETWORKING "DownloadHandler::GetContentType()");
ManagedInternalCall<ManagedObject*(ManagedObject*)> s_GetByteArray(NETWORKING "DownloadHandler::InternalGetByteArray(ZelkoEngine.Networking.DownloadHandler)");
ManagedInternalCall<void*(ManagedObject*)> s_CreateBuffer(NETWORKING "DownloadHandlerBuffer::Create(ZelkoEngine.Networking.DownloadHandlerBuffer)");
ManagedInternalCall<void(Self)> s_ReleaseUpload(NETWORKING "UploadHandler::Release()");
ManagedInternalCall<void*(ManagedObject*, ManagedObject*)> s_CreateRaw(NETWORKING "UploadHandlerRaw::Create(ZelkoEngine.Networking.UploadHandlerRaw,System.Byte[])");
ManagedInternalCall<void(Self, ManagedObject*)> s_SetContentType(NETWORKING "UploadHandlerRaw::InternalSetContentType(System.String)");
ManagedInternalCall<void(Self)> s_ReleaseCertificate(NETWORKING "CertificateHandler::Release()");

[[noreturn]] void RaiseInvalidOperation(const char* message)
{
    RaiseManagedExceptionByName("System", "InvalidOperationException", message);
}

[[noreturn]] void RaiseArgument(const char* message)
{
    RaiseManagedExceptionByName("System", "ArgumentException", message);
}

// The guarded-setter rule: a sent request refuses with the property's message, a native code
// raises its text.
template<class Set>
void Guarded(ZelkoWebRequest* request, const char* sentMessage, Set set)
{
    if (!s_IsModifiable(request))
        RaiseInvalidOperation(sentMessage);
    const int32_t code = set();
    if (code != 0)
        RaiseInvalidOperation(ManagedStringToUtf8(static_cast<ManagedString*>(s_GetWebErrorString(code))).c_str());
}

const ManagedMethod* FindOwnMethod(const ManagedClass& klass, const char* name)
{
    for (const ManagedMethod& method : klass.methods)
        if (std::strcmp(method.name, name) == 0)
            return &method;
    return nullptr;
}

// A handler's release drops its native reference once.
template<auto& Release, class T>
void ReleaseOnce(T* self)
{
    if (self->m_Ptr != nullptr)
    {
        Release(self);
        self->m_Ptr = nullptr;
    }
}

// A finalized object's release touches engine objects, so it runs on the main thread; a strong
// handle keeps the object until then.
template<class T>
void DisposeOnMainThread(void* handleValue)
{
    const uint32_t handle = uint32_t(uintptr_t(handleValue));
    T* self = static_cast<T*>(GetManagedGCHandleTarget(handle));
    try
    {
        self->Dispose();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        ErrorString(("A web request object could not be released: " + GetManagedExceptionMessage(thrown.GetException())).c_str());
    }
    FreeManagedGCHandle(handle);
}

template<class T>
void FinalizeOnMainThread(T* self)
{
    if (self->m_Ptr != nullptr)
        QueueManagedMainThreadWork(&DisposeOnMainThread<T>, reinterpret_cast<void*>(uintptr_t(NewManagedGCHandle(self))));
}

// The charset parameter of a content type, or empty; "charset" without "=" names none.
std::string CharsetOf(const std::string& contentType)
{
    std::string lower = contentType;
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    const size_t at = lower.find("charset");
    if (at == std::string::npos)
        return std::string();
    const size_t equals = contentType.find('=', at);
    if (equals == std::string::npos)
        return std::string();
    // Cut at the next parameter before the quotes are trimmed, or a quoted name followed by a
    // parameter would keep its closing quote.
    std::string name = contentType.substr(equals + 1);
    name = name.substr(0, name.find(';'));
    auto trim = [](std::string& text, const char* characters) {
        const size_t first = text.find_first_not_of(characters);
        text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(characters) - first + 1);
    };
    trim(name, " \t");
    trim(name, "\"'");
    trim(name, " \t");
    return name;
}
}

// ---- download handlers ----

ManagedArrayOf<uint8_t>* DownloadHandler::get_data()
{
    static const ManagedMethod* const getData = FindOwnMethod(s_ManagedClass, "GetData");
    return CallManagedVirtual<ManagedArrayOf<uint8_t>*>(this, getData);
}

ManagedString* DownloadHandler::get_text()
{
    static const ManagedMethod* const getText = FindOwnMethod(s_ManagedClass, "GetText");
    return CallManagedVirtual<ManagedString*>(this, getText);
}

ManagedString* DownloadHandler::GetText()
{
    ManagedArrayOf<uint8_t>* bytes = get_data();
    if (bytes == nullptr || bytes->length == 0)
        return NewManagedStringFromUtf8(std::string());
    System::Text::Encoding* encoding = System::Text::Encoding::get_UTF8();
    const std::string charset = CharsetOf(ManagedStringToUtf8(static_cast<ManagedString*>(s_GetContentType(this))));
    if (!charset.empty())
    {
        try
        {
            encoding = System::Text::Encoding::GetEncoding(NewManagedStringFromUtf8(charset));
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            WarningString(("Unsupported charset \"" + charset + "\" in the response's content type, decoded as UTF-8 instead: " +
                           GetManagedExceptionMessage(thrown.GetException()))
                              .c_str());
        }
    }
    return encoding->GetString(bytes);
}

bool DownloadHandler::ReceiveData(ManagedArrayOf<uint8_t>*, int32_t)
{
    return true;
}

void DownloadHandler::ReceiveContentLength(int32_t)
{
}

void DownloadHandler::Dispose()
{
    ReleaseOnce<s_ReleaseDownload>(this);
}

void DownloadHandler::Finalize()
{
    FinalizeOnMainThread(this);
}

void DownloadHandlerBuffer::Ctor()
{
    m_Ptr = s_CreateBuffer(this);
}

DownloadHandlerBuffer* DownloadHandlerBuffer::New()
{
    auto* handler = static_cast<DownloadHandlerBuffer*>(AllocateManagedObject(&s_ManagedClass));
    handler->Ctor();
    return handler;
}

ManagedArrayOf<uint8_t>* DownloadHandlerBuffer::GetData()
{
    return static_cast<ManagedArrayOf<uint8_t>*>(s_GetByteArray(this));
}

ManagedArrayOf<uint8_t>* DownloadHandlerBuffer::GetContent(ZelkoWebRequest* request)
{
    return static_cast<ManagedArrayOf<uint8_t>*>(s_GetByteArray(ManagedNonNull(request)->m_DownloadHandler));
}

// ---- upload handlers ----

void UploadHandler::set_contentType(ManagedString* value)
{
    static const ManagedMethod* const setContentType = FindOwnMethod(s_ManagedClass, "SetContentType");
    CallManagedVirtual<void>(this, setContentType, value);
}

void UploadHandler::Dispose()
{
    ReleaseOnce<s_ReleaseUpload>(this);
}

void UploadHandler::Finalize()
{
    FinalizeOnMainThread(this);
}

void UploadHandlerRaw::Ctor(ManagedArrayOf<uint8_t>* data)
{
    if (data != nullptr && data->length == 0)
        RaiseArgument("Cannot make an upload handler of an empty array; give no data to send an empty body");
    m_Ptr = s_CreateRaw(this, data);
}

UploadHandlerRaw* UploadHandlerRaw::New(ManagedArrayOf<uint8_t>* data)
{
    auto* handler = static_cast<UploadHandlerRaw*>(AllocateManagedObject(&s_ManagedClass));
    handler->Ctor(data);
    return handler;
}

void UploadHandlerRaw::SetContentType(ManagedString* contentType)
{
    s_SetContentType(this, contentType);
}

// ---- certificate handlers ----

bool CertificateHandler::ValidateCertificateNative(ManagedArrayOf<uint8_t>* certificateData)
{
    // Through the class record's table, so a deriving handler's check runs.
    static const ManagedMethod* const validate = FindOwnMethod(s_ManagedClass, "ValidateCertificate");
    return CallManagedVirtual<bool>(this, validate, certificateData);
}

void CertificateHandler::Dispose()
{
    ReleaseOnce<s_ReleaseCertificate>(this);
}

void CertificateHandler::Finalize()
{
    FinalizeOnMainThread(this);
}

// ---- the request ----

void ZelkoWebRequest::Ctor(ManagedString* url, ManagedString* method)
{
    m_Ptr = s_Create();
    m_DisposesCertificateHandler = true;
    m_DisposesDownloadHandler = true;
    m_DisposesUploadHandler = true;
    set_url(url);
    set_method(method);
}

ZelkoWebRequest* ZelkoWebRequest::New(ManagedString* url, ManagedString* method)
{
    auto* request = static_cast<ZelkoWebRequest*>(AllocateManagedObject(&s_ManagedClass));
    request->Ctor(url, method);
    return request;
}

ManagedString* ZelkoWebRequest::get_url()
{
    return static_cast<ManagedString*>(s_GetUrl(this));
}

void ZelkoWebRequest::set_url(ManagedString* value)
{
    ManagedString* url = ZelkoEngineInternal::WebRequestUtils::MakeInitialUrl(value, NewManagedStringFromUtf8(kLocalBaseUrl));
    Guarded(this, "The URL cannot be changed once the request has been sent", [&] { return s_SetUrl(this, url); });
}

void ZelkoWebRequest::set_method(ManagedString* value)
{
    if (value == nullptr || value->length == 0)
        RaiseArgument("A request's method cannot be empty");
    ManagedString* upper = System::StringOperations::ToUpperInvariant(value);
    const std::string name = ManagedStringToUtf8(upper);
    static const char* const kKinds[] = {"GET", "POST", "PUT", "HEAD"};
    for (int32_t kind = 0; kind < 4; ++kind)
    {
        if (name == kKinds[kind])
        {
            Guarded(this, "The method cannot be changed once the request has been sent", [&] { return s_SetMethod(this, kind); });
            return;
        }
    }
    Guarded(this, "The method cannot be changed once the request has been sent", [&] { return s_SetCustomMethod(this, upper); });
}

void ZelkoWebRequest::set_chunkedTransfer(bool value)
{
    Guarded(this, "Chunked transfer cannot be changed once the request has been sent", [&] { return s_SetChunked(this, value ? 1 : 0); });
}

void ZelkoWebRequest::SetRequestHeader(ManagedString* name, ManagedString* value)
{
    if (name == nullptr || name->length == 0)
        RaiseArgument("A request header needs a name");
    if (value == nullptr)
        RaiseArgument("A request header needs a value");
    Guarded(this, "Request headers cannot be set once the request has been sent", [&] { return s_SetHeader(this, name, value); });
}

void ZelkoWebRequest::set_uploadHandler(UploadHandler* value)
{
    Guarded(this, "The upload handler cannot be changed once the request has been sent", [&] { return s_SetUploadHandler(this, value); });
    m_UploadHandler = value;
}

void ZelkoWebRequest::set_downloadHandler(DownloadHandler* value)
{
    Guarded(this, "The download handler cannot be changed once the request has been sent", [&] { return s_SetDownloadHandler(this, value); });
    m_DownloadHandler = value;
}

ZelkoWebRequestAsyncOperation* ZelkoWebRequest::Send()
{
    auto* operation = static_cast<ZelkoWebRequestAsyncOperation*>(s_BeginWebRequest(this));
    if (operation != nullptr)
        operation->m_WebRequest = this;
    return operation;
}

void ZelkoWebRequest::Abort()
{
    s_Abort(this);
}

bool ZelkoWebRequest::get_isDone()
{
    return s_IsDone(this);
}

bool ZelkoWebRequest::get_isNetworkError()
{
    return s_IsNetworkError(this);
}

bool ZelkoWebRequest::get_isHttpError()
{
    return s_IsHttpError(this);
}

bool ZelkoWebRequest::get_isModifiable()
{
    return s_IsModifiable(this);
}

int64_t ZelkoWebRequest::get_responseCode()
{
    return s_ResponseCode(this);
}

float ZelkoWebRequest::get_downloadProgress()
{
    return s_IsExecuting(this) || s_IsDone(this) ? s_DownloadProgress(this) : -1.0f;
}

ManagedString* ZelkoWebRequest::get_error()
{
    if (!s_IsNetworkError(this) && !s_IsHttpError(this))
        return nullptr;
    return static_cast<ManagedString*>(s_GetWebErrorString(s_GetError(this)));
}

void ZelkoWebRequest::Dispose()
{
    if (m_DisposesDownloadHandler && m_DownloadHandler != nullptr)
        m_DownloadHandler->Dispose();
    if (m_DisposesUploadHandler && m_UploadHandler != nullptr)
        m_UploadHandler->Dispose();
    if (m_DisposesCertificateHandler && m_CertificateHandler != nullptr)
        m_CertificateHandler->Dispose();
    if (m_Ptr != nullptr)
    {
        s_Abort(this);
        s_Release(this);
        m_Ptr = nullptr;
    }
    SuppressManagedFinalizer(this);
}

void ZelkoWebRequest::Finalize()
{
    FinalizeOnMainThread(this);
}

ZELKO_BEGIN_MANAGED_CLASS(DownloadHandler, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "DownloadHandler", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldFamily)
    ZELKO_VIRTUAL_METHOD(GetData, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(GetText, kManagedMethodFamily)
    ZELKO_METHOD(get_data, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_text, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ReceiveData, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(CompleteContent, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(GetProgress, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(ReceiveContentLength, kManagedMethodFamily)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DownloadHandlerBuffer, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "DownloadHandlerBuffer", DownloadHandler)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(GetData, kManagedMethodFamily)
    ZELKO_METHOD(GetContent, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(UploadHandler, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "UploadHandler", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldFamily)
    ZELKO_VIRTUAL_METHOD(SetContentType, kManagedMethodFamily)
    ZELKO_METHOD(set_contentType, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(UploadHandlerRaw, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "UploadHandlerRaw", UploadHandler)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(SetContentType, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CertificateHandler, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "CertificateHandler", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldFamily)
    ZELKO_VIRTUAL_METHOD(ValidateCertificate, kManagedMethodFamily)
    ZELKO_METHOD(ValidateCertificateNative, kManagedMethodPrivate)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoWebRequestAsyncOperation, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "ZelkoWebRequestAsyncOperation", ZelkoEngine::AsyncOperation)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_WebRequest, kManagedFieldPrivate)
    ZELKO_METHOD(get_webRequest, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_webRequest, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoWebRequest, WEB_REQUEST_MODULE, "ZelkoEngine.Networking", "ZelkoWebRequest", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_FIELD(m_DownloadHandler, kManagedFieldPrivate)
    ZELKO_FIELD(m_UploadHandler, kManagedFieldPrivate)
    ZELKO_FIELD(m_CertificateHandler, kManagedFieldPrivate)
    ZELKO_FIELD(m_DisposesCertificateHandler, kManagedFieldPrivate)
    ZELKO_FIELD(m_DisposesDownloadHandler, kManagedFieldPrivate)
    ZELKO_FIELD(m_DisposesUploadHandler, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_url, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_url, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_method, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_chunkedTransfer, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SetRequestHeader, kManagedMethodPublic)
    ZELKO_METHOD(get_uploadHandler, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_uploadHandler, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_downloadHandler, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_downloadHandler, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_certificateHandler, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_disposeCertificateHandlerOnDispose, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_disposeCertificateHandlerOnDispose, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_disposeDownloadHandlerOnDispose, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_disposeDownloadHandlerOnDispose, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_disposeUploadHandlerOnDispose, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_disposeUploadHandlerOnDispose, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Send, kManagedMethodPublic)
    ZELKO_METHOD(Abort, kManagedMethodPublic)
    ZELKO_METHOD(get_isDone, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_isNetworkError, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_isHttpError, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_isModifiable, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_responseCode, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_downloadProgress, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_error, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()
