/*
 * Performs a blocking GET on a handle created and freed within the call, while libcurl passes the
 * body piece by piece to a callback that appends it to the caller's vector.
 */
#include "bench/CurlLoopbackGet.h"

namespace
{
// Must return the full byte count: libcurl takes any other value as a write error and ends the
// transfer.
size_t AppendToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    std::vector<uint8_t>& body = *static_cast<std::vector<uint8_t>*>(buffer);
    body.insert(body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size * count);
    return size * count;
}
}

CURLcode CurlLoopbackGet(const std::string& url, curl_slist* resolve, const char* caFile, std::vector<uint8_t>& body, long& status)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (caFile != nullptr)
    {
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // The first constant sets only the minimum; without the maximum, TLS 1.3 could be
        // negotiated, whose suites the cipher list below does not control.
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, "ECDHE-ECDSA-AES128-GCM-SHA256");
    }
    const CURLcode result = curl_easy_perform(easy);
    status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    return result;
}
