#include "Game/Services/ScreenOperations.h"
#include "Runtime/Logging/LogAssert.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    // Set once during static initialisation and never changed: constant-initialised, so a
    // registrar that runs first finds it null.
    constinit const ScreenOperations* s_Registered = nullptr;

    // The registrar runs before the log exists, so its refusals go to the standard error.
    [[noreturn]] void FailRegistration(const char* message)
    {
        std::fprintf(stderr, "%s\n", message);
        std::abort();
    }

    // Every entry is a function pointer of one size: a table with a gap would fail later, at the
    // first call of that operation, far from its cause.
    bool HasEveryOperation(const ScreenOperations& operations)
    {
        typedef void (*AnyFunction)();
        static_assert(sizeof(ScreenOperations) % sizeof(AnyFunction) == 0);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&operations);
        for (size_t offset = 0; offset < sizeof(ScreenOperations); offset += sizeof(AnyFunction))
        {
            AnyFunction entry;
            std::memcpy(&entry, bytes + offset, sizeof(entry));
            if (entry == nullptr)
                return false;
        }
        return true;
    }
}

const ScreenOperations& Screens()
{
    if (s_Registered == nullptr) [[unlikely]]
    {
        DebugStringToFile("The game's screens registered no screen operations (the screens' layer is not linked)",
                          __FILE__, __LINE__, kFatal);
        std::abort();
    }
    return *s_Registered;
}

void RegisterScreenOperations(const ScreenOperations& operations)
{
    if (s_Registered != nullptr)
        FailRegistration("The screen operations are registered twice");
    if (!HasEveryOperation(operations))
        FailRegistration("The screen operations lack an entry");
    s_Registered = &operations;
}
