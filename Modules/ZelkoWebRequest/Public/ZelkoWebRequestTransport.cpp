/*
 * These functions keep no state between calls and answer from their arguments alone. The two URL
 * functions compare the scheme and the host spellings in the same way, so a URL accepted by the
 * first has its prefix removed by the second.
 */
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestTransport.h"
#include "Runtime/Utilities/StringUtilities.h"

bool IsLocalFileURL(const char* url)
{
    if (url == nullptr || !BeginsWithCaseInsensitive(url, "file://"))
        return false;
    const char* rest = url + 7;
    if (rest[0] == '/')
        return rest[1] != '/';
    return BeginsWithCaseInsensitive(rest, "localhost") || BeginsWithCaseInsensitive(rest, "127.0.0.1");
}

core::string FileURLToPath(const char* url)
{
    if (url == nullptr)
        return core::string(kMemWebRequest);
    if (!BeginsWithCaseInsensitive(url, "file://"))
        return core::string(url, kMemWebRequest);
    const char* path = url + 7;
    if (BeginsWithCaseInsensitive(path, "localhost") || BeginsWithCaseInsensitive(path, "127.0.0.1"))
        path += 9;
    return core::string(path, kMemWebRequest);
}

ZelkoWebRequestError MapConnectionError(int32_t platformCode)
{
    // Six neighbouring codes share one answer; -1200 lies just outside the range and has its own
    // case below.
    if (platformCode >= -1206 && platformCode <= -1201)
        return kWebErrorSSLCertificateError;
    switch (platformCode)
    {
        case -999: return kWebErrorAborted;
        case -1001: return kWebErrorTimeout;
        case -1002: return kWebErrorMalformattedUrl;
        case -1003: return kWebErrorCannotResolveHost;
        case -1004: return kWebErrorCannotConnectToHost;
        case -1007: return kWebErrorTooManyRedirects;
        case -1009: return kWebErrorNoInternetConnection;
        case -1010: return kWebErrorInvalidRedirect;
        case -1015: case -1016: return kWebErrorUnrecognizedContentEncoding;
        case -1102: return kWebErrorReadError;
        case -1200: return kWebErrorSSLCannotConnect;
        case -3003: return kWebErrorWriteError;
        case -72007: return kWebErrorTimeout;
        case 122: return kWebErrorLoginFailed;
        case 300: return kWebErrorSSLNotSupported;
        case 303: return kWebErrorHeaderNameContainsInvalidCharacters;
        case 305: return kWebErrorMalformattedUrl;
        case 306: return kWebErrorCannotResolveProxy;
        default: return kWebErrorUnknown;
    }
}
