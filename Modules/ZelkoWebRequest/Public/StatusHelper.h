#pragma once
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include <atomic>
#include <cstdint>

// One response: its status code (0 until a response arrives) and its headers. The headers are
// written by the transport's delivery thread and read by the request's steps after the transport
// resumed them; the status code is written by both (the steps store the transport's code while a
// late delivery may still set it), so it is atomic.
class StatusHelper
{
public:
    virtual ~StatusHelper() {}

    virtual int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    virtual ZelkoWebRequestError SetStatusCode(int64_t code);
    virtual bool IsErrorStatus() const;
    virtual bool IsFinalStatus() const;
    virtual bool IsRedirectStatus() const;

    HeaderHelper& GetResponseHeaders() { return m_ResponseHeaders; }
    const HeaderHelper& GetResponseHeaders() const { return m_ResponseHeaders; }

private:
    std::atomic<int64_t> m_StatusCode{0};
    HeaderHelper m_ResponseHeaders;
};

// 300 to 308 except 304 (not modified) and 306 (unused).
bool IsRedirectStatusCode(int64_t status);
// A redirect after which the method becomes GET.
bool IsRedirectToGet(int64_t status);
