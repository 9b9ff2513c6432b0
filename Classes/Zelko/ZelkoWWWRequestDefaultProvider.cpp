/*
 * Builds a heap-allocated UrlRequest from a method, a URL and optional headers, bypassing the
 * local cache.
 */
#include "Classes/Zelko/ZelkoWWWRequestDefaultProvider.h"
#include "Modules/ZelkoWebRequest/Public/HeaderDictionary.h"
#include "Platform/Shell/UrlRequest.h"

UrlRequest* ZelkoWWWRequestDefaultProvider::AllocRequestForHTTPMethod(const char* method, const char* url, const HeaderDictionary* headers)
{
    UrlRequest* request = new UrlRequest();
    request->url = url;
    request->method = method;
    request->RemoveAllHeaderFields();
    // A null dictionary leaves the request without header fields; otherwise they are set in the
    // dictionary's order.
    if (headers != nullptr)
        for (size_t i = 0; i < headers->Count(); ++i)
            request->SetHeaderField(headers->At(i).name.c_str(), headers->At(i).value.c_str());
    request->cachePolicy = UrlRequest::kReloadIgnoringLocalCacheData;
    return request;
}
