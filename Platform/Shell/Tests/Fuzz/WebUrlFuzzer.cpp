// URLs and the references a peer sends back ("Location"): the first line is parsed as a URL, the
// rest resolved against it.
#include "Platform/Shell/WebUrl.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string text(reinterpret_cast<const char*>(data), size);
    if (strlen(text.c_str()) != size)
        return 0;
    const size_t newline = text.Find("\n", 0, 1);
    const core::string first = newline == core::string::npos ? text : text.Substr(0, newline);
    const core::string reference = newline == core::string::npos ? core::string() : text.Substr(newline + 1);
    WebUrl url;
    if (!url.Parse(first.c_str()))
        return 0;
    // What a URL gives back parses again to the same text.
    WebUrl again;
    if (!again.Parse(url.Text(true).c_str()) || again.Text(true) != url.Text(true))
        __builtin_trap();
    const core::string resolved = url.Resolve(reference.c_str());
    WebUrl target;
    if (!resolved.empty() && !target.Parse(resolved.c_str()))
        __builtin_trap();
    return 0;
}
