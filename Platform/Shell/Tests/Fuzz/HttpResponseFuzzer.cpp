// The response reader of the web connections over any bytes: the status line, headers, and sized,
// chunked or unsized bodies, fed whole and in pieces whose sizes come from the input.
#include "Platform/Shell/HttpResponseReader.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include <algorithm>

namespace
{
class CountingSink : public HttpResponseReader::Sink
{
public:
    void OnStatus(int32_t, const core::string&) override { ++statuses; }
    void OnHeader(const core::string& name, const core::string& value) override { headerBytes += name.length() + value.length(); ++headers; }
    void OnHeadersComplete(int64_t) override { ++ends; }
    void OnBody(const uint8_t*, size_t length) override { body += length; }
    void OnComplete() override { ++completes; }

    size_t statuses = 0, headers = 0, headerBytes = 0, ends = 0, body = 0, completes = 0;
};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 17) + 1;
    CountingSink sink;
    HttpResponseReader reader(sink, (data[0] & 0x80) != 0);
    for (size_t at = 1; at < size; at += piece)
        if (!reader.Feed(data + at, std::min(piece, size - at)))
            break;
    reader.FeedEnd();
    // Nothing is made up: the body is never more than was fed, headers stay within their bounds,
    // and each step happens at most once.
    if (sink.body > size || sink.headers > HttpResponseReader::kMaximumHeaderCount ||
        sink.headerBytes > HttpResponseReader::kMaximumHeaderBlockBytes || sink.statuses > 1 || sink.ends > 1 || sink.completes > 1)
        __builtin_trap();
    if (reader.IsComplete() != (sink.completes == 1))
        __builtin_trap();
    return 0;
}
