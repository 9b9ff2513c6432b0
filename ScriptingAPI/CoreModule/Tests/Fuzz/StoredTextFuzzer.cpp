// Texts that reach the scripting API from data: the stored class name of a listener's object
// argument (tidied and resolved as after loading) and composite format texts. Input: one byte
// choosing the reader (even: type name, odd: format text over three arguments), then the text as
// UTF-8. A malformed format must raise FormatException and nothing else; no input may read past
// its text.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "ScriptingAPI/CoreModule/Events.h"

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
    if (text == nullptr)
        return 0;
    try
    {
        if ((data[0] & 1) == 0)
        {
            using namespace ZelkoEngine::Events;
            auto* arguments = static_cast<CallArguments*>(AllocateManagedObject(&CallArguments::s_ManagedClass));
            arguments->m_ObjectValueType = text;
            arguments->OnAfterDeserialize();
            if (arguments->ObjectArgumentClass() == nullptr)
                abort(); // falls back to the engine object class, never nothing
        }
        else
        {
            ManagedArray* values = NewManagedArray(&ManagedCore::g_Object, 3);
            int32_t number = -1234;
            float real = 0.1f;
            values->At<ManagedObject*>(0) = BoxManagedValue(&ManagedCore::g_Int32, &number);
            values->At<ManagedObject*>(1) = BoxManagedValue(&ManagedCore::g_Single, &real);
            values->At<ManagedObject*>(2) = text;
            System::StringOperations::Format(text, values);
        }
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        if (thrown.GetException()->klass != &System::FormatException::s_ManagedClass)
            abort();
    }
    return 0;
}
