// The internal calls of the managed web request, its download and upload handlers and the
// certificate handler. Each managed object keeps its native object's address in its first field
// and holds one reference on it from its creation call to its Release; an instance call on an
// object without one raises ArgumentNullException for "_zelko_self". Setters answer error codes
// (31 once the request was sent). Main thread.
#include "Modules/ZelkoWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// The native handler a managed handler argument stands for; null for a null or released one.
template<class T>
T* NativeOf(ScriptingObjectPtr handler)
{
    // The first field of the managed object is read as a T*, with no conversion, so T must be the
    // exact type the creation call stored: the handler base class, not the derived one.
    return handler != SCRIPTING_NULL ? *reinterpret_cast<T**>(UnboxScriptingObject(handler)) : nullptr;
}

// The setters take c_str() of this temporary inside the call expression. It lives until that
// statement ends, so the pointer is valid during the native call and dangles afterwards.
core::string Utf8(ScriptingStringPtr text)
{
    return ScriptingStringToUtf8(text);
}

// Hands over the length with the pointer instead of leaving the end of the text to a terminator.
ScriptingStringPtr ManagedText(const core::string& text)
{
    return CreateScriptingStringWithLength(text.c_str(), text.length());
}

// Keeps the missing-object check in one place: the request calls below use the returned reference
// without a null test of their own.
ZelkoWebRequest& Request(ScriptingObjectPtr self)
{
    return GetNativeRecordSelf<ZelkoWebRequest>(self);
}

// Takes no managed object, unlike the handler creations below. The returned address is what the
// managed request stores and later passes back through self.
void* ZelkoWebRequest_Create()
{
    return ZelkoWebRequest::Create();
}

// Gives back the reference held since creation. It may be the last one, so the native request must
// not be used through this object afterwards.
void ZelkoWebRequest_Release(ScriptingObjectPtr self)
{
    Request(self).Release();
}

ScriptingObjectPtr ZelkoWebRequest_BeginWebRequest(ScriptingObjectPtr self)
{
    // BeginWebRequest reports failure through this out value, which must start as null because the
    // test below reads it whether or not it was written.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr operation = Request(self).BeginWebRequest(&exception);
    // Raised here, once the native call has returned, rather than from inside it.
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return operation;
}

void ZelkoWebRequest_Abort(ScriptingObjectPtr self)
{
    Request(self).Abort();
}

int32_t ZelkoWebRequest_SetMethod(ScriptingObjectPtr self, int32_t method)
{
    // The cast does no range check, so the managed method numbers and ZelkoWebRequestMethod have
    // to agree value for value.
    return int32_t(Request(self).SetMethod(ZelkoWebRequestMethod(method)));
}

int32_t ZelkoWebRequest_SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    // Fetching the request in a statement of its own makes the self check run before the text is
    // converted, so no converted string is alive if that check raises.
    ZelkoWebRequest& request = Request(self);
    return int32_t(request.SetCustomMethod(Utf8(method).c_str()));
}

int32_t ZelkoWebRequest_GetError(ScriptingObjectPtr self)
{
    return int32_t(Request(self).GetError());
}

ScriptingStringPtr ZelkoWebRequest_GetUrl(ScriptingObjectPtr self)
{
    return ManagedText(Request(self).GetUrl());
}

int32_t ZelkoWebRequest_SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    ZelkoWebRequest& request = Request(self);
    return int32_t(request.SetUrl(Utf8(url).c_str()));
}

// The get_ prefix is the name C# gives a property's getter. It has to stay in the function name
// because the registration at the end of the file uses the same name.
int64_t ZelkoWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return Request(self).GetResponseCode();
}

bool ZelkoWebRequest_IsExecuting(ScriptingObjectPtr self)
{
    return Request(self).IsExecuting();
}

bool ZelkoWebRequest_get_isModifiable(ScriptingObjectPtr self)
{
    return Request(self).IsModifiable();
}

bool ZelkoWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return Request(self).IsDone();
}

bool ZelkoWebRequest_get_isNetworkError(ScriptingObjectPtr self)
{
    return Request(self).IsNetworkError();
}

bool ZelkoWebRequest_get_isHttpError(ScriptingObjectPtr self)
{
    return Request(self).IsHttpError();
}

float ZelkoWebRequest_GetDownloadProgress(ScriptingObjectPtr self)
{
    return Request(self).GetDownloadProgress();
}

// Managed bools arrive as 32-bit integers.
int32_t ZelkoWebRequest_SetChunked(ScriptingObjectPtr self, int32_t chunked)
{
    // Any non-zero value counts as true: 2 turns chunked on just as 1 does.
    return int32_t(Request(self).SetChunked(chunked != 0));
}

