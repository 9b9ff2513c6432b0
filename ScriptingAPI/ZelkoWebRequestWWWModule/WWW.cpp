/*
 * Wraps one ZelkoWebRequest behind a blocking-free constructor and a few read-only properties.
 * Ctor builds the request, attaches its handlers and headers and sends it, so no WWW is handed out
 * by New before its request has been started. The properties keep no state of their own: they ask
 * m_Request again at each call and turn its flags and status into the older API's conventions.
 * Reading the text goes through CompletesNow, which alone decides whether to wait, refuse or go
 * on. The tables at the end describe both types to the managed runtime.
 */
#include "ScriptingAPI/ZelkoWebRequestWWWModule/WWW.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

using namespace ZelkoEngine;
using Networking::ZelkoWebRequest;

namespace
{
const char* const kFormContentType = "application/x-www-form-urlencoded";
const char* const kWWWFileSchemePrefix = "file://";

const char* const k2xx[] = {"OK", "Created", "Accepted", "Non-Authoritative Information", "No Content", "Reset Content", "Partial Content"};
// The position is the status minus 300, so the seventh entry has to stay in place: it keeps
// "Temporary Redirect" at index 7 for 307.
const char* const k3xx[] = {"Multiple Choices", "Moved Permanently", "Found", "See Other", "Not Modified", "Use Proxy", "", "Temporary Redirect"};
const char* const k4xx[] = {"Bad Request", "Unauthorized", "Payment Required", "Forbidden", "Not Found", "Method Not Allowed",
                            "Not Acceptable", "Proxy Authentication Required", "Request Timeout", "Conflict", "Gone",
                            "Length Required", "Precondition Failed", "Request Entity Too Large", "Request-URI Too Long",
                            "Unsupported Media Type", "Requested Range Not Satisfiable"};
const char* const k5xx[] = {"Internal Server Error", "Not Implemented", "Bad Gateway", "Service Unavailable", "Gateway Timeout",
                            "HTTP Version Not Supported"};

// N is deduced from the table, so adding a phrase widens the accepted range by itself. For 404 the
// offset 4 gives "Not Found"; 418 gives 18, past the 17 names of k4xx, and falls to the unnamed
// result instead of reading beyond the table.
template<size_t N>
const char* Named(const char* const (&names)[N], int64_t offset)
{
    return offset >= 0 && offset < int64_t(N) ? names[offset] : "";
}

// Whether the request's outcome can be read now: done, or a local file that is waited for.
bool CompletesNow(WWW* www)
{
    ZelkoWebRequest* request = ManagedNonNull(www->m_Request);
    if (request->get_isDone())
        return true;
    const std::string url = ManagedStringToUtf8(request->get_url());
    if (url.size() >= std::strlen(kWWWFileSchemePrefix) && strncasecmp(url.c_str(), kWWWFileSchemePrefix, std::strlen(kWWWFileSchemePrefix)) == 0)
    {
        // A local read ends on the request's worker without the main thread's help.
        while (!request->get_isDone())
            std::this_thread::yield();
        return true;
    }
    // Any other unfinished request is not waited for, since spinning here would hold up the main
    // thread; the caller has to handle the false.
    ErrorString("The WWW request has not finished yet: wait for isDone (or yield the request) before reading its text");
    return false;
}
}

const char* WWW::GetStatusName(int64_t status)
{
    // 41 lies below all the ranges tested here, so it needs its own case. get_error does not reach
    // it, as it returns null for a status under 400.
    if (status == 41)
        return "Status 41";
    if (status >= 200 && status < 300)
        return Named(k2xx, status - 200);
    if (status >= 300 && status < 400)
        return Named(k3xx, status - 300);
    if (status >= 400 && status < 500)
        return Named(k4xx, status - 400);
    if (status >= 500 && status < 600)
        return Named(k5xx, status - 500);
    return "";
}

// Everything is set before Send, because the request's setters raise once it is sent. The upload
// handler and the form content type are attached for a GET as well, where post is null and the
// handler carries an empty body.
void WWW::Ctor(ManagedString* url, ManagedArrayOf<uint8_t>* post, WWWHeaders* headers)
{
    m_Request = ZelkoWebRequest::New(url, NewManagedStringFromUtf8(post != nullptr ? "POST" : "GET"));
    m_Request->set_chunkedTransfer(false);
    Networking::UploadHandlerRaw* upload = Networking::UploadHandlerRaw::New(post);
    upload->set_contentType(NewManagedStringFromUtf8(kFormContentType));
    m_Request->set_uploadHandler(upload);
    m_Request->set_downloadHandler(Networking::DownloadHandlerBuffer::New());
    // The null check on headers runs in the loop's first clause, so it comes before Send even when
    // there is nothing to loop over.
    for (int32_t i = 0, count = ManagedNonNull(headers)->get_Count(); i < count; ++i)
        m_Request->SetRequestHeader(headers->KeyAtIndex(i), headers->ValueAtIndex(i));
    m_Request->Send();
}

WWW* WWW::New(ManagedString* url, ManagedArrayOf<uint8_t>* post, WWWHeaders* headers)
{
    auto* www = static_cast<WWW*>(AllocateManagedObject(&s_ManagedClass));
    www->Ctor(url, post, headers);
    return www;
}

bool WWW::get_isDone()
{
    return ManagedNonNull(m_Request)->get_isDone();
}

ManagedString* WWW::get_url()
{
    return ManagedNonNull(m_Request)->get_url();
}

// The request reports -1 before it is sent; that and 0 both become 0, while 0.4 passes through
// unchanged.
float WWW::get_progress()
{
    const float progress = ManagedNonNull(m_Request)->get_downloadProgress();
    return progress <= 0.0f ? 0.0f : progress;
}

ManagedString* WWW::get_error()
{
    ZelkoWebRequest* request = ManagedNonNull(m_Request);
    if (!request->get_isDone())
        return nullptr;
    // Tested before the status, because a network error with a response code under 400 would
    // otherwise be taken for a success.
    if (request->get_isNetworkError())
        return request->get_error();
    const int64_t status = request->get_responseCode();
    if (status < 400)
        return nullptr;
    // 404 becomes "404 Not Found"; a status without a name, such as 418, leaves the number and the
    // space.
    return NewManagedStringFromUtf8(std::to_string(status) + " " + GetStatusName(status));
}

// CompletesNow has to come first: it also makes the null check on m_Request that the lines below
// rely on. An HTTP error does not stop the read, so the body of a 404 page is still returned.
ManagedString* WWW::get_text()
{
    if (!CompletesNow(this))
        return NewManagedStringFromUtf8(std::string());
    if (m_Request->get_isNetworkError())
        return NewManagedStringFromUtf8(std::string());
    Networking::DownloadHandler* download = m_Request->get_downloadHandler();
    return download != nullptr ? download->get_text() : NewManagedStringFromUtf8(std::string());
}

void WWW::Dispose()
{
    ManagedNonNull(m_Request)->Dispose();
}

#define WWW_MODULE "ZelkoEngine.ZelkoWebRequestWWWModule.dll"

ZELKO_BEGIN_MANAGED_CLASS(WWWHeaders, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_String, &ManagedCore::g_String)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WWW, WWW_MODULE, "ZelkoEngine", "WWW", ScriptedWaitInstruction)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Request, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_isDone, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_url, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_keepWaiting, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_progress, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_error, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_text, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
