// The stored text of a saved record as the JSON codec reads it back from the preferences file.
// Input: the text as UTF-8. Reading may raise FormatException and nothing else; a value read is
// written again, and that text must read back to the same text.
#include "Game/Services/JsonCodec.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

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
    if (size > 65536)
        return 0;
    ManagedString* text = NewManagedString(reinterpret_cast<const char*>(data), size);
    if (text == nullptr)
        return 0;
    ManagedObject* value = nullptr;
    try
    {
        value = JsonCodec::Deserialize(text);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        if (std::strcmp(thrown.GetException()->klass->name, "FormatException") != 0)
            abort();
        return 0;
    }
    ManagedString* written = JsonCodec::Serialize(value);
    try
    {
        ManagedString* again = JsonCodec::Serialize(JsonCodec::Deserialize(written));
        if (ManagedStringView(again) != ManagedStringView(written))
            abort();
    }
    catch (const ManagedExceptionThrow&)
    {
        abort(); // what the writer wrote must read back
    }
    return 0;
}
