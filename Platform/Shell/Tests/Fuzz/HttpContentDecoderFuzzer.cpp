// Compressed response bodies: the first byte picks the coding and the size of the pieces the
// body arrives in; the decoded bytes go out in bounded pieces whatever the input claims.
#include "Platform/Shell/HttpContentDecoder.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kCodings[] = {"gzip", "deflate", "identity", "x-gzip"};
    HttpContentDecoder decoder;
    if (!decoder.Begin(kCodings[data[0] & 3]))
        __builtin_trap();
    const size_t piece = size_t(data[0] >> 2) + 1;
    size_t largest = 0;
    size_t total = 0;
    for (size_t at = 1; at < size; at += piece)
    {
        const bool ok = decoder.Decode(data + at, std::min(piece, size - at), [&](const uint8_t*, size_t length) {
            largest = std::max(largest, length);
            total += length;
        });
        if (!ok)
            break;
        // A bomb is stopped by the caller's own bounds; the fuzzer caps what it follows.
        if (total > 64 * 1024 * 1024)
            break;
    }
    decoder.Finish();
    if (largest > 16 * 1024)
        __builtin_trap();
    return 0;
}
