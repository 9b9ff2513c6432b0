#pragma once
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include <cstdint>

// One response: its status code (0 until a response arrives) and its headers. Written by the
// transport's delivery thread, read by the request's steps after the transport resumed them.
class StatusHelper
{
public:
    virtual ~StatusHelper() {}

    virtual int64_t GetStatusCode() const { return m_StatusCode; }
    virtual ZelkoWebRequestError SetStatusCode(int64_t code);
    virtual bool IsErrorStatus() const;
    virtual bool IsFinalStatus() const;
    virtual bool IsRedirectStatus() const;

    HeaderHelper& GetResponseHeaders() { return m_ResponseHeaders; }
    const HeaderHelper& GetResponseHeaders() const { return m_ResponseHeaders; }

private:
    int64_t m_StatusCode = 0;
    HeaderHelper m_ResponseHeaders;
};

// 300 to 308 except 304 (not modified) and 306 (unused).
bool IsRedirectStatusCode(int64_t status);
// A redirect after which the method becomes GET.
bool IsRedirectToGet(int64_t status);
