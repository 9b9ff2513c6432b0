#pragma once
// One GET through a fresh libcurl easy handle with the settings the web benchmarks compare
// against: HTTP/1.1, no connection reuse, no proxy, names resolved by resolve, a 30 s limit and,
// over TLS (caFile not null), TLS 1.2 with the benchmarks' one cipher suite, peer and host
// checked against caFile. The body is appended to body; status receives the response code.
#include <curl/curl.h>
#include <cstdint>
#include <string>
#include <vector>

CURLcode CurlLoopbackGet(const std::string& url, curl_slist* resolve, const char* caFile, std::vector<uint8_t>& body, long& status);
