// The boot options over any "boot.config" text: loaded from a file as the player loads it, with
// command-line arguments merged in, then every key and value looked up.
#include <cstring>
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Utilities/BootConfigData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string path = WriteFuzzScratchFile("boot.config", data, size);
    if (path.empty())
        return 0;
    static const char* const kArguments[] = { "-batchmode", "1", "-frame-count", "-5", "-" };
    BootConfigData config;
    if (!config.LoadFile(kArguments, 5, path.c_str()))
        return 0;
    size_t keys = 0;
    config.ForEachKey([&](const char* key) {
        ++keys;
        if (!config.HasKey(key))
            __builtin_trap();
        for (size_t i = 0; const char* value = config.GetValue(key, i); ++i)
            BootConfigData::ParseBool(value, false);
    });
    // Every key parsed from the text is one of its lines: never more keys than bytes (plus the
    // arguments' keys and the empty key).
    if (keys > size + 4)
        __builtin_trap();
    return 0;
}
