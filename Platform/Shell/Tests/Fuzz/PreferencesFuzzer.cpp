// The preferences file store over any file: read on first use, then, when it held values, saved
// with one more and read again, which must give back every value it held.
#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string path = WriteFuzzScratchFile("preferences.txt", data, size);
    if (path.empty())
        return 0;
    size_t count = 0;
    {
        PreferencesStore store(path);
        count = store.GetKeyCount();
        core::string text;
        int64_t integer = 0;
        double real = 0;
        store.GetString(core::string("name"), text);
        store.GetInteger(core::string("level"), integer);
        store.GetFloat(core::string("volume"), real);
        if (count == 0)
            return 0;
        store.SetInteger(core::string("fuzz\tkey\n"), int64_t(count));
        if (!store.Synchronize())
            return 0;
        count = store.GetKeyCount();
    }
    PreferencesStore reread(path);
    int64_t stored = 0;
    // What the store wrote, it reads back whole.
    if (reread.GetKeyCount() != count || !reread.GetInteger(core::string("fuzz\tkey\n"), stored))
        __builtin_trap();
    return 0;
}
