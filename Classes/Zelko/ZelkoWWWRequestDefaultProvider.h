#pragma once

class HeaderDictionary;
class UrlRequest;

// Makes the request of a web connection: URL and method set, its header fields replaced by the
// transport's dictionary, local cache data ignored. Stateless.
class ZelkoWWWRequestDefaultProvider
{
public:
    // A new request owned by the caller.
    static UrlRequest* AllocRequestForHTTPMethod(const char* method, const char* url, const HeaderDictionary* headers);
};
