#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestTransport.h"
#include <gtest/gtest.h>

namespace
{
TEST(WebRequestTransports, LocalFileUrlsAreThreeSlashesOrTheLoopbackHost)
{
    struct Case
    {
        const char* url;
        bool local;
    };
    const Case cases[] = {
        {"file:///tmp/data.txt", true},
        {"file:///", true},
        {"FILE:///tmp/data.txt", true},
        {"file:////server/share/data.txt", false},
        {"file://localhost/tmp/data.txt", true},
        {"file://LocalHost/tmp/data.txt", true},
        {"file://127.0.0.1/tmp/data.txt", true},
        {"file://example.org/tmp/data.txt", false},
        {"file://127.0.0.2/tmp/data.txt", false},
        {"file://", false},
        {"file:/tmp/data.txt", false},
        {"http://localhost/data.txt", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url != nullptr ? c.url : "(null)");
        EXPECT_EQ(IsLocalFileURL(c.url), c.local);
    }
}

TEST(WebRequestTransports, ConnectionErrorsMapToRequestErrors)
{
    struct Case
    {
        int32_t platform;
        ZelkoWebRequestError error;
    };
    const Case cases[] = {
        {-999, kWebErrorAborted},
        {-1001, kWebErrorTimeout},
        {-72007, kWebErrorTimeout},
        {-1002, kWebErrorMalformattedUrl},
        {305, kWebErrorMalformattedUrl},
        {-1003, kWebErrorCannotResolveHost},
        {-1004, kWebErrorCannotConnectToHost},
        {-1007, kWebErrorTooManyRedirects},
        {-1009, kWebErrorNoInternetConnection},
        {-1010, kWebErrorInvalidRedirect},
        {-1015, kWebErrorUnrecognizedContentEncoding},
        {-1016, kWebErrorUnrecognizedContentEncoding},
        {-1102, kWebErrorReadError},
        {-1200, kWebErrorSSLCannotConnect},
        {-1201, kWebErrorSSLCertificateError},
        {-1206, kWebErrorSSLCertificateError},
        {-1207, kWebErrorUnknown},
        {-1005, kWebErrorUnknown},
        {-3003, kWebErrorWriteError},
        {122, kWebErrorLoginFailed},
        {300, kWebErrorSSLNotSupported},
        {303, kWebErrorHeaderNameContainsInvalidCharacters},
        {306, kWebErrorCannotResolveProxy},
        {0, kWebErrorUnknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(MapConnectionError(c.platform), c.error);
    }
}
}
