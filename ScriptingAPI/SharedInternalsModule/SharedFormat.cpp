/*
 * Turns a fixed C text and a set of raw values into a managed string. The header's FormatBoxed
 * gathers classes and addresses, FormatBoxedValues boxes them, and SharedFormat::Format passes the
 * result to the core library.
 */
#include "ScriptingAPI/SharedInternalsModule/SharedFormat.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#include <cstring>

namespace ZelkoEngine
{
    ManagedString* SharedFormat::Format(ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
    {
        return System::StringOperations::Format(format, arguments);
    }

    // The two arrays run in parallel: classes[i] tells how to box the bytes at values[i].
    ManagedString* FormatBoxedValues(const char* format, ManagedClass* const* classes, const void* const* values, int count)
    {
        ManagedArray* items = NewManagedArray(&ManagedCore::g_Object, count);
        for (int i = 0; i < count; ++i)
            items->At<ManagedObject*>(i) = BoxManagedValue(classes[i], values[i]);
        return SharedFormat::Format(NewManagedString(format, std::strlen(format)),
                                    static_cast<ManagedArrayOf<ManagedObject*>*>(items));
    }
}

// Abstract together with sealed is how managed metadata marks a static class.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::SharedFormat, "ZelkoEngine.SharedInternalsModule.dll", "ZelkoEngine", "SharedFormat",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_METHOD(Format, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
