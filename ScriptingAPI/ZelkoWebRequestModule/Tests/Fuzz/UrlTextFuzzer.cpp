// URL texts that reach the web request scripts from outside: a redirect's "Location" resolved
// against a fixed base, a script's target made absolute, percent decoding. Input: one byte
// choosing the reader (0 redirect, 1 initial URL, 2 decoding), then the text as UTF-8. A redirect
// never raises (what it cannot follow is null); a target that is no URL raises UriFormatException
// and nothing else. A native allocation the input leaves that nothing holds is reported as a leak.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "ScriptingAPI/ZelkoWebRequestModule/WebRequestUtils.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    ManagedString* text = NewManagedString(reinterpret_cast<const char*>(data + 1), size - 1);
    ManagedString* base = NewManagedString("https://a.test/dir/page?q", 25);
    if (text == nullptr || base == nullptr)
        return 0;
    using ZelkoEngineInternal::WebRequestUtils;
    try
    {
        switch (data[0] % 3)
        {
            case 0:
                WebRequestUtils::RedirectTo(base, text);
                break;
            case 1:
                WebRequestUtils::MakeInitialUrl(text, base);
                break;
            default:
                WebRequestUtils::URLDecode(text);
                break;
        }
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        if (data[0] % 3 != 1 || std::strcmp(thrown.GetException()->klass->name, "UriFormatException") != 0)
            abort();
    }
    // The fuzzer's leak check after an input scans the native heap only: what the input left to
    // the managed heap is collected, and what stays alive there is shown to it.
    ShowManagedHeapToLeakCheck();
    return 0;
}