int32_t ZelkoWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingStringPtr value)
{
    ZelkoWebRequest& request = Request(self);
    // Both converted strings live until SetRequestHeader has returned, so neither pointer dangles
    // while the other argument is being made.
    return int32_t(request.SetRequestHeader(Utf8(name).c_str(), Utf8(value).c_str()));
}

int32_t ZelkoWebRequest_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    ZelkoWebRequest& request = Request(self);
    // A null or released handler reaches SetUploadHandler as a null pointer instead of raising; it
    // is the request itself that must be present.
    return int32_t(request.SetUploadHandler(NativeOf<UploadHandler>(handler)));
}

int32_t ZelkoWebRequest_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    ZelkoWebRequest& request = Request(self);
    // Reads the stored address as a DownloadHandler*, which matches what
    // DownloadHandlerBuffer_Create returns.
    return int32_t(request.SetDownloadHandler(NativeOf<DownloadHandler>(handler)));
}

void* DownloadHandlerBuffer_Create(ScriptingObjectPtr handler)
{
    // The cast to the base class must come before the conversion to void*. Later calls read the
    // address back as a DownloadHandler*, and a derived object's address need not equal that of
    // its base part.
    return static_cast<DownloadHandler*>(DownloadHandlerBuffer::Create(handler));
}

// Serves whichever download handler the managed object holds, since the stored address is that of
// the base class.
void DownloadHandler_Release(ScriptingObjectPtr self)
{
    GetNativeRecordSelf<DownloadHandler>(self).Release();
}

ScriptingStringPtr DownloadHandler_GetContentType(ScriptingObjectPtr self)
{
    return ManagedText(GetNativeRecordSelf<DownloadHandler>(self).GetContentType());
}

ScriptingArrayPtr DownloadHandler_InternalGetByteArray(ScriptingObjectPtr handler)
{
    ScriptingExceptionPtr exception = nullptr;
    // The handler goes through NativeOf, not the self check, so a released one arrives as a null
    // pointer and InternalGetByteArray gets to answer for it through exception.
    ScriptingArrayPtr bytes = InternalGetByteArray(NativeOf<DownloadHandler>(handler), &exception);
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return bytes;
}

void* UploadHandlerRaw_Create(ScriptingObjectPtr handler, ScriptingArrayPtr data)
{
    // A null array is treated like an empty one, with length 0.
    const int32_t length = data != nullptr ? GetScriptingArrayLength(data) : 0;
    // The element address is asked for only when element 0 exists; 1 is the element size in bytes.
    // An array of 5 bytes gives its first byte's address and length 5, while a null or empty one
    // gives a null pointer and 0.
    const uint8_t* bytes = length > 0 ? static_cast<const uint8_t*>(GetScriptingArrayElementPtr(data, 0, 1)) : nullptr;
    // The bytes pointer leads into the managed array's own storage. As with the download handler,
    // the base-class address is what gets returned, for the calls that read it as an
    // UploadHandler*.
    return static_cast<UploadHandler*>(UploadHandlerRaw::Create(handler, bytes, uint64_t(length)));
}

void UploadHandler_Release(ScriptingObjectPtr self)
{
    GetNativeRecordSelf<UploadHandler>(self).Release();
}

void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr contentType)
{
    // Although the managed method belongs to the raw handler, the native object is fetched as
    // UploadHandler, the type whose address was stored at creation.
    UploadHandler& handler = GetNativeRecordSelf<UploadHandler>(self);
    handler.SetContentType(Utf8(contentType).c_str());
}

void CertificateHandler_Release(ScriptingObjectPtr self)
{
    GetNativeRecordSelf<CertificateHandler>(self).Release();
}
}

// Each entry names a managed class and method whose function above is the two joined by an
// underscore: ZelkoWebRequest and get_isDone stand for ZelkoWebRequest_get_isDone. Renaming a
// function therefore means changing its entry and the managed declaration too. Release and
// GetContentType are registered on the handler base classes.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, Create)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, Release)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, BeginWebRequest)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, Abort)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, SetMethod)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, SetCustomMethod)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, GetError)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, GetUrl)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, SetUrl)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, get_responseCode)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, IsExecuting)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, get_isModifiable)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, get_isDone)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, get_isNetworkError)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, get_isHttpError)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, GetDownloadProgress)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, SetChunked)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, InternalSetRequestHeader)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, SetUploadHandler)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", ZelkoWebRequest, SetDownloadHandler)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", DownloadHandlerBuffer, Create)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", DownloadHandler, Release)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", DownloadHandler, GetContentType)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", DownloadHandler, InternalGetByteArray)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", UploadHandlerRaw, Create)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", UploadHandler, Release)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", UploadHandlerRaw, InternalSetContentType)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.Networking", CertificateHandler, Release)
