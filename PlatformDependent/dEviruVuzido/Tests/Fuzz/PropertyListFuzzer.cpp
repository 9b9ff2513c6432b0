// The application's property list over any text: accepted or refused, a key read afterwards is
// absent or a NUL-terminated value.
#include <cstring>
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool accepted = ParseApplicationPropertyList(reinterpret_cast<const char*>(data), size);
    const char* identifier = GetApplicationProperty("CFBundleIdentifier");
    if (!accepted && identifier != nullptr)
        __builtin_trap();
    if (identifier != nullptr)
        static_cast<void>(strlen(identifier));
    return 0;
}
