#pragma once
#include <memory>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class UrlBodyStream;

// A request of the URL-loading layer, mutable until its connection starts: URL, method, header
// fields in the order set (a name set again is replaced in place), a body in memory or a body
// stream (shared with its writer), an idle time-out and a cache policy (accepted
// and ignored: the layer has no cache). One thread fills it before the connection is created.
class UrlRequest
{
public:
    enum CachePolicy
    {
        kUseProtocolCachePolicy,
        kReloadIgnoringLocalCacheData,
    };

    struct HeaderField
    {
        core::string name;
        core::string value;
    };

    core::string url;
    core::string method = "GET";
    dynamic_array<HeaderField> headerFields;
    core::string body;
    std::shared_ptr<UrlBodyStream> bodyStream;
    // Seconds the connection may wait for the peer at any one point; 60 by default.
    double timeoutSeconds = 60.0;
    CachePolicy cachePolicy = kUseProtocolCachePolicy;

    void SetHeaderField(const char* name, const char* value);
    void RemoveAllHeaderFields() { headerFields.clear(); }
    // The value of a field (names ignoring case), or null.
    const core::string* FindHeaderField(const char* name) const;
};
