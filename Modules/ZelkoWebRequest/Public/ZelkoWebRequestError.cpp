#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestError.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include <cstring>

namespace
{
// Indexed by code; 0 and 1 are successes without a text.
const char* const kWebErrorTexts[] = {
    nullptr,
    nullptr,
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
static_assert(sizeof(kWebErrorTexts) / sizeof(kWebErrorTexts[0]) == kWebErrorNoInternetConnection + 1);

ScriptingStringPtr ZelkoWebRequest_GetWebErrorString(int32_t code)
{
    const char* text = code < 0 ? nullptr : GetWebErrorString(uint64_t(code));
    if (text == nullptr)
        return nullptr;
    return CreateScriptingStringWithLength(text, strlen(text));
}
}

const char* GetWebErrorString(uint64_t code)
{
    if (code >= sizeof(kWebErrorTexts) / sizeof(kWebErrorTexts[0]))
        return nullptr;
    return kWebErrorTexts[code];
}

void Register_ZelkoWebRequest_GetWebErrorString()
{
    RegisterInternalCall("ZelkoEngine.Networking.ZelkoWebRequest::GetWebErrorString", &ZelkoWebRequest_GetWebErrorString);
}
