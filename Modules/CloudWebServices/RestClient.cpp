/*
 * Looks up request and response headers by name for each client, whose subclass supplies the two
 * maps.
 */
#include "Modules/CloudWebServices/RestClient.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
namespace
{
// The result points into the map itself, so it must not be used after that header is removed or
// the map is gone.
const core::string* FindValue(const WebRequestRestHeaderMap& headers, const char* name)
{
    const WebRequestRestHeaderMap::Header* header = headers.Find(name);
    return header != headers.end() ? &header->value : nullptr;
}
}

const core::string* RestClient::GetRequestHeader(const char* name)
{
    return FindValue(GetRequestHeaders(), name);
}

const core::string* RestClient::GetResponseHeader(const char* name)
{
    const WebRequestRestHeaderMap& headers = GetResponseHeaders();
    if (const core::string* value = FindValue(headers, name))
        return value;
    // For example, "x-id" is tried again as "X-ID"; characters outside a to z stay unchanged.
    core::string upper(name);
    for (size_t i = 0; i < upper.size(); ++i)
    {
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = char(upper[i] - 'a' + 'A');
    }
    return FindValue(headers, upper.c_str());
}
}
}
